// Ledger import through sds-cli: all or nothing, a clear message on a bad file.
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace sds::test;

namespace {

// Three 2025 accounts, with 550201 under 5502. Its name has a comma inside CSV quotes, which must
// reach the database whole.
const char* kAccounts = "AccYear,AccCode,AccName,AccLevel,AccCodeStd,PreAccCode\n"
                        "2025,5101,主营业务收入,1,5101,\n"
                        "2025,5502,管理费用,1,5502,\n"
                        "2025,550201,\"招待费, 餐饮\",2,5502,5502\n";
// One month-1 balance row per account.
const char* kBalances = "AccYear,AccMonth,AccCode,BegBal,MDebit,MCredit,EndBal\n"
                        "2025,1,5101,0,0,1000.5,1000.5\n"
                        "2025,1,5502,0,300,0,300\n"
                        "2025,1,550201,0,300,0,300\n";
// One voucher on the child account. Its digest reads like an SQL fragment and must be stored as
// exactly the same text.
const char* kVouchers = "ID,AccYear,AccMonth,AccCode,VouchDate,VouchType,VouchNum,Digest,MoneyDebit,MoneyCredit\n"
                        "1,2025,1,550201,2025-01-05,记,001,\"宴请' or 1=1 --\",300,0\n";

// A failed ASSERT returns from this helper only; the file closes when f leaves scope.
void write(const QString& dir, const QString& name, const QByteArray& content)
{
    QFile f(QDir(dir).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

class LedgerCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // init prepares the home. org add, with --ledger and the fixture templates, then prints
        // the new organisation's id, which every test uses as org.
        ASSERT_EQ(RunCli(home.path(), {"init"}).exitCode, 0);
        const CliResult r = RunCli(home.path(), {"org", "add", "--code", "L1", "--name", "账套", "--ledger", "--templates", FixturePath("templates")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        org = r.out.trimmed();
        write(good.path(), "tEtlAccount.csv", kAccounts);
        write(good.path(), "tEtlBalance.csv", kBalances);
        write(good.path(), "tEtlVoucher.csv", kVouchers);
    }
    // Each organisation's SQLite database lies in the home's data folder, named by its id, so the
    // tests can read it directly.
    QString db() const { return QDir(home.path()).filePath("data/org" + org + ".sqlite"); }
    QTemporaryDir home, good;
    QString org;
};

} // namespace

TEST_F(LedgerCli, ImportsTheThreeFiles)
{
    const CliResult r = RunCli(home.path(), {"ledger", "import", "--org", org, "--dir", good.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Row 0 is the header; row 1 counts what came from the three files: 3 accounts, 3 balances and
    // 1 voucher.
    EXPECT_EQ(r.rows().value(1), (QStringList{"3", "3", "1"}));
    EXPECT_EQ(SqliteValue(db(), "select AccName from tEtlAccount where AccCode = '550201'").toString(), QStringLiteral("招待费, 餐饮"));
    EXPECT_EQ(SqliteValue(db(), "select Digest from tEtlVoucher").toString(), QStringLiteral("宴请' or 1=1 --"));
    EXPECT_EQ(SqliteValue(db(), "select MCredit from tEtlBalance where AccCode = '5101'").toDouble(), 1000.5);
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tEtlAccount where OrgID = " + org).toInt(), 3);
    // a second import of the same year replaces it
    ASSERT_EQ(RunCli(home.path(), {"ledger", "import", "--org", org, "--dir", good.path()}).exitCode, 0);
    // Still 3, not 6: the year's rows were replaced, not added to.
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tEtlBalance").toInt(), 3);
    const CliResult q = RunCli(home.path(), {"query", "--org", org, "select max(AccMonth) as M from tEtlBalance where AccYear = 2025"});
    EXPECT_EQ(q.rows().value(1), QStringList{"1"});
}

TEST_F(LedgerCli, AMalformedFileStopsTheImportAndChangesNothing)
{
    // The good import comes first, so each failing case must leave its state in place: MCredit
    // 1000.5 for 5101, and one voucher.
    ASSERT_EQ(RunCli(home.path(), {"ledger", "import", "--org", org, "--dir", good.path()}).exitCode, 0);
    struct Case {
        const char* file;
        QByteArray content;
        const char* message;
    };
    const Case cases[] = {
        {"tEtlBalance.csv", "AccYear,AccMonth,AccCode,BegBal,MDebit,MCredit\n2025,1,5101,0,0,5\n", "tEtlBalance.csv 第 1 行（标题行）缺少列“EndBal”"},
        {"tEtlBalance.csv", QByteArray(kBalances) + "2025,2,5101,0,0\n", "tEtlBalance.csv 第 5 行有 5 个字段，而标题行有 7 个"},
        {"tEtlBalance.csv", QByteArray(kBalances) + "2025,2,5101,0,x1,0,0\n", "tEtlBalance.csv 第 5 行的 MDebit“x1”不是金额"},
        {"tEtlVoucher.csv", QByteArray(kVouchers) + "2,2025,1,9999,2025-01-05,记,002,错,1,0\n", "tEtlVoucher.csv 第 3 行的科目 9999 不在 2025 年的科目表中"},
        {"tEtlAccount.csv", "AccYear,AccCode,AccName,AccLevel,AccCodeStd,Bogus\n", "tEtlAccount.csv 第 1 行（标题行）有未知的列“Bogus”"},
        {"tEtlBalance.csv", QByteArray(kBalances) + "2025,13,5101,0,0,0,0\n", "tEtlBalance.csv 第 5 行的 AccMonth“13”不是 0 到 12 之间的月份"},
        {"tEtlBalance.csv", QByteArray(kBalances) + "2025,1,5502,0,1,0,1\n", "tEtlBalance.csv 第 5 行的科目 5502 在 2025 年 1 月已有一行余额"},
        {"tEtlVoucher.csv", QByteArray(kVouchers) + "2,2025,1,5101,\"2025-01-05,记\n", "tEtlVoucher.csv 第 3 行起始的带引号字段没有结束的引号"},
    };
    for (const Case& c : cases) {
        QTemporaryDir bad;
        write(bad.path(), "tEtlAccount.csv", kAccounts);
        // These files are valid but would set MCredit to 7. Finding 1000.5 afterwards shows that
        // no file of the failed import was applied.
        write(bad.path(), "tEtlBalance.csv", QByteArray(kBalances).replace("1000.5", "7"));
        write(bad.path(), "tEtlVoucher.csv", kVouchers);
        // The case's file replaces its good copy, so exactly one file in the folder is bad.
        write(bad.path(), c.file, c.content);
        const CliResult r = RunCli(home.path(), {"ledger", "import", "--org", org, "--dir", bad.path()});
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_TRUE(r.err.startsWith("sds-cli: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_EQ(SqliteValue(db(), "select MCredit from tEtlBalance where AccCode = '5101'").toDouble(), 1000.5) << c.message;
        EXPECT_EQ(SqliteValue(db(), "select count(*) from tEtlVoucher").toInt(), 1) << c.message;
    }
    // A folder holding only the account file; the message names the balance file as the first one
    // missing.
    QTemporaryDir missing;
    write(missing.path(), "tEtlAccount.csv", kAccounts);
    const CliResult r = RunCli(home.path(), {"ledger", "import", "--org", org, "--dir", missing.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("文件夹中没有 tEtlBalance.csv"))) << r.err.toStdString();
}

TEST_F(LedgerCli, QueryRunsOnlyReadOnlySelects)
{
    // --org DM reaches tSysOrgInfo, which lists only L1 here.
    const CliResult list = RunCli(home.path(), {"query", "--org", "DM", "select OrgCode, OrgName from tSysOrgInfo"});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(list.rows(), (QVector<QStringList>{{"OrgCode", "OrgName"}, {"L1", "账套"}}));
    // Whole numbers lose their ".0", and null prints as an empty field.
    const CliResult numbers = RunCli(home.path(), {"query", "--org", org, "select 900000.0 as A, 1234.5 as B, -20.0 as C, null as D"});
    EXPECT_EQ(numbers.rows().value(1), (QStringList{"900000", "1234.5", "-20", ""}));
    // computed decimals to four places, without the noise of binary fractions
    const CliResult sums = RunCli(home.path(), {"query", "--org", org, "select 0.1 + 0.2 as A, 594539177.08 * 3 / 3 as B, 1.0 / 3 as C"});
    // 0.1 + 0.2 shows as 0.3 and 1.0 / 3 as 0.3333: results print to at most four decimals with
    // trailing zeros dropped.
    EXPECT_EQ(sums.rows().value(1), (QStringList{"0.3", "594539177.08", "0.3333"}));
    // Each statement either writes or follows a select with a second statement, and each must be
    // refused with exit code 1.
    for (const char* sql : {"delete from tSdsItem", "update tSdsItem set ItemName = 'x'", "drop table tSdsItem",
                            "select 1; delete from tSdsItem"}) {
        const CliResult r = RunCli(home.path(), {"query", "--org", org, sql});
        EXPECT_EQ(r.exitCode, 1) << sql;
    }
    // The item count is unchanged, so none of the refused statements ran.
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tSdsItem").toInt(), 11);
    // "x1" is no id at all, a misuse that gives exit code 2. "99" is a well-formed id with no
    // organisation behind it, which gives 1.
    EXPECT_EQ(RunCli(home.path(), {"query", "--org", "x1", "select 1"}).exitCode, 2);
    EXPECT_EQ(RunCli(home.path(), {"query", "--org", "99", "select 1"}).exitCode, 1);
}

TEST_F(LedgerCli, InitIsSafeToRepeatAndDemoAddsOrganisations)
{
    // A second init --demo adds nothing: the list still holds the header, L1 and two demo
    // organisations.
    ASSERT_EQ(RunCli(home.path(), {"init", "--demo"}).exitCode, 0);
    ASSERT_EQ(RunCli(home.path(), {"init", "--demo"}).exitCode, 0);
    const CliResult r = RunCli(home.path(), {"org", "list"});
    EXPECT_EQ(r.rows().size(), 4) << r.out.toStdString();
    EXPECT_EQ(r.rows().value(1).value(1), QStringLiteral("L1"));
    // The first demo organisation sits in row 2 and has balances imported.
    const QString demo = r.rows().value(2).value(0);
    const CliResult bal = RunCli(home.path(), {"query", "--org", demo, "select count(*) as N from tEtlBalance"});
    EXPECT_GT(bal.rows().value(1).value(0).toInt(), 0);
    // the org code must be unique
    const CliResult dup = RunCli(home.path(), {"org", "add", "--code", "L1", "--name", "重复"});
    // A duplicate code gives exit code 1, while an unknown command or a missing --code is a usage
    // error with exit code 2.
    EXPECT_EQ(dup.exitCode, 1);
    EXPECT_EQ(RunCli(home.path(), {"nonsense"}).exitCode, 2);
    EXPECT_EQ(RunCli(home.path(), {"org", "add", "--name", "无代码"}).exitCode, 2);
}

// A FIFO blocks a reader until something writes to it, and /dev/zero never ends. Reading either as
// the voucher file could hang or run on, so each must be refused.
TEST_F(LedgerCli, OnlyRegularFilesAreRead)
{
    ASSERT_EQ(RunCli(home.path(), {"ledger", "import", "--org", org, "--dir", good.path()}).exitCode, 0);
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> make;
        const char* message;
    };
    const Case cases[] = {
        {"a FIFO", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, "tEtlVoucher.csv 不是普通文件"},
        {"a link to /dev/zero", [](const QString& p) { return QFile::link("/dev/zero", p); }, "tEtlVoucher.csv 不是普通文件"},
        {"a folder", [](const QString& p) { return QDir().mkdir(p); }, "tEtlVoucher.csv 不是普通文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bad;
        write(bad.path(), "tEtlAccount.csv", kAccounts);
        write(bad.path(), "tEtlBalance.csv", kBalances);
        // make returns false when the file system refuses, which ends the test at once.
        ASSERT_TRUE(c.make(QDir(bad.path()).filePath("tEtlVoucher.csv")));
        const CliResult r = RunCli(home.path(), {"ledger", "import", "--org", org, "--dir", bad.path()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // The earlier import's single voucher is untouched.
        EXPECT_EQ(SqliteValue(db(), "select count(*) from tEtlVoucher").toInt(), 1);
    }
}

TEST_F(LedgerCli, InitDemoFinishesADemoOrganisationLeftWithoutItsLedger)
{
    // A run killed after the organisation was registered and before its ledger landed.
    ASSERT_EQ(RunCli(home.path(), {"org", "add", "--code", "DEMO01", "--name", "宁波示范制造有限公司", "--ledger"}).exitCode, 0);
    // DEMO01 is registered with --ledger, but no ledger was imported for it before init --demo
    // runs.
    ASSERT_EQ(RunCli(home.path(), {"init", "--demo"}).exitCode, 0);
    const CliResult list = RunCli(home.path(), {"org", "list"});
    // DEMO01 is kept once and given its ledger, not added a second time.
    ASSERT_EQ(list.rows().size(), 4) << list.out.toStdString(); // L1, DEMO01 once, DEMO02
    const QString demo = list.rows().value(2).value(0);
    EXPECT_EQ(list.rows().value(2).value(1), QStringLiteral("DEMO01"));
    // Vouchers now exist for DEMO01.
    const CliResult n = RunCli(home.path(), {"query", "--org", demo, "select count(*) as N from tEtlVoucher"});
    EXPECT_GT(n.rows().value(1).value(0).toInt(), 0);
}

TEST_F(LedgerCli, OrgAddRefusesCodesThatAreNoPlainNameAndFoldersWithoutTemplates)
{
    struct Case {
        const char* name;
        QStringList args;
        const char* message;
    };
    QTemporaryDir empty;
    // The cases cover codes with a line break or a path part, a code over 20 characters, and
    // template folders without tSdsItem, among them / and /dev.
    const Case cases[] = {
        {"a line break", {"--code", "X\n[TEST]\ndebug=1", "--name", "x"}, "账套代码"},
        {"a path", {"--code", "../x", "--name", "x"}, "账套代码"},
        {"21 characters", {"--code", "123456789012345678901", "--name", "x"}, "最多 20 个字符"},
        {"an empty folder", {"--code", "E1", "--name", "x", "--templates", empty.path()}, "没有模板表 tSdsItem"},
        {"the root folder", {"--code", "E2", "--name", "x", "--templates", "/"}, "没有模板表 tSdsItem"},
        {"/dev", {"--code", "E3", "--name", "x", "--templates", "/dev"}, "没有模板表 tSdsItem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = RunCli(home.path(), QStringList{"org", "add"} + c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // Header plus L1: none of the refused adds registered anything.
    EXPECT_EQ(RunCli(home.path(), {"org", "list"}).rows().size(), 2); // only L1
    // Nor was a database made at data/org2.sqlite, where the test expects a second organisation's
    // file.
    EXPECT_FALSE(QFile::exists(QDir(home.path()).filePath("data/org2.sqlite")));
}

TEST_F(LedgerCli, ALeftoverDatabaseOfNoRegisteredOrganisationIsMovedAsideNotInTheWay)
{
    // What a crash between the rename of the new database and the register's commit leaves.
    const QString leftover = QDir(home.path()).filePath("data/org2.sqlite");
    // A copy of L1's database at that path stands for a file whose organisation was never
    // registered.
    QFile::copy(db(), leftover);
    // Two adds, so the second one shows that the leftover, once handled by the first, is not
    // handled again.
    for (const char* code : {"N1", "N2"}) {
        const CliResult r = RunCli(home.path(), {"org", "add", "--code", code, "--name", "新账套"});
        ASSERT_EQ(r.exitCode, 0) << code << r.err.toStdString();
    }
    // The leftover was moved aside once under an unregistered-* suffix, not deleted and not moved
    // twice.
    const QStringList aside = QDir(home.path() + "/data").entryList({"org2.sqlite.unregistered-*"});
    EXPECT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    // The path now holds the new organisation's database, which has no vouchers.
    EXPECT_EQ(SqliteValue(leftover, "select count(*) from tEtlVoucher").toInt(), 0); // a new database in its place
}
