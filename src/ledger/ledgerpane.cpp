#include "ledger/ledgerpane.h"

#include "core/textutil.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/query.h"

#include <algorithm>

namespace sds {

namespace {

MemField field(const char* name, QMetaType::Type type)
{
    MemField f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    return f;
}

constexpr QMetaType::Type kInt = QMetaType::Int;
constexpr QMetaType::Type kText = QMetaType::QString;
constexpr QMetaType::Type kAmount = QMetaType::Double;

QVector<MemField> beginFields()
{
    return {field("IsCheck", kInt), field("AccCode", kText), field("AccName", kText), field("BegBal", kAmount)};
}

QVector<MemField> accountFields()
{
    return {field("IsCheck", kInt),     field("AccCode", kText), field("AccName", kText),  field("MCredit", kAmount),
            field("MDebit", kAmount),   field("IsShow", kInt),   field("PreAccCode", kText)};
}

QVector<MemField> voucherFields()
{
    return {field("IsCheck", kInt),   field("AccCode", kText),   field("PreAccCode", kText), field("AccName", kText),
            field("AccMonth", kInt),  field("Digest", kText),    field("VouchDate", kText),  field("ID", kInt),
            field("VouchNum", kText), field("VouchType", kText), field("MCredit", kAmount),  field("MDebit", kAmount)};
}

// "<column> in (?, ?, …)" for the codes (bound by the caller), or nothing
// when there are none.
QString inCodes(const QString& column, const QStringList& codes)
{
    if (codes.isEmpty())
        return {};
    QStringList marks;
    for (int i = 0; i < codes.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral(" and %1 in (%2) ").arg(column, marks.join(QStringLiteral(", ")));
}

// Runs a SELECT on the organisation's pool and gives back its rows; nothing
// (the error logged) when it fails.
std::optional<QVector<QVector<QVariant>>> readRows(const QString& what, const QStringList& lines,
                                                   const QVariantList& binds)
{
    try {
        DmLease dm = DmLease::org();
        Query& q = dm->PubQry();
        q.Close();
        for (const QString& l : lines)
            q.add(l);
        for (const QVariant& b : binds)
            q.bind(b);
        DebugLog(q.text());
        q.Open();
        const MemTable& t = q.rows();
        QVector<QVector<QVariant>> rows;
        rows.reserve(t.rowCount());
        for (int i = 0; i < t.rowCount(); ++i)
            rows.push_back(t.row(i));
        // The rows are ours alone once the query lets go of them.
        q.Close();
        return rows;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("%1 not loaded: %2").arg(what, QString::fromStdString(e.what())));
        return std::nullopt;
    }
}

QVariantList bindList(const QStringList& codes)
{
    QVariantList out;
    for (const QString& c : codes)
        out << c;
    return out;
}

int combined(int count, int ticked)
{
    if (count == 0 || ticked == 0)
        return kUnticked;
    return ticked == count ? kTicked : kPartly;
}

Money amount(const QVariant& v)
{
    try {
        return Money::fromVariant(v);
    } catch (const std::exception&) {
        return Money();
    }
}

} // namespace

QStringList SplitCodeList(const QString& codeList)
{
    QStringList out;
    for (QString part : SplitList(codeList)) {
        if (part.size() >= 2 && (part.front() == QLatin1Char('"') || part.front() == QLatin1Char('\'')) &&
            part.back() == part.front())
            part = part.mid(1, part.size() - 2).trimmed();
        if (!part.isEmpty())
            out << part;
    }
    return out;
}

QString AccCodeFromFilter(const QString& filterText)
{
    QString s = filterText;
    s.remove(QLatin1String("AccCode"));
    s.remove(QLatin1Char('*'));
    s.remove(QLatin1Char('='));
    s.remove(QLatin1Char('\''));
    return s.trimmed();
}

LedgerPane::LedgerPane()
    : begin_(beginFields()), accounts_(accountFields()), vouchers_(voucherFields())
{
    accounts_.setSortIndex(QStringLiteral("AccCode"), {QStringLiteral("AccCode")});
}

// ---------------------------------------------------------------- loads

int LedgerPane::LoadBeginBalanceList(const QString& codeList)
{
    const QStringList codes = SplitCodeList(codeList);
    const QString year = QString::number(CurRtnsYear());
    // The balances of the year's first month that the ledger holds (month 0,
    // an opening entry, is not a month).
    auto rows = readRows(QStringLiteral("begin balances"),
                               {QStringLiteral(" select 0 as IsCheck, A.AccCode, A.AccName, B.BegBal "),
                                QStringLiteral(" from tEtlAccount A, tEtlBalance B "),
                                QStringLiteral(" where A.AccYear = %1 and A.AccLevel = 1 ").arg(year) +
                                    inCodes(QStringLiteral("A.AccCodeStd"), codes),
                                QStringLiteral(" and B.AccCode = A.AccCode and B.AccYear = A.AccYear "),
                                QStringLiteral(" and B.AccMonth = (select min(C.AccMonth) from tEtlBalance C "
                                               "where C.AccYear = %1 and C.AccMonth > 0) ")
                                    .arg(year),
                                QStringLiteral(" order by A.AccCode ")},
                               bindList(codes));
    if (!rows)
        return 0;
    begin_.loadRows(std::move(*rows));
    begin_.setFilter(nullptr);
    ++rev_[0];
    return begin_.rowCount();
}

int LedgerPane::LoadAccountList(const QString& codeList, int lastMonth)
{
    const QStringList codes = SplitCodeList(codeList);
    const QString year = QString::number(CurRtnsYear());
    auto rows = readRows(
        QStringLiteral("account list"),
        {QStringLiteral(" select 0 as IsCheck, A.AccCode, A.AccName, sum(B.MCredit) as MCredit, sum(B.MDebit) as MDebit, "),
         QStringLiteral("        0 as IsShow, '%1' as PreAccCode ").arg(QLatin1String(kTopLevelParent)),
         QStringLiteral(" from tEtlAccount A, tEtlBalance B "),
         QStringLiteral(" where A.AccYear = %1 and A.AccLevel = 1 ").arg(year) + inCodes(QStringLiteral("A.AccCodeStd"), codes),
         QStringLiteral(" and B.AccCode = A.AccCode and B.AccYear = A.AccYear and B.AccMonth >= 1 and B.AccMonth <= %1 ")
             .arg(lastMonth),
         QStringLiteral(" group by A.AccCode, A.AccName "),
         QStringLiteral(" having sum(B.MCredit) <> 0 or sum(B.MDebit) <> 0 "),
         QStringLiteral(" order by A.AccCode ")},
        bindList(codes));
    if (!rows)
        return 0;
    lastMonth_ = lastMonth;
    parentsRead_ = false;
    parentOf_.clear();
    accounts_.setFilter(nullptr);
    accounts_.loadRows(std::move(*rows));
    accounts_.first();
    accountsChanged();
    return accounts_.rowCount();
}

QString LedgerPane::VoucherListSelect(int codeCount, int year, int lastMonth)
{
    QStringList codes;
    for (int i = 0; i < codeCount; ++i)
        codes << QString();
    return QStringList{
        QStringLiteral(" select 0 as IsCheck, V.AccCode, A.PreAccCode, A.AccName, V.AccMonth, V.Digest, V.VouchDate, "),
        QStringLiteral("        V.ID, V.VouchNum, V.VouchType, V.MoneyCredit as MCredit, V.MoneyDebit as MDebit "),
        QStringLiteral(" from tEtlVoucher V, tEtlAccount A "),
        QStringLiteral(" where V.AccYear = %1 and V.AccMonth >= 1 and V.AccMonth <= %2 ").arg(year).arg(lastMonth),
        QStringLiteral(" and (V.MoneyCredit <> 0 or V.MoneyDebit <> 0) "),
        QStringLiteral(" and A.AccYear = V.AccYear and A.AccCode = V.AccCode ") + inCodes(QStringLiteral("A.AccCodeStd"), codes),
        QStringLiteral(" order by V.AccCode, V.AccMonth, V.VouchType, V.VouchNum ")}
        .join(QLatin1Char('\n'));
}

int LedgerPane::LoadVoucherList(const QString& codeList, int lastMonth)
{
    const QStringList codes = SplitCodeList(codeList);
    auto rows = readRows(QStringLiteral("voucher list"),
                               {VoucherListSelect(int(codes.size()), CurRtnsYear(), lastMonth)}, bindList(codes));
    if (!rows)
        return 0;
    parentsRead_ = false;
    parentOf_.clear();
    voucherFilter_.clear();
    vouchers_.setFilter(nullptr);
    vouchers_.loadRows(std::move(*rows));
    rebuildVoucherIndex();
    vouchers_.first();
    ++rev_[2];
    return vouchers_.rowCount();
}

namespace {

// The text of a code field without copying it when it holds text already.
const QString& codeText(const QVariant& v, QString& spare)
{
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    spare = v.toString();
    return spare;
}

} // namespace

void LedgerPane::rebuildVoucherIndex()
{
    VoucherIndex x;
    const int n = vouchers_.rowCount();
    x.codeOfRow.resize(n);
    x.debit.resize(n);
    x.credit.resize(n);
    QString spare;
    for (int r = 0; r < n; ++r) {
        const QVector<QVariant>& row = vouchers_.row(r);
        const QString& c = codeText(row[vch::AccCode], spare);
        if (x.codes.isEmpty() || x.codes.back() != c) {
            if (!x.codes.isEmpty() && QString::compare(x.codes.back(), c) > 0) {
                // The database sorted by code in a collation other than
                // ours: the lines of an account must be one run.
                QVector<QVector<QVariant>> rows;
                rows.reserve(n);
                for (int i = 0; i < n; ++i)
                    rows.push_back(vouchers_.row(i));
                std::stable_sort(rows.begin(), rows.end(), [](const QVector<QVariant>& a, const QVector<QVariant>& b) {
                    return QString::compare(a[vch::AccCode].toString(), b[vch::AccCode].toString()) < 0;
                });
                vouchers_.loadRows(std::move(rows));
                rebuildVoucherIndex();
                return;
            }
            x.codes << c;
            x.first << r;
        }
        x.codeOfRow[r] = int(x.codes.size()) - 1;
        x.debit[r] = amount(row[vch::MDebit]);
        x.credit[r] = amount(row[vch::MCredit]);
    }
    x.first << n;
    x.ticked.fill(0, x.codes.size());
    x.tickedDebit.fill(Money(), x.codes.size());
    x.tickedCredit.fill(Money(), x.codes.size());
    for (int r = 0; r < n; ++r)
        if (vouchers_.row(r)[vch::IsCheck].toInt() != 0) {
            const int c = x.codeOfRow[r];
            ++x.ticked[c];
            x.tickedDebit[c] += x.debit[r];
            x.tickedCredit[c] += x.credit[r];
        }
    vx_ = std::move(x);
}

// ---------------------------------------------------------------- filters

void LedgerPane::ShowAllRows(MemTable& list)
{
    list.setFilter(nullptr);
    if (&list == &vouchers_)
        ++rev_[2];
    else if (&list == &accounts_)
        ++rev_[1];
    else
        ++rev_[0];
}

bool LedgerPane::FilterVouchers(const QString& code)
{
    voucherFilter_ = code;
    QVector<bool> shown(vx_.codes.size(), false);
    for (int c = 0; c < vx_.codes.size(); ++c)
        shown[c] = vx_.codes[c].startsWith(code, Qt::CaseInsensitive);
    const QVector<int>* codeOf = &vx_.codeOfRow;
    vouchers_.setFilter([shown, codeOf](const MemTable&, int r) { return shown[(*codeOf)[r]]; });
    ++rev_[2];
    return true;
}

bool LedgerPane::FilterChildren(const QString& code)
{
    accounts_.setFilter([code](const MemTable& t, int r) {
        return t.row(r)[acc::PreAccCode].toString().trimmed().compare(code, Qt::CaseInsensitive) == 0;
    });
    ++rev_[1];
    return true;
}

void LedgerPane::ClearChecks(MemTable& list)
{
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.row(r)[0].toInt() != kUnticked)
            list.setStoredValue(r, 0, kUnticked);
    if (&list == &vouchers_) {
        vx_.ticked.fill(0);
        vx_.tickedDebit.fill(Money());
        vx_.tickedCredit.fill(Money());
    }
}

// ---------------------------------------------------------------- account rows

int LedgerPane::accState(int storedRow) const
{
    return accounts_.row(storedRow)[acc::IsCheck].toInt();
}

void LedgerPane::setAccState(int storedRow, int state)
{
    if (accState(storedRow) != state)
        accounts_.setStoredValue(storedRow, acc::IsCheck, state);
}

QString LedgerPane::accCode(int storedRow) const
{
    return accounts_.row(storedRow)[acc::AccCode].toString().trimmed();
}

QString LedgerPane::accParent(int storedRow) const
{
    return accounts_.row(storedRow)[acc::PreAccCode].toString().trimmed();
}

int LedgerPane::accRowOf(const QString& code)
{
    childrenOf(QString()); // brings the indexes up to date
    return accByCode_.value(code, -1);
}

const QVector<int>& LedgerPane::childrenOf(const QString& parent)
{
    if (accIndexDirty_) {
        accByCode_.clear();
        accByParent_.clear();
        for (int r = 0; r < accounts_.rowCount(); ++r) {
            accByCode_.insert(accCode(r), r);
            accByParent_[accParent(r)] << r;
        }
        accIndexDirty_ = false;
    }
    static const QVector<int> none;
    const auto it = accByParent_.constFind(parent);
    return it == accByParent_.constEnd() ? none : *it;
}

int LedgerPane::rowState(const MemTable& list, int viewRow) const
{
    return list.value(viewRow, 0).toInt();
}

void LedgerPane::setRowState(MemTable& list, int viewRow, int state)
{
    if (&list == &vouchers_) {
        setVoucherState(viewRow, state);
        return;
    }
    const int s = list.storedRow(viewRow);
    if (list.row(s)[0].toInt() != state)
        list.setStoredValue(s, 0, state);
}

int LedgerPane::accountViewRow(const QString& code) const
{
    for (int v = 0; v < accounts_.recordCount(); ++v)
        if (accounts_.value(v, acc::AccCode).toString().trimmed() == code)
            return v;
    return -1;
}

bool LedgerPane::moveToAccount(const QString& code)
{
    const int v = accountViewRow(code);
    return v >= 0 && accounts_.moveTo(v);
}

QString LedgerPane::currentAccount() const
{
    if (accounts_.eof())
        return {};
    return accounts_.value(accounts_.recNo(), acc::AccCode).toString().trimmed();
}

int LedgerPane::structureRevision(const MemTable& list) const
{
    if (&list == &begin_)
        return rev_[0];
    if (&list == &accounts_)
        return rev_[1];
    return rev_[2];
}

// ---------------------------------------------------------------- voucher lines

int LedgerPane::lineState(int storedRow) const
{
    return vouchers_.row(storedRow)[vch::IsCheck].toInt();
}

void LedgerPane::setLine(int storedRow, int state)
{
    const int old = lineState(storedRow);
    if (old == state)
        return;
    vouchers_.setStoredValue(storedRow, vch::IsCheck, state);
    const bool was = old != kUnticked, now = state != kUnticked;
    if (was == now)
        return;
    const int c = vx_.codeOfRow[storedRow];
    const int sign = now ? 1 : -1;
    vx_.ticked[c] += sign;
    if (now) {
        vx_.tickedDebit[c] += vx_.debit[storedRow];
        vx_.tickedCredit[c] += vx_.credit[storedRow];
    } else {
        vx_.tickedDebit[c] -= vx_.debit[storedRow];
        vx_.tickedCredit[c] -= vx_.credit[storedRow];
    }
}

void LedgerPane::setVoucherState(int viewRow, int state)
{
    setLine(vouchers_.storedRow(viewRow), state);
}

int LedgerPane::voucherViewRow(int id) const
{
    for (int v = 0; v < vouchers_.recordCount(); ++v)
        if (vouchers_.value(v, vch::ID).toInt() == id)
            return v;
    return -1;
}

std::pair<int, int> LedgerPane::codeRange(const QString& code) const
{
    const auto lo = std::lower_bound(vx_.codes.begin(), vx_.codes.end(), code,
                                     [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    auto hi = lo;
    while (hi != vx_.codes.end() && hi->startsWith(code))
        ++hi;
    return {int(lo - vx_.codes.begin()), int(hi - vx_.codes.begin())};
}

int LedgerPane::CheckStateOfVouchers(const QString& code) const
{
    const auto [lo, hi] = codeRange(code);
    int ticked = 0;
    for (int c = lo; c < hi; ++c)
        ticked += vx_.ticked[c];
    return combined(vx_.first.value(hi) - vx_.first.value(lo), ticked);
}

int LedgerPane::SetVouchers(const QString& code, int state)
{
    const auto [lo, hi] = codeRange(code);
    for (int r = vx_.first.value(lo); r < vx_.first.value(hi); ++r)
        setLine(r, state);
    vouchers_.setFilter(nullptr);
    ++rev_[2];
    return state;
}

Money LedgerPane::tickedBeginBalance() const
{
    Money sum;
    for (int r = 0; r < begin_.rowCount(); ++r)
        if (begin_.row(r)[bb::IsCheck].toInt() != kUnticked)
            sum += amount(begin_.row(r)[bb::BegBal]);
    return sum;
}

Money LedgerPane::tickedDebit() const
{
    Money sum;
    for (const Money& m : vx_.tickedDebit)
        sum += m;
    return sum;
}

Money LedgerPane::tickedCredit() const
{
    Money sum;
    for (const Money& m : vx_.tickedCredit)
        sum += m;
    return sum;
}

// ---------------------------------------------------------------- combined states

int LedgerPane::CheckStateOfAll(const MemTable& list) const
{
    if (&list == &vouchers_) {
        int ticked = 0;
        for (int t : vx_.ticked)
            ticked += t;
        return combined(vouchers_.rowCount(), ticked);
    }
    if (list.rowCount() == 0)
        return kUnticked;
    const int first = list.row(0)[0].toInt();
    for (int r = 1; r < list.rowCount(); ++r)
        if (list.row(r)[0].toInt() != first)
            return kPartly;
    return first;
}

int LedgerPane::CheckStateOfChildren(const QString& parent, int state)
{
    const QVector<int>& children = childrenOf(parent);
    if (children.isEmpty())
        return CheckStateOfVouchers(parent);
    for (int r : children)
        if (accState(r) != state)
            return kPartly;
    return state;
}

namespace {

// The combined state of rows: `v` when every one has it, else partly.
template <class State>
int allOrPartly(const QVector<int>& rows, int v, State state)
{
    for (int r : rows)
        if (state(r) != v)
            return kPartly;
    return v;
}

} // namespace

int LedgerPane::SiblingState()
{
    if (accounts_.eof())
        return kUnticked;
    const int row = accounts_.storedRow(accounts_.recNo());
    return allOrPartly(childrenOf(accParent(row)), accState(row), [this](int r) { return accState(r); });
}

int LedgerPane::SetParentState(const QString& code, int state)
{
    // Up the tree: each row takes the state, and its parent the combined
    // state of that row and its siblings (partly stays partly). A chart whose
    // parents run in a circle stops after a bounded climb.
    QString c = code;
    int v = state;
    for (int guard = 0; guard < 64; ++guard) {
        const int row = accRowOf(c);
        if (row < 0)
            break;
        setAccState(row, v);
        const QString parent = accParent(row);
        if (parent.isEmpty())
            break;
        if (v != kPartly)
            v = allOrPartly(childrenOf(parent), v, [this](int r) { return accState(r); });
        c = parent;
    }
    return state;
}

int LedgerPane::SetDescendants(const QString& code, int state)
{
    for (int r = 0; r < accounts_.rowCount(); ++r) {
        const QString c = accCode(r);
        if (c != code && c.startsWith(code))
            setAccState(r, state);
    }
    return state;
}

int LedgerPane::PropagateFromRow()
{
    if (accounts_.eof())
        return kUnticked;
    const int row = accounts_.storedRow(accounts_.recNo());
    const int v = accState(row);
    const int ret = SiblingState();
    SetParentState(accParent(row), ret);
    SetDescendants(accCode(row), v);
    return ret;
}

int LedgerPane::SetRowAndPropagate(const QString& code, int state)
{
    const int row = accRowOf(code);
    if (row < 0)
        return state;
    moveToAccount(code);
    setAccState(row, state);
    const int ret = allOrPartly(childrenOf(accParent(row)), state, [this](int r) { return accState(r); });
    SetParentState(accParent(row), ret);
    SetDescendants(code, state);
    moveToAccount(code);
    return ret;
}

void LedgerPane::SyncAccountFromVouchers(const QString& code, int state)
{
    QString c = code;
    int a = state;
    // Each step up takes the combined state of the account's children, or of
    // its voucher lines when they were never loaded.
    for (int guard = 0; guard < 64; ++guard) {
        QString parent;
        const int row = accRowOf(c);
        if (row >= 0) {
            setAccState(row, a);
            parent = accParent(row);
        } else {
            parent = LookupParentAccount(c);
        }
        if (parent.isEmpty() || parent == QLatin1String(kTopLevelParent) || parent == c)
            return;
        a = CheckStateOfChildren(parent, a);
        c = parent;
    }
}

QString LedgerPane::LookupParentAccount(const QString& code)
{
    if (!parentsRead_) {
        // The chart of the year at once: the climbs of a select-all would
        // otherwise ask once per account and level.
        parentsRead_ = true;
        parentOf_.clear();
        const auto rows = readRows(QStringLiteral("account parents"),
                                   {QStringLiteral(" select AccCode, PreAccCode from tEtlAccount where AccYear = %1 ")
                                        .arg(CurRtnsYear())},
                                   {});
        if (rows)
            for (const auto& r : *rows)
                parentOf_.insert(r[0].toString().trimmed(), r[1].toString().trimmed());
    }
    return parentOf_.value(code.trimmed());
}

void LedgerPane::FindOwningAccount(const QString& code, QString& out) const
{
    for (int v = 0; v < accounts_.recordCount(); ++v) {
        const QString c = accounts_.value(v, acc::AccCode).toString().trimmed();
        if (!c.isEmpty() && code.startsWith(c))
            out = c;
    }
}

// ---------------------------------------------------------------- the account tree

std::optional<QVector<LedgerPane::Child>> LedgerPane::queryChildren(const QString& code, int lastMonth)
{
    const auto rows = readRows(
        QStringLiteral("sub-accounts of %1").arg(code),
        {QStringLiteral(" select A.AccCode, A.AccName, sum(B.MCredit) as MCredit, sum(B.MDebit) as MDebit "),
         QStringLiteral(" from tEtlAccount A, tEtlBalance B "),
         QStringLiteral(" where A.AccYear = %1 and A.PreAccCode = ? ").arg(CurRtnsYear()),
         QStringLiteral(" and B.AccCode = A.AccCode and B.AccYear = A.AccYear and B.AccMonth >= 1 and B.AccMonth <= %1 ")
             .arg(lastMonth),
         QStringLiteral(" group by A.AccCode, A.AccName "),
         QStringLiteral(" having sum(B.MCredit) <> 0 or sum(B.MDebit) <> 0 "),
         QStringLiteral(" order by A.AccCode ")},
        {code});
    if (!rows)
        return std::nullopt;
    QVector<Child> out;
    for (const auto& r : *rows)
        out.push_back({r[0].toString().trimmed(), r[1].toString(), r[2], r[3]});
    return out;
}

void LedgerPane::appendChildren(const QString& parent, const QVector<Child>& children, int state)
{
    const QString current = currentAccount();
    QVector<QVector<QVariant>> rows;
    rows.reserve(accounts_.rowCount() + children.size());
    for (int r = 0; r < accounts_.rowCount(); ++r)
        rows.push_back(accounts_.row(r));
    for (const Child& ch : children) {
        // A partly ticked parent gives each child the state of its own lines.
        const int s = state == kPartly ? CheckStateOfVouchers(ch.code) : state;
        rows.push_back({s, ch.code, ch.name, ch.credit, ch.debit, 0, parent});
    }
    accounts_.loadRows(std::move(rows));
    accountsChanged();
    if (!moveToAccount(current))
        accounts_.first();
}

bool LedgerPane::DrillDown(const QString& code)
{
    if (accounts_.eof())
        return false;
    const int row = accRowOf(code);
    const int s = row >= 0 ? accState(row) : accState(accounts_.storedRow(accounts_.recNo()));
    // Children already in the list need no second look in the ledger.
    if (row < 0 || accounts_.row(row)[acc::IsShow].toInt() == 0) {
        const auto children = queryChildren(code, lastMonth_);
        if (!children || children->isEmpty())
            return false;
        if (row >= 0) {
            accounts_.setStoredValue(row, acc::IsShow, 1);
            appendChildren(code, *children, s);
        }
    }
    FilterChildren(code);
    return true;
}

bool LedgerPane::ExpandCollapse(int lastMonth)
{
    if (accounts_.eof())
        return false;
    const int row = accounts_.storedRow(accounts_.recNo());
    const QString code = accCode(row);
    if (accounts_.row(row)[acc::IsShow].toInt() == 1) {
        accounts_.setStoredValue(row, acc::IsShow, 0);
        RemoveDescendantRows(code);
        return true;
    }
    const auto children = queryChildren(code, lastMonth);
    if (!children || children->isEmpty())
        return false;
    accounts_.setStoredValue(row, acc::IsShow, 1);
    appendChildren(code, *children, accState(row));
    return true;
}

bool LedgerPane::RemoveDescendantRows(const QString& code)
{
    try {
        const QString current = currentAccount();
        QVector<QVector<QVariant>> rows;
        for (int r = 0; r < accounts_.rowCount(); ++r) {
            const QString c = accCode(r);
            if (c == code || !c.startsWith(code))
                rows.push_back(accounts_.row(r));
        }
        accounts_.loadRows(std::move(rows));
        accountsChanged();
        if (!moveToAccount(current))
            accounts_.first();
        return true;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("sub-accounts of %1 not removed: %2").arg(code, QString::fromStdString(e.what())));
        return false;
    }
}

} // namespace sds
