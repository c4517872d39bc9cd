// Validation before filing, and the batch run over many organisations.
//
// The fixture, built once before the clock runs: 300 organisations on the
// shipped templates and rules, each with an annual return whose printed
// tables are filled with amounts on every line (then recomputed, so that the
// stored chain holds) and four quarterly prepayment returns of the same year.
// One organisation is built through the store; the others are copies of its
// database, registered under their own ids.
//
//   BM_Validate           ValidateReturn of one annual return
//   BM_Recompute          the full recompute of the same return, as bench/recompute
//                         times it: every action of every table code, one
//                         transaction (the floor: the goal is a validation of at
//                         most half of it)
//   BM_RecomputeReturn    RecomputeReturn, what the batch runs: the templates'
//                         whole chain once (shown beside the others)
//   BM_OneOrganisation    recompute and validate one organisation as the batch
//                         does it, on a thread of its own (fresh connections),
//                         a different organisation each time
//   BM_Batch              RunBatch with recompute and check over the 300
// The batch is compared with 300 × one organisation (the goal: not slower than
// doing them one by one) and with 30 s.
#include "check/batch.h"
#include "check/validate.h"
#include "engine/actions.h"
#include "engine/recompute.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/orgs.h"
#include "store/query.h"
#include "store/returns.h"
#include "ratio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>

using namespace sds;

namespace {

constexpr int kOrganisations = 300;
constexpr int kYear = 2023;

struct LineTable {
    const char* table;
    int cols;
};
const LineTable kLineTables[] = {
    {"tSdsRtnsZB", 1},  {"tSdsRtnsFB1", 1}, {"tSdsRtnsFB2", 1}, {"tSdsRtnsFB3", 4},  {"tSdsRtnsFB4", 11},
    {"tSdsRtnsFB5", 1}, {"tSdsRtnsFB7", 5}, {"tSdsRtnsFB8", 1}, {"tSdsRtnsFB9", 7}, {"tSdsRtnsFB10", 5},
};

struct Fixture {
    QTemporaryDir home;
    int annual = 0; // the annual return of every organisation (the same id in each copy)
    int rules = 0;
};
Fixture* g = nullptr;

void exec(TIEqDm& dm, const QString& s)
{
    Query& q = dm.ExecPub();
    q.Close();
    q.add(s);
    q.ExecSQL();
}

// The first organisation: its returns, amounts on every line, recomputed.
void buildFirst()
{
    OrgInfo org;
    org.code = QStringLiteral("B0001");
    org.name = QStringLiteral("基准企业0001");
    org.id = AddOrganisation(org);
    SetSessionOrganisation(org);
    ReturnCreator creator;
    creator.InitSdsNsrxx();
    for (int q = 1; q <= 4; ++q) {
        creator.InitYjReturns(1, kYear, q);
        DmLease dm = DmLease::org();
        exec(*dm, QStringLiteral("update tSdsRtnsYJ set v2 = (CRow * 13 + %1 * 7) % 500 * 1000 * %1 where RtnsID = %2 and CRow between 7 and 13")
                      .arg(q)
                      .arg(CurRtnsID()));
        RecomputeReturn();
    }
    creator.InitHsqjReturns(kYear);
    g->annual = CurRtnsID();
    {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        const QString r = QString::number(g->annual);
        for (const LineTable& t : kLineTables) {
            QStringList sets;
            for (int col = 1; col <= t.cols; ++col)
                sets << QStringLiteral("v%1 = ((CRow * 37 + %1 * 11) % 1000) * 10.25").arg(col);
            exec(*dm, QStringLiteral("update %1 set %2 where RtnsID = %3").arg(QString::fromLatin1(t.table), sets.join(QStringLiteral(", ")), r));
        }
        for (int i = 1; i <= 3; ++i)
            exec(*dm, QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, OverseasGains, OverseasTaxGains, OutsideTaxable, TaxRate, "
                                     "OverseasIncomeTax) values (%1, %2, %2, %2, 0.25, %3)").arg(r).arg(i * 10000).arg(i * 2500));
        tx.commit();
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral("select count(1) as N from tSdsCheckRule"));
        q.Open();
        g->rules = q.IntField(QStringLiteral("N"));
    }
    RecomputeReturn();
}

// The others: copies of the first database with their own organisation id.
void buildCopies()
{
    const QString first = OrgDatabaseFile(1);
    sqlite3* dm = nullptr;
    sqlite3_open(QDir(HomePath(QStringLiteral("data"))).filePath(QStringLiteral("DM.sqlite")).toUtf8().constData(), &dm);
    sqlite3_exec(dm, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 2; i <= kOrganisations; ++i) {
        const QString code = QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0'));
        const QByteArray insert = QStringLiteral("insert into tSysOrgInfo (OrgID, OrgCode, OrgName, IsDSH, Nsrsbh, CityCode) "
                                                 "values (%1, '%2', '基准企业%3', '0', '', '')")
                                      .arg(i).arg(code, code.mid(1)).toUtf8();
        sqlite3_exec(dm, insert.constData(), nullptr, nullptr, nullptr);
        const QString file = OrgDatabaseFile(i);
        QFile::copy(first, file);
        sqlite3* db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        const QByteArray update = QStringLiteral("update tSdsReturns set OrgID = %1; update tSdsNsrxx set OrgID = %1, OrgCode = '%2'")
                                      .arg(i).arg(code).toUtf8();
        sqlite3_exec(db, update.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    sqlite3_exec(dm, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(dm);
}

void useOrganisation(int id)
{
    SetSessionOrganisation(GetOrganisation(id));
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral("select RtnsID, RtnsTypeID, RtnsYear, RtnsPeriod from tSdsReturns where RtnsID = %1").arg(g->annual));
    q.Open();
    PublishReturn(q);
}

int g_findings = 0;

void BM_Validate(benchmark::State& state)
{
    useOrganisation(1);
    DmLease dm = DmLease::org();
    for (auto _ : state) {
        const check::ValidationResult r = check::ValidateReturn(*dm, 1, g->annual);
        g_findings = int(r.findings.size());
        benchmark::DoNotOptimize(r.findings.size());
    }
    state.counters["rules"] = g->rules;
    state.counters["findings"] = g_findings;
}

void BM_Recompute(benchmark::State& state)
{
    useOrganisation(1);
    DmLease dm = DmLease::org(); // the thread's connection stays open
    const QStringList codes = {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11"};
    for (auto _ : state) {
        Transaction tx(dm->ADOConnectionEq());
        for (const QString& code : codes)
            RunEditSaveActions(code, 1, 999);
        tx.commit();
    }
}

void BM_RecomputeReturn(benchmark::State& state)
{
    useOrganisation(1);
    DmLease keep = DmLease::org();
    for (auto _ : state)
        benchmark::DoNotOptimize(RecomputeReturn().complete);
}

void BM_OneOrganisation(benchmark::State& state)
{
    int next = 2;
    for (auto _ : state) {
        const int id = next;
        next = next % kOrganisations + 1;
        std::thread t([&] {
            useOrganisation(id);
            RecomputeReturn();
            DmLease dm = DmLease::org();
            benchmark::DoNotOptimize(check::ValidateReturn(*dm, id, g->annual).findings.size());
        });
        t.join();
    }
}

int g_batchLines = 0;

void BM_Batch(benchmark::State& state)
{
    check::BatchOptions o;
    o.year = kYear;
    o.recompute = true;
    o.check = true;
    for (auto _ : state) {
        const check::BatchResult r = check::RunBatch(o);
        g_batchLines = int(r.lines.size());
    }
    state.counters["organisations"] = g_batchLines;
}

class Figures : public bench::RatioReporter {
    void printFigures() override
    {
        std::printf("\nvalidation: %d rules on an annual return (%d findings); %d organisations, each with an annual and four "
                    "quarterly returns\n", g->rules, g_findings, kOrganisations);
        std::printf("  %-30s %12s %12s\n", "", "wall ms", "cpu ms");
        const std::pair<const char*, const char*> rows[] = {{"BM_Validate", "validate one return"},
                                                            {"BM_Recompute", "full recompute of it"},
                                                            {"BM_RecomputeReturn", "its chain once (batch)"},
                                                            {"BM_OneOrganisation", "one organisation (batch work)"},
                                                            {"BM_Batch", "batch over all"}};
        for (const auto& [name, label] : rows)
            if (real_.count(name))
                std::printf("  %-30s %12.3f %12.3f\n", label, real_[name], cpu_[name]);
        if (real_.count("BM_Validate") && real_.count("BM_Recompute"))
            std::printf("  ratio validate / recompute: %.2f wall, %.2f cpu (goal: at most 0.5)\n",
                        real_["BM_Validate"] / real_["BM_Recompute"], cpu_["BM_Validate"] / cpu_["BM_Recompute"]);
        if (real_.count("BM_Validate") && real_.count("BM_RecomputeReturn"))
            std::printf("  ratio validate / the chain once: %.2f wall, %.2f cpu\n", real_["BM_Validate"] / real_["BM_RecomputeReturn"],
                        cpu_["BM_Validate"] / cpu_["BM_RecomputeReturn"]);
        if (real_.count("BM_Batch") && real_.count("BM_OneOrganisation"))
            std::printf("  ratio batch / (%d x one organisation): %.2f wall, %.2f cpu (goal: at most 1); batch %.1f s wall, %.1f s cpu "
                        "(goal: under 30 s)\n",
                        kOrganisations, real_["BM_Batch"] / (kOrganisations * real_["BM_OneOrganisation"]),
                        cpu_["BM_Batch"] / (kOrganisations * cpu_["BM_OneOrganisation"]), real_["BM_Batch"] / 1e3,
                        cpu_["BM_Batch"] / 1e3);
    }
};

} // namespace

BENCHMARK(BM_Validate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recompute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecomputeReturn)->Unit(benchmark::kMillisecond);
// Both run their work on other threads: the CPU time is the whole process's.
BENCHMARK(BM_OneOrganisation)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Batch)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    g = &fixture;
    SetHomeDir(fixture.home.path());
    InitHome();
    std::thread build([] { buildFirst(); }); // its connections close with the thread, before the copies
    build.join();
    buildCopies();
    Figures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
