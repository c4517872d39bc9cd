// Recomputing a whole annual return: every edit-save action of every table
// code, window 1 to 999, in one transaction, on a return with the row counts
// of the printed forms (a generated template set: in-table totals, column
// formulas, middle items through built-in codes, cross-table lines and the
// main-table chain for each table code).
//
// Next to it, the floor: the very statements the engine ran (recorded from
// the connection, as translated) run back to back through the SQLite C API in
// one transaction. Two steps in between show where the difference goes: the
// same statements through QSqlQuery, and through the store's Query.
#include "core/money.h"
#include "engine/actions.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/orgs.h"
#include "store/query.h"
#include "store/returns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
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

// ---------------------------------------------------------------- templates

struct LineTable {
    QString suffix;
    int first; // CRow of printed line 1 (printed line + header rows)
    int lines;
    int cols;
    int last() const { return first + lines - 1; }
};

const QVector<LineTable> kLineTables = {
    {"ZB", 6, 42, 1},  {"FB1", 5, 26, 1}, {"FB2", 5, 28, 1}, {"FB3", 6, 55, 4},  {"FB4", 8, 7, 11},
    {"FB5", 5, 47, 1}, {"FB7", 6, 10, 5}, {"FB8", 5, 11, 1}, {"FB9", 8, 18, 7}, {"FB10", 6, 17, 5},
};

const LineTable& table(const QString& suffix)
{
    for (const LineTable& t : kLineTables)
        if (t.suffix == suffix)
            return t;
    std::abort();
}

QString csvField(QString f)
{
    if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')))
        f = QLatin1Char('"') + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return f;
}

void writeCsv(const QString& dir, const QString& name, const QStringList& header, const QVector<QStringList>& rows)
{
    QFile f(QDir(dir).filePath(name + QStringLiteral(".csv")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    QTextStream out(&f);
    out << header.join(QLatin1Char(',')) << '\n';
    for (const QStringList& r : rows) {
        QStringList fields;
        for (const QString& x : r)
            fields << csvField(x);
        out << fields.join(QLatin1Char(',')) << '\n';
    }
}

// The stored actions of each table code, written as the template data writes them.
class ActionSet {
public:
    void begin(const QString& code)
    {
        code_ = code;
        order_ = 0;
    }
    void sql(const QString& text)
    {
        const QString act = QStringLiteral("B%1-%2").arg(code_).arg(++order_, 3, 10, QLatin1Char('0'));
        esa << QStringList{code_, QString::number(order_), act};
        list << QStringList{act, QStringLiteral("1"), text};
    }
    void calc(const char* builtin)
    {
        const QString act = QString::fromLatin1(builtin);
        esa << QStringList{code_, QString::number(++order_), act};
        if (!calcs_.contains(act)) {
            calcs_ << act;
            list << QStringList{act, QStringLiteral("2"), QString()};
        }
    }
    int count() const { return int(esa.size()); }

    QVector<QStringList> esa, list;

private:
    QString code_;
    int order_ = 0;
    QStringList calcs_;
};

QString T(const QString& suffix) { return QStringLiteral("tSdsRtns") + suffix; }
QString V(int col) { return QStringLiteral("v%1").arg(col); }

// target ← Σ of lines from..to, for every value column.
QString totalOf(const LineTable& t, int target, int from, int to)
{
    QStringList sets;
    for (int c = 1; c <= t.cols; ++c)
        sets << QStringLiteral("%1 = (select sum(B.%1) from %2 B where B.RtnsID = @RtnsID and B.CRow >= %3 and B.CRow <= %4)")
                    .arg(V(c), T(t.suffix)).arg(from).arg(to);
    return QStringLiteral("update %1 set %2 where RtnsID = @RtnsID and CRow = %3").arg(T(t.suffix), sets.join(QStringLiteral(", "))).arg(target);
}

// In-table totals: every sixth line sums the five after it.
void totals(ActionSet& a, const LineTable& t)
{
    for (int r = t.first; r + 1 <= t.last(); r += 6)
        a.sql(totalOf(t, r, r + 1, qMin(r + 5, t.last())));
}

QString copy(const QString& dst, int dstRow, int dstCol, const QString& src, int srcRow, int srcCol)
{
    return QStringLiteral("update %1 set %2 = (select S.%3 from %4 S where S.RtnsID = @RtnsID and S.CRow = %5) where RtnsID = @RtnsID and CRow = %6")
        .arg(T(dst), V(dstCol), V(srcCol), T(src))
        .arg(srcRow)
        .arg(dstRow);
}

QString fromMItem(int zbRow, const char* code)
{
    return QStringLiteral("update tSdsRtnsZB set v1 = (select M.MAmount from tSdsRtnsMItem M where M.RtnsID = @RtnsID and M.MItemCode = '%1') "
                          "where RtnsID = @RtnsID and CRow = %2")
        .arg(QString::fromLatin1(code))
        .arg(zbRow);
}

QString rows(const QVector<int>& r)
{
    QStringList s;
    for (int x : r)
        s << QString::number(x);
    return s.join(QStringLiteral(", "));
}

// ZB target ← Σ plus lines − Σ minus lines.
QString signedSum(int target, const QVector<int>& plus, const QVector<int>& minus)
{
    return QStringLiteral("update tSdsRtnsZB set v1 = (select sum(iif(B.CRow in (%1), B.v1, -B.v1)) from tSdsRtnsZB B "
                          "where B.RtnsID = @RtnsID and B.CRow in (%1, %2)) where RtnsID = @RtnsID and CRow = %3")
        .arg(rows(plus), rows(minus))
        .arg(target);
}

QString columns(const QString& suffix, const QString& set)
{
    const LineTable& t = table(suffix);
    return QStringLiteral("update %1 set %2 where RtnsID = @RtnsID and CRow >= %3 and CRow <= %4").arg(T(suffix), set).arg(t.first).arg(t.last());
}

// The main-table chain every table code ends with (CRow = printed line + 5).
void mainChain(ActionSet& a)
{
    a.sql(signedSum(15, {6, 13, 14}, {7, 8, 9, 10, 11, 12})); // line 10
    a.calc("0-001");                                           // line 13
    a.sql(signedSum(28, {18, 19, 27}, {20}));                  // line 23
    a.sql(signedSum(30, {28}, {29}));                          // line 25
    a.sql(QStringLiteral("update tSdsRtnsZB set v1 = (select A.v1 * R.v1 from tSdsRtnsZB A, tSdsRtnsZB R where A.RtnsID = @RtnsID "
                         "and A.CRow = 30 and R.RtnsID = @RtnsID and R.CRow = 31) where RtnsID = @RtnsID and CRow = 32")); // line 27
    a.sql(signedSum(35, {32}, {33, 34})); // line 30
    a.sql(signedSum(38, {35, 36}, {37})); // line 33
    a.sql(signedSum(45, {38}, {39}));     // line 40
}

// Schedule 3 after a schedule feeding it changed.
void schedule3(ActionSet& a)
{
    a.sql(columns(QStringLiteral("FB3"), QStringLiteral("v3 = iif(v2 > v1, v2 - v1, 0), v4 = iif(v1 > v2, v1 - v2, 0)")));
    totals(a, table(QStringLiteral("FB3")));
    for (const char* c : {"3-003", "3-004", "3-005", "3-006", "3-007"})
        a.calc(c);
    a.sql(copy(QStringLiteral("ZB"), 19, 1, QStringLiteral("FB3"), 60, 3));
    a.sql(copy(QStringLiteral("ZB"), 20, 1, QStringLiteral("FB3"), 60, 4));
    a.sql(copy(QStringLiteral("ZB"), 21, 1, QStringLiteral("FB3"), 19, 4));
}

ActionSet buildActions()
{
    ActionSet a;
    const QString ZB = QStringLiteral("ZB");
    a.begin(QStringLiteral("00"));
    mainChain(a);

    a.begin(QStringLiteral("01"));
    totals(a, table(QStringLiteral("FB1")));
    for (const char* c : {"1-001", "1-002", "1-003"})
        a.calc(c);
    a.sql(copy(ZB, 6, 1, QStringLiteral("FB1"), 6, 1));
    a.sql(copy(ZB, 16, 1, QStringLiteral("FB1"), 21, 1));
    mainChain(a);

    a.begin(QStringLiteral("02"));
    totals(a, table(QStringLiteral("FB2")));
    for (const char* c : {"2-001", "2-002", "2-003"})
        a.calc(c);
    a.sql(copy(ZB, 7, 1, QStringLiteral("FB2"), 6, 1));
    for (int i = 0; i < 3; ++i)
        a.sql(copy(ZB, 9 + i, 1, QStringLiteral("FB2"), 30 + i, 1));
    a.sql(copy(ZB, 17, 1, QStringLiteral("FB2"), 20, 1));
    mainChain(a);

    a.begin(QStringLiteral("03"));
    schedule3(a);
    mainChain(a);

    a.begin(QStringLiteral("04"));
    a.sql(copy(QStringLiteral("FB4"), 13, 2, ZB, 28, 1));
    a.sql(columns(QStringLiteral("FB4"), QStringLiteral("v4 = v2 + v3, v9 = v5 + v6 + v7 + v8")));
    a.calc("4-003");
    a.sql(columns(QStringLiteral("FB4"), QStringLiteral("v11 = iif(v4 < 0, -v4 - v9 - v10, 0)")));
    a.sql(copy(ZB, 29, 1, QStringLiteral("FB4"), 13, 10));
    mainChain(a);

    a.begin(QStringLiteral("05"));
    totals(a, table(QStringLiteral("FB5")));
    for (const char* c : {"5-001", "5-003", "5-004", "5-005", "5-007", "5-010", "5-011", "5-012"})
        a.calc(c);
    const int zb5[][2] = {{22, 5}, {23, 10}, {24, 18}, {25, 13}, {26, 43}, {33, 37}, {34, 44}};
    for (const auto& [zb, fb5] : zb5)
        a.sql(copy(ZB, zb, 1, QStringLiteral("FB5"), fb5, 1));
    mainChain(a);

    a.begin(QStringLiteral("06"));
    for (const char* c : {"6-001", "6-002", "6-003", "6-004"})
        a.calc(c);
    a.sql(fromMItem(36, "603"));
    a.sql(fromMItem(27, "602"));
    mainChain(a);

    a.begin(QStringLiteral("07"));
    a.sql(columns(QStringLiteral("FB7"), QStringLiteral("v5 = v3 - v4")));
    totals(a, table(QStringLiteral("FB7")));
    a.sql(copy(QStringLiteral("FB3"), 10, 1, QStringLiteral("FB7"), 6, 3));
    a.sql(copy(QStringLiteral("FB3"), 10, 2, QStringLiteral("FB7"), 6, 4));
    schedule3(a);
    mainChain(a);

    a.begin(QStringLiteral("08"));
    totals(a, table(QStringLiteral("FB8")));
    a.sql(copy(QStringLiteral("FB3"), 32, 3, QStringLiteral("FB8"), 14, 1));
    a.sql(copy(QStringLiteral("FB3"), 32, 4, QStringLiteral("FB8"), 15, 1));
    schedule3(a);
    mainChain(a);

    a.begin(QStringLiteral("09"));
    a.sql(columns(QStringLiteral("FB9"), QStringLiteral("v7 = v5 - v6")));
    totals(a, table(QStringLiteral("FB9")));
    a.calc("9-001");
    a.calc("9-003");
    a.sql(copy(QStringLiteral("FB3"), 48, 1, QStringLiteral("FB9"), 8, 5));
    a.sql(copy(QStringLiteral("FB3"), 48, 2, QStringLiteral("FB9"), 8, 6));
    schedule3(a);
    mainChain(a);

    a.begin(QStringLiteral("10"));
    a.sql(columns(QStringLiteral("FB10"), QStringLiteral("v5 = v3 - v2")));
    totals(a, table(QStringLiteral("FB10")));
    a.calc("10-001");
    a.sql(copy(QStringLiteral("FB3"), 49, 1, QStringLiteral("FB10"), 22, 3));
    schedule3(a);
    mainChain(a);

    a.begin(QStringLiteral("11"));
    a.calc("11-001");
    a.calc("11-002");
    a.sql(QStringLiteral("update tSdsRtnsFB3 set v1 = (select M.MAmount from tSdsRtnsMItem M where M.RtnsID = @RtnsID and M.MItemCode = '1101') "
                         "where RtnsID = @RtnsID and CRow = 12"));
    schedule3(a);
    mainChain(a);
    return a;
}

const char* kMiddleItems[] = {"101", "102", "103", "201", "202", "203", "303", "304", "305", "306", "307", "501", "503", "504", "505", "507",
                              "601", "602", "603", "604", "801", "802", "901", "902", "903", "904", "905", "906", "1001", "1101", "1102"};

void writeTemplates(const QString& dir, const ActionSet& actions)
{
    for (const LineTable& t : kLineTables) {
        QStringList header{QStringLiteral("CRow"), QStringLiteral("RptLine")};
        for (int c = 1; c <= t.cols; ++c)
            header << QStringLiteral("col%1").arg(c) << QStringLiteral("IsCalc%1").arg(c);
        QVector<QStringList> rows;
        for (int i = 0; i < t.lines; ++i) {
            QStringList r{QString::number(t.first + i), QString::number(i + 1)};
            for (int c = 1; c <= t.cols; ++c)
                r << QString::number(c + 2) << QStringLiteral("0");
            rows << r;
        }
        writeCsv(dir, QStringLiteral("tSdsRpt") + t.suffix, header, rows);
    }
    QVector<QStringList> tables;
    for (int i = 0; i <= 11; ++i)
        tables << QStringList{QStringLiteral("1"), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("1"),
                              QString::number(i + 1), QStringLiteral("T%1").arg(i), QStringLiteral("T%1").arg(i),
                              QStringLiteral("t%1.xls").arg(i), QStringLiteral("4")};
    writeCsv(dir, QStringLiteral("tSdsRptTable"),
             {"RtnsTypeID", "RptTableCode", "RtnsTblTypeID", "RptTableNum", "RptTableNumName", "RptTableName", "RptFileName", "ColCount"}, tables);
    QVector<QStringList> mitems;
    for (const char* m : kMiddleItems)
        mitems << QStringList{QString::fromLatin1(m)};
    writeCsv(dir, QStringLiteral("tSdsMiddleItem"), {"MItemCode"}, mitems);
    writeCsv(dir, QStringLiteral("tSdsPermitItem"), {"PItemCode", "PItemTypeID", "PItemDefValue", "TipShowText"},
             {{"201", "2", "0.25", "basic"}, {"202", "2", "0.2", "small"}, {"203", "2", "0.15", "high-tech"}});
    writeCsv(dir, QStringLiteral("tSdsItem"),
             {"ItemCode", "ItemOrder", "RtnsTypeID", "ItemName", "ItemLevel", "ItemType", "PreItemCode", "IsLastLevel", "IsSum", "IsDefShow"},
             {{"05", "1", "1", "schedule 5", "1", "1", "", "0", "0", "-1"},
              {"05-205", "2", "1", "reductions", "2", "2", "05", "-1", "0", "-1"},
              {"05-207", "3", "1", "credits", "2", "2", "05", "-1", "0", "-1"}});
    QVector<QStringList> cells;
    for (int r = 2; r <= 4; ++r)
        cells << QStringList{"05-205", QString::number(r), "2", "-1", QString::number(r * 1000)};
    for (int r = 2; r <= 5; ++r)
        cells << QStringList{"05-207", QString::number(r), "2", "-1", QString::number(r * 700)};
    writeCsv(dir, QStringLiteral("tSdsItemEditValue"), {"ItemCode", "CRow", "CCol", "IsEdit", "DefCalcValue"}, cells);
    writeCsv(dir, QStringLiteral("tSdsEditSaveAction"), {"ItemCode", "ExecOrder", "ActCode"}, actions.esa);
    writeCsv(dir, QStringLiteral("tSdsActionList"), {"ActCode", "ActType", "SQLText"}, actions.list);
}

const QStringList kTableCodes = {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11"};

// ---------------------------------------------------------------- the return

struct Setup {
    QTemporaryDir home;
    QTemporaryDir templates;
    int org = 0;
    int actions = 0;
    QString file;
};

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
        run(QStringLiteral("update %1 set %2 where RtnsID = %3").arg(T(t.suffix), sets.join(QStringLiteral(", ")), r));
    }
    run(QStringLiteral("update tSdsRtnsZB set v1 = 0.25 where RtnsID = %1 and CRow = 31").arg(r));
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

// The same statements through the store's Query (translation, rows read into memory).
void BM_Step_Query(benchmark::State& state)
{
    const QStringList statements = statementsAsQt();
    DmLease dm = DmLease::org();
    Connection& c = dm->ADOConnectionEq();
    for (auto _ : state) {
        Transaction tx(c);
        for (const QString& s : statements) {
            const bool select = s.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
            Query& q = select ? dm->PubQry() : dm->ExecPub();
            q.Close();
            q.add(s);
            if (select)
                q.Open();
            else
                q.ExecSQL();
        }
        tx.commit();
    }
}

// Collects the mean times and prints the comparison at the end. On a busy
// machine the CPU times compare more fairly than the wall-clock times.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            real_[r.run_name.function_name] = r.GetAdjustedRealTime() * toMs;
            cpu_[r.run_name.function_name] = r.GetAdjustedCPUTime() * toMs;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nfull recompute: %zu statements from %d actions of %lld table codes, one transaction\n", g_statements.size(),
                    g_setup->actions, static_cast<long long>(kTableCodes.size()));
        std::printf("  %-22s %10s %10s\n", "", "wall ms", "cpu ms");
        const std::pair<const char*, const char*> rows[] = {{"BM_Recompute", "engine"},
                                                            {"BM_Floor_SqliteC", "floor (C API)"},
                                                            {"BM_Step_QSqlQuery", "same via QSqlQuery"},
                                                            {"BM_Step_Query", "same via Query"}};
        for (const auto& [name, label] : rows)
            if (real_.count(name))
                std::printf("  %-22s %10.3f %10.3f\n", label, real_[name], cpu_[name]);
        if (real_.count("BM_Recompute") && real_.count("BM_Floor_SqliteC"))
            std::printf("  ratio engine / floor: %.2f wall, %.2f cpu (goal: under 2; a full recompute under 30 ms)\n",
                        real_["BM_Recompute"] / real_["BM_Floor_SqliteC"], cpu_["BM_Recompute"] / cpu_["BM_Floor_SqliteC"]);
    }

private:
    std::map<std::string, double> real_, cpu_;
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
BENCHMARK(BM_Step_QSqlQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_Query)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    g_setup = &setup;
    SetHomeDir(setup.home.path());
    InitHome();
    const ActionSet actions = buildActions();
    setup.actions = actions.count();
    writeTemplates(setup.templates.path(), actions);
    OrgInfo org;
    org.code = QStringLiteral("BENCH");
    org.name = QStringLiteral("基准企业");
    setup.org = AddOrganisation(org, setup.templates.path());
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
    Recompute(); // warm caches and settle the values
    recordStatements();
    if (qEnvironmentVariableIsSet("SDS_BENCH_PROFILE"))
        return profileStatements();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
