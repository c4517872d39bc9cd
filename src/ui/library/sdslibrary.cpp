// The library entry of libSds.so: the exported launchers (C linkage, exactly
// the names of ui/library/launchers.h; the version script libSds.map lets nothing
// else out), the adoption of the host's application object, and the load and
// unload hooks.
//
// Each launcher adopts the host's application object, creates its form owned
// by the host, stores the close notice in the form and returns the form (the
// start dialog: whether the user confirmed). Launchers run on the host's
// user-interface thread.
#include "core/export.h"
#include "host/debuglog.h"
#include "host/messagebox.h"
#include "ui/library/launchers.h"
#include "host/uapp.h"
#include "ui/entry/entryforms.h"
#include "ui/nav/frmsdshsnav.h"
#include "ui/nav/frmsdsyjnav.h"
#include "ui/report/frmsdsrpt.h"
#include "ui/start/frmsdsstart.h"
#include "ui/schedules/launch.h"

#include <QApplication>
#include <QPointer>

namespace sds {

namespace {

// The library's own application object, saved at load and put back at unload,
// and the one the launchers adopted from the host.
QApplication* gOwnApplication = nullptr;
QApplication* gApplication = nullptr;

void adopt(QApplication* owner)
{
    gApplication = owner;
}

__attribute__((constructor)) void libraryLoad()
{
    // The units' own start-up: the debug flag and the shared utility object.
    ReadDebugFlag();
    UApp();
    gOwnApplication = qobject_cast<QApplication*>(QCoreApplication::instance());
    gApplication = gOwnApplication;
}

__attribute__((destructor)) void libraryUnload()
{
    // Process detach: put the library's own application object back, so
    // that nothing of the host's is torn down with the library.
    gApplication = gOwnApplication;
}

// A child-window form: created for the host's main window, holding the
// close notice, shown maximised in the host's work area.
// A form that fails to open is logged, said and freed, and nothing is returned.
template <class Form>
QWidget* launchChildForm(QApplication* owner, TFormFreeCallBack callback)
{
    adopt(owner);
    Form* form = nullptr;
    try {
        form = new Form(TfrmBase::HostMainWindow());
        form->FrmFreeCallBack = callback;
        form->ShowAsChildWindow();
        return form;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("form %1 not opened: %2").arg(form ? form->objectName() : QString(), QString::fromUtf8(e.what())));
    } catch (...) {
        DebugLog(QStringLiteral("form %1 not opened: unknown error").arg(form ? form->objectName() : QString()));
    }
    if (form) {
        // Not shown: nobody is told of its close.
        form->FrmFreeCallBack = nullptr;
        form->deleteLater();
    }
    MsgWarning(QStringLiteral("提示"), QStringLiteral("窗口打开失败，请关闭后重试；如仍失败，请检查数据库连接。"));
    return nullptr;
}

} // namespace

} // namespace sds

using namespace sds;

SDS_EXPORT bool ShowSdsStartForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    adopt(AOwner);
    // Modal over the host's main window; the launcher frees the form before
    // returning, also when showing it fails.
    QPointer<TfrmSdsStart> form = new TfrmSdsStart(TfrmBase::HostMainWindow());
    struct Free {
        QPointer<TfrmSdsStart>& f;
        ~Free() { delete f.data(); }
    } free{form};
    form->FrmFreeCallBack = FrmFreeCallBack;
    return form->ShowModal() == QDialog::Accepted;
}

SDS_EXPORT QWidget* ShowSdsTaxAdjustForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    return launchChildForm<TfrmSdsTaxAdjust>(AOwner, FrmFreeCallBack);
}

SDS_EXPORT QWidget* ShowSdsCwDataForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    return launchChildForm<TfrmSdsCwData>(AOwner, FrmFreeCallBack);
}

SDS_EXPORT QWidget* ShowSdsReliefForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    return launchChildForm<TfrmSdsRelief>(AOwner, FrmFreeCallBack);
}

SDS_EXPORT QWidget* ShowSdsYjDataForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    return launchChildForm<TfrmSdsYJData>(AOwner, FrmFreeCallBack);
}

namespace {

// A child-window form of the host: placed in its work area, maximised, shown.
template <typename Form>
QWidget* showChildForm(QApplication* owner, TFormFreeCallBack callback)
{
    adopt(owner);
    auto* form = new Form(TfrmBase::HostMainWindow());
    form->FrmFreeCallBack = callback;
    form->ShowAsChildWindow();
    return form;
}

} // namespace

SDS_EXPORT QWidget* ShowSdsHSNavForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    return showChildForm<TfrmSdsHSNav>(AOwner, FrmFreeCallBack);
}

SDS_EXPORT QWidget* ShowSdsYJNavForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    return showChildForm<TfrmSdsYJNav>(AOwner, FrmFreeCallBack);
}

// The schedules (loss carry-forward, depreciation, overseas income,
// investments): child windows; a failure is logged and shown, and nothing
// is returned.
SDS_EXPORT QWidget* ShowSdsPatchupLossForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    adopt(AOwner);
    return LaunchSchedule(ScheduleForm::PatchupLoss, FrmFreeCallBack);
}

SDS_EXPORT QWidget* ShowSdsDepreciationForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    adopt(AOwner);
    return LaunchSchedule(ScheduleForm::Depreciation, FrmFreeCallBack);
}

SDS_EXPORT QWidget* ShowSdsOverseasGainsForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    adopt(AOwner);
    return LaunchSchedule(ScheduleForm::OverseasGains, FrmFreeCallBack);
}

SDS_EXPORT QWidget* ShowSdsInvestmentForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    adopt(AOwner);
    return LaunchSchedule(ScheduleForm::Investment, FrmFreeCallBack);
}

SDS_EXPORT QWidget* ShowSdsRptForm(QApplication* AOwner, TFormFreeCallBack FrmFreeCallBack)
{
    adopt(AOwner);
    // The report viewer, a child window of the host; nothing it raises
    // reaches the host.
    try {
        auto* form = new TFrmSdsRpt(TfrmBase::HostMainWindow());
        form->FrmFreeCallBack = FrmFreeCallBack;
        form->ShowAsChildWindow();
        return form;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("ShowSdsRptForm: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}
