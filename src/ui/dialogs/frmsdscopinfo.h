#pragma once
// The company-information dialog: the organisation's taxpayer record, with
// the overseas credit method on annual returns only and the prepayment kind
// locked once set (a tick unlocks it).
#include "dialogs/copinfo.h"
#include "ui/dialogs/dialogframe.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace sds {

class TfrmSdsCopInfo : public TfrmSdsDialog {
    Q_OBJECT
public:
    explicit TfrmSdsCopInfo(QWidget* owner = nullptr);

    TImage* imgBody;
    TImage* imgBottom;
    QLabel* lblHint;
    QLabel* lblNsrsbh;
    QLineEdit* edtNsrsbh;
    QLabel* lblNsrmc;
    QLineEdit* edtNsrmc;
    QLabel* lblPreTaxType;
    QComboBox* cbbPreTaxType;
    QCheckBox* chkEditPreType;
    QLabel* lblCreditMethod;
    QComboBox* cbbCreditMethod;
    QLabel* lblOpenDate;
    QDateEdit* dtpOpenDate;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The record as loaded, and as the fields show it now.
    CopInfo Loaded;
    CopInfo Typed() const;
    // "确定": the number check, then the save; OK when it was saved.
    void OkClick();

protected:
    void FormShow() override;
    void LoadImages() override;

private:
    void setPreTaxEditable(bool editable);
    bool dateTouched_ = false;
};

} // namespace sds
