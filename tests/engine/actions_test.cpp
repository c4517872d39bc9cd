// The edit-save action engine: the window, placeholders, blank and failing
// statements, built-in dispatch.
#include "enginetest.h"

#include "engine/actions.h"
#include "host/debuglog.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/queryhelpers.h"

#include <QDir>
#include <QFile>
#include <QSet>

using namespace sds;
using namespace sds::test;

namespace {

class ActionsTest : public EngineTest {};

// Each action appends its order to M101 (M101 × 100 + order), so the final
// amount shows which actions ran and in which order.
QString trace(int order)
{
    return QStringLiteral("update tSdsRtnsMItem set MAmount = MAmount * 100 + %1 where RtnsID = @RtnsID and MItemCode = '101'").arg(order);
}

struct WindowCase {
    const char* name;
    QVector<int> orders;
    int from;
    int to;
    const char* ran; // M101 afterwards
};

} // namespace

TEST_P(ActionsTest, RunsTheHalfOpenWindowInOrder)
{
    const WindowCase cases[] = {
        {"late window", {20, 1, 12, 5}, 12, 999, "1220"},
        {"walk stops at the upper bound", {1, 7, 8, 9}, 1, 8, "107"},
        {"whole window", {3, 1, 2}, 1, 999, "10203"},
        {"empty window", {1, 2}, 5, 5, "0"},
    };
    int n = 0;
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString item = QStringLiteral("W%1").arg(++n);
        for (int order : c.orders)
            addAction(item, order, QStringLiteral("%1-%2").arg(item).arg(order), QStringLiteral("1"), trace(order));
        setMItem(QStringLiteral("101"), Money());
        EXPECT_TRUE(RunEditSaveActions(item, c.from, c.to));
        EXPECT_EQ(mitem(QStringLiteral("101")), M(c.ran));
    }
}

TEST_P(ActionsTest, NoActionsRunsNothingAndSucceeds)
{
    EXPECT_TRUE(RunEditSaveActions(QStringLiteral("77"), 1, 999));
}

TEST_P(ActionsTest, AFailingStatementMakesTheResultFalseAndTheWalkGoesOn)
{
    addAction(QStringLiteral("F"), 1, QStringLiteral("F-1"), QStringLiteral("1"), trace(1));
    addAction(QStringLiteral("F"), 2, QStringLiteral("F-2"), QStringLiteral("1"), QStringLiteral("update tNoSuchTable set x = 1"));
    addAction(QStringLiteral("F"), 3, QStringLiteral("F-3"), QStringLiteral("1"), trace(3));
    EXPECT_FALSE(RunEditSaveActions(QStringLiteral("F"), 1, 999));
    EXPECT_EQ(mitem(QStringLiteral("101")), M("103"));
}

// The statements between two built-in calculations travel together (on a
// server in one text, their plans kept for the next run); one that fails
// must still undo only itself, wherever it stands, on the first run and on
// the next.
TEST_P(ActionsTest, EachStatementOfABatchFailsAlone)
{
    const QString missing = QStringLiteral("update tNoSuchTable set x = 1");
    // Fails as it runs, not as it is read: the return's key taken twice.
    const QString taken = QStringLiteral("insert into tSdsReturns (RtnsID, OrgID) select RtnsID, OrgID from tSdsReturns where RtnsID = @RtnsID");
    struct Case {
        const char* name;
        QStringList statements; // "bad", "zero" or an order for trace()
        const char* ran;
    };
    const Case cases[] = {
        {"none fails", {"1", "2", "3"}, "10203"},
        {"the first fails", {"bad", "2", "3"}, "203"},
        {"one in the middle fails", {"1", "zero", "3"}, "103"},
        {"the last fails", {"1", "2", "bad"}, "102"},
        {"two side by side fail", {"1", "bad", "zero", "4"}, "104"},
        {"the same statement twice", {"1", "1", "bad", "1"}, "10101"},
        {"all fail", {"bad", "zero"}, "0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString item = QStringLiteral("B%1").arg(++n);
        bool fails = false;
        int order = 0;
        for (const QString& s : c.statements) {
            ++order;
            const QString sql = s == QLatin1String("bad") ? missing : s == QLatin1String("zero") ? taken : trace(s.toInt());
            fails = fails || s == QLatin1String("bad") || s == QLatin1String("zero");
            addAction(item, order, QStringLiteral("%1-%2").arg(item).arg(order), QStringLiteral("1"), sql);
        }
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run == 1 ? "first run" : "second run, plans kept");
            setMItem(QStringLiteral("101"), Money());
            EXPECT_EQ(RunEditSaveActions(item, 1, 999), !fails);
            EXPECT_EQ(mitem(QStringLiteral("101")), M(c.ran));
        }
    }
}

// On a server a calculation's write travels with the next statement sent.
// When it fails there, the calculation must still undo only itself, whatever
// it travelled with: the statements after it, the next calculation's read,
// the walk's commit, or the caller's next statement.
TEST_P(ActionsTest, AFailingCalculationWriteUndoesOnlyItsCalculation)
{
    // The write of the middle item 102 by calculation 1-002 (10.5) is refused.
    if (postgres()) {
        sql(QStringLiteral("create function refuse_102() returns trigger language plpgsql as $$ begin "
                           "if new.MItemCode = '102' and new.MAmount = 10.5 then raise exception 'refused'; end if; return new; end $$"));
        sql(QStringLiteral("create trigger tRefuse102 before update on tSdsRtnsMItem for each row execute function refuse_102()"));
    } else {
        sql(QStringLiteral("create trigger tRefuse102 before update on tSdsRtnsMItem when new.MItemCode = '102' and new.MAmount = 10.5 "
                           "begin select raise(abort, 'refused'); end"));
    }
    setLine(QStringLiteral("tSdsRtnsFB1"), 18, QStringLiteral("v1"), M("10.5"));
    setLine(QStringLiteral("tSdsRtnsFB1"), 22, QStringLiteral("v1"), M("4"));
    struct Case {
        const char* name;
        QStringList actions; // a calculation's code, or an order for trace()
        bool callersTransaction;
        const char* ran;     // M101 afterwards
        const char* m103;
    };
    const Case cases[] = {
        {"before statements", {"1-002", "2", "3"}, false, "203", "0"},
        {"before another calculation's read", {"1", "1-002", "1-003"}, false, "1", "4"},
        {"last, before the walk's commit", {"1", "1-002"}, false, "1", "0"},
        {"last, inside the caller's transaction", {"1-003", "1-002"}, true, "0", "4"},
    };
    int n = 0;
    QSet<QString> listed; // a calculation is listed once, or it would run once per listing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString item = QStringLiteral("C%1").arg(++n);
        int order = 0;
        for (const QString& a : c.actions) {
            ++order;
            if (!a.contains(QLatin1Char('-')))
                addAction(item, order, QStringLiteral("%1-%2").arg(item).arg(order), QStringLiteral("1"), trace(a.toInt()));
            else if (listed.contains(a))
                sql(QStringLiteral("insert into tSdsEditSaveAction (ItemCode, ExecOrder, ActCode) values ('%1', %2, '%3')").arg(item).arg(order).arg(a));
            else
                addAction(item, order, *listed.insert(a), QStringLiteral("2"), QString());
        }
        setMItem(QStringLiteral("101"), Money());
        setMItem(QStringLiteral("102"), M("7"));
        setMItem(QStringLiteral("103"), Money());
        if (c.callersTransaction) {
            DmLease dm = DmLease::org();
            Transaction tx(dm->ADOConnectionEq());
            EXPECT_TRUE(RunEditSaveActions(item, 1, 999));
            ExecSQL(*dm, trace(9).replace(QStringLiteral("@RtnsID"), QString::number(current())));
            tx.commit();
        } else {
            EXPECT_TRUE(RunEditSaveActions(item, 1, 999));
        }
        EXPECT_EQ(mitem(QStringLiteral("102")), M("7"));
        EXPECT_EQ(mitem(QStringLiteral("101")), M(c.callersTransaction ? "9" : c.ran));
        EXPECT_EQ(mitem(QStringLiteral("103")), M(c.m103));
    }
}

// A flag set to any value but 0 is stored as -1, by an insert or by an
// action's update; an update of amounts leaves the flags as they are.
TEST_P(ActionsTest, AFlagSetToAnyNonZeroValueIsStoredAsMinusOne)
{
    sql(QStringLiteral("insert into tSdsReturns (OrgID, RtnsTypeID, RtnsYear, RtnsPeriod, IsInit) values (%1, 1, 2031, 0, 3)").arg(org));
    EXPECT_EQ(value(QStringLiteral("select IsInit from tSdsReturns where RtnsYear = 2031")).toInt(), -1);
    addAction(QStringLiteral("G"), 1, QStringLiteral("G-1"), QStringLiteral("1"),
              QStringLiteral("update tSdsReturnsItem set IsShow = 5, IsOver = 0 where RtnsID = @RtnsID"));
    addAction(QStringLiteral("G"), 2, QStringLiteral("G-2"), QStringLiteral("1"), trace(2));
    EXPECT_TRUE(RunEditSaveActions(QStringLiteral("G"), 1, 999));
    const QString items = QStringLiteral("select count(*) from tSdsReturnsItem where RtnsID = %1").arg(rtns);
    ASSERT_GT(value(items).toInt(), 0);
    EXPECT_EQ(value(items + QStringLiteral(" and IsShow = -1 and IsOver = 0")), value(items));
}

TEST_P(ActionsTest, PlaceholdersInAnyCaseBlankStatementsAndOtherTypes)
{
    // Both placeholders replaced, one of them in lower case; the row filter
    // uses a third spelling.
    addAction(QStringLiteral("P"), 1, QStringLiteral("P-1"), QStringLiteral("1"),
              QStringLiteral("  update tSdsRtnsMItem set MAmount = @RtnsID + @rtnsid where RtnsID = @RTNSID and MItemCode = '102'  "));
    addAction(QStringLiteral("P"), 2, QStringLiteral("P-2"), QStringLiteral("1"), QStringLiteral("   "));
    addAction(QStringLiteral("P"), 3, QStringLiteral("P-3"), QStringLiteral("3"), QStringLiteral("update tNoSuchTable set x = 1"));
    addAction(QStringLiteral("P"), 4, QStringLiteral("9-999"), QStringLiteral("2"), QString());
    EXPECT_TRUE(RunEditSaveActions(QStringLiteral("P"), 1, 999));
    EXPECT_EQ(mitem(QStringLiteral("102")), Money::fromInt(2 * rtns));
}

TEST_P(ActionsTest, TypeTwoRunsTheBuiltInCalculation)
{
    setLine(QStringLiteral("tSdsRtnsFB1"), 18, QStringLiteral("v1"), M("10.5"));
    setLine(QStringLiteral("tSdsRtnsFB1"), 20, QStringLiteral("v1"), M("2"));
    addAction(QStringLiteral("B"), 1, QStringLiteral("1-002"), QStringLiteral("2"), QString());
    EXPECT_TRUE(RunEditSaveActions(QStringLiteral("B"), 1, 999));
    EXPECT_EQ(mitem(QStringLiteral("102")), M("12.5"));
}

TEST_P(ActionsTest, ActionsOfOneReturnLeaveOthersAlone)
{
    const int first = rtns;
    const int second = openAnnual(2024);
    addAction(QStringLiteral("R"), 1, QStringLiteral("R-1"), QStringLiteral("1"), trace(9));
    EXPECT_TRUE(RunEditSaveActions(QStringLiteral("R"), 1, 999));
    EXPECT_EQ(money(QStringLiteral("select MAmount from tSdsRtnsMItem where RtnsID = %1 and MItemCode = '101'").arg(second)), M("9"));
    EXPECT_EQ(money(QStringLiteral("select MAmount from tSdsRtnsMItem where RtnsID = %1 and MItemCode = '101'").arg(first)), M("0"));
}

TEST_P(ActionsTest, AnUnreadableListIsPassedOnAndNothingRuns)
{
    addAction(QStringLiteral("X"), 1, QStringLiteral("X-1"), QStringLiteral("1"), trace(1));
    sql(QStringLiteral("alter table tSdsActionList rename to tSdsActionListGone"));
    EXPECT_THROW(RunEditSaveActions(QStringLiteral("X"), 1, 999), DbError);
    sql(QStringLiteral("alter table tSdsActionListGone rename to tSdsActionList"));
    EXPECT_EQ(mitem(QStringLiteral("101")), Money());
    // The modules went back to the pool and the connection is usable.
    EXPECT_TRUE(RunEditSaveActions(QStringLiteral("X"), 1, 999));
    EXPECT_EQ(mitem(QStringLiteral("101")), M("1"));
}

TEST_P(ActionsTest, DebugModeLogsTheListQueryAndEachAction)
{
    addAction(QStringLiteral("L"), 1, QStringLiteral("L-1"), QStringLiteral("1"), trace(1));
    addAction(QStringLiteral("L"), 2, QStringLiteral("5-005"), QStringLiteral("2"), QString());
    SetDebugMode(true);
    RunEditSaveActions(QStringLiteral("L"), 1, 999);
    SetDebugMode(false);
    QString log;
    for (const QString& f : QDir(home->path()).entryList({QStringLiteral("log*.txt")})) {
        QFile file(home->file(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        log += QString::fromUtf8(file.readAll());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("from tSdsEditSaveAction A, tSdsActionList B")));
    EXPECT_TRUE(log.contains(QStringLiteral("MAmount * 100 + 1 where RtnsID = %1 ").arg(rtns)));
    EXPECT_TRUE(log.contains(QStringLiteral("action 5-005")));
}

SDS_ENGINE_SUITE(ActionsTest);
