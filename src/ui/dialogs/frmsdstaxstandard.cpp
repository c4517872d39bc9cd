/*
 * Edits eight tax rates in the fields edt101 to edt108, each with a label, plus a tip box and an
 * arrow that follows the field being entered. The labels come from a read made in the constructor.
 * FormShow reads the rates again into rates_, which supplies the values and the tips. Focus moving
 * into a field is seen by eventFilter, which calls EnterField. OkClick sends every field's text by
 * code to SaveTaxStandards and, on refusal, focuses the field its message names.
 */
#include "ui/dialogs/frmsdstaxstandard.h"

#include "host/debuglog.h"
#include "host/messagebox.h"
#include "ui/base/image.h"
#include "ui/dialogs/dialogs.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace sds {

namespace {
const char* const kCodes[] = {"101", "102", "103", "104", "105", "106", "107", "108"};
}

TfrmSdsTaxStandard::TfrmSdsTaxStandard(QWidget* owner)
    : TfrmSdsDialog(owner, QSize(457, 588), QStringLiteral("税务标准设置"), QStringLiteral("main_titile_bg"))
{
    setObjectName(QStringLiteral("frmSdsTaxStandard"));
    imgBody = makeImage("imgBody", QRect(0, 34, 457, 500));
    imgBottom = makeImage("imgBottom", QRect(0, 534, 457, 54));
    imgBody->lower();
    // A failed read leaves every label blank but still builds all eight rows; only the log records
    // it.
    const QVector<TaxRate> names = [] {
        QVector<TaxRate> r;
        try {
            r = LoadTaxStandards();
        } catch (const std::exception& e) {
            DebugLog(QStringLiteral("tax standards not read: ") + QString::fromUtf8(e.what()));
        }
        return r;
    }();
    for (int i = 0; i < 8; ++i) {
        const int y = 50 + i * 36;
        // Labels take the rates in read order, so the i-th rate names row i whatever its code; a
        // shorter list leaves the later labels empty.
        auto* l = new QLabel(i < names.size() ? names[i].label + QStringLiteral("：") : QString(), this);
        l->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(kCodes[i]));
        l->setGeometry(16, y, 200, 26);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("edt") + QString::fromLatin1(kCodes[i]));
        e->setGeometry(222, y, 100, 26);
        e->setMaxLength(5);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Labels << l;
        Edits << e;
    }
    imgArrow = makeImage("imgArrow", QRect(0, 0, 16, 16));
    imgArrow->Stretch = false;
    imgArrow->Center = true;
    imgArrow->hide();
    imgTipBg = makeImage("imgTipBg", QRect(20, 346, 417, 176));
    memTip = new QPlainTextEdit(this);
    memTip->setObjectName(QStringLiteral("memTip"));
    memTip->setGeometry(32, 356, 393, 156);
    memTip->setReadOnly(true);
    memTip->setFrameShape(QFrame::NoFrame);
    memTip->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: #5a4a1a; }"));
    memTip->viewport()->setAutoFillBackground(false);

    btnOk = makeButton(QStringLiteral("确定"), "btnOk", QRect(262, 547, 82, 28));
    btnCancel = makeButton(QStringLiteral("取消"), "btnCancel", QRect(354, 547, 82, 28));
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmSdsTaxStandard::LoadImages()
{
    TfrmSdsDialog::LoadImages();
    LoadPngImage(imgBody, QStringLiteral("textBg"));
    LoadPngImage(imgBottom, QStringLiteral("bbase_bg"));
    LoadPngImage(imgTipBg, QStringLiteral("txsm"));
    LoadPngImage(imgArrow, QStringLiteral("leftarrow"));
}

void TfrmSdsTaxStandard::FormShow()
{
    TfrmSdsDialog::FormShow();
    try {
        rates_ = LoadTaxStandards();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("tax standards not read: ") + QString::fromUtf8(e.what()));
        MsgWarning(QStringLiteral("提示"), QStringLiteral("税务标准读取失败，请稍后再试。"));
    }
    // A permit item fills the field named after its code.
    for (const TaxRate& r : std::as_const(rates_)) {
        if (!r.present)
            continue;
        // The match ignores case, so code "101" finds "edt101"; rates not marked present leave
        // their field as it is.
        for (QLineEdit* e : std::as_const(Edits))
            if (e->objectName().compare(QStringLiteral("Edt") + r.code, Qt::CaseInsensitive) == 0)
                e->setText(TaxRateText(r.amount));
    }
    if (!Edits.isEmpty()) {
        Edits.first()->setFocus();
        // EnterField is called directly as well, so the arrow and the first tip appear as soon as
        // the dialog opens.
        EnterField(Edits.first());
    }
}

bool TfrmSdsTaxStandard::eventFilter(QObject* watched, QEvent* e)
{
    // Only the eight rate fields move the arrow; focus entering any other line edit is ignored.
    if (e->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            if (Edits.contains(edit))
                EnterField(edit);
    // The base class watches every event of the application (the fields' too).
    return TfrmSdsDialog::eventFilter(watched, e);
}

void TfrmSdsTaxStandard::EnterField(QLineEdit* edit)
{
    // The arrow sits 2 pixels right of the field and 5 down: for the field at x 222, 100 wide, on
    // row 0 (y 50), it goes to (324, 55).
    imgArrow->move(edit->geometry().right() + 1 + 2, edit->y() + 5);
    imgArrow->show();
    imgArrow->raise();
    // The code is the name after "edt", so "edt104" gives "104"; if several rates share a code the
    // last tip shows, and no match clears the box.
    const QString code = edit->objectName().mid(3);
    QString tip;
    for (const TaxRate& r : std::as_const(rates_))
        if (r.code == code)
            tip = r.tip;
    memTip->setPlainText(tip);
}

void TfrmSdsTaxStandard::OkClick()
{
    QHash<QString, QString> typed;
    // Texts are passed as typed, keyed by code, so "101" maps to the text of edt101; any refusal
    // comes from SaveTaxStandards.
    for (QLineEdit* e : std::as_const(Edits))
        typed.insert(e->objectName().mid(3), e->text());
    const TaxStandardSaveResult r = SaveTaxStandards(typed);
    if (!r.saved) {
        MsgWarning(QStringLiteral("提示"), r.message);
        // The refused field takes the focus.
        for (int i = 0; i < Labels.size(); ++i) {
            QString label = Labels[i]->text();
            // chop(1) drops the "：" added in the constructor so that the label matches its quoted
            // form in the message; each matching field takes focus in turn, so the last match
            // keeps it, and blank labels are skipped.
            label.chop(1);
            if (!label.isEmpty() && r.message.contains(QStringLiteral("“") + label + QStringLiteral("”")))
                Edits[i]->setFocus();
        }
        return;
    }
    accept();
}

bool ShowSdsTaxStandard(QWidget* owner)
{
    QPointer<TfrmSdsTaxStandard> d = new TfrmSdsTaxStandard(owner);
    const bool ok = d->ShowModal() == QDialog::Accepted;
    delete d.data();
    return ok;
}

} // namespace sds
