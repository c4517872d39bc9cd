#pragma once
// The regional export of an annual return (the dialog "宁波年报数据导出"),
// without its screen: the code lists, the presets from the settings file of
// the organisation and year, the checks of the entries in their order, and
// the export itself, which stores the taxpayer's registration data in the
// organisation's record, recalculates what depends on the industry and the
// overseas credit method, rewrites the report workbook, writes the data file
// and, only when that succeeded, remembers the entries in the settings file.
//
// The return is the one the report shows, not necessarily the session's: it
// decides the year of the settings file and every figure written, and the
// recalculations run with the session set to it.
#include "dialogs/copinfo.h"
#include "report/hsqjxml.h"
#include "report/rptdata.h"

#include <QString>
#include <QVector>
#include <optional>

namespace sds {

// One entry of a code list: the text shown and the code stored.
struct CodeItem {
    QString text;
    QString code;
};

// "所属区县", "征收项目", "所属行业", "境外所得抵免方式", "是否有缓缴", in their order.
const QVector<CodeItem>& DistrictCodes();
const QVector<CodeItem>& CollectionCodes();
const QVector<CodeItem>& IndustryCodes();
const QVector<CodeItem>& CreditMethodCodes();
const QVector<CodeItem>& DeferralCodes();
// "所属时期（年份）": this year and the four before it, newest first, and the
// return's year wherever it falls.
QVector<int> ExportYears(int thisYear, int returnYear);
// The text of `code` in `list` (empty when it is not there).
QString CodeText(const QVector<CodeItem>& list, const QString& code);

// kTaxNoMaxLength (20) is the taxpayer record's, dialogs/copinfo.h.
inline constexpr int kTaxpayerCodeLength = 7;

// The question asked before a change of the credit method deletes the rows of schedule 6.
inline constexpr const char16_t* kOverseasResetQuestion =
    u"境外抵扣方法发生变化，需要清空当前附表6境外抵扣数据，是否继续?";
inline constexpr const char16_t* kExportFailed = u"报表导出失败.";
inline constexpr const char16_t* kExportDone = u"报表导出成功！";

// The entries of the dialog: codes ("" when nothing is chosen), texts as typed.
struct Output0574Entries {
    QString ssqx;   // district
    QString zssm;   // collection item
    QString nshdm;  // taxpayer code
    QString nshsbh; // taxpayer identification number
    QString nshmc;  // taxpayer name
    int year = 0;   // 0: none chosen
    int startMonth = 0;
    int endMonth = 0;
    QString sshydm; // industry
    QString dmfsdm; // overseas credit method
    QString hjedm;  // deferred payment
};

// The settings file of the organisation code and year: <home>/Sds/0574/<code><year>.ini.
// Empty when the organisation code is not a plain file name.
QString Output0574SettingsFile(const QString& orgCode, int year);

// The presets of the dialog for return `r` (its year, its small-enterprise
// row, the organisation's credit method, the session's taxpayer name and
// number, the settings file when it exists). An integer of the settings file
// that does not read takes its default and is logged.
Output0574Entries Output0574Presets(const ReportReturn& r);
// The stored name of the data file written last ("" without a settings file).
QString Output0574LastFile(const ReportReturn& r);

// The first entry refused, in the dialog's order: its message and the
// control that gets the focus (its object name).
struct EntryRefusal {
    QString message;
    QString control;
};
std::optional<EntryRefusal> CheckOutput0574(const Output0574Entries& e, int returnYear);

// The export record of accepted entries; `lstfn` from the settings file.
TOutputInfo0574 MakeOutputInfo(const Output0574Entries& e, const QString& lstfn);

// True when the chosen credit method differs from the organisation's and
// schedule 6 of the return holds rows, which the change would delete.
bool OverseasResetPending(const Output0574Entries& e, const ReportReturn& r);

struct Output0574Result {
    bool ok = false;
    QString file;    // the data file written
    QString message; // what the user is told (the failure text, with a reason when one is known)
    TOutputInfo0574 record;
};

// The dialog's OK after the checks: the recalculations, the organisation's
// record, the report workbook `grid` written anew (its current sheet kept),
// the data file, and on success the settings file.
Output0574Result RunOutput0574(const Output0574Entries& e, const ReportReturn& r, Workbook& grid);

} // namespace sds
