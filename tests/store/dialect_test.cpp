// The translation of stored statements: a corpus of dialect statements run
// through the real Query on a small fixture database (SQLite, and a
// throwaway PostgreSQL server when one can be started), each checked by its
// effect read back with untranslated SQL; the constructs that must be
// refused; the text written for PostgreSQL; the cache.
#include "pgserver.h"
#include "testsupport.h"

#include "store/connection.h"
#include "store/dberror.h"
#include "store/dialect.h"
#include "store/query.h"
#include "store/schema.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace sds;
using namespace sds::test;

namespace {

// ---- the fixture: one annual return (1) and two quarterly returns (2, 3)
const char* const kFixture[] = {
    "insert into tSdsNsrxx (OrgID, OrgCode, OrgName, Nsrsbh, Nsrmc, CreditMethodID) values (1, 'T01', 'Test Co', NULL, 'Test', 1)",
    "insert into tSdsReturns (RtnsID, OrgID, RtnsTypeID, RtnsYear, RtnsPeriod, IsInit, TotalItemCount, OverItemCount) values (1, 1, 1, 2023, 0, 0, 0, 0)",
    "insert into tSdsReturns (RtnsID, OrgID, RtnsTypeID, RtnsYear, RtnsPeriod, IsInit, TotalItemCount, OverItemCount) values (2, 1, 2, 2024, 1, 0, 0, 0)",
    "insert into tSdsReturns (RtnsID, OrgID, RtnsTypeID, RtnsYear, RtnsPeriod, IsInit, TotalItemCount, OverItemCount) values (3, 1, 2, 2024, 2, 0, 0, 0)",
    "insert into tSdsRtnsMItem (RtnsID, MItemCode, MAmount) values (1, '101', 0), (1, '102', 0), (1, '901', 100), (1, '902', -50), (1, '903', 0)",
    "insert into tSdsRtnsFB1 (RtnsID, CRow, RptLine, v1) values (1, 8, 1, 10), (1, 9, 2, 20), (1, 10, 3, 30), (1, 11, 4, 40), (1, 13, 5, 5.5)",
    "insert into tSdsRtnsZB (RtnsID, CRow, RptLine, v1) values (1, 18, 13, 0), (1, 32, 27, 1000)",
    "insert into tSdsRtnsFB5 (RtnsID, CRow, RptLine, v1) values (1, 38, 1, 100), (1, 39, 2, 200), (1, 40, 3, 50), (1, 41, 4, 0), (1, 42, 5, 0)",
    "insert into tSdsRtnsYJ (RtnsID, CRow, RptLine, v1, v2) values (2, 7, 1, 0, 100), (2, 8, 2, 0, 200), (3, 7, 1, 0, 250), (3, 8, 2, 0, 260)",
    "insert into tSdsReturnsItemEditValue (RtnsID, ItemCode, CRow, CCol, CValue, CText) values (1, '05-205', 2, 2, 300, NULL), (1, '05-205', 3, 2, 0, 'x')",
    // Lines read many times over by one statement (line 13 has no amount), and cells keyed by text.
    "insert into tSdsRtnsFB10 (RtnsID, CRow, RptLine, v1, v2) values (1, 6, 1, 1, 7), (1, 7, 2, 2, 0), (1, 8, 3, 3, 0), "
    "(1, 9, 4, 4, 0), (1, 10, 5, 5, 0), (1, 11, 6, 6, 0), (1, 12, 7, 0, 0), (1, 13, 8, NULL, 0)",
    "insert into tSdsReturnsItemEditValue (RtnsID, ItemCode, CRow, CCol, CValue, CText) values (1, '09-1', 1, 1, 10, NULL), "
    "(1, '09-1', 2, 1, 20, NULL), (1, '09-1', 3, 1, 30, NULL), (1, '09-2', 1, 1, 40, NULL), (1, '09-2', 2, 1, 50, NULL), (1, '09-2', 3, 1, 60, NULL)",
    // Visibility: A1 is shown without a shown child; A2 is hidden with a shown child.
    "insert into tSdsReturnsItem (RtnsID, ItemCode, ItemName, ItemLevel, ItemType, PreItemCode, IsLastLevel, IsSum, IsShow, IsOver) values "
    "(1, 'A1', 'ABCdef', 2, 2, 'A', 0, 0, -1, 0), (1, 'A1-1', 'child one', 3, 2, 'A1', -1, 0, 0, 0), "
    "(1, 'A2', 'Other', 2, 2, 'A', 0, 0, 0, 0), (1, 'A2-1', 'child two', 3, 2, 'A2', -1, 0, -1, -1)",
    "insert into tEtlAccount (OrgID, AccYear, AccCode, AccName, AccLevel, AccCodeStd, PreAccCode) values "
    "(1, 2023, '5101', '主营业务收入', 1, '5101', 'SJKM'), (1, 2023, '510101', '产品销售', 2, '5101', '5101'), "
    "(1, 2023, '6601', '销售费用', 1, '6601', 'SJKM'), (1, 2023, '51', 'Other', 1, '51', 'SJKM')",
};

// Loads the fixture: CreateSchema builds the tables from OrgSchema(), then each statement of
// kFixture runs in array order through execRaw. The other helpers turn result rows into comparable
// text, so one expected string can hold for both engines. RunCorpus and RunParameters are shared
// by the SQLite and PostgreSQL suites and leave the data as they found it. That is why the
// PostgreSQL suite loads the fixture only once into its shared database. The SQLite suite instead
// builds a fresh file in a new temporary directory for every test. The rest of the tests call
// TranslateStatement and the translation cache directly, without a database, or drive the
// command-line program.
void LoadFixture(Connection& c)
{
    CreateSchema(c, OrgSchema());
    for (const char* sql : kFixture)
        c.execRaw(QString::fromUtf8(sql));
}

// Values in a comparable form: numbers without trailing zeros, NULL as NULL,
// columns joined by "|", rows by ";".
QString Show(const QVariant& v)
{
    // Checked before toString(), because a null QVariant turns into an empty string. The "& counts
    // a NULL side" case needs NULL ("P") kept apart from empty text ("E").
    if (v.isNull())
        return QStringLiteral("NULL");
    const QString s = v.toString();
    // Accepts an optional minus sign, digits, an optional fraction and an optional exponent. Codes
    // such as "101" match as well, but their text comes back unchanged, while "05-205" or "13:5.5"
    // do not match and stay as text. The expression is static, so it is compiled once.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
    if (number.match(s).hasMatch())
        return QString::number(s.toDouble(), 'g', 12);
    return s;
}

// An empty result set gives an empty string, and a row with one empty value gives an empty column
// between the separators.
QString ShowRows(const QVector<QVector<QVariant>>& rows)
{
    QStringList out;
    for (const auto& r : rows) {
        QStringList cols;
        for (const QVariant& v : r)
            cols << Show(v);
        out << cols.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}

// Reads with untranslated SQL on the same connection (inside the case's transaction).
QString RawRows(Connection& c, const QString& sql)
{
    // Uses the connection's own QSqlDatabase, so the check bypasses Query and its translation and
    // sees the rows changed by the still-open transaction.
    QSqlQuery q(c.db());
    // A failed check is recorded, and the empty result then also fails the caller's comparison,
    // since every corpus case expects non-empty text.
    if (!q.exec(sql)) {
        ADD_FAILURE() << "check query failed: " << sql.toStdString();
        return QString();
    }
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> r;
        // The column count is read from the current record on each row, so this works for any
        // select list.
        for (int i = 0; i < q.record().count(); ++i)
            r << q.value(i);
        rows << r;
    }
    return ShowRows(rows);
}

// Reads the result Query holds after Open(), row by row through its MemTable, and formats it the
// same way as RawRows.
QString QueryRows(Query& q)
{
    QVector<QVector<QVariant>> rows;
    const MemTable& t = q.rows();
    for (int i = 0; i < t.rowCount(); ++i)
        rows << t.row(i);
    return ShowRows(rows);
}

// One corpus entry: run `statement`, then compare either its own rows or the rows of `check` with
// `expected`. Select cases omit `affected`, so it keeps -1.
struct CorpusCase {
    const char* name;
    const char* statement; // in the stored dialect
    const char* check;     // plain SQL read back afterwards; empty: the statement's own rows
    const char* expected;
    int affected = -1;     // rows the statement reports, -1: not checked
};

// Line 12 from lines 6 to 10 and one more.
#define MANY_LOOKUPS(last)                                                                                             \
    "update tSdsRtnsFB10 A, tSdsRtnsFB10 B, tSdsRtnsFB10 C, tSdsRtnsFB10 D, tSdsRtnsFB10 E, tSdsRtnsFB10 F, tSdsRtnsFB10 G" \
    " set A.v1 = B.v1 + C.v1 + D.v1 + E.v1 + F.v1 + G.v1, A.v2 = B.v2"                                              \
    " where A.RtnsID = 1 and A.CRow = 12 and B.RtnsID = A.RtnsID and B.CRow = 6 and C.RtnsID = A.RtnsID and C.CRow = 7" \
    " and D.RtnsID = A.RtnsID and D.CRow = 8 and E.RtnsID = A.RtnsID and E.CRow = 9 and F.RtnsID = A.RtnsID"          \
    " and F.CRow = 10 and G.RtnsID = A.RtnsID and G.CRow = " last

// clang-format off
const CorpusCase kCorpus[] = {
    {"nested iif",
     "update tSdsRtnsMItem set MAmount = iif(MAmount > 0, 1, iif(MAmount < 0, -1, 0))\n where RtnsID = 1 and MItemCode in ('901', '902', '903')",
     "select MItemCode, MAmount from tSdsRtnsMItem where RtnsID = 1 and MItemCode in ('901', '902', '903') order by MItemCode",
     "901|1;902|-1;903|0", 3},
    {"two-table update of the first table",
     "update tSdsRtnsMItem A, tSdsRtnsFB1 B set A.MAmount = B.v1 * 2 where A.RtnsID = 1 and B.RtnsID = A.RtnsID and A.MItemCode = '101' and B.CRow = 9",
     "select MItemCode, MAmount from tSdsRtnsMItem where RtnsID = 1 and MItemCode in ('101', '102') order by MItemCode",
     "101|40;102|0", 1},
    {"two-table update of the table the set list names",
     "update tSdsRtnsFB1 B, tSdsRtnsMItem A set A.MAmount = B.v1 where A.RtnsID = 1 and B.RtnsID = 1 and A.MItemCode = '102' and B.CRow = 11",
     "select (select MAmount from tSdsRtnsMItem where RtnsID = 1 and MItemCode = '102'), (select v1 from tSdsRtnsFB1 where RtnsID = 1 and CRow = 11)",
     "40|40", 1},
    {"the same table under two aliases",
     "update tSdsRtnsYJ A, tSdsRtnsYJ B set A.v1 = A.v2 - B.v2 where A.RtnsID = 3 and B.RtnsID = 2 and A.CRow = B.CRow",
     "select RtnsID, CRow, v1 from tSdsRtnsYJ order by RtnsID, CRow",
     "2|7|0;2|8|0;3|7|150;3|8|60", 2},
    // Six lookups and more of one table: on a server one scan of the rows they name, with the join's meaning.
    {"many lookups of one table",
     MANY_LOOKUPS("11"),
     "select CRow, v1, v2 from tSdsRtnsFB10 where RtnsID = 1 and CRow = 12", "12|21|7", 1},
    {"many lookups of one table, one row missing: nothing changes, as the join finds no row",
     MANY_LOOKUPS("99"),
     "select CRow, v1, v2 from tSdsRtnsFB10 where RtnsID = 1 and CRow = 12", "12|0|0", 0},
    {"many lookups of one table, one amount missing: no sum, as the join gives",
     MANY_LOOKUPS("13"),
     "select CRow, v1, v2 from tSdsRtnsFB10 where RtnsID = 1 and CRow = 12", "12|NULL|7", 1},
    {"many lookups of one table by text and number keys",
     "update tSdsRtnsFB10 A, tSdsReturnsItemEditValue B, tSdsReturnsItemEditValue C, tSdsReturnsItemEditValue D,"
     " tSdsReturnsItemEditValue E, tSdsReturnsItemEditValue F, tSdsReturnsItemEditValue G"
     " set A.v1 = B.CValue + C.CValue + D.CValue - E.CValue - F.CValue + G.CValue * 2"
     " where A.RtnsID = 1 and A.CRow = 12"
     " and B.RtnsID = A.RtnsID and B.ItemCode = '09-1' and B.CRow = 1 and B.CCol = 1"
     " and C.RtnsID = A.RtnsID and C.ItemCode = '09-1' and C.CRow = 2 and C.CCol = 1"
     " and D.RtnsID = A.RtnsID and D.ItemCode = '09-1' and D.CRow = 3 and D.CCol = 1"
     " and E.RtnsID = A.RtnsID and E.ItemCode = '09-2' and E.CRow = 1 and E.CCol = 1"
     " and F.RtnsID = A.RtnsID and F.ItemCode = '09-2' and F.CRow = 2 and F.CCol = 1"
     " and G.RtnsID = 1 and G.ItemCode = '09-2' and G.CRow = 3 and G.CCol = 1",
     "select v1 from tSdsRtnsFB10 where RtnsID = 1 and CRow = 12", "90", 1},
    {"an unqualified set column belongs to the table that has it",
     "update tSdsRtnsFB1 B, tSdsRtnsMItem A set MAmount = B.v1 where A.RtnsID = 1 and B.RtnsID = 1 and A.MItemCode = '101' and B.CRow = 8",
     "select MAmount from tSdsRtnsMItem where RtnsID = 1 and MItemCode = '101'",
     "10", 1},
    {"a replaced negative value after a minus is a double minus, not a comment",
     "update tSdsRtnsYJ set v1 = v2--20 where RtnsID = 2 and CRow = 7",
     "select v1 from tSdsRtnsYJ where RtnsID = 2 and CRow = 7",
     "120", 1},
    {"a missing row makes the update affect nothing",
     "update tSdsRtnsMItem A, tSdsRtnsZB Z set A.MAmount = Z.v1 where A.RtnsID = 1 and A.MItemCode = '101' and Z.RtnsID = 1 and Z.CRow = 99",
     "select MAmount from tSdsRtnsMItem where RtnsID = 1 and MItemCode = '101'",
     "0", 0},
    {"update over an inner join",
     "update tSdsRtnsZB A inner join tSdsRtnsMItem B on A.RtnsID = B.RtnsID set A.v1 = B.MAmount where A.CRow = 18 and B.MItemCode = '901' and A.RtnsID = 1",
     "select CRow, v1 from tSdsRtnsZB where RtnsID = 1 order by CRow",
     "18|100;32|1000", 1},
    {"three tables, correlated sums in the set list (reduction capped by the tax)",
     "update tSdsRtnsFB5 A, tSdsReturnsItemEditValue C, tSdsRtnsZB Z\n"
     " set A.v1 = iif(C.CValue = 0, 0, iif((select sum(F.v1) from tSdsRtnsFB5 F where F.RtnsID = A.RtnsID and F.CRow between 38 and 42) - A.v1 >= Z.v1, 0,\n"
     "   iif(C.CValue < Z.v1 - ((select sum(F.v1) from tSdsRtnsFB5 F where F.RtnsID = A.RtnsID and F.CRow between 38 and 42) - A.v1), C.CValue,\n"
     "       Z.v1 - ((select sum(F.v1) from tSdsRtnsFB5 F where F.RtnsID = A.RtnsID and F.CRow between 38 and 42) - A.v1))))\n"
     " where A.RtnsID = 1 and A.CRow = 40 and C.RtnsID = A.RtnsID and C.ItemCode = '05-205' and C.CRow = 2 and C.CCol = 2\n"
     "   and Z.RtnsID = A.RtnsID and Z.CRow = 32",
     "select v1 from tSdsRtnsFB5 where RtnsID = 1 and CRow = 40",
     "300", 1},
    {"hide parents without a shown child (alias, not exists, True/False)",
     "update tSdsReturnsItem A set A.IsShow = 0 where A.RtnsID = 1 and A.IsLastLevel = 0 and A.ItemLevel > 1 and A.ItemType <> 3 and A.IsShow = True\n"
     " and not Exists (select 1 from tSdsReturnsItem B where B.RtnsID = A.RtnsID and B.PreItemCode = A.ItemCode and B.IsShow = True and B.IsSum = False)",
     "select ItemCode, IsShow from tSdsReturnsItem where RtnsID = 1 and IsLastLevel = 0 order by ItemCode",
     "A1|0;A2|0", 1},
    {"show parents with a shown child; 1 is stored as -1",
     "update tSdsReturnsItem A set A.IsShow = 1 where A.RtnsID = 1 and A.IsLastLevel = 0 and A.IsShow = 0\n"
     " and Exists (select 1 from tSdsReturnsItem B where B.RtnsID = A.RtnsID and B.PreItemCode = A.ItemCode and B.IsShow = -1 and B.IsSum = 0)",
     "select ItemCode, IsShow from tSdsReturnsItem where RtnsID = 1 and IsLastLevel = 0 order by ItemCode",
     "A1|-1;A2|-1", 1},
    {"insert … select of constants without from",
     "insert into tSdsRtnsMItem (RtnsID, MItemCode, MAmount) select 1, \"999\", -20",
     "select MItemCode, MAmount from tSdsRtnsMItem where MItemCode = '999'",
     "999|-20", 1},
    {"insert values with True and False",
     "insert into tSdsReturnsItem (RtnsID, ItemCode, IsShow, IsOver) values (1, 'X9', True, False)",
     "select IsShow, IsOver from tSdsReturnsItem where ItemCode = 'X9'",
     "-1|0", 1},
    {"sum over no rows is null, Nz makes it 0",
     "select sum(v1) as S, Nz(sum(v1), 0) as Z from tSdsRtnsFB1 where RtnsID = 99", "",
     "NULL|0"},
    {"aggregates",
     "select sum(v1) as S, count(1) as N, max(v1) as X, min(v1) as M, abs(-5) as A from tSdsRtnsFB1 where RtnsID = 1 and CRow between 8 and 11", "",
     "100|4|40|10|5"},
    {"like with a pattern of a column & '%'",
     "select A.AccCode from tEtlAccount A, tEtlAccount B where B.AccCode = '5101' and A.AccCode like B.AccCode & '%' order by A.AccCode", "",
     "5101;510101"},
    {"like with a pattern of a column + '%'",
     "select A.AccCode from tEtlAccount A, tEtlAccount B where B.AccCode = '51' and A.AccCode Like B.AccCode + \"%\" order by A.AccCode", "",
     "51;5101;510101"},
    {"like ignores letter case; not like",
     "select (select count(1) from tSdsReturnsItem where ItemName like 'abc%'), (select count(1) from tSdsReturnsItem where RtnsID = 1 and ItemName not like 'child%')", "",
     "1|2"},
    {"& counts a NULL side as empty text, + does not",
     "select OrgCode & Nsrsbh & '-' as A, OrgCode + Nsrsbh as P, Nsrsbh & Nsrsbh as E from tSdsNsrxx where OrgID = 1", "",
     "T01-|NULL|"},
    {"& with numbers and money",
     "select CRow & ':' & v1 as X, 7 & 'x' as Y from tSdsRtnsFB1 where RtnsID = 1 and CRow = 13", "",
     "13:5.5|7x"},
    {"division never truncates; Mod",
     "select 7 / 2 as X, CRow / 2 as Y, 7 mod 3 as M, v1 / 4 as V from tSdsRtnsFB1 where RtnsID = 1 and CRow = 9", "",
     "3.5|4.5|1|5"},
    {"a flag as a condition, Not, a comparison as a value",
     "select count(1) as N, sum(iif(IsOver, 1, 0)) as O, min(ItemLevel > 2) as C from tSdsReturnsItem where RtnsID = 1 and IsShow and not IsSum", "",
     "2|1|-1"},
    {"bracketed names and double-quoted text",
     "select [ItemCode], [A].[ItemName] from [tSdsReturnsItem] A where [ItemName] = \"ABCdef\"", "",
     "A1|ABCdef"},
    {"text inside literals is left alone",
     "select 'it''s & iif(1,2,3) \"q\" [x] True -- no comment' as A, \"a'b\" as B, '?' as C, ':p1' as D", "",
     "it's & iif(1,2,3) \"q\" [x] True -- no comment|a'b|?|:p1"},
    {"Nz with a text default",
     "select Nz(Nsrsbh, \"none\") as X, Nz(Nsrmc) as Y, Nz(Nsrsbh, 0) as Z from tSdsNsrxx where OrgID = 1", "",
     "none|Test|0"},
    {"iif and Nz mixing text and numbers",
     "select iif(CRow > 10, 'big', 0) as X, iif(CRow > 10, v1, 'small') as Y, Nz(v1, '') as Z from tSdsRtnsFB1 where RtnsID = 1 order by CRow", "",
     "0|small|10;0|small|20;0|small|30;big|40|40;big|5.5|5.5"},
    {"text in other scripts; InStr, Replace",
     "select AccCode as 科目, InStr(AccName, '收入') as P, Replace(AccName, '主营', '其他') as R from tEtlAccount where AccName like '%收入'", "",
     "5101|5|其他业务收入"},
    {"text functions",
     "select len('abcde') as L, mid('abcdef', 2, 3) as M, left('abcdef', 2) as Le, right('abcdef', 2) as R,\n"
     " right('abc', 0) as R0, right('abc', 5) as R5, trim('  x  ') as T, ucase('ab') as U, lcase('AB') as Lc", "",
     "5|bcd|ab|ef||abc|x|AB|ab"},
    {"number functions",
     "select int(-1.5) as I, int(2.7) as J, round(2.345, 2) as R, round(-2.345, 2) as N, val(' 12.5abc') as V, val('abc') as W", "",
     "-2|2|2.35|-2.35|12.5|0"},
    {"a text column compared with a number",
     "select count(1) as N from tSdsRtnsMItem where RtnsID = 1 and MItemCode = 101", "",
     "1"},
    {"not in, not between, is not null",
     "select MItemCode from tSdsRtnsMItem where RtnsID = 1 and MItemCode not in ('101', '102') and MAmount not between 1 and 99 and MAmount is not null order by MItemCode", "",
     "901;902;903"},
    {"delete * from",
     "delete * from tSdsRtnsMItem where RtnsID = 1 and MItemCode = '903'",
     "select count(1) from tSdsRtnsMItem where RtnsID = 1", "4", 1},
    {"delete A.* from a table with an alias",
     "delete A.* from tSdsRtnsMItem A where A.RtnsID = 1 and A.MAmount < 0",
     "select MItemCode from tSdsRtnsMItem where RtnsID = 1 order by MItemCode", "101;102;901;903", 1},
    // Statements as our own code writes them
    {"own: order by, max(…) as X",
     "select RtnsID, RtnsPeriod from tSdsReturns where OrgID = 1 and RtnsTypeID = 2 order by RtnsID desc", "",
     "3|2;2|1"},
    {"own: join … on with group by",
     "select A.RtnsID, count(*) as N, max(B.v2) as X from tSdsReturns A join tSdsRtnsYJ B on A.RtnsID = B.RtnsID group by A.RtnsID order by A.RtnsID", "",
     "2|2|200;3|2|260"},
    {"own: from a, b where …, || and case",
     "select A.OrgCode || '/' || B.RtnsYear as K, case when B.RtnsPeriod = 0 then 'year' else 'part' end as P\n"
     " from tSdsNsrxx A, tSdsReturns B where A.OrgID = B.OrgID and B.RtnsID = 1", "",
     "T01/2023|year"},
    {"own: insert … select from a table",
     "insert into tSdsRtnsMItem (RtnsID, MItemCode, MAmount) select 2, MItemCode, MAmount * 2 from tSdsRtnsMItem where RtnsID = 1 and MAmount > 0",
     "select RtnsID, MItemCode, MAmount from tSdsRtnsMItem where RtnsID = 2", "2|901|200", 1},
    {"own: union all, subquery in from",
     "select X from (select MAmount as X from tSdsRtnsMItem where RtnsID = 1 and MItemCode = '901') union all select 7 order by 1", "",
     "7;100"},
};
// clang-format on

void RunCorpus(Connection& c)
{
    // Every case runs against the same connection, one after another.
    for (const CorpusCase& k : kCorpus) {
        // Failures inside the loop are tagged with the case name.
        SCOPED_TRACE(k.name);
        Transaction t(c); // rolled back: every case starts from the fixture
        // A fresh Query is made per case, so no statement or bound value carries over.
        Query q(&c);
        q.add(QString::fromUtf8(k.statement));
        try {
            // An empty check marks a select: it is opened and its own rows are compared. Any other
            // case is executed and then read back.
            if (QString::fromUtf8(k.check).isEmpty()) {
                q.Open();
                EXPECT_EQ(QueryRows(q).toStdString(), k.expected);
            } else {
                // ExecSQL returns the rows the statement reports as affected. For "a missing row
                // makes the update affect nothing" that is 0, and the row's amount stays 0.
                const int n = q.ExecSQL();
                // Select cases keep affected at -1, so the count is only compared where a case
                // gives one.
                if (k.affected >= 0) {
                    EXPECT_EQ(n, k.affected);
                }
                // Read inside the transaction, before t rolls back at the end of the iteration.
                EXPECT_EQ(RawRows(c, QString::fromUtf8(k.check)).toStdString(), k.expected);
            }
        } catch (const DbError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// Bound parameters pass through: ?, :p1, :name.
void RunParameters(Connection& c)
{
    // Both updates share one transaction, so the changed rows are gone when the function returns.
    Transaction t(c);
    Query q(&c);
    // Positional placeholders: each bind(value) below fills the next "?" in order.
    q.add(QStringLiteral("update tSdsNsrxx set Nsrsbh = ?, Nsrmc = ? where OrgID = ?"));
    // The values hold a quote, "&" and "iif", all of which the translator handles in statement
    // text. Reading them back unchanged shows bound values are passed as data.
    q.bind(QStringLiteral("91330200'x"));
    q.bind(QStringLiteral("名称 & iif"));
    q.bind(1);
    EXPECT_EQ(q.ExecSQL(), 1);
    Query u(&c);
    // Named placeholders, including ":p1", which also appears as a literal in the corpus, mixed
    // with another name.
    u.add(QStringLiteral("update tSdsRtnsMItem set MAmount = :p1 where RtnsID = :rtns and MItemCode = :p2"));
    // bind(name, value) matches by placeholder name, so the order of these calls does not matter.
    u.bind(QStringLiteral(":p1"), 12.5);
    u.bind(QStringLiteral(":rtns"), 1);
    u.bind(QStringLiteral(":p2"), QStringLiteral("101"));
    EXPECT_EQ(u.ExecSQL(), 1);
    EXPECT_EQ(RawRows(c, QStringLiteral("select Nsrsbh, Nsrmc from tSdsNsrxx where OrgID = 1")).toStdString(),
              "91330200'x|名称 & iif");
    // The number goes through Show, so 12.5 compares as "12.5" whatever scale the column stores.
    EXPECT_EQ(RawRows(c, QStringLiteral("select MAmount from tSdsRtnsMItem where RtnsID = 1 and MItemCode = '101'")).toStdString(),
              "12.5");
}

// One statement the translator must refuse, paired with the construct its error message has to
// mention.
struct RefusedCase {
    const char* statement;
    const char* construct; // the message names it
};

// clang-format off
const RefusedCase kRefused[] = {
    {"select top 1 * from tSdsReturns order by RtnsID", "TOP"},
    {"select distinctrow ItemCode from tSdsReturnsItem", "DISTINCTROW"},
    {"update tSdsReturns set IsInit = 1 where UpdateTime > #2024-01-01#", "#date#"},
    {"update tSdsRtnsMItem set MAmount = 7 \\ 2 where RtnsID = 1", "integer division"},
    {"update tSdsRtnsMItem set MAmount = 2 ^ 3 where RtnsID = 1", "power"},
    {"update tSdsRtnsMItem set MAmount = format(1, '0.00') where RtnsID = 1", "format()"},
    {"update tSdsRtnsMItem set MAmount = DLookup('v1', 'tSdsRtnsZB') where RtnsID = 1", "dlookup()"},
    {"update tSdsRtnsMItem A, tSdsRtnsFB1 B set A.MAmount = 1, B.v1 = 2 where A.RtnsID = B.RtnsID", "two tables (A and B)"},
    {"update tSdsRtnsMItem A, tSdsRtnsMItem B set A.MAmount = 1, B.MAmount = 2 where A.RtnsID = B.RtnsID", "two tables (A and B)"},
    {"update tSdsRtnsZB A left join tSdsRtnsMItem B on A.RtnsID = B.RtnsID set A.v1 = 1", "LEFT JOIN"},
    {"update tSdsRtnsMItem set MAmount = 1 where RtnsID = @RtnsID", "@RtnsID"},
    {"update tSdsRtnsMItem set MAmount = iif(MAmount > 0, 1) where RtnsID = 1", "iif() with 2 arguments"},
    {"delete from tSdsRtnsMItem A, tSdsRtnsZB B where A.RtnsID = B.RtnsID", "DELETE over several tables"},
    {"transform sum(v1) select CRow from tSdsRtnsZB group by CRow pivot RptLine", "TRANSFORM"},
    {"select * into tCopy from tSdsReturns", "SELECT … INTO"},
    {"update tSdsRtnsMItem set MAmount = 1 where RtnsID = 1; delete from tSdsRtnsMItem", "several statements"},
    {"update tSdsRtnsMItem set MAmount = 1 where MItemCode = 'abc", "unterminated text"},
    {"update tSdsRtnsMItem set MAmount = Forms!frmMain!txtValue", "! references"},
    {"create table tX (a integer)", "statement kind 'create'"},
};
// clang-format on

} // namespace

// ---------------------------------------------------------------- SQLite

class DialectSqlite : public ::testing::Test {
protected:
    // Runs before every test, so each test gets its own database file with the full fixture.
    void SetUp() override
    {
        // ASSERT_TRUE stops SetUp when the temporary directory could not be made, and the test
        // body is then not run.
        ASSERT_TRUE(dir_.isValid());
        c_ = std::make_unique<Connection>(QStringLiteral("dialect_sqlite"), Engine::SQLite, dir_.filePath(QStringLiteral("org.sqlite")));
        LoadFixture(*c_);
    }
    // Declared before c_, so c_ is destroyed first and the connection is gone before the directory
    // and its file are removed.
    QTemporaryDir dir_;
    std::unique_ptr<Connection> c_;
};

TEST_F(DialectSqlite, CorpusKeepsItsMeaning)
{
    RunCorpus(*c_);
}

TEST_F(DialectSqlite, BoundParametersPassThrough)
{
    RunParameters(*c_);
}

TEST_F(DialectSqlite, UntranslatableStatementsFailNamingTheConstructAndRunNothing)
{
    // A snapshot taken before the refused statements, compared at the end.
    const QString before = RawRows(*c_, QStringLiteral("select RtnsID, MItemCode, MAmount from tSdsRtnsMItem order by RtnsID, MItemCode"));
    for (const RefusedCase& k : kRefused) {
        SCOPED_TRACE(k.statement);
        // Translation alone is tried for both engines, without touching the database.
        for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
            try {
                // A refusal must be a DialectError. If this returns normally, the case fails.
                TranslateStatement(QString::fromUtf8(k.statement), e);
                ADD_FAILURE() << "translated";
            } catch (const DialectError& err) {
                // Compared ignoring letter case, so "dlookup()" matches a message about DLookup.
                EXPECT_TRUE(err.message().contains(QString::fromUtf8(k.construct), Qt::CaseInsensitive))
                    << err.message().toStdString();
            }
        }
        // Through the real query: a DbError, and nothing of the statement ran.
        Query q(c_.get());
        // The same text through Query must fail before anything runs. The snapshot check below
        // covers the "several statements" case, whose first half would otherwise set MAmount to 1.
        q.add(QString::fromUtf8(k.statement));
        EXPECT_THROW(q.ExecSQL(), DbError);
    }
    // tSdsRtnsMItem must be unchanged after all refused statements.
    EXPECT_EQ(RawRows(*c_, QStringLiteral("select RtnsID, MItemCode, MAmount from tSdsRtnsMItem order by RtnsID, MItemCode")), before);
}

TEST(DialectBounds, DeepOrLongStatementsFailWithADialectErrorAndNothingCrashes)
{
    // Builds `part` repeated n times; n = 3 with "(" gives "(((".
    auto repeat = [](const QString& part, int n) {
        QString out;
        for (int i = 0; i < n; ++i)
            out += part;
        return out;
    };
    struct Case {
        const char* name;
        QString statement;
    };
    // Each text nests or chains far past what stored rules use, either by depth (brackets, signs,
    // nots, subqueries) or by length (long chains of + & and).
    const Case cases[] = {
        {"10,000 nested brackets", "select " + repeat("(", 10000) + "1" + repeat(")", 10000)},
        {"8,000 terms joined by +", "select 1" + repeat(" + 1", 8000)},
        {"8,000 terms joined by &", "select 'a'" + repeat(" & 'a'", 8000)},
        {"8,000 conditions joined by and", "select 1 from tSdsRtnsZB where 1 = 1" + repeat(" and 1 = 1", 8000)},
        {"5,000 signs", "select " + repeat("-", 5000) + "1"},
        {"5,000 nots", "select 1 from tSdsRtnsZB where " + repeat("not ", 5000) + "1 = 1"},
        {"3,000 nested subqueries", "select " + repeat("(select ", 3000) + "1" + repeat(")", 3000)},
        {"200 brackets around chains of 200 terms", "select " + repeat("(1" + repeat(" + 1", 200) + " + ", 200) + "1" + repeat(")", 200)},
    };
    // Every case must end in DialectError on both engines, and not in a crash or some other
    // exception.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Engine e : {Engine::SQLite, Engine::PostgreSQL})
            EXPECT_THROW(TranslateStatement(c.statement, e), DialectError);
    }
    // What stored rules need stays well inside the bounds.
    EXPECT_NO_THROW(TranslateStatement("select " + repeat("(", 40) + "1" + repeat(" + 1", 100) + repeat(")", 40), Engine::SQLite));
}

// The output text is compared exactly, so any change in spacing, keyword case or bracketing of the
// PostgreSQL text fails here. The pairs show flags getting "<> 0", True becoming -1, & becoming
// coalesce with CAST to TEXT, integer division getting a NUMERIC cast, and a number compared with
// ItemCode being quoted.
TEST(DialectText, WhatPostgreSqlGets)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"select iif(v1 > 0, v1, 0) from tSdsRtnsZB where IsCalc1",
         "SELECT CASE WHEN v1 > 0 THEN v1 ELSE 0 END FROM tSdsRtnsZB WHERE IsCalc1 <> 0"},
        {"update tSdsRtnsYJ A, tSdsRtnsYJ B set A.v1 = A.v2 - B.v2 where A.RtnsID = 3 and B.RtnsID = 2 and A.CRow = B.CRow",
         "UPDATE tSdsRtnsYJ AS A SET v1 = A.v2 - B.v2 FROM tSdsRtnsYJ AS B WHERE A.RtnsID = 3 AND B.RtnsID = 2 AND A.CRow = B.CRow"},
        {"update tSdsReturnsItem A set A.IsShow = True where not A.IsOver",
         "UPDATE tSdsReturnsItem AS A SET IsShow = -1 WHERE NOT (A.IsOver <> 0)"},
        {"select AccCode & AccYear & \"%\" from tEtlAccount",
         "SELECT coalesce(AccCode, '') || coalesce(CAST(AccYear AS TEXT), '') || '%' FROM tEtlAccount"},
        {"select A.AccCode from tEtlAccount A where A.AccName like '%收入' or A.AccName like 'Income%'",
         "SELECT A.AccCode FROM tEtlAccount AS A WHERE A.AccName LIKE '%收入' OR A.AccName ILIKE 'Income%'"},
        {"select ItemCode + '-' + CRow, CRow + 1 from tSdsItemEditValue where ItemCode = 101",
         "SELECT (ItemCode || '-') || CAST(CRow AS TEXT), CRow + 1 FROM tSdsItemEditValue WHERE ItemCode = '101'"},
        {"select CRow / 2, v1 / 2, Nz(v1), min(v1, 0), round(v1, 2) from tSdsRtnsZB",
         "SELECT CAST(CRow AS NUMERIC) / 2, v1 / 2, coalesce(v1, 0), least(v1, 0), round(CAST(v1 AS NUMERIC), 2) FROM tSdsRtnsZB"},
        {"select * from tSdsReturns where RtnsID = ? and OrgID = :p1 and RtnsYear = :year",
         "SELECT * FROM tSdsReturns WHERE RtnsID = ? AND OrgID = :p1 AND RtnsYear = :year"},
        {"select v1 & '' from tSdsRtnsZB",
         "SELECT coalesce(CAST(trim_scale(v1) AS TEXT), '') || '' FROM tSdsRtnsZB"},
    };
    // clang-format on
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        // Only the PostgreSQL text is checked here; the SQLite text is shown running in the
        // corpus.
        EXPECT_EQ(TranslateStatement(QString::fromUtf8(in), Engine::PostgreSQL).toStdString(), out);
    }
}

TEST(DialectText, OnAServerSixLookupsOfOneTableByLiteralKeysAreOneScan)
{
    const QString six = QString::fromUtf8(MANY_LOOKUPS("11"));
    // Whether the PostgreSQL text uses the single-scan form, found by the name sds_scan1 in the
    // output.
    const auto scans = [](const QString& statement) {
        return TranslateStatement(statement, Engine::PostgreSQL).contains(QLatin1String("sds_scan1"));
    };
    // Six lookups keyed only by A.RtnsID and literal CRow values give the scan form on PostgreSQL.
    EXPECT_TRUE(scans(six));
    // SQLite never gets it for the same statement.
    EXPECT_FALSE(TranslateStatement(six, Engine::SQLite).contains(QLatin1String("sds_scan1")));
    // Five lookups; a lookup also read for a condition; a lookup keyed by another lookup.
    EXPECT_FALSE(scans(QString(six).replace(QStringLiteral(", A.v2 = B.v2"), QString())
                           .replace(QStringLiteral(" + G.v1"), QString())
                           .replace(QStringLiteral(", tSdsRtnsFB10 G"), QString())
                           .replace(QStringLiteral(" and G.RtnsID = A.RtnsID and G.CRow = 11"), QString())));
    // B and C are now also read in the where clause, not only in the set list.
    EXPECT_FALSE(scans(six + QStringLiteral(" and B.v1 > 0 and C.v1 > 0")));
    // C's key depends on B, and D is read in a condition.
    EXPECT_FALSE(scans(QString(six).replace(QStringLiteral("C.CRow = 7"), QStringLiteral("C.CRow = B.CRow + 1"))
                           .replace(QStringLiteral("B.CRow = 6"), QStringLiteral("B.CRow = 6 and D.v1 = 3"))));
}

TEST(DialectCache, HitsRepeatFailuresBoundsAndThreads)
{
    // The cache is global to the process, so it is cleared first to make the counts below exact.
    ClearTranslationCache();
    EXPECT_EQ(TranslationCacheSize(), 0);
    const QString s = QStringLiteral("select iif(a, 1, 0) from t");
    // The same text and engine twice give the same text and one cache entry.
    const QString first = TranslateStatement(s, Engine::SQLite);
    EXPECT_EQ(TranslateStatement(s, Engine::SQLite), first);
    // The same text for PostgreSQL adds a second entry, so the engine is part of the key.
    EXPECT_NE(TranslateStatement(s, Engine::PostgreSQL), QString());
    EXPECT_EQ(TranslationCacheSize(), 2);

    // A cached failure fails again with the same message.
    QString m1, m2;
    // The same refused text twice. The check below needs a non-empty first message, so a statement
    // that did not throw cannot pass.
    try { TranslateStatement(QStringLiteral("select top 1 a from t"), Engine::SQLite); } catch (const DialectError& e) { m1 = e.message(); }
    try { TranslateStatement(QStringLiteral("select top 1 a from t"), Engine::SQLite); } catch (const DialectError& e) { m2 = e.message(); }
    EXPECT_FALSE(m1.isEmpty());
    EXPECT_EQ(m1, m2);

    // Bounded.
    for (int i = 0; i < 10000; ++i)
        TranslateStatement(QStringLiteral("update t set a = %1 where b = %2").arg(i).arg(i * 7), Engine::SQLite);
    EXPECT_LE(TranslationCacheSize(), 8192);

    // Several threads translating the same and different texts agree.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Four threads with different strides over n from 0 to 699, so they often translate the same
    // text at the same time. For example, thread 0 at i = 2 and thread 1 at i = 1 both get n = 2.
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([k, &wrong] {
            for (int i = 0; i < 3000; ++i) {
                // The modulus keeps at most 700 distinct texts, well under the cache bound, so
                // most calls are hits.
                const int n = (i * (k + 1)) % 700;
                const QString in = QStringLiteral("select iif(x > %1, 'a' & y, Nz(z, %1)) from t").arg(n);
                // A literal 'a' is left bare, while the column y is wrapped in coalesce, as &
                // treats NULL as empty text.
                const QString want = QStringLiteral("SELECT CASE WHEN x > %1 THEN 'a' || coalesce(y, '') ELSE coalesce(z, %1) END FROM t").arg(n);
                if (TranslateStatement(in, Engine::SQLite) != want)
                    ++wrong;
            }
        });
    }
    // All threads are joined before the counter is read.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Return creation runs our own INSERT … SELECT statements through the
// translator: every copy step must land.
TEST(DialectOwnStatements, ReturnCreationThroughTheCli)
{
    // A home directory of its own, so the command-line program uses no shared state.
    TempHome home;
    // init must come first; the later commands need the home it prepares.
    const CliResult init = RunCli(home.path(), {QStringLiteral("init")});
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    // On success, standard output carries the new organization's id, which is then used in the
    // database file name and in --org.
    const CliResult org = RunCli(home.path(), {QStringLiteral("org"), QStringLiteral("add"), QStringLiteral("--code"), QStringLiteral("D01"),
                                               QStringLiteral("--name"), QStringLiteral("方言"), QStringLiteral("--templates"),
                                               FixturePath(QStringLiteral("templates"))});
    ASSERT_EQ(org.exitCode, 0) << org.err.toStdString();
    const QString id = org.out.trimmed();
    // Opens a type-1 return for 2023; its id, printed on standard output, keys the checks below.
    const CliResult ret = RunCli(home.path(), {QStringLiteral("return"), QStringLiteral("open"), QStringLiteral("--org"), id,
                                               QStringLiteral("--type"), QStringLiteral("1"), QStringLiteral("--year"), QStringLiteral("2023")});
    ASSERT_EQ(ret.exitCode, 0) << ret.err.toStdString();
    // The organization's data lives in data/org<id>.sqlite under the home.
    const QString db = home.file(QStringLiteral("data/org%1.sqlite").arg(id));
    const QString rtns = ret.out.trimmed();
    // Each listed table must hold rows for the new return, meaning each copy step wrote something.
    for (const char* table : {"tSdsRtnsZB", "tSdsReturnsItem", "tSdsRtnsMItem", "tSdsRtnsFB11BCZL", "tSdsSmallNewPrefer", "tSdsReturnsDetail"}) {
        SCOPED_TRACE(table);
        const QVariant n = SqliteValue(db, QStringLiteral("select count(*) from %1 where RtnsID = %2").arg(QLatin1String(table), rtns));
        EXPECT_GT(n.toInt(), 0);
    }
    // tSdsRtnsFB11BCZL must get exactly five rows for the return.
    EXPECT_EQ(SqliteValue(db, QStringLiteral("select count(*) from tSdsRtnsFB11BCZL where RtnsID = %1").arg(rtns)).toInt(), 5);
}

// ---------------------------------------------------------------- PostgreSQL

class DialectPostgres : public ::testing::Test {
protected:
    // Runs once for the suite: one server, and at most one database, shared by every test.
    static void SetUpTestSuite()
    {
        server_ = new PgServer;
        // When no server can be started, target_ stays empty, and every test skips in SetUp.
        if (server_->available())
            target_ = server_->createDatabase(QStringLiteral("sds_dialect"));
    }
    static void TearDownTestSuite()
    {
        // Deleted once the last test of the suite has run, which ends the server.
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp, so the test body does not run; the reason comes from the
        // server.
        if (target_.isEmpty())
            GTEST_SKIP() << "no PostgreSQL server: " << server_->reason().toStdString();
        // Each test opens its own connection to the shared database.
        c_ = std::make_unique<Connection>(QStringLiteral("dialect_pg"), Engine::PostgreSQL, target_);
        // The fixture is loaded only by the first test that runs. Later tests rely on RunCorpus
        // and RunParameters rolling back everything they change.
        if (!loaded_) {
            LoadFixture(*c_);
            loaded_ = true;
        }
    }
    // Static, so the values live across the tests of the suite and are set up and torn down by the
    // suite functions.
    static PgServer* server_;
    static QString target_;
    static bool loaded_;
    std::unique_ptr<Connection> c_;
};

PgServer* DialectPostgres::server_ = nullptr;
QString DialectPostgres::target_;
bool DialectPostgres::loaded_ = false;

TEST_F(DialectPostgres, CorpusKeepsItsMeaning)
{
    RunCorpus(*c_);
}

TEST_F(DialectPostgres, BoundParametersPassThrough)
{
    RunParameters(*c_);
}
