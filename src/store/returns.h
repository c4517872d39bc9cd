#pragma once
// Making a return current: find or create the tSdsReturns row of the chosen
// organisation, type, year and period, publish it in the session, and copy
// the templates into the per-return tables when the row is new. The start
// dialog drives it from the user's choices; the navigators for the period
// already held in the session.
#include "host/pool.h"

#include <QString>

namespace sds {

// The years a return may be made for.
inline constexpr int kFirstReturnYear = 1990;
inline constexpr int kLastReturnYear = 2100;

class ReturnCreator {
public:
    // The organisation's stored prepayment kind (1 quarterly, 2 monthly; 0 never set).
    int PreTaxType = 0;

    // Makes sure the organisation's taxpayer record exists; publishes
    // "SDSNSRSBH" and "SDSNSRMC" and reads PreTaxType.
    void InitSdsNsrxx();

    // Annual return of `year` / prepayment return (kind 1 quarterly, 2 monthly).
    // Return true when the return was created, false when it existed.
    // A year outside kFirstReturnYear..kLastReturnYear throws UserError; a
    // failure of the lookup or the insert throws DbError.
    bool InitHsqjReturns(int year);
    bool InitYjReturns(int kind, int year, int period);
    // What OK of the start dialog does for a prepayment return: the kind
    // stored as the organisation's (UpdateCopInfo) when it is not already,
    // then InitYjReturns. Needs InitSdsNsrxx first.
    bool OpenYjReturn(int kind, int year, int period);
    // The same for the type, year and period held in the session.
    bool InitHsqjRtnsThisPeriod();
    bool InitYjRtnsThisPeriod();

    // Stores the prepayment kind (1 or 2) as the organisation's PreTaxTypeID.
    void UpdateCopInfo(int kind);

    // Copy steps: each runs one INSERT … SELECT for the return of the session;
    // true when its statement ran.
    static bool InitReturnsDetail();
    static bool InitReturnsModule();
    static bool InitReturnsPermitItem();
    static bool InitReturnsItem();
    static bool InitReturnsItemEditValue();
    static bool InitRtnsMItem();
    static bool InitRtnsRptVar();
    static bool InitRtnsZB();
    static bool InitRtnsFB1();
    static bool InitRtnsFB2();
    static bool InitRtnsFB3();
    static bool InitRtnsFB4();
    static bool InitRtnsFB5();
    static bool InitSmallNewPrefer();
    static bool InitRtnsFB7();
    static bool InitRtnsFB8();
    static bool InitRtnsFB9();
    static bool InitRtnsFB10();
    static bool InitRtnsFB11BCZL();
    static bool InitRtnsYJ();

private:
    bool makeCurrent(int type, int year, int period);
};

class Query;
// Writes the return of the current row of `row` (RtnsID, RtnsTypeID,
// RtnsYear, RtnsPeriod) into the session variables, in this order.
void PublishReturn(const Query& row);

class TIEqDm;
// Stamps the return `rtnsId` as changed now (tSdsReturns.UpdateTime, the
// clock's time) and counts its change counter (ChangeNo) up: every save or
// list change of a return calls it inside its own transaction, so that the
// stamp lands with the change. Throws DbError.
void StampReturnUpdated(TIEqDm& dm, int rtnsId);

// Two workstations, one return. A write to a return (a save, a recompute, the
// auto-fill) first takes the return for itself, inside its transaction: on a
// server a row lock on the return, which a second workstation waits for; on
// SQLite the transaction's write lock on the database already does it. A
// wait longer than the lock wait throws BusyError with ReturnBusyMessage.
void LockReturnForWrite(TIEqDm& dm, int rtnsId);

// The change counter of a return (0 for a return never changed).
qint64 ReturnChangeNo(TIEqDm& dm, int rtnsId);
// The return's counter when `itemCode` was last saved; for an item without
// its row in the return, the return's counter.
qint64 ItemChangeNo(TIEqDm& dm, int rtnsId, const QString& itemCode);
// Records that `itemCode` was saved now: its stamp ← the return's counter
// (after StampReturnUpdated counted it up).
void StampItemSaved(TIEqDm& dm, int rtnsId, const QString& itemCode);

// The return as the user names it: "2023 年度企业所得税汇算清缴申报表",
// "2024 年第 1 季度企业所得税预缴申报表", "2024 年 11 月企业所得税预缴申报表".
QString ReturnTitle(int rtnsTypeId, int year, int period);
// What a user is told when a write waited in vain for the current return
// (the session's): the return, what held it, that nothing was lost.
QString ReturnBusyMessage();

// Entry points of the navigators: the taxpayer record, then the return of
// the session's period. False when any error occurred.
bool InitHsqjReturnForNavigator();
bool InitYjReturnForNavigator();

} // namespace sds
