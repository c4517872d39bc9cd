// Schedule 5: the one reduction kept among the competing ones, the reduction
// capped by the remaining tax, and the tax credits taken in order.
#include "engine/calcs.h"
#include "engine/calcsql.h"

namespace sds::calc {

namespace {

const QString FB5 = QStringLiteral("tSdsRtnsFB5");
const QString ZB = QStringLiteral("tSdsRtnsZB");

QString zbLine(int crow)
{
    return QStringLiteral("select v1 from tSdsRtnsZB where RtnsID = %1 and CRow = %2").arg(RtnsText()).arg(crow);
}

} // namespace

// The largest of the small-enterprise reduction S, the high-technology
// reduction H and the cells A and B of item 05-205 is kept (ties go to S,
// then H, then A), capped at the tax ZB32; the others become 0.
void ReductionChoice5010(TIEqDm& dm)
{
    RowReader r;
    const int a = r.cell(QStringLiteral("05-205"), 3, 2);
    const int b = r.cell(QStringLiteral("05-205"), 4, 2);
    const int s = r.scalar(QStringLiteral("select SmallCopReduce from tSdsSmallNewPrefer where RtnsID = ") + RtnsText());
    const int h = r.scalar(QStringLiteral("select HighNewCopReduce from tSdsSmallNewPrefer where RtnsID = ") + RtnsText());
    const int t = r.scalar(zbLine(32));
    const auto v = r.read(dm);
    if (!v)
        return;
    const Money S = (*v)[s], H = (*v)[h], A = (*v)[a], B = (*v)[b], T = (*v)[t];
    // A reduction lowers the tax, never raises it: a negative one counts as 0.
    const auto kept = [&](Money x) { return max(Money(), min(x, T)); };
    Money out[4]; // lines 38 (S), 39 (H), 41 (A), 42 (B)
    if (S >= H && S >= A && S >= B)
        out[0] = kept(S);
    else if (H > S && H >= A && H >= B)
        out[1] = kept(H);
    else if (A > S && A > H && A >= B)
        out[2] = kept(A);
    else
        out[3] = kept(B);
    WriteLines(dm, FB5, QStringLiteral("v1"), {{38, out[0]}, {39, out[1]}, {41, out[2]}, {42, out[3]}});
}

// FB5 line 40 ← the amount C of item 05-205 (row 2, column 2), at most what
// the tax ZB32 leaves after the other reductions of lines 38..42; a negative
// C gives nothing.
void CappedReduction5011(TIEqDm& dm)
{
    RowReader r;
    const int c = r.cell(QStringLiteral("05-205"), 2, 2);
    const int line40 = r.line(FB5, 40);
    const int t = r.line(ZB, 32);
    const int p = r.sumLines(FB5, 38, 42);
    const auto v = r.read(dm);
    if (!v)
        return;
    const Money C = (*v)[c], T = (*v)[t];
    const Money others = (*v)[p] - (*v)[line40];
    Money value;
    if (C > Money() && others < T)
        value = min(C, T - others);
    WriteLine(dm, FB5, 40, QStringLiteral("v1"), value);
}

// FB5 lines 45..48 ← the credits K1..K4 of item 05-207 (column 2, rows 2..5),
// each capped by the tax ZB32 left after the reductions M505; a negative
// credit gives nothing and leaves the tax to the others.
void TaxCredits5012(TIEqDm& dm)
{
    RowReader r;
    int k[4];
    for (int i = 0; i < 4; ++i)
        k[i] = r.cell(QStringLiteral("05-207"), 2 + i, 2);
    const int reductions = r.scalar(QStringLiteral("select MAmount from tSdsRtnsMItem where RtnsID = %1 and MItemCode = '505'").arg(RtnsText()));
    const int t = r.scalar(zbLine(32));
    const auto v = r.read(dm);
    if (!v)
        return;
    const Money R = (*v)[reductions], T = (*v)[t];
    QVector<std::pair<int, Money>> lines;
    Money left = T - R;
    for (int i = 0; i < 4; ++i) {
        Money credit;
        if (T >= R) {
            credit = max(Money(), min((*v)[k[i]], left));
            left -= credit;
        }
        lines.push_back({45 + i, credit});
    }
    WriteLines(dm, FB5, QStringLiteral("v1"), lines);
}

} // namespace sds::calc
