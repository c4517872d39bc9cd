#include "dialogs/taxstandard.h"

#include "engine/actions.h"
#include "engine/cellrules.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/returns.h"

#include <QRegularExpression>
#include <cmath>

namespace sds {

namespace {

struct Field {
    const char* code;
    const char16_t* label;
};
const Field kFields[] = {
    {"101", u"职工福利费计提比例"},   {"102", u"职工教育经费计提比例"},
    {"103", u"工会经费计提比例"},     {"104", u"补充医疗保险计提比例"},
    {"105", u"补充养老保险计提比例"}, {"106", u"业务宣传费及广告费计提比例"},
    {"107", u"业务招待费计提比例"},   {"108", u"公益救济性捐赠扣除比例"},
};

// The cells of the deduction item whose rules read the rates.
const QStringList kRateCells = {
    QStringLiteral("03-202,3,3"), QStringLiteral("03-202,4,3"), QStringLiteral("03-202,6,2"),
    QStringLiteral("03-202,7,3"), QStringLiteral("03-202,8,3"), QStringLiteral("03-202,15,3"),
};

} // namespace

QVector<TaxRate> LoadTaxStandards()
{
    QVector<TaxRate> out;
    for (const Field& f : kFields)
        out << TaxRate{QString::fromLatin1(f.code), QString::fromUtf16(f.label), false, Money(), QString()};
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select A.PItemCode, A.PermitAmount, B.TipShowText from tSdsReturnsPermitItem A "));
    q.add(QStringLiteral(" left join tSdsPermitItem B on B.PItemCode = A.PItemCode "));
    q.add(QStringLiteral(" where A.RtnsID = %1 and A.PItemTypeID = 1 ").arg(CurRtnsID()));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString code = q.TextField(QStringLiteral("PItemCode")).trimmed();
        for (TaxRate& r : out) {
            if (r.code.compare(code, Qt::CaseInsensitive) == 0) {
                r.present = true;
                r.amount = q.MoneyField(QStringLiteral("PermitAmount"));
                r.tip = q.TextField(QStringLiteral("TipShowText"));
            }
        }
    }
    return out;
}

QString TaxRateText(Money amount)
{
    return QString::number(amount.toDouble(), 'f', 3);
}

std::optional<Money> ParseTaxRate(const QString& label, const QString& text, QString& message)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]*\\.?[0-9]+$|^[0-9]+\\.$"));
    const QString t = text.trimmed();
    const QString refusal = QStringLiteral("“%1”应填写0至1之间的比例（最多5个字符，如0.14），请改正后再保存。").arg(label);
    if (t.isEmpty() || t.size() > 5 || !number.match(t).hasMatch()) {
        message = refusal;
        return std::nullopt;
    }
    const std::optional<Money> m = Money::parse(t);
    if (!m || *m < Money() || *m > Money::fromInt(1)) {
        message = refusal;
        return std::nullopt;
    }
    return m;
}

TaxStandardSaveResult SaveTaxStandards(const QHash<QString, QString>& typed)
{
    TaxStandardSaveResult r;
    QVector<TaxRate> rates;
    try {
        rates = LoadTaxStandards();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("tax standards not read: ") + QString::fromUtf8(e.what()));
        r.message = QStringLiteral("税务标准读取失败，未保存，请稍后再试。");
        return r;
    }
    // Every field is checked before anything is written.
    QVector<QPair<QString, Money>> changed;
    for (const TaxRate& rate : std::as_const(rates)) {
        if (!rate.present || !typed.contains(rate.code))
            continue;
        const std::optional<Money> v = ParseTaxRate(rate.label, typed.value(rate.code), r.message);
        if (!v)
            return r;
        if (std::fabs(v->toDouble() - rate.amount.toDouble()) >= 0.001 - 1e-9)
            changed << qMakePair(rate.code, *v);
    }
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        const int rtns = CurRtnsID();
        for (const auto& [code, amount] : std::as_const(changed))
            ExecSQL(*dm, QStringLiteral(" update tSdsReturnsPermitItem set PermitAmount = ? where RtnsID = %1 and PItemCode = ? ").arg(rtns),
                    {amount.toDouble(), code});
        RunCellRuleList(kRateCells);
        RunEditSaveActions(QStringLiteral("08"), 1, 999);
        StampReturnUpdated(*dm, rtns);
        tx.commit();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("tax standards not saved: ") + QString::fromUtf8(e.what()));
        r.message = QStringLiteral("税务标准未保存，已录入的比例仍在窗口中，请稍后再试。");
        return r;
    }
    r.saved = true;
    r.stored = int(changed.size());
    return r;
}

} // namespace sds
