// The cost of translating stored statements: a cache hit, a translation
// without the cache, and a statement run through Query (translated, cached)
// against the same text already in SQLite's dialect run with QSqlQuery.
#include "store/connection.h"
#include "store/dialect.h"
#include "store/dialect_ast.h"
#include "store/dialect_emitter.h"
#include "store/query.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace sds;

namespace {

// A stored rule of the usual size: three tables, nested iif, correlated sums.
const QString kRule = QStringLiteral(
    "update tSdsRtnsFB5 A, tSdsReturnsItemEditValue C, tSdsRtnsZB Z\n"
    " set A.v1 = iif(C.CValue = 0, 0, iif((select sum(F.v1) from tSdsRtnsFB5 F where F.RtnsID = A.RtnsID and F.CRow between 38 and 42) - A.v1 >= Z.v1, 0,\n"
    "   iif(C.CValue < Z.v1 - ((select sum(F.v1) from tSdsRtnsFB5 F where F.RtnsID = A.RtnsID and F.CRow between 38 and 42) - A.v1), C.CValue,\n"
    "       Z.v1 - ((select sum(F.v1) from tSdsRtnsFB5 F where F.RtnsID = A.RtnsID and F.CRow between 38 and 42) - A.v1))))\n"
    " where A.RtnsID = 1 and A.CRow = 40 and C.RtnsID = A.RtnsID and C.ItemCode = '05-205' and C.CRow = 2 and C.CCol = 2\n"
    "   and Z.RtnsID = A.RtnsID and Z.CRow = 32");

// A short one, as most middle-item rules are.
const QString kShort = QStringLiteral(
    "update tSdsRtnsMItem A, tSdsRtnsFB1 B set A.MAmount = iif(B.v1 > 0, B.v1, 0) where A.RtnsID = 1 and B.RtnsID = A.RtnsID and A.MItemCode = '101' and B.CRow = 9");

void BM_TranslateHit(benchmark::State& state)
{
    const QString& text = state.range(0) ? kRule : kShort;
    TranslateStatement(text, Engine::SQLite);
    for (auto _ : state)
        benchmark::DoNotOptimize(TranslateStatement(text, Engine::SQLite));
}
BENCHMARK(BM_TranslateHit)->Arg(0)->Arg(1);

void BM_TranslateMiss(benchmark::State& state)
{
    const QString& text = state.range(0) ? kRule : kShort;
    for (auto _ : state) {
        dialect::Statement st;
        dialect::Parse(text, st);
        benchmark::DoNotOptimize(dialect::Emit(st, Engine::SQLite));
    }
}
BENCHMARK(BM_TranslateMiss)->Arg(0)->Arg(1);

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Connection> c;
    Fixture()
    {
        c = std::make_unique<Connection>(QStringLiteral("bench"), Engine::SQLite, dir.filePath(QStringLiteral("b.sqlite")));
        CreateSchema(*c, OrgSchema());
        c->execRaw(QStringLiteral("insert into tSdsRtnsFB5 (RtnsID, CRow, v1) values (1, 38, 100), (1, 39, 200), (1, 40, 50), (1, 41, 0), (1, 42, 0)"));
        c->execRaw(QStringLiteral("insert into tSdsRtnsZB (RtnsID, CRow, v1) values (1, 32, 1000)"));
        c->execRaw(QStringLiteral("insert into tSdsRtnsFB1 (RtnsID, CRow, v1) values (1, 9, 20)"));
        c->execRaw(QStringLiteral("insert into tSdsRtnsMItem (RtnsID, MItemCode, MAmount) values (1, '101', 0)"));
        c->execRaw(QStringLiteral("insert into tSdsReturnsItemEditValue (RtnsID, ItemCode, CRow, CCol, CValue) values (1, '05-205', 2, 2, 300)"));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The translated text run directly: the floor the translator adds to.
void BM_ExecRaw(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString sql = TranslateStatement(state.range(0) ? kRule : kShort, Engine::SQLite);
    f.c->BeginTrans();
    for (auto _ : state) {
        QSqlQuery q(f.c->db());
        q.prepare(sql);
        q.exec();
        benchmark::DoNotOptimize(q.numRowsAffected());
    }
    f.c->RollbackTrans();
}
BENCHMARK(BM_ExecRaw)->Arg(0)->Arg(1);

// The dialect text run through Query (translation from the cache).
void BM_ExecQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString& text = state.range(0) ? kRule : kShort;
    f.c->BeginTrans();
    for (auto _ : state) {
        Query q(f.c.get());
        q.add(text);
        benchmark::DoNotOptimize(q.ExecSQL());
    }
    f.c->RollbackTrans();
}
BENCHMARK(BM_ExecQuery)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
