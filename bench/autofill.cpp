// The first opening of a return on a large ledger: the annual auto-fill end
// to end, the annual navigator's reload after it, and the prepayment
// navigator's ledger fill, each against its floor.
//
// The fixture, built once before any clock runs: an organisation on the
// shipped templates with a generated ledger of 5,000 accounts (1,000 of them
// first-level, on the standard codes the templates map and with names the
// templates' keys look for), 65,000 monthly balances and 1,000,000 voucher
// lines.
//
// The floor of each is the very statements the product ran (recorded from
// its connection, as translated, with their values), run back to back
// through the SQLite C API, each prepared once before the clock runs, in one
// transaction: the ledger sums, the cell writes and the translated actions.
#include "autofill/autofill.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "nav/hsnav.h"
#include "nav/yjnav.h"
#include "store/connection.h"
#include "store/orgs.h"
#include "store/query.h"
#include "store/returns.h"
#include "store/templates.h"
#include "ratio.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace sds;

namespace {

constexpr int kYear = 2025;
constexpr int kAccounts = 5000;
constexpr int kFirstLevel = 1000;
constexpr int kVoucherLines = 1000000;

struct Fixture {
    QTemporaryDir home;
    OrgInfo org;
    QString file;
    int annual = 0;
    int prepayment = 0;
    int balances = 0;
};
Fixture* g_fixture = nullptr;

// ---------------------------------------------------------------- the ledger

void check(int rc, sqlite3* db, const char* what)
{
    // sqlite3_step results pass through here too, so SQLITE_DONE and SQLITE_ROW count as success.
    // Any other code prints the failing statement's message and ends the whole process, because a
    // half-built fixture would make every timing meaningless.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "bench: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

sqlite3* openRaw()
{
    sqlite3* db = nullptr;
    // The file is opened read-write without create, so it must already exist; AddOrganisation in
    // main makes it. The 30 s busy timeout lets this connection wait while the product's own
    // connection holds the write lock, rather than fail at once.
    sqlite3_open_v2(g_fixture->file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 30000);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return db;
}

void exec(sqlite3* db, const char* sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

// First-level accounts cycle through the standard codes the templates map;
// their names carry the words the name keys look for. Each has four
// sub-accounts under the same standard code.
void generateLedger()
{
    // The sixteen standard codes the first-level accounts cycle through; the first sixteen
    // accounts get these names bare, and later ones get a name word and their index appended.
    static const std::pair<const char*, const char*> kStd[] = {
        {"5101", "主营业务收入"}, {"5102", "其他业务收入"}, {"5201", "投资收益"},     {"5203", "补贴收入"},
        {"5301", "营业外收入"},   {"5401", "主营业务成本"}, {"5402", "主营业务税金及附加"}, {"5405", "其他业务支出"},
        {"5501", "营业费用"},     {"5502", "管理费用"},     {"5503", "财务费用"},     {"5601", "营业外支出"},
        {"1141", "坏账准备"},     {"1281", "存货跌价准备"}, {"1502", "累计折旧"},     {"1001", "现金"},
    };
    static const char* const kWords[] = {"工资", "职工福利费", "职工教育经费", "工会经费", "广告费", "业务招待费",
                                         "公益性捐赠", "利息支出", "罚款支出", "社会保险费", "住房公积金", "办公费"};
    sqlite3* db = openRaw();
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* acc = nullptr;
    // The account and balance inserts are prepared once and reset before each row. All 70,000 rows
    // go in inside the one BEGIN IMMEDIATE transaction, committed at the end.
    sqlite3_prepare_v2(db, "insert into tEtlAccount (OrgID, AccYear, AccCode, AccName, AccLevel, AccCodeStd, PreAccCode) "
                           "values (?, ?, ?, ?, ?, ?, ?)", -1, &acc, nullptr);
    sqlite3_stmt* bal = nullptr;
    sqlite3_prepare_v2(db, "insert into tEtlBalance (AccYear, AccMonth, AccCode, BegBal, MDebit, MCredit, EndBal) "
                           "values (?, ?, ?, ?, ?, ?, ?)", -1, &bal, nullptr);
    std::vector<std::string> codes;
    // Four sub-accounts per first-level account: (5000 - 1000) / 1000 = 4, giving 1,000 + 4,000 =
    // 5,000 accounts.
    const int subsPer = (kAccounts - kFirstLevel) / kFirstLevel;
    for (int i = 0; i < kFirstLevel; ++i) {
        const auto& [stdCode, base] = kStd[i % std::size(kStd)];
        // The account code is the standard code followed by 1000 + i. For example, i = 0 takes
        // "5101" and becomes "51011000", and its sub-accounts are "5101100011" to "5101100014".
        const std::string code = std::string(stdCode) + std::to_string(1000 + i);
        const std::string name = i < int(std::size(kStd)) ? std::string(base)
                                                          : std::string(base) + "-" + kWords[i % std::size(kWords)] + std::to_string(i);
        // Each inserted code is also pushed onto codes, which the balance and voucher loops then
        // walk. The parent column is NULL for first-level accounts. stdCode is bound SQLITE_STATIC
        // because it points into the static table.
        auto add = [&](const std::string& c, const std::string& n, int level, const std::string& parent) {
            sqlite3_reset(acc);
            sqlite3_bind_int(acc, 1, g_fixture->org.id);
            sqlite3_bind_int(acc, 2, kYear);
            sqlite3_bind_text(acc, 3, c.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(acc, 4, n.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(acc, 5, level);
            sqlite3_bind_text(acc, 6, stdCode, -1, SQLITE_STATIC);
            if (parent.empty())
                sqlite3_bind_null(acc, 7);
            else
                sqlite3_bind_text(acc, 7, parent.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(acc), db, "account");
            codes.push_back(c);
        };
        add(code, name, 1, std::string());
        for (int s = 1; s <= subsPer; ++s)
            add(code + std::to_string(10 + s), std::string(kWords[(i + s) % std::size(kWords)]) + std::to_string(s), 2, code);
    }
    // Twelve months of the year and the last month of the year before.
    for (size_t k = 0; k < codes.size(); ++k) {
        // Thirteen rows per account: m = 0 is month 12 of the previous year, the opening position,
        // and 1 to 12 are this year. 5,000 × 13 gives the 65,000 balances counted in
        // g_fixture->balances.
        for (int m = 0; m <= 12; ++m) {
            sqlite3_reset(bal);
            sqlite3_bind_int(bal, 1, m == 0 ? kYear - 1 : kYear);
            sqlite3_bind_int(bal, 2, m == 0 ? 12 : m);
            // SQLITE_STATIC is valid here because codes is not modified while these rows are
            // stepped, so each string outlives its step.
            sqlite3_bind_text(bal, 3, codes[k].c_str(), -1, SQLITE_STATIC);
            // The ending balance is begin + debit - credit: 3a + a - a/2 = 3.5a. For example, k =
            // 1 and m = 2 give a = 59.25, so 177.75 + 59.25 - 29.625 = 207.375.
            const double amount = double((k * 37 + m * 11) % 5000) + 0.25;
            sqlite3_bind_double(bal, 4, amount * 3);
            sqlite3_bind_double(bal, 5, amount);
            sqlite3_bind_double(bal, 6, amount / 2);
            sqlite3_bind_double(bal, 7, amount * 3.5);
            check(sqlite3_step(bal), db, "balance");
            ++g_fixture->balances;
        }
    }
    sqlite3_finalize(acc);
    sqlite3_finalize(bal);
    sqlite3_stmt* v = nullptr;
    sqlite3_prepare_v2(db, "insert into tEtlVoucher (ID, OrgID, AccYear, AccMonth, AccCode, VouchDate, VouchType, VouchNum, "
                           "Digest, MoneyDebit, MoneyCredit) values (?, ?, ?, ?, ?, ?, '记', ?, '摘要', ?, 0)", -1, &v, nullptr);
    // Voucher lines spread evenly over months 1 to 12 and cycle through all 5,000 codes. Four
    // consecutive lines share a voucher number (i / 4), and the debit is i % 997 + 0.5 with a zero
    // credit.
    for (int i = 0; i < kVoucherLines; ++i) {
        const int month = 1 + i % 12;
        char date[16];
        std::snprintf(date, sizeof date, "%d-%02d-15", kYear, month);
        const std::string num = std::to_string(i / 4);
        sqlite3_reset(v);
        sqlite3_bind_int(v, 1, i + 1);
        sqlite3_bind_int(v, 2, g_fixture->org.id);
        sqlite3_bind_int(v, 3, kYear);
        sqlite3_bind_int(v, 4, month);
        sqlite3_bind_text(v, 5, codes[size_t(i) % codes.size()].c_str(), -1, SQLITE_STATIC);
        // The date buffer is rewritten on every line, so it is bound SQLITE_TRANSIENT and SQLite
        // takes its own copy.
        sqlite3_bind_text(v, 6, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(v, 7, num.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(v, 8, double(i % 997) + 0.5);
        check(sqlite3_step(v), db, "voucher");
    }
    sqlite3_finalize(v);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// ---------------------------------------------------------------- recording and the floor

sqlite3* handleOf(Connection& c)
{
    // The Qt SQLite driver's handle is a QVariant holding the sqlite3 pointer, which lets the
    // trace be installed on the very connection the product uses.
    const QVariant h = c.db().driver()->handle();
    return *static_cast<sqlite3* const*>(h.data());
}

bool isTransactionControl(const std::string& s)
{
    static const char* words[] = {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "PRAGMA", "END"};
    const size_t i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos)
        return true;
    for (const char* w : words)
        if (strncasecmp(s.c_str() + i, w, strlen(w)) == 0)
            return true;
    return false;
}

// This is the SQLITE_TRACE_STMT callback: stmt is the prepared statement, x its unexpanded text,
// and into the vector record passes. Returning 0 is required by the trace interface.
int traceStatement(unsigned type, void* into, void* stmt, void* x)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    const char* text = static_cast<const char*>(x);
    if (text && strncmp(text, "--", 2) == 0)
        return 0; // a trigger's body
    // The expanded text has the bound values substituted in, so the floor replays the same
    // statements with their literal values. The buffer is SQLite's and is freed right after
    // copying.
    char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
    std::string s = expanded ? expanded : (text ? text : "");
    sqlite3_free(expanded);
    if (!isTransactionControl(s))
        static_cast<std::vector<std::string>*>(into)->push_back(std::move(s));
    return 0;
}

// The statements `work` runs on this thread's connection.
std::vector<std::string> record(const std::function<void()>& work)
{
    std::vector<std::string> out;
    // The lease gives this thread's organisation connection, the same one the product paths use
    // when work runs on this thread. The trace is removed again with a zero mask before returning.
    DmLease dm = DmLease::org();
    sqlite3* h = handleOf(dm->ADOConnectionEq());
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, traceStatement, &out);
    work();
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
    return out;
}

// The recorded statements, prepared once, run in one transaction per iteration.
void runFloor(benchmark::State& state, const std::vector<std::string>& statements)
{
    // Statements are prepared on a separate raw connection before the clock runs; one that fails
    // to prepare is left out of the replay.
    sqlite3* db = openRaw();
    std::vector<sqlite3_stmt*> prepared;
    for (const std::string& s : statements) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, s.c_str(), int(s.size()), &st, nullptr) == SQLITE_OK && st)
            prepared.push_back(st);
    }
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : prepared) {
            // Stepping until no more rows reads the whole result of a select, and the reset lets
            // the same prepared statement run again on the next iteration.
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* st : prepared)
        sqlite3_finalize(st);
    sqlite3_close(db);
    state.counters["statements"] = double(statements.size());
}

void useReturn(int rtns)
{
    // The row of return rtns is opened and handed to PublishReturn. Each benchmark and each
    // recording calls this before running its product path.
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral("select RtnsID, RtnsTypeID, RtnsYear, RtnsPeriod from tSdsReturns where RtnsID = %1").arg(rtns));
    q.Open();
    PublishReturn(q);
}

// The auto-fill changes what a second run would do (the sums find their
// children filled): every run starts from the return as it was created.
void snapshotAnnual()
{
    sqlite3* db = openRaw();
    const std::string r = std::to_string(g_fixture->annual);
    // The snapshot is taken once, into three new tables, right after the return is created and
    // before the first auto-fill. Calling it again would fail on create table and end the process
    // through check.
    exec(db, ("create table benchCells as select * from tSdsReturnsItemEditValue where RtnsID = " + r).c_str());
    exec(db, ("create table benchItems as select ItemCode, IsShow, IsOver from tSdsReturnsItem where RtnsID = " + r).c_str());
    exec(db, ("create table benchModules as select ModuleID, IsCheck from tSdsReturnsModule where RtnsID = " + r).c_str());
    sqlite3_close(db);
}

void restoreAnnual()
{
    sqlite3* db = openRaw();
    const std::string r = std::to_string(g_fixture->annual);
    exec(db, "BEGIN IMMEDIATE");
    // Each cell takes back its snapshot value, matched on ItemCode, CRow and CCol. A cell with no
    // snapshot row would be set to NULL by the scalar subquery.
    exec(db, ("update tSdsReturnsItemEditValue set CValue = (select C.CValue from benchCells C where C.ItemCode = "
              "tSdsReturnsItemEditValue.ItemCode and C.CRow = tSdsReturnsItemEditValue.CRow and C.CCol = "
              "tSdsReturnsItemEditValue.CCol) where RtnsID = " + r).c_str());
    exec(db, ("update tSdsReturnsItem set IsShow = (select I.IsShow from benchItems I where I.ItemCode = tSdsReturnsItem.ItemCode), "
              "IsOver = (select I.IsOver from benchItems I where I.ItemCode = tSdsReturnsItem.ItemCode) where RtnsID = " + r).c_str());
    exec(db, ("update tSdsReturnsModule set IsCheck = (select M.IsCheck from benchModules M where M.ModuleID = "
              "tSdsReturnsModule.ModuleID) where RtnsID = " + r).c_str());
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// These hold the statements recorded once in main, replayed by the three floor benchmarks and
// counted in the statements counters.
std::vector<std::string> g_fillStatements, g_reloadStatements, g_yjStatements;
AutoFillResult g_lastFill;

// ---------------------------------------------------------------- benchmarks

void BM_AutoFill(benchmark::State& state)
{
    useReturn(g_fixture->annual);
    // The lease is held for the whole loop, so the auto-fill's connection is not reopened on each
    // iteration.
    DmLease keep = DmLease::org(); // the thread's connection stays open
    for (auto _ : state) {
        // Restoring the snapshot is kept off the clock, so only AutoFill().Run() is timed, and
        // each timed run fills the same starting return.
        state.PauseTiming();
        restoreAnnual();
        state.ResumeTiming();
        g_lastFill = AutoFill().Run();
    }
    state.counters["statements"] = double(g_fillStatements.size());
    state.counters["cells"] = double(g_lastFill.total);
    state.counters["balances"] = double(g_fixture->balances);
}

void BM_AutoFill_Floor(benchmark::State& state)
{
    runFloor(state, g_fillStatements);
}

void BM_NavReload(benchmark::State& state)
{
    useReturn(g_fixture->annual);
    DmLease keep = DmLease::org();
    // One model is reused, so every timed call is a reload of an already loaded navigator,
    // matching what was recorded in main.
    HsNavModel model;
    for (auto _ : state)
        model.Reload();
    state.counters["statements"] = double(g_reloadStatements.size());
}

void BM_NavReload_Floor(benchmark::State& state)
{
    runFloor(state, g_reloadStatements);
}

void BM_YjLedgerFill(benchmark::State& state)
{
    useReturn(g_fixture->prepayment);
    DmLease keep = DmLease::org();
    for (auto _ : state)
        YjLedgerFill();
    state.counters["statements"] = double(g_yjStatements.size());
}

void BM_YjLedgerFill_Floor(benchmark::State& state)
{
    runFloor(state, g_yjStatements);
}

// Collects the mean times and prints each product path against its floor.
// On a busy machine the CPU times compare more fairly than the wall times.
class Figures : public bench::RatioReporter {
    // Rows are skipped when either the product benchmark or its floor did not run, for example
    // when filtered out. The ratios divide product time by floor time: 1,200 ms against 800 ms
    // prints 1.50.
    void printFigures() override
    {
        std::printf("\nledger: %d accounts (%d first-level), %d balances, %d voucher lines; shipped templates\n", kAccounts,
                    kFirstLevel, g_fixture->balances, kVoucherLines);
        std::printf("  %-26s %10s %10s %10s %10s\n", "", "wall ms", "cpu ms", "floor wall", "floor cpu");
        struct Row {
            const char* name;
            const char* label;
            const char* goal;
        };
        const Row rows[] = {
            {"BM_AutoFill", "auto-fill end to end", "goal: under 2, and under 2 s"},
            {"BM_NavReload", "annual navigator reload", "goal: under 2, and under 16 ms"},
            {"BM_YjLedgerFill", "prepayment ledger fill", "goal: under 2"},
        };
        for (const Row& r : rows) {
            const std::string floor = std::string(r.name) + "_Floor";
            if (!real_.count(r.name) || !real_.count(floor))
                continue;
            std::printf("  %-26s %10.3f %10.3f %10.3f %10.3f\n", r.label, real_[r.name], cpu_[r.name], real_[floor], cpu_[floor]);
            std::printf("  %-26s ratio %.2f wall, %.2f cpu (%s)\n", "", real_[r.name] / real_[floor], cpu_[r.name] / cpu_[floor], r.goal);
        }
    }
};

} // namespace

BENCHMARK(BM_AutoFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoFill_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavReload_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YjLedgerFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YjLedgerFill_Floor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    g_fixture = &fixture;
    SetHomeDir(fixture.home.path());
    InitHome();
    OrgInfo org;
    org.code = QStringLiteral("BENCH");
    org.name = QStringLiteral("基准企业");
    org.isDSH = QStringLiteral("1");
    // The organisation is made on the shipped templates, and its database file path is kept for
    // the raw connections. The ledger is generated before any return is created.
    org.id = AddOrganisation(org, ShippedTemplatesDir());
    fixture.org = org;
    fixture.file = OrgDatabaseFile(org.id);
    SetSessionOrganisation(org);
    generateLedger();
    {
        ReturnCreator creator;
        creator.InitSdsNsrxx();
        creator.InitYjReturns(1, kYear, 3);
        // CurRtnsID is read after each Init call, so each id belongs to the return just created.
        fixture.prepayment = CurRtnsID();
        creator.InitHsqjReturns(kYear);
        fixture.annual = CurRtnsID();
    }
    // The snapshot must come before the recorded auto-fill below, since that run already changes
    // the return.
    snapshotAnnual();

    // One run of each, recorded: the statements of the floors.
    useReturn(fixture.annual);
    // The recorded run also leaves the return filled, but BM_AutoFill restores it before each
    // timed run.
    g_fillStatements = record([] { g_lastFill = AutoFill().Run(); });
    if (!g_lastFill.ok)
        std::fprintf(stderr, "bench: the auto-fill did not land\n");
    {
        HsNavModel model; // a navigator reloads after its first load
        model.Reload();
        g_reloadStatements = record([&] { model.Reload(); });
    }
    useReturn(fixture.prepayment);
    g_yjStatements = record([] { YjLedgerFill(); });

    Figures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
