// Schedule 4: how much of each of the five previous years' losses this
// year's income covers (column 10), oldest year first.
#include "engine/calcs.h"
#include "engine/calcsql.h"

#include "store/query.h"

#include <QMap>

namespace sds::calc {

void LossCarryForward4003(TIEqDm& dm)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select CRow, v4, v9 from tSdsRtnsFB4 "));
    q.add(QStringLiteral(" where RtnsID = %1 and CRow >= 8 and CRow <= 13 order by CRow ").arg(RtnsText()));
    q.Open();
    Money remaining; // line 13 v4: this year's income available for covering losses
    QVector<std::pair<Money, Money>> years; // v4 (the year's result) and v9 (already covered)
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.IntField(QStringLiteral("CRow")) == 13)
            remaining = q.MoneyField(QStringLiteral("v4"));
        else
            years.push_back({q.MoneyField(QStringLiteral("v4")), q.MoneyField(QStringLiteral("v9"))});
    }
    if (years.size() != 5)
        return;
    QVector<std::pair<int, Money>> covers;
    Money total;
    for (int i = 0; i < 5; ++i) {
        const auto [result, covered] = years[i];
        Money cover;
        if (remaining > Money() && result < Money()) {
            // A year whose loss is already covered in full gets nothing, never a negative cover.
            cover = max(Money(), min(abs(result) - abs(covered), remaining));
        }
        remaining -= cover;
        total += cover;
        covers.push_back({8 + i, cover});
    }
    covers.push_back({13, total});
    WriteLines(dm, QStringLiteral("tSdsRtnsFB4"), QStringLiteral("v10"), covers);
}

} // namespace sds::calc
