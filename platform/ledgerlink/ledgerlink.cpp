// The ledger companion library: the organisation and ledger-import dialogs
// the screens call (ShowOrgTypeSelect, ShowNoSoftForm, ShowNewOrgForm,
// ShowSelectOrgForm, ShowCwLedgerLink).
//
// Non-interactive use (tests, scripted runs): when SDS_LEDGERLINK_REPLY holds
// a number, no dialog is shown and that number is the answer (for the Boolean
// functions: non-zero is true); when SDS_LEDGERLINK_LOG names a file, every
// call is appended to it as one line with the function's name.
#include "dialogs.h"

#include "core/export.h"
#include "host/settings.h"
#include "host/sessvar.h"
#include "store/orgs.h"

#include <QApplication>
#include <QFile>
#include <optional>

namespace {

void logCall(const char* function)
{
    const QByteArray path = qgetenv("SDS_LEDGERLINK_LOG");
    if (path.isEmpty())
        return;
    QFile f(QString::fromLocal8Bit(path));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(QByteArray(function) + '\n');
}

std::optional<int> scriptedReply()
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("SDS_LEDGERLINK_REPLY", &ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

bool canShow()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The dialogs open over the host's main window.
QWidget* owner()
{
    bool ok = false;
    const qulonglong id = sds::SessText(QString::fromLatin1(sds::sv::MainHandle)).toULongLong(&ok);
    QWidget* w = ok && id ? QWidget::find(WId(id)) : nullptr;
    return w ? w : QApplication::activeWindow();
}

bool createOrg(bool withSoftware)
{
    ledgerlink::NewOrgDialog d(withSoftware, owner());
    return d.exec() == QDialog::Accepted && d.createdId() > 0;
}

} // namespace

SDS_EXPORT int ShowOrgTypeSelect(QCoreApplication*, int)
{
    logCall("ShowOrgTypeSelect");
    int type = -1;
    if (auto r = scriptedReply()) {
        type = *r;
    } else {
        if (!canShow())
            return -1;
        ledgerlink::OrgTypeDialog d(owner());
        const int stored = sds::settings::OrgTypeSetting();
        d.setChoice(stored == 0 ? 0 : 1);
        if (d.exec() != QDialog::Accepted)
            return -1;
        type = d.choice();
    }
    // The choice decides which creation dialog the caller opens next.
    if (type >= 0)
        sds::settings::TavoIni().write(QStringLiteral("system"), QStringLiteral("Orgtype"), QString::number(type));
    return type;
}

SDS_EXPORT bool ShowNoSoftForm()
{
    logCall("ShowNoSoftForm");
    if (auto r = scriptedReply())
        return *r != 0;
    return canShow() && createOrg(false);
}

SDS_EXPORT bool ShowNewOrgForm()
{
    logCall("ShowNewOrgForm");
    if (auto r = scriptedReply())
        return *r != 0;
    return canShow() && createOrg(true);
}

SDS_EXPORT bool ShowSelectOrgForm(QCoreApplication*, int)
{
    logCall("ShowSelectOrgForm");
    if (auto r = scriptedReply())
        return *r != 0;
    if (!canShow())
        return false;
    ledgerlink::SelectOrgDialog d(owner());
    if (d.exec() != QDialog::Accepted)
        return false;
    const sds::OrgInfo org = d.chosen();
    if (org.id <= 0)
        return false;
    sds::SetSessionOrganisation(org);
    sds::settings::SetLastOrgCode(org.code);
    return true;
}

SDS_EXPORT bool ShowCwLedgerLink(QCoreApplication*, int)
{
    logCall("ShowCwLedgerLink");
    if (auto r = scriptedReply())
        return *r != 0;
    if (!canShow())
        return false;
    ledgerlink::LedgerImportDialog d(owner());
    d.exec();
    return d.imported();
}
