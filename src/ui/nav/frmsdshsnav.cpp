/*
 * Builds and drives the annual navigator form. The constructor creates the frame lines, one strip
 * and vertical caption per tile, the title strip and the left panel, then starts tmr1; its handler
 * runs the first fill, then ReLoadForm and NotifyNavRefresh. ReLoadForm rebuilds the item buttons
 * from Model, positions everything through CalcNavLayout and refreshes the period and account-set
 * texts. Figures and progress are set either directly or by TNavAnimation threads, whose Step
 * signals become TWinMessageEvent events handled by handleMessage. A per-channel counter in
 * generation_ marks each message with the animation that sent it, so steps from a superseded
 * animation are ignored.
 */
#include "ui/nav/frmsdshsnav.h"

#include "autofill/autofill.h"
#include "engine/completion.h"
#include "host/debuglog.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "nav/hsnavlayout.h"
#include "nav/navopen.h"
#include "ui/base/formhelpers.h"
#include "ui/base/hostcommand.h"
#include "ui/base/image.h"
#include "ui/base/labelbutton.h"
#include "ui/base/uifont.h"
#include "ui/base/winmessage.h"
#include "ui/base/xkimage.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/frmsdsautofill.h"
#include "ui/nav/navanimation.h"
#include "ui/nav/navcommon.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

namespace sds {

namespace {

constexpr int kLeftWidth = 200; // the left panel
constexpr int kTipHeight = 50;  // the title strip across the frame
constexpr int kStripWidth = 28; // the tiles' left strips

// The animation channels: the three figures and the bar.
enum Channel { chProfit, chTaxable, chPayable, chBar };

// Creates a borderless frame whose stylesheet background draws it as a solid line. Its geometry is
// set only in CalcButtonPos.
QFrame* line(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::NoFrame);
    f->setStyleSheet(QStringLiteral("background: #c9d8e8;"));
    return f;
}

// The two pictures of the item buttons, drawn here: an open ring, a tick.
QPixmap itemPicture(bool done)
{
    // A transparent 14×14 canvas, so only the drawn ring or disc shows on the white, transparent
    // buttons.
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (done) {
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x3a, 0xa6, 0x5c));
        g.drawEllipse(QRectF(1, 1, 12, 12));
        g.setPen(QPen(Qt::white, 1.8));
        g.drawPolyline(QPolygonF({QPointF(4, 7.2), QPointF(6.2, 9.4), QPointF(10, 4.8)}));
    } else {
        g.setPen(QPen(QColor(0xe0, 0x8a, 0x1e), 1.6));
        g.setBrush(Qt::white);
        g.drawEllipse(QRectF(2, 2, 10, 10));
    }
    return p;
}

// The caption of an item button, in a font small enough for one line of the
// button's width when a line is all it has room for.
QFont buttonFont(const QString& caption, int width)
{
    // Tries 12 px, then 11 px, and returns the first size whose single-line width fits. Otherwise
    // it falls back to 10 px even if the caption still does not fit, and the button's word wrap
    // takes over. For example, a caption 100 px wide at 12 px and 94 px at 11 px, with a width of
    // 96, gets 11 px.
    for (int px = 12; px > 10; --px) {
        const QFont f = UiFontPx(px);
        if (QFontMetrics(f).horizontalAdvance(caption) <= width)
            return f;
    }
    return UiFontPx(10);
}

} // namespace

TfrmSdsHSNav::TfrmSdsHSNav(QWidget* owner)
    : TfrmNavBase(owner)
{
    setObjectName(QStringLiteral("frmSdsHSNav"));
    setWindowTitle(QStringLiteral("所得税汇算清缴"));
    const QColor text(0x1f, 0x2d, 0x3d);

    // The frame first, so that the left panel's pictures stay above it.
    imgMain = image("imgMain");
    // Siblings created later stack above earlier ones, so the lines are created here, above
    // imgMain and below the tile strips and captions.
    rzlnH1 = line(this, "rzlnH1");
    rzlnH2 = line(this, "rzlnH2");
    rzlnH3 = line(this, "rzlnH3");
    rzlnV1 = line(this, "rzlnV1");
    rzlnV2 = line(this, "rzlnV2");
    for (int i = 0; i < kNavTileCount; ++i) {
        // Zero-padded two-digit tile index, e.g. tile 3 gives "03", hence imgbgRpt03 and lblRpt03.
        // CalcButtonPos uses the same padding for the notice widgets' names.
        const QByteArray n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        imgbgRpt[i] = image(("imgbgRpt" + n).constData());
        lblRpt[i] = new TVerticalLabel(this);
        lblRpt[i]->setObjectName(QStringLiteral("lblRpt") + QString::fromLatin1(n));
        lblRpt[i]->setFont(UiFontPx(12, true));
        QPalette lp = lblRpt[i]->palette();
        lp.setColor(QPalette::WindowText, QColor(0x1f, 0x4e, 0x7d));
        lblRpt[i]->setPalette(lp);
        lblRpt[i]->setText(QString::fromUtf16(NavTileAt(i).caption));
    }
    // The title strip over the tops of the vertical lines.
    imgTip = image("imgTip");
    createTitleStrip(QStringLiteral("年度纳税申报项目"), QStringLiteral("所属年度："));

    // Left panel.
    imgLeftBg = image("imgLeftBg");
    img6 = image("img6");
    createLeftPanel(QStringLiteral("所得税汇算清缴"), QStringLiteral("利润总额："), QStringLiteral("本期应纳税所得额："),
                    QStringLiteral("本年应补(退)的所得税额："));
    imgWorkNote = image("imgWorkNote");
    lblWorkNote = MakeNavLabel(this, QStringLiteral("填写进度"), 12, true, Qt::white, "lblWorkNote");
    lblLastItemName = MakeNavLabel(this, QStringLiteral("上次填写了"), 12, false, text, "lblLastItemName");
    lblLastItem = MakeNavLabel(this, QString(), 12, true, kNavBrown, "lblLastItem");
    // The seven spaces in this caption are the blank that layoutLeftPanel covers with
    // lblRemainItemCount. Changing the prefix or the blank changes where and how wide the count is
    // placed.
    lblNotOver = MakeNavLabel(this, QStringLiteral("当前还有       项未填写"), 12, false, text, "lblNotOver");
    lblRemainItemCount = MakeNavLabel(this, QString(), 14, true, kNavDecrease, "lblRemainItemCount");
    lblRemainItemCount->setAlignment(Qt::AlignCenter);
    lblProgressTitle = MakeNavLabel(this, QStringLiteral("报表完成度"), 12, false, text, "lblProgressTitle");
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pbProgress->setTextVisible(false);
    pbProgress->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #9fb6cc; border-radius: 2px; background: white; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #8fc79b, stop:1 #3aa65c); }"));
    lblProgressValue = MakeNavLabel(this, QStringLiteral("0%"), 12, true, QColor(0x3a, 0xa6, 0x5c), "lblProgressValue");
    // These stay hidden until ShowSdsWorkNote first shows them.
    for (QLabel* l : {lblLastItemName, lblLastItem, lblNotOver, lblRemainItemCount})
        l->hide();

    imgViewRpt = picture("imgViewRpt");
    lblViewRpt = MakeNavLabel(this, QStringLiteral("生成申报表"), 14, true, Qt::white, "lblViewRpt");
    lblViewRpt->setAlignment(Qt::AlignCenter);
    imgModule = picture("imgModule");
    imgModuleIcon = image("imgModuleIcon");
    lblModule = MakeNavLabel(this, QStringLiteral("涉税模块"), 12, false, text, "lblModule");
    imgClose = picture("imgClose");
    // lblClose comes from TfrmNavBase. It was created before imgClose, so it must be raised to
    // stay visible over the picture.
    lblClose->raise(); // the caption over its picture

    // Index 0 is the open ring and index 1 the tick; InitLabelButtons picks one by item.done.
    ilItem[0] = itemPicture(false);
    ilItem[1] = itemPicture(true);

    new NavHover(imgModule, imgModuleIcon, lblModule, [this] { imgModuleClick(); });
    new NavHover(imgClose, nullptr, lblClose, [this] { imgCloseClick(); });
    new NavHover(imgViewRpt, nullptr, lblViewRpt, [this] { showReport(); });

    // FormCreate: the buttons, the pictures, the notices' target; the
    // first reload follows from the timer.
    InitLabelButtons();
    loadImages();
    ShowSdsSQ();
    ShowSdsZt();
    // Registers this form as the navigator window. The destructor unregisters it only if it is
    // still the registered one.
    SetNavWindow(this);
    tmr1->start();
}

TfrmSdsHSNav::~TfrmSdsHSNav()
{
    // Cancels and joins every worker before the form is torn down, so no step can reach a
    // half-destroyed form.
    stopAnimations();
    if (NavWindow() == this)
        SetNavWindow(nullptr);
}

void TfrmSdsHSNav::loadImages()
{
    // The tile strips share one bitmap, and the module and close buttons share one normal/hover
    // pair.
    loadSharedImages();
    LoadPngImage(imgLeftBg, QStringLiteral("sds_left_bg"));
    LoadPngImage(imgWorkNote, QStringLiteral("hsqj_bt"));
    LoadPngImage(img6, QStringLiteral("line_xx"));
    for (TImage* strip : imgbgRpt)
        LoadBmpImage(strip, QStringLiteral("hsqj_fb"));
    LoadBmpImage(imgTip, QStringLiteral("hsqj_right"));
    for (TXkImage* b : {imgModule, imgClose})
        LoadXkImage(b, QStringLiteral("hsqj_an"), QStringLiteral("hsqj_an_over"));
    LoadPngImage(imgModuleIcon, QStringLiteral("icon12"));
    LoadXkImage(imgViewRpt, QStringLiteral("Green_menu"), QStringLiteral("Green_menu_over"));
}

void TfrmSdsHSNav::layoutLeftPanel()
{
    // Only the heights and the right-hand frame depend on the window size; the left-panel
    // coordinates are fixed within the 200 px panel.
    const int h = height();
    imgLeftBg->setGeometry(0, 0, kLeftWidth, h);
    // A 2 px divider along the panel's right edge.
    img6->setGeometry(kLeftWidth - 2, 0, 2, h);
    imgMain->setGeometry(kLeftWidth, 0, width() - kLeftWidth, h);
    imgTip->setGeometry(kLeftWidth, 0, width() - kLeftWidth, kTipHeight);
    placeFigures();

    imgWorkNote->setGeometry(8, 212, 184, 26);
    lblWorkNote->setGeometry(16, 212, 120, 26);
    lblLastItemName->setGeometry(14, 244, 172, 18);
    lblLastItem->setGeometry(14, 262, 172, 20);
    lblNotOver->setGeometry(14, 286, 172, 20);
    // The count sits over the blank of "当前还有       项未填写".
    const QFontMetrics fm(lblNotOver->font());
    // Measured with the label's own font, so the count starts exactly where "当前还有" ends.
    const int blankLeft = 14 + fm.horizontalAdvance(QStringLiteral("当前还有"));
    lblRemainItemCount->setGeometry(blankLeft, 284, fm.horizontalAdvance(QStringLiteral("       ")), 22);
    lblProgressTitle->setGeometry(14, 310, 172, 18);
    pbProgress->setGeometry(14, 332, 130, 14);
    lblProgressValue->setGeometry(150, 329, 44, 20);

    imgViewRpt->setGeometry(25, 364, 150, 36);
    lblViewRpt->setGeometry(25, 364, 150, 36);
    // Stacks the side buttons downward from y = 414 and returns the y below the last one; the
    // update icon and label go there.
    const int y = PlaceSideButtons({{imgModule, imgModuleIcon, lblModule}, {imgHisRpt, imgHisRptIcon, lblHisRpt},
                                    {imgOtherSet, imgOtherSetIcon, lblOtherSet}, {imgCwbb, imgCwbbIcon, lblCwbb},
                                    {imgClose, nullptr, lblClose}},
                                   414);
    imgUpdate->setGeometry(64, y + 6, 16, 16);
    lblUpdate->setGeometry(86, y + 2, 80, 24);
    // The bottom picture is pinned to the last 40 px of the panel, whatever the height.
    imgBottom->setGeometry(0, h - 40, kLeftWidth, 40);

    placeTitleStrip(kLeftWidth, kTipHeight);
}

void TfrmSdsHSNav::resizeEvent(QResizeEvent* e)
{
    TfrmBase::resizeEvent(e);
    // The left panel is laid out before CalcButtonPos, which reads the current width and height
    // for the frame.
    layoutLeftPanel();
    CalcButtonPos();
}

void TfrmSdsHSNav::FormShow()
{
    TfrmBase::FormShow();
    raise();
}

void TfrmSdsHSNav::ReLoadForm()
{
    TfrmBase::ReLoadForm();
    // Buttons are rebuilt before CalcButtonPos, because the layout only counts buttons that are
    // visible.
    InitLabelButtons();
    CalcButtonPos();
    ShowSdsSQ();
    ShowSdsZt();
    CalcItemOverCount();
}

void TfrmSdsHSNav::InitLabelButtons()
{
    Model.InitLabelButtons();
    for (int tile = 0; tile < kNavTileCount; ++tile) {
        for (const NavItem& item : Model.tileItems(tile)) {
            // A reference into the hash: for a new code this inserts a null entry, which is then
            // filled. Buttons are created once per code and reused by later loads.
            TLabelButton*& b = buttons_[item.code];
            if (!b) {
                b = new TLabelButton(this);
                b->setObjectName(QStringLiteral("lbtn") + NavItemKey(item.code));
                connect(b, &TLabelButton::Click, this, [this, b] {
                    // The click is handled later through the event queue, so rptClick runs after
                    // the button has finished processing its own click.
                    QMetaObject::invokeMethod(this, [this, b] { rptClick(b); }, Qt::QueuedConnection);
                });
            }
            b->setVisible(item.visible);
            b->setCaption(item.caption);
            // Width 116 minus the 20 px icon width set below, i.e. 96 px for the caption.
            b->setLabelFont(buttonFont(item.caption, 116 - 20));
            // Tag records the state, 1 for done and 0 for open, matching the picture index chosen
            // on the next line.
            b->setProperty("Tag", item.done ? 1 : 0);
            b->LoadBitmap(ilItem[item.done ? 1 : 0]);
            b->IconMode = TIconMode::imLeftVCenter;
            b->setIconWidth(20);
            b->IconDrawStyle = TIconDrawStyle::idsRectangle;
            b->Diameter = 10;
            b->UseSelfDraw = false;
            // Value holds the item code; rptClick takes its first two characters to choose the
            // command.
            b->Value = item.code;
            b->setColor(Qt::white);
            b->setTransparent(true);
            b->setWordWrap(true);
            // Called after setVisible, because createItemValue reads the button's visibility to
            // show or hide the value widgets.
            createItemValue(b, item);
        }
    }
}

void TfrmSdsHSNav::freeItemValue(const QString& key)
{
    // Four prefixes and three suffixes give twelve possible names. Names without a widget yield
    // null, and deleting null does nothing.
    for (const char* prefix : {"imgMItem", "lblmmy", "lbliv", "lblflag"})
        for (const QString& suffix : {QString(), QStringLiteral("_FB3_1"), QStringLiteral("_FB3_2")})
            delete findChild<QWidget*>(QString::fromLatin1(prefix) + key + suffix, Qt::FindDirectChildrenOnly);
}

void TfrmSdsHSNav::createItemValue(TLabelButton* b, const NavItem& item)
{
    const QString key = NavItemKey(item.code);
    // An item without a value loses any value widgets left from an earlier load.
    if (!item.value) {
        freeItemValue(key);
        return;
    }
    const NavItemValue& v = *item.value;
    // Finds or creates, by object name, a background picture, a currency label, an amount label
    // and an optional flag label. The names must match those used by CalcButtonPos and
    // freeItemValue.
    auto set = [&](const QString& suffix, const QString& amount, const QString& flag, const QColor& flagColour) {
        auto* img = findChild<TXkImage*>(QStringLiteral("imgMItem") + key + suffix, Qt::FindDirectChildrenOnly);
        if (!img) {
            img = new TXkImage(this);
            img->setObjectName(QStringLiteral("imgMItem") + key + suffix);
            img->Stretch = true;
            LoadXkImage(img, QStringLiteral("hsqj_sjbg"), QStringLiteral("hsqj_sjbg"));
        }
        auto label = [&](const QString& name, const QColor& colour, int px) {
            auto* l = findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
            if (!l) {
                l = MakeNavLabel(this, QString(), px, false, colour, "");
                l->setObjectName(name);
            }
            return l;
        };
        QLabel* yuan = label(QStringLiteral("lblmmy") + key + suffix, kNavBrown, 11);
        yuan->setText(QStringLiteral("￥"));
        yuan->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QLabel* value = label(QStringLiteral("lbliv") + key + suffix, kNavBrown, 11);
        value->setText(amount);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QList<QWidget*> parts{img, yuan, value};
        if (!flag.isEmpty()) {
            QLabel* f = label(QStringLiteral("lblflag") + key + suffix, flagColour, 11);
            f->setText(flag);
            f->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            parts << f;
        }
        for (QWidget* w : parts) {
            // Value widgets show only when the value is visible and the button is visible within
            // this form.
            w->setVisible(v.visible && b->isVisibleTo(this));
            w->raise();
        }
    };
    const QString first = v.first.toFixed();
    // Codes starting with "03" get an increase row and, if hasSecond, a decrease row, with the
    // _FB3_1 and _FB3_2 suffixes. Other items get one unflagged row.
    if (!item.code.startsWith(QLatin1String("03"))) {
        set(QString(), first, QString(), QColor());
        return;
    }
    set(QStringLiteral("_FB3_1"), first, QStringLiteral("增"), kNavIncrease);
    if (v.hasSecond)
        set(QStringLiteral("_FB3_2"), v.second.toFixed(), QStringLiteral("减"), kNavDecrease);
}

void TfrmSdsHSNav::CalcButtonPos()
{
    NavLayoutInput in;
    in.left = kLeftWidth;
    in.width = width() - kLeftWidth;
    in.height = height();
    in.tipHeight = kTipHeight;
    in.stripWidth = kStripWidth;
    // The line height of the 12 px item font, passed to the layout calculation.
    in.textHeight = QFontMetrics(UiFontPx(12)).height();
    for (int tile = 0; tile < kNavTileCount; ++tile) {
        in.captionHeight[tile] = lblRpt[tile]->sizeHint().height();
        in.showNum[tile] = Model.ItemShowNum(tile);
        for (const NavItem& item : Model.tileItems(tile)) {
            TLabelButton* b = buttons_.value(item.code);
            if (b && b->isVisibleTo(this))
                in.visible[tile] << NavLayoutInput::Button{item.value.has_value(), item.value && item.value->hasSecond};
        }
    }
    const NavLayout out = CalcNavLayout(in);
    // Each line rect loses one pixel of thickness: height for the horizontal lines, width for the
    // vertical ones. For example, a 2 px tall rect becomes 1 px.
    rzlnH1->setGeometry(out.lineH1.adjusted(0, 0, 0, -1));
    rzlnH2->setGeometry(out.lineH2.adjusted(0, 0, 0, -1));
    rzlnH3->setGeometry(out.lineH3.adjusted(0, 0, 0, -1));
    rzlnV1->setGeometry(out.lineV1.adjusted(0, 0, -1, 0));
    rzlnV2->setGeometry(out.lineV2.adjusted(0, 0, -1, 0));

    const QString notice = QStringLiteral("lblNothing%1_%2");
    for (int tile = 0; tile < kNavTileCount; ++tile) {
        const NavTileRects& t = out.tiles[tile];
        imgbgRpt[tile]->setGeometry(t.strip);
        lblRpt[tile]->move(t.caption);
        lblRpt[tile]->raise();
        // k counts only visible buttons, as when in.visible was built, so t.buttons[k] and
        // t.values[k] refer to the same item.
        int k = 0;
        for (const NavItem& item : Model.tileItems(tile)) {
            TLabelButton* b = buttons_.value(item.code);
            if (!b || !b->isVisibleTo(this))
                continue;
            b->setGeometry(t.buttons[k]);
            b->raise();
            const NavValueRects& v = t.values[k];
            const QString key = NavItemKey(item.code);
            auto place = [this](const QString& name, const QRect& r) {
                // Rects that are null and widgets that do not exist are skipped.
                if (QWidget* w = findChild<QWidget*>(name, Qt::FindDirectChildrenOnly); w && !r.isNull()) {
                    w->setGeometry(r);
                    w->raise();
                }
            };
            // Placement chooses the suffixed names by tile index 3, while createItemValue chooses
            // them by the code prefix "03". The names only meet when both refer to the same items.
            if (tile == 3) {
                place(QStringLiteral("imgMItem") + key + QStringLiteral("_FB3_1"), v.image);
                place(QStringLiteral("lblmmy") + key + QStringLiteral("_FB3_1"), v.yuan);
                place(QStringLiteral("lblflag") + key + QStringLiteral("_FB3_1"), v.flag);
                place(QStringLiteral("lbliv") + key + QStringLiteral("_FB3_1"), v.value);
                place(QStringLiteral("imgMItem") + key + QStringLiteral("_FB3_2"), v.image2);
                place(QStringLiteral("lblmmy") + key + QStringLiteral("_FB3_2"), v.yuan2);
                place(QStringLiteral("lblflag") + key + QStringLiteral("_FB3_2"), v.flag2);
                place(QStringLiteral("lbliv") + key + QStringLiteral("_FB3_2"), v.value2);
            } else {
                place(QStringLiteral("imgMItem") + key, v.image);
                place(QStringLiteral("lblmmy") + key, v.yuan);
                place(QStringLiteral("lbliv") + key, v.value);
            }
            ++k;
        }

        // The notice panel of an empty tile.
        const QString tileNo = QStringLiteral("%1").arg(tile, 2, 10, QLatin1Char('0'));
        const QString imageName = QStringLiteral("imgNothing") + tileNo;
        // A tile that needs no notice has its picture and three labels deleted; they are recreated
        // if the notice is needed again.
        if (!t.notice.shown) {
            delete findChild<QWidget*>(imageName, Qt::FindDirectChildrenOnly);
            for (int i = 0; i < 3; ++i)
                delete findChild<QWidget*>(notice.arg(tileNo).arg(i), Qt::FindDirectChildrenOnly);
            continue;
        }
        auto* img = findChild<TImage*>(imageName, Qt::FindDirectChildrenOnly);
        if (!img) {
            img = new TImage(this);
            img->setObjectName(imageName);
            img->Stretch = true;
            LoadPngImage(img, QStringLiteral("sds_nothing"));
        }
        img->setGeometry(t.notice.image);
        img->show();
        img->raise();
        const QVector<sds::NavLabel> texts = TileNoticeLabels(tile);
        const QRect rects[3] = {t.notice.title, t.notice.text, t.notice.hint};
        for (int i = 0; i < texts.size(); ++i) {
            auto* l = findChild<QLabel*>(texts[i].name, Qt::FindDirectChildrenOnly);
            if (!l) {
                // The first notice label, the title, is bold; all are grey, wrapped and top-left
                // aligned.
                l = MakeNavLabel(this, texts[i].text, 12, i == 0, kNavGrey, "");
                l->setObjectName(texts[i].name);
                l->setWordWrap(true);
                l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            }
            l->setGeometry(rects[i]);
            l->show();
            l->raise();
        }
    }
}

void TfrmSdsHSNav::ShowSdsSQ()
{
    // The period text is built from the current return year, then the switches are re-placed to
    // fit the new text.
    lblSQ->setText(NavPeriodText(CurRtnsYear()));
    placeSwitches();
}

void TfrmSdsHSNav::ShowSdsZt()
{
    const QString name = CurrentAccountSetName();
    lblZT->setText(NavAccountSetText(name));
    // The label text comes from NavAccountSetText; the tooltip keeps the full account-set name.
    lblZT->setToolTip(name);
    placeSwitches();
}

void TfrmSdsHSNav::setFigure(int channel, const QString& text)
{
    // Profit and taxable income each map to their own label, and any other channel maps to the
    // payable label. repaint draws at once, because steps arrive while a worker is waiting.
    QLabel* l = channel == chProfit ? lblTotalProfit : channel == chTaxable ? lblTaxAbleIncome : lblPayableAmount;
    l->setText(text);
    l->repaint();
}

void TfrmSdsHSNav::ShowSdsTaxValue(int aThread)
{
    const TaxFigures f = ReadTaxFigures();
    // When aThread is 1, each figure counts from its label's current text to its value rounded to
    // two places, in its own worker.
    if (aThread == 1) {
        const std::tuple<int, int, QLabel*, Money> figures[] = {
            {chProfit, msg::NavProfit, lblTotalProfit, f.profit},
            {chTaxable, msg::NavTaxable, lblTaxAbleIncome, f.taxableIncome},
            {chPayable, msg::NavPayable, lblPayableAmount, f.payable},
        };
        for (const auto& [channel, message, label, value] : figures) {
            // The generation is incremented before it is handed to the worker, so only this
            // worker's messages match generation_ in handleMessage.
            auto* w = new TLabelShowThread(message, label->text(), round2(value), ++generation_[channel]);
            startAnimation(w, channel);
        }
        return;
    }
    // Bumping the generation makes steps still arriving from an older worker fail the check in
    // handleMessage.
    for (int c : {chProfit, chTaxable, chPayable})
        ++generation_[c]; // a running count must not overwrite the figure
    const NavFigureTexts t = FigureTexts(f);
    setFigure(chProfit, t.profit);
    setFigure(chTaxable, t.taxableIncome);
    setFigure(chPayable, t.payable);
}

void TfrmSdsHSNav::ShowSdsWorkNote(int aThread)
{
    const WorkNote n = ReadWorkNote();
    lblLastItem->setText(n.lastItemName);
    lblLastItem->setToolTip(n.lastItemName);
    for (QLabel* l : {lblLastItemName, lblLastItem, lblNotOver, lblRemainItemCount})
        l->show();
    lblRemainItemCount->raise();
    if (aThread == 1) {
        // The bar animates from its current value towards the over/total completion.
        startAnimation(new TProgressThread(pbProgress->value(), n.total, n.over, ++generation_[chBar]), chBar);
        return;
    }
    ++generation_[chBar];
    const NavWorkNoteTexts t = WorkNoteTexts(n);
    pbProgress->setValue(t.percent);
    lblProgressValue->setText(t.progress);
    lblRemainItemCount->setText(t.remain);
}

void TfrmSdsHSNav::startAnimation(TNavAnimation* worker, int channel)
{
    // A newer animation of the same control supersedes the running one.
    for (const QPointer<TNavAnimation>& w : std::as_const(workers_))
        if (w && w->property("channel").toInt() == channel)
            w->cancel();
    worker->setProperty("channel", channel);
    // BlockingQueuedConnection makes the worker wait until the GUI thread has run this slot. That
    // keeps the worker's text alive while its address travels in wparam.
    connect(worker, &TNavAnimation::Step, this, [this](int message, int number, const QString& text, int generation) {
        // For the three figure messages wparam carries the address of the text; for the others it
        // carries the number. lparam carries the generation.
        TWinMessageEvent ev(message, message >= msg::NavProfit && message <= msg::NavPayable
                                         ? reinterpret_cast<qint64>(&text) : qint64(number), generation);
        // sendEvent delivers the event directly to event() on the GUI thread; it is not queued.
        QCoreApplication::sendEvent(this, &ev);
    }, Qt::BlockingQueuedConnection);
    // Drops the finished worker from the list and schedules its deletion. Null entries left by
    // workers deleted elsewhere are also removed.
    connect(worker, &QThread::finished, this, [this, w = QPointer<TNavAnimation>(worker)] {
        workers_.removeAll(w);
        if (w)
            w->deleteLater();
        workers_.removeAll(QPointer<TNavAnimation>());
    });
    workers_ << worker;
    worker->start();
}

void TfrmSdsHSNav::stopAnimations()
{
    // Iterates over a copy. All workers are cancelled and disconnected first, so none can start
    // another step to this form, and only then joined.
    const auto workers = workers_;
    for (const QPointer<TNavAnimation>& w : workers)
        if (w) {
            w->cancel();
            disconnect(w, nullptr, this, nullptr);
        }
    for (const QPointer<TNavAnimation>& w : workers) {
        if (!w)
            continue;
        // A worker may be waiting for a step it sent before it was stopped.
        while (!w->wait(5))
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        // The thread has finished and is disconnected, so it is deleted directly rather than
        // through deleteLater.
        delete w.data();
    }
    workers_.clear();
}

int TfrmSdsHSNav::runningAnimations() const
{
    int n = 0;
    for (const QPointer<TNavAnimation>& w : workers_)
        n += w && !w->isFinished() ? 1 : 0;
    return n;
}

bool TfrmSdsHSNav::event(QEvent* e)
{
    if (e->type() == TWinMessageEvent::EventType) {
        auto* m = static_cast<TWinMessageEvent*>(e);
        // An exception from a message is logged and swallowed; the event still counts as handled.
        try {
            handleMessage(m->message(), m->wParam(), m->lParam());
        } catch (const std::exception& ex) {
            DebugLog(QStringLiteral("navigator message %1: %2").arg(m->message()).arg(QString::fromUtf8(ex.what())));
        }
        return true;
    }
    return TfrmBase::event(e);
}

void TfrmSdsHSNav::handleMessage(int message, qint64 wparam, qint64 lparam)
{
    // A step is applied only if its generation equals the current one for its channel.
    auto current = [&](int channel) { return lparam == generation_[channel]; };
    switch (message) {
    case msg::NavRefresh:
        // For NavRefresh, wparam is the animate flag: 1 animates, any other value sets the values
        // directly.
        ShowSdsTaxValue(int(wparam));
        ShowSdsWorkNote(int(wparam));
        break;
    case msg::NavClear:
        // Clearing invalidates every channel, so no running animation can refill what is cleared
        // here.
        for (int& g : generation_)
            ++g;
        for (QLabel* l : {lblTotalProfit, lblTaxAbleIncome, lblPayableAmount, lblLastItem, lblRemainItemCount})
            l->clear();
        pbProgress->setValue(0);
        lblProgressValue->setText(QStringLiteral("0%"));
        repaint();
        break;
    case msg::NavBarPercent:
        if (current(chBar)) {
            pbProgress->setValue(int(wparam));
            pbProgress->repaint();
        }
        break;
    case msg::NavPercentText:
        if (current(chBar)) {
            lblProgressValue->setText(QString::number(wparam) + QLatin1Char('%'));
            lblProgressValue->repaint();
        }
        break;
    case msg::NavOpenCount:
        if (current(chBar)) {
            lblRemainItemCount->setText(QString::number(wparam));
            lblRemainItemCount->repaint();
        }
        break;
    case msg::NavProfit:
    case msg::NavTaxable:
    case msg::NavPayable: {
        // Relies on NavProfit, NavTaxable and NavPayable being consecutive, in the order chProfit,
        // chTaxable, chPayable. For example, NavTaxable gives 1, which is chTaxable.
        const int channel = message - msg::NavProfit;
        // The text belongs to the sender while the message is handled: copied here.
        if (current(channel))
            setFigure(channel, QString(*reinterpret_cast<const QString*>(wparam)));
        break;
    }
    default:
        break;
    }
}

void TfrmSdsHSNav::tmr1Timer()
{
    // Stopping first makes the timer fire once.
    tmr1->stop();
    Busy busy(this);
    int animate = 0;
    switch (FirstOpenFill()) {
    case NavFill::AutoFill: {
        NavShade shade(this);
        // The fill dialog is modal, owned by the host main window and shown under a shade; it is
        // deleted explicitly once closed.
        QPointer<TfrmSdsAutoFill> dialog = new TfrmSdsAutoFill(TfrmBase::HostMainWindow());
        dialog->InitThread();
        dialog->ShowModal();
        delete dialog.data();
        animate = 1;
        break;
    }
    case NavFill::Modules:
        if (!InitReturnWithoutLedger())
            MsgWarning(QStringLiteral("提示"), QString::fromUtf16(kAutoFillFailedMessage));
        break;
    case NavFill::None:
    case NavFill::Ledger:
        break;
    }
    // When endBusy reports true, the reload and refresh are skipped.
    if (endBusy())
        return;
    ReLoadForm();
    // Only the auto-fill path asks for the animated refresh.
    NotifyNavRefresh(animate);
}

void TfrmSdsHSNav::stopWork()
{
    TfrmNavBase::stopWork();
    // Animations are stopped after the base class has stopped its own work.
    stopAnimations();
}

void TfrmSdsHSNav::rptClick(TLabelButton* button)
{
    if (!button)
        return;
    // The first two characters of the item code select the host command; no command means the
    // click does nothing.
    const QString command = NavItemCommand(button->Value.left(2));
    if (command.isEmpty())
        return;
    // The full item code is stored in the session before the command is sent.
    SetSessText(QString::fromLatin1(sv::ItemCode), button->Value);
    SendHostCommand(command);
}

void TfrmSdsHSNav::imgModuleClick()
{
    Busy busy(this);
    // The form is reloaded and refreshed with animation only when the module dialog returns true
    // and endBusy does not report true.
    const bool ok = ShowSdsTaxModule(this);
    if (endBusy())
        return;
    if (ok) {
        ReLoadForm();
        NotifyNavRefresh(1);
    }
}

void TfrmSdsHSNav::imgCloseClick()
{
    SendHostCommand(QStringLiteral("cmd:close"));
}

bool TfrmSdsHSNav::eventFilter(QObject* watched, QEvent* e)
{
    // "生成申报表" moves its caption while the left button is down.
    if ((watched == imgViewRpt || watched == lblViewRpt) &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // The same rect as in layoutLeftPanel: a press shifts the caption by one pixel right and
        // down, a release puts it back. Both places must change together.
        const QRect home(25, 364, 150, 36);
        lblViewRpt->setGeometry(e->type() == QEvent::MouseButtonPress ? home.translated(1, 1) : home);
    }
    return TfrmBase::eventFilter(watched, e);
}

} // namespace sds
