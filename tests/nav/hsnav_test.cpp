// The annual navigator's model: items on their tiles, the values of done
// items (two on tile 03), the notices of empty tiles, items that left the
// return, the texts of the left panel, and the fill due at the first show.
#include "../engine/enginetest.h"

#include "nav/hsnav.h"
#include "nav/navopen.h"
#include "nav/tiles.h"

using namespace sds;
using namespace sds::test;

namespace {

class HsNavTest : public EngineTest {
protected:
    void setItem(const QString& code, bool shown, bool done) const
    {
        sql(QStringLiteral("update tSdsReturnsItem set IsShow = %1, IsOver = %2 where RtnsID = %3 and ItemCode = '%4'")
                .arg(shown ? -1 : 0).arg(done ? -1 : 0).arg(rtns).arg(code));
    }
    static QStringList codes(const HsNavModel& m, int tile)
    {
        QStringList out;
        for (const NavItem& i : m.tileItems(tile))
            out << i.code;
        return out;
    }
    static const sds::NavLabel* label(const QVector<sds::NavLabel>& labels, const QString& name)
    {
        for (const sds::NavLabel& l : labels)
            if (l.name == name)
                return &l;
        return nullptr;
    }
};

} // namespace

TEST_P(HsNavTest, ItemsGoToTheirTilesAndDoneItemsShowTheirValue)
{
    setItem(QStringLiteral("01-201"), true, true);
    setItem(QStringLiteral("01-202"), false, false);
    setCell(QStringLiteral("01-201"), 2, 2, M("1234.505"));
    HsNavModel m;
    m.Reload();
    EXPECT_EQ(codes(m, 1), (QStringList{"01-201", "01-202"}));
    EXPECT_EQ(codes(m, 3), QStringList{"03-202"});
    EXPECT_EQ(codes(m, 5), (QStringList{"05-205", "05-207"})) << "05-208 is not of type 2";
    EXPECT_EQ(codes(m, 10), QStringList{"10-201"});
    EXPECT_EQ(m.ItemShowNum(1), 1);
    EXPECT_EQ(m.visibleCount(1), 1);

    const QVector<sds::NavLabel> labels = HsNavLabels(m);
    const sds::NavLabel* v = label(labels, QStringLiteral("lbliv01_201"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, QStringLiteral("1234.51")) << "rounded to cents, halves away from zero";
    EXPECT_TRUE(v->visible);
    EXPECT_FALSE(label(labels, QStringLiteral("lbliv01_202"))) << "an open item shows no value";
    // Notices: every tile without a shown item, and 07 always (title and text only).
    EXPECT_FALSE(label(labels, QStringLiteral("lblNothing01_0")));
    ASSERT_TRUE(label(labels, QStringLiteral("lblNothing02_1")));
    EXPECT_EQ(label(labels, QStringLiteral("lblNothing02_1"))->text,
              QStringLiteral("   未找到成本费用明细表相关财务数据信息，已自动隐藏填写项目。"));
    EXPECT_TRUE(label(labels, QStringLiteral("lblNothing07_1")));
    EXPECT_FALSE(label(labels, QStringLiteral("lblNothing07_2")));
    EXPECT_EQ(label(labels, QStringLiteral("lblSQ"))->text, QStringLiteral("2023年"));
    EXPECT_EQ(label(labels, QStringLiteral("lblRemainItemCount"))->text, QStringLiteral("4")) << "five shown, one done";

    // Hiding every item of schedule 1 brings its notice; showing one again removes it.
    setItem(QStringLiteral("01-201"), false, true);
    m.Reload();
    EXPECT_TRUE(label(HsNavLabels(m), QStringLiteral("lblNothing01_2")));
    const NavItem* hidden = m.find(QStringLiteral("01-201"));
    ASSERT_TRUE(hidden && hidden->value);
    EXPECT_FALSE(hidden->value->visible) << "a hidden done item keeps its value out of sight";
    setItem(QStringLiteral("01-201"), true, false);
    m.Reload();
    EXPECT_FALSE(label(HsNavLabels(m), QStringLiteral("lblNothing01_0")));
    EXPECT_FALSE(m.find(QStringLiteral("01-201"))->value) << "open again: the value goes";
}

TEST_P(HsNavTest, TileThreeShowsTheFirstAndTheSecondFigure)
{
    setItem(QStringLiteral("03-202"), true, true);
    setLine(QStringLiteral("tSdsRtnsZB"), 6, QStringLiteral("v1"), M("11"));
    setLine(QStringLiteral("tSdsRtnsZB"), 7, QStringLiteral("v1"), M("22"));
    auto figures = [&](std::initializer_list<const char*> statements) {
        sql(QStringLiteral("delete from tSdsMItemShowSQL where IconItemCode = '03-202'"));
        for (const char* s : statements)
            sql(QStringLiteral("insert into tSdsMItemShowSQL (IconItemCode, MItemSQLText) values ('03-202', %1)")
                    .arg(QuoteCode(QString::fromLatin1(s))));
        HsNavModel m;
        m.InitLabelButtons();
        return *m.find(QStringLiteral("03-202"))->value;
    };
    const char* first = "select v1 as MValue from tSdsRtnsZB where RtnsID=@RtnsID and CRow=6";
    NavItemValue v = figures({first, "select v1 as MValue from tSdsRtnsZB where RtnsID=@rtnsid and CRow in (6, 7) order by CRow"});
    EXPECT_EQ(v.first, M("11"));
    EXPECT_TRUE(v.hasSecond);
    EXPECT_EQ(v.second, M("22")) << "the second row of the second statement";
    v = figures({first, "select v1 as MValue from tSdsRtnsZB where RtnsID=@RTNSID and CRow=7"});
    EXPECT_EQ(v.second, M("22")) << "its only row when it has one";
    v = figures({first});
    EXPECT_FALSE(v.hasSecond);
    v = figures({first, "select nothing from nowhere", "select 99 as MValue"});
    EXPECT_EQ(v.first, M("11")) << "a failing statement ends the run with what was read";
    EXPECT_EQ(v.second, Money());
}

TEST_P(HsNavTest, ItemsThatLeftTheReturnAreHidden)
{
    HsNavModel m;
    m.Reload();
    ASSERT_TRUE(m.find(QStringLiteral("10-201"))->visible);
    sql(QStringLiteral("delete from tSdsReturnsItem where RtnsID = %1 and ItemCode like '10%'").arg(rtns));
    m.Reload();
    ASSERT_TRUE(m.find(QStringLiteral("10-201")));
    EXPECT_FALSE(m.find(QStringLiteral("10-201"))->visible);
    EXPECT_EQ(m.visibleCount(10), 0);
}

TEST_P(HsNavTest, TheFirstShowFillsWhatIsDueOnce)
{
    SetSessText(QString::fromLatin1(sv::OrgType), QStringLiteral("1"));
    EXPECT_EQ(FirstOpenFill(), NavFill::AutoFill);
    SetSessText(QString::fromLatin1(sv::OrgType), QStringLiteral("0"));
    EXPECT_EQ(FirstOpenFill(), NavFill::Modules);

    // Outside the ledger: the modules without evidence, and initialised.
    const NavOpenResult r = OpenReturnHeadless();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.fill, NavFill::Modules);
    EXPECT_EQ(value(QStringLiteral("select IsInit from tSdsReturns where RtnsID = %1").arg(rtns)).toInt(), -1);
    EXPECT_EQ(value(QStringLiteral("select IsShow from tSdsReturnsItem where RtnsID = %1 and ItemCode = '01-202'").arg(rtns)).toInt(), -1);
    EXPECT_EQ(FirstOpenFill(), NavFill::None);
    SetSessText(QString::fromLatin1(sv::OrgType), QStringLiteral("1"));
    EXPECT_EQ(FirstOpenFill(), NavFill::None) << "an initialised return is not filled again";
}

TEST(NavTexts, AccountSetNamesFromThirteenCharactersAreCut)
{
    EXPECT_EQ(NavAccountSetText(QStringLiteral("一二三四五六七八九十一二")), QStringLiteral("一二三四五六七八九十一二"));
    EXPECT_EQ(NavAccountSetText(QStringLiteral("一二三四五六七八九十一二三")), QStringLiteral("一二三四五六七八九十一二..."));
    EXPECT_EQ(NavPeriodText(2025), QStringLiteral("2025年"));
}

TEST(NavTexts, EveryItemOpensTheFormOfItsTable)
{
    const struct {
        const char* item;
        const char* command;
    } cases[] = {{"00-101", "2003"}, {"01-201", "2004"}, {"03-202", "2006"}, {"06-201", "2009"}, {"07-201", ""},
                 {"08-201", "2010"}, {"11-202", "2013"}, {"98-201", "2014"}, {"99-201", "2014"}, {"12-201", ""}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(NavItemCommand(QString::fromLatin1(c.item)), QString::fromLatin1(c.command)) << c.item;
}

SDS_ENGINE_SUITE(HsNavTest);
