#pragma once
// The declaration report: the stored printed tables of a return written into
// its workbook template, as the viewer shows them, the exports write them and
// the regional export reads them.
//
// LoadRptData starts from a fresh copy of the template, so that a reload
// keeps nothing of the return loaded before. An annual return is written in
// this order: the single-column tables (main table, schedules 1, 2, 5, 8),
// the small-enterprise facts of schedule 5, schedules 3, 4, 6 (the overseas
// blocks), 7, 9, 10 and 11 (investees and the loss supplement); each table
// first gets its header fields (period, taxpayer name and number, filing
// date). Cells the template computes by formula (IsCalc) are never written.
// A writer that fails stops where it is, reports its text ("加载附表3失败!")
// and the next writer still runs. A prepayment return has one writer; its
// failure, like a missing or unreadable template, leaves the book unloaded
// with a message.
#include "report/returnscope.h"
#include "workbook/workbook.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace sds {

// The writers' texts, shown to the user as they stand.
inline constexpr const char16_t* kLoadZBFailed = u"加载主表失败!";
inline constexpr const char16_t* kLoadFB3Failed = u"加载附表3失败!";
inline constexpr const char16_t* kLoadFB4Failed = u"加载附表4失败!";
inline constexpr const char16_t* kLoadFB5Failed = u"加载附表5失败!";
inline constexpr const char16_t* kLoadFB6Failed = u"加载附表6失败!";
inline constexpr const char16_t* kLoadFB7Failed = u"加载附表7失败!";
inline constexpr const char16_t* kLoadFB9Failed = u"加载附表9失败!";
inline constexpr const char16_t* kLoadFB10Failed = u"加载附表10失败!";
inline constexpr const char16_t* kLoadFB11Failed = u"加载附表11失败!";
inline constexpr const char16_t* kLoadYJFailed = u"加载预缴申报表失败!";

// The rows a list block of schedules 6 and 11 holds in the workbook.
inline constexpr int kListBlockRows = 50;

// The period of a return as the header field "SQ" shows it:
//   annual (period 0):  Y年1月1日至Y年12月31日
//   quarterly (type 2): the quarter's first day to its last, e.g. 2013年4月1日至2013年6月30日
//   monthly (type 3):   Y年P月1日至Y年P月d日, d the month's last day
// Empty when the period does not fit the type.
QString PeriodText(int typeId, int year, int period);

// The texts of the header fields "TBSJ", "NSRMC" and "NSRSBH" (the single-
// column tables put one space before the last two).
QString FilingDateText(const QDateTime& updateTime);
QString TaxpayerNameText(const QString& name, bool leadingSpace);
QString TaxpayerNumberText(const QString& number, bool leadingSpace);

// <home>/RptFile, the folder of the workbook templates.
QString RptFileDir();

// One entry of the viewer's left list: the annual tables of the year, or
// the prepayment periods of the year (one per return of that type).
struct RptListEntry {
    int entry = 0;  // 0 … 11
    int rtnsId = 0; // the return the entry shows
    QString label;  // RptTableName, with "(" RptTableNumName ")" when that is set
    bool selected = false;
};
struct RptList {
    QVector<RptListEntry> entries; // at most twelve
    QString rptFile;               // the template named by the first row
};
// The list for return `shown`: the returns of its type and year with their
// tables (annual: the declaration tables) by period, then table number.
// Annual returns mark entry 0; prepayment returns every entry of `shown`.
RptList LoadRptList(const ReportReturn& shown);

struct RptLoadResult {
    bool loaded = false;  // the book holds the return
    QString message;      // when not loaded: what the user is told
    QStringList warnings; // writers that failed or cut a list, in order
};

// Loads the template `rptFile` (a plain file name in RptFileDir) into `book`
// and writes return `r` into it; sheet 1 is current afterwards. The header
// fields read the session's "SDSNSRMC" and "SDSNSRSBH".
RptLoadResult LoadRptData(Workbook& book, const ReportReturn& r, const QString& rptFile);
// The same for return `rtnsId` of the session's organisation with the
// template its list names.
RptLoadResult LoadRptData(Workbook& book, int rtnsId);

} // namespace sds
