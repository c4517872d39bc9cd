/*
 * Lays out the report viewer around a read-only SheetControl, a left list of up to 12
 * picture-and-label entries and four top buttons, and routes clicks to the core's load, export and
 * print calls. The constructor resolves the return to show into FShown and builds the list, and
 * FormShow loads it once. Clicks on list entries either switch the workbook's sheet (annual
 * returns) or load another return into FShown (prepayment). FInit and FSheetChange keep the list
 * and the grid's sheet from driving each other in a loop. Exports and printing act on FShown and
 * the grid's workbook.
 */
#include "ui/report/frmsdsrpt.h"

#include "host/debuglog.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "print/workbookprinter.h"
#include "report/rptexport.h"
#include "ui/base/hostcommand.h"
#include "ui/base/image.h"
#include "ui/base/labelbutton.h"
#include "ui/base/sheetcontrol.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"
#include "ui/report/frmsdsoutput0574.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QTimer>

namespace sds {

namespace {

// kTopHeight is both the top picture's height and the band the 28-pixel buttons are centred in:
// (50 − 28) / 2 = 11 from the top.
constexpr int kButtonWidth = 92;
constexpr int kButtonHeight = 28;
constexpr int kTopHeight = 50;

const QString kMenu = QStringLiteral("sds_left_menu01");
const QString kMenuSelected = QStringLiteral("sds_left_menu02");

} // namespace

TFrmSdsRpt::TFrmSdsRpt(QWidget* owner)
    : TfrmBase(owner)
{
    setObjectName(QStringLiteral("FrmSdsRpt"));
    setWindowTitle(QStringLiteral("申报报表"));
    // FInit stays true until FormShow has loaded the return, so grid selection changes during
    // setup are ignored.
    FInit = true;
    FSheetChange = false;

    imgLeftBg = new TImage(this);
    imgLeftBg->setObjectName(QStringLiteral("imgLeftBg"));
    imgLeftBg->Stretch = true;
    imgLeftBottom = new TImage(this);
    imgLeftBottom->setObjectName(QStringLiteral("imgLeftBottom"));
    imgLeftBottom->Stretch = true;
    imgTop = new TImage(this);
    imgTop->setObjectName(QStringLiteral("imgTop"));
    imgTop->Stretch = true;
    // All 12 entries exist from the start, hidden; buildLeftList shows only those the core's list
    // fills. Picture and label of entry i both call imgLeft0Click(i).
    for (int i = 0; i < 12; ++i) {
        imgLeft[i] = new TImage(this);
        imgLeft[i]->setObjectName(QStringLiteral("imgLeft%1").arg(i));
        imgLeft[i]->Stretch = true;
        imgLeft[i]->setCursor(Qt::PointingHandCursor);
        imgLeft[i]->hide();
        lblLeft[i] = new TLabelButton(QString(), this);
        lblLeft[i]->setObjectName(QStringLiteral("lblLeft%1").arg(i));
        lblLeft[i]->setIconWidth(0);
        lblLeft[i]->setAlignment(Qt::AlignLeft);
        lblLeft[i]->setTransparent(true);
        lblLeft[i]->setAutoSize(false);
        lblLeft[i]->HotStyle = 0;
        lblLeft[i]->hide();
        connect(imgLeft[i], &TImage::Click, this, [this, i] { imgLeft0Click(i); });
        connect(lblLeft[i], &TLabelButton::Click, this, [this, i] { imgLeft0Click(i); });
    }
    frmlnGrid = new SheetControl(this);
    frmlnGrid->setObjectName(QStringLiteral("frmlnGrid"));
    // The grid shows; it takes no entry.
    frmlnGrid->OnStartEdit = [](QString&, bool& cancel) { cancel = true; };
    frmlnGrid->OnKeyPress = [](int& key) { key = 0; };
    frmlnGrid->OnSelChange = [this] { frmlnGridSelChange(); };

    makeButton(btnPrint, QStringLiteral("打印"), "Print");
    makeButton(btnPdf, QStringLiteral("导出PDF"), "Pdf");
    makeButton(btnExport, QStringLiteral("导出报表"), "Export");
    makeButton(btnClose, QStringLiteral("关闭"), "Close");

    AskSaveFileName = [this](const QString& proposed, const QString& filter) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出报表"), proposed, filter);
    };
    AskPrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    // FShown is read when the button is clicked, so the dialog gets the return shown then, not the
    // one at construction.
    OpenOutput0574 = [this] { return ShowOutput0574(this, book(), FShown); };

    // The return shown first: "SdsQueryID", else the session's return.
    try {
        iQueryId = SessInt(QString::fromLatin1(sv::QueryID));
        if (iQueryId == 0)
            iQueryId = SessInt(QString::fromLatin1(sv::RtnsID));
        // A return id that FindReportReturn does not know, or an exception, leaves FShown with id
        // 0; FormShow then warns and closes.
        if (iQueryId != 0)
            if (const std::optional<ReportReturn> r = FindReportReturn(iQueryId))
                FShown = *r;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("report viewer: the return is not known: ") + QString::fromUtf8(e.what()));
    }
    // These two keep the first return's type and year; switching periods later replaces FShown but
    // not them.
    iRtnsTypeID = FShown.typeId;
    iRtnsYear = FShown.year;
    if (FShown.rtnsId != 0)
        buildLeftList();
}

TFrmSdsRpt::~TFrmSdsRpt() = default;

Workbook& TFrmSdsRpt::book()
{
    return frmlnGrid->book();
}

void TFrmSdsRpt::makeButton(Button& b, const QString& caption, const char* name)
{
    b.img = new TXkImage(this);
    b.img->setObjectName(QStringLiteral("img%1").arg(QString::fromLatin1(name)));
    b.img->Stretch = true;
    b.img->setCursor(Qt::PointingHandCursor);
    b.icon = new TImage(this);
    b.icon->setObjectName(QStringLiteral("imgIcon%1").arg(QString::fromLatin1(name)));
    b.icon->Center = true;
    b.icon->setCursor(Qt::PointingHandCursor);
    b.label = new TLabelButton(caption, this);
    b.label->setObjectName(QStringLiteral("lbl%1").arg(QString::fromLatin1(name)));
    b.label->setIconWidth(0);
    b.label->HotStyle = 0;
    b.label->setCursor(Qt::PointingHandCursor);
    // The button name decides the handler; any name other than Export, Print or Pdf closes the
    // viewer, so a new button needs its own branch here.
    auto click = [this, name = QString::fromLatin1(name)] {
        if (name == QLatin1String("Export"))
            imgExportClick();
        else if (name == QLatin1String("Print"))
            imgPrintClick();
        else if (name == QLatin1String("Pdf"))
            imgPdfClick();
        else
            imgCloseClick();
    };
    connect(b.img, &TImage::Click, this, click);
    connect(b.icon, &TImage::Click, this, click);
    connect(b.label, &TLabelButton::Click, this, click);
    // Pressed, the caption moves one pixel right and down; released, back.
    TLabelButton* label = b.label;
    auto press = [label](Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            label->move(label->pos() + QPoint(1, 1));
    };
    auto release = [label](Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            label->move(label->pos() - QPoint(1, 1));
    };
    connect(b.img, &TImage::MouseDown, this, [press](Qt::MouseButton m, QPoint) { press(m); });
    connect(b.img, &TImage::MouseUp, this, [release](Qt::MouseButton m, QPoint) { release(m); });
    connect(b.icon, &TImage::MouseDown, this, [press](Qt::MouseButton m, QPoint) { press(m); });
    connect(b.icon, &TImage::MouseUp, this, [release](Qt::MouseButton m, QPoint) { release(m); });
    // The caption and the icon light the button up as its picture does.
    for (QObject* o : {static_cast<QObject*>(b.icon), static_cast<QObject*>(b.label)})
        o->installEventFilter(this);
}

// Entering the icon or caption lights the button's picture; leaving them dims it only when the
// pointer is not over the picture, since both sit on top of it, so moving from the caption onto
// the bare picture keeps it lit. Every event still goes on to the base filter.
bool TFrmSdsRpt::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Enter || e->type() == QEvent::Leave)
        for (Button* b : {&btnExport, &btnPrint, &btnPdf, &btnClose})
            if (watched == b->icon || watched == b->label) {
                if (e->type() == QEvent::Enter)
                    b->img->DoMouseEnter();
                else if (!b->img->underMouse())
                    b->img->DoMouseLeave();
            }
    return TfrmBase::eventFilter(watched, e);
}

void TFrmSdsRpt::loadPictures()
{
    LoadPngImage(imgLeftBg, QStringLiteral("sds_left_itembg"));
    LoadPngImage(imgLeftBottom, QStringLiteral("sds_left_fany"));
    LoadPngImage(imgTop, QStringLiteral("hsqj_right"));
    for (Button* b : {&btnExport, &btnPrint, &btnPdf, &btnClose})
        LoadXkImage(b->img, QStringLiteral("next_menu"), QStringLiteral("next_menuover"));
    LoadPngImage(btnClose.icon, QStringLiteral("iconClose"));
    LoadPngImage(btnExport.icon, QStringLiteral("exportIcon"));
    LoadPngImage(btnPrint.icon, QStringLiteral("printIcon"));
    LoadPngImage(btnPdf.icon, QStringLiteral("exportIcon"));
    for (int i = 0; i < 12; ++i)
        LoadPngImage(imgLeft[i], imgLeft[i]->objectName() == sImgName ? kMenuSelected : kMenu);
}

// When the core's list cannot be read, the error is only logged and the empty list leaves every
// entry hidden with FRtnsOf 0, so clicks on the list do nothing.
void TFrmSdsRpt::buildLeftList()
{
    RptList list;
    try {
        list = LoadRptList(FShown);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("report list not read: ") + QString::fromUtf8(e.what()));
    }
    sRptFile = list.rptFile;
    for (int i = 0; i < 12; ++i) {
        // Entry i sits i rows of iHeiht (29) below iTop (32): entry 3 spans y 119–148 and its
        // label starts at 119 + 9 − 3 = 125.
        imgLeft[i]->setGeometry(0, iTop + iHeiht * i, iWidthLeft, iHeiht);
        lblLeft[i]->setGeometry(10, iTop + iHeiht * i + iSplit - 3, iWidthLeft - 10, 18);
        imgLeft[i]->hide();
        lblLeft[i]->hide();
        FRtnsOf[i] = 0;
    }
    // e.entry indexes the arrays directly, so each list entry must carry 0…11. When several are
    // marked selected, the last one wins.
    for (const RptListEntry& e : list.entries) {
        // A label longer than the list is shortened in its middle, so that
        // the schedule's number stays in sight; the tip shows it whole.
        lblLeft[e.entry]->setCaption(lblLeft[e.entry]->fontMetrics().elidedText(e.label, Qt::ElideMiddle, iWidthLeft - 14));
        lblLeft[e.entry]->setToolTip(e.label);
        imgLeft[e.entry]->show();
        lblLeft[e.entry]->show();
        imgLeft[e.entry]->Tag = e.rtnsId;
        FRtnsOf[e.entry] = e.rtnsId;
        if (e.selected)
            sImgName = imgLeft[e.entry]->objectName();
    }
    for (int i = 0; i < 12; ++i)
        lblLeft[i]->setFontColor(imgLeft[i]->objectName() == sImgName ? Qt::white : QColor(0x1f, 0x2d, 0x3d));
}

// Marks one entry: its name goes to sImgName, its picture and text colour switch, and every other
// entry is reset; an entry outside 0…11 unmarks all without changing sImgName.
void TFrmSdsRpt::mark(int entry)
{
    for (int i = 0; i < 12; ++i) {
        const bool on = i == entry;
        if (on)
            sImgName = imgLeft[i]->objectName();
        LoadPngImage(imgLeft[i], on ? kMenuSelected : kMenu);
        lblLeft[i]->setFontColor(on ? Qt::white : QColor(0x1f, 0x2d, 0x3d));
    }
}

// Loads the return's tables into the grid's workbook with the schedule file from the list; a
// failure shows the core's message and skips the warnings, otherwise each warning is shown in its
// own box.
void TFrmSdsRpt::load(const ReportReturn& r)
{
    const RptLoadResult loaded = LoadRptData(book(), r, sRptFile);
    if (!loaded.loaded) {
        MsgWarning(QStringLiteral("提示"), loaded.message);
        return;
    }
    for (const QString& w : loaded.warnings)
        MsgWarning(QStringLiteral("提示"), w);
}

void TFrmSdsRpt::FormShow()
{
    TfrmBase::FormShow();
    loadPictures();
    CalcButtonPos();
    if (FShownOnce)
        return;
    FShownOnce = true;
    if (FShown.rtnsId == 0) {
        MsgWarning(QStringLiteral("提示"), QStringLiteral("没有找到要显示的申报记录，请先在导航页面选择申报期间。"));
        // The close is queued on the event loop so it runs after FormShow and the warning have
        // returned, not inside the show.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    load(FShown);
    FInit = false;
    FCurSheet = 1;
}

void TFrmSdsRpt::FormActivate()
{
    TfrmBase::FormActivate();
}

void TFrmSdsRpt::resizeEvent(QResizeEvent* e)
{
    TfrmBase::resizeEvent(e);
    CalcButtonPos();
}

void TFrmSdsRpt::CalcButtonPos()
{
    // Worked for a 1000 × 700 form: the left strip is 200 wide, the bottom picture sits at max(32
    // + 29 × 12 = 380, 700 − 101 = 599) = 599, the top picture spans 200–1000, and the grid starts
    // at y 50, 795 wide and 650 high.
    const int w = width(), h = height();
    imgLeftBg->setGeometry(0, 0, iWidthLeft, h);
    imgLeftBottom->setGeometry(0, std::max(iTop + iHeiht * 12, h - 101), iWidthLeft, 101);
    imgTop->setGeometry(imgLeftBg->x() + iWidthLeft, imgLeftBg->y(), std::max(0, w - iWidthLeft), kTopHeight);
    frmlnGrid->setGeometry(imgLeftBg->x() + iWidthLeft, imgTop->y() + imgTop->height(),
                           std::max(0, w - iWidthLeft - 5), std::max(0, h - imgTop->height()));
    // The buttons sit at the right of the top picture: 打印, 导出PDF, 导出报表, 关闭.
    int x = w - 10 - 4 * (kButtonWidth + 6);
    const int y = (kTopHeight - kButtonHeight) / 2;
    for (Button* b : {&btnPrint, &btnPdf, &btnExport, &btnClose}) {
        b->img->setGeometry(x, y, kButtonWidth, kButtonHeight);
        b->icon->setGeometry(x + 8, y + 6, 16, 16);
        b->label->setGeometry(x + 28, y + 4, kButtonWidth - 32, kButtonHeight - 8);
        b->img->raise();
        b->icon->raise();
        b->label->raise();
        x += kButtonWidth + 6;
    }
    for (int i = 0; i < 12; ++i) {
        imgLeft[i]->raise();
        lblLeft[i]->raise();
    }
}

// Entry i stands for sheet i + 1 of an annual workbook or for the return FRtnsOf[i] of a
// prepayment period; an empty or out-of-range entry is ignored. FInit is held true so the sheet
// switch's own selection change is not fed back here.
void TFrmSdsRpt::imgLeft0Click(int entry)
{
    if (entry < 0 || entry >= 12 || FRtnsOf[entry] == 0)
        return;
    FInit = true;
    mark(entry);
    const int rtns = FRtnsOf[entry];
    if (!FShown.annual()) {
        // A prepayment period: that return is written in place of the one shown.
        try {
            // FShown is replaced before loading, so exports and later clicks follow the chosen
            // period; an unknown id leaves the entry marked and the old tables shown.
            if (const std::optional<ReportReturn> r = FindReportReturn(rtns)) {
                FShown = *r;
                load(FShown);
            }
        } catch (const std::exception& e) {
            DebugLog(QStringLiteral("report viewer: period not loaded: ") + QString::fromUtf8(e.what()));
            MsgWarning(QStringLiteral("提示"), QString::fromUtf16(kLoadYJFailed));
        }
    } else if (!FSheetChange && entry + 1 <= book().NumSheets()) {
        book().SetSheet(entry + 1);
        FCurSheet = entry + 1;
    }
    FInit = false;
}

// Runs only for annual returns outside FInit. A user switch to sheet 3 calls imgLeft0Click(2) to
// mark entry 2; FCurSheet takes the grid's sheet either way, even when that entry is empty and
// nothing is marked.
void TFrmSdsRpt::frmlnGridSelChange()
{
    if (!FShown.annual() || FInit)
        return;
    FSheetChange = true;
    const int sheet = book().Sheet();
    if (sheet != FCurSheet)
        imgLeft0Click(sheet - 1);
    FCurSheet = sheet;
    FSheetChange = false;
}

void TFrmSdsRpt::startExport(const std::function<void()>& go)
{
    for (const QString& notice : ExportStartNotices(FShown.rtnsId))
        MsgWarning(QStringLiteral("提示"), notice);
    go();
}

// Annual returns go to the regional dialog, whose result is not used here; prepayment returns are
// written as one .xls file at WithXlsSuffix(chosen), the same name the failure message shows.
void TFrmSdsRpt::imgExportClick()
{
    if (FShown.rtnsId == 0)
        return;
    startExport([this] {
        if (FShown.annual()) {
            OpenOutput0574();
            return;
        }
        const QString chosen = AskSaveFileName(PrepaymentExportName(FShown.typeId, FShown.year, FShown.period),
                                               QStringLiteral("Excel文件 (*.xls)"));
        if (chosen.isEmpty())
            return;
        try {
            ExportWorkbook(book(), WithXlsSuffix(chosen), ReportFormat::Xls);
        } catch (const SheetError& e) {
            DebugLog(QStringLiteral("report export failed: ") + e.message());
            MsgWarning(QStringLiteral("提示"), QStringLiteral("报表未能写入 %1，请检查文件夹是否可写后重试。").arg(WithXlsSuffix(chosen)));
        }
    });
}

void TFrmSdsRpt::imgPrintClick()
{
    if (FShown.rtnsId == 0)
        return;
    // Printing does not go through startExport, so the core's notices are not shown. A return of 0
    // from PrintWorkbook is reported as a printer that did not start.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    if (!AskPrinter(printer))
        return;
    if (print::PrintWorkbook(book(), printer) == 0)
        MsgWarning(QStringLiteral("提示"), QStringLiteral("打印机未能开始打印，请检查打印机后重试。"));
}

void TFrmSdsRpt::imgPdfClick()
{
    if (FShown.rtnsId == 0)
        return;
    startExport([this] {
        const QString base = FShown.annual() ? QStringLiteral("%1年度企业所得税纳税申报表").arg(FShown.year)
                                             : PrepaymentExportName(FShown.typeId, FShown.year, FShown.period);
        QString chosen = AskSaveFileName(base + QStringLiteral(".pdf"), QStringLiteral("PDF文件 (*.pdf)"));
        if (chosen.isEmpty())
            return;
        // The suffix test ignores case: "表.PDF" is kept as it is, "表" becomes "表.pdf".
        if (!chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            chosen += QStringLiteral(".pdf");
        try {
            print::WriteWorkbookPdf(book(), chosen);
        } catch (const SheetError& e) {
            DebugLog(QStringLiteral("PDF not written: ") + e.message());
            MsgWarning(QStringLiteral("提示"), QStringLiteral("PDF文件未能写入 %1，请检查文件夹是否可写后重试。").arg(chosen));
        }
    });
}

void TFrmSdsRpt::imgCloseClick()
{
    // The caption the host goes back to follows the session's return.
    int type = 0;
    // When CurRtnsTypeID throws, type stays 0 and the prepayment caption is sent; the command goes
    // out before the viewer closes.
    try {
        type = CurRtnsTypeID();
    } catch (const std::exception&) {
    }
    SendHostCommand(type == 1 ? QStringLiteral("cmd:Caption-所得税汇算清缴") : QStringLiteral("cmd:Caption-所得税预缴"));
    close();
}

} // namespace sds
