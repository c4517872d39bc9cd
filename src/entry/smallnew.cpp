#include "entry/smallnew.h"

#include "engine/actions.h"
#include "engine/returnvalues.h"
#include "engine/smallprofitrule.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/returns.h"

#include <QRegularExpression>

namespace sds {

namespace {

const Money kIncomeLimit = Money::fromInt(300000);

struct Limits {
    qint64 people;
    Money assets;
};
const Limits kIndustrial{100, Money::fromInt(30000000)};
const Limits kOther{80, Money::fromInt(10000000)};

// A rate as the dialog writes it: 0.25 gives "25".
QString percent(Money rate)
{
    return (rate * 100.0).toGeneral();
}

bool flag(const QVariant& v)
{
    return !v.isNull() && v.toInt() != 0;
}

} // namespace

void SmallNewForm::Show()
{
    FAllowSmall = false;
    FAllowNew = false;
    year_ = CurRtnsYear();
    small_ = forbid_ = high_ = false;
    trade_ = 2;
    people_.clear();
    assets_.clear();
    peopleValue_ = 0;
    assetsValue_ = Money();
    try {
        DmLease dm = DmLease::org();
        income_ = GetTaxableIncome(*dm);
        general_ = GetPermitAmount(*dm, QStringLiteral("201"));
        smallRate202_ = GetPermitAmount(*dm, QStringLiteral("202"));
        highRate203_ = GetPermitAmount(*dm, QStringLiteral("203"));
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral(" select IsSmallCop, IsForbidTrade, AverPeoples, GeneralAsset, TradeTypeID, SmallCopReduce, "
                             " IsHighNewCop, HighNewCopReduce, IsAllowSmall, IsAllowNew "
                             " from tSdsSmallNewPrefer where RtnsID = %1 ")
                  .arg(CurRtnsID()));
        DebugLog(q.text());
        q.Open();
        if (!q.IsEmpty()) {
            q.First();
            small_ = flag(q.FieldByName(QStringLiteral("IsSmallCop")));
            forbid_ = flag(q.FieldByName(QStringLiteral("IsForbidTrade")));
            peopleValue_ = q.FieldByName(QStringLiteral("AverPeoples")).toLongLong();
            people_ = peopleValue_ != 0 ? QString::number(peopleValue_) : QString();
            assetsValue_ = q.MoneyField(QStringLiteral("GeneralAsset"));
            assets_ = assetsValue_.isZero() ? QString() : assetsValue_.toGeneral();
            trade_ = q.IntField(QStringLiteral("TradeTypeID")) == 1 ? 1 : 2;
            high_ = flag(q.FieldByName(QStringLiteral("IsHighNewCop")));
            const Money s = q.MoneyField(QStringLiteral("SmallCopReduce"));
            const Money h = q.MoneyField(QStringLiteral("HighNewCopReduce"));
            smallAmount_ = s.isZero() ? QStringLiteral("0") : s.toGeneral();
            highAmount_ = h.isZero() ? QStringLiteral("0") : h.toGeneral();
            FAllowSmall = flag(q.FieldByName(QStringLiteral("IsAllowSmall")));
            FAllowNew = flag(q.FieldByName(QStringLiteral("IsAllowNew")));
        }
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("small and new enterprise answers not read: ") + QString::fromStdString(e.what()));
    }
    smallHint_ = QStringLiteral("请选择企业是否经过小型微利企业备案");
    highHint_ = QStringLiteral("请选择企业是否经过高新技术企业审批");
    highRate_ = percent(general_) + QStringLiteral("% - ") + percent(highRate203_) + QStringLiteral("%");
    smallVerdict();
    highVerdict();
}

void SmallNewForm::smallVerdict()
{
    Money share;
    try {
        DmLease dm = DmLease::org();
        share = Money::fromDouble(SmallProfitRate(*dm, year_, income_));
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("small-enterprise rule: ") + QString::fromStdString(e.what()));
    }
    smallRate_ = percent(general_) + QStringLiteral("% - ") + percent(general_ - share) + QStringLiteral("%");
    const Limits lim = trade_ == 1 ? kIndustrial : kOther;
    FAllowSmall = small_ && !forbid_ && income_ <= kIncomeLimit && peopleValue_ <= lim.people &&
                  RoundMoney(-4, assetsValue_) <= lim.assets;
    smallAmount_ = FAllowSmall ? max(Money(), round2(income_ * share.toDouble())).toGeneral() : QStringLiteral("0");
}

void SmallNewForm::highVerdict()
{
    FAllowNew = high_;
    highAmount_ = FAllowNew ? max(Money(), round2(income_ * (general_ - highRate203_).toDouble())).toGeneral()
                            : QStringLiteral("0");
}

QString SmallNewForm::peopleLimit() const
{
    return trade_ == 1 ? QStringLiteral("小于等于100人") : QStringLiteral("小于等于80人");
}

QString SmallNewForm::assetLimit() const
{
    return trade_ == 1 ? QStringLiteral("小于等于3000万") : QStringLiteral("小于等于1000万");
}

QString SmallNewForm::smallCaption() const
{
    return FAllowSmall ? QStringLiteral("小型微利企业减免税额:") : QStringLiteral("不符合小型微利企业条件");
}

QString SmallNewForm::highCaption() const
{
    return FAllowNew ? QStringLiteral("高新技术企业减免税额:") : QStringLiteral("不符合高新技术企业条件");
}

void SmallNewForm::ClickSmall(bool yes)
{
    small_ = yes;
    smallVerdict();
}

void SmallNewForm::ClickForbid(bool yes)
{
    forbid_ = yes;
    smallVerdict();
}

void SmallNewForm::ClickTrade(int trade)
{
    trade_ = trade == 1 ? 1 : 2;
    smallVerdict();
}

void SmallNewForm::ClickHigh(bool yes)
{
    high_ = yes;
    highVerdict();
}

bool SmallNewForm::EnterPeople(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^\\d{1,9}$"));
    const QString t = text.trimmed();
    if (!t.isEmpty() && !whole.match(t).hasMatch()) {
        message_ = QStringLiteral("企业从业人数应填写不小于0的整数，请重新填写。");
        return false;
    }
    message_.clear();
    people_ = t;
    peopleValue_ = t.isEmpty() ? 0 : t.toLongLong();
    smallVerdict();
    return true;
}

bool SmallNewForm::EnterAssets(const QString& text)
{
    const QString t = text.trimmed();
    std::optional<Money> m;
    if (!t.isEmpty()) {
        m = Money::parse(t);
        if (!m || *m < Money() || *m > Money::fromInt(99999999999999LL)) {
            message_ = QStringLiteral("资产总额应填写不小于0的金额，请重新填写。");
            return false;
        }
    }
    message_.clear();
    assets_ = t;
    assetsValue_ = m.value_or(Money());
    smallVerdict();
    return true;
}

void SmallNewForm::Focus(Field field)
{
    switch (field) {
    case Field::People: smallHint_ = QStringLiteral("请填写企业全年平均人数"); break;
    case Field::Assets:
    case Field::Income: smallHint_ = QStringLiteral("请填写企业全年资产总额"); break;
    case Field::Small: smallHint_ = QStringLiteral("请选择企业是否经过小型微利企业备案"); break;
    case Field::Forbid: smallHint_ = QStringLiteral("请选择企业是否从事国家非限制和禁止行业"); break;
    case Field::Trade: smallHint_ = QStringLiteral("请选择企业所属行业类型"); break;
    case Field::High: highHint_ = QStringLiteral("请选择企业是否经过高新技术企业审批"); break;
    }
}

bool SmallNewForm::store(bool runActions)
{
    message_.clear();
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        const Money small = FAllowSmall ? *Money::parse(smallAmount_) : Money();
        const Money high = FAllowNew ? *Money::parse(highAmount_) : Money();
        const int rows = ExecSQL(*dm,
                                 QStringLiteral(" update tSdsSmallNewPrefer set IsSmallCop = ?, IsHighNewCop = ?, "
                                                " SmallCopReduce = ?, HighNewCopReduce = ?, IsForbidTrade = ?, "
                                                " AverPeoples = ?, GeneralAsset = ?, TradeTypeID = ?, "
                                                " IsAllowSmall = ?, IsAllowNew = ? where RtnsID = %1 ")
                                     .arg(CurRtnsID()),
                                 {small_ ? -1 : 0, high_ ? -1 : 0, small.toDouble(), high.toDouble(), forbid_ ? -1 : 0,
                                  peopleValue_, RoundMoney(-4, assetsValue_).toDouble(), trade_,
                                  FAllowSmall ? -1 : 0, FAllowNew ? -1 : 0});
        if (rows < 1) {
            message_ = QStringLiteral("当前申报表没有小型微利企业信息记录，未能保存，请重新打开申报表后再试。");
            DebugLog(QStringLiteral("small and new enterprise answers: return %1 has no row").arg(CurRtnsID()));
            return false;
        }
        if (runActions && !RunEditSaveActions(QStringLiteral("05-208"), 1, 999))
            DebugLog(QStringLiteral("small and new enterprise: an action of 05-208 failed"));
        StampReturnUpdated(*dm, CurRtnsID());
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        message_ = QStringLiteral("小型微利企业信息未能保存，请稍后再试。");
        DebugLog(QStringLiteral("small and new enterprise answers not stored: ") + QString::fromStdString(e.what()));
        return false;
    }
}

bool SmallNewForm::PressOk()
{
    return store(true);
}

bool SmallNewForm::PressClose()
{
    return store(false);
}

} // namespace sds
