#pragma once
// The auto-fill dialog: shown modally while the first fill of an annual
// return runs on its worker thread, with a busy picture and a progress bar;
// then the result (items done and still open) with "直接进入" and "查看演示".
// While the fill runs the dialog cannot be closed (Escape and the window's
// close are ignored), and it waits for its worker before it goes.
#include "autofill/autofill.h"
#include "ui/dialogs/dialogframe.h"

#include <QThread>

class QProgressBar;

namespace sds {

class TLabelButton;

// The worker: runs the fill on its own thread and its own connection, and
// reports progress and the end to the dialog, waiting until each report
// has been handled.
class TAutoFillThread : public QThread {
    Q_OBJECT
public:
    explicit TAutoFillThread(QObject* parent = nullptr) : QThread(parent) {}
    AutoFillResult Result; // read by the dialog once the end is reported

signals:
    void Progress(int complete, int total);
    void Finished();

protected:
    void run() override;
};

class TfrmSdsAutoFill : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSdsAutoFill(QWidget* owner = nullptr);
    ~TfrmSdsAutoFill() override;

    // The message numbers of the worker's reports.
    static constexpr int kProgressMessage = 0x07EA;
    static constexpr int kFinishedMessage = 0x07EE;

    int TotalFillCount = 0;
    int CompleteFillCount = 0;

    TImage* imgBG;
    QLabel* lblTitle;
    TImage* imgRight;
    QLabel* lblRight;
    TImage* imgBusy;
    QLabel* lblMessage;
    QProgressBar* pbFill;
    TImage* imgFinish;
    QLabel* lblFinish;
    TImage* imgDone;
    QLabel* lblDone;
    QLabel* lblDoneCount;
    QLabel* lblDoneUnit;
    TImage* imgOpen;
    QLabel* lblOpen;
    QLabel* lblOpenCount;
    QLabel* lblOpenUnit;
    TXkImage* imgExit;
    QLabel* lblExit;
    TXkImage* imgDemo;
    QLabel* lblDemo;

    // Creates and starts the worker; the dialog must exist (it does).
    void InitThread();
    bool busy() const { return busy_; }
    // The fill's outcome, once finished.
    const AutoFillResult& fillResult() const { return result_; }
    // Ignored while the fill runs.
    void reject() override;

    void imgExitClick();
    void imgDemoClick();

protected:
    void FormShow() override;
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showResult();

    TAutoFillThread* worker_ = nullptr;
    bool busy_ = true;
    AutoFillResult result_;
};

} // namespace sds
