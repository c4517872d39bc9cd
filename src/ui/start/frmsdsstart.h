#pragma once
// The start dialog: the user picks the organisation (account set), the kind
// of return, the year and the period; OK makes that return current, checks
// that the organisation's ledger has been imported far enough (offering the
// import when not), and asks the host for the matching navigator. It also
// offers the creation of a new organisation through the ledger companion.
#include "core/memtable.h"
#include "ui/base/frmbase.h"
#include "store/returns.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace sds {

class TImage;
class TXkImage;
class TLabelButton;

class TfrmSdsStart : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSdsStart(QWidget* owner = nullptr);
    ~TfrmSdsStart() override;

    // The return operations (PreTaxType: the organisation's stored prepayment kind).
    ReturnCreator Creator;
    int PreTaxType() const { return Creator.PreTaxType; }

    // Controls.
    TImage* imgTitle;
    QLabel* lbl1;
    TXkImage* imgClose;
    TImage* imgBody;
    TImage* imgBottom;
    QLabel* lbl3;
    QComboBox* cbbOrgCode;
    TImage* imgnew;
    TLabelButton* lblNew;
    QRadioButton* rbHsqj;
    QRadioButton* rbYj;
    QLabel* lblTaxYear;
    QComboBox* cbbYear;
    QLabel* lblPeriod;
    QComboBox* cbbPeriod;
    QLabel* lblPreTaxType;
    QComboBox* cbbPreTaxType;
    TLabelButton* lblEditPreType;
    QPushButton* rzbtbtnOk;
    QPushButton* rzbtbtnCancel;
    MemTable cdsManOrg;

    // The steps of the dialog, public for the host's tests and scripts.
    void OrgChanged();
    // After a change of organisation: its own stored prepayment kind, read-only
    // ("季度", open to choice, when it has none).
    void ShowStoredPreTaxType();
    void KindChanged();
    void SetPreTaxTypeVisible();
    void InitPeriodList();
    void EditPreTypeClick();
    void OkClick();
    void NewOrgClick();
    // Fills the organisation list from the communication service; false on failure.
    bool FillOrgList(bool preselect);

protected:
    void FormShow() override;

private:
    void loadPictures();
    // OK only while there is an organisation to open.
    void enableOk();
    // The list index of the stored prepayment kind; -1 when there is none.
    int storedKindIndex() const;
    // Opens the ledger import when the ledger lacks months; true when it was offered.
    bool offerLedgerImport(int year, int monthsNeeded);

    bool filling_ = false;
};

} // namespace sds
