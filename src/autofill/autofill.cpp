#include "autofill/autofill.h"

#include "core/textutil.h"
#include "engine/actions.h"
#include "engine/cellrules.h"
#include "engine/completion.h"
#include "engine/returnvalues.h"
#include "host/debuglog.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/returns.h"

#include <algorithm>

namespace sds {

namespace {

QString rtns()
{
    return QString::number(CurRtnsID());
}

// The three kinds of candidate cells: template cells that the ledger may fill
// (FromType 0, value cells) of shown last-level items of the annual return.
enum class CellSet { Keys, Accounts, Sums };

QString candidates(CellSet set, const QString& columns)
{
    QString sql = QStringLiteral(" select %1 from tSdsItemEditValue A, tSdsReturnsItem B ").arg(columns) +
                  QStringLiteral(" where B.RtnsID = %1 and B.ItemCode = A.RowItemCode and B.RtnsTypeID = 1 ").arg(rtns()) +
                  QStringLiteral(" and B.IsLastLevel <> 0 and B.IsShow <> 0 and A.FromType = 0 and A.IsEdit <> 0 ");
    // Schedule 3 is filled in its book-amount column only.
    const QString column2 = QStringLiteral(" and (left(A.ItemCode, 3) <> '03-' or A.CCol = 2) ");
    switch (set) {
    case CellSet::Keys:
        sql += QStringLiteral(" and Nz(B.IsAccEqual, 0) = 0 and Nz(B.IsSum, 0) = 0 and Nz(A.IsReadOnly, 0) = 0 ") +
               QStringLiteral(" and (B.YesAndKey <> '' or B.YesOrKey <> '' or B.NotAndKey <> '' or B.NotOrKey <> '') ") + column2;
        break;
    case CellSet::Accounts:
        sql += QStringLiteral(" and B.IsAccEqual <> 0 and Nz(B.IsSum, 0) = 0 and B.AccCode <> '' and Nz(A.IsReadOnly, 0) = 0 ") + column2;
        break;
    case CellSet::Sums:
        sql += QStringLiteral(" and B.IsAccEqual <> 0 and B.IsSum <> 0 and B.AccCode <> '' and A.IsReadOnly <> 0 ");
        break;
    }
    return sql;
}

int countOf(TIEqDm& dm, CellSet set)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(candidates(set, QStringLiteral("count(1) as N")));
    DebugLog(q.text());
    q.Open();
    return q.IsEmpty() ? 0 : q.IntField(QStringLiteral("N"));
}

MemTable candidateRows(TIEqDm& dm, CellSet set)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(candidates(set, QStringLiteral("A.ItemCode, A.CRow, A.CCol, A.AccDC, B.ItemCode as RowItem, B.AccCode, "
                                         "B.YesAndKey, B.YesOrKey, B.NotAndKey, B.NotOrKey")));
    q.add(QStringLiteral(" order by A.ItemCode, A.CRow, A.CCol "));
    DebugLog(q.text());
    q.Open();
    return q.rows();
}

QString text(const MemTable& t, int row, const char* field)
{
    return t.value(row, QString::fromLatin1(field)).toString().trimmed();
}

void logFailure(const QString& what, const std::exception& e)
{
    DebugLog(what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
}

// The module statements run one after the other; the first that fails ends them.
bool runInTurn(TIEqDm& dm, const QStringList& statements)
{
    for (const QString& s : statements)
        if (TryExecSQL(dm, s) < 0)
            return false;
    return true;
}

// "items of the module": a return item whose code begins with the code of an
// item of a module that hangs on a ledger account.
QString moduleItemMatch(const QString& r, const QString& moduleCondition)
{
    return QStringLiteral(" exists (select 1 from tSdsModuleItem MI, tSdsReturnsModule RM "
                          " where RM.RtnsID = %1 and RM.ModuleID = MI.ModuleID and RM.AccCode <> '' %2 "
                          " and left(tSdsReturnsItem.ItemCode, len(MI.ItemCode)) = MI.ItemCode) ")
        .arg(r, moduleCondition.isEmpty() ? QString() : QStringLiteral(" and ") + moduleCondition);
}

} // namespace

int AutoFillActionBound(const QString& formCode)
{
    static const QHash<QString, int> bounds{
        {QStringLiteral("00"), 4}, {QStringLiteral("01"), 12}, {QStringLiteral("02"), 8}, {QStringLiteral("03"), 9},
        {QStringLiteral("04"), 1}, {QStringLiteral("05"), 7},  {QStringLiteral("06"), 6}, {QStringLiteral("08"), 5},
        {QStringLiteral("09"), 10}, {QStringLiteral("10"), 5}, {QStringLiteral("11"), 6},
    };
    return bounds.value(formCode, 0);
}

struct AutoFill::ChildCell {
    QString itemCode; // the stored cell's item (the form item)
    int row = 0;
    int col = 0;
    Money value;
    QString child; // the child item the cell's row belongs to
    int likeOrder = 0;
    bool accEqual = false;
};

AutoFill::AutoFill(FillProgressFn progress)
    : progress_(std::move(progress))
{
}

void AutoFill::DoProgress(int n)
{
    if (n <= 0)
        return;
    CompleteFillCount += n;
    DebugLog(QStringLiteral("           CompleteCount: ") + QString::number(CompleteFillCount));
    if (progress_)
        progress_(CompleteFillCount, TotalFillCount);
}

void AutoFill::finishStep(int startedAt, int parts)
{
    DoProgress(startedAt + parts - CompleteFillCount);
}

void AutoFill::filled(const QString& itemCode)
{
    if (!AItemList.contains(itemCode)) {
        AItemList << itemCode;
        SetItemOver(itemCode);
    }
    const QString form = itemCode.left(2);
    if (!AFormItemList.contains(form))
        AFormItemList << form;
}

const LedgerSums& AutoFill::ledger(TIEqDm& dm)
{
    if (!ledger_) {
        try {
            ledger_ = LedgerSums::Read(dm, GetOrgID(), CurRtnsYear());
        } catch (const std::exception& e) {
            logFailure(QStringLiteral("reading the ledger"), e);
            ledger_ = LedgerSums();
        }
    }
    return *ledger_;
}

void AutoFill::WriteCellValue(TIEqDm& dm, const QString& itemCode, int row, int col, Money value)
{
    // One connection holds the run's transaction: the rules below read what
    // was just written, without closing anything.
    ExecSQL(dm,
            QStringLiteral(" update tSdsReturnsItemEditValue set CValue = ? where RtnsID = %1 and ItemCode = ? "
                           "and CRow = %2 and CCol = %3 ").arg(rtns()).arg(row).arg(col),
            {value.toDouble(), itemCode});
    RunCellRules(itemCode, QString::number(row), QString::number(col), value.toSql());
}

void AutoFill::CalcModuleCheck(TIEqDm& dm, bool requireEvidence)
{
    const QString r = rtns();
    try {
        // The modules with evidence: an account of the year with a balance or
        // movements whose standard code begins the module's account. An
        // account without standard code proves nothing (as a prefix it would
        // prove every module).
        QString checkAgain = QStringLiteral(" update tSdsReturnsModule set IsCheck = -1 where RtnsID = %1 and AccCode <> '' ").arg(r);
        if (requireEvidence) {
            Query& q = dm.PubQry();
            q.Close();
            q.add(QStringLiteral(" select distinct A.AccCodeStd from tEtlAccount A, tEtlBalance B "));
            q.add(QStringLiteral(" where A.OrgID = %1 and A.AccYear = %2 and B.AccYear = A.AccYear and B.AccCode = A.AccCode ")
                      .arg(GetOrgID()).arg(CurRtnsYear()));
            q.add(QStringLiteral(" and A.AccCodeStd <> '' and (B.EndBal <> 0 or B.MCredit <> 0 or B.MDebit <> 0) "));
            DebugLog(q.text());
            q.Open();
            QStringList active;
            for (q.First(); !q.Eof(); q.Next()) {
                const QString std = q.TextField(QStringLiteral("AccCodeStd")).trimmed();
                if (!std.isEmpty())
                    active << std;
            }
            q.Close();
            q.add(QStringLiteral(" select ModuleID, AccCode from tSdsReturnsModule where RtnsID = %1 and AccCode <> '' ").arg(r));
            q.Open();
            QStringList proven;
            for (q.First(); !q.Eof(); q.Next()) {
                const QString code = q.TextField(QStringLiteral("AccCode")).trimmed();
                if (std::any_of(active.begin(), active.end(), [&](const QString& s) { return code.startsWith(s); }))
                    proven << QString::number(q.IntField(QStringLiteral("ModuleID")));
            }
            checkAgain = proven.isEmpty() ? QString()
                                          : checkAgain + QStringLiteral(" and ModuleID in (%1) ").arg(proven.join(QLatin1Char(',')));
        }
        QStringList statements{
            QStringLiteral(" update tSdsReturnsModule set IsCheck = 0 where RtnsID = %1 and AccCode <> '' ").arg(r),
            QStringLiteral(" update tSdsReturnsItem set IsShow = 0 where RtnsID = %1 and ").arg(r) +
                moduleItemMatch(r, QString()),
        };
        if (!checkAgain.isEmpty())
            statements << checkAgain;
        // Shown again: items of checked modules whose referenced module, if any, is on.
        statements << QStringLiteral(" update tSdsReturnsItem set IsShow = -1 where RtnsID = %1 and ").arg(r) +
                          moduleItemMatch(r, QStringLiteral("RM.IsCheck <> 0 and (MI.RefMdlID is null or exists "
                                                            "(select 1 from tSdsReturnsModule R2 where R2.RtnsID = %1 "
                                                            "and R2.ModuleID = MI.RefMdlID and R2.IsCheck <> 0))").arg(r));
        runInTurn(dm, statements);
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("module check"), e);
    }
    UpdateParentVisibility(dm);
}

void AutoFill::CalcFillItemCount(TIEqDm& dm)
{
    int keys = 0, accounts = 0, sums = 0;
    try {
        keys = countOf(dm, CellSet::Keys);
        accounts = countOf(dm, CellSet::Accounts);
        sums = countOf(dm, CellSet::Sums);
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("counting the cells to fill"), e);
    }
    TotalFillCount = keys + accounts + 6 + sums;
}

void AutoFill::eachCandidate(TIEqDm& dm, int set, const QString& what, const std::function<void(const MemTable&, int)>& fill)
{
    const int start = CompleteFillCount;
    MemTable cells;
    try {
        cells = candidateRows(dm, CellSet(set));
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("reading the ") + what, e);
    }
    for (int i = 0; i < cells.recordCount(); ++i) {
        fill(cells, i);
        DoProgress(1);
    }
    finishStep(start, cells.recordCount());
}

bool AutoFill::FillByLikeKey(TIEqDm& dm)
{
    const LedgerSums& sums = ledger(dm);
    eachCandidate(dm, int(CellSet::Keys), QStringLiteral("key cells"), [&](const MemTable& cells, int i) {
        const QString item = text(cells, i, "ItemCode");
        const QString row = text(cells, i, "CRow");
        const QString col = text(cells, i, "CCol");
        const QString dc = text(cells, i, "AccDC");
        if (item.isEmpty() || row.isEmpty() || col.isEmpty() || dc.isEmpty())
            return;
        const NameKeys keys = NameKeys::Parse(cells.value(i, QStringLiteral("YesAndKey")).toString(),
                                              cells.value(i, QStringLiteral("YesOrKey")).toString(),
                                              cells.value(i, QStringLiteral("NotAndKey")).toString(),
                                              cells.value(i, QStringLiteral("NotOrKey")).toString());
        const Money amount = sums.ByKeys(keys, dc);
        if (!amount.isZero()) {
            WriteCellValue(dm, item, row.toInt(), col.toInt(), amount);
            filled(item);
        }
    });
    return true;
}

bool AutoFill::FillByAccItem1v1(TIEqDm& dm)
{
    const LedgerSums& sums = ledger(dm);
    eachCandidate(dm, int(CellSet::Accounts), QStringLiteral("account cells"), [&](const MemTable& cells, int i) {
        const QString item = text(cells, i, "ItemCode");
        const QString row = text(cells, i, "CRow");
        const QString col = text(cells, i, "CCol");
        const QString dc = text(cells, i, "AccDC");
        const QString acc = text(cells, i, "AccCode");
        if (item.isEmpty() || row.isEmpty() || col.isEmpty() || dc.isEmpty() || acc.isEmpty())
            return;
        const Money amount = sums.ByStdCode(acc, dc);
        if (!amount.isZero()) {
            WriteCellValue(dm, item, row.toInt(), col.toInt(), amount);
            filled(item);
        }
    });
    return true;
}

// The tax amounts of the deduction item from the book amounts (column 2) and
// the tax standards:
//   row 2  wages            ← W, the book amount of wages
//   row 3  welfare          ← min(book, W × rate 101)
//   row 4  education        ← min(book, W × rate 102)
//   row 15 supplementary insurance ← min(book, W × (rate 104 + rate 105))
//   row 7  entertainment    ← min(book, (M101 + M102) × rate 107)
//   row 8  donations        ← min(book, ZB18 × rate 108)
// A row is written only when it has a book amount (rows 3, 4 and 15 also
// need W); the result goes to column 3, also when it is 0.
bool AutoFill::FillFB3SSJE(TIEqDm& dm)
{
    const int start = CompleteFillCount;
    const QString item = QStringLiteral("03-202");
    const QString r = rtns();
    QHash<int, Money> book;
    try {
        Query& q = dm.PubQry();
        q.Close();
        q.add(QStringLiteral(" select V.CRow, V.CValue from tSdsReturnsItemEditValue V, tSdsItemEditValue T, tSdsReturnsItem C "));
        q.add(QStringLiteral(" where V.RtnsID = %1 and V.ItemCode = '03-202' and V.CCol = 2 and V.CRow in (2, 3, 4, 7, 8, 15) ").arg(r));
        q.add(QStringLiteral(" and T.ItemCode = V.ItemCode and T.CRow = V.CRow and T.CCol = V.CCol and T.IsEdit <> 0 and Nz(T.IsReadOnly, 0) = 0 "));
        q.add(QStringLiteral(" and C.RtnsID = %1 and C.ItemCode = T.RowItemCode and C.IsShow <> 0 and C.IsLastLevel <> 0 and Nz(C.IsSum, 0) = 0 ").arg(r));
        DebugLog(q.text());
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const Money v = q.MoneyField(QStringLiteral("CValue"));
            if (!v.isZero())
                book.insert(q.IntField(QStringLiteral("CRow")), v);
        }
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("reading the book amounts of 03-202"), e);
        finishStep(start, 6);
        return false;
    }
    bool wrote = false;
    auto write = [&](int row, double amount) {
        WriteCellValue(dm, item, row, 3, Money::fromDouble(amount));
        wrote = true;
    };
    // The rates and figures read 0 when they cannot be read.
    auto rate = [&](const char* code) { return GetPermitAmount(dm, QString::fromLatin1(code)).toDouble(); };
    auto capped = [&](int row, double limit) {
        if (book.contains(row))
            write(row, std::min(book.value(row).toDouble(), limit));
        DoProgress(1);
    };
    if (book.contains(2)) {
        const double w = book.value(2).toDouble();
        write(2, w);
        DoProgress(1);
        capped(3, w * rate("101"));
        capped(4, w * rate("102"));
        capped(15, w * (rate("104") + rate("105")));
    } else {
        DoProgress(4);
    }
    const Money revenue = QueryMoney(dm, QStringLiteral(" select sum(MAmount) as S from tSdsRtnsMItem where RtnsID = %1 "
                                                        "and (MItemCode = '101' or MItemCode = '102') ").arg(r),
                                     QStringLiteral("S"));
    capped(7, revenue.toDouble() * rate("107"));
    const Money profit = QueryMoney(dm, QStringLiteral(" select v1 from tSdsRtnsZB where RtnsID = %1 and CRow = 18 ").arg(r),
                                    QStringLiteral("v1"));
    capped(8, profit.toDouble() * rate("108"));
    finishStep(start, 6);
    if (wrote)
        filled(item);
    return wrote;
}

QVector<AutoFill::ChildCell> AutoFill::childCells(TIEqDm& dm, const QString& sumItem, bool valueItemsOnly)
{
    const QString r = rtns();
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select V.ItemCode, V.CRow, V.CCol, V.CValue, C.ItemCode as Child, C.LikeOrder, C.IsAccEqual "));
    q.add(QStringLiteral(" from tSdsReturnsItemEditValue V, tSdsItemEditValue T, tSdsReturnsItem C "));
    q.add(QStringLiteral(" where V.RtnsID = %1 and T.ItemCode = V.ItemCode and T.CRow = V.CRow and T.CCol = V.CCol ").arg(r));
    q.add(QStringLiteral(" and T.IsEdit <> 0 and Nz(T.IsReadOnly, 0) = 0 "));
    q.add(QStringLiteral(" and C.RtnsID = %1 and C.ItemCode = T.RowItemCode and C.PreItemCode = ? ").arg(r));
    q.add(QStringLiteral(" and C.IsShow <> 0 and C.IsLastLevel <> 0 and Nz(C.IsSum, 0) = 0 "));
    if (valueItemsOnly)
        q.add(QStringLiteral(" and Nz(C.IsAccEqual, 0) = 0 "));
    q.add(QStringLiteral(" order by C.LikeOrder, C.ItemCode, V.CRow, V.CCol "));
    q.bind(sumItem);
    DebugLog(q.text());
    q.Open();
    QVector<ChildCell> cells;
    for (q.First(); !q.Eof(); q.Next()) {
        ChildCell c;
        c.itemCode = q.TextField(QStringLiteral("ItemCode"));
        c.row = q.IntField(QStringLiteral("CRow"));
        c.col = q.IntField(QStringLiteral("CCol"));
        c.value = q.MoneyField(QStringLiteral("CValue"));
        c.child = q.TextField(QStringLiteral("Child"));
        c.likeOrder = q.IntField(QStringLiteral("LikeOrder"));
        c.accEqual = q.IntField(QStringLiteral("IsAccEqual")) != 0;
        cells << c;
    }
    return cells;
}

bool AutoFill::AddDiffToChild(TIEqDm& dm, const QString& sumItem, Money d)
{
    const QVector<ChildCell> plain = childCells(dm, sumItem, true);
    for (const ChildCell& c : plain) {
        if (c.value.isZero()) {
            WriteCellValue(dm, c.itemCode, c.row, c.col, d);
            return true;
        }
    }
    // No empty child: the one with the greatest LikeOrder (ledger-equal
    // children included) takes the difference on its first cell.
    const QVector<ChildCell> all = childCells(dm, sumItem, false);
    if (all.isEmpty())
        return false;
    const ChildCell* last = &all.first();
    for (const ChildCell& c : all)
        if (c.likeOrder > last->likeOrder)
            last = &c;
    WriteCellValue(dm, last->itemCode, last->row, last->col, last->value + d);
    return true;
}

bool AutoFill::TakeDiffFromChildren(TIEqDm& dm, const QString& sumItem, Money e)
{
    QVector<ChildCell> cells = childCells(dm, sumItem, true);
    if (cells.isEmpty())
        return false;
    std::stable_sort(cells.begin(), cells.end(), [](const ChildCell& a, const ChildCell& b) { return a.likeOrder > b.likeOrder; });
    for (ChildCell& c : cells) {
        if (e <= c.value) {
            WriteCellValue(dm, c.itemCode, c.row, c.col, c.value - e);
            return true;
        }
        if (c.value > Money()) {
            WriteCellValue(dm, c.itemCode, c.row, c.col, Money());
            e -= c.value;
            c.value = Money();
        }
    }
    // What is left comes off the child with the smallest LikeOrder, below 0 if need be.
    const ChildCell* first = &cells.last();
    for (const ChildCell& c : cells)
        if (c.likeOrder <= first->likeOrder)
            first = &c;
    WriteCellValue(dm, first->itemCode, first->row, first->col, first->value - e);
    return true;
}

bool AutoFill::ReCalcSumItem(TIEqDm& dm)
{
    const LedgerSums& sums = ledger(dm);
    eachCandidate(dm, int(CellSet::Sums), QStringLiteral("sum cells"), [&](const MemTable& cells, int i) {
        const QString item = text(cells, i, "RowItem");
        const QString acc = text(cells, i, "AccCode");
        const QString dc = text(cells, i, "AccDC");
        const Money l = item.isEmpty() || acc.isEmpty() || dc.isEmpty() ? Money() : sums.ByStdCode(acc, dc);
        if (l.isZero())
            return;
        Money s;
        try {
            for (const ChildCell& c : childCells(dm, item, false))
                s += c.value;
        } catch (const DbError& e) {
            logFailure(QStringLiteral("reading the children of ") + item, e);
            return;
        }
        bool done = false;
        if (l > s)
            done = AddDiffToChild(dm, item, l - s);
        else if (l < s)
            done = TakeDiffFromChildren(dm, item, s - l);
        if (done)
            filled(item);
    });
    return true;
}

void AutoFill::AutoFillItemHSQJ(TIEqDm& dm)
{
    FillByLikeKey(dm);
    FillByAccItem1v1(dm);
    FillFB3SSJE(dm);
    ReCalcSumItem(dm);
    auto run = [](const QString& code, int from, int to) {
        try {
            RunEditSaveActions(code, from, to);
        } catch (const std::exception& e) {
            logFailure(QStringLiteral("actions of ") + code, e);
        }
    };
    for (const QString& form : std::as_const(AFormItemList))
        if (const int bound = AutoFillActionBound(form))
            run(form, 1, bound);
    run(QStringLiteral("01"), 12, 999);
}

AutoFillResult AutoFill::Run()
{
    AutoFillResult result;
    TotalFillCount = CompleteFillCount = 0;
    AItemList.clear();
    AFormItemList.clear();
    ledger_.reset();
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        CalcModuleCheck(*dm, true);
        CalcFillItemCount(*dm);
        AutoFillItemHSQJ(*dm);
        ExecSQL(*dm, QStringLiteral(" update tSdsReturns set IsInit = -1 where RtnsID = %1 ").arg(rtns()));
        StampReturnUpdated(*dm, CurRtnsID());
        tx.commit();
        result.ok = true;
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("auto-fill of return ") + rtns(), e);
        result.message = QString::fromUtf16(kAutoFillFailedMessage);
        AItemList.clear();
        AFormItemList.clear();
        if (TotalFillCount == 0)
            TotalFillCount = 6;
        DoProgress(TotalFillCount - CompleteFillCount);
    }
    result.total = TotalFillCount;
    result.complete = CompleteFillCount;
    result.items = AItemList;
    result.forms = AFormItemList;
    return result;
}

bool InitReturnWithoutLedger()
{
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        AutoFill().CalcModuleCheck(*dm, false);
        ExecSQL(*dm, QStringLiteral(" update tSdsReturns set IsInit = -1 where RtnsID = %1 ").arg(rtns()));
        StampReturnUpdated(*dm, CurRtnsID());
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("first opening without ledger"), e);
        return false;
    }
}

FillCounts CalcAutoFillCount()
{
    FillCounts n;
    try {
        DmLease dm = DmLease::org();
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral(" select sum(iif(IsOver <> 0, 0, 1)) as O, sum(iif(IsOver <> 0, 1, 0)) as D from tSdsReturnsItem "));
        q.add(QStringLiteral(" where RtnsID = %1 and IsShow <> 0 and ItemLevel = 2 and ItemType = 2 ").arg(rtns()));
        q.Open();
        if (!q.IsEmpty()) {
            n.open = q.IntField(QStringLiteral("O"));
            n.done = q.IntField(QStringLiteral("D"));
        }
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("counting open and done items"), e);
    }
    return n;
}

} // namespace sds
