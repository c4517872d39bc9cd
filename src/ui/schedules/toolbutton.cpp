#include "ui/schedules/toolbutton.h"

#include "ui/base/frmbase.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"

#include <QLabel>

namespace sds {

TToolButton TToolButton::make(QWidget* parent, const QString& name, const QString& text)
{
    TToolButton b;
    b.button = new TXkImage(parent);
    b.button->setObjectName(name);
    b.button->Stretch = true;
    b.button->setCursor(Qt::PointingHandCursor);
    b.icon = new TImage(parent);
    b.icon->setObjectName(name + QStringLiteral("Icon"));
    b.icon->Center = true;
    b.caption = new QLabel(text, parent);
    b.caption->setObjectName(QStringLiteral("lbl") + name.mid(3));
    b.caption->setFont(UiFontPt(9));
    for (QWidget* w : {static_cast<QWidget*>(b.icon), static_cast<QWidget*>(b.caption)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return b;
}

void TToolButton::loadPictures(TfrmBase* form, const QString& iconName) const
{
    form->LoadXkImage(button, QStringLiteral("Button01"), QStringLiteral("Button01over"));
    form->LoadPngImage(icon, iconName);
}

void TToolButton::place(int left) const
{
    button->setGeometry(left, 11, 68, 26);
    icon->setGeometry(left + 8, 16, 19, 17);
    const int h = qMax(12, QFontMetrics(caption->font()).height());
    caption->setGeometry(icon->x() + 23, 24 - h / 2, 36, h);
    icon->raise();
    caption->raise();
}

void TToolButton::reset() const
{
    if (button->isHot())
        button->DoMouseLeave();
}

} // namespace sds
