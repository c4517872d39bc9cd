#include "sheet/itemsave.h"

#include "core/money.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "sheet/itemedit.h"
#include "sheet/sheetengine.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/returns.h"

#include "engine/actions.h"
#include "engine/cellrules.h"
#include "engine/completion.h"
#include "engine/prepayment.h"

#include <QHash>
#include <cmath>
#include <optional>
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

// The save was refused before it wrote anything: the item changed elsewhere.
class ChangedElsewhere : public std::runtime_error {
public:
    ChangedElsewhere() : std::runtime_error("the item was saved elsewhere after the sheet was filled") {}
};

// A value cell of the item (IsEdit).
struct ValueCell {
    int row = 0;
    int col = 0;
    bool readOnly = false;
    bool formula = false; // its template gives it a formula: the sheet computes it
    QString key;
};

// The sheet's number of a cell as an amount; throws when it cannot be stored.
Money sheetAmount(const Workbook& sheet, int r, int c)
{
    const double v = sheet.NumberRC(r, c);
    if (!std::isfinite(v) || !Money::inRange(v))
        throw std::runtime_error(QStringLiteral("the value of cell %1 is too large to store").arg(EditKey(r, c)).toStdString());
    return Money::fromDouble(v); // four decimals
}

// The item's value cells, in the order of their rows and columns.
QVector<ValueCell> readValueCells(TIEqDm& dm, const QString& itemCode)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select CRow, CCol, IsReadOnly, CellText from tSdsItemEditValue "));
    q.add(QStringLiteral(" where IsEdit <> 0 and ItemCode = ? "));
    q.add(QStringLiteral(" order by CRow, CCol "));
    q.bind(itemCode);
    DebugLog(q.text());
    q.Open();
    QVector<ValueCell> cells;
    for (q.First(); !q.Eof(); q.Next()) {
        ValueCell c;
        c.row = q.IntField(QStringLiteral("CRow"));
        c.col = q.IntField(QStringLiteral("CCol"));
        c.readOnly = q.IntField(QStringLiteral("IsReadOnly")) != 0;
        c.formula = !q.TextField(QStringLiteral("CellText")).trimmed().isEmpty();
        c.key = EditKey(c.row, c.col);
        cells << c;
    }
    return cells;
}

// What the current return stores for the item's cells now, by key.
QHash<QString, Money> readStored(TIEqDm& dm, int rtns, const QString& itemCode)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select CRow, CCol, CValue from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = ? ").arg(rtns));
    q.bind(itemCode);
    DebugLog(q.text());
    q.Open();
    QHash<QString, Money> stored;
    for (q.First(); !q.Eof(); q.Next())
        stored.insert(EditKey(q.IntField(QStringLiteral("CRow")), q.IntField(QStringLiteral("CCol"))),
                      q.MoneyField(QStringLiteral("CValue")));
    return stored;
}

void writeCell(TIEqDm& dm, int rtns, const QString& itemCode, const ValueCell& c, Money m)
{
    const int n = ExecSQL(dm,
            QStringLiteral(" update tSdsReturnsItemEditValue set CValue = ? where RtnsID = %1 and ItemCode = ? "
                           "and CRow = %2 and CCol = %3 ")
                .arg(rtns)
                .arg(c.row)
                .arg(c.col),
            {m.toDouble(), itemCode});
    if (n == 0) // a cell the return does not store: nothing would be saved
        throw std::runtime_error(QStringLiteral("return %1 has no cell %2 of item %3").arg(rtns).arg(c.key, itemCode).toStdString());
}

// Writes the edited and read-only value cells of the item; throws on any error.
// `written`, when set, follows every cell written.
void writeCells(TIEqDm& dm, const Workbook& sheet, const QString& itemCode, const QStringList& editList,
                const CellWritten& written = {})
{
    const int rtns = CurRtnsID();
    for (const ValueCell& c : readValueCells(dm, itemCode)) {
        if (!c.readOnly && !editList.contains(c.key))
            continue;
        const Money m = sheetAmount(sheet, c.row, c.col);
        writeCell(dm, rtns, itemCode, c, m);
        if (written)
            written(dm, c.row, c.col, m);
    }
}

// Numbers put into the caller's sheet during the save, with what the cells
// held before, so that a save that does not land leaves the sheet as it was.
class SheetChanges {
public:
    explicit SheetChanges(Workbook& wb) : wb_(wb) {}
    void set(const ValueCell& c, Money m)
    {
        if (!before_.contains(c.key))
            before_.insert(c.key, {c.row, c.col, wb_.KindRC(c.row, c.col), wb_.NumberRC(c.row, c.col)});
        wb_.SetNumberRC(c.row, c.col, m.toDouble());
    }
    void undo()
    {
        for (const Before& b : std::as_const(before_)) {
            if (b.kind == CellKind::Empty)
                wb_.SetEntryRC(b.row, b.col, QString());
            else
                wb_.SetNumberRC(b.row, b.col, b.number);
        }
        before_.clear();
    }

private:
    struct Before {
        int row;
        int col;
        CellKind kind;
        double number;
    };
    Workbook& wb_;
    QHash<QString, Before> before_;
};

// The number the sheet was filled with for a cell, when the grid remembers it.
std::optional<Money> filledWith(const QVariantHash& filled, const QString& key)
{
    const auto it = filled.constFind(key);
    if (it == filled.constEnd())
        return std::nullopt;
    return Money::fromVariant(*it);
}

} // namespace

QString ItemChangedElsewhereMessage(const QString& itemCode)
{
    return QStringLiteral("项目 %1 在本表打开之后已被另一工作站保存过。本次未保存，已录入的数据仍在表中；"
                          "请重新打开该项目核对后再录入，或确认以本次录入为准后再次保存。")
        .arg(itemCode);
}

ItemSaveResult SaveItem(Workbook& sheet, const QString& formItemCode, const QString& itemCode,
                        QStringList& editList, ItemSaveKind kind, const ItemSaveOptions& options)
{
    ItemSaveResult result;
    if (editList.isEmpty()) {
        result.saved = result.complete = true;
        return result;
    }
    const int rtns = CurRtnsID();
    const QVariant loadedChangeNo = sheet.property(kSheetChangeNoProperty);
    const QVariant filledProperty = sheet.property(kSheetStoredCellsProperty);
    const bool knowsFilled = filledProperty.isValid();
    const QVariantHash filled = filledProperty.toHash();

    SheetChanges changes(sheet);
    QStringList failed;
    qint64 changeNo = 0;
    QHash<QString, Money> stored;
    try {
        if (!ReturnHasItem(itemCode)) {
            result.message = QStringLiteral("当前申报表中没有项目 %1，未保存；请从本申报表的项目中选择。").arg(itemCode);
            return result;
        }
        DmLease dm = DmLease::org();
        // SQLite: the transaction waits for the database's write lock.
        Transaction tx(dm->ADOConnectionEq());
        // A server: the return's row lock, which a second save waits for.
        LockReturnForWrite(*dm, rtns);
        if (!options.force && loadedChangeNo.isValid() && ItemChangeNo(*dm, rtns, itemCode) > loadedChangeNo.toLongLong())
            throw ChangedElsewhere();

        const QVector<ValueCell> cells = readValueCells(*dm, itemCode);
        stored = readStored(*dm, rtns, itemCode);
        // The sheet as the store holds it now, with the user's entries: a
        // cell changed elsewhere since the sheet was filled takes the stored
        // number, and the formula cells follow it.
        for (const ValueCell& c : cells) {
            if (c.formula || editList.contains(c.key) || !stored.contains(c.key))
                continue;
            const Money now = stored.value(c.key);
            const std::optional<Money> was = knowsFilled ? filledWith(filled, c.key) : std::nullopt;
            if (now != (was ? *was : Money::fromDouble(sheet.NumberRC(c.row, c.col))))
                changes.set(c, now);
        }

        // The edited cells and every read-only one.
        QHash<QString, Money> written;
        try {
            for (const ValueCell& c : cells) {
                if (!c.readOnly && !editList.contains(c.key))
                    continue;
                const Money m = sheetAmount(sheet, c.row, c.col);
                writeCell(*dm, rtns, itemCode, c, m);
                written.insert(c.key, m);
            }
            StoreWidenedColumns(sheet, itemCode);
        } catch (const BusyError&) {
            throw;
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

        // The rules and actions may have changed cells of the item itself:
        // those enter the sheet, and its formula cells are stored as they
        // then stand.
        const QHash<QString, Money> after = readStored(*dm, rtns, itemCode);
        bool chainChanged = false;
        for (const ValueCell& c : cells) {
            if (c.formula || !after.contains(c.key))
                continue;
            const Money expected = written.contains(c.key) ? written.value(c.key) : stored.value(c.key);
            if (after.value(c.key) != expected) {
                changes.set(c, after.value(c.key));
                chainChanged = true;
            }
        }
        stored = after;
        if (chainChanged) {
            for (const ValueCell& c : cells) {
                if (!c.formula || !c.readOnly)
                    continue;
                const Money m = sheetAmount(sheet, c.row, c.col);
                if (stored.contains(c.key) && stored.value(c.key) != m) {
                    writeCell(*dm, rtns, itemCode, c, m);
                    stored.insert(c.key, m);
                }
            }
        }

        if (!SetItemOver(itemCode))
            failed << QStringLiteral("marking the item done");
        StampReturnUpdated(*dm, rtns);
        StampItemSaved(*dm, rtns, itemCode);
        changeNo = ReturnChangeNo(*dm, rtns);
        tx.commit();
    } catch (const ChangedElsewhere&) {
        changes.undo();
        result.changedElsewhere = true;
        result.message = ItemChangedElsewhereMessage(itemCode);
        DebugLog(QStringLiteral("save of item %1 refused: saved elsewhere after the sheet was filled").arg(itemCode));
        return result;
    } catch (const BusyError& e) {
        changes.undo();
        result.busy = true;
        result.message = ReturnBusyMessage();
        DebugLog(QStringLiteral("save of item %1 undone: %2").arg(itemCode, e.message()));
        return result;
    } catch (const std::exception& e) {
        changes.undo();
        result.message = QString::fromStdString(e.what());
        DebugLog(QStringLiteral("save of item %1 undone: %2").arg(itemCode, result.message));
        return result;
    }
    editList.clear();
    // The sheet now shows what is stored, as of the new count.
    QVariantHash nowFilled;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        nowFilled.insert(it.key(), it.value().toDouble());
    sheet.setProperty(kSheetChangeNoProperty, changeNo);
    sheet.setProperty(kSheetStoredCellsProperty, nowFilled);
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
    const int rtns = CurRtnsID();
    const QVariant loadedChangeNo = sheet.property(kSheetChangeNoProperty);
    QStringList failed;
    qint64 changeNo = 0;
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        LockReturnForWrite(*dm, rtns);
        if (!plan.force && loadedChangeNo.isValid() && ItemChangeNo(*dm, rtns, itemCode) > loadedChangeNo.toLongLong())
            throw ChangedElsewhere();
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
        StampReturnUpdated(*dm, rtns);
        StampItemSaved(*dm, rtns, itemCode);
        changeNo = ReturnChangeNo(*dm, rtns);
        tx.commit();
    } catch (const ChangedElsewhere&) {
        result.changedElsewhere = true;
        result.message = ItemChangedElsewhereMessage(itemCode);
        DebugLog(QStringLiteral("save of item %1 refused: saved elsewhere after the sheet was filled").arg(itemCode));
        return result;
    } catch (const BusyError& e) {
        result.busy = true;
        result.message = ReturnBusyMessage();
        DebugLog(QStringLiteral("save of item %1 undone: %2").arg(itemCode, e.message()));
        return result;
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
    // The sheet's record of the stored state it shows (not its cells): the
    // next save from it counts from this one.
    if (loadedChangeNo.isValid())
        const_cast<Workbook&>(sheet).setProperty(kSheetChangeNoProperty, changeNo);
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
