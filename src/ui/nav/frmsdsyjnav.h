#pragma once
// The prepayment navigator: the home screen of a quarterly or monthly
// prepayment return. Two large buttons lead to the prepayment data form and
// to the declaration report; the left panel shows three figures of the
// prepayment table and the side commands; the title strip switches the
// period and the account set. On its first start for a ledger organisation
// it fills the prepayment item from the ledger (core: YjLedgerFill).
#include "ui/nav/navform.h"

class QLabel;

namespace sds {

class TImage;
class TXkImage;

class TfrmSdsYJNav : public TfrmNavBase {
    Q_OBJECT
public:
    explicit TfrmSdsYJNav(QWidget* owner = nullptr);

    // Left panel (besides the shared controls of TfrmNavBase).
    TImage* imgLeft;
    TXkImage* imgReturn;
    // Frame.
    QWidget* pnlTip;
    TXkImage* imgData;
    QLabel* lblData;
    TImage* imgArrow;
    TXkImage* imgRpt;
    QLabel* lblRpt;

    Q_INVOKABLE void ReLoadForm() override;
    void ShowSQAndZt();
    void CalcButtonPos() {}
    void tmr1Timer() override;
    void imgDataClick();
    void imgRptClick();
    void imgReturnClick();

protected:
    bool annual() const override { return false; }
    void FormShow() override;
    void FormActivate() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutForm();
    void loadImages();
};

} // namespace sds
