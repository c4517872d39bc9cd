#pragma once
// The base of the two navigators: what both show (the title strip with the
// account set and the period and their switches, the left panel's three
// figures, the side commands "历史报表", "其他功能", "财务报表" and "在线升级",
// the start-up timer) and do with it, and the rule for a close that comes
// while one of the navigator's modal sections (a dialog, the first fill) is
// still running: the navigator is hidden and the host told at once, and it
// is freed when the section has ended, never under its feet.
#include "ui/base/frmbase.h"

class QLabel;
class QMenu;
class QTimer;

namespace sds {

class TImage;
class TXkImage;

class TfrmNavBase : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmNavBase(QWidget* owner = nullptr);

    // Shared controls (the object names are the field names).
    QLabel* lblNavTitle = nullptr;
    TImage* imgTaxDataBg = nullptr;
    QLabel* lblTotalProfitTitle = nullptr;
    QLabel* lblTotalProfit = nullptr;
    QLabel* lblTaxAbleIncomeTitle = nullptr;
    QLabel* lblTaxAbleIncome = nullptr;
    QLabel* lblPayableAmountTitle = nullptr;
    QLabel* lblPayableAmount = nullptr;
    TXkImage* imgHisRpt = nullptr;
    TImage* imgHisRptIcon = nullptr;
    QLabel* lblHisRpt = nullptr;
    TXkImage* imgOtherSet = nullptr;
    TImage* imgOtherSetIcon = nullptr;
    QLabel* lblOtherSet = nullptr;
    TXkImage* imgCwbb = nullptr;
    TImage* imgCwbbIcon = nullptr;
    QLabel* lblCwbb = nullptr;
    QLabel* lblClose = nullptr;
    TImage* imgUpdate = nullptr;
    QLabel* lblUpdate = nullptr;
    TImage* imgBottom = nullptr;
    QMenu* pmOtherSet = nullptr;
    QLabel* lblTipTitle = nullptr;
    QLabel* lblZTTitle = nullptr;
    QLabel* lblZT = nullptr;
    TXkImage* imgZT = nullptr;
    QLabel* lblSQTitle = nullptr;
    QLabel* lblSQ = nullptr;
    TXkImage* imgSQ = nullptr;
    QTimer* tmr1 = nullptr;

    // The shared commands.
    void imgHisRptClick();  // history; OK: the report viewer ("2015")
    void imgOtherSetClick(); // the menu at the top right corner of its picture
    void imgCwbbClick();    // the financial statements of the period's last month ("1005"); closes
    void imgUpdateClick();  // "cmd:update"
    void imgSQClick();      // the period switch: a return of the other kind closes the navigator
    void imgZTClick();      // the account-set switch
    // "生成申报表" / "纳税预缴申报表": the current return in the report viewer.
    void showReport();

    // Whether a modal section runs, and whether a close waits for its end.
    bool inModalSection() const { return busy_ > 0; }
    bool closePending() const { return closePending_; }

protected:
    // What tells the navigators apart.
    virtual bool annual() const = 0;
    // The first show's work: the fill due, then the reload.
    virtual void tmr1Timer() = 0;

    // The shared controls: the title strip's, then the left panel's (the
    // captions of the three figures differ).
    void createTitleStrip(const QString& title, const QString& periodTitle);
    void createLeftPanel(const QString& title, const QString& profit, const QString& taxable, const QString& payable);
    void loadSharedImages();
    // Places the title strip from `left` to the right edge, and the figures.
    void placeTitleStrip(int left, int height);
    // Places the switches again after their texts changed.
    void placeSwitches();
    void placeFigures();
    TImage* image(const char* name);
    TXkImage* picture(const char* name);

    // Marks a modal section for its lifetime.
    class Busy {
    public:
        explicit Busy(TfrmNavBase* f) : form_(f) { ++form_->busy_; }
        ~Busy() { --form_->busy_; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        TfrmNavBase* form_;
    };
    // Called at the end of a section (its Busy still alive): true when the
    // navigator was closed meanwhile and is now on its way out.
    bool endBusy();
    // Stops what runs on its own (the timer, animations) when the form closes.
    virtual void stopWork();
    void FormClose(QCloseEvent* e) override;

private:
    int busy_ = 0;
    int stripHeight_ = 0;
    bool closePending_ = false;
};

} // namespace sds
