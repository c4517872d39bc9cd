// The data grid of the lists: columns shown, hidden, aligned and with fixed
// decimals; two-level titles; the footer with the exact sums of the shown rows,
// kept current when values change; the last rows reachable above the footer.
#include "core/memtable.h"
#include "ui/base/datagrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace sds;

namespace {

MemTable amounts(int rows)
{
    MemTable t({{QStringLiteral("Name")}, {QStringLiteral("Amount"), QMetaType::Double}, {QStringLiteral("Rate"), QMetaType::Double}});
    QVector<QVector<QVariant>> data;
    for (int i = 0; i < rows; ++i)
        data.push_back({QStringLiteral("行%1").arg(i + 1), 0.1, 0.25});
    t.loadRows(data);
    return t;
}

QVector<TGridColumn> listColumns()
{
    TGridColumn name{QStringLiteral("Name"), QStringLiteral("被投资企业")};
    name.Alignment = Qt::AlignHCenter;
    name.Footer = TFooterValue::fvText;
    name.FooterText = QStringLiteral("合计：");
    TGridColumn amount{QStringLiteral("Amount"), QStringLiteral("投资成本|初始投资成本")};
    amount.Decimals = 2;
    amount.Footer = TFooterValue::fvSum;
    TGridColumn rate{QStringLiteral("Rate"), QStringLiteral("税率")};
    rate.Visible = false;
    return {name, amount, rate};
}

} // namespace

TEST(DataGrid, FooterShowsExactSumsOfTheShownRowsAndFollowsChanges)
{
    MemTable t = amounts(3);
    TDataGrid grid;
    grid.setTable(&t);
    grid.setColumns(listColumns());
    grid.setFooterVisible(true);
    EXPECT_EQ(grid.footerText(0), QStringLiteral("合计："));
    EXPECT_EQ(grid.footerText(1), QStringLiteral("0.30")); // 0.1 + 0.1 + 0.1 exactly, not 0.30000000000000004
    EXPECT_EQ(grid.footerText(2), QString());
    EXPECT_EQ(grid.tableModel()->displayText(0, 1), QStringLiteral("0.10"));
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_EQ(grid.tableModel()->data(grid.tableModel()->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>()
                  & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);

    // A value changed through the model, and a filter that hides rows.
    grid.tableModel()->setData(grid.tableModel()->index(0, 1), 1234.5);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("1234.70"));
    t.setFilter([](const MemTable& m, int stored) { return m.row(stored)[0].toString() != QStringLiteral("行1"); });
    grid.refresh();
    EXPECT_EQ(grid.footerText(1), QStringLiteral("0.20"));
}

TEST(DataGrid, GroupedTitlesTakeTwoRowsAndTheLastRowStaysReachableAboveTheFooter)
{
    MemTable t = amounts(60);
    TDataGrid grid;
    grid.resize(400, 300);
    grid.setTable(&t);
    QVector<TGridColumn> flat = listColumns();
    flat[1].Title = QStringLiteral("初始投资成本");
    grid.setColumns(flat);
    grid.show();
    QTest::qWait(20);
    const int flatHeight = grid.horizontalHeader()->height();
    grid.setColumns(listColumns());
    QTest::qWait(20);
    EXPECT_EQ(grid.horizontalHeader()->height(), 2 * flatHeight);
    EXPECT_EQ(TDataGrid::GroupOf(QStringLiteral("投资成本|初始投资成本")), QStringLiteral("投资成本"));
    EXPECT_EQ(TDataGrid::TitleOf(QStringLiteral("投资成本|初始投资成本")), QStringLiteral("初始投资成本"));

    grid.setFooterVisible(true);
    QTest::qWait(20);
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QTest::qWait(20);
    for (int pass = 0; pass < 2; ++pass) { // and again after a fresh layout of the grid
        const QRect last = grid.visualRect(grid.tableModel()->index(59, 0));
        EXPECT_TRUE(grid.viewport()->rect().contains(last)) << "the last row is fully above the footer, pass " << pass;
        grid.grab();
    }
    // the footer sits right under the rows
    QWidget* footer = nullptr;
    for (QWidget* w : grid.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && w->geometry().top() == grid.viewport()->geometry().bottom() + 1)
            footer = w;
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->height(), grid.verticalHeader()->defaultSectionSize());
}
