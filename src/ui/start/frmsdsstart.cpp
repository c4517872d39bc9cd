#include "ui/start/frmsdsstart.h"

#include "core/clock.h"
#include "ui/base/image.h"
#include "ui/base/labelbutton.h"
#include "ui/base/resourcelib.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"
#include "host/debuglog.h"
#include "ui/base/hostcommand.h"
#include "host/ledgerlink.h"
#include "host/messagebox.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "host/settings.h"
#include "host/svchub.h"
#include "host/usererror.h"
#include "ui/base/formhelpers.h"
#include "store/query.h"
#include "store/queryhelpers.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace sds {

namespace {

const char* const kStyle = R"(
QRadioButton { color: #1f2d3d; spacing: 5px; }
QPushButton { border: 1px solid #2f6fb0; border-radius: 3px; background: #3a80c7; color: white; padding: 2px 10px; }
QPushButton:hover { background: #4a90d9; }
QPushButton:pressed { background: #2f6fb0; }
QPushButton#rzbtbtnCancel { border-color: #9aa9ba; background: #f4f6f9; color: #1f2d3d; }
QPushButton#rzbtbtnCancel:hover { background: #e6ebf1; }
QLabel { color: #1f2d3d; }
)";

QLabel* makeLabel(const QString& text, QWidget* parent, int x, int y, int w, int h)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QComboBox* makeCombo(QWidget* parent, int x, int y, int w, int h)
{
    auto* c = new QComboBox(parent);
    c->setGeometry(x, y, w, h);
    return c;
}

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    void restore()
    {
        if (active_) {
            QGuiApplication::restoreOverrideCursor();
            active_ = false;
        }
    }

private:
    bool active_ = true;
};

// Writes IsInit of the current return (-1 true, 0 false); errors are logged.
void setReturnInit(bool init)
{
    try {
        DmLease dm = DmLease::org();
        TryExecSQL(*dm, QStringLiteral(" update tSdsReturns set IsInit = %1 where RtnsID = %2 ")
                            .arg(init ? -1 : 0)
                            .arg(CurRtnsID()));
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("IsInit not written: ") + QString::fromStdString(e.what()));
    }
}

} // namespace

TfrmSdsStart::TfrmSdsStart(QWidget* owner)
    : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmSdsStart"));
    setWindowTitle(QString());
    setFixedSize(457, 278);
    setStyleSheet(QString::fromUtf8(kStyle));

    imgTitle = new TImage(this);
    imgTitle->setGeometry(0, 0, 457, 34);
    imgTitle->Stretch = true;
    imgBody = new TImage(this);
    imgBody->setGeometry(0, 34, 457, 190);
    imgBody->Stretch = true;
    imgBottom = new TImage(this);
    imgBottom->setGeometry(0, 224, 457, 54);
    imgBottom->Stretch = true;

    lbl1 = new QLabel(QStringLiteral("新企业所得税申报系统"), this);
    lbl1->setGeometry(14, 0, 300, 34);
    lbl1->setFont(UiFontPx(14, true));
    lbl1->setStyleSheet(QStringLiteral("color: white;"));
    imgClose = new TXkImage(this);
    imgClose->setGeometry(457 - 32, 5, 24, 24);
    imgClose->Center = true;
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->setToolTip(QStringLiteral("关闭"));

    lbl3 = makeLabel(QStringLiteral("账套："), this, 20, 52, 90, 26);
    cbbOrgCode = makeCombo(this, 116, 52, 214, 26);
    imgnew = new TImage(this);
    imgnew->setGeometry(340, 57, 16, 16);
    imgnew->Center = true;
    lblNew = new TLabelButton(QStringLiteral("新增账套"), this);
    lblNew->setIconWidth(0);
    lblNew->setGeometry(358, 52, 80, 26);
    lblNew->setFontColor(QColor(0x1f, 0x5f, 0xa8));

    rbHsqj = new QRadioButton(QStringLiteral("年度汇算清缴"), this);
    rbHsqj->setGeometry(116, 88, 130, 24);
    rbYj = new QRadioButton(QStringLiteral("预缴"), this);
    rbYj->setGeometry(256, 88, 90, 24);

    lblTaxYear = makeLabel(QStringLiteral("申报年度："), this, 20, 122, 90, 26);
    cbbYear = makeCombo(this, 116, 122, 100, 26);
    lblPeriod = makeLabel(QStringLiteral("申报期间："), this, 222, 122, 80, 26);
    cbbPeriod = makeCombo(this, 306, 122, 100, 26);

    lblPreTaxType = makeLabel(QStringLiteral("预缴类型："), this, 20, 160, 90, 26);
    cbbPreTaxType = makeCombo(this, 116, 160, 100, 26);
    cbbPreTaxType->addItem(QStringLiteral("季度"), QStringLiteral("1"));
    cbbPreTaxType->addItem(QStringLiteral("月度"), QStringLiteral("2"));
    cbbPreTaxType->setCurrentIndex(0);
    lblEditPreType = new TLabelButton(QStringLiteral("修改预缴类型"), this);
    lblEditPreType->setIconWidth(0);
    lblEditPreType->setGeometry(226, 160, 100, 26);
    lblEditPreType->setFontColor(QColor(0x1f, 0x5f, 0xa8));

    rzbtbtnOk = new QPushButton(QStringLiteral("确定"), this);
    rzbtbtnOk->setObjectName(QStringLiteral("rzbtbtnOk"));
    rzbtbtnOk->setGeometry(262, 238, 82, 28);
    rzbtbtnCancel = new QPushButton(QStringLiteral("取消"), this);
    rzbtbtnCancel->setObjectName(QStringLiteral("rzbtbtnCancel"));
    rzbtbtnCancel->setGeometry(354, 238, 82, 28);
    rzbtbtnOk->setAutoDefault(false);
    rzbtbtnCancel->setAutoDefault(false);

    // Object names are the field names, so that scripts and tests find the controls.
    const std::pair<QWidget*, const char*> names[] = {
        {imgTitle, "imgTitle"}, {lbl1, "lbl1"}, {imgClose, "imgClose"}, {imgBody, "imgBody"},
        {imgBottom, "imgBottom"}, {lbl3, "lbl3"}, {cbbOrgCode, "cbbOrgCode"}, {imgnew, "imgnew"},
        {lblNew, "lblNew"}, {rbHsqj, "rbHsqj"}, {rbYj, "rbYj"}, {lblTaxYear, "lblTaxYear"},
        {cbbYear, "cbbYear"}, {lblPeriod, "lblPeriod"}, {cbbPeriod, "cbbPeriod"},
        {lblPreTaxType, "lblPreTaxType"}, {cbbPreTaxType, "cbbPreTaxType"}, {lblEditPreType, "lblEditPreType"},
    };
    for (const auto& [w, name] : names)
        w->setObjectName(QString::fromLatin1(name));

    for (QWidget* w : std::initializer_list<QWidget*>{imgTitle, lbl1, imgBody, imgBottom})
        MakeDragHandle(w);

    connect(imgClose, &TXkImage::Click, this, [this] { close(); });
    connect(rzbtbtnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(rzbtbtnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(lblNew, &TLabelButton::Click, this, [this] { NewOrgClick(); });
    connect(lblEditPreType, &TLabelButton::Click, this, [this] { EditPreTypeClick(); });
    connect(cbbOrgCode, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_)
            return;
        OrgChanged();
        ShowStoredPreTaxType();
    });
    connect(rbHsqj, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !filling_)
            KindChanged();
    });
    connect(rbYj, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !filling_)
            KindChanged();
    });
    connect(cbbPreTaxType, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            KindChanged();
    });
}

TfrmSdsStart::~TfrmSdsStart() = default;

void TfrmSdsStart::loadPictures()
{
    LoadXkImage(imgClose, QStringLiteral("icon_close"), QStringLiteral("icon_close_over"));
    LoadPngImage(imgnew, QStringLiteral("account_new"));
    LoadPngImage(imgTitle, QStringLiteral("main_titile_bg"));
    LoadPngImage(imgBody, QStringLiteral("textBg"));
    LoadPngImage(imgBottom, QStringLiteral("bbase_bg"));
}

void TfrmSdsStart::FormShow()
{
    TfrmBase::FormShow();
    SetRoundCorners(this);
    loadPictures();

    FillOrgList(true);
    OrgChanged();

    filling_ = true;
    if (storedKindIndex() >= 0)
        cbbPreTaxType->setCurrentIndex(storedKindIndex());
    filling_ = false;

    const QDate today = clock::today();
    ISessVar& s = getSessVar();
    if (s.GetCurYear() == 0 || s.GetCurMonth() == 0) {
        s.SetCurYear(today.year());
        s.SetCurMonth(today.month());
    }
    filling_ = true;
    if (today.month() < 6)
        rbHsqj->setChecked(true);
    else
        rbYj->setChecked(true);
    filling_ = false;
    KindChanged();
}

bool TfrmSdsStart::FillOrgList(bool preselect)
{
    WaitCursor wait;
    ISvcHub* hub = GetSvcHub();
    QString message;
    MemTable packet;
    const int n = hub ? hub->GetOrgList(message, 0, packet)
                      : (message = QStringLiteral("通信服务不可用"), -1);
    if (n < 0) {
        wait.restore();
        enableOk();
        MsgWarning(QStringLiteral("提示"), QStringLiteral("取得账套出错:") + message);
        return false;
    }
    cdsManOrg = packet;
    filling_ = true;
    cbbOrgCode->clear();
    for (bool more = cdsManOrg.first(); more; more = cdsManOrg.next())
        cbbOrgCode->addItem(cdsManOrg.fieldValue(QStringLiteral("OrgCode")).toString().trimmed() + QLatin1Char('-') +
                                cdsManOrg.fieldValue(QStringLiteral("OrgName")).toString().trimmed(),
                            cdsManOrg.fieldValue(QStringLiteral("OrgID")));
    int select = cbbOrgCode->count() > 0 ? 0 : -1;
    if (preselect) {
        const QString last = settings::LastOrgCode().trimmed();
        int row = 0;
        for (bool more = cdsManOrg.first(); more; more = cdsManOrg.next(), ++row) {
            if (!last.isEmpty() && cdsManOrg.fieldValue(QStringLiteral("OrgCode")).toString().trimmed() == last) {
                select = row;
                break;
            }
        }
    }
    cbbOrgCode->setCurrentIndex(select);
    filling_ = false;
    enableOk();
    return true;
}

void TfrmSdsStart::OrgChanged()
{
    if (cbbOrgCode->currentIndex() < 0)
        return;
    const int orgId = cbbOrgCode->currentData().toInt();
    try {
        {
            DmLease dm(QStringLiteral("DM"));
            Query& q = dm->PubQry();
            q.Close();
            q.add(QStringLiteral(" select OrgID, OrgCode, OrgName, IsDSH, Nsrsbh from tSysOrgInfo where OrgID = ? "));
            q.bind(orgId);
            q.Open();
            if (!q.IsEmpty()) {
                q.First();
                ISessVar& s = getSessVar();
                s.SetOrgID(q.IntField(QStringLiteral("OrgID")));
                s.SetOrgCode(q.TextField(QStringLiteral("OrgCode")));
                s.SetOrgName(q.TextField(QStringLiteral("OrgName")));
                s.SetVar(QString::fromLatin1(sv::OrgType), q.TextField(QStringLiteral("IsDSH")));
                s.SetTaxNo(q.TextField(QStringLiteral("Nsrsbh")));
            }
        }
        Creator.InitSdsNsrxx();
    } catch (const std::exception& e) {
        MsgNotice(UserMessage(e, QStringLiteral("账套 %1 的资料未能读取，请检查该账套的数据库后重新选择。").arg(cbbOrgCode->currentText()),
                              QStringLiteral("start dialog, organisation changed")));
    }
}

void TfrmSdsStart::enableOk()
{
    // Without an organisation, in the list or in the session, there is nothing to open.
    rzbtbtnOk->setEnabled(cbbOrgCode->count() > 0 || GetOrgID() > 0);
}

int TfrmSdsStart::storedKindIndex() const
{
    return Creator.PreTaxType > 0 && Creator.PreTaxType <= cbbPreTaxType->count() ? Creator.PreTaxType - 1 : -1;
}

void TfrmSdsStart::ShowStoredPreTaxType()
{
    // A kind shown for the organisation chosen before must not be confirmed
    // (and stored) for this one.
    const int index = storedKindIndex();
    cbbPreTaxType->setCurrentIndex(index >= 0 ? index : 0); // a change rebuilds the periods
    SetPreTaxTypeVisible();
}

void TfrmSdsStart::KindChanged()
{
    SetPreTaxTypeVisible();
    InitPeriodList();
}

void TfrmSdsStart::SetPreTaxTypeVisible()
{
    const bool yj = rbYj->isChecked();
    lblPreTaxType->setVisible(yj);
    cbbPreTaxType->setVisible(yj);
    if (!yj) {
        lblEditPreType->setVisible(false);
        return;
    }
    const bool stored = Creator.PreTaxType > 0;
    cbbPreTaxType->setEnabled(!stored); // read-only while a kind is stored
    lblEditPreType->setVisible(stored);
}

void TfrmSdsStart::InitPeriodList()
{
    const QDate today = clock::today();
    const bool yj = rbYj->isChecked();
    filling_ = true;
    cbbYear->clear();
    for (int i = 0; i < 5; ++i)
        cbbYear->addItem(QStringLiteral("%1年").arg(today.year() - i), QString::number(today.year() - i));
    cbbYear->setCurrentIndex(yj ? 0 : 1);
    lblPeriod->setVisible(yj);
    cbbPeriod->setVisible(yj);
    cbbPeriod->clear();
    if (yj) {
        if (cbbPreTaxType->currentData().toString() == QLatin1String("2")) {
            for (int m = 1; m <= 12; ++m)
                cbbPeriod->addItem(QStringLiteral("第%1月").arg(m), QString::number(m));
            cbbPeriod->setCurrentIndex(today.month() - 1);
        } else {
            for (int q = 1; q <= 4; ++q)
                cbbPeriod->addItem(QStringLiteral("第%1季度").arg(q), QString::number(q));
            cbbPeriod->setCurrentIndex((today.month() - 1) / 3);
        }
        if (cbbPeriod->currentIndex() < 0 && cbbPeriod->count() > 0)
            cbbPeriod->setCurrentIndex(0);
    }
    filling_ = false;
}

void TfrmSdsStart::EditPreTypeClick()
{
    cbbPreTaxType->setEnabled(true);
    lblEditPreType->setVisible(false);
}

bool TfrmSdsStart::offerLedgerImport(int year, int monthsNeeded)
{
    ISvcHub* hub = GetSvcHub();
    int y = year;
    int lastMonth = 0;
    QVariant unused;
    const bool ok = hub && hub->GetLedgerPeriod(QString::number(GetOrgID()), y, unused, lastMonth);
    if (ok && lastMonth >= monthsNeeded)
        return false;
    hide();
    const bool imported = ledgerlink::ShowCwLedgerLink();
    setReturnInit(!imported);
    return true;
}

void TfrmSdsStart::OkClick()
{
    WaitCursor wait;
    try {
        const int year = cbbYear->currentData().toInt();
        if (rbHsqj->isChecked()) {
            Creator.InitHsqjReturns(year);
            bool notify = false;
            if (IsLedgerOrg())
                notify = offerLedgerImport(CurRtnsYear(), 12);
            SendHostCommand(QStringLiteral("2001"));
            if (notify)
                NotifyNavRefresh(1);
        } else {
            Creator.OpenYjReturn(cbbPreTaxType->currentData().toInt(), year, cbbPeriod->currentData().toInt());
            if (IsLedgerOrg()) {
                const int months = CurRtnsPeriod() * (CurRtnsTypeID() == 2 ? 3 : 1);
                offerLedgerImport(CurRtnsYear(), months);
            }
            SendHostCommand(QStringLiteral("2002"));
        }
    } catch (const std::exception& e) {
        wait.restore();
        if (!isVisible())
            show();
        MsgNotice(UserMessage(e, QStringLiteral("申报表未能打开，已有数据未作改动；请稍后重试，如仍不成功，请打开调试日志查看原因。"),
                              QStringLiteral("start dialog, OK")));
        return;
    }
    wait.restore();
    settings::SetLastOrgCode(GetOrgCode());
    accept();
}

void TfrmSdsStart::NewOrgClick()
{
    const QPoint at = pos();
    hide();
    bool created = false;
    bool cancelled = false;
    const QString city = SessText(QString::fromLatin1(sv::CityCode));
    if (settings::CityAllowsNoSoftware(city) && settings::NeedTip())
        cancelled = ledgerlink::ShowOrgTypeSelect() < 0;
    if (!cancelled) {
        if (settings::OrgTypeSetting() == 0)
            created = ledgerlink::ShowNoSoftForm();
        else
            created = ledgerlink::ShowNewOrgForm();
        if (created) {
            try {
                if (FillOrgList(true))
                    OrgChanged();
            } catch (const std::exception& e) {
                MsgWarning(QStringLiteral("提示"),
                           QStringLiteral("取得账套列表失败！") +
                               UserMessage(e, QStringLiteral("请关闭本窗口后重新打开。"), QStringLiteral("start dialog, organisation list")));
            }
        }
    }
    move(at);
    show();
}

} // namespace sds
