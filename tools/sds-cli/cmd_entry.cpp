// entry open, entry pane, entry smallnew
#include "cli.h"

#include "entry/itementry.h"
#include "entry/smallnew.h"
#include "entry/voucherview.h"
#include "host/sessvar.h"

#include <QRegularExpression>
#include <algorithm>
#include <memory>

namespace sds::cli {

namespace {

// Turns the --form text into an EntryForm. When EntryFormByName returns an empty optional, it
// throws a UsageError that lists the four accepted names and quotes the rejected text.
EntryForm formOption(const QString& name)
{
    const auto f = EntryFormByName(name);
    if (!f)
        throw UsageError(QStringLiteral("--form must be TaxAdjust, CwData, Relief or YjData, not \"%1\"").arg(name).toStdString());
    return *f;
}

// Writes one two-cell row, matching the "Key","Value" header that each summary printer writes
// first.
void printPair(QTextStream& out, const QString& key, const QString& value)
{
    PrintRow(out, {key, value});
}

// Checks the tabs in the fixed order Data, Detail, Help, indexing tabVisible by the enum value
// cast to int. It joins the captions of the visible tabs with commas, so the text is empty when no
// tab is visible.
QString tabsText(const EntryPaneState& p)
{
    QStringList shown;
    for (EntryTab t : {EntryTab::Data, EntryTab::Detail, EntryTab::Help})
        if (p.tabVisible[int(t)])
            shown << EntryTabCaption(t);
    return shown.join(QLatin1Char(','));
}

// A null variant prints as an empty cell. If Money::fromVariant throws a std::exception, the raw
// variant text is printed instead, so a value it cannot read still shows.
QString amountText(const QVariant& v)
{
    if (v.isNull())
        return {};
    try {
        return Money::fromVariant(v).toGeneral();
    } catch (const std::exception&) {
        return v.toString();
    }
}

// Reads every option and calls a.finish() before UseReturn changes the session. So a usage error
// leaves the session as it was.
int cmdEntryOpen(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    const EntryForm form = formOption(a.required(QStringLiteral("--form")));
    const auto item = a.option(QStringLiteral("--item"));
    a.finish();
    UseReturn(org, rtns);
    // The trimmed item code is written to the session before the form is built and shown. The
    // SessionItem row below reads the session again after Show, so both values can be compared.
    if (item)
        SetSessText(QString::fromLatin1(sv::ItemCode), item->trimmed());
    ItemEntryForm e(form);
    e.Show();
    QStringList codes;
    for (const EntryListItem& it : e.items())
        codes << it.code;
    PrintRow(out, {QStringLiteral("Key"), QStringLiteral("Value")});
    printPair(out, QStringLiteral("Caption"), e.caption());
    printPair(out, QStringLiteral("FormItemCode"), e.formItemCode());
    printPair(out, QStringLiteral("Title"), e.title());
    printPair(out, QStringLiteral("Entries"), codes.join(QLatin1Char(',')));
    // Empty when selectedItem() is negative. Otherwise it prints the code of that entry in
    // items().
    printPair(out, QStringLiteral("Selected"), e.selectedItem() >= 0 ? e.items()[e.selectedItem()].code : QString());
    printPair(out, QStringLiteral("Item"), e.currentItem());
    printPair(out, QStringLiteral("SessionItem"), SessText(QString::fromLatin1(sv::ItemCode)));
    printPair(out, QStringLiteral("SmallNewButton"), e.smallNewButton() ? QStringLiteral("1") : QStringLiteral("0"));
    // Printed as "row:col", for example "5:3".
    printPair(out, QStringLiteral("FirstCell"), QStringLiteral("%1:%2").arg(e.firstCell().row).arg(e.firstCell().col));
    printPair(out, QStringLiteral("Tabs"), tabsText(e.pane()));
    printPair(out, QStringLiteral("Active"), EntryTabCaption(e.pane().active));
    return 0;
}

// ---------------------------------------------------------------- entry pane

struct Step {
    // The step word, for example tick, cell or view. runSteps dispatches on it.
    QString verb;
    QString code; // an account code
    int n = 0;    // a line ID, or the row of a cell
    // The column of a cell step. Other verbs leave it at zero.
    int col = 0;
};

// These six verbs act on the VoucherViewer that a view step creates. parseSteps accepts them only
// after a view:ID argument.
bool isViewerStep(const QString& verb)
{
    static const QStringList verbs{QStringLiteral("first"), QStringLiteral("prior"), QStringLiteral("next"),
                                   QStringLiteral("last"), QStringLiteral("check"), QStringLiteral("uncheck")};
    return verbs.contains(verb);
}

// Each argument is tried in order: the code forms, the id forms, the cell form, the plain words,
// then the viewer verbs. Anything else throws UsageError. For example, "cell:12:3" gives verb
// cell, n=12, col=3. The digit limits in the patterns keep each number within int range.
QVector<Step> parseSteps(const QStringList& args)
{
    static const QRegularExpression withCode(QStringLiteral("^(tick|row|open|crumb):(\\S+)$"));
    static const QRegularExpression withId(QStringLiteral("^(vtick|view):(\\d{1,9})$"));
    static const QRegularExpression cell(QStringLiteral("^cell:(\\d{1,5}):(\\d{1,3})$"));
    static const QStringList plain{QStringLiteral("all"), QStringLiteral("none"), QStringLiteral("vall"),
                                   QStringLiteral("vnone"), QStringLiteral("back"), QStringLiteral("root")};
    QVector<Step> steps;
    // Becomes true once a view:ID argument has been seen. Position therefore matters: "view:7
    // next" parses, while "next view:7" is rejected.
    bool viewer = false;
    for (const QString& arg : args) {
        Step s;
        if (const auto m = withCode.match(arg); m.hasMatch()) {
            s.verb = m.captured(1);
            s.code = m.captured(2);
        } else if (const auto m2 = withId.match(arg); m2.hasMatch()) {
            s.verb = m2.captured(1);
            s.n = m2.captured(2).toInt();
            // Only view sets the flag. A vtick step selects a voucher but opens no viewer.
            viewer = viewer || s.verb == QLatin1String("view");
        } else if (const auto m3 = cell.match(arg); m3.hasMatch()) {
            s.verb = QStringLiteral("cell");
            s.n = m3.captured(1).toInt();
            s.col = m3.captured(2).toInt();
        } else if (plain.contains(arg)) {
            s.verb = arg;
        } else if (isViewerStep(arg)) {
            if (!viewer)
                throw UsageError(QStringLiteral("'%1' needs the voucher viewer: open it with view:ID first").arg(arg).toStdString());
            s.verb = arg;
        } else {
            throw UsageError(QStringLiteral("'%1' is not a step").arg(arg).toStdString());
        }
        steps << s;
    }
    return steps;
}

// Runs the steps as clicks; fails for a row the list does not show or a cell outside the sheet.
void runSteps(ItemEntryForm& e, const QVector<Step>& steps, std::unique_ptr<VoucherViewer>& viewer)
{
    // The ledger pane serves two purposes: voucherRow maps line IDs through it, and each view step
    // builds its VoucherViewer on it.
    LedgerPane& p = e.ledger();
    // Scans the account list by record index and compares the trimmed code exactly and
    // case-sensitively. It returns the first match and throws a Failure when no record has the
    // code.
    auto accountRow = [&](const QString& code) {
        MemTable& list = e.accountList();
        for (int v = 0; v < list.recordCount(); ++v)
            if (list.value(v, acc::AccCode).toString().trimmed() == code)
                return v;
        throw Failure(QStringLiteral("the account list does not show %1").arg(code));
    };
    // voucherViewRow gives a negative row for a line ID that the voucher list does not show. That
    // case becomes a Failure naming the ID.
    auto voucherRow = [&](int id) {
        const int v = p.voucherViewRow(id);
        if (v < 0)
            throw Failure(QStringLiteral("the voucher list does not show line %1").arg(id));
        return v;
    };
    // Steps run in the given order on the same form, so each click sees the state that the earlier
    // clicks left.
    for (const Step& s : steps) {
        const QString& v = s.verb;
        if (v == QLatin1String("tick")) {
            e.ClickAccount(accountRow(s.code), true);
        } else if (v == QLatin1String("row")) {
            e.ClickAccount(accountRow(s.code), false);
        } else if (v == QLatin1String("open")) {
            e.DblClickAccount(accountRow(s.code));
        } else if (v == QLatin1String("crumb")) {
            // Finds the first breadcrumb whose code equals the step's code exactly and clicks it
            // by its index in the crumb list.
            const auto& crumbs = e.pane().crumbs;
            const auto it = std::find_if(crumbs.begin(), crumbs.end(), [&](const Crumb& c) { return c.code == s.code; });
            if (it == crumbs.end())
                throw Failure(QStringLiteral("the breadcrumb does not show %1").arg(s.code));
            e.ClickCrumb(int(it - crumbs.begin()));
        } else if (v == QLatin1String("back")) {
            e.ClickReturn();
        } else if (v == QLatin1String("root")) {
            e.ClickRoot();
        } else if (v == QLatin1String("all") || v == QLatin1String("none")) {
            // The title clicks pass 1 for all and 0 for none. The vall and vnone steps do the same
            // on the voucher title.
            e.ClickAccountTitle(true, v == QLatin1String("all") ? 1 : 0);
        } else if (v == QLatin1String("vall") || v == QLatin1String("vnone")) {
            e.ClickVoucherTitle(true, v == QLatin1String("vall") ? 1 : 0);
        } else if (v == QLatin1String("vtick")) {
            e.ClickVoucher(voucherRow(s.n), true);
        } else if (v == QLatin1String("cell")) {
            const Workbook& wb = e.sheet();
            // Rows and columns are 1-based and bounded by the sheet's MaxRow and MaxCol. For
            // example, cell:0:5 fails, and the message names the current item.
            if (s.n < 1 || s.col < 1 || s.n > wb.MaxRow() || s.col > wb.MaxCol())
                throw Failure(QStringLiteral("cell %1:%2 lies outside the sheet of %3").arg(s.n).arg(s.col).arg(e.currentItem()));
            e.SelectCell(s.n, s.col);
        } else if (v == QLatin1String("view")) {
            // The voucher row is first clicked without ticking. Then a new viewer is built on the
            // ledger pane, replacing any earlier one. Its callback calls e.VoucherStored(). The
            // form is marked viewer-open before Open runs.
            e.ClickVoucher(voucherRow(s.n), false);
            viewer = std::make_unique<VoucherViewer>(p, [&e] { e.VoucherStored(); });
            e.SetViewerOpen(true);
            viewer->Open();
        } else if (v == QLatin1String("first")) {
            viewer->First();
        } else if (v == QLatin1String("prior")) {
            viewer->Prior();
        } else if (v == QLatin1String("next")) {
            viewer->Next();
        } else if (v == QLatin1String("last")) {
            viewer->Last();
        } else if (v == QLatin1String("check") || v == QLatin1String("uncheck")) {
            viewer->Check(v == QLatin1String("check"));
        }
    }
}

void printSummary(QTextStream& out, ItemEntryForm& e)
{
    const EntryPaneState& p = e.pane();
    const bool ledger = p.tabVisible[int(EntryTab::Data)];
    QStringList crumbs;
    for (const Crumb& c : p.crumbs)
        crumbs << c.code;
    const Workbook& wb = e.sheet();
    // The selection's start cell supplies the Cell row of the summary.
    int row = wb.SelStartRow(), col = wb.SelStartCol();
    PrintRow(out, {QStringLiteral("Key"), QStringLiteral("Value")});
    // Blank when the Data tab is hidden. Otherwise accDC() 0 prints C, 1 prints J, and any other
    // value prints D.
    printPair(out, QStringLiteral("Mode"), !ledger ? QString() : e.accDC() == 0 ? QStringLiteral("C") : e.accDC() == 1 ? QStringLiteral("J") : QStringLiteral("D"));
    printPair(out, QStringLiteral("Codes"), e.loadedCodes());
    printPair(out, QStringLiteral("Tabs"), tabsText(p));
    printPair(out, QStringLiteral("Active"), EntryTabCaption(p.active));
    printPair(out, QStringLiteral("Search"), p.search);
    printPair(out, QStringLiteral("Accounts"), QString::number(e.accountList().rowCount()));
    printPair(out, QStringLiteral("Vouchers"), QString::number(e.ledger().vouchers().rowCount()));
    printPair(out, QStringLiteral("Total"), p.dataTotal);
    printPair(out, QStringLiteral("Cell"), wb.TextRC(row, col));
    printPair(out, QStringLiteral("Edited"), e.editList().join(QLatin1Char(',')));
    printPair(out, QStringLiteral("AccountSwitch"), QString::number(p.accountSwitch));
    printPair(out, QStringLiteral("VoucherSwitch"), QString::number(p.voucherSwitch));
    printPair(out, QStringLiteral("Crumbs"), crumbs.join(QLatin1Char(',')));
}

// Row indices are stable-sorted by account code with QString::compare, which is case-sensitive.
// Rows with equal codes keep their table order.
void printAccounts(QTextStream& out, ItemEntryForm& e)
{
    const MemTable& list = e.accountList();
    // When accDC() is 0, rows are read with the bb column set and BegBal is filled. Otherwise the
    // acc set is used, with PreAccCode, IsShow and the monthly debit and credit. Both branches
    // fill all nine header columns and leave the other set's columns blank.
    const bool begin = e.accDC() == 0;
    QVector<int> rows;
    for (int r = 0; r < list.rowCount(); ++r)
        rows << r;
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return QString::compare(list.row(a)[acc::AccCode].toString(), list.row(b)[acc::AccCode].toString()) < 0;
    });
    PrintRow(out, {QStringLiteral("AccCode"), QStringLiteral("AccName"), QStringLiteral("PreAccCode"), QStringLiteral("IsShow"),
                   QStringLiteral("Shown"), QStringLiteral("IsCheck"), QStringLiteral("BegBal"), QStringLiteral("MDebit"),
                   QStringLiteral("MCredit")});
    for (int r : rows) {
        const QVector<QVariant>& v = list.row(r);
        // Shown is 1 when the record has a view row, that is when viewRowOf returns a value of 0
        // or more.
        const QString shown = list.viewRowOf(r) >= 0 ? QStringLiteral("1") : QStringLiteral("0");
        if (begin)
            PrintRow(out, {v[bb::AccCode].toString(), v[bb::AccName].toString(), QString(), QString(), shown,
                           v[bb::IsCheck].toString(), amountText(v[bb::BegBal]), QString(), QString()});
        else
            PrintRow(out, {v[acc::AccCode].toString(), v[acc::AccName].toString(), v[acc::PreAccCode].toString(),
                           v[acc::IsShow].toString(), shown, v[acc::IsCheck].toString(), QString(),
                           amountText(v[acc::MDebit]), amountText(v[acc::MCredit])});
    }
}

// Prints the voucher lines in table order with no sorting. Shown marks the lines that have a view
// row.
void printVouchers(QTextStream& out, ItemEntryForm& e)
{
    const MemTable& lines = e.ledger().vouchers();
    PrintRow(out, {QStringLiteral("ID"), QStringLiteral("AccCode"), QStringLiteral("AccMonth"), QStringLiteral("VouchType"),
                   QStringLiteral("VouchNum"), QStringLiteral("Digest"), QStringLiteral("MDebit"), QStringLiteral("MCredit"),
                   QStringLiteral("Shown"), QStringLiteral("IsCheck")});
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QVector<QVariant>& v = lines.row(r);
        PrintRow(out, {v[vch::ID].toString(), v[vch::AccCode].toString(), v[vch::AccMonth].toString(),
                       v[vch::VouchType].toString(), v[vch::VouchNum].toString(), v[vch::Digest].toString(),
                       amountText(v[vch::MDebit]), amountText(v[vch::MCredit]),
                       lines.viewRowOf(r) >= 0 ? QStringLiteral("1") : QStringLiteral("0"), v[vch::IsCheck].toString()});
    }
}

// Needs the viewer from a view step. A non-empty viewer message is raised as a Failure instead of
// printing the table.
void printVoucher(QTextStream& out, const VoucherViewer* viewer)
{
    if (!viewer)
        throw Failure(QStringLiteral("the voucher viewer is not open: add view:ID"));
    if (!viewer->message().isEmpty())
        throw Failure(viewer->message());
    const MemTable& d = viewer->detail();
    PrintRow(out, {QStringLiteral("ID"), QStringLiteral("Digest"), QStringLiteral("AccCode"), QStringLiteral("AccName"),
                   QStringLiteral("MoneyDebit"), QStringLiteral("MoneyCredit"), QStringLiteral("Current")});
    // Current is 1 on the detail row whose ID equals the viewer's currentId().
    for (int r = 0; r < d.recordCount(); ++r) {
        const int id = d.value(r, QStringLiteral("ID")).toInt();
        PrintRow(out, {QString::number(id), d.value(r, QStringLiteral("Digest")).toString(),
                       d.value(r, QStringLiteral("AccCode")).toString(), d.value(r, QStringLiteral("AccName")).toString(),
                       amountText(d.value(r, QStringLiteral("MoneyDebit"))),
                       amountText(d.value(r, QStringLiteral("MoneyCredit"))),
                       id == viewer->currentId() ? QStringLiteral("1") : QStringLiteral("0")});
    }
    // The closing row carries the total caption and the viewer's debit and credit sums.
    PrintRow(out, {QString::fromUtf16(entrytext::kTotal), QString(), QString(), QString(), viewer->sumDebit().toGeneral(),
                   viewer->sumCredit().toGeneral(), QString()});
}

int cmdEntryPane(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    const QString item = a.required(QStringLiteral("--item")).trimmed();
    const QString cellText = a.required(QStringLiteral("--cell"));
    const auto formName = a.option(QStringLiteral("--form"));
    const QString show = a.option(QStringLiteral("--show")).value_or(QStringLiteral("summary"));
    const bool save = a.flag(QStringLiteral("--save"));
    // Checks only the shape of --cell: up to 5 digits for the row and 3 for the column. The range
    // against the sheet is checked later by the cell step.
    static const QRegularExpression cellRe(QStringLiteral("^(\\d{1,5}):(\\d{1,3})$"));
    const auto cm = cellRe.match(cellText);
    if (!cm.hasMatch())
        throw UsageError(QStringLiteral("--cell needs ROW:COL, not \"%1\"").arg(cellText).toStdString());
    static const QStringList shows{QStringLiteral("summary"), QStringLiteral("accounts"), QStringLiteral("vouchers"),
                                   QStringLiteral("voucher")};
    if (!shows.contains(show))
        throw UsageError(QStringLiteral("--show must be summary, accounts, vouchers or voucher").toStdString());
    // Steps are parsed before UseReturn, so a bad step fails before the session changes.
    const QVector<Step> steps = parseSteps(a.positional());
    // An explicit --form takes precedence. Otherwise the form is looked up from the item code.
    std::optional<EntryForm> form = formName ? std::optional<EntryForm>(formOption(*formName)) : EntryFormOfItem(item);
    if (!form)
        throw Failure(QStringLiteral("item %1 belongs to no item-entry form; name one with --form").arg(item));
    UseReturn(org, rtns);
    SetSessText(QString::fromLatin1(sv::ItemCode), item);
    ItemEntryForm e(*form);
    e.Show();
    // The compare ignores case. If several entries match, the loop keeps the last one. A missing
    // entry, or a ClickItem call that returns false, becomes a Failure.
    if (e.currentItem().compare(item, Qt::CaseInsensitive) != 0) {
        // A form that opens its first item (the prepayment form) shows this one by its button.
        int index = -1;
        for (int i = 0; i < e.items().size(); ++i)
            if (e.items()[i].code.compare(item, Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0 || !e.ClickItem(index))
            throw Failure(QStringLiteral("the %1 form does not list item %2").arg(EntryFormName(*form), item));
    }
    std::unique_ptr<VoucherViewer> viewer;
    // --cell runs as an ordinary cell step ahead of the user's steps, so it gets the same bounds
    // check. The shared viewer pointer lets a viewer opened by the steps reach printVoucher.
    runSteps(e, {Step{QStringLiteral("cell"), QString(), cm.captured(1).toInt(), cm.captured(2).toInt()}}, viewer);
    runSteps(e, steps, viewer);
    // The viewer flag is cleared after all steps, before the optional save.
    e.SetViewerOpen(false);
    // When SaveClick returns false, the failure text comes from the form's busy note.
    if (save && !e.SaveClick())
        throw Failure(e.busyNote().text);
    if (show == QLatin1String("accounts"))
        printAccounts(out, e);
    else if (show == QLatin1String("vouchers"))
        printVouchers(out, e);
    else if (show == QLatin1String("voucher"))
        printVoucher(out, viewer.get());
    else
        printSummary(out, e);
    return 0;
}

// ---------------------------------------------------------------- entry smallnew

std::optional<bool> yesNo(Args& a, const QString& name)
{
    // An absent option returns nullopt, and the caller then leaves that control untouched. Only
    // "1" and "0" are accepted.
    const auto v = a.option(name);
    if (!v)
        return std::nullopt;
    if (*v != QLatin1String("1") && *v != QLatin1String("0"))
        throw UsageError((name + QStringLiteral(" needs 1 or 0")).toStdString());
    return *v == QLatin1String("1");
}

// Controls are set in a fixed order (small, forbid, trade, people, assets, high, then the press)
// whatever order the options were given in.
int cmdEntrySmallNew(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    const auto small = yesNo(a, QStringLiteral("--small"));
    const auto forbid = yesNo(a, QStringLiteral("--forbid"));
    const auto trade = a.option(QStringLiteral("--trade"));
    if (trade && *trade != QLatin1String("1") && *trade != QLatin1String("2"))
        throw UsageError("--trade needs 1 (industrial) or 2 (other)");
    const auto people = a.option(QStringLiteral("--people"));
    const auto assets = a.option(QStringLiteral("--assets"));
    const auto high = yesNo(a, QStringLiteral("--high"));
    // An empty value means no button. "cancel" passes the check, but neither press branch runs for
    // it.
    const QString press = a.option(QStringLiteral("--press")).value_or(QString());
    if (!press.isEmpty() && press != QLatin1String("ok") && press != QLatin1String("close") && press != QLatin1String("cancel"))
        throw UsageError("--press needs ok, close or cancel");
    a.finish();
    UseReturn(org, rtns);
    SmallNewForm f;
    f.Show();
    if (small)
        f.ClickSmall(*small);
    if (forbid)
        f.ClickForbid(*forbid);
    if (trade)
        f.ClickTrade(trade->toInt());
    // The text is passed as typed. When EnterPeople or EnterAssets returns false, the form's
    // message becomes a Failure.
    if (people && !f.EnterPeople(*people))
        throw Failure(f.message());
    if (assets && !f.EnterAssets(*assets))
        throw Failure(f.message());
    if (high)
        f.ClickHigh(*high);
    if (press == QLatin1String("ok") && !f.PressOk())
        throw Failure(f.message());
    if (press == QLatin1String("close") && !f.PressClose())
        throw Failure(f.message());
    // The values are read after any press, so they show the dialog's state after that press.
    PrintRow(out, {QStringLiteral("Key"), QStringLiteral("Value")});
    printPair(out, QStringLiteral("Income"), f.income().toGeneral());
    printPair(out, QStringLiteral("SmallRate"), f.smallRateText());
    printPair(out, QStringLiteral("HighRate"), f.highRateText());
    printPair(out, QStringLiteral("Details"), f.detailsShown() ? QStringLiteral("1") : QStringLiteral("0"));
    printPair(out, QStringLiteral("PeopleLimit"), f.peopleLimit());
    printPair(out, QStringLiteral("AssetLimit"), f.assetLimit());
    printPair(out, QStringLiteral("SmallCaption"), f.smallCaption());
    printPair(out, QStringLiteral("SmallAmount"), f.smallAmount());
    printPair(out, QStringLiteral("HighCaption"), f.highCaption());
    printPair(out, QStringLiteral("HighAmount"), f.highAmount());
    return 0;
}

// File-scope CliCommand objects, each built at static initialization with a name, a usage line, a
// description and a handler.
const CliCommand c1(QStringLiteral("entry open"),
                    QStringLiteral("entry open --org ID --return R --form TaxAdjust|CwData|Relief|YjData [--item CODE]"),
                    QStringLiteral("shows an item-entry form as the host opens it: its items, its item, its first cell and tabs"),
                    cmdEntryOpen);
const CliCommand c2(QStringLiteral("entry pane"),
                    QStringLiteral("entry pane --org ID --return R --item CODE --cell R:C [--form F] "
                                   "[--show summary|accounts|vouchers|voucher] [--save] [STEP ...]   steps: tick:ACC all none "
                                   "vtick:ID vall vnone row:ACC open:ACC crumb:ACC back root cell:R:C view:ID first prior "
                                   "next last check uncheck"),
                    QStringLiteral("loads an item as its form, selects a cell and clicks through the ledger pane"),
                    cmdEntryPane);
const CliCommand c3(QStringLiteral("entry smallnew"),
                    QStringLiteral("entry smallnew --org ID --return R [--small 1|0] [--forbid 1|0] [--trade 1|2] "
                                   "[--people N] [--assets A] [--high 1|0] [--press ok|close|cancel]"),
                    QStringLiteral("answers the small and new enterprise dialog and prints its verdicts and amounts"),
                    cmdEntrySmallNew);

} // namespace

} // namespace sds::cli
