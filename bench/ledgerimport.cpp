// The ledger import of a generated ledger of a million voucher lines
// (SDS_BENCH_VOUCHERS sets another size) against its floor: the same rows,
// parsed beforehand, bulk-inserted with one prepared statement per table
// through the SQLite C API in one transaction, into the same empty database.
// Goal: the import within 2× the floor, its peak memory under 200 MB.
#include "core/money.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/ledgerimport.h"
#include "store/orgs.h"
#include "ratio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace sds;

namespace {

constexpr int kAccounts = 300;

struct Setup {
    QTemporaryDir home;
    QTemporaryDir ledger;
    QString pristine; // an empty organisation database, copied for each run
    int org = 0;
    int vouchers = 0;
    qint64 bytes = 0;
};
Setup* g_setup = nullptr;
double g_importRssMb = 0;

QString accountCode(int i)
{
    return QStringLiteral("%1%2").arg(5001 + i / 10).arg(i % 10, 2, 10, QLatin1Char('0'));
}

void writeLedger(Setup& s)
{
    const QDir dir(s.ledger.path());
    auto open = [&](const char* name) {
        auto* f = new QFile(dir.filePath(QString::fromLatin1(name)));
        f->open(QIODevice::WriteOnly);
        return f;
    };
    std::unique_ptr<QFile> acc(open("tEtlAccount.csv")), bal(open("tEtlBalance.csv")), vou(open("tEtlVoucher.csv"));
    acc->write("AccYear,AccCode,AccName,AccLevel,AccCodeStd,PreAccCode\n");
    bal->write("AccYear,AccMonth,AccCode,BegBal,MDebit,MCredit,EndBal\n");
    vou->write("ID,AccYear,AccMonth,AccCode,VouchDate,VouchType,VouchNum,Digest,MoneyDebit,MoneyCredit\n");
    for (int i = 0; i < kAccounts; ++i) {
        acc->write(QStringLiteral("2025,%1,管理费用明细科目%2,2,%3,%3\n").arg(accountCode(i)).arg(i).arg(5001 + i / 10).toUtf8());
        for (int m = 1; m <= 12; ++m)
            bal->write(QStringLiteral("2025,%1,%2,1000.00,%3.25,%4.50,900.75\n").arg(m).arg(accountCode(i)).arg(i * 7 + m).arg(i * 3 + m).toUtf8());
    }
    QByteArray chunk;
    for (int v = 1; v <= s.vouchers; ++v) {
        const int month = 1 + (v * 12) / (s.vouchers + 1);
        const int day = 1 + v % 28;
        chunk += QStringLiteral("%1,2025,%2,%3,2025-%4-%5,记,%6,支付办公用品费用第%7笔,%8.%9,0\n")
                     .arg(v).arg(month).arg(accountCode(v % kAccounts))
                     .arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'))
                     .arg(v / 4, 6, 10, QLatin1Char('0')).arg(v).arg(v % 100000).arg(v % 100, 2, 10, QLatin1Char('0'))
                     .toUtf8();
        if (chunk.size() > (1 << 20)) {
            vou->write(chunk);
            chunk.clear();
        }
    }
    vou->write(chunk);
    s.bytes = acc->size() + bal->size() + vou->size();
}

// A fresh copy of the empty organisation database in place of the last run's.
void freshDatabase()
{
    const QString file = OrgDatabaseFile(g_setup->org);
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QString::fromLatin1(suffix));
    QFile::copy(g_setup->pristine, file);
}

double peakRssMb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void BM_Import(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        freshDatabase();
        state.ResumeTiming();
        // On a thread of its own, so that its connection closes with it and
        // the next run's copy replaces a closed file.
        std::optional<LedgerImportResult> r;
        std::thread t([&] { r = ImportLedger(g_setup->org, g_setup->ledger.path()); });
        t.join();
        if (!r->ok)
            state.SkipWithError(r->message.toUtf8().constData());
    }
    g_importRssMb = peakRssMb();
    state.counters["vouchers"] = g_setup->vouchers;
    state.counters["file_mb"] = double(g_setup->bytes) / (1 << 20);
    state.counters["peak_rss_mb"] = g_importRssMb;
}

// The rows of the three files, parsed beforehand.
struct FloorRows {
    struct Acc { int year; std::string code, name, std, pre; int level; };
    struct Bal { int year, month; std::string code; double beg, debit, credit, end; };
    struct Vou { int id, year, month; std::string code, date, type, num, digest; double debit, credit; };
    std::vector<Acc> acc;
    std::vector<Bal> bal;
    std::vector<Vou> vou;
};

std::vector<std::string> splitLine(const std::string& line)
{
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        f.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return f;
        start = comma + 1;
    }
}

void readLines(const char* name, const std::function<void(const std::vector<std::string>&)>& each)
{
    QFile f(QDir(g_setup->ledger.path()).filePath(QString::fromLatin1(name)));
    f.open(QIODevice::ReadOnly);
    f.readLine();
    while (!f.atEnd()) {
        QByteArray l = f.readLine();
        l.chop(1);
        each(splitLine(l.toStdString()));
    }
}

const FloorRows& floorRows()
{
    static FloorRows rows = [] {
        FloorRows r;
        readLines("tEtlAccount.csv", [&](const auto& f) { r.acc.push_back({std::stoi(f[0]), f[1], f[2], f[4], f[5], std::stoi(f[3])}); });
        readLines("tEtlBalance.csv", [&](const auto& f) {
            r.bal.push_back({std::stoi(f[0]), std::stoi(f[1]), f[2], std::stod(f[3]), std::stod(f[4]), std::stod(f[5]), std::stod(f[6])});
        });
        readLines("tEtlVoucher.csv", [&](const auto& f) {
            r.vou.push_back({std::stoi(f[0]), std::stoi(f[1]), std::stoi(f[2]), f[3], f[4], f[5], f[6], f[7], std::stod(f[8]), std::stod(f[9])});
        });
        return r;
    }();
    return rows;
}

void BM_Floor_SqliteC(benchmark::State& state)
{
    const FloorRows& rows = floorRows();
    const int org = g_setup->org;
    for (auto _ : state) {
        state.PauseTiming();
        freshDatabase();
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(OrgDatabaseFile(org).toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        auto prepare = [&](const char* sql) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
            return s;
        };
        auto text = [](sqlite3_stmt* s, int i, const std::string& t) { sqlite3_bind_text(s, i, t.data(), int(t.size()), SQLITE_STATIC); };
        sqlite3_stmt* a = prepare("insert into tEtlAccount (OrgID, AccYear, AccCode, AccName, AccLevel, AccCodeStd, PreAccCode) values (?, ?, ?, ?, ?, ?, ?)");
        for (const auto& r : rows.acc) {
            sqlite3_bind_int(a, 1, org);
            sqlite3_bind_int(a, 2, r.year);
            text(a, 3, r.code);
            text(a, 4, r.name);
            sqlite3_bind_int(a, 5, r.level);
            text(a, 6, r.std);
            text(a, 7, r.pre);
            sqlite3_step(a);
            sqlite3_reset(a);
        }
        sqlite3_stmt* b = prepare("insert into tEtlBalance (AccYear, AccMonth, AccCode, BegBal, MDebit, MCredit, EndBal) values (?, ?, ?, ?, ?, ?, ?)");
        for (const auto& r : rows.bal) {
            sqlite3_bind_int(b, 1, r.year);
            sqlite3_bind_int(b, 2, r.month);
            text(b, 3, r.code);
            sqlite3_bind_double(b, 4, r.beg);
            sqlite3_bind_double(b, 5, r.debit);
            sqlite3_bind_double(b, 6, r.credit);
            sqlite3_bind_double(b, 7, r.end);
            sqlite3_step(b);
            sqlite3_reset(b);
        }
        sqlite3_stmt* v = prepare("insert into tEtlVoucher (OrgID, ID, AccYear, AccMonth, AccCode, VouchDate, VouchType, VouchNum, Digest, MoneyDebit, MoneyCredit) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const auto& r : rows.vou) {
            sqlite3_bind_int(v, 1, org);
            sqlite3_bind_int(v, 2, r.id);
            sqlite3_bind_int(v, 3, r.year);
            sqlite3_bind_int(v, 4, r.month);
            text(v, 5, r.code);
            text(v, 6, r.date);
            text(v, 7, r.type);
            text(v, 8, r.num);
            text(v, 9, r.digest);
            sqlite3_bind_double(v, 10, r.debit);
            sqlite3_bind_double(v, 11, r.credit);
            sqlite3_step(v);
            sqlite3_reset(v);
        }
        sqlite3_finalize(a);
        sqlite3_finalize(b);
        sqlite3_finalize(v);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.counters["vouchers"] = double(rows.vou.size());
}

class Figures : public bench::RatioReporter {
    void printFigures() override
    {
        std::printf("\nledger import: %d voucher lines, %.1f MB of CSV\n", g_setup->vouchers, double(g_setup->bytes) / (1 << 20));
        std::printf("  %-24s %10s %10s\n", "", "wall ms", "cpu ms");
        for (const auto& [name, label] : {std::pair{"BM_Import", "import (streamed)"}, std::pair{"BM_Floor_SqliteC", "floor (C API, prepared)"}})
            if (real_.count(name))
                std::printf("  %-24s %10.1f %10.1f\n", label, real_[name], cpu_[name]);
        if (real_.count("BM_Import") && real_.count("BM_Floor_SqliteC"))
            std::printf("  ratio import / floor: %.2f wall, %.2f cpu (goal: under 2)\n",
                        real_["BM_Import"] / real_["BM_Floor_SqliteC"], cpu_["BM_Import"] / cpu_["BM_Floor_SqliteC"]);
        std::printf("  peak memory of the import: %.0f MB (goal: under 200)\n", g_importRssMb);
    }
};

} // namespace

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Floor_SqliteC)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Setup setup;
    g_setup = &setup;
    setup.vouchers = qEnvironmentVariableIsSet("SDS_BENCH_VOUCHERS") ? qEnvironmentVariableIntValue("SDS_BENCH_VOUCHERS") : 1000000;
    SetHomeDir(setup.home.path());
    OrgInfo org;
    org.code = QStringLiteral("B1");
    org.name = QStringLiteral("导入基准");
    std::thread t([&] { setup.org = AddOrganisation(org); });
    t.join();
    setup.pristine = setup.home.filePath(QStringLiteral("pristine.sqlite"));
    QFile::copy(OrgDatabaseFile(setup.org), setup.pristine);
    writeLedger(setup);
    benchmark::Initialize(&argc, argv);
    Figures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
