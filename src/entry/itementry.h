#pragma once
// The item-entry forms without their screen: what each click of the forms of
// schedules 03 and 08 (TaxAdjust), of the main table and schedules 01, 02 and
// 10 (CwData), of schedule 05 (Relief) and of the prepayment return (YjData)
// decides. The widgets under ui/entry and `sds-cli entry` drive the same
// object: it holds the item list, the item's sheet, the edit list, the
// ledger pane with its tabs, labels, header switches and breadcrumb, and
// saves through SaveItem.
//
// What a caller can rely on:
// - the sheet always shows the item named by currentItem(): a failed load
//   leaves an empty sheet that nothing is saved from;
// - a save that fails keeps the edit list and says why in the busy note (red);
//   changing the item, closing after "yes" and the small-enterprise button
//   stop there;
// - while a save or an item load runs (the success note's wait too) the item
//   buttons, 保存, 关闭 and the small-enterprise button are ignored;
// - the total of the ticked ledger rows goes into the selected cell, never
//   into a locked or formula cell, nor into one whose rules refuse it (the
//   refusal shows in the busy note, red, until a total is accepted);
// - clicks on a list without rows, or on no row, do nothing.
#include "entry/entrytexts.h"
#include "ledger/ledgerpane.h"
#include "workbook/workbook.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace sds {

enum class EntryForm { TaxAdjust, CwData, Relief, YjData };

// The session variable naming the cell ("row:col", empty for none) that a
// form selects when it opens, when it shows the item "SdsItemCode" named
// (the findings of the validation set both before they ask for a form).
inline constexpr const char* kItemCellVar = "SdsItemCell";

// "TaxAdjust", "CwData", "Relief", "YjData" (letter case ignored).
std::optional<EntryForm> EntryFormByName(const QString& name);
QString EntryFormName(EntryForm form);
// The form the host opens for an item, by its table: 03 and 08 TaxAdjust;
// 00, 01, 02 and 10 CwData; 05 Relief; 98 and 99 YjData.
std::optional<EntryForm> EntryFormOfItem(const QString& itemCode);
// The form's caption ("附表3数据 附表8数据", …).
QString EntryFormCaption(EntryForm form);

// The tabs of the pane, in their order: 财务数据, 明细账, 填报说明.
enum class EntryTab { Data = 0, Detail = 1, Help = 2 };
QString EntryTabCaption(EntryTab tab);

struct EntryListItem {
    QString name;
    QString code;
};

struct Crumb {
    QString code;
    QString name;
};

// A status label: hidden, a blue busy text, a green done text or a red failure.
struct StatusNote {
    enum Kind { Hidden, Busy, Done, Failed };
    Kind kind = Hidden;
    QString text;
};

// What the pane shows besides its lists.
struct EntryPaneState {
    bool tabVisible[3] = {false, false, true};
    EntryTab active = EntryTab::Help;
    QString currentLine; // the caption of the selected row, on both list tabs
    QString search;      // the search state, on both list tabs
    QString dataTotal = QStringLiteral("0");
    QString detailTotal = QStringLiteral("0");
    QString memo; // the filling instructions of the selected row
    int accountSwitch = 0;
    int voucherSwitch = 0;
    QVector<Crumb> crumbs;
};

// What the logic asks of its screen. A run without a screen leaves each as it is.
class IEntryScreen {
public:
    virtual ~IEntryScreen() = default;
    // Ends the sheet's in-cell editing; its end of edit calls ItemEntryForm::EndEdit.
    virtual void EndOpenEdit() {}
    // The sheet takes the focus and edits the selected cell, keeping its content.
    virtual void StartCellEdit() {}
    // Labels and notes painted now; no user input is handled meanwhile.
    virtual void Repaint() {}
    // The success note's wait: the screen stays live for `ms` milliseconds.
    virtual void Wait(int ms) { static_cast<void>(ms); }
    // "当前数据已修改，是否保存？": true for yes.
    virtual bool AskSaveChanges() { return false; }
    virtual void SendHostCommand(const QString& command) { static_cast<void>(command); }
    virtual void NotifyNavRefresh(int animate) { static_cast<void>(animate); }
};

class ItemEntryForm {
public:
    explicit ItemEntryForm(EntryForm form, IEntryScreen* screen = nullptr);
    ItemEntryForm(const ItemEntryForm&) = delete;
    ItemEntryForm& operator=(const ItemEntryForm&) = delete;

    EntryForm form() const { return form_; }
    QString caption() const { return EntryFormCaption(form_); }
    void setScreen(IEntryScreen* screen) { screen_ = screen ? screen : &none_; }

    // ---- Showing the form: the item of the session ("SdsItemCode"; the
    // prepayment form its first item), the item list and the sheet; then the
    // cell of "SdsItemCell" selected when the sheet shows that item and the
    // cell is a shown cell of it (anything else leaves the first cell).
    void Show();
    const QString& formItemCode() const { return FFormItemCode; }
    // The table title of the form code (empty when it has none).
    QString title() const;
    const QVector<EntryListItem>& items() const { return items_; }
    int selectedItem() const { return selected_; } // -1 for none
    const QString& currentItem() const { return FCurListItemCode; }
    bool smallNewButton() const { return smallNewButton_; }
    CellRef firstCell() const { return firstCell_; }

    // ---- The item buttons. False when the click was ignored or stopped.
    bool ClickItem(int index);
    // Loads the current item again (after a dialog recomputed the return).
    void Reload();

    // ---- The sheet
    Workbook& sheet() { return sheet_; }
    const Workbook& sheet() const { return sheet_; }
    // The user selected a cell (the selection's start is taken).
    void SelectCell(int row, int col);
    // In-cell editing began / ended with `text` (rewritten to "" when refused).
    void StartEdit() { FIsEditing = true; }
    bool EndEdit(QString& text);
    bool isEditing() const { return FIsEditing; }
    bool isInitialising() const { return FIsInit; }
    const QStringList& editList() const { return FRCEditList; }

    // ---- The pane
    const EntryPaneState& pane() const { return pane_; }
    LedgerPane& ledger() { return ledger_; }
    const LedgerPane& ledger() const { return ledger_; }
    // 0 begin balances ("C"), 1 debits ("J"), 2 credits.
    int accDC() const { return FAccDC; }
    // The list the account grid shows: the begin balances in mode 0.
    MemTable& accountList() { return FAccDC == 0 ? ledger_.beginBalances() : ledger_.accounts(); }
    // The code list of the cell whose rows are loaded.
    const QString& loadedCodes() const { return FSelectAccCode; }
    // The months the pane reads: 1 to lastMonth().
    int lastMonth() const;

    // The ledger mapping of a cell: its code list and direction.
    bool GetRCAcc(const QString& item, int row, int col, QString& accCode, QString& accDC, bool& detailAcc,
                  int& fromType) const;

    // Clicks in the account grid (`checkColumn`: on the check column).
    void ClickAccount(int viewRow, bool checkColumn);
    // A click on a title; `desired` 0/1 sets the check header to that state
    // (as a click would from the other one), -1 flips it.
    void ClickAccountTitle(bool checkColumn, int desired = -1);
    void DblClickAccount(int viewRow);
    // The user moved the account grid's current row.
    void AccountRowChanged(int viewRow);
    void ClickVoucher(int viewRow, bool checkColumn);
    void ClickVoucherTitle(bool checkColumn, int desired = -1);
    // The breadcrumb: the root picture and its label, the home icon, an entry, the return button.
    void ClickRoot();
    void ClickHome();
    void ClickCrumb(int index);
    void ClickReturn();
    // A voucher line's tick was stored by the voucher viewer.
    void VoucherStored();
    // While the voucher viewer is open the total enters the cell without its editor.
    void SetViewerOpen(bool open) { viewerOpen_ = open; }
    bool viewerOpen() const { return viewerOpen_; }

    // ---- Saving and closing
    // Writes the edited cells and recomputes; the success note stays `tickMs`.
    bool Save(int tickMs);
    // 保存 (ignored while busy).
    bool SaveClick();
    // 关闭: true when the form closes (the host was told).
    bool CloseClick();
    // A close that 关闭 did not start (the host closing its forms): the open
    // edit ends and unsaved edits are asked about as 关闭 asks; true when the
    // form may close (no edits, "no", or a save that succeeded). Ignored
    // (false) while a save or a load runs.
    bool SettleBeforeClose();
    // The small-enterprise button of the tax relief form: true when the dialog opens.
    bool SmallNewClick();
    bool busy() const { return busy_ > 0; }
    const StatusNote& busyNote() const { return busyNote_; }
    const StatusNote& loadingNote() const { return loadingNote_; }

private:
    void InitItemList();
    void selectSessionCell(const QString& requestedItem);
    bool ShowInputGridData(const QString& item);
    void loadItem(const QString& item);
    bool ShowRCData(const QString& item, int row, int col, bool init);
    void fillReliefPane(int row, int col);
    void loadLists(const QString& accCode, const QString& accDC);
    void showRowTexts(int row);
    void hideLedgerTabs();
    void followAccount();
    void DoSumList();
    void DoEditCellValue();
    void DoSumListAll(int state);
    void DoSumMXList();
    void DoSumMXListAll(int state);
    void reliefVoucherFollowUp();
    void reliefSelectAll(int state);
    void AddBreadcrumb(const QString& code, const QString& name);
    void GoToBreadcrumb(int index);
    void setTotals(const QString& text, bool both);
    void endOpenEdit();
    QString widenFormat() const;
    bool ownsLists() const { return FAccDC != 0; }

    struct BusyGuard;

    EntryForm form_;
    IEntryScreen none_;
    IEntryScreen* screen_;
    Workbook sheet_;
    LedgerPane ledger_;
    EntryPaneState pane_;
    QVector<EntryListItem> items_;
    int selected_ = -1;
    bool smallNewButton_ = false;
    CellRef firstCell_;
    bool sheetLoaded_ = false;
    bool viewerOpen_ = false;
    int busy_ = 0;
    StatusNote busyNote_;
    bool paneRefused_ = false; // the busy note tells of a total the cell refused
    StatusNote loadingNote_;

    // The fields of the original form.
    QString FSelectAccCode;
    QString FFormItemCode;
    QString FCurListItemCode;
    bool FIsEditing = false;
    bool FIsInit = false;
    int FAccDC = 0;
    QStringList FRCEditList;
};

} // namespace sds
