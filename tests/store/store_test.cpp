// The store: flags, money, the query helpers, transactions, the authoriser,
// per-thread connections, the template loader.
#include "core/money.h"
#include "host/inifile.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/schema.h"
#include "store/templates.h"
#include "pgserver.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { org = home.addOrg(); }
    QString db() const { return home.file(QStringLiteral("data/org%1.sqlite").arg(org)); }
    TempHome home;
    int org = 0;
};

} // namespace

TEST_F(StoreTest, AnyNonZeroFlagIsStoredAsMinusOne)
{
    DmLease dm = DmLease::org();
    ExecSQL(*dm, "insert into tSdsReturns (OrgID, RtnsTypeID, RtnsYear, RtnsPeriod, IsInit) values (1, 1, 2020, 0, 1)");
    ExecSQL(*dm, "insert into tSdsReturns (OrgID, RtnsTypeID, RtnsYear, RtnsPeriod, IsInit) values (1, 1, 2021, 0, 0)");
    ExecSQL(*dm, "insert into tSdsReturns (OrgID, RtnsTypeID, RtnsYear, RtnsPeriod, IsInit) values (1, 1, 2022, 0, 0)");
    EXPECT_EQ(ExecSQL(*dm, "update tSdsReturns set IsInit = 7 where RtnsYear = 2022"), 1);
    int n = 0;
    QueryMoneyCount(*dm, "select RtnsYear from tSdsReturns where IsInit = -1 order by RtnsYear", "RtnsYear", n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(SqliteValue(db(), "select group_concat(IsInit) from (select IsInit from tSdsReturns order by RtnsYear)").toString(),
              QStringLiteral("-1,0,-1"));
}

TEST_F(StoreTest, MoneyIsKeptToTheTenThousandth)
{
    DmLease dm = DmLease::org();
    const char* amounts[] = {"0.1", "0.2", "12345678901.2345", "-99999999999.9999", "1851.85049", "1.00005"};
    int crow = 1;
    for (const char* a : amounts) {
        ExecSQL(*dm, "insert into tSdsRtnsZB (RtnsID, CRow, v1) values (1, ?, ?)", {crow++, QString::fromLatin1(a).toDouble()});
    }
    const char* expected[] = {"0.1", "0.2", "12345678901.2345", "-99999999999.9999", "1851.8505", "1.0001"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(QueryMoney(*dm, QStringLiteral("select v1 from tSdsRtnsZB where CRow = %1").arg(i + 1), "v1").toGeneral(),
                  QString::fromLatin1(expected[i]));
    // Sums of many small amounts do not drift.
    ExecSQL(*dm, "update tSdsRtnsZB set v1 = v1 + 0.1 where CRow = 1");
    ExecSQL(*dm, "update tSdsRtnsZB set v1 = v1 + 0.1 where CRow = 1");
    EXPECT_EQ(QueryMoney(*dm, "select v1 from tSdsRtnsZB where CRow = 1", "v1").toGeneral(), QStringLiteral("0.3"));
    EXPECT_EQ(SqliteValue(db(), "select v1 from tSdsRtnsZB where CRow = 5").toDouble(), 1851.8505);
}

TEST_F(StoreTest, QueryHelpersTrapTheirErrors)
{
    DmLease dm = DmLease::org();
    int count = -5;
    EXPECT_EQ(QueryMoneyCount(*dm, "select sum(v1) as S from tSdsRtnsZB where RtnsID = 999", "S", count), Money());
    EXPECT_EQ(count, 1);
    count = -5;
    EXPECT_EQ(QueryMoneyCount(*dm, "select v1 from tSdsRtnsZB where RtnsID = 999", "v1", count), Money());
    EXPECT_EQ(count, 0);
    count = -5;
    EXPECT_EQ(QueryMoneyCount(*dm, "selec v1 frm tSdsRtnsZB", "v1", count), Money());
    EXPECT_EQ(count, -5) << "a failed query leaves the count unset";
    EXPECT_EQ(TryExecSQL(*dm, "update tNoSuchTable set x = 1"), -1);
    EXPECT_EQ(TryExecSQL(*dm, "insert into tSdsRtnsZB (RtnsID, CRow, v1) values (1, 1, 5)"), 1);
    EXPECT_THROW(ExecSQL(*dm, "update tNoSuchTable set x = 1"), DbError);
}

TEST_F(StoreTest, AFailingStatementInsideATransactionLeavesTheRestStanding)
{
    {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        EXPECT_EQ(TryExecSQL(*dm, "insert into tSdsRtnsZB (RtnsID, CRow, v1) values (7, 1, 10)"), 1);
        EXPECT_EQ(TryExecSQL(*dm, "insert into tNoSuchTable values (1)"), -1);
        {
            // a second module of the same thread works inside the same transaction
            DmLease other = DmLease::org();
            EXPECT_EQ(TryExecSQL(*other, "insert into tSdsRtnsZB (RtnsID, CRow, v1) values (7, 2, 20)"), 1);
        }
        tx.commit();
    }
    EXPECT_EQ(SqliteValue(db(), "select sum(v1) from tSdsRtnsZB where RtnsID = 7").toDouble(), 30.0);
    {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        ExecSQL(*dm, "insert into tSdsRtnsZB (RtnsID, CRow, v1) values (8, 1, 10)");
        // no commit: rolled back when the scope ends
    }
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tSdsRtnsZB where RtnsID = 8").toInt(), 0);
    {
        DmLease dm = DmLease::org();
        Connection& c = dm->ADOConnectionEq();
        Transaction outer(c);
        ExecSQL(*dm, "insert into tSdsRtnsZB (RtnsID, CRow, v1) values (9, 1, 1)");
        {
            Transaction inner(c);
            ExecSQL(*dm, "insert into tSdsRtnsZB (RtnsID, CRow, v1) values (9, 2, 2)");
        } // inner rolled back alone
        outer.commit();
    }
    EXPECT_EQ(SqliteValue(db(), "select group_concat(CRow) from tSdsRtnsZB where RtnsID = 9").toString(), QStringLiteral("1"));
}

TEST_F(StoreTest, StatementsCannotChangeTheSchemaAttachOrRunPragma)
{
    DmLease dm = DmLease::org();
    const char* refused[] = {
        "drop table tSdsRtnsZB",
        "create table tEvil (x integer)",
        "alter table tSdsRtnsZB add column x integer",
        "attach database '/tmp/evil.sqlite' as evil",
        "pragma writable_schema = 1",
        "create trigger tr_evil after insert on tSdsRtnsZB begin delete from tSdsReturns; end",
    };
    for (const char* sql : refused)
        EXPECT_EQ(TryExecSQL(*dm, QString::fromLatin1(sql)), -1) << sql;
    EXPECT_EQ(SqliteValue(db(), "select count(*) from sqlite_master where name = 'tEvil'").toInt(), 0);
    EXPECT_EQ(SqliteValue(db(), "select count(*) from sqlite_master where name = 'tSdsRtnsZB'").toInt(), 1);
}

TEST_F(StoreTest, AWorkerThreadGetsItsOwnConnection)
{
    QString mainName, workerName;
    bool workerOk = false;
    {
        DmLease dm = DmLease::org();
        mainName = dm->ADOConnectionEq().db().connectionName();
    }
    const int orgId = org;
    QThread* t = QThread::create([&] {
        try {
            DmLease dm(QString::number(orgId));
            workerName = dm->ADOConnectionEq().db().connectionName();
            workerOk = ExecSQL(*dm, "insert into tSdsRtnsZB (RtnsID, CRow, v1) values (11, 1, 1)") == 1;
        } catch (...) {
            workerOk = false;
        }
    });
    t->start();
    t->wait();
    delete t;
    EXPECT_TRUE(workerOk);
    EXPECT_NE(mainName, workerName);
    EXPECT_EQ(SqliteValue(db(), "select count(*) from tSdsRtnsZB where RtnsID = 11").toInt(), 1);
}

TEST_F(StoreTest, ALeaseGoesBackOnEveryPath)
{
    // The pool hands out a fresh module per lease; leaking one would keep its
    // queries open. A thrown error inside the scope still returns it.
    try {
        DmLease dm = DmLease::org();
        ExecSQL(*dm, "update tNoSuchTable set x = 1");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("tNoSuchTable")));
    }
    DmLease again = DmLease::org();
    EXPECT_EQ(QueryMoney(*again, "select count(*) as N from tSdsItem", "N"), Money::fromInt(11));
}

TEST_F(StoreTest, APoolIsDmOrAnOrganisationIdAndNothingElse)
{
    // A database planted beside the data folder, reachable by a name with
    // separators: no pool opens it.
    ASSERT_TRUE(QFile::copy(db(), home.file("planted.sqlite")));
    ASSERT_TRUE(QDir(home.path()).mkpath("data/org"));
    for (const char* name : {"/../../planted", "../planted", "", "-1", "1 ", "DM/../DM", "dm"})
        EXPECT_THROW(DmLease(QString::fromLatin1(name)), PoolError) << name;
    EXPECT_NO_THROW(DmLease(QString::number(org)));
    EXPECT_NO_THROW(DmLease(QStringLiteral("DM")));
}

namespace {

// A read-only select in the middle of a caller's transaction: a write through
// it fails, and the caller's transaction goes on and commits.
void checkReadOnlySelectKeepsTheTransaction(TIEqDm& dm)
{
    {
        Transaction tx(dm.ADOConnectionEq());
        ExecSQL(dm, "insert into tSdsRtnsMItem (RtnsID, MItemCode, MAmount) values (31, '101', 1)");
        EXPECT_EQ(ReadOnlySelect(dm, "select count(*) as N from tSdsRtnsMItem where RtnsID = 31").value(0, "N").toInt(), 1);
        EXPECT_THROW(ReadOnlySelect(dm, "delete from tSdsRtnsMItem"), DbError);
        ExecSQL(dm, "insert into tSdsRtnsMItem (RtnsID, MItemCode, MAmount) values (31, '102', 2)");
        tx.commit();
    }
    EXPECT_THROW(ReadOnlySelect(dm, "delete from tSdsRtnsMItem"), DbError);
    EXPECT_EQ(ExecSQL(dm, "update tSdsRtnsMItem set MAmount = MAmount * 2 where RtnsID = 31"), 2) << "writable again";
    EXPECT_EQ(QueryMoney(dm, "select sum(MAmount) as S from tSdsRtnsMItem where RtnsID = 31", "S"), Money::fromInt(6));
}

} // namespace

TEST_F(StoreTest, AReadOnlySelectLeavesTheCallersTransactionStanding)
{
    {
        DmLease dm = DmLease::org();
        checkReadOnlySelectKeepsTheTransaction(*dm);
    }
    PgServer pg;
    const QString target = pg.createDatabase(QStringLiteral("sds_readonly"));
    if (target.isEmpty())
        GTEST_SKIP() << "no PostgreSQL server: " << pg.reason().toStdString();
    {
        Connection c(QStringLiteral("readonly_schema"), Engine::PostgreSQL, target);
        CreateSchema(c, OrgSchema());
    }
    IniFile ini(home.file("ConnPool.ini"));
    ini.write("77", "Engine", "PostgreSQL");
    ini.write("77", "Connection", target);
    DmLease dm(QStringLiteral("77"));
    checkReadOnlySelectKeepsTheTransaction(*dm);
}

TEST(Templates, ABrokenFileNamesFileAndLineAndLoadsNothing)
{
    TempHome home;
    struct Case {
        const char* file;
        const char* content;
        const char* expected;
    };
    const Case cases[] = {
        {"tSdsPermitItem.csv", "PItemCode,PItemTypeID,PItemDefValue,TipShowText\n201,1,0.25,a\n202,1,abc,b\n", "tSdsPermitItem.csv:3"},
        {"tSdsPermitItem.csv", "PItemCode,PItemTypeID,PItemDefValue\n201,1\n", "tSdsPermitItem.csv:2"},
        {"tSdsPermitItem.csv", "PItemCode,Nonsense\n201,1\n", "unknown column Nonsense"},
        {"tSdsNation.csv", "NationCode,NationName\n\"840,美国\n", "unterminated"},
        {"tSdsReturns.csv", "RtnsID\n1\n", "not a template table"},
        {"tSdsItem.csv", "ItemCode,IsSum\n01,maybe\n", "tSdsItem.csv:2"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // good files beside the broken one: they must not be kept either
        for (const auto& [name, content] : {std::pair{"tSdsMiddleItem.csv", "MItemCode\n101\n"}, std::pair{"tSdsItem.csv", "ItemCode\n01\n"},
                                            std::pair{"tSdsItemEditValue.csv", "ItemCode,CRow,CCol\n01,1,1\n"}}) {
            QFile good(QDir(dir.path()).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(good.open(QIODevice::WriteOnly));
            good.write(content);
        }
        QFile bad(QDir(dir.path()).filePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(c.content);
        bad.close();
        try {
            home.addOrg(QStringLiteral("X%1").arg(&c - cases), QStringLiteral("坏模板"), dir.path());
            ADD_FAILURE() << "loaded " << c.content;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.message().toStdString();
        }
    }
    // nothing was registered, no database was left behind
    EXPECT_EQ(SqliteValue(home.file("data/DM.sqlite"), "select count(*) from tSysOrgInfo").toInt(), 0);
    EXPECT_EQ(QDir(home.file("data")).entryList({"org*"}).size(), 0);
}

// On a server the statement units plan with settings of their own, set for
// the rest of the transaction, and a return's row lock is taken once a
// transaction. Neither may outlive what a rollback to a savepoint undid, nor
// the transaction itself.
TEST(ServerTransaction, UnitSettingsAndRowLocksLastAsLongAsTheServerKeepsThem)
{
    PgServer pg;
    const QString target = pg.createDatabase(QStringLiteral("sds_txstate"));
    if (target.isEmpty())
        GTEST_SKIP() << "no PostgreSQL server: " << pg.reason().toStdString();
    Connection c(QStringLiteral("txstate"), Engine::PostgreSQL, target);
    Connection other(QStringLiteral("txstate_other"), Engine::PostgreSQL, target);
    c.execRaw(QStringLiteral("create table t (id integer primary key, v integer)"));
    c.execRaw(QStringLiteral("insert into t values (1, 0)"));
    const auto setting = [&] { return c.firstRow(QStringLiteral("show geqo_threshold"), QString()).value().value(0); };
    const QString byDefault = setting();
    const QString lock = QStringLiteral("select id from t where id = 1 for update");
    const auto lockedElsewhere = [&] {
        other.execRaw(QStringLiteral("set lock_timeout = 0"));
        try {
            other.execRaw(QStringLiteral("select id from t where id = 1 for update nowait"));
            return false;
        } catch (const DbError&) {
            return true;
        }
    };
    QStringList errors;

    c.BeginTrans();
    // A failed unit rolls its batch back, settings and all; the next batch sets them again.
    const QVector<int> rows = c.execUnits({QStringLiteral("update t set v = 1 / (v - v) where id = 1")}, errors);
    EXPECT_EQ(rows.value(0), -1);
    c.execUnits({QStringLiteral("update t set v = 2 where id = 1")}, errors);
    EXPECT_EQ(setting(), QStringLiteral("8"));
    c.CommitTrans();
    EXPECT_EQ(setting(), byDefault) << "set for the transaction only";

    c.BeginTrans();
    c.BeginTrans();
    c.execLocking(lock);
    EXPECT_TRUE(lockedElsewhere());
    c.RollbackTrans(); // the savepoint's rollback lets the row go
    EXPECT_FALSE(lockedElsewhere());
    c.execLocking(lock);
    EXPECT_TRUE(lockedElsewhere()) << "taken again after the rollback";
    c.CommitTrans();
    EXPECT_FALSE(lockedElsewhere());
    c.BeginTrans();
    c.execLocking(lock);
    EXPECT_TRUE(lockedElsewhere()) << "taken again in the next transaction";
    c.RollbackTrans();
}
