// sds-cli sheet show and item save, run as a separate process on a home
// folder with the sheet fixture organisation, on SQLite and on a PostgreSQL
// server; the database is read back independently (the SQLite C API, a
// connection of the test's own). Two processes saving one item.
#include "qtprint.h"
#include "storehome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <tuple>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sds::test;

namespace {

class SheetCli : public ::testing::TestWithParam<sds::Engine> {
protected:
    void SetUp() override
    {
        SDS_REQUIRE_HOME(home);
        org = home.addOrg("S1", "测试企业", "sheet");
        ASSERT_FALSE(org.isEmpty());
        annual = open({"--type", "1", "--year", "2023"});
    }
    QString open(const QStringList& args)
    {
        const CliResult r = home.run(QStringList{"return", "open", "--org", org} + args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out.trimmed();
    }
    CliResult run(const QStringList& args) { return home.run(args); }
    QVariant value(const QString& sql) const { return home.store().value(org, sql); }
    QVector<QVector<QVariant>> rows(const QString& sql) const { return home.store().rows(org, sql); }
    void exec(const QString& sql) const { home.store().exec(org, sql); }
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
    QVariant stored(const QString& rtns, const QString& item, int row, int col)
    {
        return value(QStringLiteral("select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and "
                                                "ItemCode = '%2' and CRow = %3 and CCol = %4")
                                     .arg(rtns, item)
                                     .arg(row)
                                     .arg(col));
    }

    CliHome home{GetParam()};
    QString org;
    QString annual;
};

} // namespace

TEST_P(SheetCli, ShowListsTheLaidOutSheet)
{
    exec(QStringLiteral("update tSdsReturnsItemEditValue set CValue = 1234567.5 where RtnsID = %1 and "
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

TEST_P(SheetCli, ItemSaveStoresTheEditsAndWhatFollows)
{
    const CliResult r = run({"item", "save", "--org", org, "--return", annual, "--item", "03-101", "3:3=1,000", "3:4=400"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_DOUBLE_EQ(stored(annual, "03-101", 3, 3).toDouble(), 1000);
    EXPECT_DOUBLE_EQ(stored(annual, "03-101", 3, 4).toDouble(), 400);
    EXPECT_DOUBLE_EQ(stored(annual, "03-101", 3, 5).toDouble(), 600); // read-only formula cell
    EXPECT_DOUBLE_EQ(stored(annual, "03-101", 7, 5).toDouble(), 600);
    auto fb3 = [&](int v) {
        return value(QStringLiteral("select v%1 from tSdsRtnsFB3 where RtnsID = %2 and CRow = 6").arg(v).arg(annual)).toDouble();
    };
    EXPECT_DOUBLE_EQ(fb3(1), 1000); // cell rule
    EXPECT_DOUBLE_EQ(fb3(3), 600);  // action of "03"
    EXPECT_NE(value(QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '03-101'").arg(annual)).toInt(), 0);
    EXPECT_EQ(cell(show(annual, "03-101"), 7, 5), "600.00");

    // A second save with nothing edited changes nothing.
    const auto before = rows("select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4");
    const auto beforeFb3 = rows("select * from tSdsRtnsFB3 order by 1, 2");
    ASSERT_EQ(run({"item", "save", "--org", org, "--return", annual, "--item", "03-101"}).exitCode, 0);
    EXPECT_EQ(rows("select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4"), before);
    EXPECT_EQ(rows("select * from tSdsRtnsFB3 order by 1, 2"), beforeFb3);
}

TEST_P(SheetCli, ASubItemSavesWithTheActionsOfItsTable)
{
    // "10-201-3001" is listed by the form opened with "10-201": the actions
    // that follow the save are those of "10", not of "10-201".
    const CliResult r = run({"item", "save", "--org", org, "--return", annual, "--item", "10-201-3001", "2:2=250.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_DOUBLE_EQ(stored(annual, "10-201-3001", 2, 2).toDouble(), 250.5);
    EXPECT_DOUBLE_EQ(stored(annual, "10-201-3001", 3, 2).toDouble(), 501); // read-only B2*2
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("select v4 from tSdsRtnsFB3 where RtnsID = %1 and CRow = 7").arg(annual)).toDouble(),
        501);
}

TEST_P(SheetCli, ItemSaveRefusesAndSavesNothing)
{
    const auto before = rows("select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4");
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
    EXPECT_EQ(rows("select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4"), before);
    EXPECT_EQ(value(QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '03-101'").arg(annual)).toInt(), 0);
    EXPECT_EQ(run({"item", "save", "--org", org, "--return", annual, "--item", "03-101", "3-3=1"}).exitCode, 2);
}

TEST_P(SheetCli, AnAmountOfThirteenWholeDigitsComesBackToTheCent)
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

TEST_P(SheetCli, AnItemOfAnotherReturnTypeIsRefused)
{
    const QString q1 = open({"--type", "2", "--year", "2023", "--period", "1"});
    const auto before = rows("select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4");
    const auto beforeYj = rows("select * from tSdsRtnsYJ order by 1, 2");
    struct Case {
        QString rtns, item, entry;
    };
    for (const Case& c : {Case{annual, "99-101", "2:2=5"}, Case{q1, "03-101", "3:3=5"}}) {
        const QString& item = c.item;
        const CliResult r = run({"item", "save", "--org", org, "--return", c.rtns, "--item", item, c.entry});
        EXPECT_EQ(r.exitCode, 1) << item.toStdString();
        EXPECT_TRUE(r.err.contains(item)) << r.err.toStdString();
    }
    EXPECT_EQ(rows("select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4"), before);
    EXPECT_EQ(rows("select * from tSdsRtnsYJ order by 1, 2"), beforeYj);
    EXPECT_EQ(value("select count(*) from tSdsReturns where LastItemCode is not null").toInt(), 0);
}

TEST_P(SheetCli, PrepaymentItemSave)
{
    const QString q1 = open({"--type", "2", "--year", "2023", "--period", "1"});
    const CliResult r = run({"item", "save", "--org", org, "--return", q1, "--item", "99-101", "2:2=100000", "9:2=30000"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto yj = [&](int row) {
        return value(QStringLiteral("select v2 from tSdsRtnsYJ where RtnsID = %1 and CRow = %2").arg(q1).arg(row)).toDouble();
    };
    EXPECT_DOUBLE_EQ(yj(9), 100000);
    EXPECT_DOUBLE_EQ(yj(16), 25000);
    EXPECT_DOUBLE_EQ(yj(17), 25000); // relief from row 9 of the saved item, capped at the tax
}

namespace {

// Starts sds-cli without waiting.
QProcess* startCli(const QString& home, const QStringList& args)
{
    auto* p = new QProcess;
    p->start(QDir(BinDir()).filePath("sds-cli"), QStringList{"--home", home} + args);
    return p;
}

const QString kChangedElsewhere = QStringLiteral("已被另一工作站保存过");

} // namespace

TEST_P(SheetCli, TwoProcessesSavingOneItemNeverOverwriteEachOtherSilently)
{
    // Each round two workstations save other cells of one item at once. Each
    // save lands, or is refused because the other saved first; the formula
    // cells always agree with the cells they are computed from.
    auto check = [&](const char* when) {
        const double c3 = stored(annual, "03-101", 3, 3).toDouble();
        const double d3 = stored(annual, "03-101", 3, 4).toDouble();
        EXPECT_DOUBLE_EQ(stored(annual, "03-101", 3, 5).toDouble(), std::max(c3 - d3, 0.0)) << when;
        EXPECT_DOUBLE_EQ(stored(annual, "03-101", 3, 6).toDouble(), std::max(d3 - c3, 0.0)) << when;
        EXPECT_DOUBLE_EQ(stored(annual, "03-101", 7, 5).toDouble(), std::max(c3 - d3, 0.0)) << when;
    };
    for (int round = 1; round <= 6; ++round) {
        const bool force = round > 3;
        const QString c = QString::number(1000 * round), d = QString::number(300 * round + 7);
        QStringList base{"item", "save", "--org", org, "--return", annual, "--item", "03-101"};
        if (force)
            base << "--force";
        QProcess* a = startCli(home.path(), base + QStringList{"3:3=" + c});
        QProcess* b = startCli(home.path(), base + QStringList{"3:4=" + d});
        int landed = 0;
        for (auto [p, row, col, value] : {std::tuple{a, 3, 3, c}, std::tuple{b, 3, 4, d}}) {
            ASSERT_TRUE(p->waitForFinished(120000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            if (p->exitCode() == 0) {
                ++landed;
                EXPECT_DOUBLE_EQ(stored(annual, "03-101", row, col).toDouble(), value.toDouble()) << "round " << round;
            } else {
                EXPECT_FALSE(force) << err.toStdString();
                EXPECT_EQ(p->exitCode(), 1);
                EXPECT_TRUE(err.contains(kChangedElsewhere)) << err.toStdString();
                EXPECT_TRUE(err.contains("--force")) << err.toStdString();
            }
            delete p;
        }
        EXPECT_GE(landed, 1);
        check(qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

TEST_P(SheetCli, ASaveWaitsForAnotherWorkstationThenSaysWhatItWaitedFor)
{
    QFile ini(QDir(home.path()).filePath("ConnPool.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("\n[Store]\nLockWait=1\n");
    ini.close();
    const auto before = rows("select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4");
    {
        const auto held = home.store().holdReturn(org, annual);
        const CliResult r = run({"item", "save", "--org", org, "--return", annual, "--item", "03-101", "3:3=1000"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("2023 年度企业所得税汇算清缴申报表正由另一工作站")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("等待 1 秒")) << r.err.toStdString();
        // A recompute of the return waits the same way and says so.
        const CliResult batch = run({"batch", "--year", "2023", "--recompute"});
        EXPECT_EQ(batch.exitCode, 1);
        EXPECT_TRUE(batch.out.contains("正由另一工作站")) << batch.out.toStdString() << batch.err.toStdString();
    }
    EXPECT_EQ(rows("select * from tSdsReturnsItemEditValue order by 1, 2, 3, 4"), before);
    // Once the other is done, the same save lands.
    const CliResult again = run({"item", "save", "--org", org, "--return", annual, "--item", "03-101", "3:3=1000"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_DOUBLE_EQ(stored(annual, "03-101", 3, 5).toDouble(), 1000);
}

SDS_STORE_SUITE(SheetCli);
