#pragma once
// The built-in calculations of the annual return, named by codes such as
// "0-001" or "5-010" (the ActCode of type-2 actions). Each runs on the module
// its caller borrowed, as one unit: it lands whole, or on an error not at all
// and reports false.
#include "host/pool.h"

#include <QString>
#include <QStringList>

namespace sds {

// Runs the calculation named by `code` on `dm`. True when its statements ran;
// an unknown code runs nothing and gives true.
bool RunBuiltInCalc(TIEqDm& dm, const QString& code);

// Whether `code` names a built-in calculation, and all the codes.
bool IsBuiltInCalc(const QString& code);
QStringList BuiltInCalcCodes();

} // namespace sds
