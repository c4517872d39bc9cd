// The shipped template data: every official line is present where the report
// and the calculations expect it, every code, row and column the system names
// exists, and the sheets, rules and modules hang together. The templates are
// loaded into a fresh organisation database by the real loader and read back
// with the SQLite C API.
#include "core/csv.h"
#include "store/schema.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace sds::test;

namespace {

QString ShippedTemplates()
{
    return QDir(BinDir()).filePath(QStringLiteral("templates"));
}

class Shipped : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home_ = new TempHome;
        const int org = home_->addOrg(QStringLiteral("T01"), QStringLiteral("测试企业"), ShippedTemplates());
        db_ = new QString(home_->file(QStringLiteral("data/org%1.sqlite").arg(org)));
    }
    static void TearDownTestSuite()
    {
        delete db_;
        delete home_;
    }
    static QVector<QVector<QVariant>> rows(const QString& sql) { return SqliteRows(*db_, sql); }
    static QVariant value(const QString& sql) { return SqliteValue(*db_, sql); }
    static int count(const QString& sql) { return value(sql).toInt(); }

    static QJsonObject layout()
    {
        QFile f(QDir(ShippedTemplates()).filePath(QStringLiteral("printed-tables.json")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // The printed sheet of a table code in the layout.
    static QJsonObject sheet(const QJsonObject& layout, const QString& code)
    {
        for (const char* part : {"annual", "prepayment"})
            for (const QJsonValue& s : layout.value(QLatin1String(part)).toObject().value(QLatin1String("sheets")).toArray())
                if (s.toObject().value(QLatin1String("code")).toString() == code)
                    return s.toObject();
        return {};
    }

    static TempHome* home_;
    static QString* db_;
};
TempHome* Shipped::home_ = nullptr;
QString* Shipped::db_ = nullptr;

struct RefLine {
    QString line;
    QString label;
};

QVector<RefLine> ReferenceLines(const QString& code)
{
    QFile f(QDir(QString::fromLocal8Bit(qgetenv("SDS_SOURCE_DIR"))).filePath(QStringLiteral("tests/templates/reference/%1.csv").arg(code)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << code.toStdString();
    const sds::CsvResult csv = sds::ParseCsv(f.readAll());
    EXPECT_TRUE(csv.error.isEmpty());
    QVector<RefLine> out;
    for (int i = 1; i < csv.records.size(); ++i)
        out << RefLine{csv.records[i].fields.value(0), csv.records[i].fields.value(1)};
    return out;
}

// Table code -> printed line table.
const std::map<QString, QString> kLineTables = {
    {"00", "ZB"}, {"01", "FB1"}, {"02", "FB2"}, {"03", "FB3"}, {"04", "FB4"}, {"05", "FB5"},
    {"07", "FB7"}, {"08", "FB8"}, {"09", "FB9"}, {"10", "FB10"}, {"YJ", "YJ"}};

} // namespace

TEST_F(Shipped, EveryOfficialLineIsPresentWithItsLabelAndRow)
{
    const QJsonObject lay = layout();
    for (const auto& [code, table] : kLineTables) {
        const QJsonObject s = sheet(lay, code);
        ASSERT_FALSE(s.isEmpty()) << code.toStdString();
        const int header = s.value(QLatin1String("headerRows")).toInt();
        std::map<int, QString> labels;
        for (const QJsonValue& l : s.value(QLatin1String("lines")).toArray())
            labels[l.toObject().value(QLatin1String("line")).toInt()] = l.toObject().value(QLatin1String("label")).toString();
        const QVector<RefLine> ref = ReferenceLines(code);
        EXPECT_EQ(int(labels.size()), ref.size()) << code.toStdString();
        for (const RefLine& r : ref) {
            const int line = r.line.toInt();
            EXPECT_EQ(labels[line].toStdString(), r.label.toStdString()) << code.toStdString() << " line " << line;
            EXPECT_EQ(count(QStringLiteral("select count(*) from tSdsRpt%1 where RptLine=%2 and CRow=%3")
                                .arg(table).arg(line).arg(line + header)),
                      1)
                << code.toStdString() << " line " << line;
        }
    }
    // The list schedules: schedule 6's row groups, schedule 11's supplement rows.
    QStringList six, eleven;
    for (const QJsonValue& v : sheet(lay, "06").value(QLatin1String("labels")).toArray())
        six << v.toString();
    for (const QJsonValue& v : sheet(lay, "11").value(QLatin1String("labels")).toArray())
        eleven << v.toString();
    for (const RefLine& r : ReferenceLines("06"))
        EXPECT_TRUE(six.contains(r.label)) << r.label.toStdString();
    for (const RefLine& r : ReferenceLines("11"))
        if (r.line.startsWith(QLatin1Char('S')))
            EXPECT_TRUE(eleven.contains(r.label)) << r.label.toStdString();
}

TEST_F(Shipped, RowsTheSystemAddressesFallOnTheirLines)
{
    struct Case {
        const char* table;
        int crow;
        int line;
    };
    const Case cases[] = {
        // navigator figures and the small-enterprise form: profit, taxable income, tax to pay
        {"ZB", 18, 13}, {"ZB", 30, 25}, {"ZB", 45, 40}, {"ZB", 28, 23}, {"ZB", 32, 27}, {"ZB", 37, 32},
        // built-in calculations
        {"FB1", 8, 4}, {"FB1", 30, 26}, {"FB2", 30, 26}, {"FB2", 32, 28}, {"FB3", 27, 22}, {"FB3", 45, 40},
        {"FB3", 47, 42}, {"FB3", 55, 50}, {"FB3", 57, 52}, {"FB3", 59, 54}, {"FB4", 8, 1}, {"FB4", 13, 6},
        {"FB5", 38, 34}, {"FB5", 40, 36}, {"FB5", 42, 38}, {"FB5", 45, 41}, {"FB5", 48, 44},
        {"FB5", 49, 45}, {"FB5", 50, 46}, {"FB5", 51, 47}, {"FB9", 9, 2}, {"FB9", 21, 14},
        {"FB10", 6, 1}, {"FB10", 21, 16},
        // prepayment calculations: lines 9 to 22 are the printed lines 4 to 17
        {"YJ", 7, 2}, {"YJ", 9, 4}, {"YJ", 14, 9}, {"YJ", 16, 11}, {"YJ", 17, 12}, {"YJ", 20, 15}, {"YJ", 22, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(QStringLiteral("select RptLine from tSdsRpt%1 where CRow=%2").arg(c.table).arg(c.crow)).toInt(), c.line)
            << c.table << " row " << c.crow;
    // Value columns: schedule 4 has eleven, the prepayment table two (this period, year to date).
    EXPECT_EQ(value("select col11 from tSdsRptFB4 where CRow=13").toInt(), 13);
    EXPECT_EQ(value("select col1 || ',' || col2 from tSdsRptYJ where CRow=14").toString(), "3,4");
}

TEST_F(Shipped, LayoutAgreesWithTheLineTables)
{
    const QJsonObject lay = layout();
    for (const auto& [code, table] : kLineTables) {
        const QJsonObject s = sheet(lay, code);
        for (const QJsonValue& lv : s.value(QLatin1String("lines")).toArray()) {
            const QJsonObject l = lv.toObject();
            const int crow = l.value(QLatin1String("row")).toInt();
            for (const QJsonValue& cv : l.value(QLatin1String("cells")).toArray()) {
                const QJsonObject c = cv.toObject();
                const int n = c.value(QLatin1String("v")).toInt();
                const auto r = rows(QStringLiteral("select col%1, IsCalc%1 from tSdsRpt%2 where CRow=%3").arg(n).arg(table).arg(crow));
                ASSERT_EQ(r.size(), 1) << table.toStdString() << " " << crow;
                EXPECT_EQ(r[0][0].toInt(), c.value(QLatin1String("col")).toInt()) << table.toStdString() << " " << crow;
                // A cell the report does not write carries its formula, or the text the form prints there.
                EXPECT_EQ(r[0][1].toInt() == -1, c.contains(QLatin1String("formula")) || c.contains(QLatin1String("text")))
                    << table.toStdString() << " " << crow << " v" << n;
            }
        }
    }
}

TEST_F(Shipped, PrintedTablesAndHeaderFields)
{
    // Twelve annual sheets; one row per quarter and per month.
    EXPECT_EQ(count("select count(*) from tSdsRptTable where RtnsTypeID=1 and RtnsTblTypeID=1 and RptTableNum between 1 and 12"), 12);
    // Named as the entry forms' titles, table "00" first.
    const char* names[] = {"年度汇算清缴申报主表", "收入明细表", "成本费用明细表", "纳税调整项目明细表", "企业所得税弥补亏损明细表",
                           "税收优惠明细表", "境外所得税抵免计算明细表", "以公允价值计量资产纳税调整表",
                           "广告费和业务宣传费跨年度纳税调整表", "资产折旧、摊销纳税调整明细表", "资产减值准备项目调整明细表",
                           "长期股权投资所得（损失）明细表"};
    for (int s = 1; s <= 12; ++s)
        EXPECT_EQ(value(QStringLiteral("select RptTableCode || ' ' || RptTableName from tSdsRptTable where RtnsTypeID=1 "
                                       "and RptTableNum=%1").arg(s)).toString(),
                  QStringLiteral("%1 %2").arg(s - 1, 2, 10, QLatin1Char('0')).arg(QString::fromUtf8(names[s - 1])));
    EXPECT_EQ(count("select count(distinct RptTableNum) from tSdsRptTable where RtnsTypeID=2"), 4);
    EXPECT_EQ(count("select count(distinct RptTableNum) from tSdsRptTable where RtnsTypeID=3"), 12);
    EXPECT_EQ(count("select count(*) from tSdsRptBook"), 17);
    for (int s = 1; s <= 12; ++s)
        EXPECT_EQ(count(QStringLiteral("select count(distinct VarName) from tSdsRptVar where RtnsTypeID=1 and RptTableNum=%1 "
                                       "and VarName in ('SQ','NSRMC','NSRSBH','TBSJ')").arg(s)),
                  4)
            << "sheet " << s;
    for (int t : {2, 3})
        EXPECT_EQ(count(QStringLiteral("select count(distinct VarName) from tSdsRptVar where RtnsTypeID=%1 "
                                       "and VarName in ('SQ','NSRMC','NSRSBH')").arg(t)),
                  3);
    // The report writes the small-enterprise facts into column 3 of rows 49 to 51 of sheet 6 (schedule 5
    // lines 45 to 47), and the lists at fixed rows: schedule 6 direct credits from row 7, indirect from 57;
    // schedule 11 investees from row 8, the loss supplement in rows 61 to 66, columns 3, 4, 6, 7, 9.
    EXPECT_EQ(value("select group_concat(c) from (select RptLine || ':' || col1 as c from tSdsRptFB5 where CRow between 49 and 51 "
                    "order by CRow)").toString(),
              "45:3,46:3,47:3");
    const QJsonObject lay = layout();
    const QJsonArray six = sheet(lay, "06").value(QLatin1String("blocks")).toArray();
    const QJsonArray eleven = sheet(lay, "11").value(QLatin1String("blocks")).toArray();
    ASSERT_EQ(six.size(), 3);
    ASSERT_EQ(eleven.size(), 3);
    EXPECT_EQ(six[0].toObject().value(QLatin1String("firstRow")).toInt(), 7);
    EXPECT_EQ(six[1].toObject().value(QLatin1String("firstRow")).toInt(), 57);
    EXPECT_EQ(eleven[0].toObject().value(QLatin1String("firstRow")).toInt(), 8);
    const QJsonObject supplement = eleven[2].toObject();
    EXPECT_EQ(supplement.value(QLatin1String("firstRow")).toInt(), 61);
    EXPECT_EQ(supplement.value(QLatin1String("totalRow")).toInt(), 66);
    QStringList cols;
    for (const QJsonValue& h : supplement.value(QLatin1String("headings")).toArray())
        cols << QString::number(h.toObject().value(QLatin1String("col")).toInt());
    EXPECT_EQ(cols.join(','), "3,4,6,7,9");
    // A header field never sits on a line of its table.
    EXPECT_EQ(count("select count(*) from tSdsRptVar V, tSdsRptZB L where V.RtnsTypeID=1 and V.RptTableNum=1 and V.CRow=L.CRow"), 0);
    EXPECT_EQ(count("select count(*) from tSdsRptVar V, tSdsRptFB3 L where V.RtnsTypeID=1 and V.RptTableNum=4 and V.CRow=L.CRow"), 0);
}

TEST_F(Shipped, ItemsAndCellsTheSystemNamesExist)
{
    struct ItemCase {
        const char* code;
        int type;     // RtnsTypeID
        int itemType; // 2 counted, 3 the small and new enterprise item
        bool grid;
    };
    const ItemCase items[] = {
        {"00-201", 1, 2, true}, {"01-201", 1, 2, true}, {"02-205", 1, 2, true}, {"03-202", 1, 2, true},
        {"04-201", 1, 2, true}, {"05-205", 1, 2, true}, {"05-207", 1, 2, true}, {"05-208", 1, 3, false},
        {"06-201", 1, 2, false}, {"08-201", 1, 2, true}, {"09-201", 1, 2, true}, {"10-201", 1, 2, false},
        {"11-201", 1, 2, false}, {"11-202", 1, 2, true}, {"99-201", 2, 2, true}, {"98-201", 3, 2, true},
    };
    for (const ItemCase& c : items) {
        const auto r = rows(QStringLiteral("select RtnsTypeID, ItemType, ItemLevel from tSdsItem where ItemCode='%1'").arg(c.code));
        ASSERT_EQ(r.size(), 1) << c.code;
        EXPECT_EQ(r[0][0].toInt(), c.type) << c.code;
        EXPECT_EQ(r[0][1].toInt(), c.itemType) << c.code;
        EXPECT_EQ(r[0][2].toInt(), 2) << c.code;
        EXPECT_EQ(count(QStringLiteral("select count(*) from tSdsItemGrid where ItemCode='%1'").arg(c.code)), c.grid ? 1 : 0) << c.code;
    }
    for (const char* help : {"09-201-3001", "11-202-3001", "06-201-3004", "11-201-3011"})
        EXPECT_FALSE(value(QStringLiteral("select ItemTipText from tSdsItem where ItemCode='%1'").arg(help)).toString().isEmpty()) << help;
    // Schedule 10: each reserve is a grid item of its own below 10-201.
    EXPECT_EQ(count("select count(*) from tSdsItem I, tSdsItemGrid G where I.ItemCode=G.ItemCode and I.PreItemCode='10-201' "
                    "and I.ItemCode like '10-201-%'"),
              16);
    // Value cells the calculations, the auto-fill and the dialogs address.
    struct CellCase {
        const char* item;
        QVector<int> rows;
        QVector<int> cols;
    };
    const CellCase cells[] = {
        {"03-202", {2, 3, 4, 7, 8, 15}, {2, 3}}, {"03-202", {6}, {2}}, {"05-205", {2, 3, 4}, {2}},
        {"05-207", {2, 3, 4, 5}, {2}}, {"99-201", {2, 3, 4, 9}, {2}}, {"98-201", {2, 3, 4, 9}, {2}},
        // the loss sheet: every cell of the form's mirror table (years in columns 2 to 7)
        {"04-201", {2, 3, 4}, {2, 3, 4, 5, 6, 7}}, {"04-201", {5, 9}, {2, 3, 4, 5}}, {"04-201", {6}, {2, 3, 4}},
        {"04-201", {7}, {2, 3}}, {"04-201", {8}, {2}},
        {"11-202", {2, 3, 4, 5, 6}, {2, 3, 4, 5, 6}},
    };
    for (const CellCase& c : cells)
        for (int r : c.rows)
            for (int col : c.cols)
                EXPECT_EQ(count(QStringLiteral("select count(*) from tSdsItemEditValue where ItemCode='%1' and CRow=%2 and CCol=%3 and IsEdit=-1")
                                    .arg(c.item).arg(r).arg(col)),
                          1)
                    << c.item << " " << r << ":" << col;
    // The tax-standard dialog re-runs these cells' rules without a value.
    for (const char* rc : {"3,3", "4,3", "6,2", "7,3", "8,3", "15,3"}) {
        const QStringList p = QString::fromLatin1(rc).split(QLatin1Char(','));
        const QString where = QStringLiteral("ItemCode='03-202' and CRow=%1 and CCol=%2").arg(p[0], p[1]);
        EXPECT_GE(count("select count(*) from tSdsItemExecSQL where " + where), 1) << rc;
        EXPECT_EQ(count("select count(*) from tSdsItemExecSQL where " + where + " and lower(ExecSqlText) like '%@value%'"), 0) << rc;
    }
}

TEST_F(Shipped, PermitItemsAndMiddleItems)
{
    EXPECT_EQ(count("select count(*) from tSdsPermitItem where PItemTypeID=1 and PItemCode between '101' and '108' and TipShowText<>''"), 8);
    EXPECT_DOUBLE_EQ(value("select PItemDefValue from tSdsPermitItem where PItemCode='201'").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(value("select PItemDefValue from tSdsPermitItem where PItemCode='202'").toDouble(), 0.20);
    EXPECT_DOUBLE_EQ(value("select PItemDefValue from tSdsPermitItem where PItemCode='203'").toDouble(), 0.15);
    for (const char* m : {"101", "102", "103", "201", "202", "203", "303", "304", "305", "306", "307", "501", "503", "504",
                          "505", "507", "601", "602", "603", "604", "801", "802", "901", "902", "903", "904", "905", "906",
                          "1001", "1101", "1102"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from tSdsMiddleItem where MItemCode='%1'").arg(m)), 1) << m;
    // Every country and region of the standard, each code once, each name once.
    EXPECT_EQ(count("select count(*) from tSdsNation"), 249);
    EXPECT_EQ(count("select count(*) from (select NationCode from tSdsNation group by NationCode having count(*)>1)"), 0);
    EXPECT_EQ(count("select count(*) from (select NationName from tSdsNation group by NationName having count(*)>1)"), 0);
    EXPECT_EQ(count("select count(*) from tSdsNation where length(NationCode) <> 3"), 0);
    for (const char* n : {"004,阿富汗", "344,中国香港", "446,中国澳门", "158,中国台湾", "072,博茨瓦纳", "116,柬埔寨", "716,津巴布韦"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from tSdsNation where NationCode || ',' || NationName = '%1'").arg(QString::fromUtf8(n))), 1) << n;
}

TEST_F(Shipped, RulesAreWellFormed)
{
    // Every action named by an item exists; built-in ones carry a known code.
    EXPECT_EQ(count("select count(*) from tSdsEditSaveAction A where not exists (select 1 from tSdsActionList B where B.ActCode=A.ActCode)"), 0);
    const QSet<QString> builtin{"0-001", "1-001", "1-002", "1-003", "2-001", "2-002", "2-003", "3-003", "3-004", "3-005",
                                "3-006", "3-007", "4-003", "5-001", "5-003", "5-004", "5-005", "5-007", "5-010", "5-011",
                                "5-012", "6-001", "6-002", "6-003", "6-004", "9-001", "9-003", "10-001", "11-001", "11-002"};
    for (const auto& r : rows("select ActCode from tSdsActionList where ActType='2'"))
        EXPECT_TRUE(builtin.contains(r[0].toString())) << r[0].toString().toStdString();
    EXPECT_EQ(count("select count(*) from tSdsActionList where ActType='1' and trim(SQLText)=''"), 0);
    // Orders: unique per item code; every table runs the same chain from its auto-fill bound on.
    EXPECT_EQ(count("select count(*) from (select ItemCode, ExecOrder from tSdsEditSaveAction group by ItemCode, ExecOrder having count(*)>1)"), 0);
    const std::map<QString, int> bounds{{"00", 4}, {"01", 12}, {"02", 8}, {"03", 9}, {"04", 1}, {"05", 7},
                                        {"06", 6}, {"08", 5}, {"09", 10}, {"10", 5}, {"11", 6}, {"05-208", 1}};
    QStringList reference;
    for (const auto& r : rows("select ActCode from tSdsEditSaveAction where ItemCode='01' and ExecOrder>=12 order by ExecOrder"))
        reference << r[0].toString();
    ASSERT_GT(reference.size(), 100);
    EXPECT_EQ(reference.last(), "ZB.L40");
    for (const auto& [code, bound] : bounds) {
        QStringList chain;
        for (const auto& r : rows(QStringLiteral("select ActCode from tSdsEditSaveAction where ItemCode='%1' and ExecOrder>=%2 order by ExecOrder")
                                      .arg(code).arg(bound)))
            chain << r[0].toString();
        EXPECT_EQ(chain, reference) << code.toStdString();
    }
    // Statements name only tables of the schema and are written with the return placeholder.
    const QRegularExpression tableName(QStringLiteral("\\b(t(?:Sds|Etl)\\w+)"));
    auto check = [&](const QString& sql, const std::string& where) {
        EXPECT_TRUE(sql.contains(QLatin1String("@RtnsID"), Qt::CaseInsensitive)) << where;
        for (auto it = tableName.globalMatch(sql); it.hasNext();) {
            const QString t = it.next().captured(1);
            EXPECT_NE(sds::FindTable(t), nullptr) << where << ": " << t.toStdString();
        }
    };
    for (const auto& r : rows("select ActCode, SQLText from tSdsActionList where ActType='1'"))
        check(r[1].toString(), r[0].toString().toStdString());
    for (const auto& r : rows("select ItemCode, CRow, CCol, ExecSqlText from tSdsItemExecSQL"))
        check(r[3].toString(), QStringLiteral("%1 %2:%3").arg(r[0].toString(), r[1].toString(), r[2].toString()).toStdString());
    for (const auto& r : rows("select IconItemCode, MItemSQLText from tSdsMItemShowSQL"))
        check(r[1].toString(), r[0].toString().toStdString());
    // A cell rule belongs to a value cell.
    EXPECT_EQ(count("select count(*) from tSdsItemExecSQL R where not exists (select 1 from tSdsItemEditValue C where C.ItemCode=R.ItemCode "
                    "and C.CRow=R.CRow and C.CCol=R.CCol and C.IsEdit=-1)"),
              0);
}

TEST_F(Shipped, SheetsHangTogether)
{
    // Every cell lies inside its sheet and names an existing row item; value cells start at 0.
    EXPECT_EQ(count("select count(*) from tSdsItemEditValue C left join tSdsItemGrid G on G.ItemCode=C.ItemCode "
                    "where G.ItemCode is null or C.CRow>G.RowNum or C.CCol>G.ColNum or C.CRow<1 or C.CCol<1"),
              0);
    EXPECT_EQ(count("select count(*) from tSdsItemEditValue C where not exists (select 1 from tSdsItem I where I.ItemCode=C.RowItemCode)"), 0);
    EXPECT_EQ(count("select count(*) from tSdsItemEditValue where IsEdit=-1 and DefCalcValue is null"), 0);
    EXPECT_EQ(count("select count(*) from tSdsItemEditValue where AccDC is not null and AccDC not in ('C','J','D')"), 0);
    // Each grid item has an editable cell below the headings and right of the captions.
    EXPECT_EQ(count("select count(*) from tSdsItemGrid G where not exists (select 1 from tSdsItemEditValue C where C.ItemCode=G.ItemCode "
                    "and C.IsEdit=-1 and C.IsReadOnly=0 and C.CRow>1 and C.CCol>1)"),
              0);
    // Formulas use only the sheet's functions and cells inside the sheet.
    const QRegularExpression fn(QStringLiteral("([A-Za-z]+)\\s*\\("));
    const QRegularExpression ref(QStringLiteral("\\b([A-Z]{1,2})([0-9]+)\\b"));
    const QSet<QString> allowed{"SUM", "MIN", "MAX", "IF", "INT"};
    for (const auto& r : rows("select C.ItemCode, C.CRow, C.CCol, C.CellText, G.RowNum, G.ColNum from tSdsItemEditValue C, tSdsItemGrid G "
                              "where C.ItemCode=G.ItemCode and C.IsEdit=-1 and C.CellText<>''")) {
        const QString f = r[3].toString();
        const std::string where = QStringLiteral("%1 %2:%3 %4").arg(r[0].toString(), r[1].toString(), r[2].toString(), f).toStdString();
        EXPECT_EQ(r.size(), 6);
        for (auto it = fn.globalMatch(f); it.hasNext();)
            EXPECT_TRUE(allowed.contains(it.next().captured(1))) << where;
        for (auto it = ref.globalMatch(f); it.hasNext();) {
            const auto m = it.next();
            int col = 0;
            for (QChar ch : m.captured(1))
                col = col * 26 + (ch.unicode() - 'A' + 1);
            EXPECT_LE(col, r[5].toInt()) << where;
            EXPECT_LE(m.captured(2).toInt(), r[4].toInt()) << where;
            EXPECT_FALSE(m.captured(2).toInt() == r[1].toInt() && col == r[2].toInt()) << where << " refers to itself";
        }
    }
    // Sum items reconciled with the ledger are leaves with children whose only value cells are amounts.
    for (const auto& r : rows("select ItemCode from tSdsItem where IsSum=-1 and IsAccEqual=-1")) {
        const QString code = r[0].toString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from tSdsItemEditValue where ItemCode='%1' and RowItemCode='%1' and IsEdit=-1 "
                                       "and IsReadOnly=-1 and FromType=0 and AccDC<>''").arg(code)),
                  1)
            << code.toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from tSdsItemEditValue C, tSdsItem I where C.RowItemCode=I.ItemCode and "
                                       "I.PreItemCode='%1' and C.IsEdit=-1 and C.IsReadOnly=0 and C.CCol<>2").arg(code)),
                  0)
            << code.toStdString();
    }
}

TEST_F(Shipped, EntryRulesGuardTypedCellsOfTheirOwn)
{
    // A cell's own rule belongs to a value cell the user types into, is written for that cell, compares it
    // with 0 and says in Chinese what the limit is.
    const auto all = rows("select R.ItemCode, R.CRow, R.CCol, R.ValidRule, R.ValidText, C.IsEdit, C.IsReadOnly from tSdsItemValidRule R "
                          "left join tSdsItemEditValue C on C.ItemCode=R.ItemCode and C.CRow=R.CRow and C.CCol=R.CCol");
    EXPECT_GT(all.size(), 100);
    const QRegularExpression rule(QStringLiteral("^([A-Z]+)([0-9]+)(>=|<=)0$"));
    for (const auto& r : all) {
        const std::string where = QStringLiteral("%1 %2:%3").arg(r[0].toString(), r[1].toString(), r[2].toString()).toStdString();
        EXPECT_EQ(r[5].toInt(), -1) << where << ": not a value cell";
        EXPECT_EQ(r[6].toInt(), 0) << where << ": a computed cell";
        const auto m = rule.match(r[3].toString());
        ASSERT_TRUE(m.hasMatch()) << where << ": " << r[3].toString().toStdString();
        EXPECT_EQ(m.captured(2).toInt(), r[1].toInt()) << where;
        EXPECT_EQ(m.captured(1).at(0).unicode() - 'A' + 1, r[2].toInt()) << where;
        EXPECT_TRUE(r[4].toString().contains(m.captured(3) == QLatin1String(">=") ? QStringLiteral("不能小于0") : QStringLiteral("不能大于0")))
            << where;
    }
    // The reliefs, credits and taxes paid that the rule list names all have one.
    for (const char* cell : {"99-201:9", "98-201:9", "99-201:8", "05-205:3", "05-206:2", "05-207:5", "00-202:2", "08-201:10"}) {
        const QStringList part = QString::fromLatin1(cell).split(':');
        EXPECT_EQ(count(QStringLiteral("select count(*) from tSdsItemValidRule where ItemCode='%1' and CRow=%2 and CCol=2")
                            .arg(part[0], part[1])),
                  1)
            << cell;
    }
}

TEST_F(Shipped, ModulesAndNavigatorFigures)
{
    EXPECT_EQ(count("select count(distinct ModuleType) from tSdsModule"), 3);
    EXPECT_EQ(count("select count(*) from tSdsModuleItem M where not exists (select 1 from tSdsItem I where I.ItemCode=M.ItemCode)"), 0);
    EXPECT_EQ(count("select count(*) from tSdsModuleItem M where M.RefMdlID is not null and not exists "
                    "(select 1 from tSdsModule D where D.ModuleID=M.RefMdlID)"),
              0);
    // The visibility roll-up keeps the defaults: an item with children is shown by default exactly when
    // one of its children that is not a sum is.
    EXPECT_EQ(count("select count(*) from tSdsItem P where P.IsLastLevel=0 and P.ItemLevel>1 and P.ItemType<>3 and P.IsDefShow <> "
                    "(case when exists (select 1 from tSdsItem C where C.PreItemCode=P.ItemCode and C.IsSum=0 and C.IsDefShow=-1) "
                    "then -1 else 0 end)"),
              0);
    EXPECT_EQ(count("select count(*) from tSdsItem where coalesce(ItemTipText,'')=''"), 0);
    // Every counted annual item shows a value when done; schedule-3 items show an increase and a decrease.
    EXPECT_EQ(count("select count(*) from tSdsItem I where I.RtnsTypeID=1 and I.ItemType=2 and I.ItemLevel=2 and not exists "
                    "(select 1 from tSdsMItemShowSQL S where S.IconItemCode=I.ItemCode)"),
              0);
    for (const char* code : {"03-201", "03-202", "03-203", "03-204"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from tSdsMItemShowSQL where IconItemCode='%1'").arg(code)), 2) << code;
}

TEST(Generator, CommittedFilesAreItsOutput)
{
    const QString source = QString::fromLocal8Bit(qgetenv("SDS_SOURCE_DIR"));
    QTemporaryDir out;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("python3"), {QDir(source).filePath(QStringLiteral("tools/templates/gen.py")), QStringLiteral("--out"), out.path()});
    if (!p.waitForStarted())
        GTEST_SKIP() << "no python3";
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QDir committed(QDir(source).filePath(QStringLiteral("data/templates")));
    int files = 0;
    for (QDirIterator it(out.path(), {"*.csv", "*.json"}, QDir::Files); it.hasNext();) {
        const QString generated = it.next();
        QFile a(generated), b(committed.filePath(QFileInfo(generated).fileName()));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly)) << "not committed: " << b.fileName().toStdString();
        EXPECT_TRUE(a.readAll() == b.readAll()) << QFileInfo(generated).fileName().toStdString()
                                                << " differs from the generator's output: run tools/templates/gen.py";
        ++files;
    }
    EXPECT_EQ(files, int(committed.entryList({"*.csv", "*.json"}, QDir::Files).size()));
}
