#pragma once
// The one transaction of a change of a list schedule, shared by the lists of
// schedules 6 and 11: the row written (or deleted), the edit-save actions of
// the table, the list's after-change step and the stamp of the return.
#include "schedules/schedulelist.h"

#include <QStringList>
#include <QVariantList>
#include <functional>

namespace sds {

class TIEqDm;

// Writes what a list step needs and returns true to go on, or fills the
// refusal into the result and returns false (nothing lands). Errors throw.
using ListWrite = std::function<bool(TIEqDm& dm, ListChangeResult& result)>;
// The list's after-change step (errors throw and undo the change).
using ListAfterChange = std::function<void(TIEqDm& dm)>;

// The refusal of a change over another workstation's.
QString ListChangedElsewhereMessage(const QString& itemCode);

// Runs `write`, then the actions of `formCode` (1 to 999), `afterChange` and
// the stamp, in one transaction. An error undoes everything and gives
// "数据保存失败！" (the detail goes to the debug log); failing actions land
// with a warning.
ListChangeResult RunListChange(const QString& formCode, const ListWrite& write,
                               const ListAfterChange& afterChange = {}, const ListGuard& guard = {});

// Inserts a row of the current return (key 0; the new key is returned) or
// updates row `key`; returns 0 when the update found no row.
int WriteListRow(TIEqDm& dm, const QString& table, const QString& keyField, int key, const QStringList& columns,
                 const QVariantList& values);

// Deletes row `key` of the current return; when a row went, the actions of
// `formCode` run; the after-change step runs in either case.
ListChangeResult RemoveListRow(const QString& formCode, const QString& table, const QString& keyField, int key,
                               const ListAfterChange& afterChange, const ListGuard& guard = {});

} // namespace sds
