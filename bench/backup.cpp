// Backing up and restoring one organisation whose ledger holds a million
// voucher lines (SDS_BENCH_VOUCHERS sets another size), on SQLite and on a
// PostgreSQL server (a throwaway one started for the run).
//
// The floors: on SQLite a plain copy of the organisation's database file; on
// the server pg_dump of the organisation's schema alone into a file. Goals:
// the backup and the restore each within 3× the copy (SQLite), within 2×
// pg_dump (PostgreSQL).
#include "host/home.h"
#include "host/pool.h"
#include "store/backup.h"
#include "store/connection.h"
#include "store/orgs.h"
#include "store/storetarget.h"
#include "store/templates.h"
#include "storehome.h"
#include "enginehome.h"
#include "ratio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

using namespace sds;

namespace {

int vouchers()
{
    // An unset, unparsable, zero or negative SDS_BENCH_VOUCHERS falls back to one million.
    const int n = qEnvironmentVariableIntValue("SDS_BENCH_VOUCHERS");
    return n > 0 ? n : 1000000;
}

// The ledger, made on the store itself: 300 accounts of 2025 and the voucher
// lines spread over its twelve months.
QString fillSql(Engine engine, int org, int n)
{
    // The same insert is written for both engines: SQLite numbers the rows with a recursive CTE
    // and pads with printf, while PostgreSQL uses generate_series and lpad.
    const QString pad2 = engine == Engine::SQLite ? QStringLiteral("printf('%02d', %1)") : QStringLiteral("lpad((%1)::text, 2, '0')");
    const QString pad6 = engine == Engine::SQLite ? QStringLiteral("printf('%06d', %1)") : QStringLiteral("lpad((%1)::text, 6, '0')");
    const QString numbers = engine == Engine::SQLite
                                ? QStringLiteral("with recursive s(v) as (select 1 union all select v + 1 from s where v < %1) ").arg(n)
                                : QString();
    const QString from = engine == Engine::SQLite ? QStringLiteral(" from s") : QStringLiteral(" from generate_series(1, %1) as s(v)").arg(n);
    // Integer division gives months 1 to 12 for v from 1 to n. For n = 1,000,000, v = 1 gives 1
    // and v = n gives 1 + 12,000,000 / 1,000,001 = 12.
    const QString month = QStringLiteral("(1 + (v * 12) / %1)").arg(n + 1);
    // These codes are exactly the 300 made by accountsSql. For example, v = 1234 gives 1234 % 300
    // = 34, which becomes "5004" followed by "04". The day 1 + v % 28 keeps every date valid in
    // every month.
    const QString account = QStringLiteral("(5001 + (v % 300) / 10) || ") + pad2.arg(QStringLiteral("v % 10"));
    QString sql = numbers;
    sql += QStringLiteral("insert into tEtlVoucher (ID, OrgID, AccYear, AccMonth, AccCode, VouchDate, VouchType, VouchNum, Digest, "
                          "MoneyDebit, MoneyCredit) select v, %1, 2025, %2, %3, '2025-' || %4 || '-' || %5, '记', %6, "
                          "'支付办公用品费用第' || v || '笔', (v % 100000) + (v % 100) / 100.0, 0")
               .arg(org)
               .arg(month, account, pad2.arg(month), pad2.arg(QStringLiteral("1 + v % 28")), pad6.arg(QStringLiteral("v / 4")));
    sql += from;
    return sql;
}

QString accountsSql(Engine engine, int org)
{
    const QString pad2 = engine == Engine::SQLite ? QStringLiteral("printf('%02d', v % 10)") : QStringLiteral("lpad((v % 10)::text, 2, '0')");
    const QString numbers = engine == Engine::SQLite
                                ? QStringLiteral("with recursive s(v) as (select 0 union all select v + 1 from s where v < 299) ")
                                : QString();
    const QString from = engine == Engine::SQLite ? QStringLiteral(" from s") : QStringLiteral(" from generate_series(0, 299) as s(v)");
    // There are 300 level-2 accounts under 30 standard codes, 5001 to 5030, with ten sub-accounts
    // each; both the standard code and the parent are the first four digits.
    return numbers
           + QStringLiteral("insert into tEtlAccount (OrgID, AccYear, AccCode, AccName, AccLevel, AccCodeStd, PreAccCode) "
                            "select %1, 2025, (5001 + v / 10) || %2, '管理费用明细科目' || v, 2, '' || (5001 + v / 10), '' || (5001 + v / 10)")
                 .arg(org)
                 .arg(pad2)
           + from;
}

struct Home {
    // Both directories are held by pointer so a Home can be returned and stored in the map. dir is
    // the store's home, and out receives the floor copies and backups.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QTemporaryDir> out;
    OrgInfo org;
    StoreTarget target;
    QString backup; // the file the restore reads
    // A non-empty problem makes every benchmark on this engine skip with that message.
    QString problem;
};
std::map<Engine, Home> g_homes;

Home makeHome(Engine engine)
{
    Home h;
    h.dir = std::make_unique<QTemporaryDir>();
    h.out = std::make_unique<QTemporaryDir>();
    h.org.code = QStringLiteral("LEDGER");
    h.org.name = QStringLiteral("凭证企业");
    try {
        if (!bench::MakeEngineHome(engine, h.dir->path(), h.org, h.problem))
            return h;
        h.target = ResolvePoolTarget(QString::number(h.org.id));
        // On a thread of its own, so that its connection is closed after.
        std::thread t([&] {
            DmLease dm = DmLease::org();
            Connection& c = dm->ADOConnectionEq();
            Transaction tx(c);
            c.execRaw(accountsSql(engine, h.org.id));
            c.execRaw(fillSql(engine, h.org.id, vouchers()));
            tx.commit();
            // The checkpoint folds the write-ahead log into the database file, so the floor's
            // plain file copy holds all the rows. ANALYZE gives PostgreSQL statistics for the new
            // data.
            if (engine == Engine::SQLite)
                c.execRaw(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            else
                c.execRaw(QStringLiteral("ANALYZE"));
        });
        t.join();
    } catch (const std::exception& e) {
        h.problem = QString::fromUtf8(e.what());
    }
    return h;
}

Home* use(benchmark::State& state, Engine engine)
{
    // The home for an engine is built on its first use and then kept for the rest of the run. The
    // home directory and session are reset every time, because the two engines' homes exist side
    // by side.
    auto it = g_homes.find(engine);
    if (it == g_homes.end())
        it = g_homes.emplace(engine, makeHome(engine)).first;
    Home& h = it->second;
    if (!h.problem.isEmpty()) {
        state.SkipWithError(h.problem.toStdString().c_str());
        return nullptr;
    }
    SetHomeDir(h.dir->path());
    SetSessionOrganisation(h.org);
    state.counters["vouchers"] = vouchers();
    return &h;
}

void floorCopy(benchmark::State& state, Engine engine)
{
    Home* h = use(state, engine);
    if (!h)
        return;
    const QString copy = QDir(h->out->path()).filePath(QStringLiteral("floor.copy"));
    for (auto _ : state) {
        // QFile::copy does not overwrite an existing file, so the previous copy is removed first;
        // for pg_dump this also leaves a fresh file to measure.
        QFile::remove(copy);
        if (engine == Engine::SQLite) {
            if (!QFile::copy(h->target.location, copy))
                state.SkipWithError("the database file could not be copied");
        } else {
            QProcess p;
            // The fixed install path is tried first, and otherwise pg_dump is looked up on PATH.
            // waitForFinished(-1) waits with no time limit.
            const QString debian = QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump");
            p.start(QFile::exists(debian) ? debian : QStringLiteral("pg_dump"),
                    {QStringLiteral("--dbname=") + h->target.location, QStringLiteral("--schema=") + h->target.schema,
                     QStringLiteral("--file=") + copy});
            if (!p.waitForFinished(-1) || p.exitCode() != 0)
                state.SkipWithError("pg_dump failed");
        }
    }
    state.counters["mb"] = double(QFileInfo(copy).size()) / (1 << 20);
}

void backup(benchmark::State& state, Engine engine)
{
    Home* h = use(state, engine);
    if (!h)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        // Removing the previous iteration's backup is untimed. The last file written stays in
        // h->backup for the restore benchmark.
        if (!h->backup.isEmpty())
            QFile::remove(h->backup);
        state.ResumeTiming();
        const BackupResult r = BackupOrganisation(h->org.id, h->out->path());
        if (!r.ok) {
            state.SkipWithError(r.message.toStdString().c_str());
            return;
        }
        h->backup = r.file;
    }
    state.counters["mb"] = double(QFileInfo(h->backup).size()) / (1 << 20);
}

void restore(benchmark::State& state, Engine engine)
{
    Home* h = use(state, engine);
    if (!h)
        return;
    // The restore depends on the backup benchmark of the same engine having run earlier in this
    // process. Registration order gives that, but a filter that leaves out the backup skips the
    // restore.
    if (h->backup.isEmpty()) {
        state.SkipWithError("no backup to restore (run the backup first)");
        return;
    }
    for (auto _ : state) {
        const RestoreResult r = RestoreOrganisation(h->backup);
        if (!r.ok) {
            state.SkipWithError(r.message.toStdString().c_str());
            return;
        }
    }
}

void BM_Floor_SQLite(benchmark::State& s) { floorCopy(s, Engine::SQLite); }
void BM_Backup_SQLite(benchmark::State& s) { backup(s, Engine::SQLite); }
void BM_Restore_SQLite(benchmark::State& s) { restore(s, Engine::SQLite); }
void BM_Floor_PostgreSQL(benchmark::State& s) { floorCopy(s, Engine::PostgreSQL); }
void BM_Backup_PostgreSQL(benchmark::State& s) { backup(s, Engine::PostgreSQL); }
void BM_Restore_PostgreSQL(benchmark::State& s) { restore(s, Engine::PostgreSQL); }

class Figures : public bench::RatioReporter {
    void printFigures() override
    {
        std::printf("\none organisation, %d voucher lines; wall seconds\n", vouchers());
        std::printf("  %-11s %10s %10s %10s %14s %14s %6s\n", "", "floor", "backup", "restore", "backup/floor",
                    "restore/floor", "goal");
        for (const char* engine : {"SQLite", "PostgreSQL"}) {
            const std::string floor = std::string("BM_Floor_") + engine;
            const std::string b = std::string("BM_Backup_") + engine;
            const std::string r = std::string("BM_Restore_") + engine;
            if (!real_.count(floor) || !real_.count(b) || !real_.count(r))
                continue;
            // Both ratios are measured against the engine's floor, and the goal column prints 3
            // for SQLite and 2 for PostgreSQL.
            std::printf("  %-11s %10.3f %10.3f %10.3f %14.2f %14.2f %6s\n", engine, real_[floor] / 1e3, real_[b] / 1e3, real_[r] / 1e3,
                        real_[b] / real_[floor], real_[r] / real_[floor], std::string(engine) == "SQLite" ? "3" : "2");
        }
        std::printf("  floor: SQLite, a copy of the database file; PostgreSQL, pg_dump of the organisation's schema\n");
    }
};

} // namespace

// Each runs exactly three iterations. For each engine the order is floor, backup, then restore,
// which the restore relies on.
BENCHMARK(BM_Floor_SQLite)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Backup_SQLite)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Restore_SQLite)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Floor_PostgreSQL)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Backup_PostgreSQL)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Restore_PostgreSQL)->Unit(benchmark::kSecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Figures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The homes and their temporary directories are cleared before the server is stopped.
    g_homes.clear();
    test::PgOffice::get().stop();
    return 0;
}
