// sds-cli entry open, entry pane and entry smallnew on the demonstration
// organisation: what they print, that a save lands, and their exits: 2 for a
// malformed step or option, 1 (nothing saved) for a row the list does not
// show, a cell outside the sheet or a refused entry.
#include "entrytest.h"

using namespace sds;
using namespace sds::test;

namespace {

// Every command runs as its own sds-cli process against this test's copy of the seeded home, so a
// save made by one test never shows in another.
class EntryCliTest : public EntryTest {
protected:
    CliResult cli(const QStringList& args) { return RunCli(home->path(), args); }
    QStringList base(const char* command) const
    {
        // Each command names the fixture's organisation and the return SetUp made current, the
        // annual return of 2025, so the CLI writes where cell() and value() read.
        return {QStringLiteral("entry"), QString::fromLatin1(command), QStringLiteral("--org"), QString::number(org),
                QStringLiteral("--return"), QString::number(rtns)};
    }
    // Only output rows of exactly two fields count as key and value pairs, and the first row with
    // the key wins.
    static QString pair(const CliResult& r, const QString& key)
    {
        for (const QStringList& row : r.rows())
            if (row.size() == 2 && row[0] == key)
                return row[1];
        // A key that is absent fails every expectation, including one that expects an empty value
        // such as Edited after a save.
        return QStringLiteral("<missing>");
    }
};

} // namespace

TEST_F(EntryCliTest, OpenAndPanePrintWhatTheFormShowsAndSaveLands)
{
    const CliResult open = cli(base("open") + QStringList{"--form", "Relief", "--item", "05-205"});
    ASSERT_EQ(open.exitCode, 0) << open.err.toStdString();
    EXPECT_EQ(pair(open, "Caption"), QStringLiteral("附表5数据"));
    EXPECT_EQ(pair(open, "Title"), QStringLiteral("税收优惠明细表"));
    EXPECT_EQ(pair(open, "SmallNewButton"), QStringLiteral("1"));
    EXPECT_EQ(pair(open, "Tabs"), QStringLiteral("填报说明"));

    const CliResult pane = cli(base("pane") + QStringList{"--item", "03-202", "--cell", "2:2", "--save", "open:5502",
                                                         "tick:550204", "view:27", "next", "uncheck"});
    ASSERT_EQ(pane.exitCode, 0) << pane.err.toStdString();
    EXPECT_EQ(pair(pane, "Mode"), QStringLiteral("J"));
    EXPECT_EQ(pair(pane, "Crumbs"), QStringLiteral("5502"));
    EXPECT_EQ(pair(pane, "Total"), QStringLiteral("119285.01")); // 134,140.14 less February's 14,855.13
    // An empty Edited means no edit is left pending, and the stored cell read below confirms the
    // save.
    EXPECT_EQ(pair(pane, "Edited"), QString()); // saved
    EXPECT_EQ(cell(QStringLiteral("03-202"), 2, 2), M("119285.01"));

    // Without --save this call writes nothing; --show voucher prints the voucher list instead of
    // the key and value pairs.
    const CliResult voucher = cli(base("pane") + QStringList{"--item", "03-202", "--cell", "2:2", "--show", "voucher",
                                                            "open:5502", "row:550204", "view:27"});
    ASSERT_EQ(voucher.exitCode, 0) << voucher.err.toStdString();
    const auto rows = voucher.rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1].value(6), QStringLiteral("1")); // line 27 is current
    // The last of the four rows is the totals row, with 8631.78 in its fifth and sixth fields.
    EXPECT_EQ(rows[3], (QStringList{"合计：", "", "", "", "8631.78", "8631.78", ""}));
}

TEST_F(EntryCliTest, MalformedStepsExitTwoAndRowsOrCellsNotThereExitOneSavingNothing)
{
    // Most cases append one bad part to this otherwise valid command, so the exit comes from that
    // part alone.
    const QStringList pane = base("pane") + QStringList{"--item", "03-202", "--cell", "2:2"};
    const struct {
        const char* name;
        QStringList args;
        int exit;
    } cases[] = {
        {"a step without its code", pane + QStringList{"tick"}, 2},
        {"no such step", pane + QStringList{"jump"}, 2},
        {"a viewer step with no viewer", pane + QStringList{"next"}, 2},
        {"an unknown form", pane + QStringList{"--form", "Loss"}, 2},
        {"a malformed cell", base("pane") + QStringList{"--item", "03-202", "--cell", "2-2"}, 2},
        {"a row the list does not show", pane + QStringList{"--save", "tick:5501", "tick:550204"}, 1},
        {"a line the list does not show", pane + QStringList{"--save", "tick:5501", "vtick:999999"}, 1},
        {"a cell outside the sheet", pane + QStringList{"--save", "tick:5501", "cell:99:2"}, 1},
        {"an item no entry form lists", base("pane") + QStringList{"--item", "04-201", "--cell", "2:2"}, 1},
        {"a headcount that is no whole number", base("smallnew") + QStringList{"--small", "1", "--people", "8.5", "--press", "ok"}, 1},
        {"a yes-no answer that is neither", base("smallnew") + QStringList{"--small", "2"}, 2},
    };
    // All cases share one home, so the checks after the loop show that no case stored anything,
    // whatever order they ran in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << r.err.toStdString();
        // Every failure, whether it exits 1 or 2, starts its error text with the "sds-cli: "
        // prefix.
        EXPECT_TRUE(r.err.startsWith(QLatin1String("sds-cli: "))) << r.err.toStdString();
    }
    // An empty Money means no value was stored for row 2, column 2 of 03-202.
    EXPECT_EQ(cell(QStringLiteral("03-202"), 2, 2), Money());
    // Holds even though the case with a headcount of 8.5 pressed ok.
    EXPECT_EQ(value(QStringLiteral("select IsSmallCop from tSdsSmallNewPrefer where RtnsID = %1").arg(rtns)).toInt(), 0);
}

TEST_F(EntryCliTest, SmallNewPrintsTheVerdictsAndStoresOnOk)
{
    // The answers are given as options, and only --press ok stores them.
    const CliResult r = cli(base("smallnew") + QStringList{"--small", "1", "--forbid", "0", "--trade", "1", "--people",
                                                           "90", "--assets", "20000000", "--high", "0", "--press", "ok"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(pair(r, "Details"), QStringLiteral("1"));
    EXPECT_EQ(pair(r, "PeopleLimit"), QStringLiteral("小于等于100人"));
    EXPECT_EQ(pair(r, "AssetLimit"), QStringLiteral("小于等于3000万"));
    EXPECT_EQ(pair(r, "SmallCaption"), QStringLiteral("小型微利企业减免税额:"));
    EXPECT_EQ(pair(r, "HighCaption"), QStringLiteral("不符合高新技术企业条件"));
    EXPECT_EQ(pair(r, "HighRate"), QStringLiteral("25% - 15%"));
    // The headcount of 90 is stored as given; the stored IsAllowSmall of -1 is the verdict these
    // answers produce.
    EXPECT_EQ(value(QStringLiteral("select AverPeoples from tSdsSmallNewPrefer where RtnsID = %1").arg(rtns)).toInt(), 90);
    EXPECT_EQ(value(QStringLiteral("select IsAllowSmall from tSdsSmallNewPrefer where RtnsID = %1").arg(rtns)).toInt(), -1);
}
