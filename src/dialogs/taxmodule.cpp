#include "dialogs/taxmodule.h"

#include "engine/returnvalues.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/returns.h"

#include <QHash>

namespace sds {

QVector<TaxModule> LoadTaxModules()
{
    QVector<TaxModule> out;
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select A.ModuleID, A.ModuleType, A.MdlOrder, A.ModuleName, A.ModuleDesc, B.IsCheck "));
    q.add(QStringLiteral(" from tSdsModule A, tSdsReturnsModule B "));
    q.add(QStringLiteral(" where A.ModuleID = B.ModuleID and B.RtnsID = %1 ").arg(CurRtnsID()));
    q.add(QStringLiteral(" order by A.ModuleType, A.MdlOrder, A.ModuleID "));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        TaxModule m;
        m.id = q.IntField(QStringLiteral("ModuleID"));
        m.type = q.IntField(QStringLiteral("ModuleType"));
        m.order = q.IntField(QStringLiteral("MdlOrder"));
        m.name = q.TextField(QStringLiteral("ModuleName"));
        m.desc = q.TextField(QStringLiteral("ModuleDesc"));
        m.checked = q.IntField(QStringLiteral("IsCheck")) != 0;
        out << m;
    }
    return out;
}

TaxModuleSaveResult SaveTaxModules(const QVector<ModuleChange>& wanted)
{
    TaxModuleSaveResult r;
    QHash<int, bool> stored;
    try {
        for (const TaxModule& m : LoadTaxModules())
            stored.insert(m.id, m.checked);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("tax modules not read: ") + QString::fromUtf8(e.what()));
        r.message = QStringLiteral("涉税模块读取失败，未保存，请稍后再试。");
        return r;
    }
    QVector<ModuleChange> changes;
    for (const ModuleChange& c : wanted) {
        if (!stored.contains(c.id)) {
            r.message = QStringLiteral("没有编号为%1的涉税模块，未保存。").arg(c.id);
            return r;
        }
        if (stored.value(c.id) != c.checked) {
            stored[c.id] = c.checked;
            auto same = std::find_if(changes.begin(), changes.end(), [&](const ModuleChange& x) { return x.id == c.id; });
            if (same != changes.end())
                changes.erase(same); // switched back: no change
            else
                changes << c;
        }
    }
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        const QString rtns = QString::number(CurRtnsID());
        for (const ModuleChange& c : std::as_const(changes))
            TryExecSQL(*dm, QStringLiteral(" update tSdsReturnsModule set IsCheck = %1 where RtnsID = %2 and ModuleID = %3 ")
                                .arg(c.checked ? -1 : 0).arg(rtns).arg(c.id));
        for (const ModuleChange& c : std::as_const(changes)) {
            QString sql = QStringLiteral(" update tSdsReturnsItem set IsShow = %1 where RtnsID = %2 and exists "
                                         "(select 1 from tSdsModuleItem MI where MI.ModuleID = %3 "
                                         "and (MI.ItemCode = tSdsReturnsItem.ItemCode or MI.ItemCode = tSdsReturnsItem.PreItemCode) ")
                              .arg(c.checked ? -1 : 0).arg(rtns).arg(c.id);
            if (c.checked)
                sql += QStringLiteral(" and (MI.RefMdlID is null or exists (select 1 from tSdsReturnsModule R2 "
                                      "where R2.RtnsID = %1 and R2.ModuleID = MI.RefMdlID and R2.IsCheck <> 0)) ").arg(rtns);
            TryExecSQL(*dm, sql + QStringLiteral(") "));
        }
        if (!changes.isEmpty()) {
            UpdateParentVisibility(*dm);
            StampReturnUpdated(*dm, CurRtnsID());
        }
        tx.commit();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("tax modules not saved: ") + QString::fromUtf8(e.what()));
        r.message = QStringLiteral("涉税模块未保存，所做的选择仍在窗口中，请稍后再试。");
        return r;
    }
    r.saved = true;
    r.changed = int(changes.size());
    return r;
}

} // namespace sds
