// Schedule 6 on the real store, both engines: the columns a row stores for
// the worked cases (every column read back), the presets of 修改 that save an
// unchanged row unchanged, the refusals that change nothing, and the layout
// by credit method.
#include "scheduletest.h"

#include "schedules/overseaslist.h"

using namespace sds;
using namespace sds::test;

namespace {

class Overseas : public ScheduleTest {
protected:
    void setMethod(int method) const
    {
        sql(QStringLiteral("update tSdsNsrxx set CreditMethodID = %1").arg(method));
    }
    // Every stored column of row `key`, in the order of kColumns.
    QVector<Money> stored(int key) const
    {
        QVector<Money> out;
        for (const char* c : kColumns)
            out << money(QStringLiteral("select %1 from tSdsRtnsFB6 where OverseasID = %2").arg(QLatin1String(c)).arg(key));
        return out;
    }
    QString rows() const { return rowsText(QStringLiteral("select * from tSdsRtnsFB6 order by OverseasID")); }

    static constexpr const char* kColumns[] = {
        "CreditTypeID",       "OverseasGains",    "OverseasTaxGains",  "MakeupPriorLoss",  "FreeTaxIncome",
        "BeforeMakeUpTaxIncome", "ReparableTerritoryLoss", "OutsideTaxable", "TaxRate",     "OverseasIncomeTax",
        "OverseasIncomeTaxCredits", "TaxCreditLimit", "ThisYearTaxCredit", "NoExceedLimitTax", "CreditPriorIncome",
        "FiveYearPaidNoCredit", "FixedRateCredit",
    };
};

OverseasEntry entry(int type, const char* taxGains, const char* credits = "0", const char* carried = "0",
                    const char* priorLoss = "0", const char* freeIncome = "0", const char* territory = "0")
{
    OverseasEntry e;
    e.creditType = type;
    e.nationCode = QStringLiteral("840");
    e.gains = M("800");
    e.taxGains = M(taxGains);
    e.priorLoss = M(priorLoss);
    e.freeIncome = M(freeIncome);
    e.territoryLoss = M(territory);
    e.credits = M(credits);
    e.carriedOver = M(carried);
    return e;
}

} // namespace

TEST_P(Overseas, EveryStoredColumnFollowsTheWorkedCases)
{
    struct Case {
        const char* name;
        int method;
        OverseasEntry entry;
        // CreditTypeID … FixedRateCredit as in kColumns
        QVector<const char*> expected;
    };
    const Case cases[] = {
        {"deductions beyond the income store 0 and cut the territory loss to 0", 1,
         entry(1, "100", "0", "0", "80", "50", "30"),
         {"1", "800", "100", "80", "50", "0", "0", "0", "0.25", "0", "0", "0", "0", "0", "0", "0", "0"}},
        {"a credit above the limit carries its excess and the whole carry-over", 1, entry(1, "1000", "300", "40"),
         {"1", "800", "1000", "0", "0", "1000", "0", "1000", "0.25", "250", "300", "250", "250", "0", "0", "90", "0"}},
        {"room below the limit takes the carry-over", 1, entry(1, "1000", "200", "40"),
         {"1", "800", "1000", "0", "0", "1000", "0", "1000", "0.25", "250", "200", "250", "200", "50", "40", "0", "0"}},
        {"the fixed rate credits half the tax and nothing per country", 2, entry(1, "1000", "300", "40"),
         {"1", "800", "1000", "0", "0", "1000", "0", "1000", "0.25", "250", "0", "0", "0", "0", "0", "0", "125"}},
        {"an indirect credit has no deductions and carries nothing", 1,
         entry(2, "1000", "200", "40", "100", "100", "0"),
         {"2", "800", "1000", "0", "0", "1000", "0", "1000", "0.25", "250", "200", "250", "200", "0", "0", "0", "0"}},
        {"the territory loss is cut down to the income before it", 1, entry(1, "500", "0", "0", "0", "0", "900"),
         {"1", "800", "500", "0", "0", "500", "500", "0", "0.25", "0", "0", "0", "0", "0", "0", "0", "0"}},
        {"cents round half away from zero, exactly", 2, entry(1, "100.02"),
         {"1", "800", "100.02", "0", "0", "100.02", "0", "100.02", "0.25", "25.01", "0", "0", "0", "0", "0", "0", "12.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMethod(c.method);
        OverseasList list;
        OverseasEntry e = c.entry;
        e.rate = DefaultOverseasRate();
        const ListChangeResult r = list.saveEntry(0, e);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        const QVector<Money> got = stored(r.key);
        for (int i = 0; i < int(std::size(kColumns)); ++i)
            EXPECT_EQ(got[i], M(c.expected[i])) << kColumns[i];
    }
    EXPECT_EQ(value(QStringLiteral("select NationName from tSdsRtnsFB6 order by OverseasID")).toString(), QStringLiteral("美国"));
    // The actions of "06" ran: the tax of every row is summed into M603.
    EXPECT_EQ(mitem(QStringLiteral("603")), M("1025.01"));
}

TEST_P(Overseas, ChangingARowWithItsPresetsKeepsItAndSwitchingToIndirectZeroesTheCarry)
{
    OverseasList list;
    OverseasEntry e = entry(1, "1000", "300", "40");
    e.rate = DefaultOverseasRate();
    const int key = list.saveEntry(0, e).key;
    const QString before = rows();

    ListFields fields;
    ASSERT_TRUE(list.presets(key, fields));
    EXPECT_EQ(fields.value(3011), QStringLiteral("40.00")); // not the 90 still unused, nor the 0 credited
    ASSERT_TRUE(list.save(key, fields).ok);
    EXPECT_EQ(rows(), before);

    fields[3001] = QStringLiteral("2");
    ASSERT_TRUE(list.save(key, fields).ok);
    const QVector<Money> got = stored(key);
    EXPECT_EQ(got[0], M("2"));
    EXPECT_EQ(got[13], M("0")); // NoExceedLimitTax
    EXPECT_EQ(got[14], M("0")); // CreditPriorIncome
    EXPECT_EQ(got[15], M("0"));  // FiveYearPaidNoCredit
}

TEST_P(Overseas, ARatePermitOfZeroGivesTheStandardRate)
{
    sql(QStringLiteral("update tSdsReturnsPermitItem set PermitAmount = 0 where PItemCode = '201' and RtnsID = %1").arg(rtns));
    EXPECT_EQ(DefaultOverseasRate(), M("0.25"));
    sql(QStringLiteral("update tSdsReturnsPermitItem set PermitAmount = 0.15 where PItemCode = '201' and RtnsID = %1").arg(rtns));
    EXPECT_EQ(DefaultOverseasRate(), M("0.15"));
    sql(QStringLiteral("delete from tSdsReturnsPermitItem where PItemCode = '201' and RtnsID = %1").arg(rtns));
    EXPECT_EQ(DefaultOverseasRate(), M("0.25"));
}

TEST_P(Overseas, RefusalsChangeNothing)
{
    OverseasList list;
    const QString base = QStringLiteral("1000");
    const int gone = list.save(0, {{3001, "1"}, {3002, "840"}, {3004, base}}).key;
    ASSERT_TRUE(list.remove(gone).deleted);
    for (int i = 0; i < kListRowLimit; ++i)
        sql(QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, CreditMethodID, CreditTypeID, NationCode, NationName) "
                           "values (%1, 1, 2, '392', '日本')").arg(rtns));
    expectRefusals(
        list,
        {
            {"no credit type", 0, {{3002, "840"}, {3004, base}}, QString::fromUtf16(kChooseCreditType)},
            {"a type that is none of the two", 0, {{3001, "3"}, {3002, "840"}}, QString::fromUtf16(kChooseCreditType)},
            {"no country", 0, {{3001, "1"}, {3004, base}}, QString::fromUtf16(kChooseNation)},
            {"a country the list does not know", 0, {{3001, "1"}, {3002, "999"}}, QString::fromUtf16(kChooseNation)},
            {"a 51st indirect credit", 0, {{3001, "2"}, {3002, "840"}}, QString::fromUtf16(kOverseasRowLimit)},
            {"an amount that is not one", 0, {{3001, "1"}, {3002, "840"}, {3004, "12a"}},
             QStringLiteral("“境外所得换算含税所得”不是金额，请输入数字（整数部分最多14位）。")},
            {"the update of a row deleted meanwhile", gone, {{3001, "1"}, {3002, "840"}}, QString::fromUtf16(kListSaveFailed)},
        },
        [this] { return rows(); });
    // A direct credit still has room.
    EXPECT_TRUE(list.save(0, {{3001, "1"}, {3002, "840"}}).ok);
}

TEST_P(Overseas, TheMethodDecidesTheTabAndTheHiddenColumns)
{
    for (int method : {1, 2}) {
        SCOPED_TRACE(method);
        const ListLayout l = OverseasList(method).layout();
        EXPECT_EQ(l.tab, method == 2 ? QStringLiteral("定率抵免") : QStringLiteral("分国不分项"));
        QStringList hidden, unsummed;
        for (const ListColumn& c : l.columns) {
            if (c.hidden)
                hidden << c.field;
            if (!c.summed)
                unsummed << c.field;
        }
        const QStringList expected = method == 2 ? QStringList{"OverseasIncomeTaxCredits", "TaxCreditLimit", "ThisYearTaxCredit",
                                                               "NoExceedLimitTax", "CreditPriorIncome", "FiveYearPaidNoCredit"}
                                                 : QStringList{"FixedRateCredit"};
        EXPECT_EQ(hidden, expected);
        EXPECT_EQ(unsummed, (QStringList{"CreditTypeName", "NationName", "TaxRate"}));
    }
    setMethod(0);
    EXPECT_EQ(ReadCreditMethod(), 1);
    sql(QStringLiteral("delete from tSdsNsrxx"));
    EXPECT_EQ(ReadCreditMethod(), 1);
}

SDS_ENGINE_SUITE(Overseas);
