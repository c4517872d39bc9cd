/*
 * Builds the navigator's data and its label texts. loadItems reads the return's items per tile
 * from tSdsReturnsItem and, for each done item, reads its figure value by running the figure
 * statements read by figureStatements. Reload does this and then CalcItemOverCount inside one
 * transaction; InitLabelButtons reads the items alone. Items are kept across reloads, matched by
 * code within their tile, so a done item's earlier value can stay. figures_ holds the statements
 * until the organisation id changes. HsNavLabels then turns the model, the tax figures and the
 * work note into named labels.
 */
#include "nav/hsnav.h"

#include "core/textutil.h"
#include "engine/calcsql.h"
#include "engine/animation.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"

#include <QHash>
#include <QSet>

namespace sds {

namespace {

// The figure statements of the done items, by item code, in stored order.
QHash<QString, QStringList> figureStatements(TIEqDm& dm)
{
    QHash<QString, QStringList> out;
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select IconItemCode, MItemSQLText from tSdsMItemShowSQL "));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString text = q.TextField(QStringLiteral("MItemSQLText")).trimmed();
        // Blank statement texts are skipped. An item whose statements are all blank gets no entry,
        // and loadItems leaves its value untouched.
        if (!text.isEmpty())
            out[q.TextField(QStringLiteral("IconItemCode")).trimmed()] << text;
    }
    return out;
}

// Runs an item's figure statements in order. Other items: MValue of the
// first row of each, the last counting. Items of tile 03: the first row of
// the first statement, then the second row (or the only one) of the second;
// later statements run unread. A failing statement ends the run with what
// was read so far.
NavItemValue readValue(TIEqDm& dm, const QString& code, const QStringList& statements, const QString& rtns)
{
    // An item code such as "0301" takes two values; "0401" takes one.
    const bool twoValues = code.startsWith(QLatin1String("03"));
    NavItemValue v;
    v.visible = true;
    // hasSecond depends only on the statement count. A second statement that returns no rows still
    // yields a shown second value of zero.
    v.hasSecond = twoValues && statements.size() >= 2;
    Query& q = dm.PubQry();
    // A failing statement must not end the caller's transaction (PostgreSQL).
    calc::RunAsUnit(dm, QStringLiteral("figure of item ") + code, [&] {
        for (int i = 0; i < statements.size(); ++i) {
            q.Close();
            q.add(ReplacePlaceholder(statements[i], QStringLiteral("@RtnsID"), rtns));
            DebugLog(q.text());
            q.Open();
            if (!twoValues) {
                // Each statement overwrites first, so with three statements the last one's MValue
                // is kept. An empty result gives zero.
                v.first = q.IsEmpty() ? Money() : q.MoneyField(QStringLiteral("MValue"));
            } else if (i == 0) {
                v.first = q.IsEmpty() ? Money() : q.MoneyField(QStringLiteral("MValue"));
            } else if (i == 1 && !q.IsEmpty()) {
                // With two or more rows the second row is read; a single row is read as it is.
                if (q.RecordCount() >= 2)
                    q.Next();
                v.second = q.MoneyField(QStringLiteral("MValue"));
            }
        }
    }, calc::Writes::One);
    // Rounding happens after the unit, so values read before a failing statement are also rounded.
    v.first = round2(v.first);
    v.second = round2(v.second);
    return v;
}

} // namespace

// An exception skips the commit and is only logged. Any items that loadItems had already updated
// stay as they are.
void HsNavModel::Reload()
{
    // One transaction: the items, their values and the counts are read from
    // one state of the return (and the store is locked once, not per read).
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        loadItems(*dm);
        CalcItemOverCount();
        tx.commit();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("navigator reload failed: ") + QString::fromUtf8(e.what()));
    }
}

// Does the same item read as Reload, but without the over count and without its own transaction.
void HsNavModel::InitLabelButtons()
{
    try {
        DmLease dm = DmLease::org();
        loadItems(*dm);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("navigator items failed: ") + QString::fromUtf8(e.what()));
    }
}

void HsNavModel::loadItems(TIEqDm& dm)
{
    // The counts are reset before the query runs. If the query fails, every count is zero while
    // the items keep their earlier fields.
    for (int& n : showNum_)
        n = 0;
    const QString rtns = QString::number(CurRtnsID());
    QSet<QString> seen;
    try {
        Query& q = dm.PubQry();
        q.Close();
        q.add(QStringLiteral(" select ItemCode, ItemName, PreItemCode, IsShow, IsOver from tSdsReturnsItem "));
        q.add(QStringLiteral(" where RtnsTypeID = 1 and ItemType = 2 and RtnsID = %1 ").arg(rtns));
        q.add(QStringLiteral(" order by ItemOrder, ItemCode "));
        DebugLog(q.text());
        q.Open();
        const MemTable& rows = q.rows(); // read before the query is used again
        for (int i = 0; i < rows.recordCount(); ++i) {
            const int tile = NavTileOf(rows.value(i, QStringLiteral("PreItemCode")).toString().trimmed());
            // A row whose parent code maps to no tile is neither added nor marked as seen, so an
            // item of that code is hidden by the pass below.
            if (tile < 0)
                continue;
            const QString code = rows.value(i, QStringLiteral("ItemCode")).toString().trimmed();
            QVector<NavItem>& list = tiles_[tile];
            // Reusing the item found by code keeps its cached value across reloads. New codes are
            // appended in query order (ItemOrder, then ItemCode).
            auto it = std::find_if(list.begin(), list.end(), [&](const NavItem& n) { return n.code == code; });
            if (it == list.end()) {
                NavItem n;
                n.code = code;
                n.tile = tile;
                list << n;
                it = list.end() - 1;
            }
            it->caption = rows.value(i, QStringLiteral("ItemName")).toString();
            it->visible = rows.value(i, QStringLiteral("IsShow")).toInt() != 0;
            it->done = rows.value(i, QStringLiteral("IsOver")).toInt() != 0;
            // This counts rows, not distinct items. A code that the query returns twice is counted
            // twice.
            if (it->visible)
                ++showNum_[tile];
            seen << code;
        }
        // An item that is no longer a row of the return (the account set
        // changed) has no button to show.
        for (QVector<NavItem>& list : tiles_)
            for (NavItem& n : list)
                if (!seen.contains(n.code))
                    n.visible = false;

        // CreateShowMItemValue: the value of each done item. The figure
        // statements are template data: read once per organisation.
        if (figuresOrg_ != GetOrgID()) {
            figures_ = figureStatements(dm);
            figuresOrg_ = GetOrgID();
        }
        const QHash<QString, QStringList>& figures = figures_;
        for (QVector<NavItem>& list : tiles_) {
            for (NavItem& n : list) {
                // An item that is not done loses its value. A done item that is no longer in the
                // return keeps its value, but the value is hidden.
                if (!n.done || !seen.contains(n.code)) {
                    if (!n.done)
                        n.value.reset();
                    else if (n.value)
                        n.value->visible = false;
                    continue;
                }
                // The value's visibility follows the button's. A hidden done item keeps its old
                // value, now hidden, without being read again.
                if (n.value)
                    n.value->visible = n.visible;
                if (!n.visible)
                    continue;
                const QStringList statements = figures.value(n.code);
                // A done item without figure statements keeps whatever value it had before.
                if (statements.isEmpty())
                    continue;
                n.value = readValue(dm, n.code, statements, rtns);
            }
        }
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("navigator items failed: ") + QString::fromUtf8(e.what()));
    }
}

int HsNavModel::visibleCount(int tile) const
{
    int n = 0;
    for (const NavItem& i : tiles_[tile])
        n += i.visible ? 1 : 0;
    return n;
}

// Returns the first match, searching tile by tile. The pointer stays valid only while tiles_ is
// not changed.
const NavItem* HsNavModel::find(const QString& code) const
{
    for (const QVector<NavItem>& list : tiles_)
        for (const NavItem& n : list)
            if (n.code == code)
                return &n;
    return nullptr;
}

QString NavPeriodText(int year)
{
    return QString::number(year) + QStringLiteral("年");
}

QString NavAccountSetText(const QString& name)
{
    // A 13-character name becomes its first 12 characters plus "..."; a name of 12 characters is
    // shown unchanged.
    return name.size() >= 13 ? name.left(12) + QStringLiteral("...") : name;
}

QString CurrentAccountSetName()
{
    try {
        return GetOrgName();
    } catch (const std::exception&) {
        return QString();
    }
}

NavFigureTexts FigureTexts(const TaxFigures& f)
{
    // Each figure is rounded to two decimals before it is turned into fixed-point text.
    return {round2(f.profit).toFixed(), round2(f.taxableIncome).toFixed(), round2(f.payable).toFixed()};
}

NavWorkNoteTexts WorkNoteTexts(const WorkNote& n)
{
    NavWorkNoteTexts t;
    t.lastItem = n.lastItemName;
    t.percent = CompletionPercent(n.total, n.over);
    t.remain = QString::number(OpenItemCount(n.total, n.over));
    t.progress = QString::number(t.percent) + QLatin1Char('%');
    return t;
}

QVector<NavLabel> ItemValueLabels(const NavItem& item)
{
    QVector<NavLabel> out;
    if (!item.value)
        return out;
    const NavItemValue& v = *item.value;
    const QString key = NavItemKey(item.code);
    // Other items get one value label. Tile 03 items get a value and flag pair for the first
    // value, and a second pair only when hasSecond is set.
    if (!item.code.startsWith(QLatin1String("03"))) {
        out << NavLabel{QStringLiteral("lbliv") + key, v.first.toFixed(), v.visible};
        return out;
    }
    out << NavLabel{QStringLiteral("lbliv") + key + QStringLiteral("_FB3_1"), v.first.toFixed(), v.visible};
    out << NavLabel{QStringLiteral("lblflag") + key + QStringLiteral("_FB3_1"), QStringLiteral("增"), v.visible};
    if (v.hasSecond) {
        out << NavLabel{QStringLiteral("lbliv") + key + QStringLiteral("_FB3_2"), v.second.toFixed(), v.visible};
        out << NavLabel{QStringLiteral("lblflag") + key + QStringLiteral("_FB3_2"), QStringLiteral("减"), v.visible};
    }
    return out;
}

QVector<NavLabel> TileNoticeLabels(int tile)
{
    // For tile 3 the base is "lblNothing03_". Label 0 holds the title, 1 the tile's notice and 2
    // the hint, which the empty tile does not get.
    const QString base = QStringLiteral("lblNothing%1_").arg(tile, 2, 10, QLatin1Char('0'));
    QVector<NavLabel> out;
    out << NavLabel{base + QLatin1Char('0'), QString::fromUtf16(kNavNoticeTitle), true};
    out << NavLabel{base + QLatin1Char('1'), QString::fromUtf16(NavTileAt(tile).notice), true};
    if (tile != kNavEmptyTile)
        out << NavLabel{base + QLatin1Char('2'), QString::fromUtf16(kNavNoticeHint), true};
    return out;
}

QVector<NavLabel> HsNavLabels(const HsNavModel& model)
{
    QVector<NavLabel> out;
    out << NavLabel{QStringLiteral("lblSQ"), NavPeriodText(CurRtnsYear()), true};
    out << NavLabel{QStringLiteral("lblZT"), NavAccountSetText(CurrentAccountSetName()), true};
    const NavFigureTexts f = FigureTexts(ReadTaxFigures());
    out << NavLabel{QStringLiteral("lblTotalProfit"), f.profit, true};
    out << NavLabel{QStringLiteral("lblTaxAbleIncome"), f.taxableIncome, true};
    out << NavLabel{QStringLiteral("lblPayableAmount"), f.payable, true};
    const NavWorkNoteTexts n = WorkNoteTexts(ReadWorkNote());
    out << NavLabel{QStringLiteral("lblLastItem"), n.lastItem, true};
    out << NavLabel{QStringLiteral("lblRemainItemCount"), n.remain, true};
    out << NavLabel{QStringLiteral("lblProgressValue"), n.progress, true};
    // Items without a value add no labels. The notice labels come after all item labels.
    for (int tile = 0; tile < kNavTileCount; ++tile)
        for (const NavItem& item : model.tileItems(tile))
            out << ItemValueLabels(item);
    for (int tile = 0; tile < kNavTileCount; ++tile)
        if (tile == kNavEmptyTile || model.visibleCount(tile) == 0)
            out << TileNoticeLabels(tile);
    return out;
}

} // namespace sds
