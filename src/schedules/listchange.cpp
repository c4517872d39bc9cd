#include "schedules/listchange.h"

#include "engine/actions.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/returns.h"

namespace sds {

namespace {

const char16_t* const kActionsFailed = u"记录已保存，但重新计算申报表时出错，请检查后再次保存。";

// Holds the return (a server: its row lock) and checks the guard; false when
// another workstation changed the list since it was loaded. `current` tells
// whether this workstation had seen every change before this one.
bool holdAndCheck(TIEqDm& dm, const ListGuard& guard, ListChangeResult& result, bool& current)
{
    const int rtns = CurRtnsID();
    LockReturnForWrite(dm, rtns);
    current = false;
    if (guard.itemCode.isEmpty() || !guard.loaded || *guard.loaded < 0)
        return true;
    current = ItemChangeNo(dm, rtns, guard.itemCode) <= *guard.loaded;
    if (current || !guard.check)
        return true;
    if (guard.force) {
        current = true; // the user chose this change over the other
        return true;
    }
    result.changedElsewhere = true;
    result.message = ListChangedElsewhereMessage(guard.itemCode);
    DebugLog(QStringLiteral("change of list %1 refused: changed elsewhere after it was loaded").arg(guard.itemCode));
    return false;
}

// The list item's counter moves with the change; returns the new one.
qint64 stampList(TIEqDm& dm, const ListGuard& guard)
{
    if (guard.itemCode.isEmpty())
        return -1;
    StampItemSaved(dm, CurRtnsID(), guard.itemCode);
    return ItemChangeNo(dm, CurRtnsID(), guard.itemCode);
}

} // namespace

QString ListChangedElsewhereMessage(const QString& itemCode)
{
    return QStringLiteral("项目 %1 的列表在本表打开之后已被另一工作站修改过。本次未保存；"
                          "请关闭后重新打开该列表核对，或确认以本次录入为准后再次保存。")
        .arg(itemCode);
}

ListChangeResult RunListChange(const QString& formCode, const ListWrite& write, const ListAfterChange& afterChange,
                               const ListGuard& guard)
{
    ListChangeResult result;
    qint64 changeNo = -1;
    bool current = false;
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        if (!holdAndCheck(*dm, guard, result, current))
            return result; // refused: the transaction rolls back
        if (!write(*dm, result))
            return result; // refused: the transaction rolls back
        const bool actions = RunEditSaveActions(formCode, 1, 999);
        if (afterChange)
            afterChange(*dm);
        StampReturnUpdated(*dm, CurRtnsID());
        changeNo = stampList(*dm, guard);
        tx.commit();
        if (!actions) {
            result.warning = QString::fromUtf16(kActionsFailed);
            DebugLog(QStringLiteral("list change of %1: an edit-save action failed").arg(formCode));
        }
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("list change of %1 undone: %2").arg(formCode, QString::fromUtf8(e.what())));
        result = ListChangeResult();
        result.message = QString::fromUtf16(kListSaveFailed);
        return result;
    }
    // Another workstation's change that this one has not seen stays unseen.
    if (guard.loaded && current && changeNo >= 0)
        *guard.loaded = changeNo;
    result.ok = true;
    return result;
}

int WriteListRow(TIEqDm& dm, const QString& table, const QString& keyField, int key, const QStringList& columns,
                 const QVariantList& values)
{
    const int rtns = CurRtnsID();
    if (key != 0) {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral(" = ?");
        const int n = ExecSQL(dm, QStringLiteral(" update %1 set %2 where RtnsID = %3 and %4 = %5 ")
                                      .arg(table, sets.join(QStringLiteral(", ")))
                                      .arg(rtns)
                                      .arg(keyField)
                                      .arg(key),
                              values);
        return n == 1 ? key : 0;
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    ExecSQL(dm, QStringLiteral(" insert into %1 (RtnsID, %2) values (%3, %4) ")
                    .arg(table, columns.join(QStringLiteral(", ")))
                    .arg(rtns)
                    .arg(marks.join(QStringLiteral(", "))),
            values);
    // The key the database gave: the transaction holds the return's rows.
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select max(%1) as K from %2 where RtnsID = %3 ").arg(keyField, table).arg(rtns));
    DebugLog(q.text());
    q.Open();
    q.First();
    return q.IntField(QStringLiteral("K"));
}

ListChangeResult RemoveListRow(const QString& formCode, const QString& table, const QString& keyField, int key,
                               const ListAfterChange& afterChange, const ListGuard& guard)
{
    ListChangeResult result;
    qint64 changeNo = -1;
    bool current = false;
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        if (!holdAndCheck(*dm, guard, result, current))
            return result;
        const int n = ExecSQL(*dm, QStringLiteral(" delete from %1 where RtnsID = %2 and %3 = %4 ")
                                       .arg(table)
                                       .arg(CurRtnsID())
                                       .arg(keyField)
                                       .arg(key));
        result.deleted = n > 0;
        // A row that was already gone changes no figure.
        const bool actions = !result.deleted || RunEditSaveActions(formCode, 1, 999);
        if (afterChange)
            afterChange(*dm);
        // A row that was already gone leaves the return as it was, unless the
        // list's own step had something to recompute.
        if (result.deleted || afterChange)
            StampReturnUpdated(*dm, CurRtnsID());
        if (result.deleted)
            changeNo = stampList(*dm, guard);
        tx.commit();
        if (!actions)
            result.warning = QStringLiteral("记录已删除，但重新计算申报表时出错，请检查后再次保存。");
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("deletion in %1 undone: %2").arg(formCode, QString::fromUtf8(e.what())));
        result = ListChangeResult();
        result.message = QStringLiteral("删除失败，记录仍然保留。");
        return result;
    }
    // Another workstation's change that this one has not seen stays unseen.
    if (guard.loaded && current && changeNo >= 0)
        *guard.loaded = changeNo;
    result.ok = true;
    result.key = key;
    return result;
}

bool ParseListAmount(const QString& text, Money& out)
{
    if (text.trimmed().isEmpty()) {
        out = Money();
        return true;
    }
    const auto m = Money::parse(text);
    if (!m)
        return false;
    out = *m;
    return true;
}

QString ListAmountRefusal(const QString& caption)
{
    return QStringLiteral("“%1”不是金额，请输入数字（整数部分最多14位）。").arg(caption);
}

} // namespace sds
