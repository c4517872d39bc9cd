// cell set, actions, calc, yj calc, item over
#include "cli.h"

#include "core/money.h"
#include "core/textutil.h"
#include "engine/actions.h"
#include "engine/builtincalc.h"
#include "engine/cellrules.h"
#include "engine/completion.h"
#include "engine/prepayment.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/queryhelpers.h"


namespace sds::cli {

namespace {

// Item codes and table codes as the templates write them ("01", "03-202",
// "11-202-3001"): anything else is refused before it reaches a statement.
QString checkedItemCode(const QString& code)
{
    if (!IsItemCode(code))
        throw UsageError(("--item needs an item or table code such as 03-202 or 01, not \"" + code + "\"").toStdString());
    return code;
}

QString itemCodeArg(Args& a)
{
    return checkedItemCode(a.required(QStringLiteral("--item")));
}

struct ReturnArgs {
    int org;
    int rtns;
};

ReturnArgs returnArgs(Args& a)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    return {org, rtns};
}

void printResult(QTextStream& out, bool ok)
{
    PrintRow(out, {QStringLiteral("Result")});
    PrintRow(out, {ok ? QStringLiteral("ok") : QStringLiteral("failed")});
}

int cmdCellSet(Args& a, QTextStream& out)
{
    const ReturnArgs r = returnArgs(a);
    const QString item = itemCodeArg(a);
    const int row = a.requiredInt(QStringLiteral("--row"));
    const int col = a.requiredInt(QStringLiteral("--col"));
    const QString valueText = a.required(QStringLiteral("--value"));
    a.finish();
    const auto value = Money::parse(valueText);
    if (!value)
        throw Failure(QStringLiteral("\"%1\" is not an amount; nothing was saved").arg(valueText));
    UseReturn(r.org, r.rtns);

    DmLease dm = DmLease::org();
    Transaction tx(dm->ADOConnectionEq());
    const int n = ExecSQL(*dm, QStringLiteral(" update tSdsReturnsItemEditValue set CValue = ? "
                                              " where RtnsID = ? and ItemCode = ? and CRow = ? and CCol = ? "),
                          {value->toDouble(), r.rtns, item, row, col});
    if (n == 0)
        throw Failure(QStringLiteral("return %1 has no cell %2 %3:%4").arg(r.rtns).arg(item).arg(row).arg(col));
    if (!RunCellRules(item, QString::number(row), QString::number(col), value->toSql()))
        throw Failure(QStringLiteral("a cell rule of %1 %2:%3 failed; nothing was saved").arg(item).arg(row).arg(col));
    tx.commit();
    return 0;
}

int cmdActions(Args& a, QTextStream& out)
{
    const ReturnArgs r = returnArgs(a);
    const QString item = itemCodeArg(a);
    const int from = a.intOption(QStringLiteral("--from")).value_or(1);
    const int to = a.intOption(QStringLiteral("--to")).value_or(999);
    a.finish();
    UseReturn(r.org, r.rtns);
    const bool ok = RunEditSaveActions(item, from, to);
    printResult(out, ok);
    if (!ok)
        throw Failure(QStringLiteral("at least one action of %1 failed; the others ran").arg(item));
    return 0;
}

int cmdCalc(Args& a, QTextStream& out)
{
    const ReturnArgs r = returnArgs(a);
    const QString code = a.required(QStringLiteral("--code"));
    a.finish();
    if (!IsBuiltInCalc(code))
        throw UsageError(("unknown calculation code \"" + code + "\"; known: " + BuiltInCalcCodes().join(QLatin1Char(' '))).toStdString());
    UseReturn(r.org, r.rtns);
    DmLease dm = DmLease::org();
    const bool ok = RunBuiltInCalc(*dm, code);
    printResult(out, ok);
    if (!ok)
        throw Failure(QStringLiteral("calculation %1 failed; nothing of it was written").arg(code));
    return 0;
}

int cmdYjCalc(Args& a, QTextStream& out)
{
    const ReturnArgs r = returnArgs(a);
    std::optional<QString> item = a.option(QStringLiteral("--item"));
    a.finish();
    if (item)
        checkedItemCode(*item);
    UseReturn(r.org, r.rtns);
    if (CurRtnsTypeID() != 2 && CurRtnsTypeID() != 3)
        throw Failure(QStringLiteral("return %1 is not a prepayment return").arg(r.rtns));
    DmLease dm = DmLease::org();
    // Without --item, the relief is the return's own prepayment item's.
    SetSessText(QString::fromLatin1(sv::ItemCode), item ? *item : PrepaymentItemCode(*dm));
    Transaction tx(dm->ADOConnectionEq());
    const bool cumulative = CalcYjCumulative(*dm);
    const bool thisPeriod = CalcYjThisPeriod(*dm);
    const bool nextPeriod = CalcYjNextPeriod(*dm);
    tx.commit();
    PrintRow(out, {QStringLiteral("Calculation"), QStringLiteral("Result")});
    auto line = [&](const char* name, bool ok) {
        PrintRow(out, {QString::fromLatin1(name), ok ? QStringLiteral("ok") : QStringLiteral("failed")});
    };
    line("cumulative", cumulative);
    line("this period", thisPeriod);
    line("next period", nextPeriod);
    if (!cumulative || !thisPeriod || !nextPeriod)
        throw Failure(QStringLiteral("a prepayment calculation failed"));
    return 0;
}

int cmdItemOver(Args& a, QTextStream& out)
{
    const ReturnArgs r = returnArgs(a);
    const QString item = itemCodeArg(a);
    a.finish();
    UseReturn(r.org, r.rtns);
    {
        DmLease dm = DmLease::org();
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral(" select count(1) as N from tSdsReturnsItem where RtnsID = ? and ItemCode = ? "));
        q.bind(CurRtnsID());
        q.bind(item.contains(QLatin1String("10-201-")) ? QStringLiteral("10-201") : item);
        q.Open();
        if (q.IntField(QStringLiteral("N")) == 0)
            throw Failure(QStringLiteral("return %1 has no item %2").arg(CurRtnsID()).arg(item));
    }
    if (!SetItemOver(item))
        throw Failure(QStringLiteral("item %1 could not be marked done").arg(item));
    return 0;
}

const CliCommand c1(QStringLiteral("cell set"),
                    QStringLiteral("cell set --org ID --return R --item CODE --row N --col N --value V"),
                    QStringLiteral("writes one stored cell and runs its cell rules"), cmdCellSet);
const CliCommand c2(QStringLiteral("actions"),
                    QStringLiteral("actions --org ID --return R --item CODE [--from N] [--to N]"),
                    QStringLiteral("runs the edit-save actions of an item or table code"), cmdActions);
const CliCommand c3(QStringLiteral("calc"),
                    QStringLiteral("calc --org ID --return R --code C"),
                    QStringLiteral("runs one built-in calculation"), cmdCalc);
const CliCommand c4(QStringLiteral("yj calc"),
                    QStringLiteral("yj calc --org ID --return R [--item CODE]"),
                    QStringLiteral("runs the three prepayment calculations in order"), cmdYjCalc);
const CliCommand c5(QStringLiteral("item over"),
                    QStringLiteral("item over --org ID --return R --item CODE"),
                    QStringLiteral("marks an item done and records it as the last saved item"), cmdItemOver);

} // namespace

} // namespace sds::cli
