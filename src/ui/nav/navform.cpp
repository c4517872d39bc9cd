#include "ui/nav/navform.h"

namespace sds {

bool TfrmNavBase::endBusy()
{
    if (!closePending_ || busy_ > 1)
        return false;
    deleteLater();
    return true;
}

void TfrmNavBase::FormClose(QCloseEvent* e)
{
    stopWork();
    if (busy_ > 0 && FormStyle == TFormStyle::fsChildWindow) {
        closePending_ = true;
        if (FrmFreeCallBack)
            FrmFreeCallBack(quint32(Tag));
        FrmFreeCallBack = nullptr;
        return;
    }
    TfrmBase::FormClose(e);
}

} // namespace sds
