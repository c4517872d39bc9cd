/*
 * Hosts an item-entry form: a toolbar with save, close and small-new buttons, a column of item
 * buttons, and the editable sheet above tabs for the account list, the voucher details and the
 * help text. The logic lives in entry_, an ItemEntryForm built with this form. Each user action is
 * passed to one of its methods, and then syncView copies entry_'s pane state into the labels,
 * grids, tabs, crumbs, notes and item buttons. syncing_ stops the selection signals that syncView
 * itself causes from feeding back into entry_. A close asked for while entry_ is busy is held back
 * and carried out by afterBusy.
 */
#include "ui/entry/frmsdsitementry.h"

#include "host/messagebox.h"
#include "sheet/formhelpers.h"
#include "ui/base/datagrid.h"
#include "ui/base/formhelpers.h"
#include "ui/base/hostcommand.h"
#include "ui/base/image.h"
#include "ui/base/sheetcontrol.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"
#include "ui/check/frmsdscheck.h"
#include "ui/entry/checkcolumn.h"
#include "ui/entry/frmsdsvouch.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <string_view>

namespace sds {

// The findings dialog names the cell to select in the variable the forms read.
static_assert(std::string_view(kSessItemCell) == std::string_view(kItemCellVar));

namespace {

constexpr int kToolBarHeight = 50;
constexpr int kRowHeight = 25;
constexpr int kHeaderHeight = 30;
constexpr int kHeaderPanelHeight = 36;
constexpr int kCrumbBarHeight = 26;

void setColour(QLabel* l, const QColor& c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// Hover on `from` lights `picture`; a click on `from` runs `click`.
class Companion : public QObject {
public:
    // The companion is a child of from, so it is destroyed with it; picture may be null and click
    // may be empty.
    Companion(QWidget* from, TXkImage* picture, std::function<void()> click)
        : QObject(from), picture_(picture), click_(std::move(click))
    {
        from->installEventFilter(this);
        from->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Enter:
            if (picture_)
                picture_->DoMouseEnter();
            break;
        case QEvent::Leave:
            if (picture_)
                picture_->DoMouseLeave();
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && click_)
                click_();
            break;
        default:
            break;
        }
        // Returning false leaves every event to from as well, so the icon or caption still behaves
        // as usual.
        return false;
    }

private:
    TXkImage* picture_;
    std::function<void()> click_;
};

TDataGrid* makeGrid(QWidget* parent, const QString& name, const QVector<TGridColumn>& columns)
{
    auto* g = new TDataGrid(parent);
    g->setObjectName(name);
    g->Tag = 1; // the lists keep their own order: no sorting by title clicks
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->tableModel()->setReadOnly(true);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->verticalHeader()->setDefaultSectionSize(kRowHeight);
    g->horizontalHeader()->setFixedHeight(kHeaderHeight);
    g->setColumns(columns);
    // Widths are applied only where given; a column with width 0 keeps the grid's own width.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].Width > 0)
            g->setColumnWidth(i, columns[i].Width);
    // Column 0 of every list is the check column: its cells and its title are drawn as check
    // pictures, and the title starts unticked until syncView sets the switch state.
    g->setItemDelegateForColumn(0, new TCheckColumnDelegate(g));
    g->setTitlePicture(0, CheckPicture(0));
    return g;
}


QString formObjectName(EntryForm f)
{
    switch (f) {
    case EntryForm::TaxAdjust: return QStringLiteral("frmSdsTaxAdjust");
    case EntryForm::CwData: return QStringLiteral("frmSdsCwData");
    case EntryForm::Relief: return QStringLiteral("frmSdsRelief");
    case EntryForm::YjData: return QStringLiteral("frmSdsYJData");
    }
    // A form value not listed gives an empty object name.
    return {};
}

} // namespace

TfrmSdsItemEntry::TfrmSdsItemEntry(EntryForm form, QWidget* owner)
    : TfrmBase(owner), entry_(std::make_unique<ItemEntryForm>(form, this))
{
    setObjectName(formObjectName(form));
    setWindowTitle(entry_->caption());
    const bool relief = form == EntryForm::Relief;

    imgToolBar = new TImage(this);
    imgToolBar->setObjectName(QStringLiteral("imgToolBar"));
    LayoutToolBarImage(imgToolBar);
    imgLeft = new TImage(this);
    imgLeft->setObjectName(QStringLiteral("imgLeft"));
    imgLeftBottom = new TImage(this);
    imgLeftBottom->setObjectName(QStringLiteral("imgLeftBottom"));
    LayoutLeftImages(imgLeft, imgLeftBottom);
    imgTitleIcon = new TImage(this);
    imgTitleIcon->setObjectName(QStringLiteral("imgTitleIcon"));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblCategory = new QLabel(this);
    lblCategory->setObjectName(QStringLiteral("lblCategory"));
    LayoutCategoryLabel(lblCategory);
    // Its text stands at the top, above the first item button.
    lblCategory->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblBusy = new QLabel(this);
    lblBusy->setObjectName(QStringLiteral("lblBusy"));
    LayoutBusyLabel(lblBusy);
    lblBusy->hide();
    lblLoading = new QLabel(this);
    lblLoading->setObjectName(QStringLiteral("lblLoading"));
    LayoutLoadingLabel(lblLoading);

    // Builds a picture button with an icon and a caption; the object names follow the name, so
    // "Save" gives imgSave, imgSaveIcon and lblSave.
    auto button = [this](TXkImage*& pic, TImage*& icon, QLabel*& caption, const char* name, const QString& text,
                         std::function<void()> click) {
        pic = new TXkImage(this);
        pic->setObjectName(QStringLiteral("img%1").arg(QLatin1String(name)));
        pic->Stretch = true;
        icon = new TImage(this);
        icon->setObjectName(QStringLiteral("img%1Icon").arg(QLatin1String(name)));
        icon->Stretch = true;
        caption = new QLabel(text, this);
        caption->setObjectName(QStringLiteral("lbl%1").arg(QLatin1String(name)));
        caption->setFont(UiFontPt(9));
        // The picture, its icon and its caption all run the same click, and hovering the icon or
        // the caption lights the picture as if the picture itself were hovered.
        connect(pic, &TImage::Click, this, click);
        new Companion(icon, pic, click);
        new Companion(caption, pic, click);
    };
    button(imgSave, imgSaveIcon, lblSave, "Save", QStringLiteral("保存"), [this] { imgSaveClick(); });
    button(imgClose, imgCloseIcon, lblClose, "Close", QStringLiteral("关闭"), [this] { imgCloseClick(); });
    imgSmallNew = new TXkImage(this);
    imgSmallNew->setObjectName(QStringLiteral("imgSmallNew"));
    imgSmallNew->Stretch = true;
    imgSmallNew->resize(150, 26);
    lblSmallNew = new QLabel(QStringLiteral("小型微利高新技术企业"), this);
    lblSmallNew->setObjectName(QStringLiteral("lblSmallNew"));
    lblSmallNew->setFont(UiFontPt(9));
    lblSmallNew->setAlignment(Qt::AlignCenter);
    connect(imgSmallNew, &TImage::Click, this, [this] { SmallNewClick(); });
    new Companion(lblSmallNew, imgSmallNew, [this] { SmallNewClick(); });
    // Both stay hidden until FormShow asks entry_ whether this form has the button.
    imgSmallNew->hide();
    lblSmallNew->hide();

    // The main area: the sheet, a splitter, the pane.
    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto* mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    splMain = new QSplitter(Qt::Vertical, pnlMain);
    splMain->setObjectName(QStringLiteral("splMain"));
    mainLayout->addWidget(splMain);
    frmlnGrid = new SheetControl(splMain, &entry_->sheet());
    frmlnGrid->setObjectName(QStringLiteral("frmlnGrid"));
    pgcData = new QTabWidget(splMain);
    pgcData->setObjectName(QStringLiteral("pgcData"));
    pgcData->setTabPosition(QTabWidget::South);
    splMain->addWidget(frmlnGrid);
    splMain->addWidget(pgcData);
    // The sheet takes three fifths of the spare height and the tabs take two fifths.
    splMain->setStretchFactor(0, 3);
    splMain->setStretchFactor(1, 2);

    tsData = new QWidget;
    tsData->setObjectName(QStringLiteral("tsData"));
    auto* dataLayout = new QVBoxLayout(tsData);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->setSpacing(0);
    dataLayout->addWidget(makeHeader(tsData, lblCellValue, lblSearch, lblTotalCaption, lblTotalYuan, lblTotal));
    // These stay null for the relief form, which gets no crumb bar; the crumb code checks
    // pnlCrumbs before using any of them.
    pnlCrumbs = nullptr;
    imgReturn = nullptr;
    imgHome = nullptr;
    imgKM = nullptr;
    lblKM = nullptr;
    if (!relief)
        dataLayout->addWidget(makeCrumbBar(tsData));
    // Columns 3 to 5 are the amounts whose visibility syncView switches by accDC().
    dbgrdhData = makeGrid(tsData, QStringLiteral("dbgrdhData"),
                          {EntryColumn("IsCheck", QString(), 34), EntryColumn("AccCode", QStringLiteral("科目编码"), 120),
                           EntryColumn("AccName", QStringLiteral("科目名称"), 220),
                           EntryColumn("BegBal", QStringLiteral("年初余额"), 150, 2),
                           EntryColumn("MDebit", QStringLiteral("借方发生额"), 150, 2),
                           EntryColumn("MCredit", QStringLiteral("贷方发生额"), 150, 2)});
    dataLayout->addWidget(dbgrdhData, 1);

    tsDetail = new QWidget;
    tsDetail->setObjectName(QStringLiteral("tsDetail"));
    auto* detailLayout = new QVBoxLayout(tsDetail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    detailLayout->addWidget(makeHeader(tsDetail, lblMXCellValue, lblMXSearch, lblMXTotalCaption, lblMXTotalYuan, lblMXTotal));
    dbgrdhMXZ = makeGrid(tsDetail, QStringLiteral("dbgrdhMXZ"),
                         {EntryColumn("IsCheck", QString(), 34), EntryColumn("AccCode", QStringLiteral("科目编码"), 110),
                          EntryColumn("AccName", QStringLiteral("科目名称"), 150), EntryColumn("AccMonth", QStringLiteral("月份"), 50),
                          EntryColumn("VouchType", QStringLiteral("凭证类型"), 70),
                          EntryColumn("VouchNum", QStringLiteral("凭证编号"), 70), EntryColumn("Digest", QStringLiteral("摘要"), 220),
                          EntryColumn("MDebit", QStringLiteral("借方发生额"), 130, 2),
                          EntryColumn("MCredit", QStringLiteral("贷方发生额"), 130, 2)});
    detailLayout->addWidget(dbgrdhMXZ, 1);

    tsHelp = new QWidget;
    tsHelp->setObjectName(QStringLiteral("tsHelp"));
    auto* helpLayout = new QHBoxLayout(tsHelp);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    helpLayout->setSpacing(0);
    lblHelpCaption = new QLabel(QStringLiteral("填\n\n报\n\n说\n\n明"), tsHelp);
    lblHelpCaption->setObjectName(QStringLiteral("lblHelpCaption"));
    lblHelpCaption->setAlignment(Qt::AlignCenter);
    lblHelpCaption->setFont(UiFontPt(10, true));
    lblHelpCaption->setFixedWidth(30);
    lblHelpCaption->setStyleSheet(QStringLiteral("QLabel { background: #3b7fc4; color: white; }"));
    mmoHelp = new QPlainTextEdit(tsHelp);
    mmoHelp->setObjectName(QStringLiteral("mmoHelp"));
    mmoHelp->setReadOnly(true);
    helpLayout->addWidget(lblHelpCaption);
    helpLayout->addWidget(mmoHelp, 1);

    // syncView uses int(EntryTab) as the tab index, so the tabs must be added in the enum's order.
    pgcData->addTab(tsData, EntryTabCaption(EntryTab::Data));
    pgcData->addTab(tsDetail, EntryTabCaption(EntryTab::Detail));
    pgcData->addTab(tsHelp, EntryTabCaption(EntryTab::Help));

    // The sheet's events.
    frmlnGrid->OnSelChange = [this] {
        // Selection moves made while syncView runs are not reported back to entry_.
        if (syncing_)
            return;
        entry_->SelectCell(entry_->sheet().SelStartRow(), entry_->sheet().SelStartCol());
        syncView();
    };
    frmlnGrid->OnStartEdit = [this](QString&, bool&) { entry_->StartEdit(); };
    frmlnGrid->OnEndEdit = [this](QString& text, bool&) { entry_->EndEdit(text); };

    // The lists' events.
    connect(dbgrdhData, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        // A click in column 0 is a tick; a click anywhere else is a row click.
        entry_->ClickAccount(i.row(), i.column() == 0);
        syncView();
    });
    connect(dbgrdhData, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        entry_->DblClickAccount(i.row());
        syncView();
    });
    connect(dbgrdhData->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) {
                // syncGrid sets the current row itself during syncView, so those changes are
                // ignored here, as is a cleared current index.
                if (syncing_ || !now.isValid())
                    return;
                entry_->AccountRowChanged(now.row());
                syncView();
            });
    // Section 0 is the select-all switch of the check column.
    connect(dbgrdhData->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        entry_->ClickAccountTitle(section == 0);
        syncView();
    });
    connect(dbgrdhMXZ, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        entry_->ClickVoucher(i.row(), i.column() == 0);
        syncView();
    });
    connect(dbgrdhMXZ, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { dbgrdhMXZDblClick(); });
    connect(dbgrdhMXZ->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) {
                // Only the voucher table's cursor follows the row, with no sync, and only for rows
                // inside the table.
                if (!syncing_ && now.isValid() && now.row() < entry_->ledger().vouchers().recordCount())
                    entry_->ledger().vouchers().moveTo(now.row());
            });
    connect(dbgrdhMXZ->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        entry_->ClickVoucherTitle(section == 0);
        syncView();
    });

    // The header panels place their totals by their width.
    for (QWidget* header : {lblTotal->parentWidget(), lblMXTotal->parentWidget()})
        header->installEventFilter(this);
}

TfrmSdsItemEntry::~TfrmSdsItemEntry()
{
    // The controls go before the logic they show.
    entry_->setScreen(nullptr);
    // The member entry_ is destroyed before the QWidget base deletes the children, so without this
    // the sheet control, which points at entry_'s sheet, would outlive that sheet.
    delete pnlMain;
}

QWidget* TfrmSdsItemEntry::makeHeader(QWidget* parent, QLabel*& cell, QLabel*& search, QLabel*& caption, QLabel*& yuan,
                                      QLabel*& total)
{
    auto* header = new QWidget(parent);
    header->setFixedHeight(kHeaderPanelHeight);
    cell = new QLabel(header);
    search = new QLabel(header);
    LayoutCellValueLabels(cell, search);
    caption = new QLabel(header);
    yuan = new QLabel(header);
    total = new QLabel(QStringLiteral("0"), header);
    LayoutTotalLabels(caption, yuan, total);
    // The prefix comes from the parent's object name, so tsDetail must be named before makeHeader
    // runs, as the constructor does.
    const bool detail = parent->objectName() == QLatin1String("tsDetail");
    const QString prefix = detail ? QStringLiteral("lblMX") : QStringLiteral("lbl");
    cell->setObjectName(prefix + QStringLiteral("CellValue"));
    search->setObjectName(prefix + QStringLiteral("Search"));
    caption->setObjectName(prefix + QStringLiteral("TotalCaption"));
    yuan->setObjectName(prefix + QStringLiteral("TotalYuan"));
    total->setObjectName(prefix + QStringLiteral("Total"));
    return header;
}

QWidget* TfrmSdsItemEntry::makeCrumbBar(QWidget* parent)
{
    // This sets the crumb members as well as returning the bar; a form that never calls it keeps
    // them null.
    pnlCrumbs = new QWidget(parent);
    pnlCrumbs->setObjectName(QStringLiteral("pnlCrumbs"));
    pnlCrumbs->setFixedHeight(kCrumbBarHeight);
    pnlCrumbs->setAutoFillBackground(true);
    QPalette p = pnlCrumbs->palette();
    p.setColor(QPalette::Window, QColor(0xf3, 0xf7, 0xfc));
    pnlCrumbs->setPalette(p);
    imgReturn = new TXkImage(pnlCrumbs);
    imgReturn->setObjectName(QStringLiteral("imgReturn"));
    imgReturn->setGeometry(4, 1, 24, 24);
    imgReturn->setCursor(Qt::PointingHandCursor);
    connect(imgReturn, &TImage::Click, this, [this] {
        entry_->ClickReturn();
        syncView();
    });
    imgHome = new TImage(pnlCrumbs);
    imgHome->setObjectName(QStringLiteral("imgHome"));
    imgHome->setGeometry(34, 5, 16, 16);
    connect(imgHome, &TImage::Click, this, [this] {
        entry_->ClickHome();
        syncView();
    });
    imgKM = new TXkImage(pnlCrumbs);
    imgKM->setObjectName(QStringLiteral("imgKM"));
    imgKM->setGeometry(54, 1, 64, 24);
    imgKM->Stretch = true;
    imgKM->setCursor(Qt::PointingHandCursor);
    lblKM = new QLabel(QString::fromUtf16(entrytext::kRoot), pnlCrumbs);
    lblKM->setObjectName(QStringLiteral("lblKM"));
    lblKM->setAlignment(Qt::AlignCenter);
    // The caption covers the picture exactly, and its Companion lights the picture on hover and
    // runs the same root click.
    lblKM->setGeometry(imgKM->geometry());
    lblKM->setFont(UiFontPt(9));
    auto root = [this] {
        entry_->ClickRoot();
        syncView();
    };
    connect(imgKM, &TImage::Click, this, root);
    new Companion(lblKM, imgKM, root);
    return pnlCrumbs;
}

// ---------------------------------------------------------------- showing

void TfrmSdsItemEntry::FormShow()
{
    TfrmBase::FormShow();
    // FormShow runs on every show, but the images, the item buttons and the first layout are made
    // only once.
    if (shown_)
        return;
    shown_ = true;
    LoadPngImage(imgLeft, QStringLiteral("sds_left_itembg"));
    LoadPngImage(imgLeftBottom, QStringLiteral("sds_left_fany"));
    LoadBmpImage(imgToolBar, QStringLiteral("hsqj_right"));
    LoadPngImage(imgTitleIcon, QStringLiteral("iconEdit"));
    LoadXkImage(imgSave, QStringLiteral("Button01"), QStringLiteral("Button01over"));
    LoadXkImage(imgClose, QStringLiteral("Button01"), QStringLiteral("Button01over"));
    LoadPngImage(imgSaveIcon, QStringLiteral("iconSave"));
    LoadPngImage(imgCloseIcon, QStringLiteral("iconClose"));
    LoadXkImage(imgSmallNew, QStringLiteral("Button04"), QStringLiteral("Button04over"));
    if (pnlCrumbs) {
        LoadXkImage(imgReturn, QStringLiteral("notreturnbtn"), QString());
        LoadPngImage(imgHome, QStringLiteral("home"));
        LoadXkImage(imgKM, QString(), QStringLiteral("list_but"));
    }
    // The title, the item buttons and the small-new button are built from entry_ after its Show.
    entry_->Show();
    LayoutTableTitle(entry_->formItemCode(), imgTitleIcon, lblTitle);
    makeItemButtons();
    imgSmallNew->setVisible(entry_->smallNewButton());
    lblSmallNew->setVisible(entry_->smallNewButton());
    layoutForm();
    syncView();
}

void TfrmSdsItemEntry::makeItemButtons()
{
    // Old buttons are deleted first, so calling this again rebuilds the column from entry_'s
    // items.
    for (const ItemButton& b : itemButtons_) {
        delete b.image;
        delete b.label;
    }
    itemButtons_.clear();
    const auto& items = entry_->items();
    for (int i = 0; i < items.size(); ++i) {
        ItemButton b;
        b.image = new TXkImage(this);
        b.image->setObjectName(QStringLiteral("imgItem%1").arg(i));
        b.image->Tag = i;
        // Button i's picture starts at y = 50 + 29·i + 25, so 133 for i = 2, and its caption
        // starts 8 pixels lower, at 141.
        b.image->setGeometry(0, kToolBarHeight + 29 * i + 25, 200, 29);
        b.label = new QLabel(items[i].name, this);
        b.label->setObjectName(QStringLiteral("lblItem%1").arg(i));
        b.label->setGeometry(12, 29 * i + kToolBarHeight + 33, 200, 30);
        b.label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Clicks pass through the caption to the picture under it.
        b.label->setAttribute(Qt::WA_TransparentForMouseEvents);
        b.image->setCursor(Qt::PointingHandCursor);
        connect(b.image, &TImage::Click, this, [this, i] { ItemButtonClick(i); });
        b.image->show();
        b.label->show();
        b.image->raise();
        b.label->raise();
        itemButtons_ << b;
    }
    syncItemButtons();
}

void TfrmSdsItemEntry::syncItemButtons()
{
    for (int i = 0; i < itemButtons_.size(); ++i) {
        const bool selected = i == entry_->selectedItem();
        const QString picture = selected ? QStringLiteral("sds_left_menu02") : QStringLiteral("sds_left_menu01");
        // The name of the loaded picture is kept as a property, so a sync reloads a button only
        // when its selection changed.
        if (itemButtons_[i].image->property("picture").toString() != picture) {
            LoadPngImage(itemButtons_[i].image, picture);
            itemButtons_[i].image->setProperty("picture", picture);
        }
        itemButtons_[i].label->setFont(UiFontPt(9, selected));
        // The selected item is bold and white; the others take the form's text colour.
        setColour(itemButtons_[i].label, selected ? QColor(Qt::white) : palette().color(QPalette::WindowText));
    }
}

void TfrmSdsItemEntry::syncNote(QLabel* label, const StatusNote& note)
{
    switch (note.kind) {
    // A hidden note keeps its old text and colour until it is next shown.
    case StatusNote::Hidden:
        label->hide();
        return;
    case StatusNote::Busy: setColour(label, QColor(0, 0, 255)); break;
    case StatusNote::Done: setColour(label, QColor(45, 168, 30)); break;
    case StatusNote::Failed: setColour(label, QColor(255, 0, 0)); break;
    }
    label->setText(note.text);
    if (note.kind == StatusNote::Failed) {
        // A failure says why: as wide as its text, left of the save button.
        label->setFixedSize(QFontMetrics(label->font()).horizontalAdvance(note.text) + 4, label->height());
        PlaceBusyLabel(label, imgSave->x());
    } else if (label == lblBusy) {
        LayoutBusyLabel(label);
        PlaceBusyLabel(label, imgSave->x());
    }
    label->show();
    label->raise();
}

void TfrmSdsItemEntry::syncGrid(TDataGrid* grid, MemTable* table, int& seenRevision, MemTable*& seenTable)
{
    // Three cases: a different table is bound with setTable, the same table with a new structure
    // revision is refreshed, and otherwise only the viewport is repainted.
    const int revision = entry_->ledger().structureRevision(*table);
    const bool reset = table != seenTable || revision != seenRevision;
    if (table != seenTable)
        grid->setTable(table);
    else if (reset)
        grid->refresh();
    else
        grid->viewport()->update();
    seenTable = table;
    seenRevision = revision;
    if (table->recNo() >= 0 && table->recNo() < table->recordCount()) {
        // The grid's current row follows the table's record number, indexed on column 1, and a
        // reset forces it to be set again even on the same row; a record number outside the table
        // leaves the selection as it is.
        const QModelIndex current = grid->model()->index(table->recNo(), 1);
        if (grid->currentIndex().row() != current.row() || reset) {
            grid->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            grid->scrollTo(current);
        }
    }
}

void TfrmSdsItemEntry::syncCrumbs()
{
    if (!pnlCrumbs)
        return;
    const auto& crumbs = entry_->pane().crumbs;
    // Crumbs are compared by code alone, so a list with the same codes keeps the shown widgets
    // even if the names differ.
    bool same = crumbs.size() == shownCrumbs_.size();
    for (int i = 0; same && i < crumbs.size(); ++i)
        same = crumbs[i].code == shownCrumbs_[i].code;
    // The return picture is refreshed on every sync: returnbtn when there is at least one crumb,
    // notreturnbtn otherwise.
    LoadXkImage(imgReturn, crumbs.isEmpty() ? QStringLiteral("notreturnbtn") : QStringLiteral("returnbtn"), QString());
    if (same)
        return;
    qDeleteAll(crumbWidgets_);
    crumbWidgets_.clear();
    shownCrumbs_ = crumbs;
    // Each crumb is laid to the right of the one before. With imgKM ending at x 117, the arrow
    // starts at 121. If the arrow is 14 wide, the background starts at 137. An 80-wide label then
    // gives the background width 85, puts the label at 139 and the next start at 222.
    int right = imgKM->geometry().right() + 1;
    for (int i = 0; i < crumbs.size(); ++i) {
        auto* arrow = new QLabel(QStringLiteral(">>"), pnlCrumbs);
        arrow->setObjectName(QStringLiteral("lblRightArr_%1").arg(i));
        arrow->setFont(UiFontPt(9));
        arrow->adjustSize();
        arrow->move(right + 3, lblKM->y() + (lblKM->height() - arrow->height()) / 2);
        // Each crumb reads "name(code)".
        auto* label = new QLabel(QStringLiteral("%1(%2)").arg(crumbs[i].name, crumbs[i].code), pnlCrumbs);
        label->setObjectName(QStringLiteral("lblAccName_%1").arg(i));
        label->setFont(UiFontPt(9));
        label->adjustSize();
        label->move(arrow->x() + arrow->width() + 3, arrow->y());
        auto* bg = new TXkImage(pnlCrumbs);
        bg->setObjectName(QStringLiteral("imgAccBG_%1").arg(i));
        bg->Stretch = true;
        bg->setGeometry(arrow->x() + arrow->width() + 2, 1, label->width() + 1 + 4, kCrumbBarHeight - 1);
        label->move(bg->x() + 2, label->y());
        LoadXkImage(bg, QString(), QStringLiteral("lblbg"));
        bg->setCursor(Qt::PointingHandCursor);
        auto go = [this, i] {
            entry_->ClickCrumb(i);
            syncView();
        };
        connect(bg, &TImage::Click, this, go);
        new Companion(label, bg, go);
        bg->show();
        arrow->show();
        label->show();
        label->raise();
        // The three widgets of a crumb are kept together so the next rebuild deletes all of them.
        crumbWidgets_ << arrow << bg << label;
        right = bg->geometry().right() + 1;
    }
}

void TfrmSdsItemEntry::syncView()
{
    // A nested call, for instance from a signal fired while the grids are updated, returns at
    // once.
    if (syncing_)
        return;
    syncing_ = true;
    const EntryPaneState& p = entry_->pane();
    for (QLabel* l : {lblCellValue, lblMXCellValue})
        l->setText(p.currentLine);
    for (QLabel* l : {lblSearch, lblMXSearch})
        l->setText(p.search);
    lblTotal->setText(p.dataTotal);
    lblMXTotal->setText(p.detailTotal);
    QString memo = p.memo;
    // CRLF becomes LF before the comparison, and the help text is replaced only when it differs,
    // so an unchanged memo keeps its scroll position.
    memo.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (mmoHelp->toPlainText() != memo)
        mmoHelp->setPlainText(memo);
    for (EntryTab t : {EntryTab::Data, EntryTab::Detail, EntryTab::Help})
        pgcData->setTabVisible(int(t), p.tabVisible[int(t)]);
    if (pgcData->currentIndex() != int(p.active))
        pgcData->setCurrentIndex(int(p.active));

    // With accDC() 0 the account list shows 年初余额 (column 3) alone; otherwise it shows the debit
    // and credit columns 4 and 5 instead.
    const bool begin = entry_->accDC() == 0;
    syncGrid(dbgrdhData, &entry_->accountList(), accountRevision_, accountTable_);
    dbgrdhData->setColumnHidden(3, !begin);
    dbgrdhData->setColumnHidden(4, begin);
    dbgrdhData->setColumnHidden(5, begin);
    syncGrid(dbgrdhMXZ, &entry_->ledger().vouchers(), voucherRevision_, voucherTable_);
    // The column-0 titles show each list's select-all state.
    dbgrdhData->setTitlePicture(0, CheckPicture(p.accountSwitch));
    dbgrdhMXZ->setTitlePicture(0, CheckPicture(p.voucherSwitch));
    syncCrumbs();
    syncNote(lblBusy, entry_->busyNote());
    syncNote(lblLoading, entry_->loadingNote());
    syncItemButtons();
    syncing_ = false;
}

void TfrmSdsItemEntry::layoutForm()
{
    const int w = width();
    const int h = height();
    FitToolBarWidth(imgToolBar, w);
    PlaceSaveButton(imgSave, imgSaveIcon, lblSave, w);
    PlaceCloseButton(imgClose, imgCloseIcon, lblClose, w);
    PlaceBusyLabel(lblBusy, imgSave->x());
    // The small-new button sits 6 pixels left of the busy label: it starts 156 pixels back and is
    // 150 wide.
    imgSmallNew->setGeometry(lblBusy->x() - 156, 11, 150, 26);
    lblSmallNew->setGeometry(imgSmallNew->geometry());
    PlaceLeftImages(imgLeft, imgLeftBottom, h);
    PlaceMainPanel(pnlMain, w, h);
    // pnlMain was created after these widgets and would lie above them, so they are raised once it
    // is placed.
    for (QWidget* x : {static_cast<QWidget*>(imgSave), static_cast<QWidget*>(imgSaveIcon), static_cast<QWidget*>(lblSave),
                       static_cast<QWidget*>(imgClose), static_cast<QWidget*>(imgCloseIcon),
                       static_cast<QWidget*>(lblClose), static_cast<QWidget*>(imgSmallNew),
                       static_cast<QWidget*>(lblSmallNew), static_cast<QWidget*>(lblBusy),
                       static_cast<QWidget*>(lblLoading)})
        x->raise();
    // The item buttons are raised last, above the left images.
    for (const ItemButton& b : itemButtons_) {
        b.image->raise();
        b.label->raise();
    }
}

void TfrmSdsItemEntry::resizeEvent(QResizeEvent* e)
{
    TfrmBase::resizeEvent(e);
    // Every resize places the toolbar, the buttons, the left images and the main panel again for
    // the new size.
    layoutForm();
}

void TfrmSdsItemEntry::paintEvent(QPaintEvent* e)
{
    TfrmBase::paintEvent(e);
    // The thin border of the frameless child window.
    QPainter p(this);
    p.setPen(QColor(0x9a, 0xa8, 0xb8));
    // Adjusting by -1 keeps the right and bottom edges inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TfrmSdsItemEntry::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Resize && watched == lblTotal->parentWidget())
        PlaceTotalLabels(lblTotalCaption, lblTotalYuan, lblTotal, static_cast<QWidget*>(watched)->width());
    else if (e->type() == QEvent::Resize && watched == lblMXTotal->parentWidget())
        PlaceTotalLabels(lblMXTotalCaption, lblMXTotalYuan, lblMXTotal, static_cast<QWidget*>(watched)->width());
    return TfrmBase::eventFilter(watched, e);
}

// ---------------------------------------------------------------- the screen's side

void TfrmSdsItemEntry::EndOpenEdit()
{
    // An open cell edit is committed; if the sheet refuses the text, the edit is cancelled so that
    // no edit stays open.
    if (frmlnGrid->IsEditing() && !frmlnGrid->EndEdit())
        frmlnGrid->CancelEdit();
}

void TfrmSdsItemEntry::StartCellEdit()
{
    frmlnGrid->setFocus(Qt::OtherFocusReason);
    frmlnGrid->StartEdit(false, true, false);
}

void TfrmSdsItemEntry::Repaint()
{
    syncView();
    // Paint and other non-input events are handled so the form updates during a long run, while
    // clicks and keys wait until the run ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmSdsItemEntry::Wait(int ms)
{
    Delay(ms);
}

bool TfrmSdsItemEntry::AskSaveChanges()
{
    return MsgQuestion(QStringLiteral("提示"), QString::fromUtf16(entrytext::kAskSave));
}

void TfrmSdsItemEntry::SendHostCommand(const QString& command)
{
    sds::SendHostCommand(command);
}

void TfrmSdsItemEntry::NotifyNavRefresh(int animate)
{
    sds::NotifyNavRefresh(animate);
}

// ---------------------------------------------------------------- the buttons

void TfrmSdsItemEntry::ItemButtonClick(int index)
{
    entry_->ClickItem(index);
    syncView();
    // afterBusy after each action lets a close asked for during the action happen once entry_ is
    // free.
    afterBusy();
}

void TfrmSdsItemEntry::imgSaveClick()
{
    entry_->SaveClick();
    // Puts the save picture back to its normal state after the save.
    imgSave->DoMouseLeave();
    syncView();
    afterBusy();
}

void TfrmSdsItemEntry::imgCloseClick()
{
    if (entry_->CloseClick()) {
        // closing_ lets FormCloseQuery pass without asking again, because CloseClick has already
        // given its answer.
        closing_ = true;
        close();
        return;
    }
    syncView();
    afterBusy();
}

void TfrmSdsItemEntry::SmallNewClick()
{
    if (entry_->SmallNewClick()) {
        // The view is synced before the dialog opens so the form behind it shows entry_'s state;
        // the base showSmallNewDialog is empty, and TfrmSdsRelief overrides it to open the dialog.
        syncView();
        showSmallNewDialog();
    }
    syncView();
    afterBusy();
}

void TfrmSdsItemEntry::showSmallNewDialog()
{
}

void TfrmSdsItemEntry::dbgrdhMXZDblClick()
{
    // The viewer opens only when the list shows movements rather than opening balances (accDC()
    // 0).
    if (entry_->accDC() == 0)
        return;
    entry_->SetViewerOpen(true);
    // entry_ is told the viewer is open for its whole run; the callbacks report a stored voucher
    // to entry_ and sync the form again.
    ShowVoucherViewer(entry_->ledger(), [this] { entry_->VoucherStored(); }, [this] { syncView(); }, this);
    entry_->SetViewerOpen(false);
    syncView();
}

bool TfrmSdsItemEntry::FormCloseQuery()
{
    if (entry_->busy()) {
        // Freed after the running save, not under it.
        closePending_ = true;
        return false;
    }
    // A close that 关闭 did not start (the host closing its forms) asks
    // about unsaved edits too: nothing typed is lost without the user's word.
    return closing_ || entry_->SettleBeforeClose();
}

void TfrmSdsItemEntry::afterBusy()
{
    // The flag is cleared before close(), which goes through FormCloseQuery again and may still
    // ask about unsaved edits.
    if (closePending_ && !entry_->busy()) {
        closePending_ = false;
        close();
    }
}

} // namespace sds
