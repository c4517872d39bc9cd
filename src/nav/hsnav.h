#pragma once
// The annual navigator without its screen: the items of the current annual
// return sorted onto the twelve tiles (each with its caption, whether it is
// shown and done, and the value a done item shows), the texts of the left
// panel and the notice panels of empty tiles. The navigator lays this out;
// `sds-cli nav show` and `nav items` print it.
//
// The model lives as long as its navigator: an item keeps its place on its
// tile from the first load on, and its value is kept until the item is open
// again. Every database error is logged and swallowed: a value that cannot be
// read shows the value read so far (0 when none).
#include "core/money.h"
#include "engine/completion.h"
#include "host/pool.h"
#include "nav/tiles.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace sds {

// The value a done item shows beside its button. Items of tile 03 show two
// (the increase behind "增", the decrease behind "减"), the second only
// when their figure has a second statement.
struct NavItemValue {
    bool visible = false;
    Money first;
    bool hasSecond = false;
    Money second;
};

struct NavItem {
    QString code;
    QString caption;
    int tile = -1;
    bool visible = false; // shown (IsShow) and still a row of the return
    bool done = false;    // IsOver
    std::optional<NavItemValue> value;
};

class HsNavModel {
public:
    // The reload of the data: the items (InitLabelButtons), then the recount
    // of the open items (CalcItemOverCount).
    void Reload();

    // Reads the items of type 2 of the current annual return, appends those
    // new to their tile, updates the others and counts the shown items per
    // tile. Items of the tiles no longer among the return's rows (another
    // organisation) are hidden. Then the value of every item.
    void InitLabelButtons();

    const QVector<NavItem>& tileItems(int tile) const { return tiles_[tile]; }
    // ItemShowNum of the tile: its shown items at the last load.
    int ItemShowNum(int tile) const { return showNum_[tile]; }
    // The tile's items that are visible, in tile order.
    int visibleCount(int tile) const;
    const NavItem* find(const QString& code) const;

private:
    void loadItems(TIEqDm& dm);

    QVector<NavItem> tiles_[kNavTileCount];
    int showNum_[kNavTileCount] = {};
    QHash<QString, QStringList> figures_; // tSdsMItemShowSQL by item code
    int figuresOrg_ = -1;
};

// lblSQ: the return year followed by "年".
QString NavPeriodText(int year);
// lblZT: the account-set name, cut to 12 characters and "..." from 13 on.
QString NavAccountSetText(const QString& name);
// The current account set's name (the organisation's name in the session).
QString CurrentAccountSetName();

// One label of the navigator as the user sees it.
struct NavLabel {
    QString name;
    QString text;
    bool visible = true;
};

// The texts of the three figures in the fixed form.
struct NavFigureTexts {
    QString profit;
    QString taxableIncome;
    QString payable;
};
NavFigureTexts FigureTexts(const TaxFigures& f);

// What the unanimated work note shows from the recount.
struct NavWorkNoteTexts {
    QString lastItem;
    QString remain;   // lblRemainItemCount
    QString progress; // lblProgressValue: the percentage and "%"
    int percent = 0;
};
NavWorkNoteTexts WorkNoteTexts(const WorkNote& n);

// The value labels of an item ("lbliv…", "lblflag…") in the navigator's order.
QVector<NavLabel> ItemValueLabels(const NavItem& item);
// The notice labels of a tile without shown items ("lblNothing…"): "_0" the
// title, "_1" the tile's text, "_2" the hint (not on tile 07).
QVector<NavLabel> TileNoticeLabels(int tile);

// Every label of the annual navigator after a reload and an unanimated
// refresh: the period, the account set, the figures, the work note, the item
// values and the notices of the empty tiles.
QVector<NavLabel> HsNavLabels(const HsNavModel& model);

} // namespace sds
