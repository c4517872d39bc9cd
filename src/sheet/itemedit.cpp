#include "sheet/itemedit.h"

#include "core/money.h"
#include "core/textutil.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"
#include "workbook/numberformat.h"
#include "sheet/sheetengine.h"

#include <QRegularExpression>

namespace sds {

QString FormItemCode(const QString& itemCode)
{
    const qsizetype dash = itemCode.lastIndexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : itemCode.left(dash);
}

QString EditKey(int row, int col)
{
    return QString::number(row) + QLatin1Char(':') + QString::number(col);
}

bool RecordItemEdit(Workbook& sheet, const QString& itemCode, int row, int col, const QString& text,
                    QStringList& editList, const QString& widenFormat)
{
    if (row == 1)
        row = 2;
    Money amount;
    if (!text.trimmed().isEmpty()) {
        const auto m = Money::parse(text);
        if (!m)
            return false;
        amount = *m;
    }
    const QString formatted = FormatNumber(amount.toDouble(), widenFormat);
    const int needed = kWidenUnitsPerChar * int(formatted.size());
    if (sheet.ColWidth(col) < needed)
        sheet.SetColWidth(col, col, needed, false);
    const QString key = EditKey(row, col);
    if (!editList.contains(key))
        editList << key;
    return true;
}

void StoreWidenedColumns(const Workbook& sheet, const QString& itemCode)
{
    DmLease dm = DmLease::org();
    Connection& c = dm->ADOConnectionEq();
    try {
        Transaction step(c); // a savepoint inside the save
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral(" select ColWidth from tSdsItemGrid where ItemCode = ? "));
        q.bind(itemCode);
        q.Open();
        if (q.IsEmpty())
            return;
        const QStringList stored = SplitList(q.TextField(QStringLiteral("ColWidth")));
        for (int k = 0; k < stored.size(); ++k) {
            bool ok = false;
            const int width = stored[k].toInt(&ok);
            if (ok && sheet.ColWidth(k + 1) > width)
                SaveItemGridColWidth(itemCode, k + 1, sheet.ColWidth(k + 1));
        }
        step.commit();
    } catch (const std::exception& e) {
        // Only the widths are lost; the save stands.
        DebugLog(QStringLiteral("column widths of %1 not stored: %2").arg(itemCode, QString::fromUtf8(e.what())));
    }
}

bool ReturnHasItem(const QString& itemCode)
{
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select count(1) as N from tSdsReturnsItem where RtnsID = %1 and ItemCode = ? ").arg(CurRtnsID()));
    q.bind(itemCode);
    q.Open();
    return q.IntField(QStringLiteral("N")) > 0;
}

bool ParseItemEntry(const QString& arg, ItemEntry& out)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,5})\\s*:\\s*(\\d{1,3})\\s*=(.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(arg);
    if (!m.hasMatch())
        return false;
    out.row = m.captured(1).toInt();
    out.col = m.captured(2).toInt();
    out.text = m.captured(3);
    return out.row >= 1 && out.col >= 1;
}

QString ApplyItemEntries(Workbook& sheet, const QString& itemCode, const QVector<ItemEntry>& entries,
                         QStringList& editList, const QString& widenFormat)
{
    for (const ItemEntry& e : entries) {
        const QString refusal = sheet.EntryRefusal(e.row, e.col, e.text);
        if (!refusal.isEmpty())
            return refusal;
        if (!e.text.trimmed().isEmpty() && !Money::parse(e.text))
            return QString::fromUtf16(kNumberRuleMessage);
        sheet.SetSelection(e.row, e.col, e.row, e.col);
        RecordItemEdit(sheet, itemCode, e.row, e.col, e.text, editList, widenFormat);
        sheet.SetEntryRC(e.row, e.col, e.text);
    }
    return {};
}

} // namespace sds
