// The report commands of sds-cli: the list, the cells shown (with the
// taxpayer's name that --return puts into the session), the exports in each
// format (PDF on the offscreen platform), and the regional export with its
// dry run, its refusals and the question before schedule 6 is cleared; the
// batch run exporting each organisation's annual return.
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sds::test;

namespace {

// Each test gets a fresh home with one named organisation and an annual return; org and rtns hold
// the ids those commands print.
class ReportCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RunCli(dir.path(), {"init"}).exitCode, 0);
        // Later checks expect this name in the sheet's taxpayer cell and in the XML's nshmc field.
        const CliResult o = RunCli(dir.path(), {"org", "add", "--code", "C1", "--name", "示例企业", "--taxno", "913302001234567890"});
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
        org = o.out.trimmed();
        const CliResult r = RunCli(dir.path(), {"return", "open", "--org", org, "--type", "1", "--year", "2010"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        rtns = r.out.trimmed();
    }
    CliResult run(const QStringList& args, const QStringList& env = {})
    {
        // --org and --return are inserted after the first two words, the command and subcommand,
        // so each call targets this fixture's return. env is passed through to set variables such
        // as SDS_NOW.
        return RunCli(dir.path(), QStringList{args.mid(0, 2)} + QStringList{"--org", org, "--return", rtns} + args.mid(2), env);
    }
    QString db() const { return QDir(dir.path()).filePath("data/org" + org + ".sqlite"); }
    QTemporaryDir dir;
    QString org;
    QString rtns;
};

TEST_F(ReportCli, ListsTheTablesAndShowsTheCellsWithTheTaxpayer)
{
    CliResult r = run({"report", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto rows = r.rows();
    // Thirteen rows means a header plus twelve entries. Only the entry in row 1 is marked
    // selected.
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows[0], (QStringList{"Entry", "RtnsID", "Label", "Selected"}));
    EXPECT_EQ(rows[2], (QStringList{"1", rtns, "收入明细表(附表一)", "0"}));
    EXPECT_EQ(rows[1][3], QStringLiteral("1"));

    r = run({"report", "show", "--sheet", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.rows()[0], (QStringList{"Sheet", "Row", "Col", "Text", "Hidden", "Merge", "Formula"}));
    // The leading and trailing newline and the tabs make each search match a whole line. In this
    // one the name cell keeps a leading space, is merged across A3:D3 and has no formula.
    EXPECT_TRUE(r.out.contains("\n1\t3\t1\t 纳税人名称：示例企业\t0\tA3:D3\t\n")) << r.out.left(600).toStdString();
    // Row 15, column D shows 0.00 on an empty return, with its formula in the last field.
    EXPECT_TRUE(r.out.contains("\n1\t15\t4\t0.00\t0\t\tD6-D7-D8-D9-D10-D11-D12+D13+D14\n"));
    r = run({"report", "show", "--sheet", "7"});
    EXPECT_TRUE(r.out.contains("\n7\t7\t1\t直接抵免\t0\tA7:A10\t\n"));
    // Sheet 13 is out of range, which is a usage error.
    EXPECT_EQ(run({"report", "show", "--sheet", "13"}).exitCode, 2);
}

TEST_F(ReportCli, ExportsEachFormatAndRefusesAnUnknownOne)
{
    // Each case pairs an output file and extra options with the leading bytes the file must start
    // with. The .dat case shows that --format overrides the extension.
    const struct {
        const char* file;
        QStringList extra;
        const char* magic;
    } cases[] = {
        {"r.xls", {}, "\xD0\xCF\x11\xE0"},
        {"r.xlsx", {}, "PK"},
        {"r.pdf", {}, "%PDF"},
        {"r.dat", {"--format", "xlsx"}, "PK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString out = QDir(dir.path()).filePath(QString::fromLatin1(c.file));
        const CliResult r = run(QStringList{"report", "export", "--out", out} + c.extra);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // export prints back the path it wrote.
        EXPECT_EQ(r.out.trimmed(), out);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(8).startsWith(c.magic));
    }
    // An unknown extension or an unknown --format value is a usage error (exit 2).
    EXPECT_EQ(run({"report", "export", "--out", QDir(dir.path()).filePath("r.txt")}).exitCode, 2);
    EXPECT_EQ(run({"report", "export", "--out", "x.xls", "--format", "doc"}).exitCode, 2);
    // A file that cannot be written: a message for the user, exit 1.
    const QString blocked = QDir(dir.path()).filePath("r.xls") + "/r.pdf";
    // The path runs through r.xls, a regular file the loop already wrote, so it cannot be created.
    const CliResult failed = run({"report", "export", "--out", blocked});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains("报表未能写入")) << failed.err.toStdString();
}

TEST_F(ReportCli, TheRegionalExportRunsAsTheDialogsOk)
{
    QTemporaryDir data;
    // These are the dialog's entries; --data-dir sends the output into a temporary folder.
    const QStringList entries{"--ssqx", "02", "--nshdm", "1234567", "--data-dir", data.path()};
    CliResult r = run(QStringList{"report", "xml", "--dry-run"} + entries);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.rows()[0], (QStringList{"Field", "Value"}));
    EXPECT_TRUE(r.out.contains("\nnshmc\t示例企业\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\nsssqYear\t2010\n"));
    // The dry run prints field and value rows and writes nothing into the data folder.
    EXPECT_TRUE(QDir(data.path()).isEmpty());

    // A 3-digit taxpayer code is refused with exit 1 and the dialog's message.
    r = run({"report", "xml", "--ssqx", "02", "--nshdm", "123"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("纳税户代码必须为7位！")) << r.err.toStdString();
    // --dmfsdm 5 is a usage error, while --dmfsdm 0 is accepted below.
    EXPECT_EQ(run({"report", "xml", "--dmfsdm", "5"}).exitCode, 2);

    // A method change that would clear schedule 6 needs --reset-overseas.
    SqliteExec(db(), "insert into tSdsRtnsFB6 (RtnsID, CreditTypeID, NationCode, NationName, OverseasGains) values (" + rtns +
                         ", 1, '840', '美国', 100)");
    // With a schedule 6 row present, the method change is refused with the dialog's question, and
    // the row is kept.
    r = run(QStringList{"report", "xml", "--dmfsdm", "0"} + entries);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("境外抵扣方法发生变化，需要清空当前附表6境外抵扣数据，是否继续?")) << r.err.toStdString();
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tSdsRtnsFB6").toInt(), 1);

    // SDS_NOW fixes the clock so the file name can be predicted. The path is the taxpayer-code
    // folder, then a year-and-month folder taken from the clock, then "0". The file name carries
    // the return's period start and end plus the timestamp, with '#' in place of ':'. Afterwards
    // schedule 6 must be empty and CreditMethodID must be 2.
    r = run(QStringList{"report", "xml", "--dmfsdm", "0", "--reset-overseas"} + entries, {"SDS_NOW=2011-05-06T07:08:09"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(),
              QDir(data.path()).filePath("1234567/201101/0/qysdsnb2009_1234567_20100101_20101231_2011050607#08#09_0.xml"));
    EXPECT_TRUE(QFile::exists(r.out.trimmed()));
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tSdsRtnsFB6").toInt(), 0);
    EXPECT_EQ(SqliteValue(db(), "select CreditMethodID from tSdsNsrxx").toInt(), 2);
}

// What xlrd, an independent reader, finds on the main table of an .xls: the
// taxpayer's name (row 3) and line 1 and line 25 of column D.
QString xlsMainTable(const QString& file)
{
    // Cell indexes are 0-based: (2,0) is A3, (5,3) is D6 and (29,3) is D30. stderr is appended so
    // a failing script shows its error in the mismatch message.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, xlrd\n"
                            "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                            "print(s.cell_value(2, 0).strip(), s.cell_value(5, 3), s.cell_value(29, 3), sep='|')\n"),
             file});
    // The wait is capped at 60 s; whatever output exists is read even after a timeout.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError());
}

TEST(ReportBatch, ExportsTheAnnualReturnOfEachOrganisationAndGoesOnPastAFailure)
{
    QTemporaryDir home;
    // ok runs a command, expects exit 0 and returns the trimmed stdout, which is the id for org
    // add and return open.
    auto ok = [&](const QStringList& args) {
        const CliResult r = RunCli(home.path(), args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.out.trimmed();
    };
    ok({"init"});
    for (const char* code : {"A01", "B01"}) {
        const QString org = ok({"org", "add", "--code", code, "--name", QStringLiteral("企业") + code});
        const QString r = ok({"return", "open", "--org", org, "--type", "1", "--year", "2010"});
        // With 1000000 for 01-201 and 800000 for 02-201, xlrd later reads D6 as 1000000.0 and D30
        // as 200000.0, the difference of the two.
        ok({"item", "save", "--org", org, "--return", r, "--item", "01-201", "2:2=1000000"});
        ok({"item", "save", "--org", org, "--return", r, "--item", "02-201", "2:2=800000"});
    }
    const QString out = QDir(home.path()).filePath("out");

    // The rows are a header, one row per organisation and a summary. Field 0 is the organisation
    // code, and field 8 is the exported path or the failure text.
    CliResult r = RunCli(home.path(), {"batch", "--year", "2010", "--export", out, "--format", "xls"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    QVector<QStringList> rows = r.rows();
    ASSERT_EQ(rows.size(), 4) << r.out.toStdString();
    for (int i : {1, 2}) {
        const QString code = rows[i][0];
        const QString file = rows[i][8];
        // The name is the organisation code, a fixed annual suffix and the format's extension.
        EXPECT_EQ(file, QDir(out).filePath(code + "_2010年度企业所得税纳税申报表.xls"));
        // Each file holds its own organisation, with the figures of the return.
        EXPECT_EQ(xlsMainTable(file), "纳税人名称：企业" + code + "|1000000.0|200000.0");
    }

    // PDF, drawn on the batch's worker threads.
    r = RunCli(home.path(), {"batch", "--year", "2010", "--orgs", "B01", "--export", out, "--format", "pdf"});
    // --orgs limits this run to organisation B01.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile pdf(QDir(out).filePath("B01_2010年度企业所得税纳税申报表.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));

    // A folder that cannot be made fails each organisation in its line; the run goes on and exits 1.
    QFile blocker(QDir(home.path()).filePath("blocker"));
    // An empty plain file named blocker means blocker/x can never be created as a folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    r = RunCli(home.path(), {"batch", "--year", "2010", "--export", blocker.fileName() + "/x", "--format", "xlsx"});
    // Both organisations still get rows, and the summary reports two failures.
    EXPECT_EQ(r.exitCode, 1);
    rows = r.rows();
    ASSERT_EQ(rows.size(), 4) << r.out.toStdString();
    EXPECT_TRUE(rows[1][8].startsWith("失败：无法创建导出文件夹")) << rows[1][8].toStdString();
    EXPECT_TRUE(rows[2][8].startsWith("失败：")) << rows[2][8].toStdString();
    EXPECT_EQ(rows[3][8], "失败2个");
}

} // namespace
