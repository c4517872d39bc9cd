/*
 * Shows one schedule's rows as a list: a toolbar of 增加/修改/删除/关闭 above a tabbed read-only grid.
 * TfrmSdsScheduleList does the work; each subclass only makes its list (makeList) and its entry
 * dialog (makeDialog), and the investment one also limits adding. On first show it makes the list,
 * builds the columns from the list's layout and loads the rows. Adding or editing runs a modal
 * dialog and reloads only when that dialog saved; deleting goes through ChangeListOrAsk and always
 * reloads. Closing marks the list done, notifies the host and closes the window.
 */
#include "ui/schedules/listform.h"

#include "host/debuglog.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "schedules/investmentlist.h"
#include "schedules/overseaslist.h"
#include "sheet/itemedit.h"
#include "ui/base/datagrid.h"
#include "ui/base/formhelpers.h"
#include "ui/base/hostcommand.h"
#include "ui/base/image.h"
#include "ui/base/xkimage.h"
#include "ui/schedules/listdialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>

namespace sds {

namespace {

// The toolbar strip's height; the tab widget starts below it with kMargin on every side.
constexpr int kToolBarHeight = 50;
constexpr int kMargin = 8;

// Same title rule as the dialogs: the display name, or 提示.
QString appTitle()
{
    const QString t = QGuiApplication::applicationDisplayName();
    return t.isEmpty() ? QStringLiteral("提示") : t;
}

const char* const kGridStyle = R"(
QTableView { background: white; alternate-background-color: rgb(234, 241, 221); gridline-color: #d6dde6;
             selection-background-color: rgb(102, 153, 198); selection-color: white; }
QTabWidget::pane { border: 1px solid #c9d3df; top: -1px; background: white; }
QTabBar::tab { background: #eef3f8; border: 1px solid #c9d3df; border-bottom: none; padding: 4px 14px;
               border-top-left-radius: 3px; border-top-right-radius: 3px; color: #1f2d3d; }
QTabBar::tab:selected { background: white; color: #1f5fa8; font-weight: bold; }
)";

} // namespace

TfrmSdsScheduleList::TfrmSdsScheduleList(const QString& objectName, const QString& caption, QWidget* owner)
    : TfrmSdsScheduleForm(objectName, caption, owner)
{
    btnAdd = TToolButton::make(this, QStringLiteral("imgAdd"), QStringLiteral("增加"));
    btnEdit = TToolButton::make(this, QStringLiteral("imgEdit"), QStringLiteral("修改"));
    btnDelete = TToolButton::make(this, QStringLiteral("imgDelete"), QStringLiteral("删除"));
    btnClose = TToolButton::make(this, QStringLiteral("imgClose"), QStringLiteral("关闭"));

    pgcData = new QTabWidget(this);
    pgcData->setObjectName(QStringLiteral("pgcData"));
    pgcData->setStyleSheet(QString::fromUtf8(kGridStyle));
    // Created without a parent; addTab reparents it into the tab widget.
    dbgrdhData = new TDataGrid;
    dbgrdhData->setObjectName(QStringLiteral("dbgrdhData"));
    dbgrdhData->Tag = 1; // the list keeps its own order: no sorting by the base form
    dbgrdhData->setOptionsEh(0);
    dbgrdhData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrdhData->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrdhData->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdhData->setAlternatingRowColors(true);
    dbgrdhData->tableModel()->setReadOnly(true);
    dbgrdhData->horizontalHeader()->setSectionsClickable(false);
    dbgrdhData->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dbgrdhData->setStyleSheet(QString::fromUtf8(kGridStyle));
    pgcData->addTab(dbgrdhData, QString());

    // Each toolbar handler resets its button's picture only after the action returns, which
    // includes the whole modal dialog.
    connect(btnAdd.button, &TImage::Click, this, [this] {
        AddClick();
        btnAdd.reset();
    });
    connect(btnEdit.button, &TImage::Click, this, [this] {
        EditClick();
        btnEdit.reset();
    });
    connect(btnDelete.button, &TImage::Click, this, [this] {
        DeleteClick();
        btnDelete.reset();
    });
    connect(btnClose.button, &TImage::Click, this, [this] { CloseClick(); });
    connect(dbgrdhData, &QAbstractItemView::doubleClicked, this, [this] {
        // A double click is 修改; the button's picture is left as it is.
        FMouseClick = false;
        EditClick();
        FMouseClick = true;
    });
}

TfrmSdsScheduleList::~TfrmSdsScheduleList()
{
    // The grid shows the table: it goes first.
    dbgrdhData->setTable(nullptr);
}

void TfrmSdsScheduleList::FormShow()
{
    // Everything after the guard happens once. The order matters: makeList must run before
    // setColumns reads the layout and before LoadData loads the rows.
    TfrmBase::FormShow();
    if (shown_)
        return;
    shown_ = true;
    FMouseClick = true;
    btnAdd.loadPictures(this, QStringLiteral("iconAdd"));
    btnEdit.loadPictures(this, QStringLiteral("iconEdit"));
    btnDelete.loadPictures(this, QStringLiteral("iconDelete"));
    btnClose.loadPictures(this, QStringLiteral("iconClose"));
    FFormItemCode = FormItemCode(SessText(QString::fromLatin1(sv::ItemCode)));
    layoutToolBar(FFormItemCode);
    list_ = makeList();
    setColumns();
    LoadData();
    layoutControls();
    dbgrdhData->setFocus(Qt::OtherFocusReason);
}

void TfrmSdsScheduleList::setColumns()
{
    const ListLayout l = list_->layout();
    pgcData->setTabText(0, l.tab);
    QVector<TGridColumn> cols;
    bool first = true;
    for (const ListColumn& c : l.columns) {
        TGridColumn g;
        g.FieldName = c.field;
        g.Title = c.title;
        g.Visible = !c.hidden;
        g.Alignment = c.centred ? Qt::AlignCenter : Qt::Alignment();
        g.Decimals = c.amount ? 2 : -1;
        // Wide enough for the title (the lower one of two) and an amount in the millions.
        const QFontMetrics fm(dbgrdhData->horizontalHeader()->font());
        // Example: an amount column declared 80 wide whose title measures 70 px gets max(110, 80,
        // 94) = 110.
        g.Width = qMax(qMax(c.amount ? 110 : 100, c.width), fm.horizontalAdvance(TDataGrid::TitleOf(c.title).trimmed()) + 24);
        // The first column's footer shows the caption even if that column is summed; later summed
        // columns show totals.
        if (first) {
            g.Footer = TFooterValue::fvText;
            g.FooterText = QString::fromUtf16(kFooterCaption);
        } else if (c.summed) {
            g.Footer = TFooterValue::fvSum;
        }
        first = false;
        cols << g;
    }
    dbgrdhData->setColumns(cols);
    dbgrdhData->setFooterVisible(true);
}

void TfrmSdsScheduleList::LoadData()
{
    if (!list_)
        return;
    // The selected key is read before the grid is detached from the table.
    const int keep = selectedKey();
    dbgrdhData->setTable(nullptr);
    try {
        cdsData = list_->load();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("list %1 not loaded: %2").arg(FFormItemCode, QString::fromUtf8(e.what())));
        cdsData = MemTable();
        MsgWarning(appTitle(), QStringLiteral("列表载入失败，请关闭后重新打开。"));
    }
    dbgrdhData->setTable(&cdsData);
    dbgrdhData->refresh();
    // The row that was selected stays selected when it is still there.
    int row = cdsData.recordCount() > 0 ? 0 : -1;
    const QString key = list_->layout().key;
    for (int r = 0; r < cdsData.recordCount() && keep; ++r)
        if (cdsData.value(r, key).toInt() == keep)
            row = r;
    if (row >= 0)
        dbgrdhData->selectRow(row);
}

int TfrmSdsScheduleList::selectedKey() const
{
    if (!list_ || cdsData.recordCount() == 0)
        return 0;
    const QModelIndex i = dbgrdhData->currentIndex();
    // With no current index, the first row stands in. A result of 0 means no row, which Edit and
    // Delete treat as nothing to do.
    const int row = i.isValid() ? i.row() : 0;
    if (row < 0 || row >= cdsData.recordCount())
        return 0;
    return cdsData.value(row, list_->layout().key).toInt();
}

bool TfrmSdsScheduleList::runDialog(int key)
{
    // The shade covers the list while the modal dialog runs and goes away when this returns;
    // dialog_ points to the dialog only during its run.
    ShadeLayer shade(this);
    TfrmSdsListDialog* dlg = makeDialog(key);
    dialog_ = dlg;
    dlg->ShowModal();
    // Read before the dialog is deleted.
    const bool refresh = dlg->FNeedRefresh;
    dialog_ = nullptr;
    delete dlg;
    return refresh;
}

void TfrmSdsScheduleList::AddClick()
{
    // canAdd may refuse with its own message, as the investment list does at its row limit.
    if (!list_ || !canAdd())
        return;
    if (runDialog(0))
        LoadData();
}

void TfrmSdsScheduleList::EditClick()
{
    const int key = selectedKey();
    if (key == 0)
        return;
    if (runDialog(key))
        LoadData();
}

void TfrmSdsScheduleList::DeleteClick()
{
    const int key = selectedKey();
    if (key == 0)
        return;
    if (!MsgQuestion(appTitle(), QString::fromUtf16(kDeleteQuestion)))
        return;
    // A failed delete is reported unless it was a declined conflict. The grid reloads in every
    // case, so it shows the list as stored.
    const ListChangeResult r = ChangeListOrAsk(*list_, [&] { return list_->remove(key); });
    if (!r.ok && !r.changedElsewhere)
        MsgWarning(appTitle(), r.message);
    else if (!r.warning.isEmpty())
        MsgWarning(appTitle(), r.warning);
    LoadData();
}

void TfrmSdsScheduleList::CloseClick()
{
    // A failed close is only logged; the host command and the navigation refresh still go out.
    if (list_ && !list_->close(SessText(QString::fromLatin1(sv::ItemCode))))
        DebugLog(QStringLiteral("list %1 not marked done").arg(FFormItemCode));
    SendHostCommand(QStringLiteral("2001"));
    NotifyNavRefresh(1);
    close();
}

void TfrmSdsScheduleList::layoutControls()
{
    const int w = width();
    // The four buttons step 76 px leftward from the right edge; for w = 1000 the left edges are
    // 664, 740, 816 and 892.
    int left = w - 4 * 76 - 32;
    for (const TToolButton* b : {&btnAdd, &btnEdit, &btnDelete, &btnClose}) {
        b->place(left);
        left += 76;
    }
    pgcData->setGeometry(kMargin, kToolBarHeight + kMargin, w - 2 * kMargin, height() - kToolBarHeight - 2 * kMargin);
}

// ---------------------------------------------------------------- the two lists

TfrmSdsOverseasGains::TfrmSdsOverseasGains(QWidget* owner)
    : TfrmSdsScheduleList(QStringLiteral("frmSdsOverseasGains"), QStringLiteral("附表6数据"), owner)
{
}

std::unique_ptr<ScheduleList> TfrmSdsOverseasGains::makeList()
{
    // The credit method is read once, before the list is loaded.
    return std::make_unique<OverseasList>();
}

TfrmSdsListDialog* TfrmSdsOverseasGains::makeDialog(int key)
{
    // list() holds the OverseasList that makeList created, so the cast matches the list's type.
    return new TfrmSdsOverseasGainsInfo(static_cast<OverseasList&>(list()), key, this);
}

TfrmSdsInvestment::TfrmSdsInvestment(QWidget* owner)
    : TfrmSdsScheduleList(QStringLiteral("frmSdsInvestment"), QStringLiteral("附表11数据"), owner)
{
}

std::unique_ptr<ScheduleList> TfrmSdsInvestment::makeList()
{
    return std::make_unique<InvestmentList>();
}

TfrmSdsListDialog* TfrmSdsInvestment::makeDialog(int key)
{
    return new TfrmSdsInvestmentInfo(static_cast<InvestmentList&>(list()), key, this);
}

bool TfrmSdsInvestment::canAdd()
{
    // Adding stops with a warning when the list has no room for another row.
    if (InvestmentList::HasRoom())
        return true;
    MsgWarning(QGuiApplication::applicationDisplayName().isEmpty() ? QStringLiteral("提示")
                                                                    : QGuiApplication::applicationDisplayName(),
               QString::fromUtf16(kInvestmentRowLimit));
    return false;
}

} // namespace sds
