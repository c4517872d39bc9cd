// Statements kept prepared on a SQLite connection: reused with fresh values,
// no lock left behind, schema changes and failures survived, nothing kept
// while the schema is unlocked.
#include "core/money.h"
#include "host/pool.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

class KeptStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        org = home.addOrg();
        DmLease dm = DmLease::org();
        for (int y = 2020; y <= 2022; ++y)
            ExecSQL(*dm, QStringLiteral("insert into tSdsReturns (OrgID, RtnsTypeID, RtnsYear, RtnsPeriod, TotalItemCount) values (1, 1, %1, 0, %2)")
                             .arg(y)
                             .arg(y - 2000));
    }
    QString db() const { return home.file(QStringLiteral("data/org%1.sqlite").arg(org)); }
    int count(TIEqDm& dm, int year)
    {
        Query& q = dm.PubQry();
        q.Close();
        q.add(QStringLiteral("select TotalItemCount from tSdsReturns where RtnsYear = ?"));
        q.bind(year);
        q.Open();
        return q.IsEmpty() ? -1 : q.IntField(QStringLiteral("TotalItemCount"));
    }
    TempHome home;
    int org = 0;
};

} // namespace

TEST_F(KeptStatements, ReusedWithFreshValuesAndBinds)
{
    DmLease dm = DmLease::org();
    Connection& c = dm->ADOConnectionEq();
    EXPECT_EQ(count(*dm, 2020), 20);
    const int kept = c.keptStatementCount();
    EXPECT_EQ(count(*dm, 2021), 21); // same text, other value
    EXPECT_EQ(count(*dm, 1999), -1);
    EXPECT_EQ(c.keptStatementCount(), kept);
    // A change made elsewhere is seen by the kept statement.
    SqliteExec(db(), QStringLiteral("update tSdsReturns set TotalItemCount = 7 where RtnsYear = 2021"));
    EXPECT_EQ(count(*dm, 2021), 7);
    // Statements without rows report their own counts each time.
    const QString upd = QStringLiteral("update tSdsReturns set OverItemCount = ? where RtnsYear >= ?");
    EXPECT_EQ(ExecSQL(*dm, upd, {1, 2021}), 2);
    EXPECT_EQ(ExecSQL(*dm, upd, {2, 2099}), 0);
}

TEST_F(KeptStatements, LeaveNoLockBehind)
{
    DmLease dm = DmLease::org();
    EXPECT_EQ(count(*dm, 2022), 22);
    ExecSQL(*dm, QStringLiteral("update tSdsReturns set OverItemCount = 3 where RtnsYear = 2022"));
    // Another connection writes and checkpoints the whole log: no statement
    // of this connection still reads or writes.
    SqliteExec(db(), QStringLiteral("update tSdsReturns set TotalItemCount = 5 where RtnsYear = 2022"));
    const auto ckpt = SqliteRows(db(), QStringLiteral("pragma wal_checkpoint(truncate)"));
    ASSERT_FALSE(ckpt.isEmpty());
    EXPECT_EQ(ckpt.first().first().toInt(), 0); // not busy
    EXPECT_EQ(count(*dm, 2022), 5);
}

TEST_F(KeptStatements, SurviveFailuresAndSchemaChanges)
{
    DmLease dm = DmLease::org();
    const QString ins = QStringLiteral("insert into tSdsRtnsMItem (RtnsID, MItemCode, MAmount) values (?, ?, ?)");
    EXPECT_EQ(ExecSQL(*dm, ins, {1, QStringLiteral("101"), 5}), 1);
    SqliteExec(db(), QStringLiteral("create unique index ux_test on tSdsRtnsMItem (RtnsID, MItemCode)"));
    EXPECT_THROW(ExecSQL(*dm, ins, {1, QStringLiteral("101"), 6}), DbError); // schema changed, then refused
    EXPECT_EQ(ExecSQL(*dm, ins, {1, QStringLiteral("102"), 7}), 1);
    EXPECT_EQ(QueryMoney(*dm, QStringLiteral("select sum(MAmount) as S from tSdsRtnsMItem"), QStringLiteral("S")), Money::fromInt(12));
    // A table renamed away fails the kept statement; renamed back, it runs again.
    SqliteExec(db(), QStringLiteral("alter table tSdsRtnsMItem rename to tGone"));
    EXPECT_EQ(TryExecSQL(*dm, ins, {1, QStringLiteral("103"), 1}), -1);
    SqliteExec(db(), QStringLiteral("alter table tGone rename to tSdsRtnsMItem"));
    EXPECT_EQ(TryExecSQL(*dm, ins, {1, QStringLiteral("103"), 1}), 1);
}

TEST_F(KeptStatements, NothingKeptWhileTheSchemaIsUnlocked)
{
    DmLease dm = DmLease::org();
    Connection& c = dm->ADOConnectionEq();
    const int before = c.keptStatementCount();
    {
        SchemaUnlock unlock(c);
        EXPECT_EQ(count(*dm, 2020), 20);
        EXPECT_EQ(c.keptStatementCount(), before);
    }
    // Locked again, the authoriser still refuses what it refuses.
    EXPECT_EQ(TryExecSQL(*dm, QStringLiteral("create table tEvil (x integer)")), -1);
}
