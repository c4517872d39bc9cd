#pragma once
// The voucher viewer (凭证信息): the whole voucher of the current line of an
// item-entry form's voucher list, modal over the form. Its toolbar steps the
// list's current line (首行, 后退, 前进, 末尾) and ticks or unticks it (选中,
// 不选); the form recomputes and shows its total while the viewer is open.
// The logic is entry/voucherview.h.
#include "entry/voucherview.h"
#include "ui/base/frmbase.h"

#include <functional>

class QLabel;
class QLineEdit;

namespace sds {

class LedgerPane;
class TDataGrid;
class TImage;
class TXkImage;

class TfrmSdsVouch : public TfrmBase {
    Q_OBJECT
public:
    // `changed` runs after each step and tick, so that the opener shows them.
    TfrmSdsVouch(LedgerPane& pane, std::function<void()> tickStored, std::function<void()> changed,
                 QWidget* owner = nullptr);

    VoucherViewer& viewer() { return viewer_; }

    TImage* imgTitle;
    TImage* imgTitleLeft;
    TImage* imgTitleRight;
    QLabel* lblTitle;
    TXkImage* imgClose;
    TXkImage* imgFirst;
    TXkImage* imgPrior;
    TXkImage* imgNext;
    TXkImage* imgLast;
    TXkImage* imgChecked;
    TXkImage* imgUnchecked;
    TXkImage* imgExit;
    QLabel* lblFirst;
    QLabel* lblPrior;
    QLabel* lblNext;
    QLabel* lblLast;
    QLabel* lblChecked;
    QLabel* lblUnchecked;
    QLabel* lblExit;
    QLabel* lblVoucher;
    QLabel* lblVouchType;
    QLineEdit* edtVouchNum;
    QLabel* lblDate;
    QLineEdit* edtVouchDate;
    QLabel* lblMessage;
    TDataGrid* dbgrdhDetail;
    TImage* imgBottom;

    // Shows the current line's voucher.
    void ShowDetailData();

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void LoadImages();
    void LinkMouseDownUp();
    void step(const std::function<void()>& action);

    VoucherViewer viewer_;
    std::function<void()> changed_;
};

// Opens the viewer modally over the list's current line; false, showing
// nothing, when the list has no current line. The result is true only for an
// OK result, which the viewer never gives.
bool ShowVoucherViewer(LedgerPane& pane, std::function<void()> tickStored, std::function<void()> changed, QWidget* owner);

} // namespace sds
