#pragma once
// The name keys of a return item, by which the auto-fill picks the ledger
// accounts of a cell: an account qualifies when its name contains every
// "and" key, at least one key of each "or" group, none of the "not-and"
// keys, and lacks at least one of the "not-or" keys. Keys are matched as
// plain text, letter case ignored (no pattern characters); an empty list
// imposes nothing.
#include <QString>
#include <QStringList>
#include <QVector>

namespace sds {

struct NameKeys {
    QStringList yesAnd;
    QVector<QStringList> yesOr; // groups; each needs one match
    QStringList notAnd;
    QStringList notOr;

    // The four stored lists: "," separates keys; in the "or" list ";"
    // separates groups ("a;b,c": a, and b or c). Entries are split as stored
    // lists are (quotes group, empty entries skipped).
    static NameKeys Parse(const QString& yesAndKey, const QString& yesOrKey, const QString& notAndKey,
                          const QString& notOrKey);

    // True when no key is left after splitting: such keys would take every
    // account, so the caller fills nothing by them.
    bool isEmpty() const;
    bool Matches(const QString& accountName) const;
};

} // namespace sds
