// The cost of an item sheet: laying out and filling the largest item sheet
// of the shipped templates (the sheet fixture when none ship yet) from an
// organisation database, and recalculating its formulas after its editable
// cells change; and the recalculation of a synthetic sheet of N rows of
// formulas, to see how it grows.
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "sheet/sheetengine.h"
#include "workbook/workbook.h"
#include "store/orgs.h"
#include "store/query.h"
#include "store/returns.h"
#include "store/templates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace sds;

namespace {

struct ItemFixture {
    QTemporaryDir home;
    QString item;
    int cells = 0;

    ItemFixture()
    {
        SetHomeDir(home.path());
        InitHome();
        QString templates = ShippedTemplatesDir();
        if (!QFileInfo::exists(QDir(templates).filePath(QStringLiteral("tSdsItemGrid.csv"))))
            templates = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../tests/fixtures/sheet"));
        OrgInfo org;
        org.code = QStringLiteral("B01");
        org.name = QStringLiteral("基准测试企业");
        org.id = AddOrganisation(org, templates);
        SetSessionOrganisation(org);
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitHsqjReturns(2023);
        // The item whose sheet has the most template cells.
        DmLease dm = DmLease::org();
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral(" select B.ItemCode, count(*) as N from tSdsItemEditValue B, tSdsItemGrid G "));
        q.add(QStringLiteral(" where G.ItemCode = B.ItemCode group by B.ItemCode order by 2 desc, 1 "));
        q.Open();
        if (!q.IsEmpty()) {
            q.First();
            item = q.TextField(QStringLiteral("ItemCode"));
            cells = q.IntField(QStringLiteral("N"));
        }
        std::fprintf(stderr, "item sheet %s: %d template cells (templates %s)\n", qPrintable(item), cells,
                     qPrintable(templates));
    }
};

ItemFixture& fixture()
{
    static ItemFixture f;
    return f;
}

void BM_LayOutAndFillItemSheet(benchmark::State& state)
{
    ItemFixture& f = fixture();
    for (auto _ : state) {
        Workbook wb;
        benchmark::DoNotOptimize(LoadItemGrid(wb, f.item));
        benchmark::DoNotOptimize(wb.TextRC(wb.MaxRow(), wb.MaxCol()));
    }
    state.counters["cells"] = f.cells;
}
BENCHMARK(BM_LayOutAndFillItemSheet)->Unit(benchmark::kMillisecond);

void BM_RecalculateItemSheet(benchmark::State& state)
{
    ItemFixture& f = fixture();
    Workbook wb;
    LoadItemGrid(wb, f.item);
    QVector<CellRef> inputs, formulas;
    for (const CellRef& c : wb.UsedCells()) {
        if (wb.KindRC(c.row, c.col) == CellKind::Formula)
            formulas << c;
        else if (wb.KindRC(c.row, c.col) == CellKind::Number && !wb.FormatRC(c.row, c.col).locked)
            inputs << c;
    }
    double v = 1;
    for (auto _ : state) {
        for (const CellRef& c : inputs)
            wb.SetNumberRC(c.row, c.col, v += 1.25);
        double sum = 0;
        for (const CellRef& c : formulas)
            sum += wb.NumberRC(c.row, c.col);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["inputs"] = inputs.size();
    state.counters["formulas"] = formulas.size();
}
BENCHMARK(BM_RecalculateItemSheet)->Unit(benchmark::kMicrosecond);

// N rows: B = input, C = B * 0.25, D = running total SUM(C$1:Cn), E = IF(D>100,D-100,0).
void BM_RecalculateSyntheticSheet(benchmark::State& state)
{
    const int n = int(state.range(0));
    Workbook wb;
    for (int r = 1; r <= n; ++r) {
        wb.SetNumberRC(r, 2, r);
        wb.SetFormulaRC(r, 3, QStringLiteral("B%1*0.25").arg(r));
        wb.SetFormulaRC(r, 4, QStringLiteral("SUM(C$1:C%1)").arg(r));
        wb.SetFormulaRC(r, 5, QStringLiteral("IF(D%1>100,D%1-100,0)").arg(r));
    }
    wb.NumberRC(n, 5);
    double v = 0;
    for (auto _ : state) {
        wb.SetNumberRC(1, 2, v += 1); // every running total depends on row 1
        benchmark::DoNotOptimize(wb.NumberRC(n, 5));
    }
}
BENCHMARK(BM_RecalculateSyntheticSheet)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
