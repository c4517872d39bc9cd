#include "engine/actions.h"

#include "core/textutil.h"
#include "engine/builtincalc.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/returns.h"

#include <optional>

namespace sds {

bool RunEditSaveActions(const QString& itemCode, int fromOrder, int toOrder)
{
    DmLease list = DmLease::org();
    DmLease run = DmLease::org();
    // One transaction for the walk. Inside the caller's none is needed: once
    // the list is read nothing here throws, and each action is a unit of its own.
    Connection& c = run->ADOConnectionEq();
    std::optional<Transaction> tx;
    if (!c.InTransaction())
        tx.emplace(c);
    // On a server a calculation's write travels with the next statement.
    DeferredWrites deferred(c);
    // A recompute holds the return as a save does (a server: its row lock).
    LockReturnForWrite(*run, CurRtnsID());

    Query& q = list->PubQry();
    q.Close();
    q.add(QStringLiteral(" select A.ExecOrder, A.ActCode, B.ActType, B.SQLText "));
    q.add(QStringLiteral(" from tSdsEditSaveAction A, tSdsActionList B "));
    q.add(QStringLiteral(" where A.ActCode = B.ActCode and A.ItemCode = %1 ").arg(QuoteCode(itemCode)));
    q.add(QStringLiteral(" order by A.ExecOrder "));
    DebugLog(q.text());
    q.Open();

    const QString rtns = QString::number(CurRtnsID());
    bool ok = true;
    // The stored statements between two built-in calculations go together
    // (on a server in one round trip); a calculation reads what they wrote.
    QStringList statements;
    const auto runStatements = [&] {
        if (statements.isEmpty())
            return;
        for (const int n : TryExecUnits(*run, statements))
            if (n < 0)
                ok = false;
        statements.clear();
    };
    for (q.First(); !q.Eof(); q.Next()) {
        const int order = q.IntField(QStringLiteral("ExecOrder"));
        if (order < fromOrder)
            continue;
        if (order >= toOrder)
            break;
        const QString code = q.TextField(QStringLiteral("ActCode")).trimmed();
        const QString type = q.TextField(QStringLiteral("ActType")).trimmed();
        const QString sql = ReplacePlaceholder(q.TextField(QStringLiteral("SQLText")).trimmed(),
                                               QStringLiteral("@RtnsID"), rtns).trimmed();
        if (type == QLatin1String("1")) {
            if (!sql.isEmpty())
                statements << sql;
            continue;
        }
        runStatements();
        DebugLog(QStringLiteral("action %1 type %2 %3").arg(code, type, sql));
        if (type == QLatin1String("2"))
            RunBuiltInCalc(*run, code);
    }
    runStatements();
    if (tx)
        tx->commit();
    else
        c.flushPending(); // the caller goes on with its own statements
    return ok;
}

} // namespace sds
