#pragma once
// The picture button: shows its hot picture while the mouse is over it and its
// normal picture again when the mouse leaves. A form that replaces the picture
// of a hovered button (a toggle) calls PicClear, so that leaving keeps the new
// picture.
#include "ui/base/image.h"

namespace sds {

class TXkImage : public TImage {
    Q_OBJECT
public:
    explicit TXkImage(QWidget* parent = nullptr);

    const QPixmap& HotPicture() const { return hot_; }
    void setHotPicture(const QPixmap& p) { hot_ = p; }
    // The normal picture saved while the hot one is shown.
    QPixmap TempPicture;
    // Set by PicClear: the normal picture was replaced while hovering.
    bool Fchanged = false;

    // Public so that a form can light one control up while the mouse is over another.
    void DoMouseEnter();
    void DoMouseLeave();
    void PicClear() { Fchanged = true; }
    bool isHot() const { return hotShown_; }

signals:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QPixmap hot_;
    bool hotShown_ = false;
};

} // namespace sds
