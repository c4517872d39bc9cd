#include "ui/schedules/sheetscheduleform.h"

#include "host/debuglog.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "sheet/itemedit.h"
#include "sheet/sheetengine.h"
#include "ui/base/formhelpers.h"
#include "ui/base/hostcommand.h"
#include "ui/base/image.h"
#include "ui/base/sheetcontrol.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace sds {

namespace {

constexpr int kToolBarHeight = 50;
constexpr int kHelpHeight = 100;
constexpr int kMargin = 8;

QString objectNameOf(SheetSchedule s)
{
    switch (s) {
    case SheetSchedule::LossCarryForward: return QStringLiteral("frmSdsPatchupLoss");
    case SheetSchedule::Depreciation: return QStringLiteral("frmSdsDepreciation");
    case SheetSchedule::InvestLoss: return QStringLiteral("frmSdsInvestLoss");
    }
    return {};
}

} // namespace

TfrmSdsSheetSchedule::TfrmSdsSheetSchedule(SheetSchedule schedule, QWidget* owner)
    : TfrmSdsScheduleForm(objectNameOf(schedule), SheetScheduleCaption(schedule), owner), schedule_(schedule)
{
    lblBusy = new QLabel(this);
    lblBusy->setObjectName(QStringLiteral("lblBusy"));
    lblBusy->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblBusy->hide();
    btnSave = TToolButton::make(this, QStringLiteral("imgSave"), QStringLiteral("保存"));
    btnClose = TToolButton::make(this, QStringLiteral("imgClose"), QStringLiteral("关闭"));

    lblHint = new QLabel(QString::fromUtf16(kLossHint), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setFont(UiFontPt(9));
    lblHint->setStyleSheet(QStringLiteral("color: #c0392b;"));
    lblHint->setVisible(schedule == SheetSchedule::LossCarryForward);

    frmlnGrid = new SheetControl(this);
    frmlnGrid->setObjectName(QStringLiteral("frmlnGrid"));
    Workbook& book = frmlnGrid->book();
    book.SetShowRowHeading(false);
    book.SetShowColHeading(false);
    book.SetShowTabs(0);
    book.SetShowEditBar(false);
    book.SetAllowDelete(true);

    imgTip = new TImage(this);
    imgTip->setObjectName(QStringLiteral("imgTip"));
    imgTip->Stretch = true;
    memTip = new QPlainTextEdit(this);
    memTip->setObjectName(QStringLiteral("memTip"));
    memTip->setReadOnly(true);
    memTip->setFont(UiFontPt(9));
    memTip->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #fffdf2; border: 1px solid #e6d9a8; color: #5a4a1a; }"));

    frmlnGrid->OnSelChange = [this] { frmlnGridSelChange(); };
    frmlnGrid->OnStartEdit = [this](QString& text, bool& cancel) { frmlnGridStartEdit(text, cancel); };
    frmlnGrid->OnEndEdit = [this](QString& text, bool& cancel) { frmlnGridEndEdit(text, cancel); };
    connect(btnSave.button, &TImage::Click, this, [this] {
        SaveData(1000);
        btnSave.reset();
    });
    connect(btnClose.button, &TImage::Click, this, [this] { CloseClick(); });
}

TfrmSdsSheetSchedule::~TfrmSdsSheetSchedule() = default;

void TfrmSdsSheetSchedule::FormShow()
{
    TfrmBase::FormShow();
    if (shown_)
        return;
    shown_ = true;
    LoadPngImage(imgTip, QStringLiteral("hsqj_sds_tbsm"));
    btnSave.loadPictures(this, QStringLiteral("iconSave"));
    btnClose.loadPictures(this, QStringLiteral("iconClose"));

    FCurIConItemCode = ScheduleItem(schedule_, SessText(QString::fromLatin1(sv::ItemCode)));
    FFormItemCode = FormItemCode(FCurIConItemCode);
    layoutToolBar(FFormItemCode);
    LayoutBusyLabel(lblBusy);
    layoutControls();

    const QString tipItem = FixedTipItem(schedule_);
    if (!tipItem.isEmpty())
        ShowItemTip(memTip, tipItem);
    LoadGrid();
    // The loss carry-forward's years follow the return each time it is shown.
    if (schedule_ == SheetSchedule::LossCarryForward)
        WriteLossYears();
}

void TfrmSdsSheetSchedule::LoadGrid()
{
    Workbook& book = frmlnGrid->book();
    CellRef first;
    FIsInit = true;
    try {
        first = LoadScheduleSheet(book, schedule_, FCurIConItemCode);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("sheet of %1 not loaded: %2").arg(FCurIConItemCode, QString::fromUtf8(e.what())));
        MsgWarning(QStringLiteral("提示"), QStringLiteral("表格载入失败，请关闭后重新打开；如仍失败，请检查模板数据。"));
    }
    FIsInit = false;
    book.SetEnableProtection(true);
    frmlnGrid->sync();
    layoutControls();
    if (first.row > 0) {
        book.SetSelection(first.row, first.col, first.row, first.col);
        // The supplement selects its first cell without the selection handling.
        if (schedule_ != SheetSchedule::InvestLoss)
            frmlnGridSelChange();
    } else {
        // No cell to fill (the item is switched off in this return): the
        // selection starts below the headings rather than where the filling ended.
        const CellRef start = ScheduleSelectionStart(schedule_, 1, 1);
        book.SetSelection(start.row, start.col, start.row, start.col);
    }
}

void TfrmSdsSheetSchedule::frmlnGridSelChange()
{
    if (FIsInit)
        return;
    Workbook& book = frmlnGrid->book();
    const CellRef start = ScheduleSelectionStart(schedule_, book.SelStartRow(), book.SelStartCol());
    if (start.row != book.SelStartRow() || start.col != book.SelStartCol() || book.SelEndRow() != start.row ||
        book.SelEndCol() != start.col)
        book.SetSelection(start.row, start.col, start.row, start.col);
    if (schedule_ == SheetSchedule::LossCarryForward) {
        QString tip;
        try {
            if (GetRowTipText(FCurIConItemCode, QString::number(start.row), tip))
                memTip->setPlainText(tip);
        } catch (const std::exception& e) {
            DebugLog(QStringLiteral("tip of %1 row %2: %3").arg(FCurIConItemCode).arg(start.row).arg(QString::fromUtf8(e.what())));
        }
    }
}

void TfrmSdsSheetSchedule::frmlnGridStartEdit(QString&, bool&)
{
    FIsEditing = true;
}

void TfrmSdsSheetSchedule::frmlnGridEndEdit(QString& text, bool&)
{
    Workbook& book = frmlnGrid->book();
    if (!EndScheduleEdit(book, schedule_, FCurIConItemCode, book.SelStartRow(), book.SelStartCol(), text, FRCEditList))
        text.clear(); // not an amount: emptied, and not recorded
    FIsEditing = false;
}

bool TfrmSdsSheetSchedule::endEditing()
{
    if (!frmlnGrid->IsEditing())
        return true;
    return frmlnGrid->EndEdit();
}

bool TfrmSdsSheetSchedule::SaveData(int pauseMs)
{
    if (!endEditing())
        return false;
    if (FRCEditList.isEmpty())
        return true;
    ShowBusyStatus(lblBusy, QString::fromUtf16(kSavingNote));
    const ScheduleSaveResult r = SaveSchedule(frmlnGrid->book(), schedule_, FCurIConItemCode, FRCEditList);
    if (!r) {
        HideStatus(lblBusy);
        MsgWarning(QStringLiteral("提示"), r.message);
        return false;
    }
    ShowDoneStatus(lblBusy, QString::fromUtf16(kSavedNote));
    if (pauseMs <= 0) {
        HideStatus(lblBusy);
    } else {
        QPointer<QLabel> label = lblBusy;
        QTimer::singleShot(pauseMs, this, [label] {
            if (label)
                label->hide();
        });
    }
    return true;
}

bool TfrmSdsSheetSchedule::settlePendingEdits()
{
    if (!endEditing())
        return false;
    if (FRCEditList.isEmpty())
        return true;
    if (!MsgQuestion(QStringLiteral("提示"), QString::fromUtf16(kCloseQuestion)))
        return true; // the changes are dropped
    return SaveData(0);
}

bool TfrmSdsSheetSchedule::CloseClick()
{
    if (!settlePendingEdits())
        return false;
    closing_ = true;
    SendHostCommand(QStringLiteral("2001"));
    NotifyNavRefresh(1);
    close();
    return true;
}

bool TfrmSdsSheetSchedule::FormCloseQuery()
{
    // A close that 关闭 did not start (the host closing its forms) asks too:
    // nothing typed is lost without the user's word.
    return closing_ || settlePendingEdits();
}

void TfrmSdsSheetSchedule::layoutControls()
{
    const int w = width();
    const int h = height();
    PlaceSaveButton(btnSave.button, btnSave.icon, btnSave.caption, w);
    PlaceCloseButton(btnClose.button, btnClose.icon, btnClose.caption, w);
    btnSave.icon->raise();
    btnSave.caption->raise();
    btnClose.icon->raise();
    btnClose.caption->raise();
    PlaceBusyLabel(lblBusy, btnSave.button->x());
    int top = kToolBarHeight + kMargin;
    if (lblHint->isVisibleTo(this)) {
        const int lh = QFontMetrics(lblHint->font()).height() + 4;
        lblHint->setGeometry(kMargin + 4, top, w - 2 * kMargin, lh);
        top += lh + 4;
    }
    const int helpTop = h - kHelpHeight - kMargin;
    imgTip->setGeometry(kMargin, helpTop, 22, kHelpHeight);
    memTip->setGeometry(kMargin + 22, helpTop, w - 2 * kMargin - 22, kHelpHeight);
    // The sheet as large as its rows and columns, within the room there is.
    const Workbook& book = frmlnGrid->book();
    int rows = 0;
    for (int r = 1; r <= book.MaxRow(); ++r)
        if (!book.RowHidden(r))
            rows += SheetControl::TwipsToPixels(book.RowHeight(r));
    int cols = 0;
    for (int c = 1; c <= book.MaxCol(); ++c)
        if (!book.ColHidden(c))
            cols += SheetControl::WidthToPixels(book.ColWidth(c));
    const int frame = 4;
    const int roomHeight = qMax(60, helpTop - kMargin - top);
    const int roomWidth = w - 2 * kMargin;
    const int bar = 18; // a scroll bar, where the sheet needs one
    const int sheetHeight = qMin(roomHeight, qMax(rows + frame + (cols + frame > roomWidth ? bar : 0), 60));
    const int sheetWidth = qMin(roomWidth, qMax(cols + frame + (rows + frame > sheetHeight ? bar : 0), 200));
    frmlnGrid->setGeometry(kMargin, top, sheetWidth, sheetHeight);
}

} // namespace sds
