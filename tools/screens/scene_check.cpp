// The findings dialog ("表间校验") of an annual return with an error and
// warnings. It adds an organisation of its own ("SCR16") to the home folder's
// register, so it runs after the other scenes.
#include "screens.h"

#include "check/validate.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "sheet/itemedit.h"
#include "sheet/itemsave.h"
#include "sheet/sheetengine.h"
#include "store/orgs.h"
#include "store/queryhelpers.h"
#include "store/returns.h"
#include "ui/check/frmsdscheck.h"

#include <cstdio>

namespace sds::screens {

namespace {

void saveItem(const QString& item, const QVector<ItemEntry>& entries)
{
    SetSessText(QString::fromLatin1(sv::ItemCode), item);
    Workbook wb;
    LoadItemGrid(wb, item);
    QStringList edits;
    ApplyItemEntries(wb, item, entries, edits, QString::fromLatin1(kWidenFormatAnnual));
    SaveItem(wb, FormItemCode(item), item, edits, ItemSaveKind::Annual);
}

void checkDialog(Context& ctx)
{
    try {
        OrgInfo org;
        org.code = QStringLiteral("SCR16");
        org.name = QStringLiteral("校验示例企业");
        org.id = AddOrganisation(org);
        SetSessionOrganisation(org);
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitHsqjReturns(ctx.year);
        saveItem(QStringLiteral("01-201"), {{2, 2, QStringLiteral("2000000")}});
        saveItem(QStringLiteral("02-201"), {{2, 2, QStringLiteral("1500000")}});
        saveItem(QStringLiteral("02-204"), {{2, 2, QStringLiteral("-3000")}});
        // Main line 1 changed behind the program's back.
        DmLease dm = DmLease::org();
        ExecSQL(*dm, QStringLiteral(" update tSdsRtnsZB set v1 = v1 + 100 where RtnsID = %1 and RptLine = 1 ").arg(CurRtnsID()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-screens: no return for the findings: %s\n", e.what());
        return;
    }
    TfrmSdsCheck dlg(reinterpret_cast<QWidget*>(ctx.host));
    dlg.ShowResult(check::ValidateReturn(CurRtnsID()));
    dlg.show();
    save(&dlg, QStringLiteral("check-findings"));
    dlg.close();
}

const Scene s(90, "check", checkDialog);

} // namespace

} // namespace sds::screens
