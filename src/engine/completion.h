#pragma once
// How far the work on the current return has gone: which items are done,
// which was saved last, how many shown items are counted and done, whether
// the first automatic fill has been dealt with, and the three tax figures of
// the annual navigator. Every step swallows its database errors (a failed
// read gives 0 or an empty text) and logs them in debug mode.
#include "core/money.h"

#include <QString>

namespace sds {

// Marks the item done and records it as the last saved item. Any code
// containing "10-201-" marks "10-201". False when a statement failed (a
// failure of the second leaves the first done).
bool SetItemOver(const QString& itemCode);

// Recounts the shown items of level 2 and type 2 (TotalItemCount) and those
// done (OverItemCount) and stores both on the return. False on an error.
bool CalcItemOverCount();

// IsInit of the current return; false when it cannot be read.
bool CheckSdsDataInit();
// Writes IsInit of the current return.
void SetRtnsDataInit(bool done);

// The three figures of the navigator's left panel, each read on its own
// (a failed or missing read gives 0) and rounded to cents.
struct TaxFigures {
    Money profit;        // ZB18 "利润总额："
    Money taxableIncome; // ZB30 "本期应纳税所得额："
    Money payable;       // ZB45 "本年应补(退)的所得税额："
};
TaxFigures ReadTaxFigures();

// The counts of the last recount and the name of the item saved last (empty
// when none or not found). A failure leaves the counts 0 and the name empty.
struct WorkNote {
    int total = 0;
    int over = 0;
    QString lastItemName;
};
WorkNote ReadWorkNote();

} // namespace sds
