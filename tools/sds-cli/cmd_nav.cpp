// nav open, nav show, nav items, autofill run
#include "cli.h"

#include "core/money.h"
#include "host/sessvar.h"
#include "nav/hsnav.h"
#include "nav/navopen.h"
#include "nav/yjnav.h"

namespace sds::cli {

namespace {

// Reads --org and --return, rejects anything left over through finish, then selects that return.
void useReturnArgs(Args& a)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    a.finish();
    UseReturn(org, rtns);
}

// Return type ID 1 is the annual return, as the error message states.
void requireAnnual()
{
    if (CurRtnsTypeID() != 1)
        throw Failure(QStringLiteral("return %1 is not an annual return").arg(CurRtnsID()));
}

// The counts row is printed before ok is checked. So a failed open still prints its counts, then
// exits with the result's message.
int printOpen(QTextStream& out, const NavOpenResult& r)
{
    PrintRow(out, {QStringLiteral("Fill"), QStringLiteral("Total"), QStringLiteral("Complete"), QStringLiteral("Done"),
                   QStringLiteral("Open"), QStringLiteral("Forms")});
    PrintRow(out, {NavFillName(r.fill), QString::number(r.autofill.total), QString::number(r.autofill.complete),
                   QString::number(r.counts.done), QString::number(r.counts.open), r.autofill.forms.join(QLatin1Char(','))});
    if (!r.ok)
        throw Failure(r.message);
    return 0;
}

int cmdNavOpen(Args& a, QTextStream& out)
{
    useReturnArgs(a);
    return printOpen(out, OpenReturnHeadless());
}

// Unlike nav open, this command first requires an annual return.
int cmdAutofillRun(Args& a, QTextStream& out)
{
    useReturnArgs(a);
    requireAnnual();
    return printOpen(out, RunAutoFillHeadless());
}

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

int cmdNavShow(Args& a, QTextStream& out)
{
    useReturnArgs(a);
    QVector<NavLabel> labels;
    // Annual returns take their labels from a reloaded HsNavModel. Other returns build five
    // labels, always visible: period, account set, profit, tax due and payable, with the money
    // figures in fixed-point text.
    if (CurRtnsTypeID() == 1) {
        HsNavModel model;
        model.Reload();
        labels = HsNavLabels(model);
    } else {
        labels << NavLabel{QStringLiteral("lblSQ"), YjPeriodText(CurRtnsTypeID(), CurRtnsYear(), CurRtnsPeriod(), QString()), true};
        labels << NavLabel{QStringLiteral("lblZT"), NavAccountSetText(CurrentAccountSetName()), true};
        const YjFigures f = ReadYjFigures();
        labels << NavLabel{QStringLiteral("lblTotalProfit"), f.profit.toFixed(), true};
        labels << NavLabel{QStringLiteral("lblTaxAbleIncome"), f.taxDue.toFixed(), true};
        labels << NavLabel{QStringLiteral("lblPayableAmount"), f.payable.toFixed(), true};
    }
    PrintRow(out, {QStringLiteral("Name"), QStringLiteral("Text"), QStringLiteral("Visible")});
    for (const NavLabel& l : std::as_const(labels))
        PrintRow(out, {l.name, l.text, flag(l.visible)});
    return 0;
}

int cmdNavItems(Args& a, QTextStream& out)
{
    useReturnArgs(a);
    requireAnnual();
    HsNavModel model;
    model.InitLabelButtons();
    PrintRow(out, {QStringLiteral("Tile"), QStringLiteral("ItemCode"), QStringLiteral("Caption"), QStringLiteral("Visible"),
                   QStringLiteral("Done"), QStringLiteral("Value1"), QStringLiteral("Value2")});
    // Walks the tiles from 0 to kNavTileCount-1. The value columns stay blank when an item has no
    // value, and Value2 is filled only when hasSecond is set.
    for (int tile = 0; tile < kNavTileCount; ++tile) {
        for (const NavItem& n : model.tileItems(tile)) {
            QString v1, v2;
            if (n.value) {
                v1 = n.value->first.toGeneral();
                if (n.value->hasSecond)
                    v2 = n.value->second.toGeneral();
            }
            PrintRow(out, {QString::fromLatin1(NavTileAt(tile).code), n.code, n.caption, flag(n.visible), flag(n.done), v1, v2});
        }
    }
    return 0;
}

const CliCommand c1(QStringLiteral("nav open"),
                    QStringLiteral("nav open --org ID --return R"),
                    QStringLiteral("does what a navigator does when it opens a return (the first fill without dialogs); prints the counts"),
                    cmdNavOpen);
const CliCommand c2(QStringLiteral("autofill run"),
                    QStringLiteral("autofill run --org ID --return R"),
                    QStringLiteral("fills an annual return from the ledger, whether or not it was filled before"), cmdAutofillRun);
const CliCommand c3(QStringLiteral("nav show"),
                    QStringLiteral("nav show --org ID --return R"),
                    QStringLiteral("the labels a navigator shows after a reload: Name, Text, Visible"), cmdNavShow);
const CliCommand c4(QStringLiteral("nav items"),
                    QStringLiteral("nav items --org ID --return R"),
                    QStringLiteral("the item buttons of the annual navigator by tile, with their values"), cmdNavItems);

} // namespace

} // namespace sds::cli
