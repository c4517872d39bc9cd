#include "storehome.h"

#include "store/connection.h"
#include "store/dberror.h"
#include "store/orgs.h"
#include "store/storetarget.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

namespace sds::test {

namespace {

// Stops the server when the tests are done (before the application object goes).
class PgOfficeStop : public ::testing::Environment {
public:
    void TearDown() override { PgOffice::get().stop(); }
};
::testing::Environment* const g_stop = ::testing::AddGlobalTestEnvironment(new PgOfficeStop);

int sideCounter = 0;

} // namespace

PgOffice& PgOffice::get()
{
    static PgOffice office;
    return office;
}

QString PgOffice::newService()
{
    if (!server_) {
        server_ = std::make_unique<PgServer>();
        if (server_->available()) {
            serviceFile_ = QDir(QDir::tempPath()).filePath(QStringLiteral("sds-test-pg_service-%1.conf").arg(server_->port()));
            QFile::remove(serviceFile_);
            qputenv("PGSERVICEFILE", QFile::encodeName(serviceFile_));
        }
    }
    if (!server_->available()) {
        reason_ = server_->reason();
        return QString();
    }
    const QString name = QStringLiteral("sds_home_%1").arg(++count_);
    if (server_->createDatabase(name).isEmpty()) {
        reason_ = server_->reason();
        return QString();
    }
    QFile f(serviceFile_);
    if (!f.open(QIODevice::Append)) {
        reason_ = QStringLiteral("cannot write ") + serviceFile_;
        return QString();
    }
    f.write(QStringLiteral("[%1]\nhost=127.0.0.1\nport=%2\ndbname=%1\nuser=postgres\n\n").arg(name).arg(server_->port()).toUtf8());
    return name;
}

QString PgOffice::reason() const
{
    return reason_;
}

QString PgOffice::target(const QString& service) const
{
    return server_ ? server_->target(service) : QString();
}

void PgOffice::stop()
{
    server_.reset();
    if (!serviceFile_.isEmpty())
        QFile::remove(serviceFile_);
}

QString UseServerHome(QString& reason)
{
    const QString service = PgOffice::get().newService();
    if (service.isEmpty()) {
        reason = PgOffice::get().reason();
        return QString();
    }
    try {
        InitServerHome(service);
        InitHome();
    } catch (const DbError& e) {
        reason = e.message();
        return QString();
    }
    return service;
}

StoreReader::~StoreReader() = default;

Connection& StoreReader::side(const QString& pool) const
{
    std::shared_ptr<Connection>& c = sides_[pool];
    if (!c) {
        const QString schema = pool == QLatin1String("DM") ? QString::fromLatin1(kRegisterSchema) : OrgSchemaName(pool.toInt());
        c = std::make_shared<Connection>(QStringLiteral("store_reader_%1").arg(++sideCounter),
                                         StoreTarget{Engine::PostgreSQL, PgOffice::get().target(service_), schema});
    }
    return *c;
}

QVector<QVector<QVariant>> StoreReader::rows(const QString& pool, const QString& sql) const
{
    if (engine_ == Engine::SQLite) {
        const QString file = pool == QLatin1String("DM") ? QStringLiteral("data/DM.sqlite") : QStringLiteral("data/org%1.sqlite").arg(pool);
        return SqliteRows(QDir(home_).filePath(file), sql);
    }
    QVector<QVector<QVariant>> out;
    try {
        QSqlQuery q(side(pool).db());
        if (!q.exec(sql)) {
            ADD_FAILURE() << "cannot read: " << sql.toStdString();
            return out;
        }
        while (q.next()) {
            QVector<QVariant> row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
    } catch (const DbError& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    return out;
}

QVariant StoreReader::value(const QString& pool, const QString& sql) const
{
    const auto r = rows(pool, sql);
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

void StoreReader::exec(const QString& pool, const QString& sql) const
{
    if (engine_ == Engine::SQLite) {
        const QString file = pool == QLatin1String("DM") ? QStringLiteral("data/DM.sqlite") : QStringLiteral("data/org%1.sqlite").arg(pool);
        SqliteExec(QDir(home_).filePath(file), sql);
        return;
    }
    try {
        side(pool).execRaw(sql);
    } catch (const DbError& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
}

std::shared_ptr<void> StoreReader::holdReturn(const QString& pool, const QString& rtns) const
{
    if (engine_ == Engine::SQLite) {
        sqlite3* db = nullptr;
        sqlite3_open(QDir(home_).filePath(QStringLiteral("data/org%1.sqlite").arg(pool)).toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 10000);
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot take the write lock";
        return std::shared_ptr<void>(db, [](void* h) {
            sqlite3_exec(static_cast<sqlite3*>(h), "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(static_cast<sqlite3*>(h));
        });
    }
    auto c = std::make_shared<Connection>(QStringLiteral("store_holder_%1").arg(++sideCounter),
                                          StoreTarget{Engine::PostgreSQL, PgOffice::get().target(service_), OrgSchemaName(pool.toInt())});
    try {
        c->BeginTrans();
        c->execRaw(QStringLiteral("select RtnsID from tSdsReturns where RtnsID = %1 for update").arg(rtns));
    } catch (const DbError& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    return c;
}

CliHome::CliHome(Engine engine)
    : engine_(engine)
{
    QStringList init{QStringLiteral("init")};
    if (engine == Engine::PostgreSQL) {
        service_ = PgOffice::get().newService();
        if (service_.isEmpty()) {
            reason_ = PgOffice::get().reason();
            return;
        }
        init << QStringLiteral("--server") << service_;
    }
    const CliResult r = run(init);
    if (r.exitCode != 0) {
        reason_ = QStringLiteral("init failed: ") + r.err;
        return;
    }
    reader_ = std::make_unique<StoreReader>(engine, path(), service_);
    ready_ = true;
}

QString CliHome::addOrg(const QString& code, const QString& name, const QString& templates, const QStringList& more) const
{
    QStringList args{QStringLiteral("org"), QStringLiteral("add"), QStringLiteral("--code"), code, QStringLiteral("--name"), name};
    if (!templates.isEmpty())
        args << QStringLiteral("--templates") << FixturePath(templates);
    const CliResult r = run(args + more);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.exitCode == 0 ? r.out.trimmed() : QString();
}

} // namespace sds::test
