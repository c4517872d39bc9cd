// Backups through sds-cli, on SQLite and on a PostgreSQL server: backup →
// change → restore gives back exactly the old state; a damaged file is
// refused and changes nothing; a backup of another organisation needs
// --as-new; a killed restore leaves the old state or the new; a backup taken
// on one engine restores on the other and back.
#include "storehome.h"

#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

// Two 2023 accounts whose balances and single voucher agree. The voucher's digest holds a single
// quote, a comma and backslashes inside CSV quotes, so any backup or restore that mangles text
// shows up in the comparisons.
const char* kAccounts = "AccYear,AccCode,AccName,AccLevel,AccCodeStd,PreAccCode\n"
                        "2023,5101,主营业务收入,1,5101,\n"
                        "2023,5502,管理费用,1,5502,\n";
const char* kBalances = "AccYear,AccMonth,AccCode,BegBal,MDebit,MCredit,EndBal\n"
                        "2023,1,5101,0,0,1000.5,1000.5\n"
                        "2023,1,5502,0,300,0,300\n";
const char* kVouchers = "ID,AccYear,AccMonth,AccCode,VouchDate,VouchType,VouchNum,Digest,MoneyDebit,MoneyCredit\n"
                        "1,2023,1,5502,2023-01-05,记,001,\"宴请'客户, \\\\一\",300,0\n";

// A failed ASSERT here returns from this helper only, not from the test. The QFile closes when f
// leaves scope, so the content is on disk before sds-cli reads it.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The rows of every table of the organisation, in order: its whole state.
QString snapshot(const CliHome& home, const QString& org)
{
    // Reads straight from the store, not through sds-cli, so every column, ids included, takes
    // part in the comparison.
    QString s;
    for (const TableDef& t : OrgSchema()) {
        QStringList order;
        // Orders by every column position from 1 to n, so the text does not depend on the order in
        // which the engine returns rows or in which they were written.
        for (int i = 1; i <= t.columns.size(); ++i)
            order << QString::number(i);
        // Each table's name comes before its rows, so rows are compared table by table.
        s += t.name + QLatin1Char('\n');
        for (const auto& row : home.store().rows(org, QStringLiteral("select * from %1 order by %2").arg(t.name, order.join(','))))
            for (const QVariant& v : row)
                s += v.toString() + QLatin1Char('|');
    }
    return s;
}

// The same through sds-cli: what a user sees, whichever the engine.
QString shown(const CliHome& home, const QString& org)
{
    // Unlike snapshot, these queries leave out organisation ids, so two homes that gave the
    // organisation different ids can be compared. Return ids stay in, so a restore must keep them.
    QString s;
    // sds-cli prints the columns separated by tabs, which is why the as-new test finds the code
    // and tax number side by side.
    for (const char* sql : {"select RtnsID, RtnsTypeID, RtnsYear, RtnsPeriod, IsInit, LastItemCode from tSdsReturns order by RtnsID",
                            "select RtnsID, ItemCode, CRow, CCol, CValue, CText from tSdsReturnsItemEditValue order by RtnsID, ItemCode, CRow, CCol",
                            "select RtnsID, CRow, v1 from tSdsRtnsZB order by RtnsID, CRow",
                            "select RtnsID, ItemCode, IsShow, IsOver from tSdsReturnsItem order by RtnsID, ItemCode",
                            "select AccYear, AccCode, AccName, AccLevel from tEtlAccount order by AccYear, AccCode",
                            "select ID, AccCode, VouchDate, Digest, MoneyDebit, MoneyCredit from tEtlVoucher order by ID",
                            "select OrgCode, Nsrsbh, CreditMethodID from tSdsNsrxx"})
        s += home.run({"query", "--org", org, sql}).out;
    return s;
}

// Each test runs once per Engine value, and home is built from that value before SetUp.
class BackupCli : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        SDS_REQUIRE_HOME(home);
        // The tax number is what later tells this organisation apart from another with the same
        // code B1.
        org = home.addOrg("B1", "备份企业", "templates", {"--taxno", "913302001"});
        ASSERT_FALSE(org.isEmpty());
        // The 2023 annual return; its id is printed on stdout and kept as text.
        rtns = run({"return", "open", "--org", org, "--type", "1", "--year", "2023"}).trimmed();
        // A prepayment return for the first quarter of 2024, so the backup list shows two returns.
        run({"return", "open", "--org", org, "--type", "2", "--year", "2024", "--period", "1"});
        // Cell 2:2 of item 01-201 gets 123456.78, a value that change() later overwrites.
        run({"item", "save", "--org", org, "--return", rtns, "--item", "01-201", "2:2=123456.78"});
        writeFile(ledger.filePath("tEtlAccount.csv"), kAccounts);
        writeFile(ledger.filePath("tEtlBalance.csv"), kBalances);
        writeFile(ledger.filePath("tEtlVoucher.csv"), kVouchers);
        run({"ledger", "import", "--org", org, "--dir", ledger.path()});
    }
    // A wrong exit code logs the arguments and stderr but lets the test go on. stdout is returned
    // because commands print ids and paths there.
    QString run(const QStringList& args, int expected = 0)
    {
        const CliResult r = home.run(args);
        EXPECT_EQ(r.exitCode, expected) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.out;
    }
    // Some changes after the backup.
    void change()
    {
        // Overwrites the saved cell, fills another item, opens a 2025 return and reimports the
        // ledger with 1000.5 turned into 77. After this, returns, items and balances all differ
        // from the backup.
        run({"item", "save", "--org", org, "--return", rtns, "--item", "01-201", "2:2=9"});
        run({"item", "save", "--org", org, "--return", rtns, "--item", "03-202", "2:2=70", "8:3=5"});
        run({"return", "open", "--org", org, "--type", "1", "--year", "2025"});
        writeFile(ledger.filePath("tEtlBalance.csv"), QByteArray(kBalances).replace("1000.5", "77"));
        run({"ledger", "import", "--org", org, "--dir", ledger.path()});
    }
    // Built from the test parameter, so the same tests run against SQLite and PostgreSQL homes.
    CliHome home{GetParam()};
    QTemporaryDir ledger;
    QString org, rtns;
};

} // namespace

TEST_P(BackupCli, BackupThenChangeThenRestoreGivesBackTheOldState)
{
    const QString before = snapshot(home, org);
    const QString file = run({"backup", "--org", org}).trimmed();
    // The default name puts the file in the home's backup folder as code-name-date-time, with an
    // eight-digit date and a six-digit time.
    EXPECT_TRUE(QRegularExpression("/backup/B1-备份企业-\\d{8}-\\d{6}\\.sdsbak$").match(file).hasMatch()) << file.toStdString();
    const CliResult list = home.run({"backup", "list"});
    // A header row plus one row for the single backup taken.
    ASSERT_EQ(list.rows().size(), 2) << list.out.toStdString();
    EXPECT_EQ(list.rows()[0], (QStringList{"File", "OrgCode", "OrgName", "Engine", "Created", "Returns", "Vouchers", "Status"}));
    const QStringList entry = list.rows()[1];
    EXPECT_EQ(entry.value(0), QFileInfo(file).fileName());
    EXPECT_EQ(entry.value(1), "B1");
    EXPECT_EQ(entry.value(3), GetParam() == Engine::PostgreSQL ? "PostgreSQL" : "SQLite");
    // Both returns from SetUp, the annual one and the first quarter, in that order.
    EXPECT_EQ(entry.value(5), "2023 年度; 2024 年第 1 季度");
    // The voucher count: the one voucher in kVouchers.
    EXPECT_EQ(entry.value(6), "1");
    EXPECT_EQ(entry.value(7), "ok");

    change();
    ASSERT_NE(snapshot(home, org), before);
    // Restoring over the same organisation needs no --as-new and prints that organisation's id.
    EXPECT_EQ(run({"restore", "--file", file}).trimmed(), org);
    EXPECT_EQ(snapshot(home, org), before);
    // The restored organisation works on: the next return continues the ids.
    const QString next = run({"return", "open", "--org", org, "--type", "1", "--year", "2026"}).trimmed();
    // The new return must come after the ids the restored returns hold, which the test takes to be
    // no higher than rtns + 1.
    EXPECT_GT(next.toInt(), rtns.toInt() + 1);
    // A file named on the command line, and a folder.
    QTemporaryDir elsewhere;
    // An --out that names a file writes exactly there and prints that path.
    EXPECT_EQ(run({"backup", "--org", org, "--out", elsewhere.filePath("x.sdsbak")}).trimmed(), elsewhere.filePath("x.sdsbak"));
    // An --out that names a folder gets the default name inside it.
    EXPECT_TRUE(run({"backup", "--org", org, "--out", elsewhere.path()}).startsWith(elsewhere.path() + "/B1-"));
    // A folder that is not there: said so, and nothing written.
    const CliResult missing = home.run({"backup", "--org", org, "--out", elsewhere.filePath("none/x.sdsbak")});
    // Exit code 1 with a message, and no file is made.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("不能在文件夹")) << missing.err.toStdString();
}

TEST_P(BackupCli, ADamagedBackupIsRefusedAndChangesNothing)
{
    const QString file = run({"backup", "--org", org}).trimmed();
    change();
    const QString changed = snapshot(home, org);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    // The offset where the manifest's "format" key first appears.
    const qint64 manifest = good.indexOf("\"format\"");
    // 512 bytes past the last mention of the checksum file's name, which the cases take to be
    // where the checksum itself lies.
    const qint64 sum = good.lastIndexOf("manifest.sha256") + 512;
    struct Case {
        const char* where;
        qint64 at;
    };
    // Offsets spread from start to end: 130 and 700 fall early in the data, and manifest − 1200
    // falls just before the manifest.
    const Case cases[] = {
        {"the data's header", 130},
        {"the data", 700},
        {"the data, near its end", manifest - 1200},
        {"the manifest", manifest + 3},
        {"the manifest's checksum", sum + 2},
        {"the padding after the checksum", sum + 100},
        {"the end of the archive", good.size() - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QByteArray bad = good;
        // XOR with 0x20 changes one bit of one byte and keeps the length; for example, 'a' (0x61)
        // becomes 'A' (0x41).
        bad[c.at] = char(bad[c.at] ^ 0x20);
        const QString damaged = QDir(ledger.path()).filePath("damaged.sdsbak");
        writeFile(damaged, bad);
        const CliResult r = home.run({"restore", "--file", damaged});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("已损坏")) << r.err.toStdString();
        // A refused restore leaves the changed state in place, not a partly restored one.
        EXPECT_EQ(snapshot(home, org), changed);
    }
    // Cut short, too.
    const QString cut = QDir(ledger.path()).filePath("cut.sdsbak");
    // The first half only, like a copy cut off midway.
    writeFile(cut, good.left(good.size() / 2));
    EXPECT_EQ(home.run({"restore", "--file", cut}).exitCode, 1);
    // The good file still restores.
    EXPECT_EQ(home.run({"restore", "--file", file}).exitCode, 0);
}

TEST_P(BackupCli, ABackupOfAnotherOrganisationNeedsAsNew)
{
    const QString file = run({"backup", "--org", org}).trimmed();
    // Recorded before the other home exists, for comparison with what the restore there produces.
    const QString original = shown(home, org);
    // Another home whose B1 is another taxpayer, and one without a B1.
    CliHome other(GetParam());
    // The same code B1 with another tax number: a different taxpayer.
    ASSERT_FALSE(other.addOrg("B1", "同代码另一家", "templates", {"--taxno", "913302999"}).isEmpty());
    const CliResult refused = other.run({"restore", "--file", file});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("另一个组织")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("--as-new")) << refused.err.toStdString();
    // --as-new alone keeps the code B1, which this home already has, so it fails.
    EXPECT_EQ(other.run({"restore", "--file", file, "--as-new"}).exitCode, 1); // the code is taken
    const CliResult added = other.run({"restore", "--file", file, "--as-new", "--code", "B9"});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    const QString id = added.out.trimmed();
    // Row 0 is the header and row 1 the existing B1, so the new organisation is row 2, and it
    // keeps the backup's name.
    EXPECT_EQ(other.run({"org", "list"}).rows().value(2), (QStringList{id, "B9", "备份企业"}));
    // Its rows are the backup's, carrying the new organisation's id and code.
    EXPECT_EQ(shown(other, id), QString(original).replace("B1\t913302001", "B9\t913302001"));
    // Every restored return carries the new organisation's id.
    EXPECT_EQ(other.store().value(id, "select count(*) from tSdsReturns where OrgID <> " + id).toInt(), 0);
    // Opening the type and year of the restored return gives back its id rtns. Ids from the backup
    // are kept, and the existing return is found rather than a new one opened.
    EXPECT_EQ(other.run({"return", "open", "--org", id, "--type", "1", "--year", "2023"}).out.trimmed(), rtns);
    // --code without --as-new is a misuse of the arguments, which gives exit code 2 rather than 1.
    EXPECT_EQ(home.run({"restore", "--file", file, "--code", "X"}).exitCode, 2);
}

TEST_P(BackupCli, AKilledRestoreLeavesTheOldStateOrTheNew)
{
    const QString old = snapshot(home, org);
    const QString file = run({"backup", "--org", org}).trimmed();
    change();
    const QString changed = snapshot(home, org);
    // Each try kills the restore after a random 20 to 399 ms, so the kill lands at different
    // points of its work.
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 5; ++i) {
        QProcess p;
        // Started here rather than through home.run, so the test can kill it while it runs.
        p.start(QDir(BinDir()).filePath("sds-cli"), {"--home", home.path(), "restore", "--file", file});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(rng->bounded(20, 400));
        p.kill();
        // Waits for the killed process to end before reading the state it left.
        p.waitForFinished();
        const QString now = snapshot(home, org);
        EXPECT_TRUE(now == changed || now == old) << "kill " << i;
        // The restore finished before the kill. change() brings back the changed state, so the
        // restore below still has something to undo.
        if (now == old) { // it landed: back to the changed state for the next try
            change();
            break;
        }
    }
    // After the kills, a full restore still succeeds.
    EXPECT_EQ(run({"restore", "--file", file}).trimmed(), org);
    EXPECT_EQ(snapshot(home, org), old);
}

SDS_STORE_SUITE(BackupCli);

// Both homes must be usable. The test then carries one organisation from the SQLite home to the
// server and back.
TEST(BackupAcrossEngines, ABackupTakenOnSQLiteRestoresOnAServerAndBack)
{
    CliHome local(Engine::SQLite);
    CliHome office(Engine::PostgreSQL);
    SDS_REQUIRE_HOME(local);
    SDS_REQUIRE_HOME(office);
    QTemporaryDir ledger;
    writeFile(ledger.filePath("tEtlAccount.csv"), kAccounts);
    writeFile(ledger.filePath("tEtlBalance.csv"), kBalances);
    writeFile(ledger.filePath("tEtlVoucher.csv"), kVouchers);
    const QString org = local.addOrg("X1", "迁移企业", "templates");
    const QString rtns = local.run({"return", "open", "--org", org, "--type", "1", "--year", "2023"}).out.trimmed();
    ASSERT_EQ(local.run({"item", "save", "--org", org, "--return", rtns, "--item", "01-201", "2:2=1000.25"}).exitCode, 0);
    ASSERT_EQ(local.run({"ledger", "import", "--org", org, "--dir", ledger.path()}).exitCode, 0);
    const QString seen = shown(local, org);

    // To the server, as a new organisation there.
    const QString file = local.run({"backup", "--org", org}).out.trimmed();
    // Y1 takes the first id on the server, so the restored organisation cannot get the id it had
    // locally.
    ASSERT_FALSE(office.addOrg("Y1", "先有的", "templates").isEmpty()); // the ids differ on the server
    // --as-new adds the backup as an organisation of its own in the office home.
    const CliResult moved = office.run({"restore", "--file", file, "--as-new"});
    ASSERT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    const QString there = moved.out.trimmed();
    EXPECT_NE(there, org);
    // The rows read the same on both engines, return ids included.
    EXPECT_EQ(shown(office, there), seen);
    // Worked on there, then back into the first home, over its organisation.
    ASSERT_EQ(office.run({"item", "save", "--org", there, "--return", rtns, "--item", "03-202", "2:2=500"}).exitCode, 0);
    // The server's view after its change, which the restore back home must reproduce.
    const QString onServer = shown(office, there);
    const QString back = office.run({"backup", "--org", there}).out.trimmed();
    // No --as-new is given: the backup carries the code X1 of the local organisation, so it
    // restores over that organisation. It prints the local id, not the server's.
    const CliResult returned = local.run({"restore", "--file", back});
    ASSERT_EQ(returned.exitCode, 0) << returned.err.toStdString();
    EXPECT_EQ(returned.out.trimmed(), org);
    EXPECT_EQ(shown(local, org), onServer);
    // The item saved on the server came back with the restore.
    EXPECT_NE(shown(local, org), seen);
}

// A restore killed while it waits for the database (its checked copy of the
// backup made) leaves that copy behind: the next restore removes it, and a
// backup the same in its folder, but not a scratch file another run is using.
TEST(BackupScratch, AKilledRunsScratchFileGoesWithTheNextRunAndOneInUseStays)
{
    CliHome home(Engine::SQLite);
    ASSERT_TRUE(home.ready()) << home.reason().toStdString();
    const QString org = home.addOrg("S1", "暂存企业", "templates");
    const QString rtns = home.run({"return", "open", "--org", org, "--type", "1", "--year", "2023"}).out.trimmed();
    const QString file = home.run({"backup", "--org", org}).out.trimmed();
    ASSERT_TRUE(QFile::exists(file));
    const QDir data(home.path() + "/data");
    const QDir backups(home.path() + "/backup");

    {
        // Holding the return keeps the restore waiting on the database. The hold ends at the
        // closing brace, after the kill.
        const auto held = home.store().holdReturn(org, rtns);
        QProcess p;
        p.start(QDir(BinDir()).filePath("sds-cli"), {"--home", home.path(), "restore", "--file", file});
        ASSERT_TRUE(p.waitForStarted());
        // Polls up to 500 times at 10 ms, about 5 seconds, for the restore's lock file in the data
        // folder.
        for (int i = 0; i < 500 && data.entryList({"restore-*.lock"}, QDir::Files).isEmpty(); ++i)
            QThread::msleep(10);
        ASSERT_EQ(data.entryList({"restore-*.lock"}, QDir::Files).size(), 1) << "the restore took no scratch file";
        // Gives the restore time to finish its copy and reach the wait before it is killed.
        QThread::msleep(300); // waiting for the database now
        p.kill();
        p.waitForFinished();
    }
    // At least the killed run's copy and its lock.
    const QStringList left = data.entryList({"restore-*"}, QDir::Files);
    ASSERT_GE(left.size(), 2) << left.join(' ').toStdString(); // the copy and its lock
    // The same left in the backup folder, as a killed backup leaves its part.
    const QString lock = data.filePath(data.entryList({"restore-*.lock"}, QDir::Files).value(0));
    // A copy of the dead run's lock, so the backup folder gets a lock left by a finished process
    // beside a part file, as an interrupted backup leaves.
    ASSERT_TRUE(QFile::copy(lock, backups.filePath("S1-old.sdsbak.part.lock")));
    writeFile(backups.filePath("S1-old.sdsbak.part"), "part of a backup");
    // Scratch files of runs that go on.
    QLockFile restoring(data.filePath("restore-other.sqlite.lock"));
    QLockFile backingUp(backups.filePath("S1-other.sdsbak.part.lock"));
    ASSERT_TRUE(restoring.tryLock(0));
    ASSERT_TRUE(backingUp.tryLock(0));
    writeFile(data.filePath("restore-other.sqlite"), "in use");
    writeFile(backups.filePath("S1-other.sdsbak.part"), "in use");

    // The restore clears the leftover scratch files in the data folder and the backup clears those
    // in the backup folder; only the files with held locks stay.
    EXPECT_EQ(home.run({"restore", "--file", file}).exitCode, 0);
    EXPECT_EQ(home.run({"backup", "--org", org}).exitCode, 0);
    EXPECT_EQ(data.entryList({"restore-*"}, QDir::Files, QDir::Name).join(' ').toStdString(),
              "restore-other.sqlite restore-other.sqlite.lock");
    EXPECT_EQ(backups.entryList({"*.part*"}, QDir::Files, QDir::Name).join(' ').toStdString(),
              "S1-other.sdsbak.part S1-other.sdsbak.part.lock");
}
