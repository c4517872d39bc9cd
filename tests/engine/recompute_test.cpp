// Recomputing a whole return: which table codes run (one whose actions hold
// every other's, else all of them), the prepayment calculations with the
// return's prepayment item, and a failing step that does not undo the others.
#include "enginetest.h"

#include "engine/recompute.h"

using namespace sds;
using namespace sds::test;

namespace {

class RecomputeTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        sql(QStringLiteral("delete from tSdsEditSaveAction"));
        for (const char* m : {"501", "504", "503"})
            setMItem(QString::fromLatin1(m), Money());
    }
    // An action that adds 1 to a middle item, so that each run shows.
    void counting(const QString& table, int order, const QString& code, const QString& mitem) const
    {
        addAction(table, order, code, QStringLiteral("1"),
                  QStringLiteral("update tSdsRtnsMItem set MAmount = MAmount + 1 where RtnsID = @RtnsID and MItemCode = '%1'").arg(mitem));
    }
    QString counts() const
    {
        return QStringLiteral("%1 %2 %3").arg(mitem(QStringLiteral("501")).toGeneral(), mitem(QStringLiteral("504")).toGeneral(),
                                              mitem(QStringLiteral("503")).toGeneral());
    }
};

} // namespace

TEST_P(RecomputeTest, EveryTableCodeRunsUnlessOneHoldsAllTheActions)
{
    // "01" and "02" recompute different things: both run, in code order.
    counting(QStringLiteral("02"), 1, QStringLiteral("b"), QStringLiteral("504"));
    counting(QStringLiteral("01"), 1, QStringLiteral("a"), QStringLiteral("501"));
    counting(QStringLiteral("01-201"), 1, QStringLiteral("item"), QStringLiteral("503")); // an item's actions never run
    RecomputeResult r = RecomputeReturn();
    EXPECT_TRUE(r.done && r.complete) << r.message.toStdString();
    EXPECT_EQ(counts(), QStringLiteral("1 1 0"));

    // "03" runs its own action and then what "01" and "02" run: the whole chain, once.
    sql(QStringLiteral("insert into tSdsEditSaveAction (ItemCode, ExecOrder, ActCode) values ('03', 1, 'a'), ('03', 2, 'b')"));
    r = RecomputeReturn();
    EXPECT_TRUE(r.done && r.complete);
    EXPECT_EQ(counts(), QStringLiteral("2 2 0"));
}

TEST_P(RecomputeTest, AFailingStepIsReportedAndTheOthersLand)
{
    counting(QStringLiteral("01"), 1, QStringLiteral("a"), QStringLiteral("501"));
    addAction(QStringLiteral("01"), 2, QStringLiteral("broken"), QStringLiteral("1"), QStringLiteral("update tSdsNoSuchTable set x = 1"));
    counting(QStringLiteral("01"), 3, QStringLiteral("c"), QStringLiteral("503"));
    const RecomputeResult r = RecomputeReturn();
    EXPECT_TRUE(r.done);
    EXPECT_FALSE(r.complete);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(counts(), QStringLiteral("1 0 1"));
}

TEST_P(RecomputeTest, APrepaymentReturnRunsItsCalculationsWithItsOwnItem)
{
    openPrepayment(1, 2023, 1);
    SetSessText(QString::fromLatin1(sv::ItemCode), QStringLiteral("01-201")); // another item is current
    setLine(QStringLiteral("tSdsRtnsYJ"), 9, QStringLiteral("v2"), M("100000")); // profit
    setCell(QStringLiteral("99-201"), 9, 2, M("30000"));                       // the relief
    const RecomputeResult r = RecomputeReturn();
    EXPECT_TRUE(r.done && r.complete) << r.message.toStdString();
    EXPECT_EQ(line(QStringLiteral("tSdsRtnsYJ"), 16, QStringLiteral("v2")), M("25000")); // the tax
    EXPECT_EQ(line(QStringLiteral("tSdsRtnsYJ"), 17, QStringLiteral("v2")), M("25000")); // the relief, within the tax
    EXPECT_EQ(line(QStringLiteral("tSdsRtnsYJ"), 9, QStringLiteral("v1")), M("100000")); // first quarter: this period = year to date
}

SDS_ENGINE_SUITE(RecomputeTest);
