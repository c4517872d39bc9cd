// sds-cli check and batch on organisations built with the shipped templates
// and rules: the exit codes of check, its columns and filled messages; a
// batch over several organisations where one was changed behind the
// program's back and one cannot be opened, with and without the recompute;
// a batch killed half-way leaves each organisation recomputed or as it was.
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sds::test;

namespace {

class CheckCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run({"init"}).exitCode, 0); }

    CliResult run(const QStringList& args) { return RunCli(dir_.path(), args); }
    QString ok(const QStringList& args)
    {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.out.trimmed();
    }
    // An organisation with the annual return of 2010: revenue 1,000,000, cost 800,000.
    QString orgWithReturn(const QString& code, QString* rtns = nullptr)
    {
        const QString org = ok({"org", "add", "--code", code, "--name", "企业" + code});
        const QString r = ok({"return", "open", "--org", org, "--type", "1", "--year", "2010"});
        ok({"item", "save", "--org", org, "--return", r, "--item", "01-201", "2:2=1000000"});
        ok({"item", "save", "--org", org, "--return", r, "--item", "02-201", "2:2=800000"});
        if (rtns)
            *rtns = r;
        return org;
    }
    QString database(const QString& org) const { return QDir(dir_.path()).filePath("data/org" + org + ".sqlite"); }
    // Main-table line 1 changed behind the program's back.
    void tamper(const QString& org) const
    {
        SqliteExec(database(org), "update tSdsRtnsZB set v1 = v1 + 5 where RptLine = 1");
    }

    QTemporaryDir dir_;
};

QStringList linesWithCode(const CliResult& r, const QString& code)
{
    QStringList out;
    for (const QStringList& row : r.rows())
        if (row.value(1) == code)
            out << row.join('\t');
    return out;
}

} // namespace

TEST_F(CheckCli, CheckExitsOneOnlyWhenTheReturnHasAnError)
{
    QString r;
    const QString org = orgWithReturn("C01", &r);
    CliResult c = run({"check", "--org", org, "--return", r});
    EXPECT_EQ(c.exitCode, 0) << c.err.toStdString() << c.out.toStdString();
    ASSERT_FALSE(c.rows().isEmpty());
    EXPECT_EQ(c.rows()[0].join(','), "Level,Code,Table,Line,Col,Item,Cell,Left,Right,Message");
    // Warnings only: the items not yet done.
    EXPECT_EQ(linesWithCode(c, "PO-01-201"), QStringList());
    EXPECT_EQ(linesWithCode(c, "PO-03-202").size(), 1);
    for (const QStringList& row : c.rows().mid(1))
        EXPECT_EQ(row.value(0), QStringLiteral("提示")) << row.join('\t').toStdString();

    tamper(org);
    c = run({"check", "--org", org, "--return", r});
    EXPECT_EQ(c.exitCode, 1);
    EXPECT_TRUE(c.err.contains("错误")) << c.err.toStdString();
    const QStringList relation = linesWithCode(c, "X00-01");
    ASSERT_EQ(relation.size(), 1) << c.out.toStdString();
    EXPECT_EQ(relation[0].section('\t', 0, 8), "错误\tX00-01\t00\t1\t1\t01-201\t\t1000005\t1000000");
    EXPECT_EQ(relation[0].section('\t', 9),
              "主表第1行“营业收入”为1,000,005.00，应等于附表一第2行“营业收入合计”1,000,000.00，两者不符。"
              "请打开相关项目核对并重新保存，由系统重新计算。");
    EXPECT_EQ(linesWithCode(c, "T00-10").size(), 1);

    EXPECT_EQ(run({"check", "--org", org}).exitCode, 2);
    EXPECT_EQ(run({"check", "--org", org, "--return", "9999"}).exitCode, 1);
}

TEST_F(CheckCli, BatchReportsEachOrganisationAndGoesOnPastOneThatFails)
{
    const QString a = orgWithReturn("A01");
    const QString b = orgWithReturn("B01");
    const QString c = orgWithReturn("C01");
    ok({"org", "add", "--code", "D01", "--name", "没有年度申报表"});
    tamper(b);
    ASSERT_TRUE(QFile::remove(database(c)));

    CliResult r = run({"batch", "--year", "2010", "--check"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    QVector<QStringList> rows = r.rows();
    ASSERT_EQ(rows.size(), 5) << r.out.toStdString(); // header, A, B, C, total; D has no return of 2010
    EXPECT_EQ(rows[0].join(','), "OrgCode,OrgName,RtnsID,TaxableIncome,TaxDue,OpenItems,Errors,Warnings,File");
    EXPECT_EQ(rows[1].mid(0, 7).join(','), "A01,企业A01,1,200000,50000," + rows[1][5] + ",0");
    EXPECT_EQ(rows[2][0], "B01");
    EXPECT_GE(rows[2][6].toInt(), 2) << rows[2].join('\t').toStdString(); // the relation and the in-table formula
    EXPECT_EQ(rows[3][0], "C01");
    EXPECT_TRUE(rows[3][8].startsWith("失败：")) << rows[3].join('\t').toStdString();
    EXPECT_EQ(rows[3][3], "");
    EXPECT_EQ(rows[4][0], "合计");
    EXPECT_EQ(rows[4][3], "400000");
    EXPECT_EQ(rows[4][8], "失败1个");

    // The recompute puts the changed line right again; a named organisation without the return fails.
    r = run({"batch", "--year", "2010", "--recompute", "--check", "--orgs", "A01,B01"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    rows = r.rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[2][6], "0");
    EXPECT_EQ(rows[2][3], "200000");
    r = run({"batch", "--year", "2010", "--orgs", "D01,X99"});
    EXPECT_EQ(r.exitCode, 1);
    rows = r.rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[1][8].contains("2010")) << rows[1].join('\t').toStdString();
    EXPECT_TRUE(rows[2][8].contains("X99")) << rows[2].join('\t').toStdString();
    EXPECT_EQ(rows[1][6], ""); // not checked

    EXPECT_EQ(run({"batch", "--year", "2010", "--export", dir_.path()}).exitCode, 2);
    EXPECT_EQ(run({"batch", "--year", "2010", "--export", dir_.path(), "--format", "doc"}).exitCode, 2);
}

TEST_F(CheckCli, ABatchKilledHalfWayLeavesEachReturnWholeAndBlocksNothing)
{
    QStringList orgs;
    for (int i = 1; i <= 6; ++i) {
        orgs << orgWithReturn(QStringLiteral("K%1").arg(i));
        tamper(orgs.last());
    }
    QProcess p;
    p.start(QDir(BinDir()).filePath("sds-cli"), {"--home", dir_.path(), "batch", "--year", "2010", "--recompute"});
    ASSERT_TRUE(p.waitForStarted());
    QThread::msleep(300);
    p.kill();
    p.waitForFinished();

    // Each return is either still as changed (the relation and the formula of line 10 fail) or
    // recomputed (nothing fails): never half of it.
    const CliResult r = run({"batch", "--year", "2010", "--check"});
    const QVector<QStringList> rows = r.rows();
    ASSERT_EQ(rows.size(), 8) << r.out.toStdString() << r.err.toStdString();
    for (const QStringList& row : rows.mid(1, 6)) {
        SCOPED_TRACE(row.join('\t').toStdString());
        EXPECT_EQ(row[8], "");
        EXPECT_TRUE(row[6] == "0" || row[6] == "2");
    }
    const CliResult again = run({"batch", "--year", "2010", "--recompute", "--check"});
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString() << again.err.toStdString();
}
