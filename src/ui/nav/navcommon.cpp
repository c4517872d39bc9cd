/*
 * Implements the pieces both navigators share. NavHover is an event filter that lights a side
 * button while the pointer is over any of its parts and queues its click. TVerticalLabel paints
 * text one line per fixed pitch. The other-functions menu is built from a static table. NavShade
 * dims the host window for the length of a modal dialog. Geometry helpers place the side buttons
 * top-down and the title-strip switches right to left. The period and account-set switch flows and
 * the label factory complete the set.
 */
#include "ui/nav/navcommon.h"

#include "ui/base/formhelpers.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"
#include "host/debuglog.h"
#include "host/ledgerlink.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "host/svchub.h"
#include "sheet/formhelpers.h"
#include "store/returns.h"
#include "ui/base/frmbase.h"
#include "ui/base/image.h"
#include "ui/dialogs/dialogs.h"
#include "ui/start/frmsdsstart.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace sds {

// The filter is parented to the caption, so it is destroyed with the caption. Only this
// constructor sets hot_.
NavHover::NavHover(TXkImage* picture, QWidget* icon, QLabel* caption, std::function<void()> click, bool underline)
    : QObject(caption), hot_(picture), caption_(caption), click_(std::move(click)), underline_(underline)
{
    watch(picture);
    watch(icon);
    watch(caption);
}

// hot_ stays null here, so enter and leave change only the caption font and the cursor.
NavHover::NavHover(TImage* picture, QLabel* caption, std::function<void()> click, bool underline)
    : QObject(caption), caption_(caption), click_(std::move(click)), underline_(underline)
{
    watch(picture);
    watch(caption);
}

void NavHover::watch(QWidget* w)
{
    if (!w)
        return;
    // parts_ holds QPointers, so a part destroyed later is skipped when the cursor is set.
    parts_ << w;
    w->installEventFilter(this);
    w->setAttribute(Qt::WA_Hover, false);
}

void NavHover::enter()
{
    if (hot_)
        hot_->DoMouseEnter();
    if (caption_) {
        QFont f = caption_->font();
        // The underline style is used by the update link, bold by the side buttons.
        if (underline_)
            f.setUnderline(true);
        else
            f.setBold(true);
        caption_->setFont(f);
    }
    for (const QPointer<QWidget>& w : std::as_const(parts_))
        if (w)
            w->setCursor(Qt::PointingHandCursor);
}

void NavHover::leave()
{
    if (hot_)
        hot_->DoMouseLeave();
    if (caption_) {
        QFont f = caption_->font();
        // Both styles are cleared whichever one was set, so leave needs no flag.
        f.setUnderline(false);
        f.setBold(false);
        caption_->setFont(f);
    }
}

bool NavHover::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::Enter:
        // inside_ counts the watched parts the pointer is in. The button lights on 0→1 and dims on
        // 1→0. The guard ignores a Leave that has no Enter to match it.
        if (inside_++ == 0)
            enter();
        break;
    case QEvent::Leave:
        if (inside_ > 0 && --inside_ == 0)
            leave();
        break;
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        auto* w = qobject_cast<QWidget*>(watched);
        // A click counts only for a left-button release inside the same part, so releasing after
        // dragging off the part does nothing, as with a push button.
        if (m->button() == Qt::LeftButton && w && w->rect().contains(m->position().toPoint()) && click_) {
            // The click may close the form: run it once the event is done.
            QMetaObject::invokeMethod(this, [f = click_] { f(); }, Qt::QueuedConnection);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}

TVerticalLabel::TVerticalLabel(QWidget* parent)
    : QWidget(parent)
{
    // Mouse events pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TVerticalLabel::setText(const QString& text)
{
    text_ = text;
    // Carriage returns are removed so that CRLF text splits cleanly on '\n'.
    text_.remove(QLatin1Char('\r'));
    resize(sizeHint());
    update();
}

QSize TVerticalLabel::sizeHint() const
{
    const QStringList lines = text_.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QFontMetrics fm(font());
    // Width is one CJK character plus 2. Height is lines × 15 + descent + 2; for example, 4 lines
    // with descent 3 give 65. Empty lines are skipped, so they add no height.
    return QSize(fm.horizontalAdvance(QStringLiteral("国")) + 2, int(lines.size()) * pitch_ + fm.descent() + 2);
}

void TVerticalLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QStringList lines = text_.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QFontMetrics fm(font());
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRect(0, i * pitch_, width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, lines[i]);
}

const QVector<NavMenuEntry>& NavOtherSetEntries()
{
    // The table is built once, on first use.
    static const QVector<NavMenuEntry> entries{
        {u"企业详细信息", false, [](QWidget* nav) { ShowSdsCopInfo(nav); }},
        {u"税务标准设置", true, [](QWidget* nav) { ShowSdsTaxStandard(nav); }},
    };
    return entries;
}

QMenu* BuildOtherSetMenu(QWidget* navigator, bool annual)
{
    auto* menu = new QMenu(navigator);
    menu->setObjectName(QStringLiteral("pmOtherSet"));
    menu->setFont(UiFontPx(12));
    for (const NavMenuEntry& e : NavOtherSetEntries()) {
        // Annual-only entries are left out of the prepayment navigator's menu.
        if (e.annualOnly && !annual)
            continue;
        QAction* a = menu->addAction(QString::fromUtf16(e.caption));
        // If the navigator is gone when the action fires, the guard makes the action do nothing.
        // The connection's context is the navigator as well.
        QPointer<QWidget> nav(navigator);
        auto open = e.open;
        QObject::connect(a, &QAction::triggered, navigator, [nav, open] {
            if (nav)
                open(nav);
        });
    }
    return menu;
}

NavShade::NavShade(QWidget* navigator)
{
    // The host's window dimmed by a translucent black layer inside it (a
    // window of its own would need a compositing desktop to be translucent,
    // and shows solid black without one).
    QWidget* owner = navigator ? navigator->window() : nullptr;
    if (!owner)
        return;
    shade_ = new QWidget(owner);
    shade_->setObjectName(QStringLiteral("frmShade"));
    // The shade covers the owner's area at creation and is not resized with it afterwards.
    shade_->setGeometry(owner->rect());
    QPalette p = shade_->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 0, 120));
    shade_->setPalette(p);
    shade_->setAutoFillBackground(true);
    // Raised above the owner's existing children so it covers them.
    shade_->raise();
    shade_->show();
}

NavShade::~NavShade()
{
    // data() is null if the owner already destroyed the shade, and deleting null does nothing.
    delete shade_.data();
}

int PlaceSideButtons(const QVector<NavSideButton>& buttons, int top)
{
    int y = top;
    for (const NavSideButton& b : buttons) {
        b.img->setGeometry(40, y, 120, 32);
        if (b.icon)
            b.icon->setGeometry(58, y + 8, 16, 16);
        // With an icon, the caption starts at x=82, is 78 wide and left-aligned. Without one, it
        // spans the whole 120 px picture and is centred.
        b.caption->setGeometry(b.icon ? 82 : 40, y, b.icon ? 78 : 120, 32);
        b.caption->setAlignment(b.icon ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        y += 40;
    }
    return y;
}

void PlaceSwitches(int right, int h, QLabel* ztTitle, QLabel* zt, TXkImage* imgZT, QLabel* sqTitle, QLabel* sq, TXkImage* imgSQ)
{
    // Each caption stands right before its value, each value as wide as its
    // text (the account set at most 200 pixels), the switch's arrow after it.
    auto textWidth = [](QLabel* l, int least, int most) {
        return std::clamp(l->fontMetrics().horizontalAdvance(l->text()) + 4, least, most);
    };
    // Centres a 16 px icon; in a 50 px strip this gives iconTop=17.
    const int iconTop = (h - 16) / 2;
    // Placed from the right edge leftwards. Each label's width is its text width plus 4, clamped.
    // imgZT sits 30 px left of sqTitle, which leaves a 14 px gap after the icon.
    imgSQ->setGeometry(right - 16, iconTop, 16, 16);
    const int sqWidth = textWidth(sq, 40, 160);
    sq->setGeometry(imgSQ->x() - 2 - sqWidth, 0, sqWidth, h);
    sq->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int sqTitleWidth = textWidth(sqTitle, 40, 90);
    sqTitle->setGeometry(sq->x() - sqTitleWidth, 0, sqTitleWidth, h);
    sqTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    imgZT->setGeometry(sqTitle->x() - 30, iconTop, 16, 16);
    const int ztWidth = textWidth(zt, 40, 200);
    zt->setGeometry(imgZT->x() - 2 - ztWidth, 0, ztWidth, h);
    zt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int ztTitleWidth = textWidth(ztTitle, 40, 60);
    ztTitle->setGeometry(zt->x() - ztTitleWidth, 0, ztTitleWidth, h);
    ztTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

int SwitchPeriod(QWidget* navigator)
{
    NavShade shade(navigator);
    // The start dialog is parented to the host main window and deleted before the shade goes away
    // at the end of this function.
    QPointer<TfrmSdsStart> start = new TfrmSdsStart(TfrmBase::HostMainWindow());
    const bool confirmed = start->ShowModal() == QDialog::Accepted;
    delete start.data();
    // CurRtnsTypeID is read after the dialog, so it reflects the choice made in it.
    return confirmed ? CurRtnsTypeID() : 0;
}

bool SwitchAccountSet(QWidget* navigator, int lastMonth, bool annual)
{
    NavShade shade(navigator);
    try {
        // false means no organisation was chosen, and the navigator keeps its state.
        if (!ledgerlink::ShowSelectOrgForm())
            return false;
        if (IsLedgerOrg()) {
            ISvcHub* hub = GetSvcHub();
            int year = CurRtnsYear();
            int imported = 0;
            QVariant unused;
            // The import is offered if there is no hub, if the period query fails, or if fewer
            // months are imported than needed. For example, with lastMonth 6 and 3 months
            // imported, it is offered.
            if (!hub || !hub->GetLedgerPeriod(QString::number(GetOrgID()), year, unused, imported) || imported < lastMonth)
                ledgerlink::ShowCwLedgerLink();
        }
        // The return of this period for the organisation now current, as
        // the start dialog makes it.
        ReturnCreator creator;
        // The taxpayer information is set up first, then the return of the current period of the
        // matching kind.
        creator.InitSdsNsrxx();
        if (annual)
            creator.InitHsqjRtnsThisPeriod();
        else
            creator.InitYjRtnsThisPeriod();
        return true;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("账套切换之数据采集：") + QString::fromUtf8(e.what()));
        MsgWarning(QStringLiteral("提示"), QStringLiteral("账套列表读取失败，请检查Quorvane数据库是否存在！"));
        return false;
    }
}

QLabel* MakeNavLabel(QWidget* parent, const QString& text, int px, bool bold, const QColor& colour, const char* name)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(UiFontPx(px, bold));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    // The background is not filled, so the label shows the picture beneath it.
    l->setAutoFillBackground(false);
    return l;
}

} // namespace sds
