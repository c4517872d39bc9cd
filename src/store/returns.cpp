#include "store/returns.h"

#include "core/clock.h"
#include "host/debuglog.h"
#include "host/sessvar.h"
#include "host/usererror.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/storetarget.h"

#include <QVariant>

namespace sds {

namespace {

QString dateTimeText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// One INSERT … SELECT on its own module; errors are trapped.
bool copyStep(const QString& statement)
{
    try {
        DmLease dm = DmLease::org();
        return TryExecSQL(*dm, statement) >= 0;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("copy step failed: ") + QString::fromStdString(e.what()));
        return false;
    }
}

// The keys of a return. While a return is being created they are those of
// the new row, which the session learns only once the creation committed;
// otherwise the copy steps take the session's.
struct ReturnKeys {
    int id = 0;
    int type = 0;
    int year = 0;
    int period = 0;
};
thread_local const ReturnKeys* t_creating = nullptr;

class CreatingReturn {
public:
    explicit CreatingReturn(const ReturnKeys& k) { t_creating = &k; }
    ~CreatingReturn() { t_creating = nullptr; }
};

int keyId() { return t_creating ? t_creating->id : CurRtnsID(); }
int keyType() { return t_creating ? t_creating->type : CurRtnsTypeID(); }
int keyYear() { return t_creating ? t_creating->year : CurRtnsYear(); }
int keyPeriod() { return t_creating ? t_creating->period : CurRtnsPeriod(); }

QString rtns()
{
    return QString::number(keyId());
}

void publish(const ReturnKeys& k)
{
    SetSessText(QString::fromLatin1(sv::RtnsID), QString::number(k.id));
    SetSessText(QString::fromLatin1(sv::RtnsTypeID), QString::number(k.type));
    SetSessText(QString::fromLatin1(sv::RtnsYear), QString::number(k.year));
    SetSessText(QString::fromLatin1(sv::RtnsPeriod), QString::number(k.period));
}

// Runs `work` on a module of the organisation's database inside one
// transaction. Two workstations may do the same at once: a unique key lets
// only one insert land; the other fails, tries again and finds that row.
template <typename Work>
auto inOneTransaction(Work work)
{
    for (int attempt = 1;; ++attempt) {
        DmLease dm = DmLease::org();
        try {
            Transaction tx(dm->ADOConnectionEq());
            auto result = work(*dm);
            tx.commit();
            return result;
        } catch (const DbError&) {
            if (attempt >= 3)
                throw;
        }
    }
}

// INSERT … SELECT of a fixed-layout printed table with n value columns.
bool copyLines(const QString& suffix, int n)
{
    QStringList target{QStringLiteral("RtnsID"), QStringLiteral("CRow"), QStringLiteral("RptLine")};
    QStringList source{rtns(), QStringLiteral("CRow"), QStringLiteral("RptLine")};
    for (int i = 1; i <= n; ++i) {
        target << QStringLiteral("v%1").arg(i) << QStringLiteral("col%1").arg(i) << QStringLiteral("IsCalc%1").arg(i);
        source << QStringLiteral("0") << QStringLiteral("col%1").arg(i) << QStringLiteral("IsCalc%1").arg(i);
    }
    return copyStep(QStringLiteral(" insert into tSdsRtns%1 (%2) ").arg(suffix, target.join(QStringLiteral(", "))) +
                    QStringLiteral("\n select %1 from tSdsRpt%2 ").arg(source.join(QStringLiteral(", ")), suffix));
}

} // namespace

void ReturnCreator::InitSdsNsrxx()
{
    const int orgId = GetOrgID();
    PreTaxType = inOneTransaction([&](TIEqDm& dm) {
        Query& q = dm.PubQry();
        q.Close();
        q.add(QStringLiteral(" select Nsrsbh, Nsrmc, PreTaxTypeID from tSdsNsrxx "));
        q.add(QStringLiteral(" where OrgID = %1 ").arg(orgId));
        q.Open();
        if (q.IsEmpty()) {
            QDate open = clock::today().addYears(-1); // 29 February gives 28 February
            Query& ins = dm.ExecPub();
            ins.Close();
            ins.add(QStringLiteral(" insert into tSdsNsrxx (OrgID, OrgCode, OrgName, Nsrsbh, Nsrmc, OpenDate, CreditMethodID) "));
            ins.add(QStringLiteral(" values (?, ?, ?, ?, ?, ?, 1) "));
            ins.bind(orgId);
            ins.bind(GetOrgCode());
            ins.bind(GetOrgName());
            ins.bind(GetTaxNo());
            ins.bind(GetOrgName());
            ins.bind(dateTimeText(QDateTime(open, QTime(0, 0))));
            DebugLog(ins.text());
            ins.ExecSQL();
            q.Open();
        }
        q.First();
        SetSessText(QString::fromLatin1(sv::NSRSBH), q.TextField(QStringLiteral("Nsrsbh")));
        SetSessText(QString::fromLatin1(sv::NSRMC), q.TextField(QStringLiteral("Nsrmc")));
        return q.FieldByName(QStringLiteral("PreTaxTypeID")).toInt();
    });
}

bool ReturnCreator::InitHsqjReturns(int year)
{
    return makeCurrent(1, year, 0);
}

bool ReturnCreator::InitYjReturns(int kind, int year, int period)
{
    return makeCurrent(kind + 1, year, period);
}

bool ReturnCreator::InitHsqjRtnsThisPeriod()
{
    return makeCurrent(1, CurRtnsYear(), 0);
}

bool ReturnCreator::InitYjRtnsThisPeriod()
{
    return makeCurrent(CurRtnsTypeID(), CurRtnsYear(), CurRtnsPeriod());
}

bool ReturnCreator::OpenYjReturn(int kind, int year, int period)
{
    if (kind != PreTaxType)
        UpdateCopInfo(kind);
    return InitYjReturns(kind, year, period);
}

bool ReturnCreator::makeCurrent(int type, int year, int period)
{
    if (year < kFirstReturnYear || year > kLastReturnYear)
        throw UserError(QStringLiteral("申报年度 %1 不在 %2 到 %3 年之间，请选择正确的年度。")
                            .arg(year).arg(kFirstReturnYear).arg(kLastReturnYear));
    const int orgId = GetOrgID();
    if (type == 1)
        period = 0;
    ReturnKeys keys;
    const bool isNew = inOneTransaction([&](TIEqDm& dm) {
        Query& q = dm.PubQry();
        auto lookup = [&] {
            q.Close();
            q.add(QStringLiteral(" select RtnsID, RtnsTypeID, RtnsYear, RtnsPeriod from tSdsReturns "));
            q.add(QStringLiteral(" where OrgID = %1 and RtnsTypeID = %2 and RtnsYear = %3 ").arg(orgId).arg(type).arg(year));
            if (type != 1)
                q.add(QStringLiteral(" and RtnsPeriod = %1 ").arg(period));
            q.add(QStringLiteral(" order by RtnsID "));
            q.Open();
        };
        lookup();
        const bool created = q.IsEmpty();
        if (created) {
            Query& ins = dm.ExecPub();
            ins.Close();
            ins.add(QStringLiteral(" insert into tSdsReturns (OrgID, RtnsTypeID, RtnsYear, RtnsPeriod, IsInit, TotalItemCount, OverItemCount, UpdateTime) "));
            ins.add(QStringLiteral(" values (%1, %2, %3, %4, 0, 0, 0, ?) ").arg(orgId).arg(type).arg(year).arg(period));
            ins.bind(dateTimeText(clock::now()));
            DebugLog(ins.text());
            ins.ExecSQL();
            lookup();
        }
        q.First();
        keys = {q.IntField(QStringLiteral("RtnsID")), q.IntField(QStringLiteral("RtnsTypeID")),
                q.IntField(QStringLiteral("RtnsYear")), q.IntField(QStringLiteral("RtnsPeriod"))};
        if (!created)
            return false;
        const CreatingReturn creating(keys);
        if (type == 1) {
            InitReturnsDetail();
            InitReturnsModule();
            InitReturnsPermitItem();
            InitReturnsItem();
            InitReturnsItemEditValue();
            InitRtnsMItem();
            InitRtnsRptVar();
            InitRtnsZB();
            InitRtnsFB1();
            InitRtnsFB2();
            InitRtnsFB3();
            InitRtnsFB4();
            InitRtnsFB5();
            InitSmallNewPrefer();
            InitRtnsFB7();
            InitRtnsFB8();
            InitRtnsFB9();
            InitRtnsFB10();
            InitRtnsFB11BCZL();
        } else {
            InitReturnsDetail();
            InitReturnsPermitItem();
            InitReturnsItem();
            InitReturnsItemEditValue();
            InitRtnsYJ();
            InitRtnsRptVar();
        }
        return true;
    });
    // Only a committed return reaches the session: an attempt that was
    // rolled back leaves the session as it was.
    publish(keys);
    return isNew;
}

void StampReturnUpdated(TIEqDm& dm, int rtnsId)
{
    const int n = ExecSQL(dm, QStringLiteral(" update tSdsReturns set UpdateTime = ?, ChangeNo = ChangeNo + 1 where RtnsID = %1 ").arg(rtnsId),
                          {dateTimeText(clock::now())});
    if (n == 0)
        throw DbError(QStringLiteral("return %1 does not exist").arg(rtnsId));
}

void LockReturnForWrite(TIEqDm& dm, int rtnsId)
{
    Connection& c = dm.ADOConnectionEq();
    if (c.engine() != Engine::PostgreSQL)
        return;
    try {
        c.execLocking(QStringLiteral("select RtnsID from tSdsReturns where RtnsID = %1 for update").arg(rtnsId));
    } catch (const BusyError& e) {
        DebugLog(QStringLiteral("return %1 stayed locked: %2").arg(rtnsId).arg(e.message()));
        throw BusyError(ReturnBusyMessage());
    }
}

qint64 ReturnChangeNo(TIEqDm& dm, int rtnsId)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select ChangeNo from tSdsReturns where RtnsID = %1 ").arg(rtnsId));
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("ChangeNo")).toLongLong();
}

qint64 ItemChangeNo(TIEqDm& dm, int rtnsId, const QString& itemCode)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select ChangeNo from tSdsReturnsItem where RtnsID = %1 and ItemCode = ? ").arg(rtnsId));
    q.bind(itemCode);
    q.Open();
    if (q.IsEmpty())
        return ReturnChangeNo(dm, rtnsId);
    return q.FieldByName(QStringLiteral("ChangeNo")).toLongLong();
}

void StampItemSaved(TIEqDm& dm, int rtnsId, const QString& itemCode)
{
    const qint64 now = ReturnChangeNo(dm, rtnsId);
    ExecSQL(dm, QStringLiteral(" update tSdsReturnsItem set ChangeNo = %1 where RtnsID = %2 and ItemCode = ? ").arg(now).arg(rtnsId),
            {itemCode});
}

QString ReturnTitle(int rtnsTypeId, int year, int period)
{
    if (rtnsTypeId == 1)
        return QStringLiteral("%1 年度企业所得税汇算清缴申报表").arg(year);
    if (rtnsTypeId == 2)
        return QStringLiteral("%1 年第 %2 季度企业所得税预缴申报表").arg(year).arg(period);
    return QStringLiteral("%1 年 %2 月企业所得税预缴申报表").arg(year).arg(period);
}

QString ReturnBusyMessage()
{
    return QStringLiteral("%1正由另一工作站（或另一程序）保存、重算或取数，等待 %2 秒后仍未结束。本次未保存，已录入的数据仍在表中，请稍后再试。")
        .arg(ReturnTitle(CurRtnsTypeID(), CurRtnsYear(), CurRtnsPeriod()))
        .arg(LockWaitMs() / 1000);
}

void PublishReturn(const Query& row)
{
    SetSessText(QString::fromLatin1(sv::RtnsID), row.TextField(QStringLiteral("RtnsID")));
    SetSessText(QString::fromLatin1(sv::RtnsTypeID), row.TextField(QStringLiteral("RtnsTypeID")));
    SetSessText(QString::fromLatin1(sv::RtnsYear), row.TextField(QStringLiteral("RtnsYear")));
    SetSessText(QString::fromLatin1(sv::RtnsPeriod), row.TextField(QStringLiteral("RtnsPeriod")));
}

void ReturnCreator::UpdateCopInfo(int kind)
{
    DmLease dm = DmLease::org();
    ExecSQL(*dm, QStringLiteral(" update tSdsNsrxx set PreTaxTypeID = %1 where OrgID = %2 ").arg(kind).arg(GetOrgID()));
    PreTaxType = kind;
}

bool ReturnCreator::InitReturnsDetail()
{
    QString sql = QStringLiteral(" insert into tSdsReturnsDetail (RtnsID, RptTableCode, RtnsTypeID, RtnsTblTypeID, RptTableNum, RptTableNumName, RptTableName, RptFileName, ColCount) ") +
                  QStringLiteral("\n select %1, RptTableCode, RtnsTypeID, RtnsTblTypeID, RptTableNum, RptTableNumName, RptTableName, RptFileName, ColCount ").arg(rtns()) +
                  QStringLiteral("\n from tSdsRptTable where RtnsTypeID = %1 ").arg(keyType());
    if (keyPeriod() > 0)
        sql += QStringLiteral(" and RptTableNum = %1 ").arg(keyPeriod());
    return copyStep(sql);
}

bool ReturnCreator::InitReturnsModule()
{
    return copyStep(QStringLiteral(" insert into tSdsReturnsModule (RtnsID, ModuleID, ModuleName, ModuleType, MdlOrder, AccCode, ModuleDesc, IsCheck) ") +
                    QStringLiteral("\n select %1, ModuleID, ModuleName, ModuleType, MdlOrder, AccCode, ModuleDesc, DefCheck from tSdsModule ").arg(rtns()));
}

bool ReturnCreator::InitReturnsPermitItem()
{
    return copyStep(QStringLiteral(" insert into tSdsReturnsPermitItem (RtnsID, PItemCode, PItemTypeID, PermitAmount) ") +
                    QStringLiteral("\n select %1, PItemCode, PItemTypeID, PItemDefValue from tSdsPermitItem ").arg(rtns()));
}

bool ReturnCreator::InitReturnsItem()
{
    const QString cols = QStringLiteral("ItemCode, ItemOrder, RtnsTypeID, ItemName, ItemTipText, ItemLevel, ItemType, PreItemCode, IsLastLevel, AccCode, IsAccEqual, YesAndKey, YesOrKey, NotAndKey, NotOrKey, LikeOrder, IsSum");
    return copyStep(QStringLiteral(" insert into tSdsReturnsItem (RtnsID, %1, IsShow, IsOver) ").arg(cols) +
                    QStringLiteral("\n select %1, %2, IsDefShow, 0 from tSdsItem where RtnsTypeID = %3 ").arg(rtns(), cols).arg(keyType()));
}

bool ReturnCreator::InitReturnsItemEditValue()
{
    return copyStep(QStringLiteral(" insert into tSdsReturnsItemEditValue (RtnsID, ItemCode, CRow, CCol, CValue, CText) ") +
                    QStringLiteral("\n select %1, A.ItemCode, A.CRow, A.CCol, A.DefCalcValue, A.DefShowText ").arg(rtns()) +
                    QStringLiteral("\n from tSdsItemEditValue A, tSdsItem B where A.ItemCode = B.ItemCode ") +
                    QStringLiteral("\n and A.IsEdit = -1 and B.RtnsTypeID = %1 ").arg(keyType()));
}

bool ReturnCreator::InitRtnsMItem()
{
    return copyStep(QStringLiteral(" insert into tSdsRtnsMItem (RtnsID, MItemCode, MAmount) select %1, MItemCode, 0 from tSdsMiddleItem ").arg(rtns()));
}

bool ReturnCreator::InitRtnsRptVar()
{
    return copyStep(QStringLiteral(" insert into tSdsReturnsRptVar (RtnsID, RtnsTypeID, RptTableNum, CRow, CCol, VarName) ") +
                    QStringLiteral("\n select %1, RtnsTypeID, RptTableNum, CRow, CCol, VarName from tSdsRptVar where RtnsTypeID = %2 ")
                        .arg(rtns()).arg(keyType()));
}

bool ReturnCreator::InitRtnsZB() { return copyLines(QStringLiteral("ZB"), 1); }
bool ReturnCreator::InitRtnsFB1() { return copyLines(QStringLiteral("FB1"), 1); }
bool ReturnCreator::InitRtnsFB2() { return copyLines(QStringLiteral("FB2"), 1); }
bool ReturnCreator::InitRtnsFB3() { return copyLines(QStringLiteral("FB3"), 4); }
bool ReturnCreator::InitRtnsFB4() { return copyLines(QStringLiteral("FB4"), 11); }
bool ReturnCreator::InitRtnsFB5() { return copyLines(QStringLiteral("FB5"), 1); }
bool ReturnCreator::InitRtnsFB7() { return copyLines(QStringLiteral("FB7"), 5); }
bool ReturnCreator::InitRtnsFB8() { return copyLines(QStringLiteral("FB8"), 1); }
bool ReturnCreator::InitRtnsFB9() { return copyLines(QStringLiteral("FB9"), 7); }
bool ReturnCreator::InitRtnsFB10() { return copyLines(QStringLiteral("FB10"), 5); }
bool ReturnCreator::InitRtnsYJ() { return copyLines(QStringLiteral("YJ"), 2); }

bool ReturnCreator::InitSmallNewPrefer()
{
    return copyStep(QStringLiteral(" insert into tSdsSmallNewPrefer (RtnsID, IsSmallCop, IsHighNewCop, SmallCopReduce, HighNewCopReduce, IsForbidTrade, AverPeoples, GeneralAsset, TradeTypeID, IsAllowSmall, IsAllowNew) ") +
                    QStringLiteral("\n select %1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0 ").arg(rtns()));
}

bool ReturnCreator::InitRtnsFB11BCZL()
{
    bool ok = true;
    const int year = keyYear();
    for (int back = 5; back >= 1; --back)
        ok = copyStep(QStringLiteral(" insert into tSdsRtnsFB11BCZL (RtnsID, HisYear, HisCarryedOver, HisCoveredAmount, ThisCoverAmount, ThereAfterToCover) ") +
                      QStringLiteral("\n select %1, %2, 0, 0, 0, 0 ").arg(rtns()).arg(year - back)) && ok;
    return ok;
}

namespace {

bool navigatorEntry(bool annual)
{
    try {
        ReturnCreator r;
        r.InitSdsNsrxx();
        if (annual)
            r.InitHsqjRtnsThisPeriod();
        else
            r.InitYjRtnsThisPeriod();
        return true;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("return initialisation failed: ") + QString::fromStdString(e.what()));
        return false;
    }
}

} // namespace

bool InitHsqjReturnForNavigator() { return navigatorEntry(true); }
bool InitYjReturnForNavigator() { return navigatorEntry(false); }

} // namespace sds
