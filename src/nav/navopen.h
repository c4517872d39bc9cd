#pragma once
// What a navigator does when it first shows a return: the annual navigator
// fills a return that has not been initialised from the ledger (a ledger
// organisation) or only sets its modules (any other); the prepayment
// navigator fills its item from the ledger for a ledger organisation. The
// screens ask FirstOpenFill which fill is due and run it behind their
// dialogs; OpenReturnHeadless runs it at once, for the command line.
#include "autofill/autofill.h"

#include <QString>

namespace sds {

enum class NavFill { None, AutoFill, Modules, Ledger };
// "none", "autofill", "modules", "ledger".
QString NavFillName(NavFill fill);

// The fill due for the current return: annual returns get the auto-fill
// (ledger organisation) or the module check (others) until IsInit is set;
// prepayment returns of a ledger organisation get the ledger fill until then.
NavFill FirstOpenFill();

struct NavOpenResult {
    NavFill fill = NavFill::None;
    bool ok = true;        // the fill landed (or none was due)
    AutoFillResult autofill; // counters and touched forms of an auto-fill
    FillCounts counts;     // shown items of level 2 open and done afterwards
    QString message;       // when the fill did not land
};

// The navigator's start-up without screens: the due fill, run at once, then
// the reload's recount of the items.
NavOpenResult OpenReturnHeadless();

// The auto-fill run whatever IsInit says (annual returns only).
NavOpenResult RunAutoFillHeadless();

} // namespace sds
