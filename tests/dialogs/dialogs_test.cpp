// The services behind the peripheral dialogs: the history's years and rows,
// the taxpayer record's checks and save (with the credit method's question),
// the tax standards' refusals and save, and the tax modules' save.
#include "../engine/enginetest.h"

#include "dialogs/copinfo.h"
#include "dialogs/history.h"
#include "dialogs/taxmodule.h"
#include "dialogs/taxstandard.h"

using namespace sds;
using namespace sds::test;

namespace {

// Each helper reads one value for the fixture's `org` or `rtns` through `value` or `money`, so a
// test can check what a dialog's save really stored rather than what it returned.
class DialogsTest : public EngineTest {
protected:
    // The column name is pasted into the SQL text as given, so callers pass fixed column names
    // only.
    QVariant nsrxx(const char* column) const
    {
        return value(QStringLiteral("select %1 from tSdsNsrxx where OrgID = %2").arg(QString::fromLatin1(column)).arg(org));
    }
    // Counts the current return's schedule-six rows, so a test can see whether a save deleted
    // them.
    int fb6Rows() const { return value(QStringLiteral("select count(*) from tSdsRtnsFB6 where RtnsID = %1").arg(rtns)).toInt(); }
    // Reads the stored rate of one permit item of the current return as Money; the code is quoted
    // into the SQL text.
    Money permit(const char* code) const
    {
        return money(QStringLiteral("select PermitAmount from tSdsReturnsPermitItem where RtnsID = %1 and PItemCode = '%2'")
                         .arg(rtns).arg(QString::fromLatin1(code)));
    }
};

} // namespace

// The number is checked after trimming: blanks alone pass as empty, and a kept number is stored
// and put into the session trimmed.
TEST_P(DialogsTest, TheTaxpayerNumberIsEmptyOrFifteenToTwentyCharacters)
{
    struct Case {
        const char* name;
        const char* number;
        bool ok;
    };
    // The cases sit on both sides of each bound: 14 and 21 characters are refused, 15 and 20 are
    // kept.
    const Case cases[] = {
        {"empty", "", true},
        {"blanks count as empty", "   ", true},
        {"14 characters", "33020100000000", false},
        {"15 characters", "330201000000001", true},
        {"20 characters", "33020100000000100000", true},
        {"21 characters", "330201000000001000001", false},
    };
    // Every case saves against this one loaded record, so each save compares the typed number with
    // the same old state.
    const CopInfo loaded = LoadCopInfo();
    ASSERT_TRUE(loaded.exists);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopInfo typed = loaded;
        typed.nsrsbh = QString::fromLatin1(c.number);
        // Only the number differs from the loaded record, so the question callback is passed
        // empty.
        const CopInfoSaveResult r = SaveCopInfo(loaded, typed, true, {});
        EXPECT_EQ(r.saved, c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.message, QString::fromUtf16(kTaxNoLengthMessage));
            // A refused save must leave the old number in the table, so the stored value must
            // differ from the typed one.
            EXPECT_NE(nsrxx("Nsrsbh").toString(), typed.nsrsbh) << "nothing stored";
        } else {
            EXPECT_EQ(nsrxx("Nsrsbh").toString(), typed.nsrsbh.trimmed());
            // A kept number also replaces the session's `sv::NSRSBH` value.
            EXPECT_EQ(SessText(QString::fromLatin1(sv::NSRSBH)), typed.nsrsbh.trimmed());
        }
    }
}

// A changed credit method asks through the callback; declining cancels the whole save, and consent
// stores it and deletes the return's schedule-six rows.
TEST_P(DialogsTest, ANewCreditMethodClearsScheduleSixOnlyWithConsent)
{
    // Two rows, so the count shows whether the save kept or deleted them.
    sql(QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, OverseasGains) values (%1, 100), (%1, 200)").arg(rtns));
    const CopInfo loaded = LoadCopInfo();
    CopInfo typed = loaded;
    // The stored method is 1 (checked below), so 2 is a change; the new name shows whether any
    // other field got stored.
    typed.creditMethod = 2;
    typed.nsrmc = QStringLiteral("新名称");
    int asked = 0;

    // The callback counts its calls and declines: one question, not saved, but `changed` still set
    // and no message.
    CopInfoSaveResult r = SaveCopInfo(loaded, typed, true, [&] { ++asked; return false; });
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(r.saved);
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.message.isEmpty()) << "the user said no: nothing to warn about";
    EXPECT_EQ(nsrxx("CreditMethodID").toInt(), 1);
    EXPECT_NE(nsrxx("Nsrmc").toString(), typed.nsrmc) << "nothing of the save is stored";
    EXPECT_EQ(fb6Rows(), 2);

    // Same edit, now with consent: both fields are stored and both schedule-six rows are gone.
    r = SaveCopInfo(loaded, typed, true, [&] { ++asked; return true; });
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(nsrxx("CreditMethodID").toInt(), 2);
    EXPECT_EQ(nsrxx("Nsrmc").toString(), typed.nsrmc);
    EXPECT_EQ(fb6Rows(), 0);

    // On a prepayment return the method is not asked for and not stored.
    CopInfo again = LoadCopInfo();
    // Passing false for a prepayment return: the switch back to 1 asks nothing (`asked` stays 2),
    // stores nothing and is not counted as a change.
    CopInfo back = again;
    back.creditMethod = 1;
    r = SaveCopInfo(again, back, false, [&] { ++asked; return true; });
    EXPECT_TRUE(r.saved);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(nsrxx("CreditMethodID").toInt(), 2);
}

// A bad rate in any field refuses the whole save, and the message names that field's label.
TEST_P(DialogsTest, BadRatesAreRefusedNamingTheFieldAndNothingIsStored)
{
    // Both 101 and 102 are compared with this amount afterwards, so the check on 102 relies on the
    // two starting equal.
    const Money before = permit("101");
    struct Case {
        const char* name;
        const char* text;
    };
    // "0.1400" fails only on length (six characters), and "0.1e2" because exponent notation is not
    // taken as a number.
    const Case cases[] = {{"empty", ""}, {"not a number", "abc"}, {"negative", "-0.1"}, {"above 1", "1.5"},
                          {"over five characters", "0.1400"}, {"a number with letters", "0.1e2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad rate comes after a good one for 102, so refusing must cancel fields already
        // checked, not only the bad one.
        const TaxStandardSaveResult r = SaveTaxStandards({{QStringLiteral("102"), QStringLiteral("0.02")},
                                                          {QStringLiteral("101"), QString::fromLatin1(c.text)}});
        EXPECT_FALSE(r.saved);
        EXPECT_TRUE(r.message.contains(QStringLiteral("“职工福利费计提比例”"))) << r.message.toStdString();
        EXPECT_EQ(permit("101"), before);
        EXPECT_EQ(permit("102"), before) << "a good field of the same save is not stored either";
    }
}

// A rate within a thousandth of the stored one is not written, yet the deduction item's rules and
// schedule 8's actions run on every save.
TEST_P(DialogsTest, RatesAreStoredFromAThousandthOnAndTheDeductionRulesRunAnyway)
{
    // The cell rule of 03-202 and the action of item 08 each add 1 to their own ZB line, so each
    // line shows whether its part ran.
    addCellRule(QStringLiteral("03-202"), 3, 3, 1, QStringLiteral("update tSdsRtnsZB set v1 = v1 + 1 where RtnsID = @RtnsID and CRow = 6"));
    addAction(QStringLiteral("08"), 1, QStringLiteral("T-08"), QStringLiteral("1"),
              QStringLiteral("update tSdsRtnsZB set v1 = v1 + 1 where RtnsID = @RtnsID and CRow = 7"));
    sql(QStringLiteral("update tSdsReturnsPermitItem set PermitAmount = 0.14 where RtnsID = %1 and PItemCode = '101'").arg(rtns));
    // 0.1405 − 0.14 = 0.0005, under a thousandth: `stored` is 0 and the amount stays 0.14.
    TaxStandardSaveResult r = SaveTaxStandards({{QStringLiteral("101"), QStringLiteral(".1405")}});
    ASSERT_TRUE(r.saved) << r.message.toStdString();
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(permit("101"), M("0.14")) << "less than a thousandth apart";
    EXPECT_EQ(line(QStringLiteral("tSdsRtnsZB"), 6), M("1")) << "the deduction item's rules still run";
    EXPECT_EQ(line(QStringLiteral("tSdsRtnsZB"), 7), M("1")) << "and the actions of schedule 8";

    // 0.141 − 0.14 = 0.001 is stored, so a difference of exactly a thousandth already counts;
    // `TaxRateText` shows rates with three decimals.
    r = SaveTaxStandards({{QStringLiteral("101"), QStringLiteral("0.141")}});
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(permit("101"), M("0.141"));
    EXPECT_EQ(TaxRateText(M("0.14")), QStringLiteral("0.140"));
}

TEST_P(DialogsTest, AModuleSwitchedOnShowsOnlyItemsWhoseReferencedModuleIsOn)
{
    // Module 2's item 01-202 needs module 1 (01-201).
    sql(QStringLiteral("update tSdsReturnsModule set IsCheck = 0 where RtnsID = %1").arg(rtns));
    // All modules off and items 01-20x hidden, so any shown item below was shown by the saves in
    // this test.
    sql(QStringLiteral("update tSdsReturnsItem set IsShow = 0 where RtnsID = %1 and ItemCode like '01-20%'").arg(rtns));
    // A shown item reads -1, since a nonzero flag is stored as -1.
    auto shown = [&](const char* item) {
        return value(QStringLiteral("select IsShow from tSdsReturnsItem where RtnsID = %1 and ItemCode = '%2'")
                         .arg(rtns).arg(QString::fromLatin1(item))).toInt();
    };
    // Module 2 changes, but its item 01-202 stays hidden while module 1 is off.
    TaxModuleSaveResult r = SaveTaxModules({{2, true}});
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(shown("01-202"), 0) << "its referenced module is off";

    // Entries are applied in order: module 2 ends on as it was, so only module 1 counts as
    // changed, and its item and that item's direct child are shown.
    r = SaveTaxModules({{1, true}, {2, false}, {2, true}});
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.changed, 1) << "switched off and on again: no change";
    EXPECT_EQ(shown("01-201"), -1);
    EXPECT_EQ(shown("01-201-1001"), -1) << "a direct child of the module's item";

    // Off then on again ends where it started: zero changes; an id with no module refuses the
    // save.
    r = SaveTaxModules({{2, false}, {2, true}});
    EXPECT_EQ(r.changed, 0);
    EXPECT_FALSE(SaveTaxModules({{99, true}}).saved) << "no such module";

    // Two modules load after the saves, the first one checked.
    const QVector<TaxModule> modules = LoadTaxModules();
    ASSERT_EQ(modules.size(), 2);
    EXPECT_TRUE(modules[0].checked);
    EXPECT_EQ(modules[1].name, QStringLiteral("投资"));
}

// `HistoryYears(2023)` gives the year and the five before it, newest first; `QueryHistory` lists
// the returns of one year only, with their table names.
TEST_P(DialogsTest, TheHistoryOffersSixYearsAndListsTheirReturns)
{
    EXPECT_EQ(HistoryYears(2023), (QVector<int>{2023, 2022, 2021, 2020, 2019, 2018}));
    const HistoryRows r = QueryHistory(2023);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(r.rows.recordCount(), 1);
    EXPECT_EQ(r.rows.value(0, QStringLiteral("RtnsID")).toInt(), rtns);
    EXPECT_EQ(r.rows.value(0, QStringLiteral("RptTableName")).toString(), QStringLiteral("年度申报表"));
    EXPECT_EQ(QueryHistory(2019).rows.recordCount(), 0);
}

SDS_ENGINE_SUITE(DialogsTest);
