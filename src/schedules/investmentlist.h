#pragma once
// Schedule 11, long-term equity investments: one row of tSdsRtnsFB11 per
// investee. The dialog takes the name and ten amounts; the differences
// between the accounts and the tax are worked out here. Every change of the
// list recomputes the investment-loss supplement (investloss.h).
#include "schedules/schedulelist.h"

namespace sds {

inline constexpr const char16_t* kEnterInvesteeName = u"请输入被投资企业名称！";
inline constexpr const char16_t* kInvestmentRowLimit = u"附表十一最多50个被投资企业！";
// The name of an investee holds at most this many characters.
inline constexpr int kInvesteeNameLength = 50;

// What the dialog holds: edt3001 the name, edt3002 … edt3011 the amounts.
struct InvestmentEntry {
    QString name;          // 3001 被投资企业
    Money investment;      // 3002 期初投资额
    Money adjustment;      // 3003 本年度增（减）投资额
    Money cost;            // 3004 初始投资成本
    Money equityGains;     // 3005 权益法核算对初始投资成本调整产生的收益
    Money accGains;        // 3006 会计投资损益
    Money taxFree;         // 3007 税收确认的免税收入
    Money fullTax;         // 3008 税收确认的全额征税收入
    Money transRevenue;    // 3009 投资转让净收入
    Money transAccCost;    // 3010 投资转让的会计成本
    Money transTaxCost;    // 3011 投资转让的税收成本
};

// The computed columns of a row.
struct InvestmentRow {
    Money accEquityGains;   // AccGains + (TransNetRevenue − TransAccCost)
    Money accTaxGainDiffer; // AccGains − TaxFreeIncome − FullTaxIncome
    Money accTransGains;    // TransNetRevenue − TransAccCost
    Money taxTransGains;    // TransNetRevenue − TransTaxCost
    Money accTaxLossDiffer; // (TransNetRevenue − TransAccCost) − (TransNetRevenue − TransTaxCost)
};
InvestmentRow ComputeInvestmentRow(const InvestmentEntry& entry);

// The caption of dialog field 3001 … 3011.
QString InvestmentFieldCaption(int field);
// The name as stored: trimmed, at most 50 characters.
QString InvesteeName(const QString& typed);

class InvestmentList : public ScheduleList {
public:
    InvestmentList() : ScheduleList(QStringLiteral("11-201")) {}
    QString formCode() const override { return QStringLiteral("11"); }
    QString table() const override { return QStringLiteral("tSdsRtnsFB11"); }
    ListLayout layout() const override;
    MemTable load() const override;
    bool presets(int key, ListFields& fields) const override;
    ListChangeResult save(int key, const ListFields& fields) override;
    ListChangeResult remove(int key) override;
    QVector<int> typedFields() const override;

    bool entryOf(int key, InvestmentEntry& entry) const;
    ListChangeResult saveEntry(int key, const InvestmentEntry& entry);
    // True when the list has room for another investee.
    static bool HasRoom();

    static InvestmentEntry entryFromFields(const ListFields& fields, QString* error);
    static ListFields fieldsOf(const InvestmentEntry& entry);
};

} // namespace sds
