// An office of five workstations: five processes, each saving an item of a
// return of its own (one organisation, five annual returns) over and over for
// 30 seconds, on a PostgreSQL server (a throwaway one started for the run)
// and, for comparison, on SQLite. Reported: saves per second of all five,
// the median and the slowest save, and the slowest against the median
// (goal: no save slower than 10× the median).
//
// The floor is one workstation alone doing the same for 5 seconds: its median
// save, against which the median of the five is put.
//
// The bench program is also the workstation: started with "--client" it
// saves until its time is up and prints each save's milliseconds.
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "sheet/itemedit.h"
#include "sheet/itemsave.h"
#include "sheet/sheetengine.h"
#include "store/orgs.h"
#include "store/returns.h"
#include "store/templates.h"
#include "storehome.h"
#include "enginehome.h"
#include "ratio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace sds;

namespace {

const QString kItem = QStringLiteral("01-201");
const QString kForm = QStringLiteral("01");
constexpr int kClients = 5;
constexpr int kFirstYear = 2019;
constexpr int kOfficeSeconds = 30;
constexpr int kAloneSeconds = 5;

// ------------------------------------------------------------ a workstation

// Saves the item of return `rtns` until `seconds` are up; prints each save's
// milliseconds, one a line. Exit 1 when a save did not land.
int runClient(const QString& home, int orgId, int rtns, int year, int seconds)
{
    SetHomeDir(home);
    SetSessionOrganisation(GetOrganisation(orgId));
    SetSessText(QString::fromLatin1(sv::RtnsID), QString::number(rtns));
    SetSessText(QString::fromLatin1(sv::RtnsTypeID), QStringLiteral("1"));
    SetSessText(QString::fromLatin1(sv::RtnsYear), QString::number(year));
    SetSessText(QString::fromLatin1(sv::RtnsPeriod), QStringLiteral("0"));
    SetSessText(QString::fromLatin1(sv::ItemCode), kItem);
    DmLease keep = DmLease::org(); // the workstation's connection stays open
    Workbook wb;
    LoadItemGrid(wb, kItem);
    QStringList edits;
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        ++n;
        const QVector<ItemEntry> entries{ItemEntry{2, 2, QString::number(1000000 + n)}};
        ApplyItemEntries(wb, kItem, entries, edits, QString::fromLatin1(kWidenFormatAnnual));
        QElapsedTimer one;
        one.start();
        const ItemSaveResult r = SaveItem(wb, kForm, kItem, edits, ItemSaveKind::Annual);
        const double ms = one.nsecsElapsed() / 1e6;
        if (!r.saved) {
            std::fprintf(stderr, "save %d of return %d did not land: %s\n", n, rtns, r.message.toUtf8().constData());
            return 1;
        }
        std::printf("%.3f\n", ms);
    }
    return 0;
}

// ------------------------------------------------------------ the office

struct Office {
    std::unique_ptr<QTemporaryDir> dir;
    int org = 0;
    std::vector<int> returns; // one per workstation
    QString problem;
};
std::map<Engine, Office> g_offices;

Office makeOffice(Engine engine)
{
    Office o;
    o.dir = std::make_unique<QTemporaryDir>();
    OrgInfo org;
    org.code = QStringLiteral("OFFICE");
    org.name = QStringLiteral("基准事务所");
    try {
        if (!bench::MakeEngineHome(engine, o.dir->path(), org, o.problem))
            return o;
        o.org = org.id;
        ReturnCreator creator;
        creator.InitSdsNsrxx();
        for (int i = 0; i < kClients; ++i) {
            creator.InitHsqjReturns(kFirstYear + i);
            o.returns.push_back(CurRtnsID());
        }
    } catch (const std::exception& e) {
        o.problem = QString::fromUtf8(e.what());
    }
    return o;
}

struct Saves {
    std::vector<double> ms; // every save of every workstation
    double firstSlowest = 0; // the slowest of the workstations' first saves (their statements planned)
    double seconds = 0;
    QString problem;
};

// Starts `clients` workstations at once and gathers their saves.
Saves runOffice(const Office& o, int clients, int seconds)
{
    Saves s;
    std::vector<std::unique_ptr<QProcess>> procs;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < clients; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--client"), o.dir->path(), QString::number(o.org), QString::number(o.returns[i]),
                  QString::number(kFirstYear + i), QString::number(seconds)});
        procs.push_back(std::move(p));
    }
    for (auto& p : procs) {
        if (!p->waitForFinished((seconds + 120) * 1000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            s.problem = QStringLiteral("a workstation failed: ") + QString::fromUtf8(p->readAllStandardError()).trimmed();
            p->kill();
            continue;
        }
        bool first = true;
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            s.ms.push_back(line.toDouble());
            if (first)
                s.firstSlowest = std::max(s.firstSlowest, line.toDouble());
            first = false;
        }
    }
    s.seconds = clock.nsecsElapsed() / 1e9;
    std::sort(s.ms.begin(), s.ms.end());
    return s;
}

double median(const std::vector<double>& sorted) { return sorted.empty() ? 0 : sorted[sorted.size() / 2]; }

struct Figures {
    double alone = 0;      // median save of one workstation alone
    double perSecond = 0;  // saves per second of the five
    double median = 0;     // median save of the five
    double slowest = 0;
    double firstSlowest = 0;
    size_t saves = 0;
};
std::map<Engine, Figures> g_figures;

void office(benchmark::State& state, Engine engine)
{
    auto it = g_offices.find(engine);
    if (it == g_offices.end())
        it = g_offices.emplace(engine, makeOffice(engine)).first;
    const Office& o = it->second;
    if (!o.problem.isEmpty()) {
        state.SkipWithError(o.problem.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const Saves alone = runOffice(o, 1, kAloneSeconds);
        const Saves five = runOffice(o, kClients, kOfficeSeconds);
        if (!alone.problem.isEmpty() || !five.problem.isEmpty() || five.ms.empty()) {
            state.SkipWithError((alone.problem + five.problem).toStdString().c_str());
            return;
        }
        Figures f;
        f.alone = median(alone.ms);
        f.perSecond = five.ms.size() / double(kOfficeSeconds);
        f.median = median(five.ms);
        f.slowest = five.ms.back();
        f.firstSlowest = five.firstSlowest;
        f.saves = five.ms.size();
        g_figures[engine] = f;
        state.counters["saves"] = double(f.saves);
        state.counters["saves_per_s"] = f.perSecond;
        state.counters["median_ms"] = f.median;
        state.counters["slowest_ms"] = f.slowest;
    }
}

void BM_FiveWorkstations_SQLite(benchmark::State& s) { office(s, Engine::SQLite); }
void BM_FiveWorkstations_PostgreSQL(benchmark::State& s) { office(s, Engine::PostgreSQL); }

class Summary : public bench::RatioReporter {
    void printFigures() override
    {
        std::printf("\n%d workstations, each saving item %s of its own annual return for %d s (shipped templates)\n",
                    kClients, kItem.toUtf8().constData(), kOfficeSeconds);
        std::printf("  %-11s %8s %9s %10s %10s %11s %12s %14s %10s\n", "", "saves", "saves/s", "alone ms", "median ms",
                    "slowest ms", "median/alone", "slowest/median", "first ms");
        for (const auto& [engine, f] : g_figures)
            std::printf("  %-11s %8zu %9.1f %10.2f %10.2f %11.2f %12.2f %14.2f %10.2f\n",
                        engine == Engine::PostgreSQL ? "PostgreSQL" : "SQLite", f.saves, f.perSecond, f.alone, f.median,
                        f.slowest, f.median / f.alone, f.slowest / f.median, f.firstSlowest);
        std::printf("  first ms: the slowest of the workstations' first saves (a new session plans its statements)\n");
        std::printf("  goal: no save slower than 10x the median (the server)\n");
    }
};

} // namespace

BENCHMARK(BM_FiveWorkstations_SQLite)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_FiveWorkstations_PostgreSQL)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 7 && QByteArray(argv[1]) == "--client")
        return runClient(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                         std::atoi(argv[6]));
    benchmark::Initialize(&argc, argv);
    Summary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_offices.clear();
    test::PgOffice::get().stop();
    return 0;
}
