// The schedules through sds-cli, on an organisation with the shipped
// templates: sheet show and item save of the loss carry-forward and the
// investment-loss supplement as their forms load and save them, and the list
// commands of schedules 6 and 11 (the printed list with its footer, the keys,
// the refusals and usage errors, 关闭). The database is read back with the
// SQLite C API.
#include "qtprint.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sds::test;

namespace {

class SchedulesCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RunCli(dir.path(), {"init"}).exitCode, 0);
        const CliResult r = RunCli(dir.path(), {"org", "add", "--code", "S1", "--name", "测试企业"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        org = r.out.trimmed();
        const CliResult o = RunCli(dir.path(), {"return", "open", "--org", org, "--type", "1", "--year", "2011"});
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
        rtns = o.out.trimmed();
    }
    CliResult run(const QStringList& args) { return RunCli(dir.path(), args); }
    CliResult list(const QString& command, const QString& item, const QStringList& more = {})
    {
        return run(QStringList{"list", command, "--org", org, "--return", rtns, "--item", item} + more);
    }
    QString db() const { return QDir(dir.path()).filePath("data/org" + org + ".sqlite"); }
    QVariant one(const QString& select) { return SqliteValue(db(), select.arg(rtns)); }
    QString snapshot(const QString& table)
    {
        QString s;
        for (const auto& row : SqliteRows(db(), QStringLiteral("select * from %1 order by 1, 2").arg(table)))
            for (const QVariant& v : row)
                s += v.toString() + QLatin1Char('|');
        return s;
    }
    // The text `sheet show` gives for one cell.
    static QString cell(const CliResult& r, int row, int col)
    {
        for (const QStringList& f : r.rows())
            if (f.size() == 6 && f[0] == QString::number(row) && f[1] == QString::number(col))
                return f[2];
        return QStringLiteral("<none>");
    }

    QTemporaryDir dir;
    QString org;
    QString rtns;
};

} // namespace

TEST_F(SchedulesCli, TheLossCarryForwardShowsItsYearsAndSavesIntoScheduleFour)
{
    SqliteExec(db(), QStringLiteral("update tSdsRtnsZB set v1 = 3000 where RtnsID = %1 and CRow = 28").arg(rtns));
    const QString before = snapshot("tSdsRtnsFB4") + snapshot("tSdsReturnsItemEditValue");
    const CliResult shown = run({"sheet", "show", "--org", org, "--return", rtns, "--item", "04-201"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_EQ(cell(shown, 1, 2), QStringLiteral("2006年"));
    EXPECT_EQ(cell(shown, 1, 6), QStringLiteral("2010年"));
    EXPECT_EQ(cell(shown, 1, 7), QStringLiteral("本年度"));
    EXPECT_EQ(cell(shown, 2, 7), QStringLiteral("3,000.00"));
    EXPECT_EQ(snapshot("tSdsRtnsFB4") + snapshot("tSdsReturnsItemEditValue"), before); // showing writes nothing

    const CliResult saved = run({"item", "save", "--org", org, "--return", rtns, "--item", "04-201", "2:2=-5000", "5:2=1000"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    auto fb4 = [&](int row, int v) {
        return SqliteValue(db(), QStringLiteral("select v%1 from tSdsRtnsFB4 where RtnsID = %2 and CRow = %3").arg(v).arg(rtns).arg(row))
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(fb4(8, 1), 2006);
    EXPECT_DOUBLE_EQ(fb4(13, 1), 2011);
    EXPECT_DOUBLE_EQ(fb4(8, 2), -5000);
    EXPECT_DOUBLE_EQ(fb4(8, 5), 1000);
    // This year's result, a read-only cell, agrees with the main table the actions recomputed.
    EXPECT_DOUBLE_EQ(fb4(13, 2), one("select v1 from tSdsRtnsZB where RtnsID = %1 and CRow = 28").toDouble());
    EXPECT_NE(one("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '04-201'").toInt(), 0);
}

TEST_F(SchedulesCli, TheSupplementSavesItsYearsIntoItsTable)
{
    const CliResult shown = run({"sheet", "show", "--org", org, "--return", rtns, "--item", "11-202"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_EQ(cell(shown, 2, 1), QStringLiteral("2006"));
    EXPECT_EQ(cell(shown, 6, 1), QStringLiteral("2010"));
    const CliResult saved = run({"item", "save", "--org", org, "--return", rtns, "--item", "11-202", "2:2=500", "2:3=100", "6:2=70"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_DOUBLE_EQ(one("select HisCarryedOver from tSdsRtnsFB11BCZL where RtnsID = %1 and HisYear = 2006").toDouble(), 500);
    EXPECT_DOUBLE_EQ(one("select ThereAfterToCover from tSdsRtnsFB11BCZL where RtnsID = %1 and HisYear = 2006").toDouble(), 400);
    EXPECT_DOUBLE_EQ(one("select HisCarryedOver from tSdsRtnsFB11BCZL where RtnsID = %1 and HisYear = 2010").toDouble(), 70);
}

TEST_F(SchedulesCli, OverseasRowsAreAddedChangedListedAndDeleted)
{
    const CliResult a = list("add", "06-201", {"3001=1", "3002=840", "3003=800", "3004=1000", "3009=300", "3011=40"});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    const QString key = a.out.trimmed();
    ASSERT_EQ(list("add", "06-201", {"3001=2", "3002=392", "3004=2000.5"}).exitCode, 0);

    const CliResult shown = list("show", "06-201");
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const auto rows = shown.rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].mid(0, 4), (QStringList{"OverseasID", "CreditTypeName", "NationName", "OverseasGains"}));
    EXPECT_FALSE(rows[0].contains("FixedRateCredit")); // hidden under the per-country method
    EXPECT_EQ(rows[1].mid(0, 5), (QStringList{key, "直接抵免", "美国", "800.00", "1000.00"}));
    const int fivePaid = int(rows[0].indexOf("FiveYearPaidNoCredit"));
    const int rate = int(rows[0].indexOf("TaxRate"));
    EXPECT_EQ(rows[1][fivePaid], "90.00");
    EXPECT_EQ(rows[1][rate], "0.25");
    EXPECT_EQ(rows[3][0], "合计：");
    EXPECT_EQ(rows[3][4], "3000.50");
    EXPECT_EQ(rows[3][rate], ""); // the rate is not summed

    // 修改 with the row's presets and nothing typed keeps the row as it is.
    const QString before = snapshot("tSdsRtnsFB6");
    ASSERT_EQ(list("change", "06-201", {"--key", key}).exitCode, 0);
    EXPECT_EQ(snapshot("tSdsRtnsFB6"), before);
    ASSERT_EQ(list("change", "06-201", {"--key", key, "3009=200"}).exitCode, 0);
    EXPECT_DOUBLE_EQ(one("select CreditPriorIncome from tSdsRtnsFB6 where RtnsID = %1 order by OverseasID").toDouble(), 40);

    // Refusals exit 1 with the dialog's text and change nothing; usage errors exit 2.
    const QString kept = snapshot("tSdsRtnsFB6") + snapshot("tSdsReturns");
    const CliResult noType = list("add", "06-201", {"3001=", "3002=840"});
    EXPECT_EQ(noType.exitCode, 1);
    EXPECT_TRUE(noType.err.contains("请选择已缴纳所得税税额抵免方式！")) << noType.err.toStdString();
    EXPECT_EQ(list("add", "06-201", {"3001=1", "3002=840", "3008=0.1"}).exitCode, 2);
    EXPECT_EQ(list("add", "06-201", {"3001=1", "3002=840", "3010=5"}).exitCode, 2);
    EXPECT_EQ(list("change", "06-201", {"--key", "9999"}).exitCode, 1);
    EXPECT_EQ(list("delete", "06-201", {"--key", "9999"}).exitCode, 1);
    EXPECT_EQ(list("show", "07-201").exitCode, 2);
    EXPECT_EQ(snapshot("tSdsRtnsFB6") + snapshot("tSdsReturns"), kept);

    ASSERT_EQ(list("delete", "06-201", {"--key", key}).exitCode, 0);
    EXPECT_EQ(one("select count(*) from tSdsRtnsFB6 where RtnsID = %1").toInt(), 1);
    ASSERT_EQ(list("close", "06-201").exitCode, 0);
    EXPECT_NE(one("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '06-201'").toInt(), 0);
}

TEST_F(SchedulesCli, InvesteesRecomputeTheSupplementAndAnEmptyListStaysOpen)
{
    SqliteExec(db(), QStringLiteral("update tSdsRtnsFB11BCZL set HisCarryedOver = 80 where RtnsID = %1 and HisYear = 2006").arg(rtns));
    const CliResult a = list("add", "11-201", {"3001= 宁波甲公司 ", "3007=30", "3008=20", "3009=500", "3011=450"});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    EXPECT_DOUBLE_EQ(one("select ThisCoverAmount from tSdsRtnsFB11BCZL where RtnsID = %1 and HisYear = 2006").toDouble(), 80);
    const auto rows = list("show", "11-201").rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].mid(0, 3), (QStringList{"InvestID", "InvestCopName", "InvestmentVC"}));
    EXPECT_EQ(rows[1][1], "宁波甲公司");
    EXPECT_EQ(rows[1][int(rows[0].indexOf("Dividend"))], "50.00");
    EXPECT_EQ(rows[2][0], "合计：");

    const CliResult blank = list("add", "11-201", {"3001=  "});
    EXPECT_EQ(blank.exitCode, 1);
    EXPECT_TRUE(blank.err.contains("请输入被投资企业名称！")) << blank.err.toStdString();

    ASSERT_EQ(list("delete", "11-201", {"--key", a.out.trimmed()}).exitCode, 0);
    EXPECT_DOUBLE_EQ(one("select ThisCoverAmount from tSdsRtnsFB11BCZL where RtnsID = %1 and HisYear = 2006").toDouble(), 0);
    ASSERT_EQ(list("close", "11-201").exitCode, 0);
    EXPECT_EQ(one("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '11-201'").toInt(), 0);
}
