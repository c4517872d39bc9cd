#pragma once
// Schedule 6, the credit for income tax paid abroad: one row of
// tSdsRtnsFB6 per country or region and credit type. The dialog takes a
// few amounts; everything else the row keeps is worked out here, in exact
// decimals (round2: to cents, halves away from zero).
//
// The organisation's credit method decides which credits apply: 1
// "分国不分项" (per country) or 2 "定率抵免" (a fixed rate, half the tax).
// Each row is a direct ("直接抵免", type 1) or an indirect credit ("间接抵免",
// type 2); an indirect credit has no deductions and carries nothing over.
#include "schedules/schedulelist.h"

namespace sds {

class TIEqDm;

inline constexpr const char16_t* kChooseCreditType = u"请选择已缴纳所得税税额抵免方式！";
inline constexpr const char16_t* kChooseNation = u"请选择国家或地区！";
inline constexpr const char16_t* kOverseasRowLimit = u"附表六每种抵免方式最多50行！";

inline constexpr int kCreditPerCountry = 1;
inline constexpr int kCreditFixedRate = 2;
inline constexpr int kCreditDirect = 1;
inline constexpr int kCreditIndirect = 2;

// The caption of dialog field 3001 … 3011.
QString OverseasFieldCaption(int field);
// "分国不分项" for 1 (and anything but 2), "定率抵免" for 2.
QString CreditMethodName(int method);
// "直接抵免" for 1, "间接抵免" for 2, empty otherwise.
QString CreditTypeName(int type);

// The organisation's credit method: its CreditMethodID, 1 when that is 0 or
// the organisation has no taxpayer record. Errors read as 1 (logged).
int ReadCreditMethod();
// The rate of a new row: the return's permit "201", 0.25 when that is 0 or
// missing.
Money DefaultOverseasRate();

struct Nation {
    QString code;
    QString name;
};
// Every country and region of tSdsNation, in the order the table holds them.
QVector<Nation> ReadNations();

// What the dialog holds (edt3003 … edt3011 by name).
struct OverseasEntry {
    int creditType = 0; // cbbEdit3001: 1, 2, or 0 when none is chosen
    QString nationCode; // cbbEdit3002
    Money gains;        // 3003 境外所得
    Money taxGains;     // 3004 境外所得换算含税所得
    Money priorLoss;    // 3005 弥补以前年度亏损
    Money freeIncome;   // 3006 免税所得
    Money territoryLoss;// 3007 可弥补境内亏损
    Money rate;         // 3008 税率 (read-only)
    Money credits;      // 3009 境外所得可抵免税额
    Money carriedOver;  // 3011 前五年顺延的境外已纳税款 (kept in no column)
};

// The stored columns of a row, worked out from an entry.
struct OverseasRow {
    Money gains, taxGains, priorLoss, freeIncome;
    Money beforeLoss;     // B  BeforeMakeUpTaxIncome
    Money territoryLoss;  // R  ReparableTerritoryLoss
    Money taxable;        // O  OutsideTaxable
    Money rate;           //    TaxRate
    Money tax;            //    OverseasIncomeTax
    Money credits;        //    OverseasIncomeTaxCredits
    Money limit;          // L  TaxCreditLimit
    Money thisYearCredit; // T  ThisYearTaxCredit
    Money belowLimit;     // N  NoExceedLimitTax
    Money priorCredit;    // P  CreditPriorIncome
    Money unusedPaid;     //    FiveYearPaidNoCredit
    Money fixedRateCredit;//    FixedRateCredit
};
OverseasRow ComputeOverseasRow(int method, const OverseasEntry& entry);

// round2(amount × rate / divisor), exactly.
Money RateProduct(Money amount, Money rate, int divisor = 1);

// The dialog's presets for 修改 of a stored row (its columns by name). The
// carry-over of earlier years (3011) is kept in no column: it is worked back
// from the row, so that an unchanged row saves unchanged:
// FiveYearPaidNoCredit + CreditPriorIncome − max(0, credits − limit) for a
// direct credit under method 1, else 0.
OverseasEntry OverseasPresets(int method, const MemTable& rows, int row);

// The refusal of an entry (empty when it may be saved) and the field to focus.
QString OverseasRefusal(const OverseasEntry& entry, QString* focusField = nullptr);

class OverseasList : public ScheduleList {
public:
    // Reads the credit method once, as the list form does before it loads.
    OverseasList();
    explicit OverseasList(int method) : ScheduleList(QStringLiteral("06-201")), method_(method) {}

    int method() const { return method_; }
    QString formCode() const override { return QStringLiteral("06"); }
    QString table() const override { return QStringLiteral("tSdsRtnsFB6"); }
    ListLayout layout() const override;
    MemTable load() const override;
    bool presets(int key, ListFields& fields) const override;
    ListChangeResult save(int key, const ListFields& fields) override;
    ListChangeResult remove(int key) override;
    QVector<int> typedFields() const override;

    // The dialog's presets as an entry; false when there is no row `key`.
    bool entryOf(int key, OverseasEntry& entry) const;
    // 确定 with an entry (key 0 adds).
    ListChangeResult saveEntry(int key, const OverseasEntry& entry);

    static OverseasEntry entryFromFields(const ListFields& fields, Money rate, QString* error);
    static ListFields fieldsOf(const OverseasEntry& entry);

private:
    int method_ = kCreditPerCountry;
};

} // namespace sds
