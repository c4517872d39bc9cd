#pragma once
// The organisation's taxpayer record (tSdsNsrxx) as the company-information
// dialog shows and saves it: taxpayer number and name, prepayment kind,
// overseas credit method (annual returns only) and opening date.
//
// A save writes only what changed, in one transaction: a new credit method
// of an annual return first needs the user's consent, since the overseas
// rows of the current return are cleared and schedule 6 is recomputed; then
// number and name, prepayment kind and opening date. The session's taxpayer
// number and name follow after the commit. A failing stored action inside is
// undone alone and logged; a failing write undoes the whole save.
#include <QDate>
#include <QString>
#include <functional>

namespace sds {

inline constexpr const char16_t* kTaxNoLengthMessage = u"纳税人识别号必须为15位至20位！";
inline constexpr const char16_t* kCreditChangeQuestion = u"境外抵扣方法发生变化，需要清空当前附表6境外抵扣数据，是否继续?";
inline constexpr int kTaxNoMaxLength = 20;
inline constexpr int kTaxNameMaxLength = 50;

struct CopInfo {
    bool exists = false;  // the organisation has a record
    QString nsrsbh;       // 纳税人识别号
    QString nsrmc;        // 纳税人名称
    int preTaxType = 0;   // 1 季度, 2 月度; 0 never set
    int creditMethod = 1; // 1 分国不分项, 2 定率抵扣 (a method never set reads 1)
    QDate openDate;       // 开业日期; null when empty

    bool operator==(const CopInfo&) const = default;
};

// The record of the current organisation (an empty one when there is none).
// Throws DbError when it cannot be read.
CopInfo LoadCopInfo();

// The checks of "确定" on what was typed: the taxpayer number (trimmed) is
// empty or 15 to 20 characters, the name at most 50, the kinds known. The
// message names the fault; empty when all is well.
QString CheckCopInfo(const CopInfo& typed);

struct CopInfoSaveResult {
    bool saved = false;   // success (also when nothing changed)
    bool changed = false; // something differed: the save was attempted
    QString message;      // why it was not saved (empty when the user said no)
};

// Saves what differs between `loaded` and `typed` for the current
// organisation; `annual` says whether the credit method belongs to the
// return. `confirmCreditChange` is asked before a new credit method is
// stored; its "no" saves nothing.
CopInfoSaveResult SaveCopInfo(const CopInfo& loaded, const CopInfo& typed, bool annual,
                              const std::function<bool()>& confirmCreditChange);

} // namespace sds
