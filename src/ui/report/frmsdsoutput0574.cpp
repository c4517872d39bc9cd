/*
 * Builds a fixed-size export dialog whose combos and line edits hold one Output0574Entries record.
 * The constructor lays out the controls, fills the code lists and presets them from
 * Output0574Presets, and FormShow loads the pictures. On 确定, entries() reads the controls back and
 * CheckOutput0574 may refuse, naming a control to focus. OverseasResetPending may then ask a
 * question, and RunOutput0574 writes to the shared workbook. The outcome is kept in result_, which
 * ShowOutput0574 reads after the modal loop ends.
 */
#include "ui/report/frmsdsoutput0574.h"

#include "core/clock.h"
#include "host/messagebox.h"
#include "ui/base/formhelpers.h"
#include "ui/base/image.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace sds {

namespace {

// The #rzbtbtnCancel rules take effect only because object names are set after the buttons are
// made; renaming that button loses its light styling.
const char* const kStyle = R"(
QPushButton { border: 1px solid #2f6fb0; border-radius: 3px; background: #3a80c7; color: white; padding: 2px 10px; }
QPushButton:hover { background: #4a90d9; }
QPushButton:pressed { background: #2f6fb0; }
QPushButton#rzbtbtnCancel { border-color: #9aa9ba; background: #f4f6f9; color: #1f2d3d; }
QPushButton#rzbtbtnCancel:hover { background: #e6ebf1; }
QLabel { color: #1f2d3d; }
)";

// Every geometry below is absolute within this 560 by 330 size: title band 0–34, body 34–276 (330
// − 34 − 54 = 242 high), bottom band 276–330.
constexpr int kWidth = 560;
constexpr int kHeight = 330;

// Fills a combo with each item's text and its code as item data, then clears the selection, so an
// untouched combo reads as empty through chosen().
QComboBox* codeCombo(QWidget* parent, const QVector<CodeItem>& items)
{
    auto* c = new QComboBox(parent);
    for (const CodeItem& i : items)
        c->addItem(i.text, i.code);
    c->setCurrentIndex(-1);
    return c;
}

// findData returns -1 when no item carries the value, so an unknown or empty preset clears the
// selection instead of keeping the previous one.
void choose(QComboBox* c, const QVariant& data)
{
    c->setCurrentIndex(c->findData(data));
}

QString chosen(const QComboBox* c)
{
    return c->currentIndex() < 0 ? QString() : c->currentData().toString();
}

} // namespace

TfrmSdsOutput0574::TfrmSdsOutput0574(QWidget* owner, Workbook& grid, const ReportReturn& shown)
    : TfrmBase(owner), grid_(grid), shown_(shown)
{
    setObjectName(QStringLiteral("frmSdsOutput0574"));
    setWindowTitle(QStringLiteral("宁波导出弹窗"));
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QString::fromUtf8(kStyle));

    imgTitle = new TImage(this);
    imgTitle->setGeometry(0, 0, kWidth, 34);
    imgTitle->Stretch = true;
    imgBody = new TImage(this);
    imgBody->setGeometry(0, 34, kWidth, kHeight - 34 - 54);
    imgBody->Stretch = true;
    imgBottom = new TImage(this);
    imgBottom->setGeometry(0, kHeight - 54, kWidth, 54);
    imgBottom->Stretch = true;
    lblTitle = new QLabel(QStringLiteral("宁波年报数据导出"), this);
    lblTitle->setGeometry(14, 0, 300, 34);
    lblTitle->setFont(UiFontPx(14, true));
    lblTitle->setStyleSheet(QStringLiteral("color: white;"));
    imgClose = new TXkImage(this);
    imgClose->setGeometry(kWidth - 32, 5, 24, 24);
    imgClose->Center = true;
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->setToolTip(QStringLiteral("关闭"));

    auto label = [this](const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, this);
        l->setGeometry(x, y, w, 26);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // fx1 = 12 + 112 + 4 = 128 and fx2 = 290 + 112 + 4 = 406, so the second column ends at 406 +
    // 140 = 546, 14 pixels inside the width.
    const int col1 = 12, col2 = 290, lw = 112, fx1 = col1 + lw + 4, fx2 = col2 + lw + 4, fw = 140;
    label(QStringLiteral("所属区县："), col1, 50, lw);
    cbbSsqx = codeCombo(this, DistrictCodes());
    cbbSsqx->setGeometry(fx1, 50, fw, 26);
    label(QStringLiteral("征收项目："), col2, 50, lw);
    cbbZssm = codeCombo(this, CollectionCodes());
    cbbZssm->setGeometry(fx2, 50, fw, 26);

    label(QStringLiteral("纳税户代码："), col1, 86, lw);
    edtNshdm = new QLineEdit(this);
    edtNshdm->setGeometry(fx1, 86, fw, 26);
    edtNshdm->setMaxLength(kTaxpayerCodeLength);
    label(QStringLiteral("纳税人识别号："), col2, 86, lw);
    edtNshsbh = new QLineEdit(this);
    edtNshsbh->setGeometry(fx2, 86, fw, 26);
    edtNshsbh->setMaxLength(kTaxNoMaxLength);

    label(QStringLiteral("纳税户名称："), col1, 122, lw);
    edtNshmc = new QLineEdit(this);
    edtNshmc->setGeometry(fx1, 122, fx2 + fw - fx1, 26);

    label(QStringLiteral("所属时期（年份）："), col1, 158, lw);
    cbbYear = new QComboBox(this);
    cbbYear->setGeometry(fx1, 158, fw, 26);
    // Unlike the code combos, the year and month combos keep their first item selected when
    // filled; preset then replaces that choice, and a value not in the list leaves none.
    for (int y : ExportYears(clock::today().year(), shown.year))
        cbbYear->addItem(QString::number(y), y);
    label(QStringLiteral("开始月份："), col2, 158, 60);
    cbbSMonth = new QComboBox(this);
    cbbSMonth->setGeometry(col2 + 64, 158, 56, 26);
    label(QStringLiteral("结束月份："), col2 + 122, 158, 60);
    cbbEMonth = new QComboBox(this);
    cbbEMonth->setGeometry(col2 + 186, 158, 56, 26);
    // Item data is the month number itself, so entries() reads 1…12 back, and 0 only when no month
    // is selected.
    for (int m = 1; m <= 12; ++m) {
        cbbSMonth->addItem(QString::number(m), m);
        cbbEMonth->addItem(QString::number(m), m);
    }

    label(QStringLiteral("所属行业："), col1, 194, lw);
    cbbSshy = codeCombo(this, IndustryCodes());
    cbbSshy->setGeometry(fx1, 194, fw, 26);
    label(QStringLiteral("境外所得抵免方式："), col2, 194, lw);
    cbbDmfs = codeCombo(this, CreditMethodCodes());
    cbbDmfs->setGeometry(fx2, 194, fw, 26);
    label(QStringLiteral("是否有缓缴："), col1, 230, lw);
    cbbHje = codeCombo(this, DeferralCodes());
    cbbHje->setGeometry(fx1, 230, fw, 26);

    rzbtbtnOk = new QPushButton(QStringLiteral("确定"), this);
    rzbtbtnOk->setGeometry(kWidth - 196, kHeight - 41, 82, 28);
    rzbtbtnCancel = new QPushButton(QStringLiteral("取消"), this);
    rzbtbtnCancel->setGeometry(kWidth - 104, kHeight - 41, 82, 28);
    // Neither button becomes the default on focus, so Enter in a field does not press 确定.
    rzbtbtnOk->setAutoDefault(false);
    rzbtbtnCancel->setAutoDefault(false);

    // findChild in rzbtbtnOkClick looks controls up by these names when a check refuses, and the
    // stylesheet's #rzbtbtnCancel selector matches one of them.
    const std::pair<QWidget*, const char*> names[] = {
        {imgTitle, "imgTitle"},   {lblTitle, "lblTitle"},   {imgClose, "imgClose"},   {imgBody, "imgBody"},
        {imgBottom, "imgBottom"}, {cbbSsqx, "cbbSsqx"},     {cbbZssm, "cbbZssm"},     {edtNshdm, "edtNshdm"},
        {edtNshsbh, "edtNshsbh"}, {edtNshmc, "edtNshmc"},   {cbbYear, "cbbYear"},     {cbbSMonth, "cbbSMonth"},
        {cbbEMonth, "cbbEMonth"}, {cbbSshy, "cbbSshy"},     {cbbDmfs, "cbbDmfs"},     {cbbHje, "cbbHje"},
        {rzbtbtnOk, "rzbtbtnOk"}, {rzbtbtnCancel, "rzbtbtnCancel"}};
    for (const auto& [w, name] : names)
        w->setObjectName(QString::fromLatin1(name));
    for (QWidget* w : std::initializer_list<QWidget*>{imgTitle, lblTitle, imgBody, imgBottom})
        MakeDragHandle(w);

    // The close picture and 取消 both reject without touching result_, so ShowOutput0574 then reads
    // the result as it was constructed.
    connect(imgClose, &TXkImage::Click, this, [this] { reject(); });
    connect(rzbtbtnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(rzbtbtnOk, &QPushButton::clicked, this, [this] { rzbtbtnOkClick(); });

    // Presetting runs last, after every combo has its items, since choose() can only select values
    // already added.
    preset(Output0574Presets(shown_));
}

TfrmSdsOutput0574::~TfrmSdsOutput0574() = default;

void TfrmSdsOutput0574::FormShow()
{
    TfrmBase::FormShow();
    SetRoundCorners(this);
    LoadPngImage(imgTitle, QStringLiteral("main_titile_bg"));
    LoadXkImage(imgClose, QStringLiteral("icon_close"), QStringLiteral("icon_close_over"));
    LoadPngImage(imgBody, QStringLiteral("textBg"));
    LoadPngImage(imgBottom, QStringLiteral("bbase_bg"));
}

// Each combo is set by item data, not by index or text; values absent from the lists end up
// unselected.
void TfrmSdsOutput0574::preset(const Output0574Entries& e)
{
    choose(cbbSsqx, e.ssqx);
    choose(cbbZssm, e.zssm);
    edtNshdm->setText(e.nshdm);
    edtNshsbh->setText(e.nshsbh);
    edtNshmc->setText(e.nshmc);
    choose(cbbYear, e.year);
    choose(cbbSMonth, e.startMonth);
    choose(cbbEMonth, e.endMonth);
    choose(cbbSshy, e.sshydm);
    choose(cbbDmfs, e.dmfsdm);
    choose(cbbHje, e.hjedm);
}

// Unselected code combos give empty strings and unselected year or month combos give 0, so
// CheckOutput0574 sees an untouched choice as empty.
Output0574Entries TfrmSdsOutput0574::entries() const
{
    Output0574Entries e;
    e.ssqx = chosen(cbbSsqx);
    e.zssm = chosen(cbbZssm);
    e.nshdm = edtNshdm->text();
    e.nshsbh = edtNshsbh->text();
    e.nshmc = edtNshmc->text();
    e.year = cbbYear->currentIndex() < 0 ? 0 : cbbYear->currentData().toInt();
    e.startMonth = cbbSMonth->currentIndex() < 0 ? 0 : cbbSMonth->currentData().toInt();
    e.endMonth = cbbEMonth->currentIndex() < 0 ? 0 : cbbEMonth->currentData().toInt();
    e.sshydm = chosen(cbbSshy);
    e.dmfsdm = chosen(cbbDmfs);
    e.hjedm = chosen(cbbHje);
    return e;
}

// The checks run on values read once here. A refusal shows its message and focuses the named
// control without closing, and the reset question comes only after the checks pass; answering no
// keeps the dialog open.
void TfrmSdsOutput0574::rzbtbtnOkClick()
{
    const Output0574Entries e = entries();
    if (const std::optional<EntryRefusal> refused = CheckOutput0574(e, shown_.year)) {
        MsgWarning(QStringLiteral("提示"), refused->message);
        if (auto* w = findChild<QWidget*>(refused->control))
            w->setFocus();
        return;
    }
    if (OverseasResetPending(e, shown_) &&
        !MsgQuestion(QStringLiteral("提示"), QString::fromUtf16(kOverseasResetQuestion)))
        return;
    // The export runs against the viewer's workbook and shown_, and the dialog closes as accepted
    // after either message, whether or not result_.ok is set.
    result_ = RunOutput0574(e, shown_, grid_);
    if (result_.ok)
        MsgInformation(QStringLiteral("Quorvane"), QString::fromUtf16(kExportDone));
    else
        MsgWarning(QStringLiteral("提示"), result_.message);
    done(QDialog::Accepted);
}

// The dialog lives on the stack for the modal loop only; the return value is the last export's ok
// flag.
bool ShowOutput0574(QWidget* viewer, Workbook& grid, const ReportReturn& shown)
{
    TfrmSdsOutput0574 dialog(viewer, grid, shown);
    dialog.ShowModal();
    return dialog.lastResult().ok;
}

} // namespace sds
