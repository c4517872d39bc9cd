// Recomputing a whole annual return: every edit-save action of every table
// code, window 1 to 999, in one transaction, on a return of the shipped
// templates (the printed forms with their row counts and the stored actions)
// filled with amounts on every line.
//
// Next to it, the floor: the very statements the engine ran (recorded from
// the connection, as translated) run back to back through the SQLite C API in
// one transaction, each prepared anew. The store keeps statements prepared on
// its connections, so two more lines help to read the figures: the floor with
// every statement prepared before the clock runs (nothing left to parse or
// plan), and the floor through QSqlQuery, each statement prepared anew.
//
// SDS_BENCH_TEMPLATES=DIR uses that template folder instead of the shipped
// one; SDS_BENCH_PROFILE=1 lists the slowest statements instead of running
// the benchmarks.
#include "core/money.h"
#include "engine/actions.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/orgs.h"
#include "store/query.h"
#include "store/returns.h"
#include "store/templates.h"
#include "ratio.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace sds;

namespace {

// ---------------------------------------------------------------- the return

// The printed tables filled with amounts, and their value columns.
struct LineTable {
    const char* table;
    int cols;
};
const LineTable kLineTables[] = {
    {"tSdsRtnsZB", 1},  {"tSdsRtnsFB1", 1}, {"tSdsRtnsFB2", 1}, {"tSdsRtnsFB3", 4},  {"tSdsRtnsFB4", 11},
    {"tSdsRtnsFB5", 1}, {"tSdsRtnsFB7", 5}, {"tSdsRtnsFB8", 1}, {"tSdsRtnsFB9", 7}, {"tSdsRtnsFB10", 5},
};

const QStringList kTableCodes = {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11"};

struct Setup {
    QTemporaryDir home;
    int org = 0;
    int actions = 0;
    QString file;
    QString source; // which templates
};

// The actions of the table codes (item codes carry a dash).
int countActions()
{
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral("select count(1) as N from tSdsEditSaveAction where ItemCode not like '%-%'"));
    q.Open();
    return q.IntField(QStringLiteral("N"));
}

sqlite3* handleOf(Connection& c)
{
    const QVariant v = c.db().driver()->handle();
    return *static_cast<sqlite3* const*>(v.data());
}

void fillData(TIEqDm& dm)
{
    Connection& c = dm.ADOConnectionEq();
    Transaction tx(c);
    const QString r = QString::number(CurRtnsID());
    Query& q = dm.ExecPub();
    auto run = [&](const QString& s) {
        q.Close();
        q.add(s);
        q.ExecSQL();
    };
    for (const LineTable& t : kLineTables) {
        QStringList sets;
        for (int col = 1; col <= t.cols; ++col)
            sets << QStringLiteral("v%1 = ((CRow * 37 + %1 * 11) % 1000) * 10.25 - 2500").arg(col);
        run(QStringLiteral("update %1 set %2 where RtnsID = %3").arg(QString::fromLatin1(t.table), sets.join(QStringLiteral(", ")), r));
    }
    for (int i = 1; i <= 3; ++i) {
        run(QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, OverseasGains, ReparableTerritoryLoss, OverseasIncomeTax, ThisYearTaxCredit, "
                           "CreditPriorIncome, FixedRateCredit) values (%1, %2, 10, %3, %4, 5, 7)").arg(r).arg(i * 10000).arg(i * 1500).arg(i * 900));
        run(QStringLiteral("insert into tSdsRtnsFB11 (RtnsID, InvestCopName, AccTaxGainDiffer, AccTaxLossDiffer) values (%1, 'c%2', %3, %4)")
                .arg(r).arg(i).arg(i * 300).arg(-i * 200));
    }
    run(QStringLiteral("update tSdsSmallNewPrefer set SmallCopReduce = 5000, HighNewCopReduce = 3000 where RtnsID = %1").arg(r));
    tx.commit();
}

Setup* g_setup = nullptr;

void Recompute()
{
    DmLease dm = DmLease::org();
    Transaction tx(dm->ADOConnectionEq());
    for (const QString& code : kTableCodes)
        RunEditSaveActions(code, 1, 999);
    tx.commit();
}

// ---------------------------------------------------------------- recording

std::vector<std::string> g_statements;

bool isTransactionControl(const std::string& s)
{
    static const char* words[] = {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "PRAGMA", "END"};
    size_t i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos)
        return true;
    for (const char* w : words) {
        const size_t n = strlen(w);
        if (strncasecmp(s.c_str() + i, w, n) == 0)
            return true;
    }
    return false;
}

int traceStatement(unsigned type, void*, void* stmt, void* x)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    const char* text = static_cast<const char*>(x);
    if (text && strncmp(text, "--", 2) == 0)
        return 0; // a trigger's body
    char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
    std::string s = expanded ? expanded : (text ? text : "");
    sqlite3_free(expanded);
    if (!isTransactionControl(s))
        g_statements.push_back(std::move(s));
    return 0;
}

void recordStatements()
{
    DmLease dm = DmLease::org();
    sqlite3* h = handleOf(dm->ADOConnectionEq());
    g_statements.clear();
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, traceStatement, nullptr);
    Recompute();
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
}

// ---------------------------------------------------------------- benchmarks

void BM_Recompute(benchmark::State& state)
{
    DmLease keep = DmLease::org(); // the thread's connection stays open
    for (auto _ : state)
        Recompute();
    state.counters["statements"] = double(g_statements.size());
}

void BM_Floor_SqliteC(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(g_setup->file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, 30000);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const std::string& s : g_statements) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, s.c_str(), int(s.size()), &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                }
            }
            sqlite3_finalize(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    state.counters["statements"] = double(g_statements.size());
}

// The floor once more with every statement prepared before the clock runs:
// what the C API costs with nothing left to parse or plan.
void BM_Floor_Prepared(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(g_setup->file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    std::vector<sqlite3_stmt*> prepared;
    for (const std::string& s : g_statements) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, s.c_str(), int(s.size()), &st, nullptr);
        prepared.push_back(st);
    }
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : prepared) {
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* st : prepared)
        sqlite3_finalize(st);
    sqlite3_close(db);
}
QStringList statementsAsQt()
{
    QStringList out;
    for (const std::string& s : g_statements)
        out << QString::fromStdString(s);
    return out;
}

// The same statements through QSqlQuery on the pool's connection.
void BM_Step_QSqlQuery(benchmark::State& state)
{
    const QStringList statements = statementsAsQt();
    DmLease dm = DmLease::org();
    Connection& c = dm->ADOConnectionEq();
    for (auto _ : state) {
        Transaction tx(c);
        for (const QString& s : statements) {
            QSqlQuery q(c.db());
            q.setForwardOnly(true);
            q.prepare(s);
            q.exec();
            while (q.next())
                benchmark::DoNotOptimize(q.value(0));
        }
        tx.commit();
    }
}

// Collects the mean times and prints the comparison at the end. On a busy
// machine the CPU times compare more fairly than the wall-clock times.
class Figures : public bench::RatioReporter {
    void printFigures() override
    {
        std::printf("\nfull recompute (%s templates): %zu statements from %d actions of %lld table codes, one transaction\n",
                    g_setup->source.toUtf8().constData(), g_statements.size(), g_setup->actions,
                    static_cast<long long>(kTableCodes.size()));
        std::printf("  %-22s %10s %10s\n", "", "wall ms", "cpu ms");
        const std::pair<const char*, const char*> rows[] = {{"BM_Recompute", "engine"},
                                                            {"BM_Floor_SqliteC", "floor (C API)"},
                                                            {"BM_Floor_Prepared", "floor, prepared once"},
                                                            {"BM_Step_QSqlQuery", "floor via QSqlQuery"}};
        for (const auto& [name, label] : rows)
            if (real_.count(name))
                std::printf("  %-22s %10.3f %10.3f\n", label, real_[name], cpu_[name]);
        if (real_.count("BM_Recompute") && real_.count("BM_Floor_SqliteC"))
            std::printf("  ratio engine / floor: %.2f wall, %.2f cpu (goal: under 2; a full recompute under 30 ms)\n",
                        real_["BM_Recompute"] / real_["BM_Floor_SqliteC"], cpu_["BM_Recompute"] / cpu_["BM_Floor_SqliteC"]);
        if (real_.count("BM_Recompute") && real_.count("BM_Floor_Prepared"))
            std::printf("  ratio engine / floor prepared once: %.2f wall, %.2f cpu\n",
                        real_["BM_Recompute"] / real_["BM_Floor_Prepared"], cpu_["BM_Recompute"] / cpu_["BM_Floor_Prepared"]);
    }
};

// SDS_BENCH_PROFILE=1: the slowest of the recorded statements through the C
// API (each run 20 times in a transaction that is rolled back), then exit.
int profileStatements()
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(g_setup->file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::vector<std::pair<double, std::string>> times;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    double total = 0;
    for (const std::string& s : g_statements) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, s.c_str(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_finalize(st);
        }
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / 20;
        total += us;
        times.push_back({us, s});
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::sort(times.rbegin(), times.rend());
    std::printf("%zu statements, %.0f us in all; the slowest:\n", times.size(), total);
    for (size_t i = 0; i < times.size() && i < 15; ++i)
        std::printf("%9.1f us  %s\n", times[i].first, times[i].second.substr(0, 160).c_str());
    return 0;
}

} // namespace

BENCHMARK(BM_Recompute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_SqliteC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_Prepared)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_QSqlQuery)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    g_setup = &setup;
    SetHomeDir(setup.home.path());
    InitHome();
    QString templates = qEnvironmentVariable("SDS_BENCH_TEMPLATES");
    setup.source = templates;
    if (templates.isEmpty()) {
        templates = ShippedTemplatesDir();
        setup.source = QStringLiteral("shipped");
    }
    OrgInfo org;
    org.code = QStringLiteral("BENCH");
    org.name = QStringLiteral("基准企业");
    setup.org = AddOrganisation(org, templates);
    org.id = setup.org;
    SetSessionOrganisation(org);
    setup.file = OrgDatabaseFile(setup.org);
    ReturnCreator creator;
    creator.InitSdsNsrxx();
    creator.InitHsqjReturns(2023);
    {
        DmLease dm = DmLease::org();
        fillData(*dm);
    }
    setup.actions = countActions();
    Recompute(); // warm caches and settle the values
    recordStatements();
    if (qEnvironmentVariableIsSet("SDS_BENCH_PROFILE"))
        return profileStatements();
    Figures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
