#pragma once
// The twelve tiles of the annual navigator, one per table of the return: the
// table's items are listed on its tile, and a click on one asks the host to
// open the entry form of that table. Tile 07 (the fair-value schedule) has no
// items: it always shows its notice.
#include <QString>

namespace sds {

inline constexpr int kNavTileCount = 12;
inline constexpr int kNavEmptyTile = 7;

struct NavTile {
    const char* code;      // PreItemCode of its items ("00" … "11")
    const char16_t* caption; // the vertical caption, one character a line
    const char* command;   // host command of an item click; empty for tile 07
    const char16_t* notice;  // the text shown when no item of the tile is shown
};

const NavTile& NavTileAt(int index);
// The tile of an item by its PreItemCode; -1 for tile 07 and for codes
// outside the table (such items get no button).
int NavTileOf(const QString& preItemCode);
// The host command that opens the entry form of an item, by the first two
// characters of its code: "2003" … "2013" for the tables of the annual
// return (none for table 07), "2014" for the prepayment items ("98-…",
// "99-…"); empty when no form shows the item. The one table of item forms.
QString NavItemCommand(const QString& itemCode);
// The prepayment data form.
inline constexpr const char* kYjDataCommand = "2014";

// The notice panel's title and the hint below the tile's text.
inline constexpr const char16_t* kNavNoticeTitle = u"提示";
inline constexpr const char16_t* kNavNoticeHint = u"   如需填写，请点击左下角涉税模块按钮打开涉税模块信息窗口选择添加。";

// A control key of an item: its code with every "-" replaced by "_".
QString NavItemKey(const QString& itemCode);

} // namespace sds
