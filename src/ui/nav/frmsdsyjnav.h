#pragma once
// The prepayment navigator: the home screen of a quarterly or monthly
// prepayment return. Two large buttons lead to the prepayment data form and
// to the declaration report; the left panel shows three figures of the
// prepayment table and the side commands; the title strip switches the
// period and the account set. On its first start for a ledger organisation
// it fills the prepayment item from the ledger (core: YjLedgerFill).
#include "ui/nav/navform.h"

class QLabel;
class QMenu;
class QTimer;

namespace sds {

class TImage;
class TXkImage;

class TfrmSdsYJNav : public TfrmNavBase {
    Q_OBJECT
public:
    explicit TfrmSdsYJNav(QWidget* owner = nullptr);

    TImage* imgLeft;
    QLabel* lblNavTitle;
    TImage* imgTaxDataBg;
    QLabel* lblTotalProfitTitle;
    QLabel* lblTotalProfit;
    QLabel* lblTaxAbleIncomeTitle;
    QLabel* lblTaxAbleIncome;
    QLabel* lblPayableAmountTitle;
    QLabel* lblPayableAmount;
    TXkImage* imgHisRpt;
    TImage* imgHisRptIcon;
    QLabel* lblHisRpt;
    TXkImage* imgOtherSet;
    TImage* imgOtherSetIcon;
    QLabel* lblOtherSet;
    TXkImage* imgCwbb;
    TImage* imgCwbbIcon;
    QLabel* lblCwbb;
    TXkImage* imgReturn;
    QLabel* lblClose;
    TImage* imgUpdate;
    QLabel* lblUpdate;
    TImage* imgBottom;
    QMenu* pmOtherSet;
    QWidget* pnlTip;
    QLabel* lblTipTitle;
    QLabel* lblZTTitle;
    QLabel* lblZT;
    TXkImage* imgZT;
    QLabel* lblSQTitle;
    QLabel* lblSQ;
    TXkImage* imgSQ;
    TXkImage* imgData;
    QLabel* lblData;
    TImage* imgArrow;
    TXkImage* imgRpt;
    QLabel* lblRpt;
    QTimer* tmr1;

    Q_INVOKABLE void ReLoadForm() override;
    void ShowSQAndZt();
    void CalcButtonPos() {}
    void tmr1Timer();
    void imgDataClick();
    void imgRptClick();
    void imgHisRptClick();
    void imgOtherSetClick();
    void imgCwbbClick();
    void imgReturnClick();
    void imgUpdateClick();
    void imgSQClick();
    void imgZTClick();

protected:
    void FormShow() override;
    void FormActivate() override;
    void stopWork() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutForm();
    void loadImages();

};

} // namespace sds
