#include "ui/base/xkimage.h"

namespace sds {

TXkImage::TXkImage(QWidget* parent)
    : TImage(parent)
{
}

void TXkImage::DoMouseEnter()
{
    if (hotShown_) // already lit: keep the saved normal picture
        return;
    Fchanged = false;
    TempPicture = Picture();
    setPicture(hot_);
    hotShown_ = true;
    emit OnMouseEnter();
}

void TXkImage::DoMouseLeave()
{
    // A leave without an enter before it has nothing to put back.
    if (hotShown_ && !Fchanged)
        setPicture(TempPicture);
    hotShown_ = false;
    emit OnMouseLeave();
}

void TXkImage::enterEvent(QEnterEvent* e)
{
    TImage::enterEvent(e);
    DoMouseEnter();
}

void TXkImage::leaveEvent(QEvent* e)
{
    TImage::leaveEvent(e);
    DoMouseLeave();
}

} // namespace sds
