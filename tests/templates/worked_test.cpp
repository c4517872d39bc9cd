// Worked examples, end to end through sds-cli on a fresh organisation with the
// shipped templates: values typed into the items give, on the computed lines of
// the printed tables, the figures of the official in-table and cross-table
// formulas. Each expected figure names the formula it comes from. A command
// that fails is a test failure: nothing here is skipped.
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace sds::test;

namespace {

struct Cell {
    const char* item;
    int row;
    int col;
    const char* value;
};

struct Line {
    const char* table; // ZB, FB1, ...
    int line;          // printed line
    int n;             // value column
    double expected;
    const char* why;   // the formula
};

class Cli {
public:
    Cli()
    {
        run({"init"});
        org_ = run({"org", "add", "--code", "W01", "--name", "示例企业"}).trimmed();
    }
    QString run(const QStringList& args)
    {
        const CliResult r = RunCli(dir_.path(), args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.out;
    }
    QString open(int type, int year, int period = 0)
    {
        QStringList a{"return", "open", "--org", org_, "--type", QString::number(type), "--year", QString::number(year)};
        if (period)
            a << "--period" << QString::number(period);
        return run(a).trimmed();
    }
    void set(const QString& rtns, const Cell& c)
    {
        run({"cell", "set", "--org", org_, "--return", rtns, "--item", c.item, "--row", QString::number(c.row), "--col",
             QString::number(c.col), "--value", c.value});
    }
    void actions(const QString& rtns, const char* item) { run({"actions", "--org", org_, "--return", rtns, "--item", item}); }
    void yj(const QString& rtns, const char* item) { run({"yj", "calc", "--org", org_, "--return", rtns, "--item", item}); }
    // Each item saved as its form saves it: its cells, its cell rules, its table's actions (or the
    // prepayment calculations), in the order the items first appear.
    void save(const QString& rtns, const std::vector<Cell>& cells)
    {
        QStringList order;
        std::map<QString, QStringList> edits;
        for (const Cell& c : cells) {
            if (!edits.count(c.item))
                order << c.item;
            edits[c.item] << QStringLiteral("%1:%2=%3").arg(c.row).arg(c.col).arg(c.value);
        }
        for (const QString& item : order)
            run(QStringList{"item", "save", "--org", org_, "--return", rtns, "--item", item} + edits[item]);
    }
    QString sheet(const QString& rtns, const char* item)
    {
        return run({"sheet", "show", "--org", org_, "--return", rtns, "--item", item});
    }
    double query(const QString& sql)
    {
        const QStringList lines = run({"query", "--org", org_, sql}).split('\n', Qt::SkipEmptyParts);
        return lines.size() > 1 ? lines[1].toDouble() : qQNaN();
    }
    double line(const QString& rtns, const Line& l)
    {
        static const std::map<QString, int> header{{"ZB", 5}, {"FB1", 4}, {"FB2", 4}, {"FB3", 5}, {"FB4", 7}, {"FB5", 4},
                                                   {"FB8", 4}, {"FB9", 7}, {"FB10", 5}, {"YJ", 5}};
        return query(QStringLiteral("select v%1 from tSdsRtns%2 where RtnsID=%3 and CRow=%4")
                         .arg(l.n).arg(l.table).arg(rtns).arg(l.line + header.at(l.table)));
    }
    void expect(const QString& rtns, const std::vector<Line>& lines, const char* what = "")
    {
        for (const Line& l : lines)
            EXPECT_DOUBLE_EQ(line(rtns, l), l.expected)
                << what << l.table << " line " << l.line << " col " << l.n << ": " << l.why;
    }

private:
    QTemporaryDir dir_;
    QString org_;
};

// The annual example: the values typed, by item.
const std::vector<Cell> kAnnualCells = {
    // schedule 1: sales of goods, services, material sales, deemed sales, fines and grants received
    {"01-201", 2, 2, "10000000"}, {"01-201", 3, 2, "500000"}, {"01-202", 2, 2, "200000"}, {"01-203", 2, 2, "100000"},
    {"01-204", 6, 2, "30000"}, {"01-204", 8, 2, "50000"},
    // schedule 2: costs, deemed-sale cost, fines and donations paid, period expenses
    {"02-201", 2, 2, "6000000"}, {"02-201", 3, 2, "300000"}, {"02-202", 2, 2, "150000"}, {"02-203", 2, 2, "80000"},
    {"02-204", 6, 2, "20000"}, {"02-204", 8, 2, "200000"}, {"02-205", 2, 2, "1600000"}, {"02-205", 3, 2, "900000"},
    {"02-205", 4, 2, "50000"},
    // main table: taxes and surcharges, impairment, fair-value gain, investment income; tax prepaid
    // (line 34) and the head office's share of it (line 35, a "其中" line)
    {"00-201", 2, 2, "120000"}, {"00-201", 3, 2, "35000"}, {"00-201", 4, 2, "10000"}, {"00-201", 5, 2, "60000"},
    {"00-202", 2, 2, "200000"}, {"00-202", 3, 2, "50000"},
    // schedule 3: non-taxable income; wages, welfare, education, union dues, advertising, entertainment,
    // donations, fines, supplementary insurance (book amounts; wages also their tax amount)
    {"03-201", 9, 2, "50000"},
    {"03-202", 2, 2, "1000000"}, {"03-202", 2, 3, "1000000"}, {"03-202", 3, 2, "160000"}, {"03-202", 4, 2, "30000"},
    {"03-202", 5, 2, "15000"}, {"03-202", 6, 2, "1400000"}, {"03-202", 7, 2, "100000"}, {"03-202", 8, 2, "200000"},
    {"03-202", 11, 2, "20000"}, {"03-202", 15, 2, "60000"},
    // schedule 8: advertising carried over from earlier years
    {"08-201", 10, 2, "100000"},
    // schedule 5: treasury-bond interest (line 2), reduced income (line 7), research and development (line 10),
    // exempt income from growing vegetables (line 16), reduced from flowers (line 26), technology transfer
    // (line 31), a transitional relief (line 37), a venture-capital deduction (line 39), an environmental
    // equipment credit (line 41)
    {"05-201", 2, 2, "30000"}, {"05-202", 2, 2, "40000"}, {"05-203", 2, 2, "200000"}, {"05-204", 3, 2, "25000"},
    {"05-204", 13, 2, "15000"}, {"05-204", 18, 2, "20000"}, {"05-205", 3, 2, "10000"}, {"05-206", 2, 2, "70000"},
    {"05-207", 2, 2, "20000"},
    // schedule 9: machinery, book value 3,000,000 over 10 years, tax over 12 years
    {"09-201", 5, 2, "3000000"}, {"09-201", 5, 3, "3000000"}, {"09-201", 5, 4, "10"}, {"09-201", 5, 5, "12"},
    {"09-201", 5, 6, "300000"}, {"09-201", 5, 7, "250000"},
    // schedule 10: bad-debt provision, opening 20,000, reversed 5,000, provided 40,000, closing 55,000
    {"10-201-3001", 2, 2, "20000"}, {"10-201-3001", 3, 2, "5000"}, {"10-201-3001", 4, 2, "40000"},
    {"10-201-3001", 5, 2, "55000"},
    // schedule 4 (columns 2 to 6 are 2005 to 2009): a loss of 80,000 in 2005, never covered; a loss of
    // 300,000 in 2008, of which 100,000 was covered by the profit of 100,000 in 2009
    {"04-201", 2, 2, "-80000"}, {"04-201", 2, 5, "-300000"}, {"04-201", 2, 6, "100000"}, {"04-201", 5, 5, "100000"},
};

// What they give: every line of the main table, and the totals and carried lines of the schedules.
const std::vector<Line> kAnnualLines = {
    // schedule 1
    {"FB1", 3, 1, 10500000, "schedule 1 line 3 = 4+5+6+7"},
    {"FB1", 8, 1, 200000, "line 8 = 9+10+11+12"},
    {"FB1", 2, 1, 10700000, "line 2 = 3+8"},
    {"FB1", 13, 1, 100000, "line 13 = 14+15+16"},
    {"FB1", 1, 1, 10800000, "line 1 = 2+13"},
    {"FB1", 17, 1, 80000, "line 17 = 18+…+26"},
    // schedule 2
    {"FB2", 2, 1, 6300000, "schedule 2 line 2 = 3+4+5+6"},
    {"FB2", 7, 1, 150000, "line 7 = 8+9+10+11"},
    {"FB2", 12, 1, 80000, "line 12 = 13+14+15"},
    {"FB2", 1, 1, 6530000, "line 1 = 2+7+12"},
    {"FB2", 16, 1, 220000, "line 16 = 17+…+24"},
    {"FB2", 25, 1, 2550000, "line 25 = 26+27+28"},
    // main table, profit
    {"ZB", 1, 1, 10700000, "main line 1 = schedule 1 line 2"},
    {"ZB", 2, 1, 6450000, "line 2 = schedule 2 lines 2+7"},
    {"ZB", 3, 1, 120000, "line 3 as typed"},
    {"ZB", 4, 1, 1600000, "line 4 = schedule 2 line 26"},
    {"ZB", 5, 1, 900000, "line 5 = schedule 2 line 27"},
    {"ZB", 6, 1, 50000, "line 6 = schedule 2 line 28"},
    {"ZB", 7, 1, 35000, "line 7 as typed"},
    {"ZB", 8, 1, 10000, "line 8 as typed"},
    {"ZB", 9, 1, 60000, "line 9 as typed"},
    {"ZB", 10, 1, 1615000, "line 10 = 1-2-3-4-5-6-7+8+9"},
    {"ZB", 11, 1, 80000, "line 11 = schedule 1 line 17"},
    {"ZB", 12, 1, 220000, "line 12 = schedule 2 line 16"},
    {"ZB", 13, 1, 1475000, "line 13 = 10+11-12"},
    // schedule 8
    {"FB8", 3, 1, 1400000, "schedule 8 line 3 = 1-2"},
    {"FB8", 4, 1, 10800000, "line 4 = schedule 1 line 1"},
    {"FB8", 5, 1, 0.15, "line 5 = the rate of the tax standards (15 %)"},
    {"FB8", 6, 1, 1620000, "line 6 = 4×5"},
    {"FB8", 7, 1, 0, "line 7 = line 2 when 3 ≤ 6"},
    {"FB8", 8, 1, 0, "line 8 = 0 when 3 ≤ 6"},
    {"FB8", 10, 1, 100000, "line 10 = min(6-3, 9) when 3 < 6"},
    {"FB8", 11, 1, 0, "line 11 = 8+9-10"},
    // schedule 5, income side
    {"FB5", 1, 1, 30000, "schedule 5 line 1 = 2+3+4+5"},
    {"FB5", 6, 1, 40000, "line 6 = 7+8"},
    {"FB5", 9, 1, 200000, "line 9 = 10+11+12+13"},
    {"FB5", 15, 1, 25000, "line 15 = 16+…+24"},
    {"FB5", 25, 1, 15000, "line 25 = 26+27+28"},
    {"FB5", 14, 1, 60000, "line 14 = 15+25+29+30+31+32"},
    {"FB5", 39, 1, 70000, "line 39 as typed"},
    // schedule 9
    {"FB9", 3, 7, 50000, "schedule 9 col 7 = col 5 − col 6"},
    {"FB9", 1, 5, 300000, "line 1 = 2+3+4+5+6"},
    {"FB9", 1, 6, 250000, "line 1 = 2+3+4+5+6"},
    {"FB9", 1, 7, 50000, "line 1 col 7 = col 5 − col 6"},
    {"FB9", 18, 7, 50000, "line 18 = 1+7+10+15+16+17"},
    // schedule 10
    {"FB10", 1, 5, 35000, "schedule 10 col 5 = col 3 − col 2"},
    {"FB10", 17, 1, 20000, "line 17 = 1+2+4+…+16"},
    {"FB10", 17, 2, 5000, "line 17 = 1+2+4+…+16"},
    {"FB10", 17, 3, 40000, "line 17 = 1+2+4+…+16"},
    {"FB10", 17, 4, 55000, "line 17 = 1+2+4+…+16"},
    {"FB10", 17, 5, 35000, "line 17 col 5 = col 3 − col 2"},
    // schedule 3
    {"FB3", 2, 3, 100000, "schedule 3 line 2 col 3 = schedule 1 line 13"},
    {"FB3", 14, 4, 50000, "line 14 col 4 = book − tax of non-taxable income"},
    {"FB3", 15, 4, 30000, "line 15 col 4 = schedule 5 line 1"},
    {"FB3", 16, 4, 40000, "line 16 col 4 = schedule 5 line 6"},
    {"FB3", 17, 4, 60000, "line 17 col 4 = schedule 5 line 14"},
    {"FB3", 18, 4, 70000, "line 18 col 4 = schedule 5 line 39"},
    {"FB3", 1, 3, 100000, "line 1 = 2+…+19"},
    {"FB3", 1, 4, 250000, "line 1 = 2+…+19"},
    {"FB3", 21, 4, 80000, "line 21 col 4 = schedule 2 line 12"},
    {"FB3", 23, 2, 140000, "welfare: min(160,000, 14 % of wages 1,000,000)"},
    {"FB3", 23, 3, 20000, "welfare: book − tax"},
    {"FB3", 24, 3, 5000, "education: 30,000 − 2.5 % of wages"},
    {"FB3", 25, 3, 0, "union dues: 15,000 within 2 % of wages"},
    {"FB3", 26, 2, 54000, "entertainment: min(60 % of 100,000, 5 ‰ of (10,700,000 + 100,000))"},
    {"FB3", 26, 3, 46000, "entertainment: book − tax"},
    {"FB3", 27, 3, 0, "line 27 col 3 = schedule 8 line 7"},
    {"FB3", 27, 4, 100000, "line 27 col 4 = schedule 8 line 10"},
    {"FB3", 28, 2, 177000, "donations: min(200,000, 12 % of main line 13)"},
    {"FB3", 28, 3, 23000, "donations: book − tax"},
    {"FB3", 31, 3, 20000, "fines are not deductible"},
    {"FB3", 35, 2, 60000, "supplementary insurance: min(60,000, 5 % + 5 % of wages)"},
    {"FB3", 39, 4, 200000, "line 39 col 4 = schedule 5 line 9"},
    {"FB3", 20, 3, 114000, "line 20 = 21+…+40"},
    {"FB3", 20, 4, 380000, "line 20 = 21+…+40"},
    {"FB3", 43, 3, 50000, "line 43 col 3 = schedule 9 line 1 col 7 when positive"},
    {"FB3", 41, 3, 50000, "line 41 = 42+…+50"},
    {"FB3", 41, 4, 0, "line 41 = 42+…+50"},
    {"FB3", 51, 3, 35000, "line 51 col 3 = schedule 10 line 17 col 5 when positive"},
    {"FB3", 55, 3, 299000, "line 55 = 1+20+41+51+52+53+54"},
    {"FB3", 55, 4, 630000, "line 55 = 1+20+41+51+52+53+54"},
    // main table, taxable income
    {"ZB", 14, 1, 299000, "main line 14 = schedule 3 line 55 col 3"},
    {"ZB", 15, 1, 630000, "line 15 = schedule 3 line 55 col 4"},
    {"ZB", 16, 1, 50000, "line 16 = schedule 3 line 14 col 4"},
    {"ZB", 17, 1, 30000, "line 17 = schedule 5 line 1"},
    {"ZB", 18, 1, 40000, "line 18 = schedule 5 line 6"},
    {"ZB", 19, 1, 60000, "line 19 = schedule 5 line 14"},
    {"ZB", 20, 1, 200000, "line 20 = schedule 5 line 9"},
    {"ZB", 21, 1, 70000, "line 21 = schedule 5 line 39"},
    {"ZB", 22, 1, 0, "line 22 = 0 when 13+14-15 ≥ 0 (and schedule 6 is empty)"},
    {"ZB", 23, 1, 1144000, "line 23 = 13+14-15+22"},
    // schedule 4
    {"FB4", 1, 1, 2005, "schedule 4 col 1: the years, 2005 (first year) …"},
    {"FB4", 6, 1, 2010, "… to 2010 (this year)"},
    {"FB4", 1, 4, -80000, "col 4 = 2+3"},
    {"FB4", 4, 4, -300000, "col 4 = 2+3"},
    {"FB4", 4, 9, 100000, "col 9 = 5+6+7+8"},
    {"FB4", 6, 2, 1144000, "line 6 col 2 = main line 23"},
    {"FB4", 6, 4, 1144000, "col 4 = 2+3"},
    {"FB4", 1, 10, 80000, "the oldest loss is covered first: 80,000 of 2005"},
    {"FB4", 4, 10, 200000, "then what is left of 2008 (300,000 − 100,000)"},
    {"FB4", 6, 10, 280000, "line 6 col 10 = lines 1…5 col 10, within line 6 col 4"},
    {"FB4", 4, 11, 0, "col 11: nothing of 2008 left to carry"},
    {"FB4", 7, 11, 0, "line 7 col 11 = lines 2…6 col 11"},
    // main table, tax
    {"ZB", 24, 1, 280000, "main line 24 = schedule 4 line 6 col 10"},
    {"ZB", 25, 1, 864000, "line 25 = 23-24"},
    {"ZB", 26, 1, 0.25, "line 26 = 25 %"},
    {"ZB", 27, 1, 216000, "line 27 = 25×26"},
    // schedule 5, reductions and credits
    {"FB5", 37, 1, 10000, "schedule 5 line 37: the largest reduction, within main line 27"},
    {"FB5", 33, 1, 10000, "line 33 = 34+35+36+37+38"},
    {"FB5", 41, 1, 20000, "line 41: the credit within the tax left (216,000 − 10,000)"},
    {"FB5", 40, 1, 20000, "line 40 = 41+42+43+44"},
    {"ZB", 28, 1, 10000, "main line 28 = schedule 5 line 33"},
    {"ZB", 29, 1, 20000, "line 29 = schedule 5 line 40"},
    {"ZB", 30, 1, 186000, "line 30 = 27-28-29"},
    {"ZB", 31, 1, 0, "line 31 = schedule 6 total col 10 (no overseas income)"},
    {"ZB", 32, 1, 0, "line 32 = schedule 6 credits (no overseas income)"},
    {"ZB", 33, 1, 186000, "line 33 = 30+31-32"},
    {"ZB", 34, 1, 200000, "line 34 as typed"},
    {"ZB", 35, 1, 50000, "line 35 as typed (其中: not part of line 40)"},
    {"ZB", 36, 1, 0, "line 36 as typed"},
    {"ZB", 37, 1, 0, "line 37 as typed"},
    {"ZB", 38, 1, 0, "line 38 as typed"},
    {"ZB", 39, 1, 0, "line 39 as typed"},
    {"ZB", 40, 1, -14000, "line 40 = 33-34: a refund"},
};

void CheckAnnual(Cli& cli, const QString& r)
{
    cli.expect(r, kAnnualLines);
    // The navigator's figures read rows 18, 30 and 45 of the main table: profit, taxable income, tax to pay.
    EXPECT_DOUBLE_EQ(cli.query("select v1 from tSdsRtnsZB where RtnsID=" + r + " and CRow=18"), 1475000);
    EXPECT_DOUBLE_EQ(cli.query("select v1 from tSdsRtnsZB where RtnsID=" + r + " and CRow=30"), 864000);
    EXPECT_DOUBLE_EQ(cli.query("select v1 from tSdsRtnsZB where RtnsID=" + r + " and CRow=45"), -14000);
}

// A small annual example: the cells set with their cell rules, then the actions of `item`.
void SmallExample(const std::vector<Cell>& cells, const char* item, const std::vector<Line>& lines)
{
    Cli cli;
    const QString r = cli.open(1, 2011);
    for (const Cell& c : cells)
        cli.set(r, c);
    cli.actions(r, item);
    cli.expect(r, lines);
}

} // namespace

TEST(WorkedExample, AnnualReturnThroughCellRulesAndActions)
{
    Cli cli;
    const QString r = cli.open(1, 2010);
    for (const Cell& c : kAnnualCells)
        cli.set(r, c);
    cli.actions(r, "03");
    CheckAnnual(cli, r);
}

TEST(WorkedExample, AnnualReturnThroughItemSaves)
{
    Cli cli;
    const QString r = cli.open(1, 2010);
    cli.save(r, kAnnualCells);
    CheckAnnual(cli, r);
    // The sheets show what the rules computed: the welfare limit, the advertising carried over, this
    // year's income on the loss sheet.
    const QString deductions = cli.sheet(r, "03-202");
    EXPECT_TRUE(deductions.contains(QStringLiteral("\n3\t3\t140,000.00\t"))) << deductions.toStdString();
    EXPECT_TRUE(deductions.contains(QStringLiteral("\n6\t5\t100,000.00\t"))) << deductions.toStdString();
    const QString losses = cli.sheet(r, "04-201");
    EXPECT_TRUE(losses.contains(QStringLiteral("\n2\t7\t1,144,000.00\t"))) << losses.toStdString();
    // The investment-loss supplement loads without the show/hide step: none of its rows is hidden.
    const QString supplement = cli.sheet(r, "11-202");
    for (const QString& row : supplement.split('\n', Qt::SkipEmptyParts).mid(1))
        EXPECT_EQ(row.section('\t', 4, 4), QStringLiteral("0")) << row.toStdString();
}

TEST(WorkedExample, OneReductionIsKeptWithinTheTax)
{
    // Revenue 2,000,000, cost 1,700,000, a transitional relief of 10,000 (schedule 5 line 37).
    SmallExample({{"01-201", 2, 2, "2000000"}, {"02-201", 2, 2, "1700000"}, {"05-205", 3, 2, "10000"}}, "05",
                 {
                     {"ZB", 25, 1, 300000, "line 25 = 23-24 = 2,000,000 − 1,700,000"},
                     {"ZB", 27, 1, 75000, "line 27 = 25×26"},
                     {"FB5", 37, 1, 10000, "the largest reduction is kept, within line 27"},
                     {"FB5", 33, 1, 10000, "line 33 = 34+35+36+37+38"},
                     {"ZB", 28, 1, 10000, "main line 28 = schedule 5 line 33"},
                     {"ZB", 30, 1, 65000, "line 30 = 27-28-29"},
                 });
}

TEST(WorkedExample, VentureDeductionIsCutToTheIncome)
{
    // Income of 300,000 and a venture-capital deduction of 500,000 (schedule 5 line 39).
    SmallExample({{"01-201", 2, 2, "2000000"}, {"02-201", 2, 2, "1700000"}, {"05-206", 2, 2, "500000"}}, "05",
                 {
                     {"FB5", 39, 1, 300000, "schedule 5 line 39: the deduction taken, as main line 21 prints it"},
                     {"FB3", 18, 4, 300000, "schedule 3 line 18 col 4: the deduction cut so that main line 23 is not negative"},
                     {"ZB", 21, 1, 300000, "main line 21 = schedule 3 line 18 col 4"},
                     {"ZB", 15, 1, 300000, "line 15 = schedule 3 line 55 col 4"},
                     {"ZB", 23, 1, 0, "line 23 = 13+14-15+22"},
                     {"FB4", 6, 2, 0, "schedule 4 line 6 col 2 = main line 23: no loss to carry"},
                     {"ZB", 25, 1, 0, "line 25 = 23-24"},
                     {"ZB", 27, 1, 0, "line 27 = 25×26"},
                 });
}

TEST(WorkedExample, VentureDeductionCutOnceGrowsBackWithTheIncome)
{
    // The deduction of 400,000 typed on an income of 300,000 is cut to 300,000; when the income grows to
    // 500,000 the whole deduction is taken, on the three lines that print it.
    Cli cli;
    const QString r = cli.open(1, 2011);
    cli.save(r, {{"01-201", 2, 2, "2000000"}, {"02-201", 2, 2, "1700000"}, {"05-206", 2, 2, "400000"}});
    cli.expect(r, {{"FB5", 39, 1, 300000, "schedule 5 line 39 cut with main line 21"},
                   {"ZB", 21, 1, 300000, "main line 21 = schedule 3 line 18 col 4"}});
    cli.save(r, {{"01-201", 2, 2, "2200000"}});
    cli.expect(r, {{"FB5", 39, 1, 400000, "schedule 5 line 39: the deduction as typed, now within the income"},
                   {"FB3", 18, 4, 400000, "schedule 3 line 18 col 4 = schedule 5 line 39"},
                   {"ZB", 21, 1, 400000, "main line 21 = schedule 3 line 18 col 4"},
                   {"ZB", 23, 1, 100000, "line 23 = 13+14-15+22 = 500,000 − 400,000"}});
}

TEST(WorkedExample, QuarterlyLossLargerThanTheProfit)
{
    // A year-to-date profit of 4,000 and a loss of earlier years of 7,000: the loss covers 4,000 of it,
    // the actual profit (line 9) is 0 and so is the tax, in both columns of the first quarter.
    Cli cli;
    const QString q1 = cli.open(2, 2016, 1);
    cli.save(q1, {{"99-201", 4, 2, "4000"}, {"99-201", 8, 2, "7000"}});
    for (int n : {1, 2})
        cli.expect(q1, {{"YJ", 8, n, 4000, "line 8: the loss covers at most the profit"},
                        {"YJ", 9, n, 0, "line 9 = 4+5-6-7-8, not below 0 on the loss's account"},
                        {"YJ", 11, n, 0, "line 11 = 9×10"},
                        {"YJ", 15, 2, 0, "line 15 = 11-12-13-14"},
                        {"YJ", 17, 2, 0, "line 17 = 15-16"}});
    // The sheet shows the same actual profit, and keeps the loss as typed.
    const QString sheet = cli.sheet(q1, "99-201");
    EXPECT_TRUE(sheet.contains(QStringLiteral("\n8\t2\t7,000.00\t"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("\n13\t2\t0.00\t"))) << sheet.toStdString();
    // In the second quarter the profit to date grows to 10,000: the rest of the loss is taken.
    const QString q2 = cli.open(2, 2016, 2);
    cli.save(q2, {{"99-201", 4, 2, "10000"}, {"99-201", 8, 2, "7000"}});
    cli.expect(q2, {{"YJ", 8, 2, 7000, "line 8 year to date: the whole loss"},
                    {"YJ", 9, 2, 3000, "line 9 = 10,000 − 7,000"},
                    {"YJ", 11, 2, 750, "line 11 = 9×10"},
                    {"YJ", 8, 1, 3000, "line 8 this quarter = 7,000 − 4,000"},
                    {"YJ", 9, 1, 3000, "line 9 this quarter = 3,000 − 0"},
                    {"YJ", 11, 1, 750, "line 11 this quarter = 750 − 0"}});
}

TEST(WorkedExample, QuarterlyPrepayment)
{
    Cli cli;
    // Year to date at the end of the first quarter: revenue, cost, profit, relief.
    const QString q1 = cli.open(2, 2015, 1);
    for (const Cell& c : {Cell{"99-201", 2, 2, "1000000"}, Cell{"99-201", 3, 2, "800000"}, Cell{"99-201", 4, 2, "100000"},
                          Cell{"99-201", 9, 2, "30000"}})
        cli.set(q1, c);
    cli.yj(q1, "99-201");
    cli.expect(q1,
               {
                   {"YJ", 2, 2, 1000000, "营业收入 year to date"},
                   {"YJ", 3, 2, 800000, "营业成本 year to date"},
                   {"YJ", 4, 2, 100000, "利润总额 year to date"},
                   {"YJ", 9, 2, 100000, "line 9 = 4+5-6-7-8"},
                   {"YJ", 10, 2, 0.25, "the rate"},
                   {"YJ", 11, 2, 25000, "line 11 = 9×10"},
                   {"YJ", 12, 2, 25000, "the relief 30,000 is capped at the tax"},
                   {"YJ", 13, 2, 0, "nothing prepaid yet"},
                   {"YJ", 15, 2, 0, "line 15 = 11-12-13-14, not below 0"},
                   {"YJ", 17, 2, 0, "line 17 = 15-16"},
                   {"YJ", 2, 1, 1000000, "first quarter: this period = year to date"},
                   {"YJ", 9, 1, 100000, "first quarter: this period = year to date"},
                   {"YJ", 12, 1, 25000, "first quarter: this period = year to date"},
               },
               "Q1 ");

    // Second quarter, saved as the prepayment form saves: the year to date grows; special business
    // income, non-taxable income, a loss of earlier years and an overpayment of earlier years.
    const QString q2 = cli.open(2, 2015, 2);
    cli.save(q2, {{"99-201", 2, 2, "2500000"}, {"99-201", 3, 2, "2000000"}, {"99-201", 4, 2, "300000"},
                  {"99-201", 5, 2, "10000"}, {"99-201", 6, 2, "20000"}, {"99-201", 8, 2, "30000"},
                  {"99-201", 9, 2, "30000"}, {"99-201", 10, 2, "0"}, {"99-201", 12, 2, "5000"}});
    cli.expect(q2,
               {
                   {"YJ", 5, 2, 10000, "特定业务计算的应纳税所得额 year to date"},
                   {"YJ", 6, 2, 20000, "不征税收入 year to date"},
                   {"YJ", 8, 2, 30000, "弥补以前年度亏损 year to date"},
                   {"YJ", 9, 2, 260000, "line 9 = 4+5-6-7-8 = 300,000 + 10,000 − 20,000 − 0 − 30,000"},
                   {"YJ", 11, 2, 65000, "line 11 = 9×10"},
                   {"YJ", 12, 2, 30000, "relief within the tax"},
                   {"YJ", 15, 2, 35000, "line 15 = 11-12-13-14"},
                   {"YJ", 16, 2, 5000, "overpayment of earlier years as typed"},
                   {"YJ", 17, 2, 30000, "line 17 = 15-16"},
                   {"YJ", 2, 1, 1500000, "this quarter = year to date − first quarter"},
                   {"YJ", 4, 1, 200000, "this quarter = 300,000 − 100,000"},
                   {"YJ", 9, 1, 160000, "this quarter = 260,000 − 100,000"},
                   {"YJ", 11, 1, 40000, "this quarter = 65,000 − 25,000"},
                   {"YJ", 12, 1, 5000, "this quarter = 30,000 − 25,000"},
               },
               "Q2 ");
}
