// sheet show, item save
#include "cli.h"

#include "host/pool.h"
#include "host/sessvar.h"
#include "schedules/sheetschedule.h"
#include "sheet/itemedit.h"
#include "sheet/itemform.h"
#include "sheet/itemsave.h"
#include "sheet/sheetengine.h"
#include "workbook/workbook.h"
#include "store/query.h"

namespace sds::cli {

namespace {

// The item's sheet laid out and filled as its form loads it. Fails for an
// item without a layout and without cells.
CellRef loadItem(Workbook& wb, int org, const QString& item)
{
    {
        // An item counts as having a sheet when its code appears in tSdsItemGrid or in
        // tSdsItemEditValue. The same code is bound to both placeholders of the union, in order.
        // The lease lives in its own block, so its scope ends before the sheet loads.
        DmLease dm(QString::number(org));
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral(" select ItemCode from tSdsItemGrid where ItemCode = ? "));
        q.add(QStringLiteral(" union select ItemCode from tSdsItemEditValue where ItemCode = ? "));
        q.bind(item);
        q.bind(item);
        q.Open();
        if (q.IsEmpty())
            throw Failure(QStringLiteral("item %1 has no sheet").arg(item));
    }
    // The item code goes into the session before either loader runs.
    SetSessText(QString::fromLatin1(sv::ItemCode), item);
    try {
        // The schedules filled in a sheet load as their forms do (the years,
        // this year's figures); other items as the item-entry forms load them.
        if (const auto schedule = SheetScheduleOf(item))
            return LoadScheduleSheet(wb, *schedule, item);
        return LoadItemGrid(wb, item, ShowsItemRows(item));
    } catch (const SheetError& e) {
        throw Failure(QStringLiteral("the sheet of item %1: %2").arg(item, e.message()));
    }
}

// Prints one row per used cell of the loaded sheet: its text, lock flag, row-hidden flag and
// formula text. UseReturn comes first so the session holds the organisation and return before the
// sheet loads.
int cmdSheetShow(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    const QString item = a.required(QStringLiteral("--item"));
    a.finish();
    UseReturn(org, rtns);
    Workbook wb;
    // The returned CellRef is not needed here. Only the filled workbook is read below.
    loadItem(wb, org, item);
    PrintRow(out, {QStringLiteral("Row"), QStringLiteral("Col"), QStringLiteral("Text"), QStringLiteral("Locked"),
                   QStringLiteral("Hidden"), QStringLiteral("Formula")});
    for (const CellRef& c : wb.UsedCells()) {
        const bool formula = wb.KindRC(c.row, c.col) == CellKind::Formula;
        // Hidden reflects the cell's row only. Locked comes from the cell's own format.
        PrintRow(out, {QString::number(c.row), QString::number(c.col), wb.TextRC(c.row, c.col),
                       wb.FormatRC(c.row, c.col).locked ? QStringLiteral("1") : QStringLiteral("0"),
                       wb.RowHidden(c.row) ? QStringLiteral("1") : QStringLiteral("0"),
                       formula ? wb.FormulaRC(c.row, c.col) : QString()});
    }
    return 0;
}

// Positional arguments are parsed before UseReturn, so a malformed ROW:COL=VALUE fails before any
// database work. positional() also throws for any unknown -- option still left, which is why
// finish is not called.
int cmdItemSave(Args& a, QTextStream&)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    const QString item = a.required(QStringLiteral("--item"));
    QVector<ItemEntry> entries;
    for (const QString& p : a.positional()) {
        ItemEntry e;
        if (!ParseItemEntry(p, e))
            throw UsageError(QStringLiteral("'%1' is not ROW:COL=VALUE").arg(p).toStdString());
        entries << e;
    }
    UseReturn(org, rtns);
    // Any return type other than 1 counts as prepayment. Prepayment items never take a sheet
    // schedule, and they use the prepayment widen format and save kind.
    const bool prepayment = CurRtnsTypeID() != 1;
    const auto schedule = prepayment ? std::nullopt : SheetScheduleOf(item);
    // The loss carry-forward's form writes the years when it is shown.
    if (schedule == SheetSchedule::LossCarryForward && !WriteLossYears())
        throw Failure(QStringLiteral("item %1 was not saved: the years of schedule 4 could not be written").arg(item));
    Workbook wb;
    loadItem(wb, org, item);
    QStringList edits;
    const QString refusal =
        ApplyItemEntries(wb, item, entries, edits,
                         QString::fromLatin1(prepayment ? kWidenFormatPrepayment : kWidenFormatAnnual));
    if (!refusal.isEmpty())
        throw Failure(refusal);
    // Schedule items are saved by SaveSchedule and return here. SaveItem handles only the other
    // items.
    if (schedule) {
        const ScheduleSaveResult r = SaveSchedule(wb, *schedule, item, edits);
        if (!r)
            throw Failure(r.message);
        return 0;
    }
    const ItemSaveResult r = SaveItem(wb, ListingFormCode(item), item, edits,
                                      prepayment ? ItemSaveKind::Prepayment : ItemSaveKind::Annual);
    if (!r.saved)
        throw Failure(QStringLiteral("item %1 was not saved: %2").arg(item, r.message));
    // A partial save still exits 1. The data is stored, but the message says what did not
    // complete.
    if (!r.complete)
        throw Failure(QStringLiteral("item %1 was saved, but %2").arg(item, r.message));
    return 0;
}

const CliCommand c1(QStringLiteral("sheet show"),
                    QStringLiteral("sheet show --org ID --return R --item CODE"),
                    QStringLiteral("lays an item's sheet out and fills it as its form would"), cmdSheetShow);
const CliCommand c2(QStringLiteral("item save"),
                    QStringLiteral("item save --org ID --return R --item CODE ROW:COL=VALUE ..."), QStringLiteral("applies typed values to an item's sheet and saves it as its form does"), cmdItemSave);

} // namespace

} // namespace sds::cli
