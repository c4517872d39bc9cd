/*
 * Shows a fixed series of kSlides pictures in one frame, with a prior arrow and a next arrow
 * beside it. The slide number lives in slide_, and every page turn goes through ShowSlide, which
 * clamps the number, loads the matching picture and hides the arrow that would lead past either
 * end.
 */
#include "ui/dialogs/frmsdsdemo.h"

#include "ui/base/image.h"
#include "ui/base/xkimage.h"
#include "ui/dialogs/dialogs.h"

#include <QLabel>
#include <QPointer>

namespace sds {

TfrmSdsDemo::TfrmSdsDemo(QWidget* owner)
    : TfrmSdsDialog(owner, QSize(802, 603), QStringLiteral("演示"), QStringLiteral("window_bg"))
{
    setObjectName(QStringLiteral("frmSdsDemo"));
    setWindowTitle(QStringLiteral("演示"));
    useWindowTitle();
    imgSlide = makeImage("imgSlide", QRect(11, 56, 780, 520));
    imgPrior = makeImage("imgPrior", QRect(20, 296, 40, 40));
    imgNext = makeImage("imgNext", QRect(742, 296, 40, 40));
    for (TImage* arrow : {imgPrior, imgNext}) {
        // Stretch off keeps each arrow picture at its own size inside its 40 by 40 box.
        arrow->Stretch = false;
        arrow->setCursor(Qt::PointingHandCursor);
    }
    connect(imgNext, &TImage::Click, this, [this] { NextClick(); });
    connect(imgPrior, &TImage::Click, this, [this] { PriorClick(); });
    // The first slide shows first, so there is nothing before it yet.
    imgPrior->hide();
}

void TfrmSdsDemo::LoadImages()
{
    TfrmSdsDialog::LoadImages();
    LoadPngImage(imgPrior, QStringLiteral("stop_left"));
    LoadPngImage(imgNext, QStringLiteral("stop_right"));
    ShowSlide(slide_);
}

void TfrmSdsDemo::ShowSlide(int n)
{
    slide_ = qBound(1, n, kSlides);
    // Picture names are two digits: slide 3 loads "stop03", slide 10 loads "stop10".
    LoadPngImage(imgSlide, QStringLiteral("stop%1").arg(slide_, 2, 10, QLatin1Char('0')));
    imgPrior->setVisible(slide_ > 1);
    imgNext->setVisible(slide_ < kSlides);
}

void TfrmSdsDemo::NextClick()
{
    ShowSlide(slide_ + 1);
}

void TfrmSdsDemo::PriorClick()
{
    ShowSlide(slide_ - 1);
}

void ShowSdsDemo(QWidget* owner)
{
    QPointer<TfrmSdsDemo> d = new TfrmSdsDemo(owner);
    d->ShowModal();
    delete d.data();
}

} // namespace sds
