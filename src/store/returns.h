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
// clock's time): every save or list change of a return calls it inside its
// own transaction, so that the stamp lands with the change. Throws DbError.
void StampReturnUpdated(TIEqDm& dm, int rtnsId);

// Entry points of the navigators: the taxpayer record, then the return of
// the session's period. False when any error occurred.
bool InitHsqjReturnForNavigator();
bool InitYjReturnForNavigator();

} // namespace sds
