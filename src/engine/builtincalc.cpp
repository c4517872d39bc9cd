#include "engine/builtincalc.h"

#include "engine/calcs.h"
#include "engine/calcsql.h"

#include <utility>

namespace sds {

namespace {

using Body = void (*)(TIEqDm&);

struct Calc {
    const char* code;
    Body body;
    // Every calculation reads, then writes one statement, except the overseas
    // credit, which writes the main table and a middle item.
    calc::Writes writes = calc::Writes::One;
};

const Calc kCalcs[] = {
    {"0-001", calc::Profit0001},
    {"1-001", calc::Revenue1001},
    {"1-002", calc::Revenue1002},
    {"1-003", calc::Revenue1003},
    {"2-001", calc::Cost2001},
    {"2-002", calc::Cost2002},
    {"2-003", calc::Cost2003},
    {"3-003", calc::Adjust3003},
    {"3-004", calc::Adjust3004},
    {"3-005", calc::Adjust3005},
    {"3-006", calc::Adjust3006},
    {"3-007", calc::Adjust3007},
    {"4-003", calc::LossCarryForward4003},
    {"5-001", calc::Relief5001},
    {"5-003", calc::Relief5003},
    {"5-004", calc::Relief5004},
    {"5-005", calc::Relief5005},
    {"5-007", calc::Relief5007},
    {"5-010", calc::ReductionChoice5010},
    {"5-011", calc::CappedReduction5011},
    {"5-012", calc::TaxCredits5012},
    {"6-001", calc::Overseas6001},
    {"6-002", calc::Overseas6002},
    {"6-003", calc::Overseas6003},
    {"6-004", calc::OverseasCredit6004, calc::Writes::Several},
    {"9-001", calc::Depreciation9001},
    {"9-003", calc::Depreciation9003},
    {"10-001", calc::Provision10001},
    {"11-001", calc::Investment11001},
    {"11-002", calc::Investment11002},
};

const Calc* find(const QString& code)
{
    for (const Calc& c : kCalcs)
        if (code == QLatin1String(c.code))
            return &c;
    return nullptr;
}

} // namespace

bool RunBuiltInCalc(TIEqDm& dm, const QString& code)
{
    const QString c = code.trimmed();
    const Calc* calc = find(c);
    if (!calc)
        return true;
    return calc::RunAsUnit(dm, QStringLiteral("calculation ") + c, [&] { calc->body(dm); }, calc->writes);
}

bool IsBuiltInCalc(const QString& code)
{
    return find(code.trimmed()) != nullptr;
}

QStringList BuiltInCalcCodes()
{
    QStringList out;
    for (const Calc& c : kCalcs)
        out << QString::fromLatin1(c.code);
    return out;
}

} // namespace sds
