// The pooling library: named pools of data modules over per-thread connections.
//   "DM"            <home>/data/DM.sqlite, the system database
//   "<OrgID>"       <home>/data/org<OrgID>.sqlite, an organisation's database
// <home>/ConnPool.ini may place the pools on a PostgreSQL server instead
// (store/storetarget.h): the register in the schema sds_dm, organisation N in
// the schema org_N of the server's database, or one pool alone elsewhere.
#include "core/export.h"
#include "host/home.h"
#include "host/pool.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/storetarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <memory>

using namespace sds;

namespace {

// The connections of one thread, closed when the thread ends.
struct ThreadConnections {
    QHash<QString, Connection*> byKey;
    ~ThreadConnections()
    {
        if (!QCoreApplication::instance())
            return; // process exit: leave them to the operating system
        for (Connection* c : std::as_const(byKey))
            delete c;
    }
};
thread_local ThreadConnections t_connections;

// A PostgreSQL schema that the store has not made: the organisation is not on this server.
bool schemaExists(Connection& c)
{
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("select 1 from pg_namespace where nspname = ?"));
    q.addBindValue(c.schema());
    return q.exec() && q.next();
}

// Once per database and process, the database gets the columns added since
// it was made.
void upgradeOnce(Connection& c, const QString& key, const QString& poolName)
{
    static QMutex mutex;
    static QSet<QString> done;
    QMutexLocker lock(&mutex);
    if (done.contains(key))
        return;
    UpgradeSchema(c, poolName == QLatin1String("DM") ? SystemSchema() : OrgSchema());
    done.insert(key);
}

Connection& threadConnection(const QString& poolName)
{
    const StoreTarget t = ResolvePoolTarget(poolName);
    const QString key = t.key();
    if (Connection* c = t_connections.byKey.value(key))
        return *c;
    if (t.engine == Engine::SQLite && !QFileInfo::exists(t.location))
        throw DbError(QStringLiteral("the database of pool %1 does not exist: %2").arg(poolName, t.location));
    static QAtomicInt serial;
    const QString qtName = QStringLiteral("sds-pool-%1-%2").arg(poolName).arg(serial.fetchAndAddRelaxed(1));
    auto c = std::make_unique<Connection>(qtName, t);
    if (!t.schema.isEmpty() && !schemaExists(*c))
        throw DbError(QStringLiteral("the database of pool %1 does not exist: %2").arg(poolName, t.describe()));
    upgradeOnce(*c, key, poolName);
    Connection* kept = c.release();
    t_connections.byKey.insert(key, kept);
    return *kept;
}

class EqDm final : public TIEqDm {
public:
    explicit EqDm(Connection& c) : conn_(&c), pub_(&c), exec_(&c), proc_(&c) {}
    Connection& ADOConnectionEq() override { return *conn_; }
    void SetConnectionEq(Connection* c) override
    {
        conn_ = c;
        pub_.setConnection(c);
        exec_.setConnection(c);
        proc_.setConnection(c);
    }
    void* GetQryDM() override { return nullptr; }
    void PutQryDm(void*) override {}
    Query& PubQry() override { return pub_; }
    MemTable dspPubQry() override { return pub_.rows(); }
    Query& PubProc() override { return proc_; }
    MemTable dspPubProc() override { return proc_.rows(); }
    MemTable cdsPubProc() override { return proc_.rows(); }
    Query& ExecPub() override { return exec_; }
    void SetLastUseTime() override {}
    void IncFailedTimes() override { ++failed_; }
    void ClearFailedTimes() override { failed_ = 0; }
    QString GUID() override { return guid_; }
    void RollbackTransaction() override
    {
        while (conn_->InTransaction())
            conn_->RollbackTrans();
    }
    void reset()
    {
        pub_.Close();
        exec_.Close();
        proc_.Close();
    }

private:
    Connection* conn_;
    Query pub_, exec_, proc_;
    int failed_ = 0;
    QString guid_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

class Pool final : public IDataModulePool {
public:
    explicit Pool(QString name) : name_(std::move(name)) {}
    TIEqDm* GetEqDm() override { return new EqDm(threadConnection(name_)); }
    void PutEqDm(TIEqDm* dm) override { delete static_cast<EqDm*>(dm); }

private:
    QString name_;
};

// A pool name is "DM" or an organisation id in decimal: it becomes part of a
// file name, so nothing else (no separators, no "..") is taken.
bool isPoolName(const QString& name)
{
    if (name == QLatin1String("DM"))
        return true;
    if (name.isEmpty() || name.size() > 9)
        return false;
    for (QChar c : name)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// The pool of that name; null for a name that is neither "DM" nor an
// organisation id.
SDS_EXPORT sds::IDataModulePool* GetPoolerByName(const QString& name)
{
    if (!isPoolName(name))
        return nullptr;
    static QMutex mutex;
    static QHash<QString, Pool*> pools;
    QMutexLocker lock(&mutex);
    Pool*& p = pools[name];
    if (!p)
        p = new Pool(name);
    return p;
}
