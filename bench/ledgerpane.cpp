// The ledger pane of the item-entry forms at full size: one year of a ledger
// with 200,000 voucher lines under three standard codes (5501, 5502, 2151),
// three levels, 600 leaf accounts and their monthly balances, shown for the
// wages cell of schedule 3 (03-202, row 2, column 2), whose code list names
// those three codes.
//
// Floors, measured in the same run:
//   F1  the voucher list's own SELECT through a bare QSqlQuery, every column
//       of every row read;
//   F2  one pass over the 200,000 lines in memory, summing MDebit of the
//       ticked ones (all ticked);
//   F3  the detail SELECT of the voucher viewer, prepared once, run for
//       1,000 vouchers.
// Against them, the form's paths (its logic and, where the user sees it,
// its screen offscreen):
//   pane load for the cell, both lists, grids bound and painted  ≤ 1.5 × F1
//   tick one line of a never-drilled level-3 account              ≤ 8 × F2
//   tick a level-1 account                                        ≤ 8 × F2
//   select all voucher lines (600 accounts)                       ≤ 15 × F2
//   click another account row (voucher list filtered)             ≤ 3 × F2
//   1,000 steps of the voucher viewer                             ≤ 5 × F3
#include "core/money.h"
#include "entry/itementry.h"
#include "entry/voucherview.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/dialect.h"
#include "store/orgs.h"
#include "store/returns.h"
#include "store/templates.h"
#include "ui/base/datagrid.h"
#include "ui/entry/entryforms.h"
#include "ratio.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace sds;

namespace {

constexpr int kYear = 2025;
constexpr int kLines = 200000;
const char* const kTops[] = {"5501", "5502", "2151"};
constexpr int kSecond = 20; // level-2 accounts per top account
constexpr int kThird = 10;  // level-3 accounts per level-2 account

struct Setup {
    QTemporaryDir home;
    int org = 0;
    std::unique_ptr<TfrmSdsTaxAdjust> form;
    QString select;        // the voucher list's statement, translated
    QStringList codes;     // its bound codes
    struct Voucher {
        int month;
        QString type, number;
    };
    QVector<Voucher> vouchers; // of the first 1,000 lines of the list, in list order
};
Setup* g = nullptr;

// The ledger: accounts, balances per account and month, voucher lines.
void fillLedger()
{
    DmLease dm = DmLease::org();
    Connection& c = dm->ADOConnectionEq();
    Transaction tx(c);
    QSqlQuery acc(c.db()), bal(c.db()), vou(c.db());
    acc.prepare(QStringLiteral("insert into tEtlAccount (OrgID, AccYear, AccCode, AccName, AccLevel, AccCodeStd, PreAccCode) "
                               "values (?, ?, ?, ?, ?, ?, ?)"));
    bal.prepare(QStringLiteral("insert into tEtlBalance (AccYear, AccMonth, AccCode, BegBal, MDebit, MCredit, EndBal) "
                               "values (?, ?, ?, 0, ?, 0, 0)"));
    vou.prepare(QStringLiteral("insert into tEtlVoucher (ID, OrgID, AccYear, AccMonth, AccCode, VouchDate, VouchType, VouchNum, "
                               "Digest, MoneyDebit, MoneyCredit) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"));
    auto account = [&](const QString& code, int level, const QString& std, const QString& parent) {
        acc.addBindValue(g->org);
        acc.addBindValue(kYear);
        acc.addBindValue(code);
        acc.addBindValue(QStringLiteral("科目") + code);
        acc.addBindValue(level);
        acc.addBindValue(std);
        acc.addBindValue(parent);
        acc.exec();
    };
    // Debits per account and month, summed up the tree for the balances.
    std::map<QString, std::array<qint64, 13>> debit;
    QStringList leaves;
    for (const char* top : kTops) {
        const QString t = QString::fromLatin1(top);
        account(t, 1, t, QString());
        for (int i = 1; i <= kSecond; ++i) {
            const QString second = t + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            account(second, 2, t, t);
            for (int j = 1; j <= kThird; ++j) {
                const QString third = second + QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0'));
                account(third, 3, t, second);
                leaves << third;
            }
        }
    }
    for (int id = 1; id <= kLines; ++id) {
        const QString leaf = leaves[id % leaves.size()];
        const int month = 1 + (id / int(leaves.size())) % 12;
        const qint64 cents = 1000 + (id * 7919) % 500000;
        vou.addBindValue(id);
        vou.addBindValue(g->org);
        vou.addBindValue(kYear);
        vou.addBindValue(month);
        vou.addBindValue(leaf);
        vou.addBindValue(QStringLiteral("%1-%2-15").arg(kYear).arg(month, 2, 10, QLatin1Char('0')));
        vou.addBindValue(QStringLiteral("记"));
        vou.addBindValue(QStringLiteral("%1").arg(id / 2, 6, 10, QLatin1Char('0')));
        vou.addBindValue(QStringLiteral("费用"));
        vou.addBindValue(double(cents) / 100);
        vou.exec();
        for (const QString& a : {leaf, leaf.left(6), leaf.left(4)})
            debit[a][month] += cents;
    }
    for (const auto& [code, months] : debit)
        for (int m = 1; m <= 12; ++m) {
            bal.addBindValue(kYear);
            bal.addBindValue(m);
            bal.addBindValue(code);
            bal.addBindValue(double(months[m]) / 100);
            bal.exec();
        }
    tx.commit();
}

ItemEntryForm& entry() { return g->form->entry(); }

int accountRow(const QString& code)
{
    MemTable& list = entry().accountList();
    for (int v = 0; v < list.recordCount(); ++v)
        if (list.value(v, acc::AccCode).toString() == code)
            return v;
    return -1;
}

// The wages cell with its lists loaded anew (the last selection was a cell
// without ledger rows), the voucher list showing every line.
void loadPane()
{
    entry().SelectCell(2, 2);
    g->form->syncView();
}

void showAllLines()
{
    entry().ledger().ShowAllRows(entry().ledger().vouchers());
    g->form->syncView();
}

// ---------------------------------------------------------------- floors

void BM_Floor_F1_SelectVouchers(benchmark::State& state)
{
    DmLease dm = DmLease::org();
    Connection& c = dm->ADOConnectionEq();
    qint64 rows = 0;
    for (auto _ : state) {
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        q.prepare(g->select);
        for (int i = 0; i < g->codes.size(); ++i)
            q.bindValue(i, g->codes[i]);
        q.exec();
        const int n = q.record().count();
        rows = 0;
        while (q.next()) {
            for (int i = 0; i < n; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
    }
    state.counters["lines"] = double(rows);
}

void BM_Floor_F2_SumTicked(benchmark::State& state)
{
    // Every line ticked, so that every one is summed.
    MemTable lines = entry().ledger().vouchers();
    for (int r = 0; r < lines.rowCount(); ++r)
        lines.setStoredValue(r, vch::IsCheck, 1);
    for (auto _ : state) {
        Money sum;
        for (int r = 0; r < lines.rowCount(); ++r) {
            const QVector<QVariant>& row = lines.row(r);
            if (row[vch::IsCheck].toInt() != 0)
                sum += Money::fromVariant(row[vch::MDebit]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lines"] = double(lines.rowCount());
}

void BM_Floor_F3_Details(benchmark::State& state)
{
    DmLease dm = DmLease::org();
    Connection& c = dm->ADOConnectionEq();
    for (auto _ : state) {
        // One statement per month, each prepared once.
        std::map<int, std::unique_ptr<QSqlQuery>> byMonth;
        for (const auto& v : g->vouchers) {
            auto& q = byMonth[v.month];
            if (!q) {
                q = std::make_unique<QSqlQuery>(c.db());
                q->setForwardOnly(true);
                q->prepare(TranslateStatement(VoucherViewer::DetailSelect(kYear, v.month), Engine::SQLite));
            }
            q->bindValue(0, v.type);
            q->bindValue(1, v.number);
            q->exec();
            const int n = q->record().count();
            while (q->next())
                for (int i = 0; i < n; ++i)
                    benchmark::DoNotOptimize(q->value(i));
        }
    }
    state.counters["vouchers"] = double(g->vouchers.size());
}

// ---------------------------------------------------------------- the pane

void BM_PaneLoad(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        entry().SelectCell(2, 3); // no ledger rows: the next selection loads
        g->form->syncView();
        state.ResumeTiming();
        loadPane();
        benchmark::DoNotOptimize(g->form->dbgrdhData->grab());
        benchmark::DoNotOptimize(g->form->dbgrdhMXZ->grab());
    }
    state.counters["lines"] = double(entry().ledger().vouchers().rowCount());
}

void BM_TickLeafLine(benchmark::State& state)
{
    loadPane();
    showAllLines();
    // A line of a level-3 account; no account below the top level is loaded.
    const int row = entry().ledger().voucherViewRow(kLines / 2);
    for (auto _ : state) {
        entry().ClickVoucher(row, true);
        g->form->syncView();
    }
}

void BM_TickTopAccount(benchmark::State& state)
{
    loadPane();
    const int row = accountRow(QStringLiteral("5502"));
    for (auto _ : state) {
        entry().ClickAccount(row, true);
        g->form->syncView();
    }
}

void BM_SelectAllLines(benchmark::State& state)
{
    loadPane();
    showAllLines();
    int v = 1;
    for (auto _ : state) {
        entry().ClickVoucherTitle(true, v);
        g->form->syncView();
        v = 1 - v;
    }
}

void BM_ClickAccountRow(benchmark::State& state)
{
    loadPane();
    const int rows[] = {accountRow(QStringLiteral("5501")), accountRow(QStringLiteral("5502"))};
    int i = 0;
    for (auto _ : state) {
        entry().ClickAccount(rows[i], false);
        g->form->syncView();
        i = 1 - i;
    }
}

void BM_ViewerSteps(benchmark::State& state)
{
    loadPane();
    showAllLines();
    for (auto _ : state) {
        state.PauseTiming();
        VoucherViewer viewer(entry().ledger(), {});
        entry().ledger().vouchers().first();
        viewer.Open();
        state.ResumeTiming();
        for (int i = 1; i < int(g->vouchers.size()); ++i)
            viewer.Next();
    }
    state.counters["steps"] = double(g->vouchers.size());
}

BENCHMARK(BM_Floor_F1_SelectVouchers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Floor_F2_SumTicked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_F3_Details)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaneLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TickLeafLine)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TickTopAccount)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SelectAllLines)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ClickAccountRow)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ViewerSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

class Figures : public bench::RatioReporter {
    void printFigures() override
    {
        std::printf("\nledger pane: %d voucher lines, %d leaf accounts, one year\n", kLines,
                    int(std::size(kTops)) * kSecond * kThird);
        std::printf("  %-34s %10s %10s\n", "", "wall ms", "cpu ms");
        for (const char* f : {"BM_Floor_F1_SelectVouchers", "BM_Floor_F2_SumTicked", "BM_Floor_F3_Details"})
            if (real_.count(f))
                std::printf("  %-34s %10.2f %10.2f\n", f, real_[f], cpu_[f]);
        const struct {
            const char* name;
            const char* floor;
            double goal;
        } ratios[] = {
            {"BM_PaneLoad", "BM_Floor_F1_SelectVouchers", 1.5}, {"BM_TickLeafLine", "BM_Floor_F2_SumTicked", 8},
            {"BM_TickTopAccount", "BM_Floor_F2_SumTicked", 8},  {"BM_SelectAllLines", "BM_Floor_F2_SumTicked", 15},
            {"BM_ClickAccountRow", "BM_Floor_F2_SumTicked", 3}, {"BM_ViewerSteps", "BM_Floor_F3_Details", 5},
        };
        for (const auto& r : ratios) {
            if (!real_.count(r.name) || !real_.count(r.floor))
                continue;
            std::printf("  %-20s %8.2f ms: %5.2f wall, %5.2f cpu × its floor (goal: at most %g)\n", r.name, real_[r.name],
                        real_[r.name] / real_[r.floor], cpu_[r.name] / cpu_[r.floor], r.goal);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    g = &setup;
    SetHomeDir(setup.home.path());
    InitHome();
    OrgInfo org;
    org.code = QStringLiteral("BENCH");
    org.name = QStringLiteral("基准企业");
    org.isDSH = QStringLiteral("1");
    setup.org = AddOrganisation(org, ShippedTemplatesDir());
    org.id = setup.org;
    SetSessionOrganisation(org);
    ReturnCreator creator;
    creator.InitSdsNsrxx();
    creator.InitHsqjReturns(kYear);
    fillLedger();

    setup.codes = QStringList{QStringLiteral("5501"), QStringLiteral("5502"), QStringLiteral("2151")};
    setup.select = TranslateStatement(LedgerPane::VoucherListSelect(3, kYear, 12), Engine::SQLite);
    SetSessText(QString::fromLatin1(sv::ItemCode), QStringLiteral("03-202"));
    setup.form = std::make_unique<TfrmSdsTaxAdjust>();
    setup.form->resize(1180, 760);
    setup.form->show();
    QApplication::processEvents();
    loadPane();
    // The vouchers the viewer steps through: the first 1,000 lines of the list.
    const MemTable& lines = setup.form->entry().ledger().vouchers();
    for (int r = 0; r < 1000 && r < lines.rowCount(); ++r)
        setup.vouchers.push_back({lines.row(r)[vch::AccMonth].toInt(), lines.row(r)[vch::VouchType].toString(),
                                  lines.row(r)[vch::VouchNum].toString()});

    Figures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    setup.form.reset();
    return 0;
}
