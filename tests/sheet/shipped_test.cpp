// The shipped templates' item sheets: every one lays out and fills, and
// every formula in them is one the sheets evaluate (data/templates/FORMULAS.md).
#include "host/pool.h"
#include "host/sessvar.h"
#include "workbook/formulas.h"
#include "sheet/sheetengine.h"
#include "qtprint.h"
#include "store/query.h"
#include "store/returns.h"
#include "testsupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace sds;

TEST(ShippedTemplates, EveryItemSheetFillsWithoutFormulaErrors)
{
    test::TempHome home;
    const QString templates =
        QDir(QString::fromLocal8Bit(qgetenv("SDS_SOURCE_DIR"))).filePath(QStringLiteral("data/templates"));
    home.addOrg(QStringLiteral("S01"), QStringLiteral("测试企业"), templates);
    ReturnCreator rc;
    rc.InitSdsNsrxx();
    rc.InitHsqjReturns(2023);
    QStringList items;
    {
        DmLease dm = DmLease::org();
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral("select ItemCode from tSdsItemGrid order by ItemCode"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            items << q.TextField(QStringLiteral("ItemCode"));
    }
    ASSERT_FALSE(items.isEmpty());
    static const QRegularExpression function(QStringLiteral("([A-Za-z][A-Za-z0-9.]*)\\s*\\("));
    int formulas = 0;
    for (const QString& item : items) {
        SCOPED_TRACE(item.toStdString());
        Workbook wb;
        ASSERT_NO_THROW(LoadItemGrid(wb, item));
        for (const CellRef& c : wb.UsedCells()) {
            if (wb.KindRC(c.row, c.col) != CellKind::Formula)
                continue;
            ++formulas;
            const QString f = wb.FormulaRC(c.row, c.col);
            for (auto it = function.globalMatch(f); it.hasNext();) {
                const QString name = it.next().captured(1);
                EXPECT_TRUE(FormulaEngine::IsAllowedFunction(name)) << name.toStdString() << " in " << f.toStdString();
            }
            EXPECT_FALSE(wb.ValueRC(c.row, c.col).isError())
                << CellRefText(c.row, c.col, false).toStdString() << " = " << f.toStdString() << " gives "
                << wb.TextRC(c.row, c.col).toStdString();
        }
    }
    EXPECT_GT(formulas, 0);
}
