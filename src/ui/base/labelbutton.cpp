#include "ui/base/labelbutton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace sds {

int FontStyles(const QFont& f)
{
    return (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
           (f.strikeOut() ? fsStrikeOut : 0);
}

void ApplyFontStyles(QFont& f, int styles)
{
    f.setBold(styles & fsBold);
    f.setItalic(styles & fsItalic);
    f.setUnderline(styles & fsUnderline);
    f.setStrikeOut(styles & fsStrikeOut);
}

TLabelButton::TLabelButton(QWidget* parent)
    : QWidget(parent)
{
    setMinimumWidth(iconWidth_);
    IconFont = font();
}

TLabelButton::TLabelButton(const QString& caption, QWidget* parent)
    : TLabelButton(parent)
{
    setCaption(caption);
}

void TLabelButton::setCaption(const QString& c)
{
    caption_ = c;
    adjustAuto();
    update();
}

void TLabelButton::setFontColor(const QColor& c)
{
    if (!isEnabled()) {
        normalColor_ = c; // shown again when the label is enabled
        return;
    }
    fontColor_ = c;
    if (!hot_)
        normalColor_ = c;
    update();
}

void TLabelButton::setLabelFont(const QFont& f)
{
    setFont(f);
    adjustAuto();
}

void TLabelButton::setIconWidth(int w)
{
    iconWidth_ = qMax(0, w);
    setMinimumWidth(iconWidth_);
    adjustAuto();
    update();
}

QRect TLabelButton::LabelRect() const
{
    return QRect(iconWidth_, 0, qMax(0, width() - iconWidth_), height());
}

QRect TLabelButton::IconRect() const
{
    return QRect(0, 0, iconWidth_, height());
}

void TLabelButton::LoadBitmap(const QPixmap& bmp)
{
    iconBitmap_ = bmp;
    update();
}

void TLabelButton::EmptyBitmap()
{
    iconBitmap_ = QPixmap();
    update();
}

void TLabelButton::DrawSelfBMP()
{
    QPixmap p(qMax(1, Diameter), qMax(1, Diameter));
    p.fill(Qt::transparent);
    iconBitmap_ = p;
    update();
}

QRect TLabelButton::GetSelfDrawRect(const QRect& br) const
{
    const int d = Diameter;
    int x = br.left() + (br.width() - d) / 2;
    int y = br.top() + (br.height() - d) / 2;
    switch (IconMode) {
    case TIconMode::imLeftVCenter: x = br.left(); break;
    case TIconMode::imLeftVTop: x = br.left(); y = br.top(); break;
    case TIconMode::imLeftVBottom: x = br.left(); y = br.bottom() + 1 - d; break;
    case TIconMode::imRightVCenter: x = br.right() + 1 - d; break;
    case TIconMode::imRightVTop: x = br.right() + 1 - d; y = br.top(); break;
    case TIconMode::imRightVBottom: x = br.right() + 1 - d; y = br.bottom() + 1 - d; break;
    case TIconMode::imCenterVTop: y = br.top(); break;
    case TIconMode::imCenterVBottom: y = br.bottom() + 1 - d; break;
    default: break;
    }
    return QRect(x, y, d, d);
}

QSize TLabelButton::textSize(int width) const
{
    const QFontMetrics fm(font());
    if (caption_.isEmpty())
        return QSize(0, fm.height());
    if (wordWrap_ && width > 0)
        return fm.boundingRect(QRect(0, 0, width, 100000), int(Qt::TextWordWrap | align_), caption_).size();
    return fm.boundingRect(QRect(0, 0, 100000, 100000), int(align_), caption_).size();
}

QSize TLabelButton::sizeHint() const
{
    const QSize t = textSize(wordWrap_ ? qMax(0, width() - iconWidth_) : 0);
    return QSize(iconWidth_ + t.width(), qMax(t.height(), Diameter + 4));
}

void TLabelButton::adjustAuto()
{
    if (!autoSize_)
        return;
    const QSize t = textSize(wordWrap_ ? qMax(0, width() - iconWidth_) : 0);
    const int w = qMax(iconWidth_, iconWidth_ + t.width());
    const int h = t.height();
    QRect g = geometry();
    if (align_ & Qt::AlignRight)
        g.setLeft(g.right() + 1 - w);
    g.setSize(QSize(w, h));
    setGeometry(g);
}

QColor TLabelButton::shownColor() const
{
    return fontColor_;
}

void TLabelButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!transparent_)
        p.fillRect(rect(), color_);

    const QRect ir = IconRect().adjusted(2, 2, -2, -2);
    if (iconWidth_ > 0 && ir.width() > 0 && ir.height() > 0) {
        if (UseSelfDraw) {
            const QRect r = GetSelfDrawRect(ir);
            p.setPen(Qt::NoPen);
            p.setBrush(IconColor);
            switch (IconDrawStyle) {
            case TIconDrawStyle::idsEllipse: p.drawEllipse(r); break;
            case TIconDrawStyle::idsRectangle: p.drawRect(r); break;
            case TIconDrawStyle::idsAngle: {
                const QPointF c = QRectF(r).center();
                QPainterPath path;
                path.moveTo(c.x(), r.top());
                path.lineTo(r.right() + 1, c.y());
                path.lineTo(c.x(), r.bottom() + 1);
                path.lineTo(r.left(), c.y());
                path.closeSubpath();
                p.drawPath(path);
                break;
            }
            case TIconDrawStyle::idsNone: break;
            }
            if (!IconChar.isEmpty()) {
                p.setFont(IconFont);
                p.setPen(IconCharColor);
                p.drawText(r, Qt::AlignCenter, IconChar);
            }
        } else if (!iconBitmap_.isNull()) {
            const QSize s = iconBitmap_.deviceIndependentSize().toSize();
            p.save();
            p.setClipRect(ir);
            switch (IconMode) {
            case TIconMode::imTile: p.drawTiledPixmap(ir, iconBitmap_); break;
            case TIconMode::imStretch: p.drawPixmap(ir, iconBitmap_); break;
            default: {
                if (!transparent_)
                    p.fillRect(ir, color_);
                int x = ir.left() + (ir.width() - s.width()) / 2;
                int y = ir.top() + (ir.height() - s.height()) / 2;
                switch (IconMode) {
                case TIconMode::imLeftVCenter: case TIconMode::imLeftVTop: case TIconMode::imLeftVBottom:
                    x = ir.left(); break;
                case TIconMode::imRightVCenter: case TIconMode::imRightVTop: case TIconMode::imRightVBottom:
                    x = ir.right() - s.width() - 1; break;
                default: break;
                }
                switch (IconMode) {
                case TIconMode::imLeftVTop: case TIconMode::imRightVTop: case TIconMode::imCenterVTop:
                    y = ir.top(); break;
                case TIconMode::imLeftVBottom: case TIconMode::imRightVBottom: case TIconMode::imCenterVBottom:
                    y = ir.bottom() + 1 - s.height(); break;
                default: break;
                }
                p.drawPixmap(QPoint(x, y), iconBitmap_);
            }
            }
            p.restore();
        }
    }

    const QRect lr = LabelRect();
    if (lr.width() <= 0 || caption_.isEmpty())
        return;
    int flags = int(align_);
    if (wordWrap_)
        flags |= Qt::TextWordWrap;
    switch (layout_) {
    case TTextLayout::tlTop: flags |= Qt::AlignTop; break;
    case TTextLayout::tlCenter: flags |= Qt::AlignVCenter; break;
    case TTextLayout::tlBottom: flags |= Qt::AlignBottom; break;
    }
    p.setFont(font());
    p.setPen(shownColor());
    p.drawText(lr, flags, caption_);
}

void TLabelButton::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    if (!isEnabled() || hot_)
        return;
    normalColor_ = fontColor_;
    normalStyle_ = FontStyles(font());
    hot_ = true;
    fontColor_ = HotColor;
    QFont f = font();
    ApplyFontStyles(f, HotStyle);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    update();
}

void TLabelButton::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    if (!hot_)
        return;
    hot_ = false;
    fontColor_ = normalColor_;
    QFont f = font();
    ApplyFontStyles(f, normalStyle_);
    setFont(f);
    unsetCursor();
    update();
}

void TLabelButton::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            fontColor_ = normalColor_;
        } else {
            if (hot_) {
                QEvent leave(QEvent::Leave);
                leaveEvent(&leave);
            } else {
                normalColor_ = fontColor_;
            }
            fontColor_ = UnableFontColor;
        }
        update();
    } else if (e->type() == QEvent::FontChange) {
        adjustAuto();
    }
}

void TLabelButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pressed_ = true;
    emit MouseDown(e->button(), e->position().toPoint());
}

void TLabelButton::mouseReleaseEvent(QMouseEvent* e)
{
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (e->button() == Qt::LeftButton && wasPressed && rect().contains(e->position().toPoint()))
        emit Click();
}

} // namespace sds
