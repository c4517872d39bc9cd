/*
 * Picks the fill a navigator owes a return on first opening and runs it without dialogs.
 * FirstOpenFill chooses from the data-init check, the return type and whether the organisation
 * keeps a ledger. runFill dispatches to that fill, then finish recounts the items for every fill,
 * including none.
 */
#include "nav/navopen.h"

#include "engine/completion.h"
#include "host/sessvar.h"
#include "nav/hsnav.h"
#include "nav/yjnav.h"
#include "sheet/formhelpers.h"

namespace sds {

QString NavFillName(NavFill fill)
{
    switch (fill) {
    case NavFill::None: return QStringLiteral("none");
    case NavFill::AutoFill: return QStringLiteral("autofill");
    case NavFill::Modules: return QStringLiteral("modules");
    case NavFill::Ledger: return QStringLiteral("ledger");
    }
    return QString();
}

NavFill FirstOpenFill()
{
    // When CheckSdsDataInit reports true, no fill is due, whatever the return type.
    if (CheckSdsDataInit())
        return NavFill::None;
    if (CurRtnsTypeID() == 1)
        return IsLedgerOrg() ? NavFill::AutoFill : NavFill::Modules;
    return IsLedgerOrg() ? NavFill::Ledger : NavFill::None;
}

namespace {

void finish(NavOpenResult& r)
{
    // For annual returns a throwaway model is reloaded, running the item reload before
    // CalcAutoFillCount gives the counts.
    if (CurRtnsTypeID() == 1) {
        HsNavModel model;
        model.Reload();
    }
    r.counts = CalcAutoFillCount();
}

NavOpenResult runFill(NavFill fill)
{
    NavOpenResult r;
    r.fill = fill;
    switch (fill) {
    case NavFill::None:
        break;
    case NavFill::AutoFill:
        r.autofill = AutoFill().Run();
        r.ok = r.autofill.ok;
        r.message = r.autofill.message;
        break;
    case NavFill::Modules:
        r.ok = InitReturnWithoutLedger();
        if (!r.ok)
            r.message = QString::fromUtf16(kAutoFillFailedMessage);
        break;
    case NavFill::Ledger: {
        const YjLedgerFillResult y = YjLedgerFill();
        r.ok = y.ok;
        r.message = y.message;
        break;
    }
    }
    finish(r);
    return r;
}

} // namespace

NavOpenResult OpenReturnHeadless()
{
    return runFill(FirstOpenFill());
}

NavOpenResult RunAutoFillHeadless()
{
    return runFill(NavFill::AutoFill);
}

} // namespace sds
