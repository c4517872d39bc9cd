// The sheet control: real widgets under the offscreen platform, over an item
// sheet laid out by the sheet engine from the fixture organisation.
#include "host/sessvar.h"
#include "ui/base/sheetcontrol.h"
#include "sheet/sheetengine.h"
#include "qtprint.h"
#include "store/returns.h"
#include "testsupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace sds;

namespace {

class SheetControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.addOrg(QStringLiteral("S01"), QStringLiteral("测试企业"), test::FixturePath(QStringLiteral("sheet")));
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitHsqjReturns(2023);
        control = std::make_unique<SheetControl>();
        control->resize(1100, 420);
        control->OnRefusal = [this](const QString& m) { refusals << m; };
        Workbook& wb = control->book();
        wb.SetShowRowHeading(false);
        LoadItemGrid(wb, QStringLiteral("03-101"));
        control->show();
        QApplication::processEvents();
    }
    QLineEdit* editor() const { return control->findChild<QLineEdit*>(QStringLiteral("SheetCellEditor")); }
    QPoint centre(int r, int c) const
    {
        const QRect rect = control->cellRect(r, c);
        return control->view()->viewport()->mapFrom(control.get(), rect.center());
    }

    test::TempHome home;
    std::unique_ptr<SheetControl> control;
    QStringList refusals;
};

} // namespace

TEST_F(SheetControlTest, TwipsAndCharacterUnitsMapToPixels)
{
    EXPECT_EQ(SheetControl::TwipsToPixels(720), 48);
    EXPECT_EQ(SheetControl::TwipsToPixels(255), 17);
    EXPECT_EQ(SheetControl::WidthToPixels(9000), 246);
    EXPECT_EQ(SheetControl::WidthToPixels(256), 7);
    for (int px : {0, 1, 63, 100, 246, 1000})
        EXPECT_EQ(SheetControl::WidthToPixels(SheetControl::PixelsToWidth(px)), px);
    EXPECT_EQ(control->cellRect(1, 1).size(), QSize(246, 48));
    EXPECT_EQ(control->cellRect(3, 3).size(), QSize(115, 36));
    EXPECT_TRUE(control->cellRect(5, 1).isEmpty()); // the hidden item's row
    // The merged section heading spans the six columns.
    EXPECT_EQ(control->cellRect(2, 1).width(), 246 + 41 + 4 * 115);
    EXPECT_EQ(control->sizeHint().height(), 253);
}

TEST_F(SheetControlTest, EditingInPlaceRaisesStartAndEndEdit)
{
    QStringList events;
    control->OnStartEdit = [&](QString& s, bool&) { events << "start:" + s; };
    control->OnEndEdit = [&](QString& s, bool&) { events << "end:" + s; };
    control->OnSelChange = [&] { events << QStringLiteral("sel:%1,%2").arg(control->book().Row()).arg(control->book().Col()); };
    ASSERT_EQ(control->book().Selection(), "$C$3");
    control->StartEdit(false, true, false);
    ASSERT_TRUE(control->IsEditing());
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->text(), "0");
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("1234567.5"));
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_FALSE(control->IsEditing());
    EXPECT_EQ(events, (QStringList{"start:0", "end:1234567.5", "sel:4,3"}));
    EXPECT_EQ(control->book().TextRC(3, 3), "1,234,567.50");
    EXPECT_EQ(control->book().TextRC(3, 5), "1,234,567.50"); // the formula followed
}

TEST_F(SheetControlTest, RefusedEntriesKeepTheEditorAndTheCell)
{
    control->StartEdit(false, true, false);
    editor()->setText(QStringLiteral("abc"));
    EXPECT_FALSE(control->EndEdit());
    EXPECT_TRUE(control->IsEditing());
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_EQ(refusals[0], QString::fromUtf16(kNumberRuleMessage));
    editor()->setText(QStringLiteral("922337203685478"));
    EXPECT_FALSE(control->EndEdit());
    EXPECT_EQ(refusals.size(), 2);
    control->CancelEdit();
    EXPECT_DOUBLE_EQ(control->book().NumberRC(3, 3), 0);

    // Locked cells do not open while protection is on.
    control->book().SetSelection(3, 5, 3, 5);
    control->StartEdit(false, true, false);
    EXPECT_FALSE(control->IsEditing());
    control->book().SetEnableProtection(false);
    control->StartEdit(false, true, false);
    EXPECT_TRUE(control->IsEditing());
    control->CancelEdit();
}

TEST_F(SheetControlTest, HandlersRewriteOrRefuse)
{
    control->OnStartEdit = [](QString& s, bool& cancel) { cancel = s == "0"; };
    control->StartEdit(false, true, false);
    EXPECT_FALSE(control->IsEditing());

    control->OnStartEdit = nullptr;
    control->OnEndEdit = [](QString& s, bool&) {
        if (s == QLatin1String("1,000"))
            s = QStringLiteral("999");
    };
    control->StartEdit(true, true, false);
    editor()->setText(QStringLiteral("1,000"));
    EXPECT_TRUE(control->EndEdit());
    EXPECT_DOUBLE_EQ(control->book().NumberRC(3, 3), 999);

    control->OnEndEdit = [](QString&, bool& cancel) { cancel = true; };
    control->StartEdit(true, true, false);
    editor()->setText(QStringLiteral("5"));
    EXPECT_TRUE(control->EndEdit());
    EXPECT_DOUBLE_EQ(control->book().NumberRC(3, 3), 999);
}

TEST_F(SheetControlTest, KeysAndDoubleClicks)
{
    QVector<int> keys;
    control->OnKeyPress = [&](int& k) {
        keys << k;
        if (k == '7')
            k = 0; // swallowed
    };
    control->view()->setFocus();
    QTest::keyClick(control->view(), Qt::Key_7);
    EXPECT_FALSE(control->IsEditing());
    QTest::keyClick(control->view(), Qt::Key_5);
    ASSERT_TRUE(control->IsEditing());
    EXPECT_EQ(editor()->text(), "5"); // the typed key replaces the content
    EXPECT_EQ(keys, (QVector<int>{'7', '5'}));
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_FALSE(control->IsEditing());
    EXPECT_DOUBLE_EQ(control->book().NumberRC(3, 3), 0);

    QVector<QPoint> clicks;
    control->OnDblClick = [&](int r, int c) { clicks << QPoint(c, r); };
    const QPoint p = centre(4, 4);
    QTest::mouseClick(control->view()->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(control->view()->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(clicks, (QVector<QPoint>{QPoint(4, 4)}));
    EXPECT_TRUE(control->IsEditing());
    control->CancelEdit();
}

TEST_F(SheetControlTest, UserResizedColumnReadsBackInCharacterUnits)
{
    int resizedCol = 0, resizedWidth = 0;
    control->OnColumnResized = [&](int c, int w) {
        resizedCol = c;
        resizedWidth = w;
    };
    control->view()->horizontalHeader()->resizeSection(2, 100);
    EXPECT_EQ(resizedCol, 3);
    EXPECT_EQ(resizedWidth, 3657);
    EXPECT_EQ(control->book().ColWidth(3), 3657);
    EXPECT_EQ(control->cellRect(3, 3).width(), 100);
    // The book's own changes reach the view.
    control->book().SetColWidth(3, 3, 3156, false);
    EXPECT_EQ(control->cellRect(3, 3).width(), SheetControl::WidthToPixels(3156));
    control->book().SetRowHidden(4, true);
    EXPECT_TRUE(control->cellRect(4, 3).isEmpty());
}

TEST_F(SheetControlTest, HeadingsTabsAndSelection)
{
    Workbook& wb = control->book();
    EXPECT_FALSE(control->view()->verticalHeader()->isVisible());
    EXPECT_TRUE(control->view()->horizontalHeader()->isVisible());
    wb.SetShowColHeading(false);
    EXPECT_FALSE(control->view()->horizontalHeader()->isVisible());

    int changes = 0;
    control->OnSelChange = [&] { ++changes; };
    QTest::mouseClick(control->view()->viewport(), Qt::LeftButton, {}, centre(6, 4));
    EXPECT_EQ(wb.Selection(), "$D$6");
    EXPECT_GE(changes, 1);
    // A selection set by the program shows without an event.
    changes = 0;
    wb.SetSelection(4, 3, 4, 3);
    EXPECT_EQ(control->view()->currentIndex(), control->view()->model()->index(3, 2));
    EXPECT_EQ(changes, 0);

    auto* tabs = control->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->count(), 1);
    wb.AddSheet(QStringLiteral("附表二"));
    EXPECT_EQ(tabs->count(), 2);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(wb.Sheet(), 2);
    EXPECT_EQ(changes, 1);
    wb.SetShowTabs(0);
    EXPECT_FALSE(tabs->isVisible());
}

TEST_F(SheetControlTest, PaintsFillsAndValues)
{
    control->book().SetNumberRC(3, 3, 1234567.5);
    const QImage img = control->grab().toImage();
    const QString shot = QString::fromLocal8Bit(qgetenv("SDS_SHEET_SHOT"));
    if (!shot.isEmpty())
        img.save(shot);
    // Inside the header cell A1, away from its text: the header fill.
    const QRect a1 = control->cellRect(1, 1);
    EXPECT_EQ(img.pixelColor(a1.left() + 4, a1.top() + 4), QColor(221, 235, 247));
    // The total row's fill, and a plain cell's white.
    const QRect a7 = control->cellRect(7, 1);
    EXPECT_EQ(img.pixelColor(a7.left() + 4, a7.top() + 4), QColor(255, 242, 204));
    const QRect d4 = control->cellRect(4, 4);
    EXPECT_EQ(img.pixelColor(d4.left() + 4, d4.top() + 4), QColor(Qt::white));
    // The border colour 0x808080 on a cell's right edge.
    EXPECT_EQ(img.pixelColor(d4.right(), d4.center().y()), QColor(128, 128, 128));
    if (qEnvironmentVariableIsSet("SDS_SHEET_SHOT_WAIT"))
        QTest::qWait(qEnvironmentVariableIntValue("SDS_SHEET_SHOT_WAIT"));
}
