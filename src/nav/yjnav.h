#pragma once
// The prepayment navigator without its screen: the period and account-set
// texts, the three figures of the prepayment table, and the fill of the
// prepayment item from the ledger when the return is first opened.
#include "core/money.h"

#include <QString>

namespace sds {

// The item of a prepayment return that holds the year-to-date amounts:
// "99-201" quarterly (type 2), "98-201" monthly (type 3); empty otherwise.
QString YjItemCode(int rtnsType);
// The last month of the period: the quarter × 3 (type 2), the month (type
// 3); 12 for period 0 (the whole year); 0 for other types.
int YjLastMonth(int rtnsType, int period);

// lblSQ: year + "年 1-12月" for period 0, year + "年第" + q + "季" quarterly,
// year + "年" + m + "月" monthly; `current` unchanged for other types.
QString YjPeriodText(int rtnsType, int year, int period, const QString& current);

// The year-to-date amounts (v2) of prepayment lines 4, 11 and 17 of the
// current return, each read on its own (0 when it cannot be read), rounded
// to cents.
struct YjFigures {
    Money profit;  // line 4 " 利润总额："
    Money taxDue;  // line 11 " 应纳所得税额："
    Money payable; // line 17 "本期实际应补(退)所得税额："
};
YjFigures ReadYjFigures();

// The ledger fill of the prepayment item, for the current return: from the
// first-level accounts of the year, months 1 to the period's last month,
//   row 2 revenue ← Σ credits of 5101, 5102
//   row 3 cost    ← Σ debits of 5401, 5405
//   row 4 profit  ← Σ credits of 5101, 5102, 5201, 5203, 5301
//                   − Σ debits of 5401, 5405, 5402, 5501, 5502, 5503, 5601
// each in column 2 with its cell rules, only when not 0 (a zero amount
// leaves the cell as it is); then the three prepayment calculations, the
// item marked done and the return marked initialised. One transaction: it
// lands whole, IsInit with it, or not at all. A return type other than 2 or
// 3 fills nothing but is still marked initialised.
struct YjLedgerFillResult {
    bool ok = false;
    Money revenue;
    Money cost;
    Money profit;
    QString message; // what the user is told when it did not land
};
YjLedgerFillResult YjLedgerFill();

inline constexpr const char16_t* kYjFillFailedMessage =
    u"从账簿预填写预缴数据未能完成，申报表保持原样。请关闭后重新打开本期预缴申报表，系统将再次从账簿取数。";

} // namespace sds
