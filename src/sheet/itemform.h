#pragma once
// Which form an item is filled in, as far as its sheet is concerned: the code
// of the form that lists it (whose edit-save actions its save runs) and
// whether its load shows and hides rows by the return's items.
#include <QString>

namespace sds {

// The code of the form that lists the item: the navigator opens a form with
// an item of two parts ("03-202", "10-201"), and the form's code is that
// item's code before its "-", the table; sub-items ("10-201-3001") are
// listed by the form of their parent.
QString ListingFormCode(const QString& itemCode);

// Whether the item's sheet shows and hides its rows by the return's items
// when it loads. The loss carry-forward ("04-…") and the investment-loss
// supplement ("11-202…") do not: their rows are years, not items.
bool ShowsItemRows(const QString& itemCode);

} // namespace sds
