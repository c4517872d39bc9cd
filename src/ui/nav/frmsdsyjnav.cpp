/*
 * Builds and runs the prepayment navigator. The constructor creates the title strip, the left
 * panel and the two large buttons, wires their hover and click handling, and starts the one-shot
 * timer. When the timer fires, tmr1Timer fills from the ledger if the first-open check asks for
 * it, then reloads the form. ReLoadForm refreshes the period text, the account-set text and the
 * three figures. layoutForm works out every position from the form's current size on each resize.
 * Clicks either become host commands or open the shared report display.
 */
#include "ui/nav/frmsdsyjnav.h"

#include "host/messagebox.h"
#include "host/sessvar.h"
#include "nav/hsnav.h"
#include "nav/navopen.h"
#include "nav/tiles.h"
#include "nav/yjnav.h"
#include "ui/base/hostcommand.h"
#include "ui/base/image.h"
#include "ui/base/xkimage.h"
#include "ui/nav/navcommon.h"

#include <QLabel>
#include <QTimer>

namespace sds {

namespace {
// Width of the left panel. The tip strip, the title strip and the centring of the two big buttons
// all start at this x.
constexpr int kLeftWidth = 200;
// Height of the tip strip at the top. The button row is centred in the height below it.
constexpr int kTipHeight = 50;
} // namespace

TfrmSdsYJNav::TfrmSdsYJNav(QWidget* owner)
    : TfrmNavBase(owner)
{
    setObjectName(QStringLiteral("frmSdsYJNav"));
    setWindowTitle(QStringLiteral("所得税预缴"));

    pnlTip = new QWidget(this);
    pnlTip->setObjectName(QStringLiteral("pnlTip"));
    pnlTip->setStyleSheet(QStringLiteral("#pnlTip { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfeff, "
                                         "stop:1 #eef4fa); border-bottom: 1px solid #c9d8e8; }"));
    createTitleStrip(QStringLiteral("预缴纳税申报"), QStringLiteral("所属期间："));
    imgData = picture("imgData");
    lblData = MakeNavLabel(this, QStringLiteral("预缴数据"), 16, true, Qt::white, "lblData");
    imgArrow = image("imgArrow");
    imgRpt = picture("imgRpt");
    lblRpt = MakeNavLabel(this, QStringLiteral("纳税预缴申报表"), 16, true, Qt::white, "lblRpt");
    for (QLabel* l : {lblData, lblRpt})
        l->setAlignment(Qt::AlignCenter);

    // Created before createLeftPanel so that the panel's labels, being later siblings, stack above
    // this background picture.
    imgLeft = image("imgLeft");
    createLeftPanel(QStringLiteral("所得税预缴"), QStringLiteral(" 利润总额："), QStringLiteral(" 应纳所得税额："),
                    QStringLiteral("本期实际应补(退)所得税额："));
    imgReturn = picture("imgReturn");
    lblClose->raise(); // the caption over its picture
    // The return button has no label of its own. It uses the shared lblClose as its caption, and
    // NavHover queues the click until the release event is done.
    new NavHover(imgReturn, nullptr, lblClose, [this] { imgReturnClick(); });
    new NavHover(imgData, nullptr, lblData, [this] { imgDataClick(); });
    new NavHover(imgRpt, nullptr, lblRpt, [this] { imgRptClick(); });
    // tmr1 is single-shot at 100 ms (set in the base). The first fill therefore runs from the
    // event loop after construction, not inside the constructor.
    tmr1->start();
}

void TfrmSdsYJNav::loadImages()
{
    loadSharedImages();
    LoadXkImage(imgData, QStringLiteral("sds_anniu01"), QStringLiteral("sds_anniu01over"));
    LoadPngImage(imgArrow, QStringLiteral("sds_ji_arrow"));
    LoadXkImage(imgRpt, QStringLiteral("sds_anniu02"), QStringLiteral("sds_anniu02over"));
    LoadPngImage(imgLeft, QStringLiteral("sds_left_bg"));
    LoadXkImage(imgReturn, QStringLiteral("hsqj_an"), QStringLiteral("hsqj_an_over"));
}

void TfrmSdsYJNav::layoutForm()
{
    const int w = width();
    const int h = height();
    imgLeft->setGeometry(0, 0, kLeftWidth, h);
    placeFigures();
    // Four side buttons, 40 px apart from y=224, return y=384. The update icon then sits at 390
    // and its label at 386.
    const int y = PlaceSideButtons({{imgHisRpt, imgHisRptIcon, lblHisRpt}, {imgOtherSet, imgOtherSetIcon, lblOtherSet},
                                    {imgCwbb, imgCwbbIcon, lblCwbb}, {imgReturn, nullptr, lblClose}},
                                   224);
    imgUpdate->setGeometry(64, y + 6, 16, 16);
    lblUpdate->setGeometry(86, y + 2, 80, 24);
    imgBottom->setGeometry(0, h - 40, kLeftWidth, 40);
    pnlTip->setGeometry(kLeftWidth, 0, w - kLeftWidth, kTipHeight);
    placeTitleStrip(kLeftWidth, kTipHeight);

    // The two big buttons with the arrow between them, centred in the frame;
    // the captions right of the pictures' icons.
    const int mid = kLeftWidth + (w - kLeftWidth) / 2;
    // Worked example at the default size 1180x700: mid = 200 + 980/2 = 690 and top = 50 + 650/2 -
    // 35 = 340. imgData spans x 470..650, the arrow 670..710 and imgRpt 730..910. Each caption
    // starts 56 px into its picture.
    const int top = kTipHeight + (h - kTipHeight) / 2 - 35;
    imgData->setGeometry(mid - 40 - 180, top, 180, 70);
    imgArrow->setGeometry(mid - 20, top + 25, 40, 20);
    imgRpt->setGeometry(mid + 40, top, 180, 70);
    lblData->setGeometry(imgData->x() + 56, top, 120, 70);
    lblRpt->setGeometry(imgRpt->x() + 56, top, 120, 70);
    CalcButtonPos();
}

void TfrmSdsYJNav::resizeEvent(QResizeEvent* e)
{
    TfrmBase::resizeEvent(e);
    layoutForm();
}

void TfrmSdsYJNav::FormShow()
{
    TfrmBase::FormShow();
    // The pictures are loaded on every show, before the reload that fills the texts.
    loadImages();
    ReLoadForm();
}

void TfrmSdsYJNav::FormActivate()
{
    TfrmBase::FormActivate();
    SendHostCommand(QStringLiteral("cmd:Caption-所得税预缴"));
}

void TfrmSdsYJNav::ReLoadForm()
{
    // The base reload runs first, then this form's texts and figures are set over it.
    TfrmBase::ReLoadForm();
    ShowSQAndZt();
    // The three figures come from the store through ReadYjFigures and are shown formatted by
    // toFixed.
    const YjFigures f = ReadYjFigures();
    lblTotalProfit->setText(f.profit.toFixed());
    lblTaxAbleIncome->setText(f.taxDue.toFixed());
    lblPayableAmount->setText(f.payable.toFixed());
}

void TfrmSdsYJNav::ShowSQAndZt()
{
    lblSQ->setText(YjPeriodText(CurRtnsTypeID(), CurRtnsYear(), CurRtnsPeriod(), lblSQ->text()));
    const QString name = CurrentAccountSetName();
    lblZT->setText(NavAccountSetText(name));
    lblZT->setToolTip(name);
    // The new texts change the label widths. PlaceSwitches sizes each label to its text, so the
    // switches must be placed again here.
    placeSwitches();
}

void TfrmSdsYJNav::tmr1Timer()
{
    tmr1->stop();
    // Only the ledger kind of first-open fill runs here. A failed fill shows its message as a
    // warning, and the reload below still runs, so the figures show what the store holds.
    if (FirstOpenFill() == NavFill::Ledger) {
        const YjLedgerFillResult r = YjLedgerFill();
        if (!r.ok)
            MsgWarning(QStringLiteral("提示"), r.message);
    }
    ReLoadForm();
}

void TfrmSdsYJNav::imgDataClick()
{
    // The prepayment data form is opened by the host, not by this form.
    SendHostCommand(QString::fromLatin1(kYjDataCommand));
}

void TfrmSdsYJNav::imgRptClick()
{
    showReport();
}

void TfrmSdsYJNav::imgReturnClick()
{
    // Closing goes through the host command, not through close().
    SendHostCommand(QStringLiteral("cmd:close"));
}

} // namespace sds
