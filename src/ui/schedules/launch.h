#pragma once
// What the schedules' launchers do once they adopted the host's application:
// create the form (ShowSdsInvestmentForm: the investment list only for the
// item "11-201", the loss supplement for any other), hand it the close
// notice and show it as a child window of the host. Nothing escapes: an
// error is logged, the user is told, and null is returned.
#include "ui/library/launchers.h"

class QWidget;

namespace sds {

enum class ScheduleForm { PatchupLoss, Depreciation, OverseasGains, Investment };

QWidget* LaunchSchedule(ScheduleForm form, TFormFreeCallBack callback);

} // namespace sds
