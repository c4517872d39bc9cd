#pragma once
// The tax-standard dialog: the eight deduction rates of the return; the
// field being entered is marked by an arrow and its rule shown in the tip
// box below.
#include "dialogs/taxstandard.h"
#include "ui/dialogs/dialogframe.h"

class QLineEdit;
class QPlainTextEdit;

namespace sds {

class TfrmSdsTaxStandard : public TfrmSdsDialog {
    Q_OBJECT
public:
    explicit TfrmSdsTaxStandard(QWidget* owner = nullptr);

    TImage* imgBody;
    TImage* imgBottom;
    TImage* imgTipBg;
    TImage* imgArrow;
    QPlainTextEdit* memTip;
    // edt101 … edt108 and their labels, in order.
    QVector<QLineEdit*> Edits;
    QVector<QLabel*> Labels;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Marks the field and shows its tip.
    void EnterField(QLineEdit* edit);
    // "确定": refuses a bad rate naming its field, else saves; OK when saved.
    void OkClick();

protected:
    void FormShow() override;
    void LoadImages() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QVector<TaxRate> rates_;
};

} // namespace sds
