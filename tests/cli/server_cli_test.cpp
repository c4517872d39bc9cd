// An office on a PostgreSQL server through sds-cli: set up from nothing with
// init --server, a second workstation's home on the same service, a killed
// org add that leaves nothing behind, a killed save that leaves the old state
// or the new, and passwords: taken from libpq's
// password file only, never written, shown or logged; settings that cannot
// be used are refused.
#include "storehome.h"

#include "store/connection.h"
#include "store/storetarget.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Every file below `dir`, read whole.
QByteArray everyFile(const QString& dir)
{
    QByteArray all;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

} // namespace

TEST(ServerCli, AnOfficeIsSetUpFromNothingAndASecondWorkstationSeesIt)
{
    CliHome first(Engine::PostgreSQL);
    SDS_REQUIRE_HOME(first);
    QFile iniFile(QDir(first.path()).filePath("ConnPool.ini"));
    ASSERT_TRUE(iniFile.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(iniFile.readAll());
    EXPECT_TRUE(ini.contains("Engine=PostgreSQL")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Service=" + first.service())) << ini.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(first.path()).filePath("data/DM.sqlite")));
    const QString org = first.addOrg("OF1", "办公室一", "templates");
    ASSERT_FALSE(org.isEmpty());
    const QString rtns = first.run({"return", "open", "--org", org, "--type", "1", "--year", "2023"}).out.trimmed();
    // The register and the organisation live in their schemas on the server.
    EXPECT_EQ(first.store().value("DM", "select OrgCode from tSysOrgInfo").toString(), "OF1");
    EXPECT_EQ(first.store().value(org, "select count(*) from tSdsReturns").toInt(), 1);

    // A second workstation: its own home folder naming the same service.
    QTemporaryDir second;
    ASSERT_EQ(RunCli(second.path(), {"init", "--server", first.service()}).exitCode, 0);
    EXPECT_EQ(RunCli(second.path(), {"org", "list"}).out, first.run({"org", "list"}).out);
    EXPECT_EQ(RunCli(second.path(), {"return", "open", "--org", org, "--type", "1", "--year", "2023"}).out.trimmed(), rtns);
    const CliResult saved = RunCli(second.path(), {"item", "save", "--org", org, "--return", rtns, "--item", "01-201", "2:2=5000"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    const CliResult seen = first.run({"sheet", "show", "--org", org, "--return", rtns, "--item", "01-201"});
    EXPECT_TRUE(seen.out.contains("\n2\t2\t5,000.00\t")) << seen.out.toStdString();
    // Repeating init on either is safe.
    EXPECT_EQ(first.run({"init"}).exitCode, 0);
    EXPECT_EQ(RunCli(second.path(), {"init", "--server", first.service()}).exitCode, 0);
    EXPECT_EQ(RunCli(second.path(), {"org", "list"}).rows().size(), 2);
}

TEST(ServerCli, AHomeWithItsOwnOrganisationsIsNotMovedToAServer)
{
    CliHome local(Engine::SQLite);
    SDS_REQUIRE_HOME(local);
    ASSERT_FALSE(local.addOrg("L1", "本机", "templates").isEmpty());
    const QString service = PgOffice::get().newService();
    if (service.isEmpty())
        GTEST_SKIP() << "no PostgreSQL server: " << PgOffice::get().reason().toStdString();
    const CliResult r = local.run({"init", "--server", service});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("已登记 1 个组织")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(local.path()).filePath("ConnPool.ini")));
    EXPECT_EQ(local.run({"org", "list"}).rows().size(), 2);
    // A service name that is no name is refused before anything is written.
    CliHome other(Engine::SQLite);
    EXPECT_EQ(other.run({"init", "--server", "a b"}).exitCode, 1);
}

TEST(ServerCli, AKilledOrgAddLeavesNothingThatBlocksTheNext)
{
    CliHome home(Engine::PostgreSQL);
    SDS_REQUIRE_HOME(home);
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 6; ++i) {
        QProcess p;
        p.start(QDir(BinDir()).filePath("sds-cli"), {"--home", home.path(), "org", "add", "--code", "K1", "--name", "中断"});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(rng->bounded(50, 700));
        p.kill(); // SIGKILL
        p.waitForFinished();
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            break; // it finished before the kill: the rest still holds
    }
    // The next org add of the same code lands (unless one already did), and
    // every organisation schema on the server belongs to a registered organisation.
    const CliResult list = home.run({"org", "list"});
    if (!list.out.contains("\tK1\t")) {
        ASSERT_FALSE(home.addOrg("K1", "中断后", "templates").isEmpty());
    }
    const auto registered = home.store().rows("DM", "select OrgID from tSysOrgInfo order by OrgID");
    const auto schemas = home.store().rows("DM", "select nspname from pg_namespace where nspname like 'org%' order by nspname");
    ASSERT_EQ(registered.size(), 1);
    ASSERT_EQ(schemas.size(), 1);
    EXPECT_EQ(schemas[0][0].toString(), OrgSchemaName(registered[0][0].toInt()));
    EXPECT_EQ(home.addOrg("K2", "另一个", "templates").isEmpty(), false);
}

// A save on the server runs its calculations' writes in fewer round trips,
// but still in one transaction: killed at any moment it leaves the return as
// it was or as a complete save leaves it, and the next save is not blocked.
TEST(ServerCli, AKilledSaveLeavesTheOldStateOrTheNew)
{
    CliHome home(Engine::PostgreSQL);
    SDS_REQUIRE_HOME(home);
    const QString org = home.addOrg("S1", "保存中断", "templates");
    ASSERT_FALSE(org.isEmpty());
    const QString rtns = home.run({"return", "open", "--org", org, "--type", "1", "--year", "2023"}).out.trimmed();
    const auto save = [&](const char* cells) { return QStringList{"item", "save", "--org", org, "--return", rtns, "--item", "01-201", cells}; };
    const auto state = [&] {
        QString s;
        for (const char* sql : {"select ItemCode, CRow, CCol, CValue from tSdsReturnsItemEditValue order by ItemCode, CRow, CCol",
                                "select CRow, v1 from tSdsRtnsZB order by CRow", "select MItemCode, MAmount from tSdsRtnsMItem order by MItemCode",
                                "select ItemCode, IsOver from tSdsReturnsItem order by ItemCode"})
            s += home.run({"query", "--org", org, sql}).out;
        return s;
    };
    ASSERT_EQ(home.run(save("2:2=100")).exitCode, 0);
    const QString before = state();
    ASSERT_EQ(home.run(save("2:2=250000")).exitCode, 0);
    const QString after = state();
    ASSERT_NE(before, after);
    ASSERT_EQ(home.run(save("2:2=100")).exitCode, 0);
    ASSERT_EQ(state(), before);

    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        QProcess p;
        p.start(QDir(BinDir()).filePath("sds-cli"), QStringList{"--home", home.path()} + save("2:2=250000"));
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(rng->bounded(20, 400));
        p.kill(); // SIGKILL
        p.waitForFinished();
        const QString now = state();
        EXPECT_TRUE(now == before || now == after);
        // Not blocked: the next save lands and gives the old state back.
        ASSERT_EQ(home.run(save("2:2=100")).exitCode, 0);
        EXPECT_EQ(state(), before);
    }
}

TEST(ServerCli, NoPasswordIsWrittenShownOrLogged)
{
    const QString password = QStringLiteral("Pw-9f3Kq-sds");
    PgServer server(password);
    if (!server.available())
        GTEST_SKIP() << "no PostgreSQL server: " << server.reason().toStdString();
    ASSERT_FALSE(server.createDatabase("office").isEmpty()) << server.reason().toStdString();
    QTemporaryDir files;
    const QString services = files.filePath("pg_service.conf");
    const QString passfile = files.filePath("pgpass");
    writeFile(services, QStringLiteral("[office]\nhost=127.0.0.1\nport=%1\ndbname=office\nuser=postgres\n").arg(server.port()).toUtf8());
    writeFile(passfile, QStringLiteral("127.0.0.1:%1:*:postgres:%2\n").arg(server.port()).arg(password).toUtf8());
    QFile::setPermissions(passfile, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList env{"PGSERVICEFILE=" + services, "PGPASSFILE=" + passfile, "SDS_NOW=2026-03-01T10:00:00"};

    QTemporaryDir home;
    QString output;
    auto run = [&](const QStringList& args, int expected) {
        const CliResult r = RunCli(home.path(), args, env);
        EXPECT_EQ(r.exitCode, expected) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        output += r.out + r.err;
        return r.out.trimmed();
    };
    run({"init", "--server", "office"}, 0);
    writeFile(home.filePath("sds-host.ini"), "[TEST]\ndebug=1\n");
    const QString org = run({"org", "add", "--code", "P1", "--name", "口令", "--templates", FixturePath("templates")}, 0);
    const QString rtns = run({"return", "open", "--org", org, "--type", "1", "--year", "2023"}, 0);
    run({"item", "save", "--org", org, "--return", rtns, "--item", "01-201", "2:2=100"}, 0);
    run({"backup", "--org", org}, 0);
    // Without the password file the server refuses the connection: a message, no password.
    const CliResult denied = RunCli(home.path(), {"org", "list"}, {"PGSERVICEFILE=" + services, "PGPASSFILE=/nonexistent"});
    EXPECT_EQ(denied.exitCode, 1);
    output += denied.out + denied.err;
    // A password written into ConnPool.ini is refused, and not repeated.
    writeFile(home.filePath("ConnPool.ini"),
              QStringLiteral("[Store]\nEngine=PostgreSQL\nService=office\n[%1]\nEngine=PostgreSQL\nConnection=host=127.0.0.1 port=1 "
                             "dbname=office user=postgres password=%2\n").arg(org, password).toUtf8());
    const CliResult refused = RunCli(home.path(), {"query", "--org", org, "select 1 as A"}, env);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("password=")) << refused.err.toStdString();
    output += refused.out + refused.err;
    QFile::remove(home.filePath("ConnPool.ini")); // (it holds the password on purpose)

    EXPECT_TRUE(QFile::exists(home.filePath("log20260301.txt")));
    EXPECT_FALSE(output.contains(password)) << output.toStdString();
    EXPECT_FALSE(everyFile(home.path()).contains(password.toUtf8()));
}

TEST(ServerCli, SettingsThatCannotBeUsedAreRefusedWithAMessage)
{
    struct Case {
        const char* name;
        const char* ini;
        const char* message;
    };
    const Case cases[] = {
        {"an unknown engine", "[Store]\nEngine=Oracle\n", "“Oracle”无法识别"},
        {"an unknown engine of one pool", "[DM]\nEngine=MySQL\n", "“MySQL”无法识别"},
        {"a server without a service", "[Store]\nEngine=PostgreSQL\n", "没有写 Service"},
        {"a password", "[DM]\nEngine=PostgreSQL\nConnection=host=localhost password=x\n", "password="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        writeFile(QDir(home.path()).filePath("ConnPool.ini"), c.ini);
        const CliResult r = RunCli(home.path(), {"init"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(home.path()).filePath("data/DM.sqlite")));
    }
}
