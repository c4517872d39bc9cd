#pragma once
// The annual settlement navigator: the home screen of an annual return. A
// frame of twelve tiles lists the items of the return's tables (open or
// done, with the value of done items); the left panel shows the three tax
// figures, the last saved item, the open items and the completion, and the
// commands (report, history, tax modules, other functions, financial
// statements, close, update); the title strip switches the period and the
// account set. On its first show it fills a return not yet initialised.
//
// The data comes from the core (HsNavModel, the completion state, the
// auto-fill); this form lays it out, animates the figures and passes clicks
// on as host commands or dialogs.
#include "nav/hsnav.h"
#include "ui/nav/navform.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>

class QFrame;
class QLabel;
class QProgressBar;

namespace sds {

class TImage;
class TLabelButton;
class TNavAnimation;
class TVerticalLabel;
class TXkImage;

class TfrmSdsHSNav : public TfrmNavBase {
    Q_OBJECT
public:
    explicit TfrmSdsHSNav(QWidget* owner = nullptr);
    ~TfrmSdsHSNav() override;

    HsNavModel Model;

    // Left panel (besides the shared controls of TfrmNavBase).
    TImage* imgLeftBg;
    TImage* imgWorkNote;
    QLabel* lblWorkNote;
    QLabel* lblLastItemName;
    QLabel* lblLastItem;
    QLabel* lblNotOver;
    QLabel* lblRemainItemCount;
    QLabel* lblProgressTitle;
    QProgressBar* pbProgress;
    QLabel* lblProgressValue;
    TImage* img6;
    TXkImage* imgViewRpt;
    QLabel* lblViewRpt;
    TXkImage* imgModule;
    TImage* imgModuleIcon;
    QLabel* lblModule;
    TXkImage* imgClose;

    // Frame.
    TImage* imgMain;
    TImage* imgTip;
    QFrame* rzlnH1;
    QFrame* rzlnH2;
    QFrame* rzlnH3;
    QFrame* rzlnV1;
    QFrame* rzlnV2;
    TImage* imgbgRpt[12];
    TVerticalLabel* lblRpt[12];
    // The two pictures of the item buttons: 0 open, 1 done.
    QPixmap ilItem[2];

    // The operations of the navigator.
    Q_INVOKABLE void ReLoadForm() override;
    void InitLabelButtons();
    void CalcButtonPos();
    void ShowSdsSQ();
    void ShowSdsZt();
    void ShowSdsTaxValue(int aThread);
    void ShowSdsWorkNote(int aThread);
    void tmr1Timer() override;
    void rptClick(TLabelButton* button);
    void imgModuleClick();
    void imgCloseClick();

    // The button of an item (null before its first load).
    TLabelButton* itemButton(const QString& code) const { return buttons_.value(code); }
    // Animations still running.
    int runningAnimations() const;

protected:
    bool annual() const override { return true; }
    void FormShow() override;
    void stopWork() override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void layoutLeftPanel();
    void loadImages();
    void createItemValue(TLabelButton* b, const NavItem& item);
    void freeItemValue(const QString& key);
    void handleMessage(int message, qint64 wparam, qint64 lparam);
    void startAnimation(TNavAnimation* worker, int channel);
    void stopAnimations();
    void setFigure(int channel, const QString& text);

    QHash<QString, TLabelButton*> buttons_;
    QList<QPointer<TNavAnimation>> workers_;
    int generation_[4] = {}; // profit, taxable income, payable, bar
};

} // namespace sds
