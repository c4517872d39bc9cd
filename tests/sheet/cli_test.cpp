// sds-cli sheet show and item save, run as a separate process on a home
// folder with the sheet fixture organisation; the database is read back
// with the SQLite C API.
#include "qtprint.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sds::test;

namespace {

class SheetCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RunCli(dir.path(), {"init"}).exitCode, 0);
        CliResult r = RunCli(dir.path(), {"org", "add", "--code", "S1", "--name", "测试企业", "--templates", FixturePath("sheet")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        org = r.out.trimmed();
        annual = open({"--type", "1", "--year", "2023"});
    }
    QString open(const QStringList& args)
    {
        const CliResult r = RunCli(dir.path(), QStringList{"return", "open", "--org", org} + args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out.trimmed();
    }
    CliResult run(const QStringList& args) { return RunCli(dir.path(), args); }
    CliResult show(const QString& rtns, const QString& item)
    {
        return run({"sheet", "show", "--org", org, "--return", rtns, "--item", item});
    }
    // The shown text of one cell in a `sheet show` listing.
    static QString cell(const CliResult& r, int row, int col, int field = 2)
    {
        for (const QStringList& f : r.rows())
            if (f.size() == 6 && f[0] == QString::number(row) && f[1] == QString::number(col))
                return f[field];
        return QStringLiteral("<none>");
    }
    QString db() const { return QDir(dir.path()).filePath("data/org" + org + ".sqlite"); }
    QVariant stored(const QString& rtns, const QString& item, int row, int col)
    {
        return SqliteValue(db(), QStringLiteral("select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and "
                                                "ItemCode = '%2' and CRow = %3 and CCol = %4")
                                     .arg(rtns, item)
                                     .arg(row)
                                     .arg(col));
    }

    QTemporaryDir dir;
    QString org;
    QString annual;
};

} // namespace

TEST_F(SheetCli, ShowListsTheLaidOutSheet)
{
    SqliteExec(db(), QStringLiteral("update tSdsReturnsItemEditValue set CValue = 1234567.5 where RtnsID = %1 and "
                                    "ItemCode = '03-101' and CRow = 3 and CCol = 3")
                         .arg(annual));
    const CliResult r = show(annual, "03-101");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto rows = r.rows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0], (QStringList{"Row", "Col", "Text", "Locked", "Hidden", "Formula"}));
    EXPECT_EQ(rows.size(), 1 + 37); // every cell with a text, a value or a formula
    EXPECT_EQ(cell(r, 1, 3), "账载金额（会计核算）");
    EXPECT_EQ(cell(r, 3, 3), "1,234,567.50");
    EXPECT_EQ(cell(r, 3, 3, 3), "0");               // editable
    EXPECT_EQ(cell(r, 3, 5), "1,234,567.50");       // MAX(C3-D3,0)
    EXPECT_EQ(cell(r, 3, 5, 3), "1");               // read-only
    EXPECT_EQ(cell(r, 3, 5, 5), "MAX(C3-D3,0)");
    EXPECT_EQ(cell(r, 5, 3, 4), "1");               // the hidden item's row
    EXPECT_EQ(cell(r, 4, 3, 4), "0");
    EXPECT_EQ(cell(r, 7, 3), "1,234,567.50");       // SUM(C3:C6)
    EXPECT_EQ(cell(r, 2, 2), "<none>");             // inside the merged heading: nothing

    const CliResult missing = show(annual, "03-999");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("03-999")) << missing.err.toStdString();
    EXPECT_EQ(run({"sheet", "show", "--org", org, "--return", "77", "--item", "03-101"}).exitCode, 1);
    EXPECT_EQ(run({"sheet", "show", "--org", org}).exitCode, 2);
}

TEST_F(SheetCli, ItemSaveStoresTheEditsAndWhatFollows)
{
    const CliResult r = run({"item", "save", "--org", org, "--return", annual, "--item", "03-101", "3:3=1,000", "3:4=400"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_DOUBLE_EQ(stored(annual, "03-101", 3, 3).toDouble(), 1000);
    EXPECT_DOUBLE_EQ(stored(annual, "03-101", 3, 4).toDouble(), 400);
    EXPECT_DOUBLE_EQ(stored(annual, "03-101", 3, 5).toDouble(), 600); // read-only formula cell
    EXPECT_DOUBLE_EQ(stored(annual, "03-101", 7, 5).toDouble(), 600);
    auto fb3 = [&](int v) {
        return SqliteValue(db(), QStringLiteral("select v%1 from tSdsRtnsFB3 where RtnsID = %2 and CRow = 6").arg(v).arg(annual)).toDouble();
    };
    EXPECT_DOUBLE_EQ(fb3(1), 1000); // cell rule
    EXPECT_DOUBLE_EQ(fb3(3), 600);  // action of "03"
    EXPECT_NE(SqliteValue(db(), QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '03-101'").arg(annual)).toInt(), 0);
    EXPECT_EQ(cell(show(annual, "03-101"), 7, 5), "600.00");

    // A second save with nothing edited changes nothing.
    const auto before = SqliteRows(db(), "select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4");
    const auto beforeFb3 = SqliteRows(db(), "select * from tSdsRtnsFB3 order by 1, 2");
    ASSERT_EQ(run({"item", "save", "--org", org, "--return", annual, "--item", "03-101"}).exitCode, 0);
    EXPECT_EQ(SqliteRows(db(), "select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4"), before);
    EXPECT_EQ(SqliteRows(db(), "select * from tSdsRtnsFB3 order by 1, 2"), beforeFb3);
}

TEST_F(SheetCli, ASubItemSavesWithTheActionsOfItsTable)
{
    // "10-201-3001" is listed by the form opened with "10-201": the actions
    // that follow the save are those of "10", not of "10-201".
    const CliResult r = run({"item", "save", "--org", org, "--return", annual, "--item", "10-201-3001", "2:2=250.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_DOUBLE_EQ(stored(annual, "10-201-3001", 2, 2).toDouble(), 250.5);
    EXPECT_DOUBLE_EQ(stored(annual, "10-201-3001", 3, 2).toDouble(), 501); // read-only B2*2
    EXPECT_DOUBLE_EQ(
        SqliteValue(db(), QStringLiteral("select v4 from tSdsRtnsFB3 where RtnsID = %1 and CRow = 7").arg(annual)).toDouble(),
        501);
}

TEST_F(SheetCli, ItemSaveRefusesAndSavesNothing)
{
    const auto before = SqliteRows(db(), "select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4");
    struct Case {
        QStringList entries;
        QString message;
    };
    const Case cases[] = {
        {{"3:3=500", "3:4=abc"}, "你输入的不是数字，或者输入数字太大！"},
        {{"3:3=922337203685478"}, "你输入的不是数字，或者输入数字太大！"},
        {{"3:3=99999999999999.99"}, "你输入的不是数字，或者输入数字太大！"},
        {{"3:3=500", "3:5=1"}, "该单元格已锁定，不能修改！"},
    };
    for (const Case& c : cases) {
        const CliResult r = run(QStringList{"item", "save", "--org", org, "--return", annual, "--item", "03-101"} + c.entries);
        EXPECT_EQ(r.exitCode, 1) << c.entries.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    EXPECT_EQ(SqliteRows(db(), "select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4"), before);
    EXPECT_EQ(SqliteValue(db(), QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '03-101'").arg(annual)).toInt(), 0);
    EXPECT_EQ(run({"item", "save", "--org", org, "--return", annual, "--item", "03-101", "3-3=1"}).exitCode, 2);
}

TEST_F(SheetCli, AnAmountOfThirteenWholeDigitsComesBackToTheCent)
{
    ASSERT_EQ(run({"item", "save", "--org", org, "--return", annual, "--item", "03-101", "3:3=9999999999999.99", "3:4=0.01"}).exitCode, 0);
    const CliResult r = show(annual, "03-101");
    EXPECT_EQ(cell(r, 3, 3), "9,999,999,999,999.99");
    EXPECT_EQ(cell(r, 3, 5), "9,999,999,999,999.98"); // MAX(C3-D3,0)
    const CliResult q = run({"query", "--org", org,
                             QStringLiteral("select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '03-101' "
                                            "and CRow = 3 and CCol = 3").arg(annual)});
    EXPECT_EQ(q.rows().value(1).value(0), "9999999999999.99");
}

TEST_F(SheetCli, AnItemOfAnotherReturnTypeIsRefused)
{
    const QString q1 = open({"--type", "2", "--year", "2023", "--period", "1"});
    const auto before = SqliteRows(db(), "select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4");
    const auto beforeYj = SqliteRows(db(), "select * from tSdsRtnsYJ order by 1, 2");
    struct Case {
        QString rtns, item, entry;
    };
    for (const Case& c : {Case{annual, "99-101", "2:2=5"}, Case{q1, "03-101", "3:3=5"}}) {
        const QString& item = c.item;
        const CliResult r = run({"item", "save", "--org", org, "--return", c.rtns, "--item", item, c.entry});
        EXPECT_EQ(r.exitCode, 1) << item.toStdString();
        EXPECT_TRUE(r.err.contains(item)) << r.err.toStdString();
    }
    EXPECT_EQ(SqliteRows(db(), "select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4"), before);
    EXPECT_EQ(SqliteRows(db(), "select * from tSdsRtnsYJ order by 1, 2"), beforeYj);
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tSdsReturns where LastItemCode is not null").toInt(), 0);
}

TEST_F(SheetCli, PrepaymentItemSave)
{
    const QString q1 = open({"--type", "2", "--year", "2023", "--period", "1"});
    const CliResult r = run({"item", "save", "--org", org, "--return", q1, "--item", "99-101", "2:2=100000", "9:2=30000"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto yj = [&](int row) {
        return SqliteValue(db(), QStringLiteral("select v2 from tSdsRtnsYJ where RtnsID = %1 and CRow = %2").arg(q1).arg(row)).toDouble();
    };
    EXPECT_DOUBLE_EQ(yj(9), 100000);
    EXPECT_DOUBLE_EQ(yj(16), 25000);
    EXPECT_DOUBLE_EQ(yj(17), 25000); // relief from row 9 of the saved item, capped at the tax
}
