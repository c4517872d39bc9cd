#pragma once
// The edit-save actions: after an item is saved, the ordered actions stored
// for its item code (or table code) recompute the return. Each action is a
// stored statement (type "1") or a built-in calculation (type "2").
#include <QString>

namespace sds {

// Runs the actions of `itemCode` whose ExecOrder lies in the half-open window
// fromOrder ≤ ExecOrder < toOrder, in order, on the current return. Borrows
// two modules (one reads the list, one runs the actions) and runs as one
// transaction (or inside the caller's). A failing stored statement
// makes the result false and the walk goes on; a built-in calculation's
// result is ignored. An error reading the list is passed on (DbError).
bool RunEditSaveActions(const QString& itemCode, int fromOrder, int toOrder);

} // namespace sds
