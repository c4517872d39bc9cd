#pragma once
// Sums of an in-memory table's column over the rows its filter shows, exact
// to the ten-thousandth: the footers of the lists and what sds-cli prints
// under them add up the same way.
#include "core/memtable.h"
#include "core/money.h"

namespace sds {

// The sum of field `field` over the shown rows; null values count as 0. A
// value that is not an amount throws (Money::fromVariant).
Money ColumnSum(const MemTable& table, int field);
Money ColumnSum(const MemTable& table, const QString& field);

} // namespace sds
