#pragma once
// Small routines the forms share that need no screen: the organisation-type
// test, the account-direction code, the dataset test, the table titles by
// form code, and the pause that keeps the screen alive.
#include "core/memtable.h"

#include <QString>
#include <optional>

namespace sds {

// True when the session's "OrgType" is "1": the organisation keeps its books
// in the ledger, so the ledger-based features are offered.
bool IsLedgerOrg();

// "C" gives 0, "J" gives 1, anything else 2 (letter case ignored).
int GetAccDC(const QString& direction);

// True when the table is open and holds at least one row.
bool HasRows(const MemTable& table);

// The title of an item form by its form code ("00" … "11", "98", "99"); year
// and period fill the prepayment titles. Nothing for other codes (the label
// keeps its text).
std::optional<QString> TableTitle(const QString& formCode, int year, int period);
// The same with the session's return year and period.
std::optional<QString> TableTitle(const QString& formCode);

// Waits `ms` milliseconds while the application keeps handling its events.
void Delay(int ms);

} // namespace sds
