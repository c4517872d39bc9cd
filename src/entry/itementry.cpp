// The form side of ItemEntryForm: showing, the item list, the sheet, saving and
// closing. The pane's clicks are in entrypane.cpp.
#include "entry/itementry.h"

#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "sheet/formhelpers.h"
#include "sheet/itemedit.h"
#include "sheet/itemsave.h"
#include "sheet/sheetengine.h"
#include "store/query.h"

namespace sds {

namespace {

// Turns one of the shared `char16_t` texts into the QString that the status notes hold.
QString text(const char16_t* t)
{
    return QString::fromUtf16(t);
}

bool flag(const QVariant& v)
{
    // Null and zero both count as false, and so does a non-numeric text, because `toInt` gives 0
    // for it. A field holding 1 gives true.
    return !v.isNull() && v.toInt() != 0;
}

// A message written for the user (in Chinese) rather than for the debug log.
bool ForTheUser(const QString& message)
{
    // True when any character lies in U+4E00–U+9FFF. An English exception text gives false, so
    // Save shows the general failure text instead of that message.
    for (const QChar c : message)
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    return false;
}

} // namespace

// Counts the operations running, so that the buttons know to wait.
struct ItemEntryForm::BusyGuard {
    // The counter nests. A ClickItem that saves takes busy_ to 2 inside Save and back to 1 after
    // it, so busy() stays true until the outermost guard is destroyed, even when an exception
    // leaves the scope.
    explicit BusyGuard(ItemEntryForm& e) : e_(e) { ++e_.busy_; }
    ~BusyGuard() { --e_.busy_; }
    ItemEntryForm& e_;
};

std::optional<EntryForm> EntryFormByName(const QString& name)
{
    // The name is trimmed and compared without letter case, so " cwdata " gives CwData. Any other
    // name gives nullopt.
    for (EntryForm f : {EntryForm::TaxAdjust, EntryForm::CwData, EntryForm::Relief, EntryForm::YjData})
        if (EntryFormName(f).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

QString EntryFormName(EntryForm form)
{
    switch (form) {
    case EntryForm::TaxAdjust: return QStringLiteral("TaxAdjust");
    case EntryForm::CwData: return QStringLiteral("CwData");
    case EntryForm::Relief: return QStringLiteral("Relief");
    case EntryForm::YjData: return QStringLiteral("YjData");
    }
    // Reached only by a value outside the four enumerators.
    return {};
}

std::optional<EntryForm> EntryFormOfItem(const QString& itemCode)
{
    // Only the first two characters of the trimmed code decide the form. For "10-201" the prefix
    // is "10", so the result is CwData. A shorter code or any other prefix gives nullopt.
    const QString table = itemCode.trimmed().left(2);
    if (table == QLatin1String("03") || table == QLatin1String("08"))
        return EntryForm::TaxAdjust;
    if (table == QLatin1String("00") || table == QLatin1String("01") || table == QLatin1String("02") ||
        table == QLatin1String("10"))
        return EntryForm::CwData;
    if (table == QLatin1String("05"))
        return EntryForm::Relief;
    if (table == QLatin1String("98") || table == QLatin1String("99"))
        return EntryForm::YjData;
    return std::nullopt;
}

QString EntryFormCaption(EntryForm form)
{
    switch (form) {
    case EntryForm::TaxAdjust: return QStringLiteral("附表3数据 附表8数据");
    case EntryForm::CwData: return QStringLiteral("主表数据 附表1数据 附表2数据 附表10数据 财务数据");
    case EntryForm::Relief: return QStringLiteral("附表5数据");
    case EntryForm::YjData: return QStringLiteral("预缴数据");
    }
    return {};
}

QString EntryTabCaption(EntryTab tab)
{
    switch (tab) {
    case EntryTab::Data: return QStringLiteral("财务数据");
    case EntryTab::Detail: return QStringLiteral("明细账");
    case EntryTab::Help: return QStringLiteral("填报说明");
    }
    return {};
}

// With no screen, the embedded none_ takes its place. Its methods do nothing, and its save
// question answers "no".
ItemEntryForm::ItemEntryForm(EntryForm form, IEntryScreen* screen)
    : form_(form), screen_(screen ? screen : &none_)
{
    // One item at a time: the sheet shows no sheet tabs.
    sheet_.SetShowTabs(0);
}

QString ItemEntryForm::title() const
{
    // A failure to read the title shows as an empty title.
    try {
        return TableTitle(FFormItemCode).value_or(QString());
    } catch (const std::exception&) {
        return {};
    }
}

int ItemEntryForm::lastMonth() const
{
    // Annual forms read all twelve months.
    if (form_ != EntryForm::YjData)
        return 12;
    // A prepayment period reads the months up to its own last one, as the
    // prepayment navigator's fill does.
    const int period = CurRtnsPeriod();
    // A return of type 2 counts its period in quarters, so period 2 reads 6 months; other types
    // count months. The clamp keeps the result in 1..12: period 0 gives 1, and quarter 5 (15
    // months) gives 12.
    const int months = CurRtnsTypeID() == 2 ? period * 3 : period;
    return std::clamp(months, 1, 12);
}

QString ItemEntryForm::widenFormat() const
{
    // The format chosen here is passed to RecordItemEdit with each recorded edit.
    return QString::fromLatin1(form_ == EntryForm::YjData ? kWidenFormatPrepayment : kWidenFormatAnnual);
}

// ---------------------------------------------------------------- show

void ItemEntryForm::Show()
{
    // Mode 0 makes accountList() show the begin balances again.
    FAccDC = 0;
    // The request is read before InitItemList, which may rewrite the session item.
    // selectSessionCell then compares the request with the item that was actually loaded.
    const QString requested = SessText(QString::fromLatin1(sv::ItemCode)).trimmed();
    if (form_ == EntryForm::YjData) {
        // The prepayment form takes its code from the return type; its current item comes from
        // InitItemList, which picks the first row. With an empty list, FCurListItemCode keeps its
        // earlier value.
        FFormItemCode = CurRtnsTypeID() == 2 ? QStringLiteral("99") : QStringLiteral("98");
    } else {
        FCurListItemCode = SessText(QString::fromLatin1(sv::ItemCode)).trimmed();
        FFormItemCode = FormItemCode(FCurListItemCode);
    }
    InitItemList();
    if (form_ == EntryForm::YjData)
        DebugLog(QStringLiteral("EditItemCode=") + FCurListItemCode);
    // The guard covers the load, so item buttons and saves are ignored until it ends.
    BusyGuard busy(*this);
    loadItem(FCurListItemCode);
    selectSessionCell(requested);
}

void ItemEntryForm::selectSessionCell(const QString& requestedItem)
{
    const QString cell = SessText(QString::fromLatin1(kItemCellVar)).trimmed();
    // A cell is selected only on a loaded sheet, and only when it showed the item that was
    // requested (letter case ignored).
    if (cell.isEmpty() || !sheetLoaded_ || requestedItem.isEmpty() ||
        requestedItem.compare(FCurListItemCode, Qt::CaseInsensitive) != 0)
        return;
    const QStringList parts = cell.split(QLatin1Char(':'));
    bool rowOk = false, colOk = false;
    // "5:3" gives row 5, column 3. A value such as "5" or "a:3" fails to parse, and the cell is
    // refused.
    const int row = parts.size() == 2 ? parts[0].trimmed().toInt(&rowOk) : 0;
    const int col = parts.size() == 2 ? parts[1].trimmed().toInt(&colOk) : 0;
    if (!rowOk || !colOk || row < 2 || col < 2 || row > sheet_.MaxRow() || col > sheet_.MaxCol() ||
        sheet_.RowHidden(row) || sheet_.ColHidden(col)) {
        DebugLog(QStringLiteral("cell %1 of %2 not selected: not a shown cell of the sheet").arg(cell, FCurListItemCode));
        return;
    }
    // The cell already selected is left alone, so the pane is not filled a second time.
    if (row == sheet_.SelStartRow() && col == sheet_.SelStartCol())
        return;
    SelectCell(row, col);
}

void ItemEntryForm::InitItemList()
{
    // While this is set, SelectCell returns at once. It is cleared at the end, whether or not the
    // read failed.
    FIsInit = true;
    items_.clear();
    selected_ = -1;
    smallNewButton_ = false;
    QString parent = FFormItemCode;
    if (form_ == EntryForm::CwData) {
        // Schedule 10 keeps its entries one level deeper: the children of "10-201".
        const QString session = SessText(QString::fromLatin1(sv::ItemCode)).trimmed();
        // When the form code of the session item starts with "10", the session item itself becomes
        // the parent. The list then shows its children.
        parent = FormItemCode(session);
        if (parent.startsWith(QLatin1String("10")))
            parent = session;
    }
    try {
        DmLease dm = DmLease::org();
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral(" select ItemCode, ItemName from tSdsReturnsItem "));
        // The return id is formatted into the text; the parent goes in as a bound parameter.
        q.add(QStringLiteral(" where RtnsID = %1 and PreItemCode = ? and IsShow <> 0 ").arg(CurRtnsID()));
        if (form_ == EntryForm::Relief)
            q.add(QStringLiteral(" and ItemType = 2 "));
        q.add(QStringLiteral(" order by ItemOrder "));
        q.bind(parent);
        DebugLog(q.text());
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const EntryListItem it{q.TextField(QStringLiteral("ItemName")).trimmed(),
                                   q.TextField(QStringLiteral("ItemCode")).trimmed()};
            // Only the first row matching the current item (letter case ignored) is selected.
            if (selected_ < 0 && it.code.compare(FCurListItemCode, Qt::CaseInsensitive) == 0)
                selected_ = int(items_.size());
            items_ << it;
        }
        // Any shown ItemType 3 row under the form code makes the small-enterprise button visible.
        if (form_ == EntryForm::Relief) {
            q.Close();
            q.add(QStringLiteral(" select count(*) as N from tSdsReturnsItem "));
            q.add(QStringLiteral(" where RtnsID = %1 and PreItemCode = ? and ItemType = 3 and IsShow <> 0 ").arg(CurRtnsID()));
            q.bind(FFormItemCode);
            DebugLog(q.text());
            q.Open();
            smallNewButton_ = q.IntField(QStringLiteral("N")) > 0;
        }
    } catch (const std::exception& e) {
        // Rows read before the failure stay in the list, and selected_ may stay -1.
        DebugLog(QStringLiteral("item list of %1 not read: %2").arg(parent, QString::fromStdString(e.what())));
    }
    const bool firstAlways = form_ == EntryForm::YjData;
    const bool firstAsFallback = form_ == EntryForm::CwData && selected_ < 0;
    // The prepayment form always opens on its first row; CwData does so only when the session item
    // is not in the list. The session variable is rewritten to match. An empty list changes
    // nothing.
    if ((firstAlways || firstAsFallback) && !items_.isEmpty()) {
        selected_ = 0;
        FCurListItemCode = items_[0].code;
        SetSessText(QString::fromLatin1(sv::ItemCode), FCurListItemCode);
    }
    FIsInit = false;
}

bool ItemEntryForm::ClickItem(int index)
{
    // Ignored while busy, for an index outside the list, and for the row already selected.
    if (busy() || index < 0 || index >= items_.size() || index == selected_)
        return false;
    const int previous = selected_;
    selected_ = index;
    // lstItemListClick
    const QString code = items_[index].code;
    // When the row names the item already on the sheet, only the selection moves: nothing is saved
    // or loaded.
    if (code.compare(FCurListItemCode, Qt::CaseInsensitive) == 0)
        return true;
    BusyGuard busy(*this);
    // Pending edits are saved before the sheet is replaced, with a half-second success note. On
    // failure the selection goes back to the row of the item still shown.
    if (!Save(500)) {
        // The edits stay; the item they belong to stays on the sheet.
        selected_ = previous;
        return false;
    }
    loadingNote_ = {StatusNote::Busy, text(entrytext::kLoading)};
    screen_->Repaint();
    // The session item is set before the load, so code that reads the session variable during
    // loading sees the new item.
    SetSessText(QString::fromLatin1(sv::ItemCode), code);
    loadItem(code);
    loadingNote_ = {};
    screen_->Repaint();
    return true;
}

void ItemEntryForm::Reload()
{
    if (busy())
        return;
    BusyGuard busy(*this);
    loadItem(FCurListItemCode);
}

// The item into the sheet: layout, rows, cells, first cell. The sheet and
// the current item change together; a load that fails leaves an empty sheet
// from which nothing is saved.
void ItemEntryForm::loadItem(const QString& item)
{
    // The current item changes first, so a failed load still names the item whose sheet is empty.
    // The edit list is cleared here, so Show and Reload drop any unsaved edits.
    FCurListItemCode = item;
    FRCEditList.clear();
    FIsEditing = false;
    sheetLoaded_ = false;
    firstCell_ = {};
    try {
        InitItemGrid(item, sheet_, FIsInit);
        sheetLoaded_ = ShowInputGridData(item);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("sheet of %1 not loaded: %2").arg(item, QString::fromStdString(e.what())));
        // The sheet is emptied and sheetLoaded_ stays false, so a later Save drops the edits and
        // fails instead of writing them.
        FIsInit = false;
        sheet_.ClearRange(1, 1, sheet_.MaxRow(), sheet_.MaxCol(), kClearAll);
        sheet_.ResetLayout();
        busyNote_ = {StatusNote::Failed, text(entrytext::kNotLoaded)};
        screen_->Repaint();
    }
}

bool ItemEntryForm::ShowInputGridData(const QString& item)
{
    // Protection is off and FIsInit set while the rows are filled. Done restores both on any exit,
    // including an exception, before loadItem's handler runs.
    FIsInit = true;
    sheet_.SetEnableProtection(false);
    struct Done {
        ItemEntryForm& e;
        ~Done()
        {
            e.FIsInit = false;
            e.sheet_.SetEnableProtection(true);
        }
    } done{*this};
    ShowItemGridRows(sheet_, item);
    int r = 0, c = 0;
    // FillItemGrid reports the first cell through r and c. When r is 0 there is no first cell, and
    // nothing is selected.
    FillItemGrid(sheet_, item, r, c);
    firstCell_ = {r, c};
    if (r > 0) {
        sheet_.SetSelection(r, c, r, c);
        if (form_ == EntryForm::Relief) {
            // The tax relief form shows its first cell as a user's selection.
            FIsInit = false;
            SelectCell(r, c);
        } else {
            showRowTexts(r);
            ShowRCData(FCurListItemCode, r, c, true);
        }
    }
    // Only true is returned; failures reach loadItem as exceptions.
    return true;
}

// ---------------------------------------------------------------- the sheet

void ItemEntryForm::showRowTexts(int row)
{
    QString tip;
    try {
        // When the read fails, the tip stays empty and the memo is cleared rather than keeping the
        // previous row's text.
        GetRowTipText(FCurListItemCode, QString::number(row), tip);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("instructions of %1 row %2: %3").arg(FCurListItemCode).arg(row).arg(QString::fromStdString(e.what())));
    }
    pane_.memo = tip;
    // Column 1 holds the row's caption.
    pane_.currentLine = sheet_.TextRC(row, 1);
}

void ItemEntryForm::SelectCell(int row, int col)
{
    // Selections made while the sheet fills are ignored.
    if (FIsInit)
        return;
    // Row 1 holds the headings and column 1 the captions; one cell at a time.
    if (row <= 1)
        row = 2;
    if (col <= 1)
        col = 2;
    sheet_.SetSelection(row, col, row, col);
    showRowTexts(row);
    // The relief form repaints before filling its own pane and never calls ShowRCData.
    if (form_ == EntryForm::Relief) {
        screen_->Repaint();
        fillReliefPane(row, col);
        return;
    }
    // When ShowRCData reports true and the data tab is visible, the pane is handled as if its root
    // had been clicked.
    if (ShowRCData(FCurListItemCode, row, col, false) && pane_.tabVisible[int(EntryTab::Data)])
        ClickRoot();
}

bool ItemEntryForm::EndEdit(QString& text)
{
    int row = sheet_.SelStartRow();
    // A row-1 selection is recorded as row 2, as in SelectCell; the column is taken as it is.
    if (row == 1)
        row = 2;
    const int col = sheet_.SelStartCol();
    FIsEditing = false;
    if (RecordItemEdit(sheet_, FCurListItemCode, row, col, text, FRCEditList, widenFormat()))
        return true;
    // A refused edit is not recorded, and the caller's text is emptied.
    text.clear();
    return false;
}

void ItemEntryForm::endOpenEdit()
{
    // The screen's end of edit calls EndEdit, which records the open edit before Save checks the
    // list. The flag is cleared again because a screen without an editor does nothing.
    if (FIsEditing) {
        screen_->EndOpenEdit();
        FIsEditing = false;
    }
}

bool ItemEntryForm::GetRCAcc(const QString& item, int row, int col, QString& accCode, QString& accDC, bool& detailAcc,
                         int& fromType) const
{
    try {
        DmLease dm = DmLease::org();
        Query& q = dm->PubQry();
        q.Close();
        // Cells of rows with no account or direction, and of sum rows, have no mapping. When
        // several rows match, only the first is used.
        q.add(QStringLiteral(" select A.AccCode, B.AccDC, B.IsDetailAcc, B.FromType "));
        q.add(QStringLiteral(" from tSdsItem A, tSdsItemEditValue B "));
        q.add(QStringLiteral(" where A.ItemCode = B.RowItemCode and B.ItemCode = ? and B.CRow = %1 and B.CCol = %2 ")
                  .arg(row)
                  .arg(col));
        q.add(QStringLiteral(" and A.AccCode <> '' and B.AccDC <> '' and A.IsSum = 0 "));
        q.bind(item);
        DebugLog(q.text());
        q.Open();
        if (q.IsEmpty())
            return false;
        q.First();
        accCode = q.TextField(QStringLiteral("AccCode")).trimmed();
        accDC = q.TextField(QStringLiteral("AccDC")).trimmed();
        detailAcc = flag(q.FieldByName(QStringLiteral("IsDetailAcc")));
        fromType = q.IntField(QStringLiteral("FromType"));
        return true;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("ledger mapping of %1 %2:%3: %4").arg(item).arg(row).arg(col).arg(QString::fromStdString(e.what())));
        // On failure the output parameters keep their earlier values.
        return false;
    }
}

// ---------------------------------------------------------------- saving

bool ItemEntryForm::Save(int tickMs)
{
    // The guard lasts through the success note's wait, so clicks made meanwhile are ignored.
    BusyGuard busy(*this);
    endOpenEdit();
    // With no edits the result is true, and no note is shown.
    if (FRCEditList.isEmpty())
        return true;
    if (!sheetLoaded_) {
        // Edits on a sheet that failed to load are dropped rather than saved.
        FRCEditList.clear();
        busyNote_ = {StatusNote::Failed, text(entrytext::kNotLoaded)};
        screen_->Repaint();
        return false;
    }
    busyNote_ = {StatusNote::Busy, text(entrytext::kSaving)};
    // The busy note is being replaced, so it no longer tells of a refused total.
    paneRefused_ = false;
    screen_->Repaint();
    const ItemSaveResult r = SaveItem(sheet_, FFormItemCode, FCurListItemCode, FRCEditList,
                                      form_ == EntryForm::YjData ? ItemSaveKind::Prepayment : ItemSaveKind::Annual);
    if (!r.saved) {
        // A refusal meant for the user says itself; a technical failure went to the debug log.
        busyNote_ = {StatusNote::Failed, ForTheUser(r.message) ? r.message : text(entrytext::kNotSaved)};
        screen_->Repaint();
        return false;
    }
    // Saved but not fully recomputed still counts as failure, so changing the item or closing
    // stops here.
    if (!r.complete) {
        busyNote_ = {StatusNote::Failed, text(entrytext::kSavedIncomplete)};
        screen_->Repaint();
        return false;
    }
    busyNote_ = {StatusNote::Done, text(entrytext::kSaved)};
    screen_->Repaint();
    // The success note stays `tickMs` milliseconds: 500 before a change of item, 1000 for 保存, and
    // 0 for closing and the small-enterprise button.
    screen_->Wait(tickMs);
    busyNote_ = {};
    screen_->Repaint();
    return true;
}

bool ItemEntryForm::SaveClick()
{
    if (busy())
        return false;
    return Save(1000);
}

bool ItemEntryForm::SettleBeforeClose()
{
    if (busy())
        return false;
    endOpenEdit();
    // No edits, or "no" (which a run without a screen always answers), lets the form close without
    // saving. "Yes" lets it close only when the save succeeds.
    return FRCEditList.isEmpty() || !screen_->AskSaveChanges() || Save(0);
}

bool ItemEntryForm::CloseClick()
{
    if (!SettleBeforeClose())
        return false;
    if (form_ == EntryForm::YjData) {
        // The two kinds of form send different host commands; only the non-prepayment forms also
        // ask the navigator to refresh.
        screen_->SendHostCommand(QStringLiteral("2002"));
    } else {
        screen_->SendHostCommand(QStringLiteral("2001"));
        screen_->NotifyNavRefresh(1);
    }
    return true;
}

bool ItemEntryForm::SmallNewClick()
{
    // Only the relief form uses this button, and only when its list found the small-enterprise
    // rows. The result is the save's, so the dialog opens only after pending edits are written.
    if (busy() || form_ != EntryForm::Relief || !smallNewButton_)
        return false;
    return Save(0);
}

} // namespace sds
