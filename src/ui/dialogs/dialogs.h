#pragma once
// The small modal dialogs the navigators open. Each opener creates its
// dialog over `owner`, shows it modally, frees it and tells whether it was
// closed with OK.
class QWidget;

namespace sds {

// History of returns; OK: "SdsQueryID" holds the chosen return.
bool ShowSdsHisRpt(QWidget* owner);
// The taxpayer record; OK: it was saved.
bool ShowSdsCopInfo(QWidget* owner);
// The deduction rates; OK: they were saved.
bool ShowSdsTaxStandard(QWidget* owner);
// The tax modules; OK: they were saved.
bool ShowSdsTaxModule(QWidget* owner);
// The demonstration (no result).
void ShowSdsDemo(QWidget* owner);

} // namespace sds
