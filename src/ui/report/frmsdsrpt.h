#pragma once
// The report viewer "申报报表": the printed declaration tables of a return in
// a read-only spreadsheet view, with a list on the left of the annual tables
// (a click shows that sheet) or of the prepayment periods of the year (a
// click loads that period), and the buttons 导出报表 (annual: the regional
// export dialog; prepayment: an Excel file), 打印, 导出PDF and 关闭.
//
// The return shown first is the session's "SdsQueryID" (else "SdsRtnsID");
// the return shown, not the session's, decides what is loaded and exported.
// All the work is the core's (report/rptdata.h, report/rptexport.h,
// print/workbookprinter.h); the form lays out, shows and passes clicks on.
#include "report/rptdata.h"
#include "ui/base/frmbase.h"

#include <functional>

class QPrinter;

namespace sds {

class SheetControl;
class TImage;
class TLabelButton;
class TXkImage;
class Workbook;

class TFrmSdsRpt : public TfrmBase {
    Q_OBJECT
public:
    explicit TFrmSdsRpt(QWidget* owner = nullptr);
    ~TFrmSdsRpt() override;

    // Controls.
    TImage* imgLeftBg;
    TImage* imgLeftBottom;
    TImage* imgTop;
    TImage* imgLeft[12];
    TLabelButton* lblLeft[12];
    SheetControl* frmlnGrid;
    struct Button {
        TXkImage* img;
        TImage* icon;
        TLabelButton* label;
    };
    Button btnExport, btnPrint, btnPdf, btnClose;

    Workbook& book();
    // The return shown now (its id 0 when there is none).
    const ReportReturn& shownReturn() const { return FShown; }
    int curSheet() const { return FCurSheet; }
    // The object name of the list picture marked as selected.
    const QString& markedPicture() const { return sImgName; }

    // Handlers, public for the host's tests and scripts.
    void CalcButtonPos();
    // A click on list picture or label `entry` (0 … 11).
    void imgLeft0Click(int entry);
    void frmlnGridSelChange();
    // The one place where an export of the shown return starts: the notices
    // of the core, then `go`.
    void startExport(const std::function<void()>& go);
    void imgExportClick();
    void imgPrintClick();
    void imgPdfClick();
    void imgCloseClick();

    // Asked for a file name to save to (proposed name, filter); empty cancels.
    // Tests replace it; by default a save dialog asks.
    std::function<QString(const QString& proposed, const QString& filter)> AskSaveFileName;
    // Asked to set up a printer; false cancels. By default the print dialog asks.
    std::function<bool(QPrinter& printer)> AskPrinter;
    // Opens the regional export with the viewer's workbook; true when it exported.
    // Tests replace it; by default the dialog is shown modally.
    std::function<bool()> OpenOutput0574;

protected:
    void FormShow() override;
    void FormActivate() override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void loadPictures();
    void buildLeftList();
    void mark(int entry);
    void load(const ReportReturn& r);
    void makeButton(Button& b, const QString& caption, const char* name);

    // Fields of the viewer.
    int iQueryId = 0;
    int iRtnsTypeID = 0;
    int iRtnsYear = 0;
    QString sRptFile;
    QString sImgName;
    int iWidthLeft = 200;
    int iTop = 32;
    int iHeiht = 29;
    int iSplit = 9;
    int FCurSheet = 1;
    bool FInit = true;
    bool FSheetChange = false;

    ReportReturn FShown;
    int FRtnsOf[12] = {};
    bool FShownOnce = false;
};

} // namespace sds
