// sds-cli sheet show and item save, run as a separate process on a home
// folder with the sheet fixture organisation; the database is read back
// with the SQLite C API.
#include "sheettest.h"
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
