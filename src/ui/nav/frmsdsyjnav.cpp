#include "ui/nav/frmsdsyjnav.h"

#include "engine/completion.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "nav/hsnav.h"
#include "nav/navopen.h"
#include "nav/yjnav.h"
#include "ui/base/hostcommand.h"
#include "ui/base/image.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"
#include "ui/dialogs/dialogs.h"
#include "ui/nav/navcommon.h"

#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace sds {

namespace {
constexpr int kLeftWidth = 200;
constexpr int kTipHeight = 50;
} // namespace

TfrmSdsYJNav::TfrmSdsYJNav(QWidget* owner)
    : TfrmNavBase(owner)
{
    setObjectName(QStringLiteral("frmSdsYJNav"));
    setWindowTitle(QStringLiteral("所得税预缴"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(1180, 700);

    auto image = [this](const char* name) {
        auto* i = new TImage(this);
        i->setObjectName(QString::fromLatin1(name));
        i->Stretch = true;
        return i;
    };
    auto xk = [this](const char* name) {
        auto* i = new TXkImage(this);
        i->setObjectName(QString::fromLatin1(name));
        i->Stretch = true;
        return i;
    };
    const QColor text(0x1f, 0x2d, 0x3d);

    pnlTip = new QWidget(this);
    pnlTip->setObjectName(QStringLiteral("pnlTip"));
    pnlTip->setStyleSheet(QStringLiteral("#pnlTip { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfeff, "
                                         "stop:1 #eef4fa); border-bottom: 1px solid #c9d8e8; }"));
    lblTipTitle = MakeNavLabel(this, QStringLiteral("预缴纳税申报"), 15, true, QColor(0x1f, 0x4e, 0x7d), "lblTipTitle");
    lblZTTitle = MakeNavLabel(this, QStringLiteral("账套："), 12, false, text, "lblZTTitle");
    lblZT = MakeNavLabel(this, QString(), 12, true, kNavBrown, "lblZT");
    imgZT = xk("imgZT");
    imgZT->Stretch = false;
    imgZT->Center = true;
    lblSQTitle = MakeNavLabel(this, QStringLiteral("所属期间："), 12, false, text, "lblSQTitle");
    lblSQ = MakeNavLabel(this, QString(), 12, true, kNavBrown, "lblSQ");
    imgSQ = xk("imgSQ");
    imgSQ->Stretch = false;
    imgSQ->Center = true;

    imgData = xk("imgData");
    lblData = MakeNavLabel(this, QStringLiteral("预缴数据"), 16, true, Qt::white, "lblData");
    imgArrow = image("imgArrow");
    imgRpt = xk("imgRpt");
    lblRpt = MakeNavLabel(this, QStringLiteral("纳税预缴申报表"), 16, true, Qt::white, "lblRpt");

    imgLeft = image("imgLeft");
    lblNavTitle = MakeNavLabel(this, QStringLiteral("所得税预缴"), 16, true, QColor(0x1f, 0x4e, 0x7d), "lblNavTitle");
    imgTaxDataBg = image("imgTaxDataBg");
    lblTotalProfitTitle = MakeNavLabel(this, QStringLiteral(" 利润总额："), 12, false, text, "lblTotalProfitTitle");
    lblTotalProfit = MakeNavLabel(this, QString(), 16, true, kNavBrown, "lblTotalProfit");
    lblTaxAbleIncomeTitle = MakeNavLabel(this, QStringLiteral(" 应纳所得税额："), 12, false, text, "lblTaxAbleIncomeTitle");
    lblTaxAbleIncome = MakeNavLabel(this, QString(), 16, true, kNavBrown, "lblTaxAbleIncome");
    lblPayableAmountTitle = MakeNavLabel(this, QStringLiteral("本期实际应补(退)所得税额："), 12, false, text, "lblPayableAmountTitle");
    lblPayableAmount = MakeNavLabel(this, QString(), 16, true, kNavBrown, "lblPayableAmount");
    for (QLabel* l : {lblTotalProfit, lblTaxAbleIncome, lblPayableAmount})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    imgHisRpt = xk("imgHisRpt");
    imgHisRptIcon = image("imgHisRptIcon");
    lblHisRpt = MakeNavLabel(this, QStringLiteral("历史报表"), 12, false, text, "lblHisRpt");
    imgOtherSet = xk("imgOtherSet");
    imgOtherSetIcon = image("imgOtherSetIcon");
    lblOtherSet = MakeNavLabel(this, QStringLiteral("其他功能"), 12, false, text, "lblOtherSet");
    imgCwbb = xk("imgCwbb");
    imgCwbbIcon = image("imgCwbbIcon");
    lblCwbb = MakeNavLabel(this, QStringLiteral("财务报表"), 12, false, text, "lblCwbb");
    imgReturn = xk("imgReturn");
    lblClose = MakeNavLabel(this, QStringLiteral("关   闭"), 12, false, text, "lblClose");
    imgUpdate = image("imgUpdate");
    lblUpdate = MakeNavLabel(this, QStringLiteral("在线升级"), 12, false, QColor(0x2f, 0x6f, 0xb0), "lblUpdate");
    imgBottom = image("imgBottom");
    pmOtherSet = BuildOtherSetMenu(this, false);

    new NavHover(imgHisRpt, imgHisRptIcon, lblHisRpt, [this] { imgHisRptClick(); });
    new NavHover(imgOtherSet, imgOtherSetIcon, lblOtherSet, [this] { imgOtherSetClick(); });
    new NavHover(imgCwbb, imgCwbbIcon, lblCwbb, [this] { imgCwbbClick(); });
    new NavHover(imgReturn, nullptr, lblClose, [this] { imgReturnClick(); });
    new NavHover(imgUpdate, lblUpdate, [this] { imgUpdateClick(); }, true);
    new NavHover(imgData, nullptr, lblData, [this] { imgDataClick(); });
    new NavHover(imgRpt, nullptr, lblRpt, [this] { imgRptClick(); });
    new NavHover(imgSQ, nullptr, lblSQ, [this] { imgSQClick(); });
    new NavHover(imgZT, nullptr, lblZT, [this] { imgZTClick(); });
    for (QLabel* l : {lblData, lblRpt})
        l->setAlignment(Qt::AlignCenter);

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(100);
    tmr1->setSingleShot(true);
    connect(tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });
    tmr1->start();
}

void TfrmSdsYJNav::loadImages()
{
    LoadXkImage(imgData, QStringLiteral("sds_anniu01"), QStringLiteral("sds_anniu01over"));
    LoadPngImage(imgArrow, QStringLiteral("sds_ji_arrow"));
    LoadXkImage(imgRpt, QStringLiteral("sds_anniu02"), QStringLiteral("sds_anniu02over"));
    LoadPngImage(imgLeft, QStringLiteral("sds_left_bg"));
    LoadPngImage(imgTaxDataBg, QStringLiteral("hsqj_sz"));
    for (TXkImage* b : {imgHisRpt, imgOtherSet, imgCwbb, imgReturn})
        LoadXkImage(b, QStringLiteral("hsqj_an"), QStringLiteral("hsqj_an_over"));
    LoadPngImage(imgHisRptIcon, QStringLiteral("icon13"));
    LoadPngImage(imgOtherSetIcon, QStringLiteral("icon14"));
    LoadPngImage(imgCwbbIcon, QStringLiteral("icon18"));
    LoadPngImage(imgUpdate, QStringLiteral("icon_up"));
    LoadXkImage(imgZT, QStringLiteral("qh_up"), QStringLiteral("qh_down"));
    LoadXkImage(imgSQ, QStringLiteral("qh_up"), QStringLiteral("qh_down"));
    LoadPngImage(imgBottom, QStringLiteral("bottom_bg"));
}

void TfrmSdsYJNav::layoutForm()
{
    const int w = width();
    const int h = height();
    imgLeft->setGeometry(0, 0, kLeftWidth, h);
    lblNavTitle->setGeometry(16, 10, 176, 30);
    imgTaxDataBg->setGeometry(8, 46, 184, 156);
    auto figure = [](QLabel* title, QLabel* value, int y) {
        title->setGeometry(12, y, 178, 18);
        value->setGeometry(16, y + 18, 168, 26);
    };
    figure(lblTotalProfitTitle, lblTotalProfit, 52);
    figure(lblTaxAbleIncomeTitle, lblTaxAbleIncome, 102);
    figure(lblPayableAmountTitle, lblPayableAmount, 152);
    const int y = PlaceSideButtons({{imgHisRpt, imgHisRptIcon, lblHisRpt}, {imgOtherSet, imgOtherSetIcon, lblOtherSet},
                                    {imgCwbb, imgCwbbIcon, lblCwbb}, {imgReturn, nullptr, lblClose}},
                                   224);
    imgUpdate->setGeometry(64, y + 6, 16, 16);
    lblUpdate->setGeometry(86, y + 2, 80, 24);
    imgBottom->setGeometry(0, h - 40, kLeftWidth, 40);

    pnlTip->setGeometry(kLeftWidth, 0, w - kLeftWidth, kTipHeight);
    lblTipTitle->setGeometry(kLeftWidth + 18, 0, 240, kTipHeight);
    PlaceSwitches(w - 16, kTipHeight, lblZTTitle, lblZT, imgZT, lblSQTitle, lblSQ, imgSQ);

    // The two big buttons with the arrow between them, centred in the frame.
    const int mid = kLeftWidth + (w - kLeftWidth) / 2;
    const int top = kTipHeight + (h - kTipHeight) / 2 - 35;
    imgData->setGeometry(mid - 40 - 180, top, 180, 70);
    imgArrow->setGeometry(mid - 20, top + 25, 40, 20);
    imgRpt->setGeometry(mid + 40, top, 180, 70);
    // The captions right of the pictures' icons.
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
    TfrmBase::ReLoadForm();
    ShowSQAndZt();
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
}

void TfrmSdsYJNav::tmr1Timer()
{
    tmr1->stop();
    if (FirstOpenFill() == NavFill::Ledger) {
        const YjLedgerFillResult r = YjLedgerFill();
        if (!r.ok)
            MsgWarning(QStringLiteral("提示"), r.message);
    }
    ReLoadForm();
}

void TfrmSdsYJNav::stopWork()
{
    tmr1->stop();
}

void TfrmSdsYJNav::imgDataClick()
{
    SendHostCommand(QStringLiteral("2014"));
}

void TfrmSdsYJNav::imgRptClick()
{
    SetSessText(QString::fromLatin1(sv::QueryID), SessText(QString::fromLatin1(sv::RtnsID)));
    SendHostCommand(QStringLiteral("2015"));
}

void TfrmSdsYJNav::imgHisRptClick()
{
    Busy busy(this);
    const bool ok = ShowSdsHisRpt(this);
    if (endBusy())
        return;
    if (ok)
        SendHostCommand(QStringLiteral("2015"));
}

void TfrmSdsYJNav::imgOtherSetClick()
{
    Busy busy(this);
    pmOtherSet->exec(imgOtherSet->mapToGlobal(QPoint(imgOtherSet->width(), 0)));
    endBusy();
}

void TfrmSdsYJNav::imgCwbbClick()
{
    ISessVar& s = getSessVar();
    s.SetCurYear(CurRtnsYear());
    s.SetCurMonth(YjLastMonth(CurRtnsTypeID(), CurRtnsPeriod()));
    SetSessText(QString::fromLatin1(sv::TaxType), QStringLiteral("00"));
    SendHostCommand(QStringLiteral("1005"));
    close();
}

void TfrmSdsYJNav::imgReturnClick()
{
    SendHostCommand(QStringLiteral("cmd:close"));
}

void TfrmSdsYJNav::imgUpdateClick()
{
    SendHostCommand(QStringLiteral("cmd:update"));
}

void TfrmSdsYJNav::imgSQClick()
{
    int type = 0;
    {
        Busy busy(this);
        type = SwitchPeriod(this);
        if (endBusy())
            return;
    }
    if (type == 0)
        return;
    if (type != 1)
        tmr1->start();
    else
        close(); // the other kind of return has its own navigator
}

void TfrmSdsYJNav::imgZTClick()
{
    Busy busy(this);
    const bool switched = SwitchAccountSet(this, YjLastMonth(CurRtnsTypeID(), CurRtnsPeriod()), false);
    if (endBusy() || !switched)
        return;
    tmr1->start();
}

} // namespace sds
