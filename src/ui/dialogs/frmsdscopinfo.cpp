#include "ui/dialogs/frmsdscopinfo.h"

#include "core/clock.h"
#include "host/debuglog.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "ui/base/hostcommand.h"
#include "ui/base/image.h"
#include "ui/base/uifont.h"
#include "ui/dialogs/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace sds {

namespace {

QLabel* fieldLabel(QWidget* parent, const QString& text, const char* name, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(20, y, 110, 26);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

bool isAnnual()
{
    try {
        return CurRtnsTypeID() == 1;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TfrmSdsCopInfo::TfrmSdsCopInfo(QWidget* owner)
    : TfrmSdsDialog(owner, QSize(457, 332), QStringLiteral("企业详细信息"), QStringLiteral("main_titile_bg"))
{
    setObjectName(QStringLiteral("frmSdsCopInfo"));
    imgBody = makeImage("imgBody", QRect(0, 34, 457, 244));
    imgBottom = makeImage("imgBottom", QRect(0, 278, 457, 54));
    imgBody->lower();
    lblHint = new QLabel(QStringLiteral("* 请填写以下纳税人信息！"), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setGeometry(24, 42, 300, 22);
    lblHint->setFont(UiFontPx(12, true));
    lblHint->setStyleSheet(QStringLiteral("color: rgb(255,128,0);"));

    lblNsrsbh = fieldLabel(this, QStringLiteral("纳税人识别号："), "lblNsrsbh", 72);
    edtNsrsbh = new QLineEdit(this);
    edtNsrsbh->setObjectName(QStringLiteral("edtNsrsbh"));
    edtNsrsbh->setGeometry(136, 72, 280, 26);
    edtNsrsbh->setMaxLength(kTaxNoMaxLength);
    lblNsrmc = fieldLabel(this, QStringLiteral("纳税人名称："), "lblNsrmc", 106);
    edtNsrmc = new QLineEdit(this);
    edtNsrmc->setObjectName(QStringLiteral("edtNsrmc"));
    edtNsrmc->setGeometry(136, 106, 280, 26);
    edtNsrmc->setMaxLength(kTaxNameMaxLength);
    lblPreTaxType = fieldLabel(this, QStringLiteral("预缴类型："), "lblPreTaxType", 140);
    cbbPreTaxType = new QComboBox(this);
    cbbPreTaxType->setObjectName(QStringLiteral("cbbPreTaxType"));
    cbbPreTaxType->setGeometry(136, 140, 120, 26);
    cbbPreTaxType->addItem(QStringLiteral("季度"), 1);
    cbbPreTaxType->addItem(QStringLiteral("月度"), 2);
    chkEditPreType = new QCheckBox(QStringLiteral("允许修改预缴类型"), this);
    chkEditPreType->setObjectName(QStringLiteral("chkEditPreType"));
    chkEditPreType->setGeometry(266, 140, 160, 26);
    lblCreditMethod = fieldLabel(this, QStringLiteral("境外抵扣方法："), "lblCreditMethod", 174);
    cbbCreditMethod = new QComboBox(this);
    cbbCreditMethod->setObjectName(QStringLiteral("cbbCreditMethod"));
    cbbCreditMethod->setGeometry(136, 174, 120, 26);
    cbbCreditMethod->addItem(QStringLiteral("分国不分项"), 1);
    cbbCreditMethod->addItem(QStringLiteral("定率抵扣"), 2);
    lblOpenDate = fieldLabel(this, QStringLiteral("开业日期："), "lblOpenDate", 208);
    dtpOpenDate = new QDateEdit(this);
    dtpOpenDate->setObjectName(QStringLiteral("dtpOpenDate"));
    dtpOpenDate->setGeometry(136, 208, 120, 26);
    dtpOpenDate->setCalendarPopup(true);
    dtpOpenDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));

    btnOk = makeButton(QStringLiteral("确定"), "btnOk", QRect(262, 291, 82, 28));
    btnCancel = makeButton(QStringLiteral("取消"), "btnCancel", QRect(354, 291, 82, 28));
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(chkEditPreType, &QCheckBox::toggled, this, [this](bool on) { setPreTaxEditable(on); });
    connect(dtpOpenDate, &QDateEdit::dateChanged, this, [this] { dateTouched_ = true; });
}

void TfrmSdsCopInfo::LoadImages()
{
    TfrmSdsDialog::LoadImages();
    LoadPngImage(imgBody, QStringLiteral("textBg"));
    LoadPngImage(imgBottom, QStringLiteral("bbase_bg"));
}

void TfrmSdsCopInfo::setPreTaxEditable(bool editable)
{
    cbbPreTaxType->setEnabled(editable);
    cbbPreTaxType->setStyleSheet(editable ? QStringLiteral("QComboBox { background: white; }") : QString());
}

void TfrmSdsCopInfo::FormShow()
{
    TfrmSdsDialog::FormShow();
    try {
        Loaded = LoadCopInfo();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("taxpayer record not read: ") + QString::fromUtf8(e.what()));
        MsgWarning(QStringLiteral("提示"), QStringLiteral("企业详细信息读取失败，请稍后再试。"));
    }
    const QSignalBlocker b1(cbbPreTaxType), b2(cbbCreditMethod), b3(dtpOpenDate), b4(chkEditPreType);
    edtNsrsbh->setText(Loaded.nsrsbh);
    edtNsrmc->setText(Loaded.nsrmc);
    cbbPreTaxType->setCurrentIndex(cbbPreTaxType->findData(Loaded.preTaxType));
    cbbCreditMethod->setCurrentIndex(qMax(0, cbbCreditMethod->findData(Loaded.creditMethod)));
    dtpOpenDate->setDate(Loaded.openDate.isValid() ? Loaded.openDate : clock::today());
    dateTouched_ = false;
    const bool annual = isAnnual();
    lblCreditMethod->setVisible(annual);
    cbbCreditMethod->setVisible(annual);
    // A kind once set is kept unless the user unlocks it.
    const bool locked = Loaded.exists && Loaded.preTaxType != 0;
    chkEditPreType->setChecked(false);
    chkEditPreType->setVisible(locked);
    setPreTaxEditable(!locked);
    edtNsrsbh->setFocus();
}

CopInfo TfrmSdsCopInfo::Typed() const
{
    CopInfo c = Loaded;
    c.nsrsbh = edtNsrsbh->text();
    c.nsrmc = edtNsrmc->text();
    c.preTaxType = cbbPreTaxType->currentIndex() < 0 ? Loaded.preTaxType : cbbPreTaxType->currentData().toInt();
    if (cbbCreditMethod->isVisibleTo(this))
        c.creditMethod = cbbCreditMethod->currentData().toInt();
    if (dateTouched_ || Loaded.openDate.isValid())
        c.openDate = dtpOpenDate->date();
    return c;
}

void TfrmSdsCopInfo::OkClick()
{
    const CopInfo typed = Typed();
    if (const QString fault = CheckCopInfo(typed); !fault.isEmpty()) {
        MsgWarning(QStringLiteral("提示"), fault);
        edtNsrsbh->setFocus();
        return;
    }
    const bool annual = isAnnual();
    const CopInfoSaveResult r = SaveCopInfo(Loaded, typed, annual, [] {
        return MsgQuestion(QStringLiteral("提示"), QString::fromUtf16(kCreditChangeQuestion));
    });
    if (r.changed)
        SendHostCommand(annual ? QStringLiteral("2001") : QStringLiteral("2002"));
    if (!r.saved) {
        if (!r.message.isEmpty())
            MsgWarning(QStringLiteral("提示"), r.message);
        return;
    }
    accept();
}

bool ShowSdsCopInfo(QWidget* owner)
{
    QPointer<TfrmSdsCopInfo> d = new TfrmSdsCopInfo(owner);
    const bool ok = d->ShowModal() == QDialog::Accepted;
    delete d.data();
    return ok;
}

} // namespace sds
