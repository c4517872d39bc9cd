// The caps, floors and conditions that the forms' filling instructions add to
// the printed formulas (data/templates/INSTRUCTIONS.md), on the shipped
// templates, end to end through sds-cli, on SQLite and on PostgreSQL. Each
// rule is tried with the figures at its limit, just below and just above it:
// the chain or the prepayment calculations keep the printed lines within the
// limit, and an entry the instructions do not allow is refused with its
// message and changes nothing.
#include "pgserver.h"
#include "testsupport.h"

#include "core/money.h"
#include "host/inifile.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/schema.h"
#include "store/templates.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

using namespace sds::test;

namespace {

// A cell value that run() writes with "cell set" before the tries. The value stays text and is
// passed to sds-cli unchanged.
struct Typed {
    const char* item;
    int row;
    int col;
    const char* value;
};

// One printed line that is checked after a try. line() reads column v<n> of tSdsRtns<table>, and
// CRow is the printed line plus that table's offset in kHeader.
struct Expect {
    const char* table; // ZB, FB3, …, YJ
    int line;          // printed line
    int n;             // value column
    const char* value;
};

// One try: the entry (or the value put into the schedule-6 row), refused or
// not, and the lines it leaves.
struct Point {
    // Holds the cell value for "item save", or text spliced unquoted into an SQL update when
    // overseasColumn is set, so it must be a numeric literal.
    const char* entry;
    // When true, the save must exit with 1 and its stderr must carry the limit message. Tries
    // through overseasColumn never check it.
    bool refused;
    std::vector<Expect> lines;
};

// One rule, tried three times on a single freshly opened return. The tries run in the order at,
// below, above, so each one starts from the lines the previous try left. A refused entry's
// expected lines are therefore the lines the earlier accepted entry stored.
struct RuleCase {
    const char* name;
    // open() also passes "--period 1" for any type other than 1.
    int type;                      // 1 annual, 2 quarterly, 3 monthly prepayment
    std::vector<Typed> setup;      // cells written first
    // run() substitutes the return id for %1 and executes the statement after the setup cells and
    // before the first try.
    const char* setupSql;          // a schedule-6 row written before (%1: the return), or null
    const char* item;              // the cell tried …
    int row;
    int col;
    // When this is set, item, row and col are not used and tryPoint() takes the schedule-6 path.
    const char* overseasColumn;    // … or, when set, this column of the schedule-6 row, then the actions of "06"
    Point at, below, above;
};

const std::map<QString, int> kHeader{{"ZB", 5}, {"FB1", 4}, {"FB2", 4}, {"FB3", 5}, {"FB4", 7}, {"FB5", 4},
                                     {"FB8", 4}, {"FB9", 7}, {"FB10", 5}, {"YJ", 5}};

// The texts that a refused save must put on stderr. tryPoint() picks between the two per rule.
const QString kNotNegative = QStringLiteral("不能小于0");
const QString kNegativeOnly = QStringLiteral("不能大于0");

// One PostgreSQL server for the program, started when the first test needs it.
class PgOnce : public ::testing::Environment {
public:
    // Dropping the server here stops it once, after every test in the program has run.
    void TearDown() override { server_.reset(); }
    PgServer* server()
    {
        // The server is created lazily, so a run that only selects the SQLite instances never
        // starts one.
        if (!server_)
            server_ = std::make_unique<PgServer>();
        return server_.get();
    }

private:
    std::unique_ptr<PgServer> server_;
};
// googletest takes ownership of the environment and calls TearDown at the end of the program. The
// pointer is kept only to reach the server.
PgOnce* const g_pg = static_cast<PgOnce*>(::testing::AddGlobalTestEnvironment(new PgOnce));

// Each TEST_P runs once per engine. Every test gets a new temporary home and organisation from
// SetUp.
class FillingInstructions : public ::testing::TestWithParam<sds::Engine> {
protected:
    void SetUp() override
    {
        // sds-cli prints the new organisation's code on stdout, and every later command addresses
        // the organisation by that code.
        ASSERT_EQ(cli({"init"}).exitCode, 0);
        const CliResult r = cli({"org", "add", "--code", "I01", "--name", "填报说明"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        org_ = r.out.trimmed();
        // On SQLite the organisation's data stays in file(), which the cli created. side_ stays
        // null, and sql() and value() use that to choose their path.
        if (GetParam() == sds::Engine::SQLite)
            return;
        PgServer* pg = g_pg->server();
        // A missing server skips the PostgreSQL instance instead of failing it.
        if (!pg->available())
            GTEST_SKIP() << "no PostgreSQL server: " << pg->reason().toStdString();
        // The counter is static, so it is shared by every test in the program. Each PostgreSQL
        // test gets a database name and a connection name of its own.
        static int databases = 0;
        const QString target = pg->createDatabase(QStringLiteral("sds_instructions_%1").arg(++databases));
        ASSERT_FALSE(target.isEmpty());
        side_ = std::make_unique<sds::Connection>(QStringLiteral("instructions_%1").arg(databases), sds::Engine::PostgreSQL, target);
        // The schema and the shipped templates are put into the new database before ConnPool.ini
        // points the organisation at it. The templates load inside a transaction that is committed
        // as a whole.
        sds::CreateSchema(*side_, sds::OrgSchema());
        {
            sds::Transaction tx(*side_);
            sds::LoadTemplates(*side_, QDir(BinDir()).filePath(QStringLiteral("templates")));
            tx.commit();
        }
        // In the home's ConnPool.ini, the section named by the organisation code makes sds-cli use
        // this PostgreSQL database for the organisation.
        sds::IniFile ini(QDir(home_.path()).filePath(QStringLiteral("ConnPool.ini")));
        ini.write(org_, QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
        ini.write(org_, QStringLiteral("Connection"), target);
    }

    CliResult cli(const QStringList& args) { return RunCli(home_.path(), args); }

    // Returns the return id that sds-cli prints. A failure is recorded without stopping the test,
    // and the trimmed output is returned anyway.
    QString open(int type, int year)
    {
        // An annual return (type 1) is opened without a period. Every other type is opened for
        // period 1.
        QStringList a{"return", "open", "--org", org_, "--type", QString::number(type), "--year", QString::number(year)};
        if (type != 1)
            a << "--period" << "1";
        const CliResult r = cli(a);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out.trimmed();
    }

    // Unlike "cell set" in run(), this goes through "item save". run() relies on that to recompute
    // the return and to apply the instruction rules.
    CliResult save(const QString& rtns, const char* item, int row, int col, const QString& value)
    {
        return cli({"item", "save", "--org", org_, "--return", rtns, "--item", item,
                    QStringLiteral("%1:%2=%3").arg(row).arg(col).arg(value)});
    }

    // Runs a statement on whichever store the organisation uses. A database error is recorded as a
    // failure and the test goes on.
    void sql(const QString& statement)
    {
        if (!side_) {
            SqliteExec(file(), statement);
            return;
        }
        try {
            side_->execRaw(statement);
        } catch (const sds::DbError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }

    // Reads the first column of the first row. If the query fails or returns no row, an invalid
    // QVariant goes to Money::fromVariant.
    sds::Money value(const QString& select)
    {
        QVariant v;
        if (!side_) {
            v = SqliteValue(file(), select);
        } else {
            QSqlQuery q(side_->db());
            if (q.exec(select) && q.next())
                v = q.value(0);
        }
        return sds::Money::fromVariant(v);
    }

    // For example, {"YJ", 11, 2} becomes "select v2 from tSdsRtnsYJ where RtnsID = <rtns> and CRow
    // = 16".
    sds::Money line(const QString& rtns, const Expect& e)
    {
        return value(QStringLiteral("select v%1 from tSdsRtns%2 where RtnsID = %3 and CRow = %4")
                         .arg(e.n).arg(e.table).arg(rtns).arg(e.line + kHeader.at(e.table)));
    }

    // Makes one try and then checks its lines. The trace names the try and its entry, so a failed
    // expectation shows which of the three it came from.
    void tryPoint(const RuleCase& c, const QString& rtns, const Point& p, const char* which)
    {
        SCOPED_TRACE(std::string(which) + " " + p.entry);
        // The schedule-6 value is written straight into tSdsRtnsFB6, bypassing the cell rules.
        // Running the actions of item "06" then recomputes the return, and only exit code 0 is
        // expected.
        if (c.overseasColumn) {
            sql(QStringLiteral("update tSdsRtnsFB6 set %1 = %2 where RtnsID = %3").arg(c.overseasColumn, p.entry, rtns));
            const CliResult r = cli({"actions", "--org", org_, "--return", rtns, "--item", "06"});
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        } else {
            const CliResult r = save(rtns, c.item, c.row, c.col, QString::fromLatin1(p.entry));
            if (p.refused) {
                EXPECT_EQ(r.exitCode, 1);
                // Annual item 04-201 row 3 (a loss taken over) must not be above 0. Every other
                // refused entry must not be below 0.
                const QString limit = c.type == 1 && QString::fromLatin1(c.item) == QLatin1String("04-201") && c.row == 3
                                          ? kNegativeOnly
                                          : kNotNegative;
                EXPECT_TRUE(r.err.contains(limit)) << r.err.toStdString();
            } else {
                EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            }
        }
        // The lines are checked after refused tries too. That shows the refused entry left the
        // lines as the previous try stored them.
        for (const Expect& e : p.lines)
            EXPECT_EQ(line(rtns, e), *sds::Money::parse(QString::fromLatin1(e.value)))
                << e.table << " line " << e.line << " column " << e.n;
    }

    void run(const std::vector<RuleCase>& cases)
    {
        // Each case gets a new year, counting up from 2001, so no two cases open a return of the
        // same type and year.
        int year = 2001;
        for (const RuleCase& c : cases) {
            SCOPED_TRACE(c.name);
            const QString rtns = open(c.type, year++);
            // The figures around the rule are written with their cell rules only: the first try's save
            // recomputes the return.
            for (const Typed& t : c.setup) {
                // Setup cells go through "cell set", so they apply only their cell rules. The
                // return is recomputed by the first try's save.
                const CliResult r = cli({"cell", "set", "--org", org_, "--return", rtns, "--item", t.item, "--row",
                                         QString::number(t.row), "--col", QString::number(t.col), "--value", t.value});
                // A setup cell that cannot be written ends the run, since the case's figures would
                // be wrong.
                ASSERT_EQ(r.exitCode, 0) << t.item << " " << r.err.toStdString();
            }
            // The schedule-6 row must exist before any try that updates one of its columns through
            // overseasColumn.
            if (c.setupSql)
                sql(QString::fromLatin1(c.setupSql).arg(rtns));
            // The order matters: below and above start from what the at-limit try left.
            tryPoint(c, rtns, c.at, "at the limit:");
            tryPoint(c, rtns, c.below, "below the limit:");
            tryPoint(c, rtns, c.above, "above the limit:");
        }
    }

    QString file() const { return QDir(home_.path()).filePath(QStringLiteral("data/org%1.sqlite").arg(org_)); }

private:
    QTemporaryDir home_;
    QString org_;
    std::unique_ptr<sds::Connection> side_;
};

// Income of 300,000 on the annual return: revenue 2,000,000, cost 1,700,000.
const std::vector<Typed> kIncome300k = {{"01-201", 2, 2, "2000000"}, {"02-201", 2, 2, "1700000"}};
// Profit of 100,000 to date on the prepayment return (tax 25,000).
const std::vector<Typed> kProfit100k = {{"99-201", 4, 2, "100000"}};

// Three schedule-6 rows that differ only in the reparable loss and the overseas tax: all zero, an
// overseas tax of 10000, or a reparable loss of 1000.
const char* const kOverseasRow = "insert into tSdsRtnsFB6 (RtnsID, CreditMethodID, CreditTypeID, NationCode, "
                                 "ReparableTerritoryLoss, OverseasIncomeTax, ThisYearTaxCredit) values (%1, 1, 1, '344', 0, 0, 0)";
const char* const kOverseasTax = "insert into tSdsRtnsFB6 (RtnsID, CreditMethodID, CreditTypeID, NationCode, "
                                 "ReparableTerritoryLoss, OverseasIncomeTax, ThisYearTaxCredit) values (%1, 1, 1, '344', 0, 10000, 0)";
const char* const kOverseasLoss = "insert into tSdsRtnsFB6 (RtnsID, CreditMethodID, CreditTypeID, NationCode, "
                                  "ReparableTerritoryLoss, OverseasIncomeTax, ThisYearTaxCredit) values (%1, 1, 1, '344', 1000, 0, 0)";

} // namespace

// Here an entry past a limit is accepted and capped, not refused. In the line-11 case, a profit of
// 0.04 gives a tax of 0.01, and -0.04 gives 0. In the line-15 and line-17 cases the entry is
// subtracted, so 25000.01 is the try that goes below the limit and is floored to 0.
TEST_P(FillingInstructions, PrepaymentLinesKeepTheirLimits)
{
    run({
        {"line 8: the loss of earlier years covers at most the profit", 2, {{"99-201", 4, 2, "4000"}}, nullptr, "99-201", 8, 2, nullptr,
         {"4000", false, {{"YJ", 8, 2, "4000"}, {"YJ", 9, 2, "0"}, {"YJ", 11, 2, "0"}}},
         {"3999.99", false, {{"YJ", 8, 2, "3999.99"}, {"YJ", 9, 2, "0.01"}, {"YJ", 11, 2, "0"}}},
         {"4000.01", false, {{"YJ", 8, 2, "4000"}, {"YJ", 9, 2, "0"}, {"YJ", 11, 2, "0"}, {"YJ", 8, 1, "4000"}}}},
        {"line 11: the tax is not below 0", 2, {}, nullptr, "99-201", 4, 2, nullptr,
         {"0", false, {{"YJ", 9, 2, "0"}, {"YJ", 11, 2, "0"}}},
         {"-0.04", false, {{"YJ", 9, 2, "-0.04"}, {"YJ", 11, 2, "0"}, {"YJ", 11, 1, "0"}}},
         {"0.04", false, {{"YJ", 9, 2, "0.04"}, {"YJ", 11, 2, "0.01"}}}},
        {"line 12: the relief is at most the tax", 2, kProfit100k, nullptr, "99-201", 9, 2, nullptr,
         {"25000", false, {{"YJ", 12, 2, "25000"}, {"YJ", 15, 2, "0"}}},
         {"24999.99", false, {{"YJ", 12, 2, "24999.99"}, {"YJ", 15, 2, "0.01"}}},
         {"25000.01", false, {{"YJ", 12, 2, "25000"}, {"YJ", 15, 2, "0"}, {"YJ", 12, 1, "25000"}}}},
        {"line 15: the tax due is not below 0", 2, kProfit100k, nullptr, "99-201", 10, 2, nullptr,
         {"25000", false, {{"YJ", 13, 2, "25000"}, {"YJ", 15, 2, "0"}}},
         {"25000.01", false, {{"YJ", 15, 2, "0"}, {"YJ", 17, 2, "0"}}},
         {"24999.99", false, {{"YJ", 15, 2, "0.01"}, {"YJ", 17, 2, "0.01"}}}},
        {"line 17: the tax due after the overpayment is not below 0", 2, kProfit100k, nullptr, "99-201", 12, 2, nullptr,
         {"25000", false, {{"YJ", 15, 2, "25000"}, {"YJ", 17, 2, "0"}}},
         {"25000.01", false, {{"YJ", 17, 2, "0"}}},
         {"24999.99", false, {{"YJ", 17, 2, "0.01"}}}},
    });
}

TEST_P(FillingInstructions, PrepaymentReductionsAndTaxesPaidAreNotNegative)
{
    // Lines 6, 7, 8, 12, 13, 14 and 16, on both kinds of prepayment return; the relief's refusal
    // leaves the tax due as it was.
    std::vector<RuleCase> cases;
    const std::pair<int, int> rows[] = {{6, 6}, {7, 7}, {8, 8}, {9, 12}, {10, 13}, {11, 14}, {12, 16}};
    // Each pair is added as a quarterly case. Seven cases and the monthly one are collected so
    // that a single run() drives them all.
    for (const auto& [row, printed] : rows) {
        cases.push_back({"quarterly line not negative", 2, kProfit100k, nullptr, "99-201", row, 2, nullptr,
                         {"0", false, {{"YJ", printed, 2, "0"}, {"YJ", 15, 2, "25000"}}},
                         {"-0.01", true, {{"YJ", printed, 2, "0"}, {"YJ", 15, 2, "25000"}}},
                         {"0.01", false, {{"YJ", printed, 2, "0.01"}}}});
    }
    cases.push_back({"monthly relief not negative", 3, {{"98-201", 4, 2, "100000"}}, nullptr, "98-201", 9, 2, nullptr,
                     {"0", false, {{"YJ", 12, 2, "0"}, {"YJ", 15, 2, "25000"}}},
                     {"-0.01", true, {{"YJ", 12, 2, "0"}, {"YJ", 15, 2, "25000"}}},
                     {"0.01", false, {{"YJ", 12, 2, "0.01"}, {"YJ", 15, 2, "24999.99"}}}});
    // Runs all eight cases in order, each on a return of its own.
    run(cases);
}

// The figures that follow from kIncome300k are an income of 300000 and a tax of 75000. So the
// venture-capital deduction is capped at 300000, reductions at 75000, and credits at 75000 - 5000
// = 70000 once 5000 of reduction is typed.
TEST_P(FillingInstructions, AnnualLinesKeepTheirLimits)
{
    // Each case's above-limit try is accepted and capped at the limit, so the printed lines equal
    // those of the at-limit try.
    run({
        {"main line 21: the venture-capital deduction within the income, schedule 5 line 39 with it", 1, kIncome300k, nullptr,
         "05-206", 2, 2, nullptr,
         {"300000", false, {{"FB5", 39, 1, "300000"}, {"FB3", 18, 4, "300000"}, {"ZB", 21, 1, "300000"}, {"ZB", 23, 1, "0"}}},
         {"299999.99", false, {{"FB5", 39, 1, "299999.99"}, {"FB3", 18, 4, "299999.99"}, {"ZB", 21, 1, "299999.99"}, {"ZB", 23, 1, "0.01"}}},
         {"300000.01", false, {{"FB5", 39, 1, "300000"}, {"FB3", 18, 4, "300000"}, {"ZB", 21, 1, "300000"}, {"ZB", 23, 1, "0"}}}},
        {"main line 22: 0 while lines 13+14-15 are not negative", 1, {{"02-201", 2, 2, "50000"}}, kOverseasLoss,
         "01-201", 2, 2, nullptr,
         {"50000", false, {{"ZB", 13, 1, "0"}, {"ZB", 22, 1, "0"}}},
         {"49999.99", false, {{"ZB", 13, 1, "-0.01"}, {"ZB", 22, 1, "0.01"}, {"ZB", 23, 1, "0"}}},
         {"50000.01", false, {{"ZB", 22, 1, "0"}, {"ZB", 23, 1, "0.01"}}}},
        {"main line 22: overseas income covers at most the domestic loss", 1, {{"02-201", 2, 2, "50000"}}, kOverseasRow,
         nullptr, 0, 0, "ReparableTerritoryLoss",
         {"50000", false, {{"ZB", 22, 1, "50000"}, {"ZB", 23, 1, "0"}}},
         {"49999.99", false, {{"ZB", 22, 1, "49999.99"}, {"ZB", 23, 1, "-0.01"}, {"FB4", 6, 2, "-0.01"}}},
         {"50000.01", false, {{"ZB", 22, 1, "50000"}, {"ZB", 23, 1, "0"}}}},
        {"main line 24: the losses covered are at most line 23", 1, kIncome300k, nullptr, "04-201", 2, 6, nullptr,
         {"-300000", false, {{"ZB", 24, 1, "300000"}, {"ZB", 25, 1, "0"}}},
         {"-299999.99", false, {{"ZB", 24, 1, "299999.99"}, {"ZB", 25, 1, "0.01"}}},
         {"-300000.01", false, {{"ZB", 24, 1, "300000"}, {"ZB", 25, 1, "0"}, {"FB4", 5, 11, "0.01"}}}},
        {"main line 25: the taxable income is not below 0", 1, {{"02-201", 2, 2, "100"}}, nullptr, "01-201", 2, 2, nullptr,
         {"100", false, {{"ZB", 23, 1, "0"}, {"ZB", 25, 1, "0"}, {"ZB", 27, 1, "0"}}},
         {"99.99", false, {{"ZB", 23, 1, "-0.01"}, {"ZB", 25, 1, "0"}, {"ZB", 27, 1, "0"}}},
         {"100.04", false, {{"ZB", 25, 1, "0.04"}, {"ZB", 27, 1, "0.01"}}}},
        {"main line 28: the reductions are at most the tax", 1, kIncome300k, nullptr, "05-205", 3, 2, nullptr,
         {"75000", false, {{"ZB", 28, 1, "75000"}, {"ZB", 30, 1, "0"}}},
         {"74999.99", false, {{"ZB", 28, 1, "74999.99"}, {"ZB", 30, 1, "0.01"}}},
         {"75000.01", false, {{"ZB", 28, 1, "75000"}, {"ZB", 30, 1, "0"}}}},
        {"main line 29: the credits are at most the tax left", 1, {kIncome300k[0], kIncome300k[1], {"05-205", 3, 2, "5000"}},
         nullptr, "05-207", 2, 2, nullptr,
         {"70000", false, {{"ZB", 29, 1, "70000"}, {"ZB", 30, 1, "0"}}},
         {"69999.99", false, {{"ZB", 29, 1, "69999.99"}, {"ZB", 30, 1, "0.01"}}},
         {"70000.01", false, {{"ZB", 29, 1, "70000"}, {"ZB", 30, 1, "0"}}}},
        {"main line 32: the overseas credit is at most the overseas tax", 1, {}, kOverseasTax, nullptr, 0, 0, "ThisYearTaxCredit",
         {"10000", false, {{"ZB", 31, 1, "10000"}, {"ZB", 32, 1, "10000"}, {"ZB", 33, 1, "0"}}},
         {"9999.99", false, {{"ZB", 32, 1, "9999.99"}, {"ZB", 33, 1, "0.01"}}},
         {"10000.01", false, {{"ZB", 32, 1, "10000"}, {"ZB", 33, 1, "0"}}}},
        {"schedule 4 column 9: blank for a year without a loss", 1, {{"04-201", 5, 2, "100"}}, nullptr, "04-201", 2, 2, nullptr,
         {"0", false, {{"FB4", 1, 9, "0"}}},
         {"-0.01", false, {{"FB4", 1, 9, "100"}}},
         {"0.01", false, {{"FB4", 1, 9, "0"}}}},
    });
}

TEST_P(FillingInstructions, AnnualReductionsCreditsAndCountsAreNotNegative)
{
    // A refused entry leaves the tax as it was (main line 30).
    run({
        {"schedule 5: exempt income", 1, kIncome300k, nullptr, "05-201", 2, 2, nullptr,
         {"0", false, {{"FB5", 2, 1, "0"}, {"ZB", 30, 1, "75000"}}},
         {"-0.01", true, {{"FB5", 2, 1, "0"}, {"ZB", 30, 1, "75000"}}},
         {"0.01", false, {{"FB5", 2, 1, "0.01"}}}},
        {"schedule 5: a tax reduction", 1, kIncome300k, nullptr, "05-205", 3, 2, nullptr,
         {"0", false, {{"FB5", 37, 1, "0"}, {"ZB", 30, 1, "75000"}}},
         {"-0.01", true, {{"FB5", 37, 1, "0"}, {"ZB", 30, 1, "75000"}}},
         {"0.01", false, {{"FB5", 37, 1, "0.01"}, {"ZB", 30, 1, "74999.99"}}}},
        {"schedule 5: the venture-capital deduction", 1, kIncome300k, nullptr, "05-206", 2, 2, nullptr,
         {"0", false, {{"FB5", 39, 1, "0"}, {"ZB", 30, 1, "75000"}}},
         {"-0.01", true, {{"FB5", 39, 1, "0"}, {"ZB", 30, 1, "75000"}}},
         {"0.01", false, {{"FB5", 39, 1, "0.01"}}}},
        {"schedule 5: a tax credit", 1, kIncome300k, nullptr, "05-207", 2, 2, nullptr,
         {"0", false, {{"FB5", 41, 1, "0"}, {"ZB", 30, 1, "75000"}}},
         {"-0.01", true, {{"FB5", 41, 1, "0"}, {"ZB", 30, 1, "75000"}}},
         {"0.01", false, {{"FB5", 41, 1, "0.01"}, {"ZB", 30, 1, "74999.99"}}}},
        {"main line 34: tax prepaid", 1, {}, nullptr, "00-202", 2, 2, nullptr,
         {"0", false, {{"ZB", 34, 1, "0"}, {"ZB", 40, 1, "0"}}},
         {"-0.01", true, {{"ZB", 34, 1, "0"}, {"ZB", 40, 1, "0"}}},
         {"0.01", false, {{"ZB", 34, 1, "0.01"}, {"ZB", 40, 1, "-0.01"}}}},
        {"schedule 3: a decrease typed", 1, {}, nullptr, "03-204", 2, 5, nullptr,
         {"0", false, {{"FB3", 52, 4, "0"}}},
         {"-0.01", true, {{"FB3", 52, 4, "0"}, {"ZB", 15, 1, "0"}}},
         {"0.01", false, {{"FB3", 52, 4, "0.01"}, {"ZB", 15, 1, "0.01"}}}},
        {"schedule 4: a loss taken over is negative", 1, {}, nullptr, "04-201", 3, 2, nullptr,
         {"0", false, {{"FB4", 1, 3, "0"}}},
         {"-0.01", false, {{"FB4", 1, 3, "-0.01"}, {"FB4", 1, 4, "-0.01"}}},
         {"0.01", true, {{"FB4", 1, 3, "-0.01"}}}},
        {"schedule 4: a loss covered in a later year", 1, {}, nullptr, "04-201", 5, 2, nullptr,
         {"0", false, {{"FB4", 1, 5, "0"}}},
         {"-0.01", true, {{"FB4", 1, 5, "0"}}},
         {"0.01", false, {{"FB4", 1, 5, "0.01"}}}},
        {"schedule 8 line 9: carried from earlier years", 1, {}, nullptr, "08-201", 10, 2, nullptr,
         {"0", false, {{"FB8", 9, 1, "0"}}},
         {"-0.01", true, {{"FB8", 9, 1, "0"}}},
         {"0.01", false, {{"FB8", 9, 1, "0.01"}}}},
        {"schedule 9: the years of depreciation", 1, {}, nullptr, "09-201", 5, 4, nullptr,
         {"0", false, {{"FB9", 3, 3, "0"}}},
         {"-1", true, {{"FB9", 3, 3, "0"}}},
         {"1", false, {{"FB9", 3, 3, "1"}}}},
        {"schedule 10: the reversal of a provision", 1, {}, nullptr, "10-201-3001", 3, 2, nullptr,
         {"0", false, {{"FB10", 1, 2, "0"}, {"FB10", 1, 5, "0"}}},
         {"-0.01", true, {{"FB10", 1, 2, "0"}, {"FB10", 1, 5, "0"}}},
         {"0.01", false, {{"FB10", 1, 2, "0.01"}, {"FB10", 1, 5, "-0.01"}}}},
    });
}

// Gives the instances the engine names as their suffixes, so a test is filtered or reported as
// Engines/FillingInstructions.<test>/SQLite or .../PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, FillingInstructions, ::testing::Values(sds::Engine::SQLite, sds::Engine::PostgreSQL),
                         [](const ::testing::TestParamInfo<sds::Engine>& info) {
                             // The lambda maps each engine value to that name. It returns "SQLite"
                             // for anything other than PostgreSQL.
                             return std::string(info.param == sds::Engine::PostgreSQL ? "PostgreSQL" : "SQLite");
                         });
