// The report viewer and the regional export dialog as the user meets them:
// the list of tables (its places, labels and marking), a list click and a
// tab change, a grid that takes no entry, the prepayment periods with the
// Excel export of the period shown, the annual export opening the dialog,
// the caption command on close, a return that cannot be found; the dialog's
// presets, a refusal that keeps it open, and an OK that writes the file.
#include "../../report/reporttest.h"

#include "hostrecorder.h"
#include "report/hsqjxml.h"
#include "ui/base/image.h"
#include "ui/base/labelbutton.h"
#include "ui/base/sheetcontrol.h"
#include "ui/base/xkimage.h"
#include "ui/report/frmsdsoutput0574.h"
#include "ui/report/frmsdsrpt.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace sds;
using namespace sds::test;

namespace {

// Fixture for the report viewer. Message boxes get the reply "1" from SDS_MSGBOX_REPLY, and their
// texts are written to a log that messages() reads back.
class ReportViewer : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        qputenv("SDS_MSGBOX_REPLY", "1");
        qputenv("SDS_MSGBOX_LOG", home->file(QStringLiteral("msgbox.log")).toLocal8Bit());
    }
    void TearDown() override
    {
        qunsetenv("SDS_MSGBOX_REPLY");
        qunsetenv("SDS_MSGBOX_LOG");
        // Clears QueryID so the next test's open(0) falls back to the session's return.
        SetSessText(QString::fromLatin1(sv::QueryID), QString());
        ReportTest::TearDown();
    }
    // The viewer of `query` ("SdsQueryID"), shown.
    std::unique_ptr<TFrmSdsRpt> open(int query)
    {
        // A query of 0 clears QueryID. The viewer then shows the session's return, as the no-query
        // test checks.
        SetSessText(QString::fromLatin1(sv::QueryID), query ? QString::number(query) : QString());
        auto form = std::make_unique<TFrmSdsRpt>();
        // The size is set before showing, so the list and grid geometry is checked at a known form
        // size.
        form->resize(1200, 800);
        form->show();
        QCoreApplication::processEvents();
        return form;
    }
    QString messages() const
    {
        QFile f(home->file(QStringLiteral("msgbox.log")));
        // Returns an empty string when no message box has written the log yet.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_P(ReportViewer, ListsTheTablesAndShowsTheSheetClicked)
{
    const int r = openAnnual(2010);
    auto form = open(r);
    // Twelve list entries, each 29 px high, starting at y 32. For example, entry 3 is at 32 + 3 ×
    // 29 = 119. Labels sit 10 px in from the left.
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(form->imgLeft[i]->isVisible());
        EXPECT_EQ(form->imgLeft[i]->geometry(), QRect(0, 32 + 29 * i, 200, 29)) << i;
        EXPECT_EQ(form->lblLeft[i]->x(), 10);
    }
    EXPECT_EQ(form->lblLeft[0]->Caption(), QStringLiteral("年度汇算清缴申报主表"));
    // A label too long for the list keeps its number in sight and shows whole as a tip.
    EXPECT_TRUE(form->lblLeft[11]->Caption().endsWith(QStringLiteral("(附表十一)")));
    // The tooltip carries the whole label. The caption is shortened but still ends with the
    // schedule number.
    EXPECT_EQ(form->lblLeft[11]->toolTip(), QStringLiteral("长期股权投资所得（损失）明细表(附表十一)"));
    EXPECT_EQ(form->markedPicture(), QStringLiteral("imgLeft0"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("申报报表"));
    // The grid sits right of the list, below the top picture.
    EXPECT_EQ(form->frmlnGrid->x(), 200);
    // The grid's top is the bottom of imgTop.
    EXPECT_EQ(form->frmlnGrid->y(), form->imgTop->y() + form->imgTop->height());
    EXPECT_EQ(form->frmlnGrid->width(), form->width() - 200 - 5);

    // List entries count from 0 and sheets from 1, so entry 3 shows sheet 4.
    QTest::mouseClick(form->lblLeft[3], Qt::LeftButton);
    EXPECT_EQ(form->book().Sheet(), 4);
    EXPECT_EQ(form->markedPicture(), QStringLiteral("imgLeft3"));

    // The grid's own tabs mark the entry and reload nothing.
    form->book().SetTextSRC(1, 1, 1, QStringLiteral("记号"));
    // Text written to sheet 1 before the tab switch is still there after it, which shows the
    // switch did not reload the book.
    auto* tabs = form->frmlnGrid->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // Tab index 6 selects sheet 7 and marks list picture imgLeft6.
    tabs->setCurrentIndex(6);
    EXPECT_EQ(form->book().Sheet(), 7);
    EXPECT_EQ(form->markedPicture(), QStringLiteral("imgLeft6"));
    EXPECT_EQ(form->curSheet(), 7);
    EXPECT_EQ(form->book().TextSRC(1, 1, 1), QStringLiteral("记号"));

    // Schedule 11 after schedule 6: the rows schedule 6 hides show again.
    QTest::mouseClick(form->lblLeft[11], Qt::LeftButton);
    // The view's rows count from 0 and the book's from 1, hence the -1 on each row number.
    QTableView* view = form->frmlnGrid->view();
    EXPECT_TRUE(view->isRowHidden(9 - 1));
    for (int row : {58, 61, 66, 68})
        EXPECT_FALSE(view->isRowHidden(row - 1)) << "row " << row;
    // Row heights come from the book in twips, converted to pixels.
    EXPECT_EQ(view->rowHeight(5 - 1), SheetControl::TwipsToPixels(form->book().RowHeight(5)));
}

TEST_P(ReportViewer, TheGridTakesNoEntry)
{
    auto form = open(openAnnual(2010));
    Workbook& book = form->book();
    book.SetSheet(1);
    book.SetSelection(6, 4, 6, 4);
    const QString before = book.TextSRC(1, 6, 4);
    // Typing, Return and a direct StartEdit must all leave the grid not editing and the cell text
    // unchanged.
    QTest::keyClicks(form->frmlnGrid->view(), QStringLiteral("123"));
    QTest::keyClick(form->frmlnGrid->view(), Qt::Key_Return);
    form->frmlnGrid->StartEdit(false, true, false);
    EXPECT_FALSE(form->frmlnGrid->IsEditing());
    EXPECT_EQ(book.TextSRC(1, 6, 4), before);
}

TEST_P(ReportViewer, APrepaymentPeriodClickedIsLoadedAndExportedUnderItsName)
{
    const int q1 = openPrepayment(1, 2015, 1);
    // The value in row 7 of the first quarter is set before the second quarter is opened. It comes
    // back in the grid at (7, 4) once the first quarter is clicked.
    sql(QStringLiteral("update tSdsRtnsYJ set v2 = 111 where RtnsID = %1 and CRow = 7").arg(q1));
    const int q2 = openPrepayment(1, 2015, 2);
    auto form = open(q2);
    // With two periods, only entries 0 and 1 are shown. The marked picture is entry 1, the period
    // that was opened.
    EXPECT_TRUE(form->lblLeft[1]->isVisible());
    EXPECT_FALSE(form->lblLeft[2]->isVisible());
    EXPECT_EQ(form->markedPicture(), QStringLiteral("imgLeft1"));
    QTest::mouseClick(form->lblLeft[0], Qt::LeftButton);
    EXPECT_EQ(form->shownReturn().rtnsId, q1);
    EXPECT_DOUBLE_EQ(form->book().NumberSRC(1, 7, 4), 111);
    EXPECT_EQ(form->book().TextSRC(1, 2, 1), QStringLiteral("税款所属期间: 2015年1月1日至2015年3月31日"));

    QTemporaryDir dir;
    QString proposed;
    // Replaces the save dialog. The returned path has no extension, and the export appends .xls.
    // The proposed name is built from the period shown.
    form->AskSaveFileName = [&](const QString& name, const QString& filter) {
        proposed = name;
        EXPECT_TRUE(filter.startsWith(QStringLiteral("Excel文件")));
        return dir.filePath(QStringLiteral("abc"));
    };
    QTest::mouseClick(form->btnExport.label, Qt::LeftButton);
    EXPECT_EQ(proposed, QStringLiteral("2015年第1季度企业所得税预缴纳税申报表"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("abc.xls"))));
    // Sheet protection is back on after the export.
    EXPECT_TRUE(form->book().EnableProtection());
}

TEST_P(ReportViewer, TheAnnualExportOpensTheRegionalDialogAndCloseSetsTheCaption)
{
    HostRecorder host;
    const int r = openAnnual(2010);
    auto form = open(r);
    int opened = 0;
    // Replaces the opening of the regional dialog with a counter. Returning false stands in for a
    // dialog that was not accepted.
    form->OpenOutput0574 = [&] {
        ++opened;
        return false;
    };
    QTest::mouseClick(form->btnExport.img, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    QTest::mouseClick(form->btnClose.label, Qt::LeftButton);
    // Closing sends the caption command to the host and hides the form.
    EXPECT_EQ(host.commands, QStringList{QStringLiteral("cmd:Caption-所得税汇算清缴")});
    EXPECT_FALSE(form->isVisible());
}

TEST_P(ReportViewer, WithoutAQueryTheSessionsReturnIsShownAndWithNoReturnTheFormCloses)
{
    const int r = openAnnual(2010);
    auto form = open(0);
    EXPECT_EQ(form->shownReturn().rtnsId, r);
    // No return with id 9999 exists. The viewer logs its message and is no longer visible after a
    // short wait.
    SetSessText(QString::fromLatin1(sv::RtnsID), QStringLiteral("9999"));
    auto none = open(0);
    QTest::qWait(20);
    EXPECT_FALSE(none->isVisible());
    EXPECT_TRUE(messages().contains(QStringLiteral("没有找到要显示的申报记录"))) << messages().toStdString();
}

TEST_P(ReportViewer, TheRegionalDialogPresetsRefusesAndExports)
{
    QTemporaryDir data;
    // Points the tax data directory at a temporary folder, so the export's file lands there. It is
    // reset at the end of the test.
    SetTaxDataDirOverride(data.path());
    const int r = openAnnual(2010);
    auto form = open(r);
    TfrmSdsOutput0574 dialog(form.get(), form->book(), form->shownReturn());
    dialog.show();
    EXPECT_EQ(dialog.cbbYear->currentText(), QStringLiteral("2010"));
    EXPECT_EQ(dialog.cbbZssm->currentText(), QStringLiteral("企业所得税"));
    EXPECT_EQ(dialog.cbbSshy->currentText(), QStringLiteral("其他企业"));
    EXPECT_EQ(dialog.cbbDmfs->currentText(), QStringLiteral("定额抵免"));
    EXPECT_EQ(dialog.cbbHje->currentText(), QStringLiteral("否"));
    EXPECT_EQ(dialog.edtNshmc->text(), QStringLiteral("宁波测试有限公司"));
    EXPECT_EQ(dialog.edtNshdm->maxLength(), 7);
    // An index of -1 means no period is chosen yet.
    EXPECT_EQ(dialog.cbbSsqx->currentIndex(), -1);

    // A period is chosen but the seven-character code is left empty. OK is refused, the dialog
    // stays open, and focus moves to edtNshdm.
    dialog.cbbSsqx->setCurrentIndex(1);
    QTest::mouseClick(dialog.rzbtbtnOk, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(messages().contains(QStringLiteral("请填写纳税户代码！")));
    EXPECT_EQ(dialog.focusWidget(), dialog.edtNshdm);

    // Seven characters, the field's maxLength. OK now accepts the dialog, writes the file and logs
    // the success message.
    dialog.edtNshdm->setText(QStringLiteral("1234567"));
    QTest::mouseClick(dialog.rzbtbtnOk, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.lastResult().ok) << dialog.lastResult().message.toStdString();
    EXPECT_TRUE(QFile::exists(dialog.lastResult().file));
    EXPECT_TRUE(messages().contains(QStringLiteral("报表导出成功！")));
    SetTaxDataDirOverride(QString());
}

// The suite runs on the SQLite engine only, and EngineName names the instance.
INSTANTIATE_TEST_SUITE_P(SQLite, ReportViewer, ::testing::Values(Engine::SQLite), EngineName);

} // namespace
