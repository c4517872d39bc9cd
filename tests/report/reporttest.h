#pragma once
// The report tests' fixture: the engine tests' organisation on SQLite and on
// PostgreSQL, built from the shipped templates (the declaration workbooks are
// laid out for them), and helpers to read the loaded report workbook.
#define SDS_ENGINE_SHIPPED_TEMPLATES 1
#include "../engine/enginetest.h"
#include "qtprint.h"

#include "report/rptdata.h"
#include "sheet/itemedit.h"
#include "sheet/itemsave.h"
#include "sheet/sheetengine.h"
#include "workbook/workbook.h"

#include <QFile>
#include <map>

namespace sds::test {

// The tables of printed lines: the table's suffix, its sheet, its value columns.
struct LineTable {
    const char* suffix;
    int sheet;
    int pairs;
};
inline constexpr LineTable kTables[] = {{"ZB", 1, 1},  {"FB1", 2, 1}, {"FB2", 3, 1},  {"FB3", 4, 4},  {"FB4", 5, 11},
                                        {"FB5", 6, 1}, {"FB7", 8, 5}, {"FB8", 9, 1}, {"FB9", 10, 7}, {"FB10", 11, 5}};

class ReportTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        // The taxpayer as the start dialog publishes it for every return opened.
        sql(QStringLiteral("update tSdsNsrxx set Nsrmc = '宁波测试有限公司', Nsrsbh = '913302001234567890'"));
        SetSessText(QString::fromLatin1(sv::NSRMC), QStringLiteral("宁波测试有限公司"));
        SetSessText(QString::fromLatin1(sv::NSRSBH), QStringLiteral("913302001234567890"));
    }

    // Loads return `r` as the viewer does; the test fails when it does not load.
    RptLoadResult load(Workbook& book, int r)
    {
        const RptLoadResult result = LoadRptData(book, r);
        EXPECT_TRUE(result.loaded) << result.message.toStdString();
        return result;
    }

    // Adds an overseas credit row (credit type 1 direct, 2 indirect) whose
    // amounts are `base` + the column.
    void addOverseas(int r, int creditType, const QString& nation, int base)
    {
        QStringList cols{QStringLiteral("RtnsID"), QStringLiteral("CreditMethodID"), QStringLiteral("CreditTypeID"),
                         QStringLiteral("NationCode"), QStringLiteral("NationName")};
        QStringList values{QString::number(r), QStringLiteral("1"), QString::number(creditType),
                           QStringLiteral("'%1'").arg(base), QuoteCode(nation)};
        const char* fields[] = {"OverseasGains", "OverseasTaxGains", "MakeupPriorLoss", "FreeTaxIncome",
                                "BeforeMakeUpTaxIncome", "ReparableTerritoryLoss", "OutsideTaxable", "TaxRate",
                                "OverseasIncomeTax", "OverseasIncomeTaxCredits", "TaxCreditLimit", "ThisYearTaxCredit",
                                "NoExceedLimitTax", "CreditPriorIncome", "FiveYearPaidNoCredit", "FixedRateCredit"};
        for (int i = 0; i < 16; ++i) {
            cols << QString::fromLatin1(fields[i]);
            values << QString::number(base + 3 + i);
        }
        sql(QStringLiteral("insert into tSdsRtnsFB6 (%1) values (%2)").arg(cols.join(','), values.join(',')));
    }

    // The worked annual return: every item of tests/fixtures/report/worked2010.csv
    // saved as its form saves it, in the order the items first appear.
    void saveWorkedReturn()
    {
        QFile f(FixturePath(QStringLiteral("report/worked2010.csv")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList order;
        std::map<QString, QVector<ItemEntry>> entries;
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts).mid(1);
        for (const QString& line : lines) {
            const QStringList p = line.trimmed().split(',');
            if (!entries.count(p[0]))
                order << p[0];
            entries[p[0]].push_back({p[1].toInt(), p[2].toInt(), p[3]});
        }
        for (const QString& item : order)
            saveItem(item, entries[item]);
    }

    // One annual item saved as its form saves it.
    void saveItem(const QString& item, const QVector<ItemEntry>& cells)
    {
        Workbook sheet;
        LoadItemGrid(sheet, item, !item.startsWith(QLatin1String("04-")));
        QStringList edits;
        ASSERT_TRUE(ApplyItemEntries(sheet, item, cells, edits, QString::fromLatin1(kWidenFormatAnnual)).isEmpty())
            << item.toStdString();
        const ItemSaveResult saved = SaveItem(sheet, FormItemCode(item.section('-', 0, 1)), item, edits, ItemSaveKind::Annual);
        ASSERT_TRUE(bool(saved)) << item.toStdString() << ": " << saved.message.toStdString();
    }

    void addInvestee(int r, const QString& name, int base)
    {
        QStringList cols{QStringLiteral("RtnsID"), QStringLiteral("InvestCopName")};
        QStringList values{QString::number(r), QuoteCode(name)};
        const char* fields[] = {"InvestmentVC", "AdjustValue", "CostVC", "EquityAdjustGains", "AccEquityGains",
                                "AccGains", "TaxFreeIncome", "FullTaxIncome", "AccTaxGainDiffer", "TransNetRevenue",
                                "TransAccCost", "TransTaxCost", "AccTransGainsLost", "TaxTransGainsLost",
                                "AccTaxLossDiffer"};
        for (int i = 0; i < 15; ++i) {
            cols << QString::fromLatin1(fields[i]);
            values << QString::number(base + 3 + i);
        }
        sql(QStringLiteral("insert into tSdsRtnsFB11 (%1) values (%2)").arg(cols.join(','), values.join(',')));
    }
};

} // namespace sds::test
