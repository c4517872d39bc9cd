// An item save and a full recompute of an annual return of the shipped
// templates, on SQLite and on a PostgreSQL server (a throwaway one started
// for the run), in one run: the server's figures against SQLite's.
//
// The item save is the whole save of an item-entry form (its cells, its cell
// rules, the edit-save actions of its table, the item done, the return
// stamped, one transaction); the recompute runs the edit-save actions of every
// table code in one transaction. Goal: the recompute on the server within 3×
// SQLite's.
#include "engine/recompute.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "sheet/itemedit.h"
#include "sheet/itemsave.h"
#include "sheet/sheetengine.h"
#include "store/dberror.h"
#include "store/orgs.h"
#include "store/returns.h"
#include "store/templates.h"
#include "storehome.h"
#include "enginehome.h"
#include "ratio.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace sds;

namespace {

const QString kItem = QStringLiteral("01-201");
const QString kForm = QStringLiteral("01");

// A home with one organisation and its annual return, on one engine.
struct EngineHome {
    std::unique_ptr<QTemporaryDir> dir;
    OrgInfo org;
    int rtns = 0;
    QString problem; // why it could not be set up
};
std::map<Engine, EngineHome> g_homes;

EngineHome makeHome(Engine engine)
{
    EngineHome h;
    h.dir = std::make_unique<QTemporaryDir>();
    h.org.code = QStringLiteral("BENCH");
    h.org.name = QStringLiteral("基准企业");
    try {
        if (!bench::MakeEngineHome(engine, h.dir->path(), h.org, h.problem))
            return h;
        ReturnCreator creator;
        creator.InitSdsNsrxx();
        creator.InitHsqjReturns(2023);
        h.rtns = CurRtnsID();
    } catch (const std::exception& e) {
        h.problem = QString::fromUtf8(e.what());
    }
    return h;
}

// Makes the engine's home and return the current ones; false (and the
// benchmark skipped) when the engine is not available.
bool use(benchmark::State& state, Engine engine)
{
    auto it = g_homes.find(engine);
    if (it == g_homes.end())
        it = g_homes.emplace(engine, makeHome(engine)).first;
    const EngineHome& h = it->second;
    if (!h.problem.isEmpty()) {
        state.SkipWithError(h.problem.toStdString().c_str());
        return false;
    }
    SetHomeDir(h.dir->path());
    SetSessionOrganisation(h.org);
    SetSessText(QString::fromLatin1(sv::RtnsID), QString::number(h.rtns));
    SetSessText(QString::fromLatin1(sv::RtnsTypeID), QStringLiteral("1"));
    SetSessText(QString::fromLatin1(sv::RtnsYear), QStringLiteral("2023"));
    SetSessText(QString::fromLatin1(sv::RtnsPeriod), QStringLiteral("0"));
    SetSessText(QString::fromLatin1(sv::ItemCode), kItem);
    return true;
}

void itemSave(benchmark::State& state, Engine engine)
{
    if (!use(state, engine))
        return;
    DmLease keep = DmLease::org(); // the thread's connection stays open
    Workbook wb;
    LoadItemGrid(wb, kItem);
    QStringList edits;
    int n = 0;
    for (auto _ : state) {
        ++n;
        const QVector<ItemEntry> entries{ItemEntry{2, 2, QString::number(1000000 + n)}};
        ApplyItemEntries(wb, kItem, entries, edits, QString::fromLatin1(kWidenFormatAnnual));
        const ItemSaveResult r = SaveItem(wb, kForm, kItem, edits, ItemSaveKind::Annual);
        if (!r.saved) {
            state.SkipWithError(r.message.toStdString().c_str());
            break;
        }
    }
}

void recompute(benchmark::State& state, Engine engine)
{
    if (!use(state, engine))
        return;
    DmLease keep = DmLease::org();
    RecomputeReturn(); // settles the values
    for (auto _ : state) {
        const RecomputeResult r = RecomputeReturn();
        if (!r.done) {
            state.SkipWithError(r.message.toStdString().c_str());
            break;
        }
    }
}

void BM_ItemSave_SQLite(benchmark::State& s) { itemSave(s, Engine::SQLite); }
void BM_ItemSave_PostgreSQL(benchmark::State& s) { itemSave(s, Engine::PostgreSQL); }
void BM_Recompute_SQLite(benchmark::State& s) { recompute(s, Engine::SQLite); }
void BM_Recompute_PostgreSQL(benchmark::State& s) { recompute(s, Engine::PostgreSQL); }

class Figures : public bench::RatioReporter {
    void printFigures() override
    {
        std::printf("\nshipped templates, annual return; wall ms per run\n");
        std::printf("  %-12s %10s %12s %8s\n", "", "SQLite", "PostgreSQL", "ratio");
        for (const char* what : {"ItemSave", "Recompute"}) {
            const std::string lite = std::string("BM_") + what + "_SQLite";
            const std::string server = std::string("BM_") + what + "_PostgreSQL";
            if (!real_.count(lite) || !real_.count(server))
                continue;
            std::printf("  %-12s %10.3f %12.3f %8.2f\n", what, real_[lite], real_[server], real_[server] / real_[lite]);
        }
        std::printf("  goal: the recompute on the server within 3x SQLite's\n");
    }
};

} // namespace

// Repeated, the repetitions of the four shuffled together: the ratios are
// of medians taken while the machine was as fast for one engine as for the
// other.
BENCHMARK(BM_ItemSave_SQLite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ItemSave_PostgreSQL)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Recompute_SQLite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Recompute_PostgreSQL)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    Figures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_homes.clear();
    test::PgOffice::get().stop();
    return 0;
}
