// The shipped rule table as a whole: every rule reads and compiles, codes are
// unique per return type, and each names an item of its return type to open.
// (What the rules find on real returns is shown by the golden cases.)
#include "check/checkrules.h"
#include "core/csv.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::check;

namespace {

QVector<QHash<QString, QString>> shipped(const char* table)
{
    const QString file = QDir(QString::fromLocal8Bit(qgetenv("SDS_SOURCE_DIR"))).filePath(QStringLiteral("data/templates/%1.csv").arg(QLatin1String(table)));
    const CsvResult csv = ReadCsvFile(file);
    EXPECT_TRUE(csv.error.isEmpty()) << file.toStdString();
    QVector<QHash<QString, QString>> out;
    for (int i = 1; i < csv.records.size(); ++i) {
        QHash<QString, QString> row;
        for (int c = 0; c < csv.records[0].fields.size(); ++c)
            row.insert(csv.records[0].fields[c], csv.records[i].fields.value(c));
        out << row;
    }
    return out;
}

} // namespace

TEST(ShippedRules, EveryRuleCompilesAndNamesAnItemOfItsReturnType)
{
    QSet<QString> items;
    for (const auto& it : shipped("tSdsItem"))
        items.insert(it.value("RtnsTypeID") + '|' + it.value("ItemCode"));
    const auto rules = shipped("tSdsCheckRule");
    ASSERT_GT(rules.size(), 500);
    QSet<QString> codes;
    for (const auto& row : rules) {
        CheckRule r;
        r.code = row.value("RuleCode");
        r.levelText = row.value("RuleLevel");
        r.typesText = row.value("RtnsTypes");
        r.whenText = row.value("WhenExpr");
        r.leftText = row.value("LeftExpr");
        r.opText = row.value("Operator");
        r.rightText = row.value("RightExpr");
        r.table = row.value("RptTable");
        CompileCheckRule(r);
        SCOPED_TRACE(r.code.toStdString());
        EXPECT_EQ(r.problem, QString());
        EXPECT_TRUE(row.value("Message").contains("{L}") || r.code.startsWith("PO-")) << row.value("Message").toStdString();
        for (int t : r.types) {
            EXPECT_FALSE(codes.contains(QStringLiteral("%1|%2").arg(t).arg(r.code)));
            codes.insert(QStringLiteral("%1|%2").arg(t).arg(r.code));
            const QString item = row.value("ItemCode");
            if (!item.isEmpty())
                EXPECT_TRUE(items.contains(QString::number(t) + '|' + item)) << item.toStdString();
        }
    }
}
