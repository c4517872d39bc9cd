#pragma once
// The return a report or an export works on, and the session set to it while
// the engine works on it. The report viewer may show a return other than the
// session's (a prepayment period picked from its list): that return decides
// the type, year, period and every figure read, and the engine's calculations,
// which read the session, run with the session set to it. The session's own
// return comes back afterwards, also when the work fails.
#include <QDateTime>
#include <QString>
#include <optional>

namespace sds {

struct ReportReturn {
    int rtnsId = 0;
    int typeId = 0; // 1 annual, 2 quarterly, 3 monthly prepayment
    int year = 0;
    int period = 0; // 0 annual, else the quarter or the month
    QDateTime updateTime; // invalid when never stamped

    bool annual() const { return typeId == 1; }
};

// The return's row of tSdsReturns in the session's organisation; nullopt
// when there is none. Throws DbError when the store cannot be read.
std::optional<ReportReturn> FindReportReturn(int rtnsId);

// Sets "SdsRtnsID", "SdsRtnsTypeID", "SdsRtnsYear" and "SdsRtnsPeriod" to the
// return for the life of the object and puts the previous values back after.
class ReturnSessionScope {
public:
    explicit ReturnSessionScope(const ReportReturn& r);
    ~ReturnSessionScope();
    ReturnSessionScope(const ReturnSessionScope&) = delete;
    ReturnSessionScope& operator=(const ReturnSessionScope&) = delete;

private:
    QString saved_[4];
};

} // namespace sds
