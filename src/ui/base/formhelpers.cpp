/*
 * Shared helpers for the forms. They shade a window, round its corners, and keep one navigator
 * widget that notifications are sent to. They also give labels, buttons and images fixed fonts,
 * colours, sizes and positions, and show or hide status texts at once. The navigator is a guarded
 * pointer, set by SetNavWindow and read by NavWindow and the two Notify calls. The Layout
 * functions set sizes and styles, and the matching Place functions later set positions from the
 * form's current width or height.
 */
#include "ui/base/formhelpers.h"

#include "ui/base/image.h"
#include "ui/base/uifont.h"
#include "ui/base/winmessage.h"

#include <QApplication>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

namespace sds {

namespace {

QPointer<QWidget>& navTarget()
{
    // A QPointer that turns null when the navigator widget is destroyed, so the Notify calls then
    // send nothing.
    static QPointer<QWidget> target;
    return target;
}

void setTextColor(QLabel* l, const QColor& c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// A fixed label size; never lower than one line of its font, so that no text is clipped.
void fixSize(QLabel* l, int w, int h)
{
    // For example, a 12-pixel height with a 15-pixel font line becomes 15.
    l->setFixedSize(w, qMax(h, QFontMetrics(l->font()).height()));
}

void transparent(QLabel* l)
{
    l->setAutoFillBackground(false);
}

const QColor kGrey(153, 153, 153);
const QColor kBrown(117, 53, 0);

void flush(QLabel* l)
{
    // repaint paints at once, and processEvents lets the text appear while the GUI thread stays
    // busy with long work.
    l->repaint();
    QCoreApplication::processEvents();
}

} // namespace

void ShowShadeWindow(QWidget* form, bool wholeScreen)
{
    if (!form)
        return;
    QWidget* owner = form->parentWidget();
    // Makes the form a frameless top-level window filled with black, made translucent by window
    // opacity.
    form->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    QScreen* s = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (wholeScreen && s)
        form->resize(s->geometry().width(), s->availableGeometry().bottom() + 1);
    else
        form->resize(970, 700);
    QPalette p = form->palette();
    p.setColor(QPalette::Window, Qt::black);
    form->setPalette(p);
    form->setAutoFillBackground(true);
    if (owner) {
        const QRect o = owner->window()->frameGeometry();
        // Centred on the owner window's frame, not its client area.
        form->move(o.center() - QPoint(form->width() / 2, form->height() / 2));
    }
    form->setWindowOpacity(120.0 / 255.0);
}

ShadeLayer::ShadeLayer(QWidget* caller)
{
    QWidget* owner = caller ? caller->window() : nullptr;
    if (!owner)
        return;
    // A child of the caller's top-level window covering it with 120-alpha black. It is sized once
    // and does not follow later resizes.
    shade_ = new QWidget(owner);
    shade_->setObjectName(QStringLiteral("frmShade"));
    shade_->setGeometry(owner->rect());
    QPalette p = shade_->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 0, 120));
    shade_->setPalette(p);
    shade_->setAutoFillBackground(true);
    shade_->raise();
    shade_->show();
}

ShadeLayer::~ShadeLayer()
{
    // If the window already deleted the shade with itself, the QPointer is null and the delete
    // does nothing.
    delete shade_.data();
}

void SetRoundCorners(QWidget* form)
{
    if (!form || !WindowShapesSupported())
        return;
    QPainterPath path;
    // The mask is a polygon approximation of a 3.5-radius rounded rectangle; the extra pixel
    // reaches the right and bottom edges.
    path.addRoundedRect(QRectF(0, 0, form->width() + 1, form->height() + 1), 3.5, 3.5);
    form->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void SetNavWindow(QWidget* navigator)
{
    navTarget() = navigator;
}

QWidget* NavWindow()
{
    return navTarget();
}

void NotifyNavRefresh(int animate)
{
    if (QWidget* nav = navTarget()) {
        TWinMessageEvent ev(msg::NavRefresh, animate, 0);
        // sendEvent delivers at once, before this returns; `animate` travels as the message's
        // first parameter.
        QCoreApplication::sendEvent(nav, &ev);
    }
}

void NotifyNavClear()
{
    if (QWidget* nav = navTarget()) {
        TWinMessageEvent ev(msg::NavClear, 0, 0);
        QCoreApplication::sendEvent(nav, &ev);
    }
}

void LayoutToolBarImage(TImage* toolbar)
{
    toolbar->setGeometry(0, 0, toolbar->width(), 50);
    toolbar->Stretch = true;
}

void FitToolBarWidth(TImage* toolbar, int width)
{
    toolbar->resize(width, toolbar->height());
}

void LayoutTableTitle(const QString& formCode, TImage* icon, QLabel* title)
{
    // The text is set only when TableTitle has one; the label is still sized to whatever text it
    // holds.
    if (const std::optional<QString> t = TableTitle(formCode))
        title->setText(*t);
    icon->setGeometry(13, 17, 16, 16);
    icon->Stretch = true;
    title->setFont(UiFontPt(11, true));
    transparent(title);
    const QFontMetrics fm(title->font());
    // Width is the text's advance plus 2 pixels, and height at least 14.
    title->setGeometry(35, 18, fm.horizontalAdvance(title->text()) + 2, qMax(14, fm.height()));
}

void LayoutLoadingLabel(QLabel* label)
{
    label->setFont(UiFontPt(9));
    fixSize(label, 164, 12);
    setTextColor(label, kGrey);
    transparent(label);
    label->hide();
    // Moved after fixSize so the label's bottom lands at y 47: a 12-pixel label goes to y 35.
    label->move(204, 47 - label->height());
}

void LayoutBusyLabel(QLabel* label)
{
    label->setFont(UiFontPt(9));
    fixSize(label, 130, 12);
    setTextColor(label, QColor(0, 0, 255));
    transparent(label);
}

void PlaceBusyLabel(QLabel* label, int saveButtonLeft)
{
    // Puts the label's right edge 2 pixels left of the save button.
    label->move(saveButtonLeft - label->width() - 2, 17);
}

void LayoutCategoryLabel(QLabel* label)
{
    label->setText(QStringLiteral("项目分类↓"));
    label->setFont(UiFontPt(9));
    label->setFixedSize(65, 30);
    label->move(130, 58);
    transparent(label);
    setTextColor(label, kGrey);
}

static void placeButton(QWidget* button, QWidget* icon, QWidget* caption, int left)
{
    button->setGeometry(left, 11, 68, 26);
    icon->setGeometry(button->x() + 8, 16, 19, 17);
    const int h = qMax(12, QFontMetrics(caption->font()).height());
    // Sized for a 12-pixel font line; a taller line widens the caption and raises it by half the
    // difference. For example, 16 gives y 16 and width 28.
    caption->setGeometry(icon->x() + 23, 18 - (h - 12) / 2, 24 + (h - 12), h);
}

void PlaceSaveButton(QWidget* button, QWidget* icon, QWidget* caption, int formWidth)
{
    // The save button starts 218 pixels from the form's right edge and the close button 108; both
    // are 68 wide.
    placeButton(button, icon, caption, formWidth - 218);
}

void PlaceCloseButton(QWidget* button, QWidget* icon, QWidget* caption, int formWidth)
{
    placeButton(button, icon, caption, formWidth - 108);
}

void LayoutLeftImages(TImage* side, TImage* lower)
{
    lower->resize(201, 101);
    lower->Stretch = true;
    side->resize(201, 564);
    side->Stretch = true;
}

void PlaceLeftImages(TImage* side, TImage* lower, int clientHeight)
{
    lower->move(0, clientHeight - 101);
    side->setGeometry(0, 51, side->width(), clientHeight - 151);
}

void PlaceMainPanel(QWidget* panel, int formWidth, int clientHeight)
{
    // The panel fills the form right of the 201-pixel left column and below the 50-pixel toolbar.
    panel->setGeometry(201, 50, formWidth - 201, clientHeight - 50);
}

void LayoutCellValueLabels(QLabel* currentLine, QLabel* searchState)
{
    currentLine->setFont(UiFontPt(9));
    setTextColor(currentLine, kBrown);
    currentLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    transparent(currentLine);
    currentLine->setGeometry(6, 0, 370, 20);
    searchState->setFont(UiFontPt(9));
    setTextColor(searchState, kGrey);
    searchState->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    transparent(searchState);
    searchState->setGeometry(30, 14, 258, 20);
}

void LayoutTotalLabels(QLabel* caption, QLabel* currency, QLabel* value)
{
    caption->setText(QStringLiteral("合计："));
    caption->setFont(UiFontPt(9));
    setTextColor(caption, QColor(0, 64, 128));
    transparent(caption);
    fixSize(caption, 65, 12);
    currency->setText(QStringLiteral("￥"));
    currency->setAlignment(Qt::AlignCenter);
    currency->setFont(UiFontPt(11));
    setTextColor(currency, kBrown);
    transparent(currency);
    currency->setFixedSize(25, 32);
    value->setFont(UiFontPt(14, true));
    setTextColor(value, kBrown);
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    transparent(value);
    value->setFixedSize(169, 33);
}

void PlaceTotalLabels(QLabel* caption, QLabel* currency, QLabel* value, int helpPaneWidth)
{
    // Positions scale with the help pane: at width 500, the three labels go to x 330, 350 and 365.
    caption->move(qRound(0.66 * helpPaneWidth), 12);
    currency->move(qRound(0.70 * helpPaneWidth), 1);
    value->move(qRound(0.73 * helpPaneWidth), 0);
}

void FitLabelPanel(QWidget* panel, int gridWidth)
{
    // Stretches the panel from its own x to the grid's width.
    panel->resize(gridWidth - panel->x(), panel->height());
}

void ShowStatus(QLabel* label, const QString& text)
{
    label->setText(text);
    label->show();
    flush(label);
}

void ShowBusyStatus(QLabel* label, const QString& text)
{
    setTextColor(label, QColor(0, 0, 255));
    ShowStatus(label, text);
}

void ShowDoneStatus(QLabel* label, const QString& text)
{
    setTextColor(label, QColor(45, 168, 30)); // colour value 2009133 ($00BBGGRR)
    ShowStatus(label, text);
}

void HideStatus(QLabel* label)
{
    label->hide();
    // processEvents lets the hidden label disappear at once during busy work.
    QCoreApplication::processEvents();
}

} // namespace sds
