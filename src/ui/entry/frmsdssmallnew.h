#pragma once
// The small and new enterprise dialog (附表5 小型微利企业减免税): modal, 600 by
// 500. The left half asks whether the organisation is a small low-profit
// enterprise and for the facts that decide it, the right half whether it is
// a high-technology enterprise; each side shows its verdict and the tax it
// saves at once. 确定 stores the answers and recomputes the return, the close
// picture only stores them, 取消 stores nothing. The logic is entry/smallnew.h.
#include "entry/smallnew.h"
#include "ui/base/frmbase.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sds {

class TImage;
class TXkImage;

class TfrmSdsSmallNew : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSdsSmallNew(QWidget* owner = nullptr);

    SmallNewForm& form() { return form_; }
    // True once 确定 stored the answers and ran the recomputation.
    bool recomputed() const { return recomputed_; }

    TImage* imgTitle;
    TImage* imgTitleLeft;
    TImage* imgTitleRight;
    QLabel* lblTitle;
    TXkImage* imgClose;
    TImage* imgBody;
    TImage* imgBottom;
    QGroupBox* rgSmall;
    QRadioButton* rbSmallYes;
    QRadioButton* rbSmallNo;
    QGroupBox* rgForbid;
    QRadioButton* rbForbidYes;
    QRadioButton* rbForbidNo;
    QLabel* lblPeople;
    QLineEdit* edtPeople;
    QLabel* lblPeopleLimit;
    QLabel* lblAssets;
    QLineEdit* edtAssets;
    QLabel* lblAssetLimit;
    QGroupBox* rgTrade;
    QRadioButton* rbIndustrial;
    QRadioButton* rbOther;
    QLabel* lblIncome;
    QLineEdit* edtIncome;
    QLabel* lblIncomeLimit;
    QLabel* lblSmallRateTitle;
    QLabel* lblSmallRate;
    QLabel* lblSmallCaption;
    QLabel* lblSmallAmount;
    QLabel* lblSmallHint;
    QGroupBox* rgHigh;
    QRadioButton* rbHighYes;
    QRadioButton* rbHighNo;
    QLabel* lblHighIncome;
    QLineEdit* edtHighIncome;
    QLabel* lblHighRateTitle;
    QLabel* lblHighRate;
    QLabel* lblHighCaption;
    QLabel* lblHighAmount;
    QLabel* lblHighHint;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Shows what the logic holds.
    void syncView();
    void btnOkClick();
    void imgCloseClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString assetsShown() const;
    bool peopleLeft();
    bool assetsLeft();

    SmallNewForm form_;
    bool recomputed_ = false;
    bool syncing_ = false;
};

} // namespace sds
