#pragma once
// The helpers through which calculations run their statements. Each takes the
// borrowed data module; the caller borrows and returns it.
#include "core/memtable.h"
#include "core/money.h"
#include "host/pool.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace sds {

// Opens the SELECT on the module's PubQry; `count` receives the number of rows.
// Returns the named field of the first row as money (null reads 0), 0 when there
// is no row. Any error returns 0 and leaves `count` unset.
Money QueryMoneyCount(TIEqDm& dm, const QString& select, const QString& field, int& count);
Money QueryMoney(TIEqDm& dm, const QString& select, const QString& field);

// Runs a statement on the module's ExecPub and returns the rows affected, or
// -1 when it fails (the error is not passed on). Inside a transaction a failing
// statement is undone alone and the transaction goes on.
int TryExecSQL(TIEqDm& dm, const QString& statement, const QVariantList& params = {});
// Runs statements in order as TryExecSQL runs each (one that fails is logged,
// undone alone and gives -1; the rest go on), but on a server inside a
// transaction in as few round trips as can be, each statement's plan kept
// for its next run. Returns per statement the rows it affected, or -1.
QVector<int> TryExecUnits(TIEqDm& dm, const QStringList& statements);
// The same, but an error is passed on as DbError.
int ExecSQL(TIEqDm& dm, const QString& statement, const QVariantList& params = {});

// Makes a table filled from a provider packet editable: auto-number fields
// become plain integers and every row counts as unchanged.
void MakeEditable(MemTable& table);

// Runs one read-only SELECT and returns its rows; anything that would change
// the database fails with DbError.
MemTable ReadOnlySelect(TIEqDm& dm, const QString& select);
// The same with the values of its "?" placeholders bound, in order.
MemTable ReadOnlySelect(TIEqDm& dm, const QString& select, const QVariantList& params);

} // namespace sds
