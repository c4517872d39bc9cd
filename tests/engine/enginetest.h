#pragma once
// The engine tests' fixture: a throwaway home with one organisation built
// from the shared template fixture plus tests/fixtures/engine, and an annual
// return made current. It runs on SQLite and on a throwaway PostgreSQL server
// (the organisation's pool mapped there by ConnPool.ini); values are set and
// read back through a connection of their own, independently of the store
// under test (the SQLite C API, or a second PostgreSQL connection). The home
// and the databases are built once per program and copied for each test.
#include "pgserver.h"
#include "testsupport.h"

#include "core/money.h"
#include "core/textutil.h"
#include "host/inifile.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/orgs.h"
#include "store/returns.h"
#include "store/schema.h"
#include "store/templates.h"

#include <QDir>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <sqlite3.h>
#include <string>
#include <thread>

namespace sds {
// Amounts in failure messages.
inline void PrintTo(const Money& m, std::ostream* os)
{
    *os << m.toGeneral().toStdString();
}
} // namespace sds

namespace sds::test {

inline Money M(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Runs `work` on a thread of its own and waits: the pool's connections of
// that thread close when it ends, so the databases it touched are complete
// on disk (nothing left in a write-ahead log) and have no user left.
inline void OnOwnThread(const std::function<void()>& work)
{
    std::string error;
    // join() returns once the thread has ended, its thread-local connections
    // closed (QThread::wait() may return before that).
    std::thread t([&] {
        try {
            work();
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    t.join();
    if (!error.empty())
        ADD_FAILURE() << error;
}

// The templates of the seed organisation: the shared template fixture with
// the engine's rows, or the shipped templates when the test program defines
// SDS_ENGINE_SHIPPED_TEMPLATES before including this header.
inline void LoadSeedTemplates(Connection& c)
{
#ifdef SDS_ENGINE_SHIPPED_TEMPLATES
    LoadTemplates(c, ShippedTemplatesDir());
#else
    LoadTemplates(c, FixturePath(QStringLiteral("templates")));
    LoadTemplates(c, FixturePath(QStringLiteral("engine")));
#endif
}

// The organisation every test starts from, built once per program: a home
// folder with the organisation registered, its SQLite database holding the
// shared template fixture, the engine's rows and the annual return of 2023.
// Each test works on a copy of the folder.
class SeedHome {
public:
    static SeedHome& get()
    {
        static SeedHome seed;
        return seed;
    }
    QString path() const { return home_->path(); }
    const OrgInfo& org() const { return org_; }

private:
    SeedHome()
    {
        const QByteArray previous = qgetenv("SDS_HOME");
        home_.emplace();
        OnOwnThread([&] {
#ifdef SDS_ENGINE_SHIPPED_TEMPLATES
            org_ = GetOrganisation(home_->addOrg(QStringLiteral("T01"), QStringLiteral("测试企业"), ShippedTemplatesDir()));
#else
            org_ = GetOrganisation(home_->addOrg());
            {
                DmLease dm = DmLease::org();
                Connection& c = dm->ADOConnectionEq();
                Transaction tx(c);
                LoadTemplates(c, FixturePath(QStringLiteral("engine")));
                tx.commit();
            }
#endif
            ReturnCreator creator;
            creator.InitSdsNsrxx();
            creator.InitHsqjReturns(2023);
        });
        qputenv("SDS_HOME", previous);
    }

    std::optional<TempHome> home_;
    OrgInfo org_;
};

// One PostgreSQL server for the whole program, started at the first test that
// needs it, with a database holding what the seed home's database holds; each
// test copies it.
class PgEnvironment : public ::testing::Environment {
public:
    void TearDown() override { server_.reset(); }

    // A fresh organisation database; empty when there is no server (reason() says why).
    QString freshDatabase()
    {
        if (!server_) {
            server_ = std::make_unique<PgServer>();
            base_ = server_->createDatabase(QStringLiteral("sds_engine_base"));
            if (!base_.isEmpty())
                fillBase();
        }
        if (base_.isEmpty())
            return QString();
        const QString name = QStringLiteral("sds_engine_%1").arg(++count_);
        Connection admin(QStringLiteral("engine_pg_admin_%1").arg(count_), Engine::PostgreSQL,
                         server_->target(QStringLiteral("postgres")));
        // A plain copy of the files: much quicker than through the log for a small database.
        admin.execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE sds_engine_base STRATEGY FILE_COPY").arg(name));
        return server_->target(name);
    }
    QString reason() const { return server_ ? server_->reason() : QString(); }

    // Maps the current home's organisation pool to `target`.
    static void usePostgres(int org, const QString& target)
    {
        IniFile ini(HomePath(QStringLiteral("ConnPool.ini")));
        ini.write(QString::number(org), QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
        ini.write(QString::number(org), QStringLiteral("Connection"), target);
    }

private:
    // The schema, the templates, the engine's rows and the annual return of
    // 2023, made as the seed home made them. The copies need a template
    // database nobody is connected to: the work runs on its own thread.
    void fillBase()
    {
        const SeedHome& seed = SeedHome::get();
        TempHome home(seed.path());
        usePostgres(seed.org().id, base_);
        SetSessionOrganisation(seed.org());
        OnOwnThread([&] {
            {
                DmLease dm = DmLease::org();
                Connection& c = dm->ADOConnectionEq();
                CreateSchema(c, OrgSchema());
                Transaction tx(c);
                LoadSeedTemplates(c);
                tx.commit();
            }
            ReturnCreator creator;
            creator.InitSdsNsrxx();
            creator.InitHsqjReturns(2023);
        });
    }

    std::unique_ptr<PgServer> server_;
    QString base_;
    int count_ = 0;
};

inline PgEnvironment* const g_postgres = static_cast<PgEnvironment*>(::testing::AddGlobalTestEnvironment(new PgEnvironment));

class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;

    bool postgres() const { return GetParam() == Engine::PostgreSQL; }

    // Opens (or creates) a return and makes it current; returns its id.
    int openAnnual(int year);
    int openPrepayment(int kind, int year, int period);

    // Statements and reads on the side connection.
    void sql(const QString& statement) const;
    QVariant value(const QString& select) const;
    Money money(const QString& select) const { return Money::fromVariant(value(select)); }

    // Lines, middle items and cells of the current return (or of `rtns`).
    void setLine(const QString& table, int crow, const QString& col, Money v, int rtns = 0) const;
    Money line(const QString& table, int crow, const QString& col = QStringLiteral("v1"), int rtns = 0) const;
    void setMItem(const QString& code, Money v) const;
    Money mitem(const QString& code) const;
    void setCell(const QString& item, int row, int col, Money v) const;

    // An edit-save action for `item` (ActCode must be unique).
    void addAction(const QString& item, int order, const QString& actCode, const QString& type, const QString& sqlText) const;
    // A cell rule.
    void addCellRule(const QString& item, int row, int col, int num, const QString& sqlText) const;

    int current() const { return CurRtnsID(); }

    std::unique_ptr<TempHome> home;
    int org = 0;
    int rtns = 0;

private:
    std::unique_ptr<Connection> side_; // PostgreSQL only
};

inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

#define SDS_ENGINE_SUITE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(::sds::Engine::SQLite, ::sds::Engine::PostgreSQL), ::sds::test::EngineName)

inline void EngineTest::SetUp()
{
    QString target;
    if (postgres()) {
        target = g_postgres->freshDatabase();
        if (target.isEmpty())
            GTEST_SKIP() << "no PostgreSQL server: " << g_postgres->reason().toStdString();
    }
    const SeedHome& seed = SeedHome::get();
    home = std::make_unique<TempHome>(seed.path());
    org = seed.org().id;
    SetSessionOrganisation(seed.org());
    if (postgres()) {
        PgEnvironment::usePostgres(org, target);
        static int sides = 0;
        side_ = std::make_unique<Connection>(QStringLiteral("engine_side_%1").arg(++sides), Engine::PostgreSQL, target);
    }
    rtns = openAnnual(2023);
}

inline int EngineTest::openAnnual(int year)
{
    ReturnCreator creator;
    creator.InitSdsNsrxx();
    creator.InitHsqjReturns(year);
    return CurRtnsID();
}

inline int EngineTest::openPrepayment(int kind, int year, int period)
{
    ReturnCreator creator;
    creator.InitSdsNsrxx();
    creator.InitYjReturns(kind, year, period);
    return CurRtnsID();
}

inline void EngineTest::sql(const QString& statement) const
{
    if (!side_) {
        // The SQLite C API, without waiting for the disk on each commit.
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(OrgDatabaseFile(org).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open the database of organisation " << org;
        } else {
            sqlite3_busy_timeout(db, 10000);
            char* err = nullptr;
            if (sqlite3_exec(db, ("PRAGMA synchronous=OFF; " + statement).toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
                ADD_FAILURE() << (err ? err : "error") << " in " << statement.toStdString();
            sqlite3_free(err);
        }
        sqlite3_close(db);
        return;
    }
    try {
        side_->execRaw(statement);
    } catch (const DbError& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
}

inline QVariant EngineTest::value(const QString& select) const
{
    if (!side_)
        return SqliteValue(OrgDatabaseFile(org), select);
    QSqlQuery q(side_->db());
    if (!q.exec(select)) {
        ADD_FAILURE() << "cannot read: " << select.toStdString();
        return QVariant();
    }
    return q.next() ? q.value(0) : QVariant();
}

inline void EngineTest::setLine(const QString& table, int crow, const QString& col, Money v, int r) const
{
    sql(QStringLiteral("update %1 set %2 = %3 where RtnsID = %4 and CRow = %5")
            .arg(table, col, v.toSql()).arg(r ? r : current()).arg(crow));
}

inline Money EngineTest::line(const QString& table, int crow, const QString& col, int r) const
{
    return money(QStringLiteral("select %1 from %2 where RtnsID = %3 and CRow = %4").arg(col, table).arg(r ? r : current()).arg(crow));
}

inline void EngineTest::setMItem(const QString& code, Money v) const
{
    sql(QStringLiteral("update tSdsRtnsMItem set MAmount = %1 where RtnsID = %2 and MItemCode = '%3'").arg(v.toSql()).arg(current()).arg(code));
}

inline Money EngineTest::mitem(const QString& code) const
{
    return money(QStringLiteral("select MAmount from tSdsRtnsMItem where RtnsID = %1 and MItemCode = '%2'").arg(current()).arg(code));
}

inline void EngineTest::setCell(const QString& item, int row, int col, Money v) const
{
    sql(QStringLiteral("update tSdsReturnsItemEditValue set CValue = %1 where RtnsID = %2 and ItemCode = '%3' and CRow = %4 and CCol = %5")
            .arg(v.toSql()).arg(current()).arg(item).arg(row).arg(col));
}

inline void EngineTest::addAction(const QString& item, int order, const QString& actCode, const QString& type, const QString& sqlText) const
{
    sql(QStringLiteral("insert into tSdsEditSaveAction (ItemCode, ExecOrder, ActCode) values (%1, %2, %3)")
            .arg(QuoteCode(item)).arg(order).arg(QuoteCode(actCode)));
    sql(QStringLiteral("insert into tSdsActionList (ActCode, ActType, SQLText) values (%1, %2, %3)")
            .arg(QuoteCode(actCode), QuoteCode(type), QuoteCode(sqlText)));
}

inline void EngineTest::addCellRule(const QString& item, int row, int col, int num, const QString& sqlText) const
{
    sql(QStringLiteral("insert into tSdsItemExecSQL (ItemCode, CRow, CCol, SQLNum, ExecSqlText) values (%1, %2, %3, %4, %5)")
            .arg(QuoteCode(item)).arg(row).arg(col).arg(num).arg(QuoteCode(sqlText)));
}

} // namespace sds::test
