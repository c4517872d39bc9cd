#include "ui/base/image.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>

namespace sds {

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover, false);
}

TImage::~TImage() = default;

void TImage::setPicture(const QPixmap& p)
{
    picture_ = p;
    update();
}

bool TImage::setAnimation(const QByteArray& bytes, int speedPercent)
{
    delete movie_;
    movie_ = nullptr;
    movieBytes_ = bytes;
    auto* buffer = new QBuffer(&movieBytes_, this);
    auto* m = new QMovie(buffer, QByteArray(), this);
    buffer->setParent(m);
    if (!m->isValid()) {
        delete m;
        movieBytes_.clear();
        return false;
    }
    movie_ = m;
    movie_->setSpeed(speedPercent);
    connect(movie_, &QMovie::frameChanged, this, [this] { update(); });
    movie_->start();
    return true;
}

QSize TImage::sizeHint() const
{
    return picture_.isNull() ? QSize(16, 16) : picture_.deviceIndependentSize().toSize();
}

QPixmap TImage::shownPixmap() const
{
    if (movie_)
        return movie_->currentPixmap();
    return picture_;
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!Transparent)
        p.fillRect(rect(), palette().window());
    const QPixmap pix = shownPixmap();
    if (pix.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize ps = pix.deviceIndependentSize().toSize();
    if (Stretch) {
        if (Proportional) {
            QSize s = ps.scaled(size(), Qt::KeepAspectRatio);
            p.drawPixmap(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), pix);
        } else {
            p.drawPixmap(rect(), pix);
        }
    } else if (Center) {
        p.drawPixmap(QPoint((width() - ps.width()) / 2, (height() - ps.height()) / 2), pix);
    } else {
        p.drawPixmap(QPoint(0, 0), pix);
    }
}

void TImage::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pressed_ = true;
    emit MouseDown(e->button(), e->position().toPoint());
}

void TImage::mouseReleaseEvent(QMouseEvent* e)
{
    const bool wasPressed = pressed_;
    pressed_ = false;
    emit MouseUp(e->button(), e->position().toPoint());
    if (e->button() == Qt::LeftButton && wasPressed && rect().contains(e->position().toPoint()))
        emit Click();
}

void TImage::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit DblClick();
}

void TImage::mouseMoveEvent(QMouseEvent* e)
{
    emit MouseMove(e->position().toPoint());
}

} // namespace sds
