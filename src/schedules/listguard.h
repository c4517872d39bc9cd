#pragma once
// What a change of a list schedule checks before it writes.
#include <QString>

namespace sds {

// Another workstation's change of the list since it was shown: a change of a
// row or a deletion checks the list item's change counter against the one
// seen when the list was loaded, and is refused when it moved (unless
// forced). A change that lands records the new counter in `*loaded`.
struct ListGuard {
    QString itemCode;       // the list's item ("06-201", "11-201"); empty: no check, no stamp
    qint64* loaded = nullptr; // the counter seen when the list was loaded (-1: not loaded)
    bool check = false;     // a row that exists is changed or deleted
    bool force = false;
};

} // namespace sds
