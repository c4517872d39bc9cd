#pragma once
// Homes on either engine for the tests that run on both: an SQLite home, or a
// home on the program's throwaway PostgreSQL server (one database and one
// libpq service per home, in a pg_service.conf of the program that
// PGSERVICEFILE names, so that sds-cli processes started by the test find it).
// Each home has an independent reader of its databases: the SQLite C API, or
// a connection of its own to the register's or the organisation's schema.
#include "pgserver.h"
#include "testsupport.h"

#include "store/engine.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace sds {
class Connection;
}

namespace sds::test {

// The program's server, started at first use and stopped when the program ends.
class PgOffice {
public:
    static PgOffice& get();
    // A new database with a service of the same name; empty when there is no
    // server (reason() says why).
    QString newService();
    QString reason() const;
    // The Connection options of a service's database.
    QString target(const QString& service) const;
    void stop();

private:
    PgOffice() = default;
    std::unique_ptr<PgServer> server_;
    QString serviceFile_;
    QString reason_;
    int count_ = 0;
};

// Makes the current (in-process) home, made by TempHome, a home on the
// program's server. Returns the service, or an empty text with `reason` set.
QString UseServerHome(QString& reason);

// An independent reader and writer of a home's databases. `pool` is "DM" or
// an organisation id.
class StoreReader {
public:
    StoreReader(Engine engine, QString homePath, QString service)
        : engine_(engine), home_(std::move(homePath)), service_(std::move(service)) {}
    ~StoreReader();
    QVector<QVector<QVariant>> rows(const QString& pool, const QString& sql) const;
    QVariant value(const QString& pool, const QString& sql) const;
    void exec(const QString& pool, const QString& sql) const;
    // Holds the return `rtns` as another workstation's save would (SQLite:
    // the database's write lock; a server: the return's row lock) until the
    // object returned is dropped.
    std::shared_ptr<void> holdReturn(const QString& pool, const QString& rtns) const;

private:
    Connection& side(const QString& pool) const;
    Engine engine_;
    QString home_;
    QString service_;
    mutable QHash<QString, std::shared_ptr<Connection>> sides_;
};

// A home folder made by `sds-cli init` (or `init --server`).
class CliHome {
public:
    explicit CliHome(Engine engine);
    bool ready() const { return ready_; }
    const QString& reason() const { return reason_; }
    Engine engine() const { return engine_; }
    QString path() const { return dir_.path(); }
    const QString& service() const { return service_; }
    CliResult run(const QStringList& args, const QStringList& env = {}) const { return RunCli(path(), args, env); }
    // `org add` with the templates of `templates` (a fixture folder; empty:
    // the shipped ones); returns the new id, empty on failure (a test failure).
    QString addOrg(const QString& code, const QString& name, const QString& templates = QString(),
                   const QStringList& more = {}) const;
    const StoreReader& store() const { return *reader_; }

private:
    Engine engine_;
    QTemporaryDir dir_;
    QString service_;
    bool ready_ = false;
    QString reason_;
    std::unique_ptr<StoreReader> reader_;
};

inline std::string StoreEngineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

// Runs a value-parameterised suite (TEST_P, GetParam() the engine) on both engines.
#define SDS_STORE_SUITE(Suite)                                                                                     \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(::sds::Engine::SQLite, ::sds::Engine::PostgreSQL), \
                             ::sds::test::StoreEngineName)

// A CliHome for the engine of the test; skips the test when the engine is
// not available here.
#define SDS_REQUIRE_HOME(home)                                                                                    \
    do {                                                                                                        \
        if (!(home).ready() && (home).engine() == ::sds::Engine::PostgreSQL)                                    \
            GTEST_SKIP() << "no PostgreSQL server: " << (home).reason().toStdString();                          \
        ASSERT_TRUE((home).ready()) << (home).reason().toStdString();                                           \
    } while (0)

} // namespace sds::test
