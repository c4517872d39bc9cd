// The schedules' saves and lists on a return of the shipped templates, each
// against the least work that gives the same result, measured in the same run:
//
// - saving the loss carry-forward with one edit (the cells, the copy into
//   schedule 4, the actions of "04", the item done) against the actions of
//   "04" alone in a transaction (goal: at most 1.3 times);
// - adding an investee (确定, the actions of "11", the recompute of the
//   supplement, the reload of the 50 rows) against the actions of "11" alone
//   (goal: at most 1.3 times);
// - loading the investment list of 50 and of 500 rows into its table and the
//   grid's model against the same select through the SQLite C API, every
//   value read (goal: at most 3 times).
#include "engine/actions.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "schedules/investmentlist.h"
#include "schedules/sheetschedule.h"
#include "sheet/itemedit.h"
#include "store/connection.h"
#include "store/orgs.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/returns.h"
#include "store/templates.h"
#include "ui/base/memtablemodel.h"
#include "ratio.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

using namespace sds;

namespace {

struct Setup {
    QTemporaryDir home;
    int org = 0;
    int rtns49 = 0;  // the return that saves and adds: 49 investees, 50 with the one being added
    int rtns50 = 0;  // returns with 50 and 500 investees, for the load alone
    int rtns500 = 0;
    QString file;
};
Setup* g_setup = nullptr;

const QString kLoss = QStringLiteral("04-201");

void useReturn(int rtns)
{
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral("select RtnsID, RtnsTypeID, RtnsYear, RtnsPeriod from tSdsReturns where RtnsID = %1").arg(rtns));
    q.Open();
    q.First();
    PublishReturn(q);
}

int openReturn(int year)
{
    ReturnCreator creator;
    creator.InitSdsNsrxx();
    creator.InitHsqjReturns(year);
    return CurRtnsID();
}

// `n` investees of the current return, written directly.
void seedInvestees(int n)
{
    DmLease dm = DmLease::org();
    Transaction tx(dm->ADOConnectionEq());
    for (int i = 0; i < n; ++i)
        ExecSQL(*dm,
                QStringLiteral("insert into tSdsRtnsFB11 (RtnsID, InvestCopName, InvestmentVC, CostVC, AccGains, TaxFreeIncome, "
                               "FullTaxIncome, AccTaxGainDiffer, TransNetRevenue, TransAccCost, TransTaxCost, AccTransGainsLost, "
                               "TaxTransGainsLost, AccEquityGains, AccTaxLossDiffer, AdjustValue, EquityAdjustGains) "
                               "values (%1, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)")
                    .arg(CurRtnsID()),
                {QStringLiteral("被投资企业%1").arg(i), 1000.0 * i, 1000.0 * i, 12.5 * i, 12.5 * i});
    tx.commit();
}

// ---------------------------------------------------------------- benchmarks

void BM_SaveLossSchedule(benchmark::State& state)
{
    useReturn(g_setup->rtns49);
    SetSessText(QString::fromLatin1(sv::ItemCode), kLoss);
    Workbook wb;
    LoadScheduleSheet(wb, SheetSchedule::LossCarryForward, kLoss);
    wb.SetEnableProtection(false);
    DmLease keep = DmLease::org();
    int i = 0;
    for (auto _ : state) {
        wb.SetNumberRC(3, 7, -100 - (i++ % 2));
        QStringList edits{EditKey(3, 7)};
        if (!SaveSchedule(wb, SheetSchedule::LossCarryForward, kLoss, edits).saved)
            state.SkipWithError("the save failed");
    }
}

void BM_Floor_Actions04(benchmark::State& state)
{
    useReturn(g_setup->rtns49);
    DmLease keep = DmLease::org();
    for (auto _ : state) {
        Transaction tx(keep->ADOConnectionEq());
        RunEditSaveActions(QStringLiteral("04"), 1, 999);
        tx.commit();
    }
}

void BM_AddInvestee(benchmark::State& state)
{
    useReturn(g_setup->rtns49);
    SetSessText(QString::fromLatin1(sv::ItemCode), QStringLiteral("11-201"));
    DmLease keep = DmLease::org();
    InvestmentList list;
    InvestmentEntry e;
    e.name = QStringLiteral("宁波新增企业");
    e.investment = *Money::parse(QStringLiteral("100000"));
    e.taxFree = *Money::parse(QStringLiteral("2500"));
    e.transRevenue = *Money::parse(QStringLiteral("9000"));
    e.transTaxCost = *Money::parse(QStringLiteral("8000"));
    int rows = 0;
    for (auto _ : state) {
        const ListChangeResult r = list.saveEntry(0, e);
        const MemTable shown = list.load();
        rows = shown.recordCount();
        state.PauseTiming();
        if (!r.ok)
            state.SkipWithError("the investee was refused");
        ExecSQL(*keep, QStringLiteral("delete from tSdsRtnsFB11 where InvestID = %1").arg(r.key));
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void BM_Floor_Actions11(benchmark::State& state)
{
    useReturn(g_setup->rtns49);
    DmLease keep = DmLease::org();
    for (auto _ : state) {
        Transaction tx(keep->ADOConnectionEq());
        RunEditSaveActions(QStringLiteral("11"), 1, 999);
        tx.commit();
    }
}

int returnOf(int rows)
{
    return rows == 500 ? g_setup->rtns500 : g_setup->rtns50;
}

void BM_LoadInvestmentList(benchmark::State& state)
{
    useReturn(returnOf(int(state.range(0))));
    DmLease keep = DmLease::org();
    InvestmentList list;
    const ListLayout layout = list.layout();
    QStringList fields, titles;
    for (const ListColumn& c : layout.columns) {
        fields << c.field;
        titles << c.title;
    }
    MemTableModel model;
    model.setColumns(fields, titles);
    int rows = 0;
    for (auto _ : state) {
        MemTable t = list.load();
        model.setTable(&t);
        rows = model.rowCount();
        benchmark::DoNotOptimize(rows);
        model.setTable(nullptr);
    }
    state.counters["rows"] = rows;
}

// The same select, every value read, through the C API.
void BM_Floor_Select(benchmark::State& state)
{
    const int rtns = returnOf(int(state.range(0)));
    sqlite3* db = nullptr;
    sqlite3_open_v2(g_setup->file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string sql =
        "select RtnsID, InvestID, InvestCopName, InvestmentVC, AdjustValue, CostVC, EquityAdjustGains, AccEquityGains, "
        "AccGains, TaxFreeIncome, FullTaxIncome, AccTaxGainDiffer, TransNetRevenue, TransAccCost, TransTaxCost, "
        "AccTransGainsLost, TaxTransGainsLost, AccTaxLossDiffer, TaxFreeIncome + FullTaxIncome as Dividend "
        "from tSdsRtnsFB11 where RtnsID = " + std::to_string(rtns) + " order by InvestID";
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr);
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_double(st, c));
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    state.counters["rows"] = rows;
}

// Collects the mean times and prints each ratio with its goal at the end. On
// a busy machine the CPU times compare more fairly than the wall-clock times.
class Figures : public bench::RatioReporter {
    void printFigures() override
    {
        std::printf("\n  %-44s %10s %10s %8s\n", "", "wall", "cpu", "goal");
        ratio("save 04-201, one edit / actions of 04", "BM_SaveLossSchedule", "BM_Floor_Actions04", 1.3);
        ratio("add an investee / actions of 11", "BM_AddInvestee", "BM_Floor_Actions11", 1.3);
        ratio("load 50 investees / C API select", "BM_LoadInvestmentList/50", "BM_Floor_Select/50", 3);
        ratio("load 500 investees / C API select", "BM_LoadInvestmentList/500", "BM_Floor_Select/500", 3);
    }

private:
    void ratio(const char* label, const char* product, const char* floor, double goal)
    {
        if (!real_.count(product) || !real_.count(floor))
            return;
        std::printf("  %-44s %10.2f %10.2f %8.1f\n", label, real_[product] / real_[floor], cpu_[product] / cpu_[floor], goal);
    }
};

} // namespace

BENCHMARK(BM_SaveLossSchedule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_Actions04)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddInvestee)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_Actions11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadInvestmentList)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_Select)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    g_setup = &setup;
    SetHomeDir(setup.home.path());
    InitHome();
    OrgInfo org;
    org.code = QStringLiteral("BENCH");
    org.name = QStringLiteral("基准企业");
    setup.org = AddOrganisation(org, ShippedTemplatesDir());
    org.id = setup.org;
    SetSessionOrganisation(org);
    setup.file = OrgDatabaseFile(setup.org);
    setup.rtns500 = openReturn(2009);
    seedInvestees(500);
    setup.rtns50 = openReturn(2010);
    seedInvestees(50);
    setup.rtns49 = openReturn(2011);
    seedInvestees(49);
    {
        // Amounts in the supplement, so that the recompute has losses to cover.
        DmLease dm = DmLease::org();
        ExecSQL(*dm, QStringLiteral("update tSdsRtnsFB11BCZL set HisCarryedOver = 1000 * (HisYear - 2000) where RtnsID = %1")
                         .arg(setup.rtns49));
    }
    Figures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
