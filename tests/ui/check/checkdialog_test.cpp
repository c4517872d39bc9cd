// The findings dialog: what it lists for a return (errors red, warnings
// amber, the summary), a double click that opens the item's form on its cell,
// the navigator's menu entry and the exports' warning.
#include "commandhost.h"
#include "testsupport.h"

#include "check/validate.h"
#include "host/sessvar.h"
#include "store/orgs.h"
#include "store/returns.h"
#include "ui/check/frmsdscheck.h"

#include <QColor>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

class CheckDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = std::make_unique<TempHome>();
        org_ = home_->addOrg();
        ReturnCreator c;
        c.InitSdsNsrxx();
        c.InitHsqjReturns(2023);
        rtns_ = CurRtnsID();
        host_.show();
        SetSessText(QString::fromLatin1(sv::MainHandle), QString::number(host_.winId()));
        qputenv("SDS_MSGBOX_REPLY", "1");
        qputenv("SDS_MSGBOX_LOG", home_->file(QStringLiteral("msgbox.log")).toLocal8Bit());
    }
    void TearDown() override
    {
        qunsetenv("SDS_MSGBOX_REPLY");
        qunsetenv("SDS_MSGBOX_LOG");
        SetSessText(QString::fromLatin1(sv::MainHandle), QString());
    }
    void rule(const QString& code, const QString& level, const QString& table, const QString& left, const QString& item,
              const QString& row, const QString& col, const QString& message) const
    {
        SqliteExec(OrgDatabaseFile(org_),
                   QStringLiteral("insert into tSdsCheckRule (RuleCode, RuleLevel, RtnsTypes, LeftExpr, Operator, RightExpr, "
                                  "RptTable, RptLine, RptCol, ItemCode, CRow, CCol, Message) values "
                                  "('%1', '%2', '1', '%3', '=', '1', '%4', 1, 1, '%5', %6, %7, '%8')")
                       .arg(code, level, left, table, item, row, col, message));
    }
    QString messages() const
    {
        QFile f(home_->file(QStringLiteral("msgbox.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<TempHome> home_;
    int org_ = 0;
    int rtns_ = 0;
    CommandHost host_;
};

} // namespace

TEST_F(CheckDialog, ListsTheFindingsAndADoubleClickOpensTheItemOnItsCell)
{
    rule("X1", "错误", "00", "ZB(1)", "01-201", "2", "2", "主表第1行为{L}。");
    rule("P1", "提示", "01", "FB1(1)", "03-202", "null", "null", "附表一第1行为{L}。");
    TfrmSdsCheck dlg;
    dlg.ShowResult(check::ValidateReturn(rtns_));
    EXPECT_EQ(dlg.lblSummary->text(), QStringLiteral("共发现2项：错误1项，提示1项。有错误的申报表请改正后再申报。双击一项可打开相应的项目修改。"));
    QAbstractItemModel* m = dlg.grdFindings->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("错误"));
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("主表"));
    EXPECT_EQ(m->index(0, 5).data().toString(), QStringLiteral("销售（营业）收入")); // the item's name
    EXPECT_EQ(m->index(0, 6).data().toString(), QStringLiteral("主表第1行为0.00。"));
    const QColor error = m->index(0, 6).data(Qt::ForegroundRole).value<QColor>();
    const QColor warning = m->index(1, 6).data(Qt::ForegroundRole).value<QColor>();
    EXPECT_GT(error.red(), 150);
    EXPECT_LT(error.green(), 80);
    EXPECT_GT(warning.green(), 80); // amber
    EXPECT_LT(warning.blue(), 40);

    EXPECT_EQ(dlg.lblDetail->text(), QStringLiteral("主表第1行为0.00。")); // the first finding is current

    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QRect cell = dlg.grdFindings->visualRect(m->index(0, 6));
    QTest::mouseClick(dlg.grdFindings->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(dlg.grdFindings->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(host_.commands, QStringList{QStringLiteral("2004")});
    EXPECT_EQ(SessText(QString::fromLatin1(sv::ItemCode)), QStringLiteral("01-201"));
    EXPECT_EQ(SessText(QString::fromLatin1(kSessItemCell)), QStringLiteral("2:2"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    host_.commands.clear();
    TfrmSdsCheck second;
    second.ShowResult(check::ValidateReturn(rtns_));
    second.OpenFinding(1); // an item without a cell: the form opens on its first cell
    EXPECT_EQ(host_.commands, QStringList{QStringLiteral("2006")});
    EXPECT_EQ(SessText(QString::fromLatin1(kSessItemCell)), QString());
}

TEST_F(CheckDialog, AReturnWithoutFindingsOrThatCannotBeCheckedSaysSo)
{
    TfrmSdsCheck dlg;
    dlg.ShowResult(check::ValidateReturn(rtns_));
    EXPECT_EQ(dlg.grdFindings->model()->rowCount(), 0);
    EXPECT_TRUE(dlg.lblSummary->text().startsWith(QStringLiteral("未发现问题"))) << dlg.lblSummary->text().toStdString();
    dlg.ShowResult(check::ValidateReturn(rtns_ + 100));
    EXPECT_TRUE(dlg.lblSummary->text().contains(QStringLiteral("没有找到要校验的申报表"))) << dlg.lblSummary->text().toStdString();
}

TEST_F(CheckDialog, TheMenuEntryAndTheExportWarning)
{
    QWidget owner;
    QMenu menu;
    QAction* a = AddReturnCheckAction(&menu, &owner);
    EXPECT_EQ(a->text(), QStringLiteral("表间校验"));
    EXPECT_EQ(menu.actions().size(), 1);

    WarnBeforeExport(); // no error: no message
    EXPECT_EQ(messages(), QString());
    rule("X1", "错误", "00", "ZB(1)", "01-201", "2", "2", "x");
    WarnBeforeExport();
    EXPECT_TRUE(messages().contains(check::ExportWithErrorsMessage(1))) << messages().toStdString();
}
