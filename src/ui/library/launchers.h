#pragma once
// The launchers libSds.so exports (C linkage), one per screen the host can
// open. Each takes the host's application object and a close notice; the
// child-window launchers return the form, the start dialog whether the user
// confirmed. The host loads the library from its own folder and resolves the
// launchers by these names.
#include <QtGlobal>

class QApplication;
class QWidget;

namespace sds {

// The host's close notice: called with the closing form's Tag. May be null.
using TFormFreeCallBack = void (*)(quint32 index);

using ShowDialogFn = bool (*)(QApplication* owner, TFormFreeCallBack callback);
using ShowFormFn = QWidget* (*)(QApplication* owner, TFormFreeCallBack callback);

// The twelve launchers, in the order of the host commands that open them.
inline constexpr const char* kLauncherNames[12] = {
    "ShowSdsStartForm",      "ShowSdsHSNavForm",        "ShowSdsYJNavForm",       "ShowSdsRptForm",
    "ShowSdsTaxAdjustForm",  "ShowSdsReliefForm",       "ShowSdsYjDataForm",      "ShowSdsPatchupLossForm",
    "ShowSdsDepreciationForm", "ShowSdsOverseasGainsForm", "ShowSdsCwDataForm",    "ShowSdsInvestmentForm",
};

} // namespace sds
