// The middle items (tSdsRtnsMItem) summed from printed lines and lists, and
// the profit line of the main table that combines them.
#include "engine/calcs.h"
#include "engine/calcsql.h"

#include <initializer_list>

namespace sds::calc {

namespace {

const QString ZB = QStringLiteral("tSdsRtnsZB");
const QString FB1 = QStringLiteral("tSdsRtnsFB1");
const QString FB2 = QStringLiteral("tSdsRtnsFB2");
const QString FB3 = QStringLiteral("tSdsRtnsFB3");
const QString FB5 = QStringLiteral("tSdsRtnsFB5");
const QString FB6 = QStringLiteral("tSdsRtnsFB6");
const QString FB9 = QStringLiteral("tSdsRtnsFB9");
const QString FB10 = QStringLiteral("tSdsRtnsFB10");
const QString FB11 = QStringLiteral("tSdsRtnsFB11");

// The middle items "901" … "906": codes of exactly three characters from
// "901" to "906" compared as text.
const QString kM901to906 = QStringLiteral("MItemCode >= '901' and MItemCode <= '906' and MItemCode like '___'");

struct Lines {
    const QString& table;
    int from;
    int to;
    const char* expr = "v1";
};

// Middle item `code` ← the sum of the given line ranges.
void SumLinesInto(TIEqDm& dm, const QString& code, std::initializer_list<Lines> parts)
{
    RowReader r;
    for (const Lines& p : parts)
        r.sumLines(p.table, p.from, p.to, QString::fromLatin1(p.expr));
    WriteMItemTotal(dm, code, r);
}

// Middle item `code` ← Σ `column` of a list table of the return.
void SumListInto(TIEqDm& dm, const QString& code, const QString& table, const QString& column)
{
    RowReader r;
    r.sum(table, column);
    WriteMItemTotal(dm, code, r);
}

Money positive(Money m) { return m > Money() ? m : Money(); }

} // namespace

// ZB18 ← M101 − M201 − ZB8 − F2(30..32) − ZB12 + ZB13 + ZB14 + M103 − M203
void Profit0001(TIEqDm& dm)
{
    RowReader r;
    r.line(ZB, 18); // the target: no line, nothing to write
    const int m101 = r.mitem(QStringLiteral("101"));
    const int m201 = r.mitem(QStringLiteral("201"));
    const int m103 = r.mitem(QStringLiteral("103"));
    const int m203 = r.mitem(QStringLiteral("203"));
    const int zb8 = r.line(ZB, 8);
    const int zb12 = r.line(ZB, 12);
    const int zb13 = r.line(ZB, 13);
    const int zb14 = r.line(ZB, 14);
    const int f2 = r.sumLines(FB2, 30, 32);
    const auto v = r.read(dm);
    if (!v)
        return;
    const QVector<Money>& x = *v;
    WriteLine(dm, ZB, 18, QStringLiteral("v1"),
              x[m101] - x[m201] - x[zb8] - x[f2] - x[zb12] + x[zb13] + x[zb14] + x[m103] - x[m203]);
}

void Revenue1001(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("101"), {{FB1, 8, 11}, {FB1, 13, 16}}); }
void Revenue1002(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("102"), {{FB1, 18, 20}}); }
void Revenue1003(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("103"), {{FB1, 22, 30}}); }
void Cost2001(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("201"), {{FB2, 7, 10}, {FB2, 12, 15}}); }
void Cost2002(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("202"), {{FB2, 17, 19}}); }
void Cost2003(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("203"), {{FB2, 21, 28}}); }
void Relief5001(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("501"), {{FB5, 6, 9}}); }
void Relief5003(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("503"), {{FB5, 14, 17}}); }
void Relief5004(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("504"), {{FB5, 20, 28}, {FB5, 30, 36}}); }
void Relief5005(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("505"), {{FB5, 38, 42}}); }
void Relief5007(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("507"), {{FB5, 45, 48}}); }
void Depreciation9001(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("901"), {{FB9, 9, 13, "v5 - v6"}}); }
void Depreciation9003(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("903"), {{FB9, 18, 21, "v5 - v6"}}); }
void Provision10001(TIEqDm& dm) { SumLinesInto(dm, QStringLiteral("1001"), {{FB10, 6, 21, "v3 - v2"}}); }

void Overseas6001(TIEqDm& dm) { SumListInto(dm, QStringLiteral("601"), FB6, QStringLiteral("OverseasGains")); }
void Overseas6002(TIEqDm& dm) { SumListInto(dm, QStringLiteral("602"), FB6, QStringLiteral("ReparableTerritoryLoss")); }
void Overseas6003(TIEqDm& dm) { SumListInto(dm, QStringLiteral("603"), FB6, QStringLiteral("OverseasIncomeTax")); }
void Investment11001(TIEqDm& dm) { SumListInto(dm, QStringLiteral("1101"), FB11, QStringLiteral("AccTaxGainDiffer")); }
void Investment11002(TIEqDm& dm) { SumListInto(dm, QStringLiteral("1102"), FB11, QStringLiteral("AccTaxLossDiffer")); }

// M303 ← M801 + Σ FB3 27..40 of (v1 − v2 when v1 > v2) + FB3 41 v3 + 42 v1 + 43 v1 + 45 v3
void Adjust3003(TIEqDm& dm)
{
    RowReader r;
    const int m801 = r.mitem(QStringLiteral("801"));
    const int s = r.sumLines(FB3, 27, 40, QStringLiteral("iif(v1 > v2, v1 - v2, 0)"));
    const int a = r.line(FB3, 41, QStringLiteral("v3"));
    const int b = r.line(FB3, 42, QStringLiteral("v1"));
    const int c = r.line(FB3, 43, QStringLiteral("v1"));
    const int d = r.line(FB3, 45, QStringLiteral("v3"));
    const auto v = r.read(dm);
    if (!v)
        return;
    const QVector<Money>& x = *v;
    WriteMItem(dm, QStringLiteral("303"), x[m801] + x[s] + x[a] + x[b] + x[c] + x[d]);
}

// M304 ← M202 + Σ FB3 27..30 of (v2 − v1 when v2 > v1) + M802 + FB3 41 v4 + M503 + FB3 45 v4
void Adjust3004(TIEqDm& dm)
{
    RowReader r;
    const int m202 = r.mitem(QStringLiteral("202"));
    const int s = r.sumLines(FB3, 27, 30, QStringLiteral("iif(v2 > v1, v2 - v1, 0)"));
    const int m802 = r.mitem(QStringLiteral("802"));
    const int a = r.line(FB3, 41, QStringLiteral("v4"));
    const int m503 = r.mitem(QStringLiteral("503"));
    const int b = r.line(FB3, 45, QStringLiteral("v4"));
    const auto v = r.read(dm);
    if (!v)
        return;
    const QVector<Money>& x = *v;
    WriteMItem(dm, QStringLiteral("304"), x[m202] + x[s] + x[m802] + x[a] + x[m503] + x[b]);
}

// M305 ← (FB3 47: v1 − v2 when v1 > v2) + Σ positive M901…M906 + (M1102 when positive) + FB3 55 v3
void Adjust3005(TIEqDm& dm)
{
    RowReader r;
    const int v1 = r.line(FB3, 47, QStringLiteral("v1"));
    const int v2 = r.line(FB3, 47, QStringLiteral("v2"));
    const int s = r.sum(QStringLiteral("tSdsRtnsMItem"), QStringLiteral("iif(MAmount > 0, MAmount, 0)"), kM901to906);
    const int m1102 = r.mitem(QStringLiteral("1102"));
    const int l55 = r.line(FB3, 55, QStringLiteral("v3"));
    const auto v = r.read(dm);
    if (!v)
        return;
    const QVector<Money>& x = *v;
    WriteMItem(dm, QStringLiteral("305"), positive(x[v1] - x[v2]) + x[s] + positive(x[m1102]) + x[l55]);
}

// M306 ← (FB3 47: v2 − v1 when v2 > v1) + Σ negated negative M901…M906 + (−M1102 when negative) + FB3 55 v4
void Adjust3006(TIEqDm& dm)
{
    RowReader r;
    const int v1 = r.line(FB3, 47, QStringLiteral("v1"));
    const int v2 = r.line(FB3, 47, QStringLiteral("v2"));
    const int s = r.sum(QStringLiteral("tSdsRtnsMItem"), QStringLiteral("iif(MAmount < 0, -MAmount, 0)"), kM901to906);
    const int m1102 = r.mitem(QStringLiteral("1102"));
    const int l55 = r.line(FB3, 55, QStringLiteral("v4"));
    const auto v = r.read(dm);
    if (!v)
        return;
    const QVector<Money>& x = *v;
    WriteMItem(dm, QStringLiteral("306"), positive(x[v2] - x[v1]) + x[s] + positive(-x[m1102]) + x[l55]);
}

// M307 ← (M1001 when positive) + Σ FB3 57..59 of v3
void Adjust3007(TIEqDm& dm)
{
    RowReader r;
    const int m1001 = r.mitem(QStringLiteral("1001"));
    const int s = r.sumLines(FB3, 57, 59, QStringLiteral("v3"));
    const auto v = r.read(dm);
    if (!v)
        return;
    WriteMItem(dm, QStringLiteral("307"), positive((*v)[m1001]) + (*v)[s]);
}

} // namespace sds::calc
