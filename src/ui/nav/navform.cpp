/*
 * Base of both navigators. The constructor sets a white background, a default size and the
 * single-shot 100 ms tmr1, which calls the subclass's tmr1Timer. The create helpers build the
 * shared controls and wire them through NavHover, and the place helpers set their geometry. Each
 * command that opens something modal holds a Busy for its length and checks endBusy afterwards.
 * FormClose, arriving while a section runs on a child window, only marks the close as pending and
 * frees the host's slot. endBusy then deletes the form once the outermost section ends.
 */
#include "ui/nav/navform.h"

#include "host/sessvar.h"
#include "nav/yjnav.h"
#include "ui/base/hostcommand.h"
#include "ui/base/image.h"
#include "ui/base/xkimage.h"
#include "ui/check/frmsdscheck.h"
#include "ui/dialogs/dialogs.h"
#include "ui/nav/navcommon.h"

#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace sds {

namespace {
const QColor kText(0x1f, 0x2d, 0x3d);
const QColor kTitle(0x1f, 0x4e, 0x7d);
} // namespace

TfrmNavBase::TfrmNavBase(QWidget* owner)
    : TfrmBase(owner)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(1180, 700);
    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(100);
    tmr1->setSingleShot(true);
    // Dispatched at timeout, when the subclass is fully built, so its override runs. The timer is
    // a child of the form.
    connect(tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });
}

TImage* TfrmNavBase::image(const char* name)
{
    auto* i = new TImage(this);
    i->setObjectName(QString::fromLatin1(name));
    i->Stretch = true;
    return i;
}

TXkImage* TfrmNavBase::picture(const char* name)
{
    auto* i = new TXkImage(this);
    i->setObjectName(QString::fromLatin1(name));
    i->Stretch = true;
    return i;
}

void TfrmNavBase::createTitleStrip(const QString& title, const QString& periodTitle)
{
    lblTipTitle = MakeNavLabel(this, title, 15, true, kTitle, "lblTipTitle");
    lblZTTitle = MakeNavLabel(this, QStringLiteral("账套："), 12, false, kText, "lblZTTitle");
    lblZT = MakeNavLabel(this, QString(), 12, true, kNavBrown, "lblZT");
    imgZT = picture("imgZT");
    lblSQTitle = MakeNavLabel(this, periodTitle, 12, false, kText, "lblSQTitle");
    lblSQ = MakeNavLabel(this, QString(), 12, true, kNavBrown, "lblSQ");
    imgSQ = picture("imgSQ");
    // The switch arrows keep their natural size and are centred, unlike the stretched pictures.
    for (TXkImage* i : {imgZT, imgSQ}) {
        i->Stretch = false;
        i->Center = true;
    }
    // The switches respond over their value labels and arrows, not over their titles.
    new NavHover(imgSQ, nullptr, lblSQ, [this] { imgSQClick(); });
    new NavHover(imgZT, nullptr, lblZT, [this] { imgZTClick(); });
}

void TfrmNavBase::createLeftPanel(const QString& title, const QString& profit, const QString& taxable, const QString& payable)
{
    lblNavTitle = MakeNavLabel(this, title, 16, true, kTitle, "lblNavTitle");
    imgTaxDataBg = image("imgTaxDataBg");
    lblTotalProfitTitle = MakeNavLabel(this, profit, 12, false, kText, "lblTotalProfitTitle");
    lblTotalProfit = MakeNavLabel(this, QString(), 16, true, kNavBrown, "lblTotalProfit");
    lblTaxAbleIncomeTitle = MakeNavLabel(this, taxable, 12, false, kText, "lblTaxAbleIncomeTitle");
    lblTaxAbleIncome = MakeNavLabel(this, QString(), 16, true, kNavBrown, "lblTaxAbleIncome");
    lblPayableAmountTitle = MakeNavLabel(this, payable, 12, false, kText, "lblPayableAmountTitle");
    lblPayableAmount = MakeNavLabel(this, QString(), 16, true, kNavBrown, "lblPayableAmount");
    for (QLabel* l : {lblTotalProfit, lblTaxAbleIncome, lblPayableAmount})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    imgHisRpt = picture("imgHisRpt");
    imgHisRptIcon = image("imgHisRptIcon");
    lblHisRpt = MakeNavLabel(this, QStringLiteral("历史报表"), 12, false, kText, "lblHisRpt");
    imgOtherSet = picture("imgOtherSet");
    imgOtherSetIcon = image("imgOtherSetIcon");
    lblOtherSet = MakeNavLabel(this, QStringLiteral("其他功能"), 12, false, kText, "lblOtherSet");
    imgCwbb = picture("imgCwbb");
    imgCwbbIcon = image("imgCwbbIcon");
    lblCwbb = MakeNavLabel(this, QStringLiteral("财务报表"), 12, false, kText, "lblCwbb");
    lblClose = MakeNavLabel(this, QStringLiteral("关   闭"), 12, false, kText, "lblClose");
    imgUpdate = image("imgUpdate");
    lblUpdate = MakeNavLabel(this, QStringLiteral("在线升级"), 12, false, QColor(0x2f, 0x6f, 0xb0), "lblUpdate");
    imgBottom = image("imgBottom");
    // annual() is virtual. createLeftPanel must therefore be called from the subclass's
    // constructor body, where the override already resolves.
    pmOtherSet = BuildOtherSetMenu(this, annual());
    AddReturnCheckAction(pmOtherSet, this); // "表间校验": the validation of the return
    new NavHover(imgHisRpt, imgHisRptIcon, lblHisRpt, [this] { imgHisRptClick(); });
    new NavHover(imgOtherSet, imgOtherSetIcon, lblOtherSet, [this] { imgOtherSetClick(); });
    new NavHover(imgCwbb, imgCwbbIcon, lblCwbb, [this] { imgCwbbClick(); });
    new NavHover(imgUpdate, lblUpdate, [this] { imgUpdateClick(); }, true);
}

void TfrmNavBase::loadSharedImages()
{
    LoadPngImage(imgTaxDataBg, QStringLiteral("hsqj_sz"));
    for (TXkImage* b : {imgHisRpt, imgOtherSet, imgCwbb})
        LoadXkImage(b, QStringLiteral("hsqj_an"), QStringLiteral("hsqj_an_over"));
    LoadPngImage(imgHisRptIcon, QStringLiteral("icon13"));
    LoadPngImage(imgOtherSetIcon, QStringLiteral("icon14"));
    LoadPngImage(imgCwbbIcon, QStringLiteral("icon18"));
    LoadPngImage(imgUpdate, QStringLiteral("icon_up"));
    LoadXkImage(imgZT, QStringLiteral("qh_up"), QStringLiteral("qh_down"));
    LoadXkImage(imgSQ, QStringLiteral("qh_up"), QStringLiteral("qh_down"));
    LoadPngImage(imgBottom, QStringLiteral("bottom_bg"));
}

void TfrmNavBase::placeTitleStrip(int left, int height)
{
    lblTipTitle->setGeometry(left + 18, 0, 240, height);
    // Kept so placeSwitches can re-place the switches later when their texts change. It is 0 until
    // this has run.
    stripHeight_ = height;
    placeSwitches();
}

void TfrmNavBase::placeSwitches()
{
    PlaceSwitches(width() - 16, stripHeight_, lblZTTitle, lblZT, imgZT, lblSQTitle, lblSQ, imgSQ);
}

void TfrmNavBase::placeFigures()
{
    lblNavTitle->setGeometry(16, 10, 176, 30);
    imgTaxDataBg->setGeometry(8, 46, 184, 156);
    auto figure = [](QLabel* title, QLabel* value, int y) {
        title->setGeometry(12, y, 178, 18);
        value->setGeometry(16, y + 18, 168, 26);
    };
    // The title/value pairs start at y=52, 102 and 152: an 18 px title over a 26 px value, inside
    // the background at y 46..202.
    figure(lblTotalProfitTitle, lblTotalProfit, 52);
    figure(lblTaxAbleIncomeTitle, lblTaxAbleIncome, 102);
    figure(lblPayableAmountTitle, lblPayableAmount, 152);
}

void TfrmNavBase::showReport()
{
    // QueryID is set to the current RtnsID before "2015" so that the viewer opens this return.
    SetSessText(QString::fromLatin1(sv::QueryID), SessText(QString::fromLatin1(sv::RtnsID)));
    SendHostCommand(QStringLiteral("2015"));
}

void TfrmNavBase::imgHisRptClick()
{
    Busy busy(this);
    const bool ok = ShowSdsHisRpt(this);
    // After endBusy returns true the form is being deleted, so nothing more is sent to the host.
    if (endBusy())
        return;
    if (ok)
        SendHostCommand(QStringLiteral("2015"));
}

void TfrmNavBase::imgOtherSetClick()
{
    Busy busy(this);
    // exec blocks until the menu closes. It opens at the top right corner of the picture.
    pmOtherSet->exec(imgOtherSet->mapToGlobal(QPoint(imgOtherSet->width(), 0)));
    endBusy();
}

void TfrmNavBase::imgCwbbClick()
{
    ISessVar& s = getSessVar();
    s.SetCurYear(CurRtnsYear());
    s.SetCurMonth(annual() ? 12 : YjLastMonth(CurRtnsTypeID(), CurRtnsPeriod()));
    SetSessText(QString::fromLatin1(sv::TaxType), QStringLiteral("00"));
    SendHostCommand(QStringLiteral("1005"));
    // The host command is sent before the form closes itself.
    close();
}

void TfrmNavBase::imgUpdateClick()
{
    SendHostCommand(QStringLiteral("cmd:update"));
}

void TfrmNavBase::imgSQClick()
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
    // The code treats type 1 as the annual kind. The same kind reloads through the timer; the
    // other kind closes this navigator.
    if ((type == 1) == annual())
        tmr1->start();
    else
        close(); // the other kind of return has its own navigator
}

void TfrmNavBase::imgZTClick()
{
    Busy busy(this);
    const int lastMonth = annual() ? 12 : YjLastMonth(CurRtnsTypeID(), CurRtnsPeriod());
    const bool switched = SwitchAccountSet(this, lastMonth, annual());
    if (endBusy() || !switched)
        return;
    // Reloads after the switch through the same timer path as the first show.
    tmr1->start();
}

bool TfrmNavBase::endBusy()
{
    // busy_ > 1 means an outer section is still running, so only the outermost section frees the
    // form.
    if (!closePending_ || busy_ > 1)
        return false;
    // deleteLater rather than delete, because the caller's frames and its Busy are still on the
    // stack.
    deleteLater();
    return true;
}

void TfrmNavBase::stopWork()
{
    tmr1->stop();
}

void TfrmNavBase::FormClose(QCloseEvent* e)
{
    stopWork();
    // Only a child window with a running section has its close deferred. Otherwise the base close
    // runs at once.
    if (busy_ > 0 && FormStyle == TFormStyle::fsChildWindow) {
        closePending_ = true;
        // The host is told right away through the callback with Tag. The callback is then cleared
        // so it is never called twice.
        if (FrmFreeCallBack)
            FrmFreeCallBack(quint32(Tag));
        FrmFreeCallBack = nullptr;
        return;
    }
    TfrmBase::FormClose(e);
}

} // namespace sds
