// Schedule 11 on the real store, both engines: the cover of the losses
// carried over (a table of cases, then the recompute by year with rows
// missing), an investee added with its computed columns and the supplement
// recomputed, the refusals that change nothing, and 关闭 after the last
// investee went.
#include "scheduletest.h"

#include "schedules/investloss.h"
#include "schedules/investmentlist.h"
#include "schedules/listchange.h"

using namespace sds;
using namespace sds::test;

namespace {

// The helpers act on the supplement rows (tSdsRtnsFB11BCZL) of the fixture's return `rtns`.
class Investment : public ScheduleTest {
protected:
    // `carried` and `covered` are inserted into the SQL unquoted, as numeric text.
    void setLoss(int year, const char* carried, const char* covered) const
    {
        sql(QStringLiteral("update tSdsRtnsFB11BCZL set HisCarryedOver = %1, HisCoveredAmount = %2 where RtnsID = %3 and HisYear = %4")
                .arg(QLatin1String(carried), QLatin1String(covered))
                .arg(rtns)
                .arg(year));
    }
    Money loss(int year, const char* column) const
    {
        return money(QStringLiteral("select %1 from tSdsRtnsFB11BCZL where RtnsID = %2 and HisYear = %3")
                         .arg(QLatin1String(column))
                         .arg(rtns)
                         .arg(year));
    }
    // A text snapshot of both tables: all investee rows (not filtered by return) followed by the
    // supplement ordered by year.
    QString rows() const
    {
        return rowsText(QStringLiteral("select * from tSdsRtnsFB11 order by InvestID")) +
               rowsText(QStringLiteral("select * from tSdsRtnsFB11BCZL order by HisYear"));
    }
};

// Builds an input year with only the carried loss and the amount already covered set.
InvestLossYear year(const char* carried, const char* covered)
{
    InvestLossYear y;
    y.carried = M(carried);
    y.covered = M(covered);
    return y;
}

} // namespace

// In the worked example, income 100 meets 2007's open 80 − 30 = 50 first, leaving 0; the remaining
// 50 goes to 2008's 60, which leaves 10; 2008's 20 gets nothing. A year already covered beyond its
// loss keeps −30 and passes the whole income on.
TEST(InvestLossCover, TheIncomeCoversTheOldestLossesFirstAndNeverNegatively)
{
    struct Case {
        const char* name;
        const char* income;
        QVector<InvestLossYear> years;
        QVector<const char*> cover;
        QVector<const char*> remaining;
    };
    const Case cases[] = {
        {"the worked example", "100", {year("80", "30"), year("60", "0"), year("20", "0"), year("0", "0"), year("0", "0")},
         {"50", "50", "0", "0", "0"}, {"0", "10", "20", "0", "0"}},
        {"no income covers nothing", "0", {year("80", "30"), year("60", "0")}, {"0", "0"}, {"50", "60"}},
        {"a loss of the year", "-40", {year("80", "30")}, {"0"}, {"50"}},
        {"income beyond every loss", "1000", {year("80", "30"), year("60", "0")}, {"50", "60"}, {"0", "0"}},
        {"a year covered beyond its loss gets no cover", "100", {year("20", "50"), year("60", "0")}, {"0", "60"},
         {"-30", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CoverInvestLosses fills thisCover and remaining in place, so each case works on a copy
        // of its years.
        QVector<InvestLossYear> years = c.years;
        CoverInvestLosses(M(c.income), years);
        for (int k = 0; k < years.size(); ++k) {
            EXPECT_EQ(years[k].thisCover, M(c.cover[k])) << "year " << k + 1;
            EXPECT_EQ(years[k].remaining, M(c.remaining[k])) << "year " << k + 1;
        }
    }
}

TEST_P(Investment, AnInvesteeStoresItsDifferencesAndRecomputesTheSupplementByYear)
{
    // 2011: the supplement holds 2006 … 2010; 2006 has no row, so no other
    // year's figures may move into its place.
    sql(QStringLiteral("delete from tSdsRtnsFB11BCZL where RtnsID = %1 and HisYear = 2006").arg(rtns));
    setLoss(2007, "80", "30");
    setLoss(2008, "60", "0");
    InvestmentList list;
    const ListChangeResult r = list.save(0, {{3001, "  宁波甲公司  "},
                                             {3002, "1000"},
                                             {3004, "1000"},
                                             {3005, "12.5"},
                                             {3006, "70"},
                                             {3007, "30"},
                                             {3008, "20"},
                                             {3009, "500"},
                                             {3010, "450"},
                                             {3011, "450"}});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    auto col = [&](const char* c) {
        return money(QStringLiteral("select %1 from tSdsRtnsFB11 where InvestID = %2").arg(QLatin1String(c)).arg(r.key));
    };
    EXPECT_EQ(value(QStringLiteral("select InvestCopName from tSdsRtnsFB11 where InvestID = %1").arg(r.key)).toString(),
              QStringLiteral("宁波甲公司"));
    // The fields given here are 3006 = 70, 3009 = 500 and 3010 = 450.
    EXPECT_EQ(col("AccEquityGains"), M("120"));  // 70 + (500 − 450)
    EXPECT_EQ(col("AccTaxGainDiffer"), M("20")); // 70 − 30 − 20
    EXPECT_EQ(col("AccTransGainsLost"), M("50"));
    EXPECT_EQ(col("TaxTransGainsLost"), M("50"));
    EXPECT_EQ(col("AccTaxLossDiffer"), M("0"));
    EXPECT_EQ(mitem(QStringLiteral("1101")), M("20")); // the actions of "11" ran
    EXPECT_FALSE(stamp().isEmpty());                    // with the return stamped

    // I = 30 + 20 + 50 = 100 covers 50 of 2007 and 50 of 2008.
    EXPECT_EQ(loss(2007, "ThisCoverAmount"), M("50"));
    EXPECT_EQ(loss(2007, "ThereAfterToCover"), M("0"));
    EXPECT_EQ(loss(2008, "ThisCoverAmount"), M("50"));
    EXPECT_EQ(loss(2008, "ThereAfterToCover"), M("10"));
    EXPECT_EQ(loss(2007, "HisCarryedOver"), M("80"));
    // Four rows remain, so the recompute does not recreate 2006's deleted row.
    EXPECT_EQ(value(QStringLiteral("select count(*) from tSdsRtnsFB11BCZL where RtnsID = %1").arg(rtns)).toInt(), 4);

    // Deleting the investee takes the cover back; a second delete finds nothing.
    ASSERT_TRUE(list.remove(r.key).deleted);
    // The cover returns to 0, and 2008's ThereAfterToCover goes back to 60 − 0 = 60.
    EXPECT_EQ(loss(2007, "ThisCoverAmount"), M("0"));
    EXPECT_EQ(loss(2008, "ThereAfterToCover"), M("60"));
    // Removing a key that is already gone is not an error; it only reports that nothing was
    // deleted.
    const ListChangeResult again = list.remove(r.key);
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.deleted);
}

TEST_P(Investment, RefusalsChangeNothing)
{
    InvestmentList list;
    // The key of a deleted row is kept so that a later update of it can be tried.
    const int gone = list.save(0, {{3001, "gone"}}).key;
    ASSERT_TRUE(list.remove(gone).deleted);
    // The list is filled to its limit directly in SQL, so the add through the list must be
    // refused.
    for (int i = 0; i < kListRowLimit; ++i)
        sql(QStringLiteral("insert into tSdsRtnsFB11 (RtnsID, InvestCopName) values (%1, '企业%2')").arg(rtns).arg(i));
    // Each case gives a key, the fields and the expected message. The rows() snapshot is passed so
    // that the tables can be compared before and after each refusal.
    expectRefusals(list,
                   {
                       {"a blank name", 0, {{3001, "   "}, {3002, "10"}}, QString::fromUtf16(kEnterInvesteeName)},
                       {"a 51st investee", 0, {{3001, "宁波乙公司"}}, QString::fromUtf16(kInvestmentRowLimit)},
                       {"the update of a row deleted meanwhile", gone, {{3001, "宁波乙公司"}}, QString::fromUtf16(kListSaveFailed)},
                   },
                   [this] { return rows(); });
    // With the list full, HasRoom reports that there is no room left.
    EXPECT_FALSE(InvestmentList::HasRoom());
}

TEST_P(Investment, ClosingAfterTheLastInvesteeWentLeavesTheItemOpen)
{
    const QString item = QStringLiteral("11-201");
    InvestmentList list;
    const int key = list.save(0, {{3001, "宁波甲公司"}}).key;
    ASSERT_TRUE(list.remove(key).deleted);
    // Closing after the last investee is deleted leaves isOver at 0; with one investee saved, the
    // same close sets it.
    ASSERT_TRUE(list.close(item));
    EXPECT_EQ(isOver(item), 0);

    list.save(0, {{3001, "宁波甲公司"}});
    ASSERT_TRUE(list.close(item));
    EXPECT_NE(isOver(item), 0);
}

// Two workstations with the list open: a change or a deletion of a row over
// the other's change is refused (nothing lands) until forced; adding a row,
// and one workstation's own changes one after another, are not refused.
TEST_P(Investment, AChangeOverAnotherWorkstationsIsRefusedUntilForced)
{
    const QString item = QStringLiteral("11-201");
    // Two lists are made for the same item, standing for two workstations.
    const auto a = ScheduleList::ForItem(item);
    const auto b = ScheduleList::ForItem(item);
    a->load();
    const ListChangeResult added = a->save(0, {{3001, "宁波甲公司"}});
    ASSERT_TRUE(added.ok) << added.message.toStdString();
    const int key = added.key;
    // A's change to the row it has just added is not refused.
    ASSERT_TRUE(a->save(key, {{3001, "宁波甲公司一"}}).ok) << "its own change";
    b->load();
    // B loads after a's change, so its own change goes through.
    ASSERT_TRUE(b->save(key, {{3001, "宁波乙公司"}}).ok);

    const QString before = rows();
    // A loaded before b's change, so both a change and a deletion are refused with the item's
    // message, and rows() stays the same.
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "a deletion" : "a change");
        const ListChangeResult r = remove ? a->remove(key) : a->save(key, {{3001, "宁波丙公司"}});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.changedElsewhere);
        EXPECT_EQ(r.message, ListChangedElsewhereMessage(item));
        EXPECT_EQ(rows(), before);
    }
    EXPECT_TRUE(a->save(0, {{3001, "宁波丁公司"}}).ok) << "a new row overwrites nothing";
    EXPECT_TRUE(a->save(key, {{3001, "宁波丙公司"}}).changedElsewhere) << "the new row did not show the other's change";
    // Force lets a's change go through. Once force is off, a's delete succeeds, because the forced
    // save has brought a up to date.
    a->setForce(true);
    EXPECT_TRUE(a->save(key, {{3001, "宁波丙公司"}}).ok);
    a->setForce(false);
    EXPECT_TRUE(a->remove(key).deleted) << "after its forced change it has seen the list";
    EXPECT_TRUE(b->save(0, {{3001, "宁波戊公司"}}).ok);
}

SDS_ENGINE_SUITE(Investment);
