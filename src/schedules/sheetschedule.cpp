#include "schedules/sheetschedule.h"

#include "engine/actions.h"
#include "engine/cellrules.h"
#include "engine/completion.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "schedules/investloss.h"
#include "sheet/itemedit.h"
#include "sheet/itemform.h"
#include "sheet/itemsave.h"
#include "sheet/sheetengine.h"
#include "store/query.h"
#include "store/queryhelpers.h"

#include <QMap>
#include <memory>

namespace sds {

namespace {

// The step names the user reads when a save fails.
const char16_t* const kStepCells = u"保存单元格数据";
const char16_t* const kStepMirror = u"写入弥补亏损明细表";
const char16_t* const kStepInvestLoss = u"写入投资损失补充资料";
const char16_t* const kStepRules = u"执行单元格规则";
const char16_t* const kStepActions = u"重新计算申报表";
const char16_t* const kStepDone = u"标记项目完成";

// The years of the loss carry-forward lie in columns 2 to 7 (Y − 5 … Y) and
// in tSdsRtnsFB4 rows 8 to 13; those of the supplement in rows 2 to 6
// (Y − 5 … Y − 1).
constexpr int kLossFirstYearRow = 8;

QString u16(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// The sheet's number at (row, col) as stored (four decimals).
Money sheetAmount(const Workbook& sheet, int row, int col)
{
    return Money::fromDouble(sheet.NumberRC(row, col));
}

// This year's result from the main table (line 28), when the return has it.
std::optional<double> mainTableResult()
{
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select v1 from tSdsRtnsZB where RtnsID = %1 and CRow = 28 ").arg(CurRtnsID()));
    DebugLog(q.text());
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    q.First();
    return q.MoneyField(QStringLiteral("v1")).toDouble();
}

void addLossCells(Workbook& sheet)
{
    if (const auto v = mainTableResult())
        sheet.SetNumberRC(2, 7, *v);
    const int year = CurRtnsYear();
    for (int col = 2; col <= 6; ++col)
        sheet.SetTextRC(1, col, QString::number(year - 7 + col) + QStringLiteral("年"));
}

void addInvestLossCells(Workbook& sheet)
{
    const int year = CurRtnsYear();
    const double income = InvestmentIncome().toDouble();
    for (int row = 2; row <= 6; ++row) {
        sheet.SetNumberRC(row, 1, year - 7 + row);
        sheet.SetNumberRC(row, 6, income);
    }
}

// Rows 2 to 6 of the supplement into tSdsRtnsFB11BCZL, year Y − 7 + row.
void writeInvestLossYears(const Workbook& sheet)
{
    DmLease dm = DmLease::org();
    const int rtns = CurRtnsID();
    const int year = CurRtnsYear();
    for (int row = 2; row <= 6; ++row) {
        ExecSQL(*dm,
                QStringLiteral(" update tSdsRtnsFB11BCZL set HisCarryedOver = ?, HisCoveredAmount = ?, "
                               "ThisCoverAmount = ?, ThereAfterToCover = ? where RtnsID = %1 and HisYear = %2 ")
                    .arg(rtns)
                    .arg(year - 7 + row),
                {sheetAmount(sheet, row, 2).toDouble(), sheetAmount(sheet, row, 3).toDouble(),
                 sheetAmount(sheet, row, 4).toDouble(), sheetAmount(sheet, row, 5).toDouble()});
    }
}

// The copied cells into tSdsRtnsFB4: per year row, its columns (v-number → amount).
void writeLossMirror(int rtns, const QMap<int, QMap<int, Money>>& rows)
{
    DmLease dm = DmLease::org();
    for (auto row = rows.begin(); row != rows.end(); ++row) {
        QStringList sets;
        QVariantList values;
        for (auto v = row->begin(); v != row->end(); ++v) {
            sets << QStringLiteral("v%1 = ?").arg(v.key());
            values << v.value().toDouble();
        }
        ExecSQL(*dm, QStringLiteral(" update tSdsRtnsFB4 set %1 where RtnsID = %2 and CRow = %3 ")
                         .arg(sets.join(QStringLiteral(", ")))
                         .arg(rtns)
                         .arg(row.key()),
                values);
    }
}

} // namespace

std::optional<SheetSchedule> SheetScheduleOf(const QString& itemCode)
{
    if (itemCode.startsWith(QLatin1String("04-")))
        return SheetSchedule::LossCarryForward;
    if (itemCode.startsWith(QLatin1String("09-")))
        return SheetSchedule::Depreciation;
    if (itemCode.startsWith(QLatin1String("11-202")))
        return SheetSchedule::InvestLoss;
    return std::nullopt;
}

QString ScheduleItem(SheetSchedule s, const QString& sessionItem)
{
    if (SheetScheduleOf(sessionItem) == s)
        return sessionItem;
    switch (s) {
    case SheetSchedule::LossCarryForward: return QStringLiteral("04-201");
    case SheetSchedule::Depreciation: return QStringLiteral("09-201");
    case SheetSchedule::InvestLoss: return QStringLiteral("11-202");
    }
    return sessionItem;
}

QString SheetScheduleCaption(SheetSchedule s)
{
    switch (s) {
    case SheetSchedule::LossCarryForward: return QStringLiteral("附表4数据");
    case SheetSchedule::Depreciation: return QStringLiteral("附表9 折旧摊销");
    case SheetSchedule::InvestLoss: return QStringLiteral("附表11投资补充资料数据");
    }
    return {};
}

QString FixedTipItem(SheetSchedule s)
{
    switch (s) {
    case SheetSchedule::LossCarryForward: return {};
    case SheetSchedule::Depreciation: return QStringLiteral("09-201-3001");
    case SheetSchedule::InvestLoss: return QStringLiteral("11-202-3001");
    }
    return {};
}

CellRef LoadScheduleSheet(Workbook& sheet, SheetSchedule s, const QString& itemCode)
{
    const bool showRows = s == SheetSchedule::Depreciation && ShowsItemRows(itemCode);
    const CellRef first = LoadItemGrid(sheet, itemCode, showRows);
    // The cells the form adds are written like the engine's, whatever the
    // protection: values of the form, not entries of the user.
    if (s == SheetSchedule::LossCarryForward)
        addLossCells(sheet);
    else if (s == SheetSchedule::InvestLoss)
        addInvestLossCells(sheet);
    return first;
}

bool WriteLossYears()
{
    try {
        DmLease dm = DmLease::org();
        const int year = CurRtnsYear();
        // v1 of row r is the year Y − 13 + r (rows 8 to 13: Y − 5 … Y).
        ExecSQL(*dm, QStringLiteral(" update tSdsRtnsFB4 set v1 = %1 - 13 + CRow where RtnsID = %2 and CRow >= 8 and CRow <= 13 ")
                         .arg(year)
                         .arg(CurRtnsID()));
        return true;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("years of schedule 4 not written: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

CellRef ScheduleSelectionStart(SheetSchedule s, int row, int col)
{
    const int firstRow = s == SheetSchedule::Depreciation ? 3 : 2;
    if (row < firstRow)
        row = firstRow;
    // The total line of the supplement starts with its caption in column 1.
    if (col <= 1 && !(s == SheetSchedule::InvestLoss && row == 7))
        col = 2;
    return {row, col};
}

bool EndScheduleEdit(Workbook& sheet, SheetSchedule s, const QString& itemCode, int row, int col, QString& text,
                     QStringList& editList)
{
    if (s == SheetSchedule::InvestLoss)
        text = text.trimmed();
    return RecordItemEdit(sheet, itemCode, row, col, text, editList, QString::fromLatin1(kWidenFormatAnnual));
}

std::optional<std::pair<int, int>> LossMirrorCell(int row, int col)
{
    if (col < 2 || col > 7)
        return std::nullopt;
    const int fb4Row = kLossFirstYearRow - 2 + col;
    // Rows 2 to 4: the year's result, the transferred loss and their sum, for every year.
    if (row >= 2 && row <= 4)
        return std::make_pair(fb4Row, row);
    // Rows 5 to 8: what later years covered, along the diagonal that stops at column 8 (v8).
    if (row >= 5 && row <= 8 && row + col - 2 <= 8)
        return std::make_pair(fb4Row, row + col - 2);
    // Row 9: the total covered, for the five previous years but the last.
    if (row == 9 && col <= 5)
        return std::make_pair(fb4Row, 9);
    return std::nullopt;
}

ScheduleSaveResult SaveSchedule(const Workbook& sheet, SheetSchedule s, const QString& itemCode, QStringList& editList)
{
    ItemSavePlan plan;
    plan.cellsStep = u16(kStepCells);
    const QString formCode = ListingFormCode(itemCode);
    const ItemSaveStep actions{u16(kStepActions), [formCode] { return RunEditSaveActions(formCode, 1, 999); }};
    const ItemSaveStep done{u16(kStepDone), [itemCode] { return SetItemOver(itemCode); }};
    // The copy of the loss carry-forward's cells: gathered while the cells are
    // written, then one statement per year of schedule 4.
    auto mirror = std::make_shared<QMap<int, QMap<int, Money>>>();
    switch (s) {
    case SheetSchedule::LossCarryForward:
        plan.alsoWriteStep = u16(kStepMirror);
        plan.alsoWrite = [mirror](TIEqDm&, int row, int col, Money value) {
            if (const auto to = LossMirrorCell(row, col))
                (*mirror)[to->first][to->second] = value;
        };
        plan.steps = {{u16(kStepMirror), [mirror, rtns = CurRtnsID()] { writeLossMirror(rtns, *mirror); return true; }},
                      actions, done};
        break;
    case SheetSchedule::Depreciation: {
        // The rules read the sheet's numbers; the edit list is the one before the save.
        const QStringList edited = editList;
        struct Numbers : ICellNumbers {
            const Workbook& wb;
            explicit Numbers(const Workbook& w) : wb(w) {}
            double NumberRC(int row, int col) const override { return wb.NumberRC(row, col); }
        };
        plan.steps = {{u16(kStepRules), [&sheet, itemCode, edited] { return RunEditedCellRules(Numbers(sheet), itemCode, edited); }},
                      actions, done};
        plan.keepEditsOnFailedStep = true;
        break;
    }
    case SheetSchedule::InvestLoss:
        plan.steps = {{u16(kStepInvestLoss), [&sheet] { writeInvestLossYears(sheet); return true; }}, done};
        break;
    }
    const ItemSaveResult r = SaveItemCells(sheet, itemCode, editList, plan);
    ScheduleSaveResult out;
    out.saved = r.saved;
    out.complete = r.saved && r.complete;
    if (!r.saved) {
        out.message = QStringLiteral("保存失败：%1时出错，本次修改没有保存，已录入的数据仍在表中，请稍后再次保存。").arg(r.message);
    } else if (!r.complete) {
        out.message = s == SheetSchedule::Depreciation
                          ? QStringLiteral("数据已保存，但%1失败，已修改的单元格仍记为未保存，请检查后再次保存。").arg(r.message)
                          : QStringLiteral("数据已保存，但%1失败，相关报表可能未更新，请检查后再次修改保存。").arg(r.message);
    }
    return out;
}

} // namespace sds
