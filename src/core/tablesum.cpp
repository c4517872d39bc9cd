#include "core/tablesum.h"

namespace sds {

Money ColumnSum(const MemTable& table, int field)
{
    Money sum;
    if (field < 0 || field >= table.fieldCount())
        return sum;
    const int n = table.recordCount();
    for (int r = 0; r < n; ++r)
        sum += Money::fromVariant(table.value(r, field));
    return sum;
}

Money ColumnSum(const MemTable& table, const QString& field)
{
    return ColumnSum(table, table.fieldIndex(field));
}

} // namespace sds
