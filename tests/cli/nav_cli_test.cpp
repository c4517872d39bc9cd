// The navigators' commands through sds-cli on the demo home: the first open
// of the demo manufacturer's annual return fills its income and cost
// schedules from the ledger once and the figures follow; the prepayment
// return gets its ledger fill; the dialogs' commands refuse bad input with
// their exit codes and store nothing. The database is read back with the
// SQLite C API.
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sds::test;

namespace {

// A single demo home is shared by every test in the suite. It is created once in SetUpTestSuite
// and removed in TearDownTestSuite, so rows written by one test stay visible to the next. Opening
// the same type and year again finds the existing return instead of making a new one.
class NavCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        // The demo home provides organisation 1, which open(), on() and db() all hard-code.
        ASSERT_EQ(RunCli(dir->path(), {"init", "--demo"}).exitCode, 0);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static CliResult run(const QStringList& args) { return RunCli(dir->path(), args); }
    // Puts the return-open command for organisation 1 in front of the given keys and returns the
    // trimmed stdout, which is the return id. A nonzero exit is recorded as a failure, but the
    // output is returned anyway.
    static QString open(const QStringList& how)
    {
        const CliResult r = run(QStringList{"return", "open", "--org", "1"} + how);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out.trimmed();
    }
    // The organisation and return options go straight after the command words, and any extra
    // arguments follow after --return.
    static CliResult on(const QStringList& command, const QString& rtns, const QStringList& more = {})
    {
        return run(command + QStringList{"--org", "1", "--return", rtns} + more);
    }
    // The value of column `column` in the line whose first field is `key`.
    static QString field(const CliResult& r, const QString& key, int column)
    {
        for (const QStringList& f : r.rows())
            if (!f.isEmpty() && f[0] == key && f.size() > column)
                return f[column];
        return QStringLiteral("<none>");
    }
    // Each organisation has its own database file under the home's data folder.
    static QString db() { return QDir(dir->path()).filePath(QStringLiteral("data/org1.sqlite")); }
    static QVariant one(const QString& select) { return SqliteValue(db(), select); }

    static QTemporaryDir* dir;
};

QTemporaryDir* NavCli::dir = nullptr;

} // namespace

// The first open of the annual return is the only one that fills from the ledger. Later opens,
// including those in other tests that reuse this return, are expected to report "none".
TEST_F(NavCli, TheFirstOpenOfTheDemoReturnFillsFromTheLedgerOnceAndTheFiguresFollow)
{
    // Type 1 with only a year and no period opens the annual return.
    const QString rtns = open({"--type", "1", "--year", "2025"});
    const CliResult first = on({"nav", "open"}, rtns);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The output must be exactly two rows: a header, then one result row whose first field names
    // the kind of fill.
    ASSERT_EQ(first.rows().size(), 2);
    const QStringList counts = first.rows()[1];
    EXPECT_EQ(counts[0], QStringLiteral("autofill"));
    // Fields 1 and 2 must be equal. Field 5 is a comma-separated list that must name both 01 and
    // 02, the prefixes of the item codes checked below.
    EXPECT_EQ(counts[1], counts[2]) << "the fill counts every part";
    EXPECT_TRUE(counts[5].split(',').contains(QStringLiteral("01")) && counts[5].split(',').contains(QStringLiteral("02")))
        << counts[5].toStdString();
    // IsInit is expected to be -1 once the fill has run.
    EXPECT_EQ(one(QStringLiteral("select IsInit from tSdsReturns where RtnsID = %1").arg(rtns)).toInt(), -1);

    const CliResult items = on({"nav", "items"}, rtns);
    ASSERT_EQ(items.exitCode, 0);
    // Each item must appear in a 7-field row whose second field is its code. Field 4 must read "1"
    // and field 5 must be a positive amount.
    for (const char* item : {"01-201", "02-201", "02-205"}) {
        bool found = false;
        for (const QStringList& f : items.rows())
            if (f.size() == 7 && f[1] == QLatin1String(item)) {
                found = true;
                EXPECT_EQ(f[4], QStringLiteral("1")) << item << " is done";
                EXPECT_GT(f[5].toDouble(), 0.0) << item << " has its ledger amount";
            }
        EXPECT_TRUE(found) << item;
    }

    // show prints rows of label and value. For an annual return, lblSQ is just the year followed
    // by 年.
    const CliResult shown = on({"nav", "show"}, rtns);
    ASSERT_EQ(shown.exitCode, 0);
    EXPECT_GT(field(shown, QStringLiteral("lblTotalProfit"), 1).toDouble(), 0.0);
    EXPECT_GT(field(shown, QStringLiteral("lblPayableAmount"), 1).toDouble(), 0.0);
    EXPECT_EQ(field(shown, QStringLiteral("lblSQ"), 1), QStringLiteral("2025年"));

    // A second open fills nothing and leaves what the user changed.
    SqliteExec(db(), QStringLiteral("update tSdsReturnsItemEditValue set CValue = 7 where RtnsID = %1 and ItemCode = '01-201' "
                                    "and CValue <> 0").arg(rtns));
    // Only the non-zero cells of 01-201 were set to 7. A refill would therefore show up as any
    // value other than 0 or 7.
    const CliResult second = on({"nav", "open"}, rtns);
    // value() gives an empty string instead of failing when the row or field is missing.
    EXPECT_EQ(second.rows().value(1).value(0), QStringLiteral("none"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '01-201' "
                                 "and CValue not in (0, 7)").arg(rtns)).toInt(), 0);
}

TEST_F(NavCli, APrepaymentReturnGetsItsLedgerFillAndRefusesTheAnnualCommands)
{
    // Type 2 with --period 2 is a quarterly prepayment return.
    const QString rtns = open({"--type", "2", "--year", "2025", "--period", "2"});
    const CliResult r = on({"nav", "open"}, rtns);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // This return's fill kind is "ledger" rather than "autofill".
    EXPECT_EQ(r.rows().value(1).value(0), QStringLiteral("ledger"));
    const CliResult shown = on({"nav", "show"}, rtns);
    EXPECT_EQ(field(shown, QStringLiteral("lblSQ"), 1), QStringLiteral("2025年第2季"));
    EXPECT_GT(field(shown, QStringLiteral("lblTotalProfit"), 1).toDouble(), 0.0);
    EXPECT_EQ(field(shown, QStringLiteral("lblRemainItemCount"), 1), QStringLiteral("<none>")) << "annual labels only";

    // Both commands belong to annual returns. Each must exit 1 with an error that starts with the
    // program's name.
    for (const QStringList& command : {QStringList{"autofill", "run"}, QStringList{"nav", "items"}}) {
        const CliResult refused = on(command, rtns);
        EXPECT_EQ(refused.exitCode, 1) << command.join(' ').toStdString();
        EXPECT_TRUE(refused.err.startsWith(QStringLiteral("sds-cli: "))) << refused.err.toStdString();
    }
}

TEST_F(NavCli, TheDialogsCommandsRefuseBadInputAndStoreNothing)
{
    const QString rtns = open({"--type", "1", "--year", "2025"});
    // Joining the taxpayer number and credit method with '|' lets one string comparison cover both
    // columns.
    const auto record = [] {
        return one(QStringLiteral("select Nsrsbh || '|' || CreditMethodID from tSdsNsrxx")).toString();
    };
    const QString stored = record();
    // Exit 2 marks a usage error and exit 1 a refusal after the input is checked. Every taxstd
    // case is refused: a rate of 1.2, a non-number, a negative value and a four-decimal value.
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"history", "list"}, 0},
        {{"history", "list", "--year", "2019"}, 2},
        {{"copinfo", "set", "--taxno", "12345678901234"}, 1},   // 14 characters
        {{"copinfo", "set", "--taxno", "123456789012345678901"}, 1}, // 21
        {{"copinfo", "set", "--credit", "2"}, 1},               // without --yes
        {{"taxstd", "set", "101=1.2"}, 1},
        {{"taxstd", "set", "101=abc"}, 1},
        {{"taxstd", "set", "101=-0.1"}, 1},
        {{"taxstd", "set", "101=0.1234"}, 1},
        {{"module", "set", "999=1"}, 1},
    };
    for (const auto& c : cases) {
        const CliResult r = on(c.args, rtns);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    // After all these refusals the taxpayer record must be unchanged, and permit item 101 must
    // still hold its stored amount, so taxstd wrote nothing.
    EXPECT_EQ(record(), stored);
    EXPECT_EQ(one(QStringLiteral("select PermitAmount from tSdsReturnsPermitItem where RtnsID = %1 and PItemCode = '101'")
                      .arg(rtns)).toDouble(), 0.14);

    // The empty number is allowed; a credit change goes through with --yes.
    const CliResult ok = on({"copinfo", "set", "--taxno", "", "--credit", "2", "--yes"}, rtns);
    // The empty tax number is stored as empty, so the record reads "|2": no number, credit method
    // 2.
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_EQ(record(), QStringLiteral("|2"));
}
