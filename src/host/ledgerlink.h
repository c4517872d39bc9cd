#pragma once
// Calls into the ledger companion library "LedgerLink" (organisation and
// ledger-import dialogs). Each call loads the library, calls the function,
// and unloads the library. When the function raises an exception the
// Boolean calls give false and ShowOrgTypeSelect -1; when the library or
// the function cannot be found (after the notice) the Boolean calls give
// true and ShowOrgTypeSelect 0.
#include "host/uapp.h"

#include <QCoreApplication>

namespace sds {

// Exports of the companion library.
using OrgTypeSelectFn = int (*)(QCoreApplication* app, int reserved);
using NoArgBoolFn = bool (*)();
using AppBoolFn = bool (*)(QCoreApplication* app, int reserved);

namespace ledgerlink {

// Negative: cancelled; otherwise the chosen type (0: without accounting software).
int ShowOrgTypeSelect(TUApp::NoticeStyle style = TUApp::NoticeStyle::Notice,
                      const QString& library = QStringLiteral("LedgerLink"));
// Creates an organisation without / with accounting software; true when one was created.
bool ShowNoSoftForm(TUApp::NoticeStyle style = TUApp::NoticeStyle::Notice,
                      const QString& library = QStringLiteral("LedgerLink"));
bool ShowNewOrgForm(TUApp::NoticeStyle style = TUApp::NoticeStyle::Notice,
                      const QString& library = QStringLiteral("LedgerLink"));
// Picks another organisation; true when one was chosen.
bool ShowSelectOrgForm(TUApp::NoticeStyle style = TUApp::NoticeStyle::Notice,
                      const QString& library = QStringLiteral("LedgerLink"));
// Imports the ledger; true when the import ran.
bool ShowCwLedgerLink(TUApp::NoticeStyle style = TUApp::NoticeStyle::Notice,
                      const QString& library = QStringLiteral("LedgerLink"));

} // namespace ledgerlink
} // namespace sds
