/*
 * Keeps the fixed table of the twelve tiles and maps item codes onto it. A tile's index is its
 * position in kTiles, and its code is that index written as two digits.
 */
#include "nav/tiles.h"

namespace sds {

namespace {

const NavTile kTiles[kNavTileCount] = {
    {"00", u"主\n表\n数\n据", "2003", u"   未找到年度纳税申报表主表相关财务数据信息，已自动隐藏填写项目。"},
    {"01", u"附\n表\n一\n数\n据", "2004", u"   未找到收入明细表相关财务数据信息，已自动隐藏填写项目。"},
    {"02", u"附\n表\n二\n数\n据", "2005", u"   未找到成本费用明细表相关财务数据信息，已自动隐藏填写项目。"},
    {"03", u"附\n表\n三\n数\n据", "2006", u"   未找到纳税调整项目明细表相关财务数据信息，已自动隐藏填写项目。"},
    {"04", u"附\n表\n四\n数\n据", "2007", u"   未找到企业所得税弥补亏损明细表相关财务数据信息，已自动隐藏填写项目。"},
    {"05", u"附\n表\n五\n数\n据", "2008", u"   未找到税收优惠明细表相关财务数据信息，已自动隐藏填写项目。"},
    {"06", u"附\n表\n六\n数\n据", "2009", u"   未找到境外所得税抵免计算明细表相关财务数据信息，已自动隐藏填写项目。"},
    {"07", u"附\n表\n七\n数\n据", "", u"   执行企业会计制度的企业不需填写以公允价值计量调整表。"},
    {"08", u"附\n表\n八\n数\n据", "2010", u"   未找到广告费业务宣传费纳税调整表相关财务数据信息，已自动隐藏填写项目。"},
    {"09", u"附\n表\n九\n数\n据", "2011", u"   未找到资产折旧摊销纳税调整明细表相关财务数据信息，已自动隐藏填写项目。"},
    {"10", u"附\n表\n十\n数\n据", "2012", u"   未找到资产减值准备项目调整明细表相关财务数据信息，已自动隐藏填写项目。"},
    {"11", u"附\n表\n十\n一\n数\n据", "2013", u"   未找到长期股权投资所得（损失）明细表相关财务数据信息，已自动隐藏填写项目。"},
};

} // namespace

const NavTile& NavTileAt(int index)
{
    // The index is not checked; callers must pass 0 … 11.
    return kTiles[index];
}

int NavTileOf(const QString& preItemCode)
{
    for (int i = 0; i < kNavTileCount; ++i)
        if (i != kNavEmptyTile && preItemCode == QLatin1String(kTiles[i].code))
            return i;
    return -1;
}

QString NavItemCommand(const QString& itemCode)
{
    const QString table = itemCode.left(2);
    // The prefixes 98 and 99 are checked first: "99-201" gives "2014", "03-1" gives tile 3's
    // "2006", and "07-1" gives an empty string.
    if (table == QLatin1String("98") || table == QLatin1String("99"))
        return QString::fromLatin1(kYjDataCommand);
    const int tile = NavTileOf(table);
    return tile < 0 ? QString() : QString::fromLatin1(kTiles[tile].command);
}

QString NavItemKey(const QString& itemCode)
{
    QString key = itemCode;
    // replace works on the copy, so "03-1-2" becomes "03_1_2" and itemCode stays unchanged.
    return key.replace(QLatin1Char('-'), QLatin1Char('_'));
}

} // namespace sds
