// Return creation through sds-cli: found or created, the copies of each kind,
// two processes at once, the taxpayer record.
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace sds::test;

namespace {

// Each test gets a fresh home holding one organisation whose templates come from the fixtures.
// count() adds its optional clause after the RtnsID filter, so the clause must start with "and".
class ReturnsCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RunCli(dir.path(), {"init"}).exitCode, 0);
        const CliResult r = RunCli(dir.path(), {"org", "add", "--code", "C1", "--name", "测试一", "--taxno", "330201999",
                                                "--templates", FixturePath("templates")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        org = r.out.trimmed();
    }
    QString open(const QStringList& args, const QStringList& env = {})
    {
        const CliResult r = RunCli(dir.path(), QStringList{"return", "open", "--org", org} + args, env);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out.trimmed();
    }
    int count(const QString& table, const QString& rtns, const QString& where = {})
    {
        return SqliteValue(db(), QStringLiteral("select count(*) from %1 where RtnsID = %2 %3").arg(table, rtns, where)).toInt();
    }
    QString db() const { return QDir(dir.path()).filePath("data/org" + org + ".sqlite"); }
    QTemporaryDir dir;
    QString org;
};

// Tables in which a prepayment return must have no rows at all.
const QStringList kAnnualTables = {"tSdsReturnsModule", "tSdsRtnsMItem", "tSdsRtnsZB", "tSdsRtnsFB1", "tSdsRtnsFB3",
                                   "tSdsRtnsFB4", "tSdsRtnsFB9", "tSdsSmallNewPrefer", "tSdsRtnsFB11BCZL"};

} // namespace

TEST_F(ReturnsCli, AnExistingAnnualReturnIsFoundNotRecreated)
{
    const QString first = open({"--type", "1", "--year", "2011"});
    const int cells = count("tSdsReturnsItemEditValue", first);
    EXPECT_GT(cells, 0);
    EXPECT_EQ(count("tSdsRtnsZB", first), 42);
    // Reopening must print the same id and leave the cell and schedule counts unchanged, so
    // nothing is copied twice.
    EXPECT_EQ(open({"--type", "1", "--year", "2011"}), first);
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tSdsReturns").toInt(), 1);
    EXPECT_EQ(count("tSdsReturnsItemEditValue", first), cells);
    EXPECT_EQ(count("tSdsRtnsZB", first), 42);
    // five history years before the return year
    EXPECT_EQ(SqliteValue(db(), "select group_concat(HisYear) from (select HisYear from tSdsRtnsFB11BCZL where RtnsID = " + first + " order by rowid)").toString(),
              QStringLiteral("2006,2007,2008,2009,2010"));
    EXPECT_EQ(count("tSdsReturnsDetail", first), 12);
    EXPECT_EQ(count("tSdsRtnsFB4", first), 7);
    EXPECT_EQ(SqliteValue(db(), "select TradeTypeID from tSdsSmallNewPrefer where RtnsID = " + first).toInt(), 2);
    EXPECT_EQ(count("tSdsReturnsItem", first, "and IsOver = 0"), 7);
    EXPECT_EQ(count("tSdsReturnsItem", first, "and IsShow = -1"), 6);
}

TEST_F(ReturnsCli, APrepaymentReturnGetsOnlyItsOwnRows)
{
    // Type 2, period 3 is a quarterly prepayment return; only report table 3 appears in its
    // details.
    const QString q3 = open({"--type", "2", "--year", "2026", "--period", "3"});
    EXPECT_EQ(SqliteValue(db(), "select group_concat(RptTableNum) from tSdsReturnsDetail where RtnsID = " + q3).toString(), QStringLiteral("3"));
    for (const QString& t : kAnnualTables)
        EXPECT_EQ(count(t, q3), 0) << t.toStdString();
    EXPECT_EQ(count("tSdsRtnsYJ", q3), 33);
    EXPECT_EQ(count("tSdsReturnsItem", q3), 2);
    EXPECT_EQ(count("tSdsReturnsItemEditValue", q3), 4);
    EXPECT_EQ(count("tSdsReturnsPermitItem", q3), 11);
    // another quarter is another return; a monthly one keeps its month
    EXPECT_NE(open({"--type", "2", "--year", "2026", "--period", "2"}), q3);
    const QString m11 = open({"--type", "3", "--year", "2026", "--period", "11"});
    EXPECT_EQ(SqliteValue(db(), "select RtnsPeriod from tSdsReturns where RtnsID = " + m11).toInt(), 11);
    EXPECT_EQ(count("tSdsReturnsItem", m11, "and ItemCode = '98-201'"), 1);
    // bad keys are usage errors
    EXPECT_EQ(RunCli(dir.path(), {"return", "open", "--org", org, "--type", "2", "--year", "2026", "--period", "5"}).exitCode, 2);
    EXPECT_EQ(RunCli(dir.path(), {"return", "open", "--org", org, "--type", "4", "--year", "2026"}).exitCode, 2);
}

TEST_F(ReturnsCli, YearsOutsideTheRangeAreRefusedAndThePrepaymentKindIsStored)
{
    // -5, 0, 1989 and 2101 are refused and leave no return row, while 1990 and 2100 are accepted,
    // so both bounds are inclusive.
    for (const char* year : {"-5", "0", "1989", "2101"})
        EXPECT_EQ(RunCli(dir.path(), {"return", "open", "--org", org, "--type", "1", "--year", year}).exitCode, 2) << year;
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tSdsReturns").toInt(), 0);
    open({"--type", "1", "--year", "1990"});
    open({"--type", "1", "--year", "2100"});
    // as the start dialog does: the kind chosen becomes the organisation's
    open({"--type", "3", "--year", "2026", "--period", "4"});
    EXPECT_EQ(SqliteValue(db(), "select PreTaxTypeID from tSdsNsrxx").toInt(), 2);
    open({"--type", "2", "--year", "2026", "--period", "2"});
    EXPECT_EQ(SqliteValue(db(), "select PreTaxTypeID from tSdsNsrxx").toInt(), 1);
}

TEST_F(ReturnsCli, ANewOrganisationGetsItsTaxpayerRecord)
{
    // With the clock fixed, OpenDate is expected at midnight one year before it, on the last day
    // of that February.
    open({"--type", "1", "--year", "2023"}, {"SDS_NOW=2024-02-29T10:00:00"});
    const auto rows = SqliteRows(db(), "select OrgCode, OrgName, Nsrsbh, Nsrmc, OpenDate, CreditMethodID from tSdsNsrxx");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("C1"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("330201999"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("测试一"));
    EXPECT_EQ(rows[0][4].toString(), QStringLiteral("2023-02-28 00:00:00"));
    EXPECT_EQ(rows[0][5].toInt(), 1);
    // A second return does not add a second taxpayer record.
    open({"--type", "1", "--year", "2024"});
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tSdsNsrxx").toInt(), 1);
}

TEST_F(ReturnsCli, AMissingTemplateTableLeavesOnlyItsCopyOut)
{
    // Without template table tSdsRptFB9, only FB9 stays empty; the other copies are still made.
    SqliteExec(db(), "drop table tSdsRptFB9");
    const QString r = open({"--type", "1", "--year", "2012"});
    EXPECT_EQ(count("tSdsRtnsFB9", r), 0);
    for (const QString& t : QStringList{"tSdsRtnsZB", "tSdsRtnsFB8", "tSdsRtnsFB10", "tSdsRtnsFB11BCZL", "tSdsReturnsItem", "tSdsRtnsMItem"})
        EXPECT_GT(count(t, r), 0) << t.toStdString();
}

TEST_F(ReturnsCli, TwoProcessesOpeningOneNewReturnMakeOneReturn)
{
    // For each year, two processes start together on the same new return. Both must print one id,
    // and the year must hold one return with full copies.
    for (int year = 2001; year <= 2004; ++year) {
        QList<QProcess*> procs;
        for (int i = 0; i < 2; ++i) {
            auto* p = new QProcess;
            p->start(QDir(BinDir()).filePath("sds-cli"),
                     {"--home", dir.path(), "return", "open", "--org", org, "--type", "1", "--year", QString::number(year)});
            procs << p;
        }
        QStringList ids;
        for (QProcess* p : procs) {
            // Each wait is capped at 120 s. A process is deleted only after its output has been
            // read.
            ASSERT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
            ids << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            delete p;
        }
        EXPECT_EQ(ids[0], ids[1]);
        EXPECT_EQ(SqliteValue(db(), QStringLiteral("select count(*) from tSdsReturns where RtnsYear = %1").arg(year)).toInt(), 1);
        EXPECT_EQ(count("tSdsRtnsZB", ids[0]), 42);
        EXPECT_EQ(count("tSdsRtnsFB11BCZL", ids[0]), 5);
    }
    // the first pair also created the organisation's taxpayer record: once
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tSdsNsrxx").toInt(), 1);
}

TEST_F(ReturnsCli, DebugModeLogsEveryStatementOfTheCreation)
{
    // debug=1 in the [TEST] section turns on statement logging. The log file is named after the
    // date in SDS_NOW, and its first line is that timestamp.
    QFile ini(QDir(dir.path()).filePath("sds-host.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[TEST]\ndebug=1\n");
    ini.close();
    open({"--type", "1", "--year", "2019"}, {"SDS_NOW=2026-07-01T23:59:59"});
    QFile log(QDir(dir.path()).filePath("log20260701.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.startsWith("2026-07-01 23:59:59\n"));
    EXPECT_TRUE(text.contains("insert into tSdsRtnsFB11BCZL"));
    // The trailing space keeps inserts into tSdsReturnsItemEditValue from matching.
    EXPECT_TRUE(text.contains("insert into tSdsReturnsItem "));
}
