#pragma once
// Paints a filled workbook as the viewer shows it onto PDF or a printer:
// every sheet starts a page; A4, landscape for a wide sheet, each sheet
// scaled to the width of the page; hidden rows and columns left out; merged
// ranges, borders, fills, bold, alignment, word wrap and the cells' number
// formats as on screen; the print-title rows of a sheet repeated at the top
// of each page it runs on to; "第 n 页 共 m 页" at the foot of every page.
// Text is set in "Noto Sans CJK SC", embedded in the PDF.
#include "workbook/workbook.h"

#include <QString>
#include <QVector>

class QPagedPaintDevice;
class QPrinter;

namespace sds::print {

inline constexpr const char* kPrintFont = "Noto Sans CJK SC";

// One printed page: a sheet and the rows of its body shown on it (print
// titles come on top of continuation pages).
struct PrintedPage {
    int sheet = 0;
    int firstRow = 0;
    int lastRow = 0;
    bool landscape = false;
    bool repeatTitles = false;
};

// The pages of `book`, in order.
QVector<PrintedPage> PaginateWorkbook(const Workbook& book);

// Writes `book` as a PDF file (through a temporary file and a rename); the
// text of the file extracts as the characters shown. Returns the number of
// pages. Throws SheetError when the file cannot be written.
int WriteWorkbookPdf(const Workbook& book, const QString& path);

// Prints `book` on `printer` (A4 pages; its orientation set per sheet).
// Returns the number of pages, 0 when the printer could not start.
int PrintWorkbook(const Workbook& book, QPrinter& printer);

// Rewrites the ToUnicode maps of a PDF written by Qt so that glyphs the font
// shares between a CJK radical and its ideograph extract as the ideograph
// ("一、营业收入", not "⼀、营业收⼊"). Qt writes those maps uncompressed; each
// replacement has the length of what it replaces, so the file's offsets stay
// valid. Returns the number of entries changed.
int FixToUnicodeRadicals(QByteArray& pdf);

} // namespace sds::print
