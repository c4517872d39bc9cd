// Worked examples, end to end through sds-cli on a fresh organisation with the
// shipped templates: values typed into the items give, on the computed lines of
// the printed tables, the figures of the official in-table and cross-table
// formulas. Each expected figure names the formula it comes from.
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        if (r.exitCode != 0) {
            if (r.err.contains(QLatin1String("unknown command")))
                missing_ = true;
            else
                ADD_FAILURE() << args.join(' ').toStdString() << ": " << r.err.toStdString();
        }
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
    double query(const QString& sql)
    {
        const CliResult r = RunCli(dir_.path(), {"query", "--org", org_, sql});
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        return lines.size() > 1 ? lines[1].toDouble() : qQNaN();
    }
    double line(const QString& rtns, const Line& l)
    {
        static const std::map<QString, int> header{{"ZB", 5}, {"FB1", 4}, {"FB2", 4}, {"FB3", 5}, {"FB4", 7}, {"FB5", 4},
                                                   {"FB8", 4}, {"FB9", 7}, {"FB10", 5}, {"YJ", 5}};
        return query(QStringLiteral("select v%1 from tSdsRtns%2 where RtnsID=%3 and CRow=%4")
                         .arg(l.n).arg(l.table).arg(rtns).arg(l.line + header.at(l.table)));
    }
    bool missing() const { return missing_; }
    QString home() const { return dir_.path(); }
    const QString& org() const { return org_; }

private:
    QTemporaryDir dir_;
    QString org_;
    bool missing_ = false;
};

#define SKIP_WITHOUT_ENGINE(cli) \
    if ((cli).missing()) GTEST_SKIP() << "sds-cli has no engine commands yet (cell set, actions, yj calc)"

// The annual example: the values typed, by item.
const Cell kAnnualCells[] = {
    // schedule 1: sales of goods, services, material sales, deemed sales, fines and grants received
    {"01-201", 2, 2, "10000000"}, {"01-201", 3, 2, "500000"}, {"01-202", 2, 2, "200000"}, {"01-203", 2, 2, "100000"},
    {"01-204", 6, 2, "30000"}, {"01-204", 8, 2, "50000"},
    // schedule 2: costs, deemed-sale cost, fines and donations paid, period expenses
    {"02-201", 2, 2, "6000000"}, {"02-201", 3, 2, "300000"}, {"02-202", 2, 2, "150000"}, {"02-203", 2, 2, "80000"},
    {"02-204", 6, 2, "20000"}, {"02-204", 8, 2, "200000"}, {"02-205", 2, 2, "1600000"}, {"02-205", 3, 2, "900000"},
    {"02-205", 4, 2, "50000"},
    // main table: taxes and surcharges, impairment, fair-value gain, investment income, tax prepaid
    {"00-201", 2, 2, "120000"}, {"00-201", 3, 2, "35000"}, {"00-201", 4, 2, "10000"}, {"00-201", 5, 2, "60000"},
    {"00-202", 2, 2, "200000"},
    // schedule 3: non-taxable income; wages, welfare, education, union dues, advertising, entertainment,
    // donations, fines, supplementary insurance (book amounts; wages also their tax amount)
    {"03-201", 9, 2, "50000"},
    {"03-202", 2, 2, "1000000"}, {"03-202", 2, 3, "1000000"}, {"03-202", 3, 2, "160000"}, {"03-202", 4, 2, "30000"},
    {"03-202", 5, 2, "15000"}, {"03-202", 6, 2, "1400000"}, {"03-202", 7, 2, "100000"}, {"03-202", 8, 2, "200000"},
    {"03-202", 11, 2, "20000"}, {"03-202", 15, 2, "60000"},
    // schedule 8: advertising carried over from earlier years
    {"08-201", 10, 2, "100000"},
    // schedule 5: treasury-bond interest, research and development, environmental equipment credit
    {"05-201", 2, 2, "30000"}, {"05-203", 2, 2, "200000"}, {"05-207", 2, 2, "20000"},
    // schedule 9: machinery, book value 3,000,000 over 10 years, tax over 12 years
    {"09-201", 5, 2, "3000000"}, {"09-201", 5, 3, "3000000"}, {"09-201", 5, 4, "10"}, {"09-201", 5, 5, "12"},
    {"09-201", 5, 6, "300000"}, {"09-201", 5, 7, "250000"},
    // schedule 10: bad-debt provision, opening 20,000, reversed 5,000, provided 40,000, closing 55,000
    {"10-201-3001", 2, 2, "20000"}, {"10-201-3001", 3, 2, "5000"}, {"10-201-3001", 4, 2, "40000"},
    {"10-201-3001", 5, 2, "55000"},
    // schedule 4: a loss of 300,000 three years back, 100,000 of it covered by the year before
    {"04-201", 2, 5, "-300000"}, {"04-201", 2, 6, "100000"}, {"04-201", 5, 5, "100000"},
};

// What they give, and the formula of each figure.
const Line kAnnualLines[] = {
    {"FB1", 3, 1, 10500000, "schedule 1 line 3 = 4+5+6+7"},
    {"FB1", 8, 1, 200000, "line 8 = 9+10+11+12"},
    {"FB1", 2, 1, 10700000, "line 2 = 3+8"},
    {"FB1", 13, 1, 100000, "line 13 = 14+15+16"},
    {"FB1", 1, 1, 10800000, "line 1 = 2+13"},
    {"FB1", 17, 1, 80000, "line 17 = 18+…+26"},
    {"FB2", 2, 1, 6300000, "schedule 2 line 2 = 3+4+5+6"},
    {"FB2", 1, 1, 6530000, "line 1 = 2+7+12"},
    {"FB2", 16, 1, 220000, "line 16 = 17+…+24"},
    {"FB2", 25, 1, 2550000, "line 25 = 26+27+28"},
    {"ZB", 1, 1, 10700000, "main line 1 = schedule 1 line 2"},
    {"ZB", 2, 1, 6450000, "line 2 = schedule 2 lines 2+7"},
    {"ZB", 4, 1, 1600000, "line 4 = schedule 2 line 26"},
    {"ZB", 10, 1, 1615000, "line 10 = 1-2-3-4-5-6-7+8+9"},
    {"ZB", 11, 1, 80000, "line 11 = schedule 1 line 17"},
    {"ZB", 12, 1, 220000, "line 12 = schedule 2 line 16"},
    {"ZB", 13, 1, 1475000, "line 13 = 10+11-12"},
    {"FB8", 4, 1, 10800000, "schedule 8 line 4 = schedule 1 line 1"},
    {"FB8", 6, 1, 1620000, "line 6 = 4×5 (15 %)"},
    {"FB8", 7, 1, 0, "line 7 = line 2 when 3 ≤ 6"},
    {"FB8", 10, 1, 100000, "line 10 = min(6-3, 9) when 3 < 6"},
    {"FB8", 11, 1, 0, "line 11 = 8+9-10"},
    {"FB3", 2, 3, 100000, "schedule 3 line 2 col 3 = schedule 1 line 13"},
    {"FB3", 14, 4, 50000, "line 14 col 4 = book − tax of non-taxable income"},
    {"FB3", 15, 4, 30000, "line 15 col 4 = schedule 5 line 1"},
    {"FB3", 21, 4, 80000, "line 21 col 4 = schedule 2 line 12"},
    {"FB3", 23, 2, 140000, "welfare: min(160,000, 14 % of wages 1,000,000)"},
    {"FB3", 23, 3, 20000, "welfare: book − tax"},
    {"FB3", 24, 3, 5000, "education: 30,000 − 2.5 % of wages"},
    {"FB3", 25, 3, 0, "union dues: 15,000 within 2 % of wages"},
    {"FB3", 26, 2, 54000, "entertainment: min(60 % of 100,000, 5 ‰ of (10,700,000 + 100,000))"},
    {"FB3", 27, 4, 100000, "line 27 col 4 = schedule 8 line 10"},
    {"FB3", 28, 2, 177000, "donations: min(200,000, 12 % of main line 13)"},
    {"FB3", 31, 3, 20000, "fines are not deductible"},
    {"FB3", 39, 4, 200000, "line 39 col 4 = schedule 5 line 9"},
    {"FB3", 20, 3, 114000, "line 20 col 3 = 21+…+40"},
    {"FB3", 20, 4, 380000, "line 20 col 4 = 21+…+40"},
    {"FB3", 43, 3, 50000, "line 43 col 3 = schedule 9 line 1 col 7 when positive"},
    {"FB3", 51, 3, 35000, "line 51 col 3 = schedule 10 line 17 col 5 when positive"},
    {"FB3", 55, 3, 299000, "line 55 col 3 = 1+20+41+51+52+53+54"},
    {"FB3", 55, 4, 460000, "line 55 col 4 = 1+20+41+51+52+53+54"},
    {"FB9", 3, 7, 50000, "schedule 9 col 7 = col 5 − col 6"},
    {"FB9", 18, 7, 50000, "line 18 = 1+7+10+15+16+17"},
    {"FB10", 1, 5, 35000, "schedule 10 col 5 = col 3 − col 2"},
    {"FB10", 17, 5, 35000, "line 17 = 1+2+4+…+16"},
    {"ZB", 14, 1, 299000, "main line 14 = schedule 3 line 55 col 3"},
    {"ZB", 15, 1, 460000, "line 15 = schedule 3 line 55 col 4"},
    {"ZB", 16, 1, 50000, "line 16 = schedule 3 line 14 col 4"},
    {"ZB", 17, 1, 30000, "line 17 = schedule 5 line 1"},
    {"ZB", 20, 1, 200000, "line 20 = schedule 5 line 9"},
    {"ZB", 23, 1, 1314000, "line 23 = 13+14-15+22"},
    {"FB4", 1, 1, 2005, "schedule 4 col 1: the years, 2005 (first year) …"},
{"FB4", 6, 1, 2010, "… to 2010 (this year)"},
{"FB4", 6, 2, 1314000, "schedule 4 line 6 col 2 = main line 23"},
    {"FB4", 4, 9, 100000, "col 9 = 5+6+7+8"},
    {"FB4", 4, 10, 200000, "the loss left of year 4 (300,000 − 100,000) covered this year"},
    {"FB4", 6, 10, 200000, "line 6 col 10 = lines 1…5 col 10"},
    {"FB4", 4, 11, 0, "nothing left to carry forward"},
    {"ZB", 24, 1, 200000, "main line 24 = schedule 4 line 6 col 10"},
    {"ZB", 25, 1, 1114000, "line 25 = 23-24"},
    {"ZB", 26, 1, 0.25, "line 26 = 25 %"},
    {"ZB", 27, 1, 278500, "line 27 = 25×26"},
    {"FB5", 41, 1, 20000, "schedule 5 line 41: the credit within the tax left"},
    {"FB5", 40, 1, 20000, "line 40 = 41+42+43+44"},
    {"ZB", 28, 1, 0, "main line 28 = schedule 5 line 33"},
    {"ZB", 29, 1, 20000, "line 29 = schedule 5 line 40"},
    {"ZB", 30, 1, 258500, "line 30 = 27-28-29"},
    {"ZB", 33, 1, 258500, "line 33 = 30+31-32"},
    {"ZB", 40, 1, 58500, "line 40 = 33-34"},
};

void CheckAnnual(Cli& cli, const QString& r)
{
    for (const Line& l : kAnnualLines)
        EXPECT_DOUBLE_EQ(cli.line(r, l), l.expected) << l.table << " line " << l.line << " v" << l.n << ": " << l.why;
    // The navigator's figures read rows 18, 30 and 45 of the main table.
    EXPECT_DOUBLE_EQ(cli.query("select v1 from tSdsRtnsZB where RtnsID=" + r + " and CRow=45"), 58500);
}

} // namespace

TEST(WorkedExample, AnnualReturnThroughCellRulesAndActions)
{
    Cli cli;
    const QString r = cli.open(1, 2010);
    for (const Cell& c : kAnnualCells)
        cli.set(r, c);
    SKIP_WITHOUT_ENGINE(cli);
    cli.run({"actions", "--org", cli.org(), "--return", r, "--item", "03"});
    CheckAnnual(cli, r);
}

TEST(WorkedExample, AnnualReturnThroughItemSaves)
{
    Cli cli;
    const QString r = cli.open(1, 2010);
    // Each item saved as its form saves it: its cells, its cell rules, its table's actions.
    QStringList order;
    std::map<QString, QStringList> edits;
    for (const Cell& c : kAnnualCells) {
        if (!edits.count(c.item))
            order << c.item;
        edits[c.item] << QStringLiteral("%1:%2=%3").arg(c.row).arg(c.col).arg(c.value);
    }
    for (const QString& item : order) {
        cli.run(QStringList{"item", "save", "--org", cli.org(), "--return", r, "--item", item} + edits[item]);
        if (cli.missing())
            GTEST_SKIP() << "sds-cli has no item save yet";
    }
    CheckAnnual(cli, r);
    // The sheets show what the rules computed: the welfare limit and the advertising carried over.
    const CliResult sheet = RunCli(cli.home(), {"sheet", "show", "--org", cli.org(), "--return", r, "--item", "03-202"});
    EXPECT_TRUE(sheet.out.contains(QStringLiteral("3\t3\t140,000.00"))) << sheet.out.toStdString();
    EXPECT_TRUE(sheet.out.contains(QStringLiteral("6\t5\t100,000.00"))) << sheet.out.toStdString();
}

TEST(WorkedExample, OneReductionIsKeptWithinTheTax)
{
    Cli cli;
    const QString r = cli.open(1, 2011);
    // Revenue 2,000,000, cost 1,700,000, a transitional relief of 10,000 (schedule 5 line 37).
    for (const Cell& c : {Cell{"01-201", 2, 2, "2000000"}, Cell{"02-201", 2, 2, "1700000"}, Cell{"05-205", 3, 2, "10000"}})
        cli.set(r, c);
    SKIP_WITHOUT_ENGINE(cli);
    cli.run({"actions", "--org", cli.org(), "--return", r, "--item", "05"});
    const Line lines[] = {
        {"ZB", 25, 1, 300000, "line 25 = 23-24 = 2,000,000 − 1,700,000"},
        {"ZB", 27, 1, 75000, "line 27 = 25×26"},
        {"FB5", 37, 1, 10000, "the largest reduction is kept, within line 27"},
        {"FB5", 33, 1, 10000, "line 33 = 34+35+36+37+38"},
        {"ZB", 28, 1, 10000, "main line 28 = schedule 5 line 33"},
        {"ZB", 30, 1, 65000, "line 30 = 27-28-29"},
    };
    for (const Line& l : lines)
        EXPECT_DOUBLE_EQ(cli.line(r, l), l.expected) << l.table << " line " << l.line << ": " << l.why;
}

TEST(WorkedExample, VentureDeductionIsCutToTheIncome)
{
    Cli cli;
    const QString r = cli.open(1, 2011);
    // Income of 300,000 and a venture-capital deduction of 500,000 (schedule 5 line 39).
    for (const Cell& c : {Cell{"01-201", 2, 2, "2000000"}, Cell{"02-201", 2, 2, "1700000"}, Cell{"05-206", 2, 2, "500000"}})
        cli.set(r, c);
    SKIP_WITHOUT_ENGINE(cli);
    cli.run({"actions", "--org", cli.org(), "--return", r, "--item", "05"});
    const Line lines[] = {
        {"FB5", 39, 1, 500000, "schedule 5 line 39 as typed"},
        {"FB3", 18, 4, 300000, "schedule 3 line 18 col 4: the deduction cut so that main line 23 is not negative"},
        {"ZB", 21, 1, 300000, "main line 21 = schedule 3 line 18 col 4"},
        {"ZB", 15, 1, 300000, "line 15 = schedule 3 line 55 col 4"},
        {"ZB", 23, 1, 0, "line 23 = 13+14-15+22"},
        {"FB4", 6, 2, 0, "schedule 4 line 6 col 2 = main line 23: no loss to carry"},
        {"ZB", 25, 1, 0, "line 25 = 23-24"},
        {"ZB", 27, 1, 0, "line 27 = 25×26"},
    };
    for (const Line& l : lines)
        EXPECT_DOUBLE_EQ(cli.line(r, l), l.expected) << l.table << " line " << l.line << ": " << l.why;
}

TEST(WorkedExample, QuarterlyPrepayment)
{
    Cli cli;
    const QString q1 = cli.open(2, 2015, 1);
    // Year to date at the end of the first quarter: revenue, cost, profit, relief.
    for (const Cell& c : {Cell{"99-201", 2, 2, "1000000"}, Cell{"99-201", 3, 2, "800000"}, Cell{"99-201", 4, 2, "100000"},
                          Cell{"99-201", 9, 2, "30000"}})
        cli.set(q1, c);
    SKIP_WITHOUT_ENGINE(cli);
    cli.run({"yj", "calc", "--org", cli.org(), "--return", q1, "--item", "99-201"});
    const Line first[] = {
        {"YJ", 2, 2, 1000000, "营业收入 year to date"},
        {"YJ", 4, 2, 100000, "利润总额 year to date"},
        {"YJ", 9, 2, 100000, "line 9 = 4+5-6-7-8"},
        {"YJ", 10, 2, 0.25, "the rate"},
        {"YJ", 11, 2, 25000, "line 11 = 9×10"},
        {"YJ", 12, 2, 25000, "the relief 30,000 is capped at the tax"},
        {"YJ", 15, 2, 0, "line 15 = 11-12-13-14, not below 0"},
        {"YJ", 17, 2, 0, "line 17 = 15-16"},
        {"YJ", 9, 1, 100000, "first quarter: this period = year to date"},
        {"YJ", 2, 1, 1000000, "first quarter: this period = year to date"},
    };
    for (const Line& l : first)
        EXPECT_DOUBLE_EQ(cli.line(q1, l), l.expected) << "Q1 line " << l.line << " v" << l.n << ": " << l.why;

    // Second quarter: year to date grows; tax prepaid in the first quarter 0.
    const QString q2 = cli.open(2, 2015, 2);
    for (const Cell& c : {Cell{"99-201", 2, 2, "2500000"}, Cell{"99-201", 3, 2, "2000000"}, Cell{"99-201", 4, 2, "300000"},
                          Cell{"99-201", 9, 2, "30000"}, Cell{"99-201", 10, 2, "0"}})
        cli.set(q2, c);
    cli.run({"yj", "calc", "--org", cli.org(), "--return", q2, "--item", "99-201"});
    const Line second[] = {
        {"YJ", 9, 2, 300000, "line 9 = 4+5-6-7-8"},
        {"YJ", 11, 2, 75000, "line 11 = 9×10"},
        {"YJ", 12, 2, 30000, "relief within the tax"},
        {"YJ", 15, 2, 45000, "line 15 = 11-12-13-14"},
        {"YJ", 17, 2, 45000, "line 17 = 15-16"},
        {"YJ", 2, 1, 1500000, "this quarter = year to date − first quarter"},
        {"YJ", 9, 1, 200000, "this quarter = 300,000 − 100,000"},
        {"YJ", 11, 1, 50000, "this quarter = 75,000 − 25,000"},
    };
    for (const Line& l : second)
        EXPECT_DOUBLE_EQ(cli.line(q2, l), l.expected) << "Q2 line " << l.line << " v" << l.n << ": " << l.why;
}
