/*
 * Opens one schedule form as a child of the host's main window, picking the class from the
 * ScheduleForm value and, for Investment, from the session's item code.
 */
#include "ui/schedules/launch.h"

#include "host/debuglog.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "ui/base/frmbase.h"
#include "ui/schedules/listform.h"
#include "ui/schedules/sheetscheduleform.h"

namespace sds {

namespace {

TfrmBase* create(ScheduleForm form, QWidget* owner)
{
    switch (form) {
    case ScheduleForm::PatchupLoss: return new TfrmSdsPatchupLoss(owner);
    case ScheduleForm::Depreciation: return new TfrmSdsDepreciation(owner);
    case ScheduleForm::OverseasGains: return new TfrmSdsOverseasGains(owner);
    case ScheduleForm::Investment:
        // Item code 11-201 opens the investment form; any other code opens the investment-loss
        // form.
        if (SessText(QString::fromLatin1(sv::ItemCode)) == QLatin1String("11-201"))
            return new TfrmSdsInvestment(owner);
        return new TfrmSdsInvestLoss(owner);
    }
    return nullptr;
}

} // namespace

QWidget* LaunchSchedule(ScheduleForm form, TFormFreeCallBack callback)
{
    TfrmBase* f = nullptr;
    try {
        f = create(form, TfrmBase::HostMainWindow());
        f->FrmFreeCallBack = callback;
        f->ShowAsChildWindow();
        return f;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("schedule form %1 not opened: %2").arg(int(form)).arg(QString::fromUtf8(e.what())));
    } catch (...) {
        DebugLog(QStringLiteral("schedule form %1 not opened: unknown error").arg(int(form)));
    }
    // f is set only when construction succeeded, so a form that failed while being set up or shown
    // is released here and the caller gets nullptr.
    if (f) {
        // Not shown: nobody is told of its close.
        f->FrmFreeCallBack = nullptr;
        f->deleteLater();
    }
    MsgWarning(QStringLiteral("提示"), QStringLiteral("窗口打开失败，请关闭后重试；如仍失败，请检查数据库连接。"));
    return nullptr;
}

} // namespace sds
