#include "sheet/itemsave.h"

#include "core/money.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "sheet/itemedit.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/returns.h"

#include "engine/actions.h"
#include "engine/cellrules.h"
#include "engine/completion.h"
#include "engine/prepayment.h"

#include <cmath>
#include <stdexcept>

namespace sds {

namespace {

// The sheet as the cell rules read it.
class SheetNumbers : public ICellNumbers {
public:
    explicit SheetNumbers(const Workbook& wb) : wb_(wb) {}
    double NumberRC(int row, int col) const override { return wb_.NumberRC(row, col); }

private:
    const Workbook& wb_;
};

using CellWritten = std::function<void(TIEqDm&, int row, int col, Money value)>;

// Writes the edited and read-only value cells of the item; throws on any error.
// `written`, when set, follows every cell written.
void writeCells(TIEqDm& dm, const Workbook& sheet, const QString& itemCode, const QStringList& editList,
                const CellWritten& written = {})
{
    const int rtns = CurRtnsID();
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select ItemCode, CRow, CCol, IsReadOnly from tSdsItemEditValue "));
    q.add(QStringLiteral(" where IsEdit <> 0 and ItemCode = ? "));
    q.add(QStringLiteral(" order by CRow, CCol "));
    q.bind(itemCode);
    DebugLog(q.text());
    q.Open();
    const MemTable rows = q.rows();
    for (int i = 0; i < rows.recordCount(); ++i) {
        const int r = rows.value(i, QStringLiteral("CRow")).toInt();
        const int c = rows.value(i, QStringLiteral("CCol")).toInt();
        const bool readOnly = rows.value(i, QStringLiteral("IsReadOnly")).toInt() != 0;
        if (!readOnly && !editList.contains(EditKey(r, c)))
            continue;
        const double v = sheet.NumberRC(r, c);
        if (!std::isfinite(v) || !Money::inRange(v))
            throw std::runtime_error(QStringLiteral("the value of cell %1 is too large to store").arg(EditKey(r, c)).toStdString());
        const Money m = Money::fromDouble(v); // four decimals
        const int n = ExecSQL(dm,
                QStringLiteral(" update tSdsReturnsItemEditValue set CValue = ? where RtnsID = %1 and ItemCode = ? "
                               "and CRow = %2 and CCol = %3 ")
                    .arg(rtns)
                    .arg(r)
                    .arg(c),
                {m.toDouble(), itemCode});
        if (n == 0) // a cell the return does not store: nothing would be saved
            throw std::runtime_error(QStringLiteral("return %1 has no cell %2 of item %3").arg(rtns).arg(EditKey(r, c), itemCode).toStdString());
        if (written)
            written(dm, r, c, m);
    }
}

} // namespace

ItemSaveResult SaveItem(const Workbook& sheet, const QString& formItemCode, const QString& itemCode,
                        QStringList& editList, ItemSaveKind kind)
{
    ItemSaveResult result;
    if (editList.isEmpty()) {
        result.saved = result.complete = true;
        return result;
    }
    QStringList failed;
    try {
        if (!ReturnHasItem(itemCode)) {
            result.message = QStringLiteral("当前申报表中没有项目 %1，未保存；请从本申报表的项目中选择。").arg(itemCode);
            return result;
        }
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        try {
            writeCells(*dm, sheet, itemCode, editList);
            StoreWidenedColumns(sheet, itemCode);
        } catch (const std::exception& e) {
            throw std::runtime_error(QStringLiteral("writing the cells failed: %1").arg(QString::fromStdString(e.what())).toStdString());
        }
        // One connection holds the transaction: what was written is what
        // the following steps read.
        if (!RunEditedCellRules(SheetNumbers(sheet), itemCode, editList))
            failed << QStringLiteral("a cell rule");
        if (kind == ItemSaveKind::Annual) {
            if (!RunEditSaveActions(formItemCode, 1, 999))
                failed << QStringLiteral("an edit-save action");
        } else {
            if (!CalcYjCumulative(*dm))
                failed << QStringLiteral("the cumulative prepayment lines");
            if (!CalcYjThisPeriod(*dm))
                failed << QStringLiteral("this period's prepayment amounts");
            if (!CalcYjNextPeriod(*dm))
                failed << QStringLiteral("the next period's prepayment amounts");
        }
        if (!SetItemOver(itemCode))
            failed << QStringLiteral("marking the item done");
        StampReturnUpdated(*dm, CurRtnsID());
        tx.commit();
    } catch (const std::exception& e) {
        result.message = QString::fromStdString(e.what());
        DebugLog(QStringLiteral("save of item %1 undone: %2").arg(itemCode, result.message));
        return result;
    }
    editList.clear();
    result.saved = true;
    result.complete = failed.isEmpty();
    if (!result.complete) {
        result.message = failed.join(QStringLiteral(", ")) + QStringLiteral(" failed");
        DebugLog(QStringLiteral("save of item %1: %2").arg(itemCode, result.message));
    }
    return result;
}

namespace {

// An error of a named step of SaveItemCells: the name is for the user.
struct StepError : std::runtime_error {
    StepError(const QString& step, const std::exception& e)
        : std::runtime_error(e.what()), step(step) {}
    QString step;
};

} // namespace

ItemSaveResult SaveItemCells(const Workbook& sheet, const QString& itemCode, QStringList& editList,
                             const ItemSavePlan& plan)
{
    ItemSaveResult result;
    if (editList.isEmpty()) {
        result.saved = result.complete = true;
        return result;
    }
    QStringList failed;
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        // Which part wrote last decides the name of a failure while writing.
        QString writing = plan.cellsStep;
        CellWritten also;
        if (plan.alsoWrite) {
            also = [&](TIEqDm& d, int r, int c, Money m) {
                writing = plan.alsoWriteStep;
                plan.alsoWrite(d, r, c, m);
                writing = plan.cellsStep;
            };
        }
        try {
            writeCells(*dm, sheet, itemCode, editList, also);
            StoreWidenedColumns(sheet, itemCode);
        } catch (const std::exception& e) {
            throw StepError(writing, e);
        }
        for (const ItemSaveStep& step : plan.steps) {
            bool ok = false;
            try {
                ok = step.run();
            } catch (const std::exception& e) {
                throw StepError(step.name, e);
            }
            if (!ok)
                failed << step.name;
        }
        StampReturnUpdated(*dm, CurRtnsID());
        tx.commit();
    } catch (const StepError& e) {
        result.message = e.step;
        DebugLog(QStringLiteral("save of item %1 undone at %2: %3").arg(itemCode, e.step, QString::fromStdString(e.what())));
        return result;
    } catch (const std::exception& e) {
        // The transaction itself (begin, stamp, commit): the cells did not land.
        result.message = plan.cellsStep;
        DebugLog(QStringLiteral("save of item %1 undone: %2").arg(itemCode, QString::fromStdString(e.what())));
        return result;
    }
    result.saved = true;
    result.complete = failed.isEmpty();
    if (!result.complete) {
        result.message = failed.join(QStringLiteral("、"));
        DebugLog(QStringLiteral("save of item %1: failed steps %2").arg(itemCode, result.message));
    }
    if (result.complete || !plan.keepEditsOnFailedStep)
        editList.clear();
    return result;
}

} // namespace sds
