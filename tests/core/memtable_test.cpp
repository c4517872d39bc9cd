#include "core/memtable.h"
#include "core/tablesum.h"
#include "store/queryhelpers.h"

#include <gtest/gtest.h>

using namespace sds;

namespace {

MemTable sample()
{
    MemTable t({{"ID", QMetaType::Int, 0, true}, {"Name", QMetaType::QString}, {"Amount", QMetaType::Double},
                {"Memo", QMetaType::QString, 0, false, true}});
    t.loadRows({{1, "乙", 30.5, "x"}, {2, "甲", 10.0, "y"}, {3, "乙", 20.0, QVariant()}, {4, QVariant(), 5.0, "z"}});
    return t;
}

QList<int> ids(const MemTable& t)
{
    QList<int> out;
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.value(r, "ID").toInt();
    return out;
}

} // namespace

TEST(MemTable, SortsByMarkedFieldsDescendingWhereAsked)
{
    MemTable t = sample();
    t.setSortIndex("SortIndexEh", {"Name", "Amount"}, {"Amount"});
    EXPECT_EQ(ids(t), (QList<int>{4, 1, 3, 2})) << "nulls first, then text, amounts downward within a name";
    t.setSortIndex("SortIndexEh", {}, {});
    EXPECT_EQ(ids(t), (QList<int>{1, 2, 3, 4})) << "an empty key list keeps the stored order";
    EXPECT_THROW(t.setSortIndex("SortIndexEh", {"Nope"}), MemTableError);
}

TEST(MemTable, FilterAndChangeLog)
{
    MemTable t = sample();
    EXPECT_FALSE(t.hasChanges());
    t.setFilter([](const MemTable& m, int row) { return m.row(row)[2].toDouble() > 15; });
    EXPECT_EQ(ids(t), (QList<int>{1, 3}));
    t.setValue(1, "Amount", 99.0);
    EXPECT_EQ(t.rowState(1), MemTable::RowState::Modified);
    t.setFilter({});
    t.append({5, "丙", 1.0, ""});
    t.removeRow(0);
    EXPECT_EQ(t.deletedCount(), 1);
    EXPECT_EQ(ids(t), (QList<int>{2, 3, 4, 5}));
    t.mergeChangeLog();
    EXPECT_FALSE(t.hasChanges());
}

TEST(MemTable, MakeEditableTurnsAutoNumbersIntoPlainIntegers)
{
    MemTable t = sample();
    t.setValue(0, "Name", "改");
    MakeEditable(t);
    EXPECT_FALSE(t.fields()[0].autoNumber);
    EXPECT_EQ(t.fields()[0].type, QMetaType::Int);
    EXPECT_EQ(t.fields()[3].largeObject, true);
    EXPECT_EQ(t.recordCount(), 4);
    EXPECT_EQ(t.value(0, "Name").toString(), QStringLiteral("改"));
    EXPECT_FALSE(t.hasChanges());
}

TEST(MemTable, ColumnSumsAreExactOverTheShownRows)
{
    MemTable t({{"Amount", QMetaType::Double}, {"Name", QMetaType::QString}});
    t.loadRows({{0.1, "a"}, {0.2, "b"}, {QVariant(), "c"}, {"1234.5678", "d"}});
    EXPECT_EQ(ColumnSum(t, "Amount").toGeneral(), QStringLiteral("1234.8678"));
    t.setFilter([](const MemTable& m, int stored) { return m.row(stored)[1].toString() != "d"; });
    EXPECT_EQ(ColumnSum(t, "Amount").toFixed(), QStringLiteral("0.30"));
    EXPECT_TRUE(ColumnSum(t, "Missing").isZero());
    EXPECT_THROW(ColumnSum(t, "Name"), std::exception); // text is not an amount
}
