#pragma once
// The screen the four item-entry forms share: the item buttons on the left,
// the toolbar (保存, 关闭), the item's sheet and below it the ledger pane with
// the tabs 财务数据, 明细账 and 填报说明. Every click goes to the form's
// ItemEntryForm (entry/itementry.h), and the screen then shows what it holds.
//
// The forms are child windows of the host: maximised, frameless with a thin
// border. Closing sends the host its command (and the annual navigator its
// refresh) and frees the form, never while a save runs: a close asked for
// meanwhile waits for the save's end.
#include "entry/itementry.h"
#include "ui/base/frmbase.h"

#include <QVector>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;

namespace sds {

class SheetControl;
class TDataGrid;
class TImage;
class TXkImage;

class TfrmSdsItemEntry : public TfrmBase, public IEntryScreen {
    Q_OBJECT
public:
    TfrmSdsItemEntry(EntryForm form, QWidget* owner = nullptr);
    ~TfrmSdsItemEntry() override;

    ItemEntryForm& entry() { return *entry_; }

    // Controls, named as their fields.
    TImage* imgToolBar;
    TImage* imgLeft;
    TImage* imgLeftBottom;
    TImage* imgTitleIcon;
    QLabel* lblTitle;
    QLabel* lblCategory;
    QLabel* lblBusy;
    QLabel* lblLoading;
    TXkImage* imgSave;
    TImage* imgSaveIcon;
    QLabel* lblSave;
    TXkImage* imgClose;
    TImage* imgCloseIcon;
    QLabel* lblClose;
    QWidget* pnlMain;
    QSplitter* splMain;
    SheetControl* frmlnGrid;
    QTabWidget* pgcData;
    QWidget* tsData;
    QWidget* tsDetail;
    QWidget* tsHelp;
    QLabel* lblCellValue;
    QLabel* lblSearch;
    QLabel* lblTotalCaption;
    QLabel* lblTotalYuan;
    QLabel* lblTotal;
    QLabel* lblMXCellValue;
    QLabel* lblMXSearch;
    QLabel* lblMXTotalCaption;
    QLabel* lblMXTotalYuan;
    QLabel* lblMXTotal;
    QWidget* pnlCrumbs; // null in the tax relief form
    TXkImage* imgReturn;
    TImage* imgHome;
    TXkImage* imgKM;
    QLabel* lblKM;
    TDataGrid* dbgrdhData;
    TDataGrid* dbgrdhMXZ;
    QPlainTextEdit* mmoHelp;
    QLabel* lblHelpCaption;
    // The tax relief form's small and new enterprise button (hidden elsewhere).
    TXkImage* imgSmallNew;
    QLabel* lblSmallNew;

    // The screen's side of the logic.
    void EndOpenEdit() override;
    void StartCellEdit() override;
    void Repaint() override;
    void Wait(int ms) override;
    bool AskSaveChanges() override;
    void SendHostCommand(const QString& command) override;
    void NotifyNavRefresh(int animate) override;

    // The buttons, as a click gives them.
    void ItemButtonClick(int index);
    void imgSaveClick();
    void imgCloseClick();
    void SmallNewClick();
    // Double-click on a voucher line: the voucher viewer over the list.
    void dbgrdhMXZDblClick();
    // Shows what the logic holds (after each click).
    void syncView();

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The small and new enterprise dialog (the tax relief form).
    virtual void showSmallNewDialog();

private:
    struct ItemButton {
        TXkImage* image;
        QLabel* label;
    };
    QWidget* makeHeader(QWidget* parent, QLabel*& cell, QLabel*& search, QLabel*& caption, QLabel*& yuan, QLabel*& total);
    QWidget* makeCrumbBar(QWidget* parent);
    void makeItemButtons();
    void syncItemButtons();
    void syncGrid(TDataGrid* grid, MemTable* table, int& seenRevision, MemTable*& seenTable);
    void syncCrumbs();
    void syncNote(QLabel* label, const StatusNote& note);
    void layoutForm();
    void afterBusy();

    std::unique_ptr<ItemEntryForm> entry_;
    QVector<ItemButton> itemButtons_;
    QVector<QWidget*> crumbWidgets_;
    QVector<Crumb> shownCrumbs_;
    MemTable* accountTable_ = nullptr;
    MemTable* voucherTable_ = nullptr;
    int accountRevision_ = -1;
    int voucherRevision_ = -1;
    bool shown_ = false;
    bool syncing_ = false;
    bool closePending_ = false;
    bool closing_ = false; // 关闭 has settled the edits and told the host
};

} // namespace sds
