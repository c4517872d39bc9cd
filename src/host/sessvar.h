#pragma once
// The host's session object: which organisation, return, period and item the
// user works on. The session library "SessVarDll" exports getSessVar, which
// returns the one shared object. Callers ask for it afresh for every read or
// write and never keep a value.
#include "core/export.h"
#include <QString>
#include <stdexcept>

namespace sds {

class ISessVar {
public:
    virtual int GetOrgID() = 0;
    virtual void SetOrgID(int id) = 0;
    virtual void GetOrgCode(QString& out) = 0;
    virtual void SetOrgCode(const QString& v) = 0;
    virtual void GetOrgName(QString& out) = 0;
    virtual void SetOrgName(const QString& v) = 0;
    virtual int GetCurYear() = 0;
    virtual void SetCurYear(int y) = 0;
    virtual int GetCurMonth() = 0;
    virtual void SetCurMonth(int m) = 0;
    virtual void GetTaxNo(QString& out) = 0;
    virtual void SetTaxNo(const QString& v) = 0;
    virtual void GetVar(const QString& name, QString& out) = 0;
    virtual void SetVar(const QString& name, const QString& value) = 0;

protected:
    ~ISessVar() = default;
};

// The export of the session library.
using GetSessVarFn = ISessVar* (*)();

// Raised when a numeric session variable holds something other than a number.
class SDS_SHARED_TYPE SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The shared session object (throws SessionError when the session library is missing).
ISessVar& getSessVar();

// Named variables of the session.
namespace sv {
inline constexpr const char* RtnsID = "SdsRtnsID";
inline constexpr const char* RtnsTypeID = "SdsRtnsTypeID";
inline constexpr const char* RtnsYear = "SdsRtnsYear";
inline constexpr const char* RtnsPeriod = "SdsRtnsPeriod";
inline constexpr const char* ItemCode = "SdsItemCode";
inline constexpr const char* QueryID = "SdsQueryID";
inline constexpr const char* NSRSBH = "SDSNSRSBH";
inline constexpr const char* NSRMC = "SDSNSRMC";
inline constexpr const char* OrgType = "OrgType";
inline constexpr const char* TaxType = "TaxType";
inline constexpr const char* CityCode = "CityCode";
inline constexpr const char* MainHandle = "MainHandle";
} // namespace sv

// Reads a named variable (empty when unset).
QString SessText(const QString& name);
void SetSessText(const QString& name, const QString& value);
// Reads a numeric variable: empty reads 0, anything but a decimal integer throws SessionError.
int SessInt(const QString& name);
void SetSessInt(const QString& name, int value);

// Shorthands for the session values every Part reads.
int GetOrgID();
QString GetOrgCode();
QString GetOrgName();
QString GetTaxNo();
inline int CurRtnsID() { return SessInt(sv::RtnsID); }
inline int CurRtnsTypeID() { return SessInt(sv::RtnsTypeID); }
inline int CurRtnsYear() { return SessInt(sv::RtnsYear); }
inline int CurRtnsPeriod() { return SessInt(sv::RtnsPeriod); }
// The pool name of the current organisation: its id in decimal.
QString OrgPoolName();

} // namespace sds
