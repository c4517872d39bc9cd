#include "store/schema.h"

#include "store/connection.h"
#include "store/dberror.h"

#include <QSqlQuery>
#include <QVariant>

namespace sds {

namespace {

using K = TableDef::Kind;
constexpr ColType I = ColType::Integer;
constexpr ColType T = ColType::Text;
constexpr ColType M = ColType::Money;
constexpr ColType R = ColType::Real;
constexpr ColType D = ColType::DateTime;
constexpr ColType A = ColType::AutoNumber;
constexpr ColType F = ColType::Flag;

// CRow, RptLine and n triples v/col/IsCalc (with values) or pairs col/IsCalc (templates).
QVector<Column> lineColumns(int n, bool withValues)
{
    QVector<Column> cols{{"CRow", I}, {"RptLine", I}};
    for (int i = 1; i <= n; ++i) {
        if (withValues)
            cols.push_back({QStringLiteral("v%1").arg(i), M});
        cols.push_back({QStringLiteral("col%1").arg(i), I});
        cols.push_back({QStringLiteral("IsCalc%1").arg(i), F});
    }
    return cols;
}

QVector<Column> withRtns(QVector<Column> cols)
{
    cols.prepend({"RtnsID", I});
    return cols;
}

QVector<Column> itemColumns()
{
    return {{"ItemCode", T}, {"ItemOrder", I}, {"RtnsTypeID", I}, {"ItemName", T}, {"ItemTipText", T},
            {"ItemLevel", I}, {"ItemType", I}, {"PreItemCode", T}, {"IsLastLevel", F}, {"AccCode", T},
            {"IsAccEqual", F}, {"YesAndKey", T}, {"YesOrKey", T}, {"NotAndKey", T}, {"NotOrKey", T},
            {"LikeOrder", I}, {"IsSum", F}};
}

// The fixed-layout printed tables: name suffix and number of value columns.
const QVector<QPair<QString, int>>& lineTables()
{
    static const QVector<QPair<QString, int>> t{
        {"ZB", 1}, {"FB1", 1}, {"FB2", 1}, {"FB3", 4}, {"FB4", 11}, {"FB5", 1},
        {"FB7", 5}, {"FB8", 1}, {"FB9", 7}, {"FB10", 5}, {"YJ", 2}};
    return t;
}

QVector<TableDef> buildOrgSchema()
{
    QVector<TableDef> s;
    // Templates
    s.push_back({"tSdsRptTable", K::Template,
                 {{"RtnsTypeID", I}, {"RptTableCode", T}, {"RtnsTblTypeID", I}, {"RptTableNum", I},
                  {"RptTableNumName", T}, {"RptTableName", T}, {"RptFileName", T}, {"ColCount", I}},
                 {{"RtnsTypeID", "RptTableNum"}}, {}});
    for (const auto& [suffix, n] : lineTables())
        s.push_back({"tSdsRpt" + suffix, K::Template, lineColumns(n, false), {{"CRow"}}, {}});
    s.push_back({"tSdsRptVar", K::Template,
                 {{"RtnsTypeID", I}, {"RptTableNum", I}, {"CRow", I}, {"CCol", I}, {"VarName", T}}, {}, {}});
    s.push_back({"tSdsRptBook", K::Template, {{"RtnsTypeID", I}, {"RtnsPeriod", I}, {"RptTableName", T}}, {}, {}});
    {
        QVector<Column> cols = itemColumns();
        cols.push_back({"IsDefShow", F});
        s.push_back({"tSdsItem", K::Template, cols, {{"RtnsTypeID", "ItemCode"}, {"ItemCode"}, {"PreItemCode"}}, {}});
    }
    s.push_back({"tSdsItemEditValue", K::Template,
                 {{"ItemCode", T}, {"CRow", I}, {"CCol", I}, {"RowItemCode", T}, {"CellText", T}, {"IsEdit", F},
                  {"IsReadOnly", F}, {"DefCalcValue", M}, {"DefShowText", T}, {"BackColor", I}, {"FontStyle", T},
                  {"Align", T}, {"AccDC", T}, {"FromType", I}, {"IsDetailAcc", F}},
                 {{"ItemCode", "CRow", "CCol"}}, {}});
    s.push_back({"tSdsItemGrid", K::Template,
                 {{"ItemCode", T}, {"RowNum", I}, {"ColNum", I}, {"HeadHeight", I}, {"RowHeight", I},
                  {"BorderColor", I}, {"ColWidth", T}, {"HideCols", T}, {"MergeCells", T}},
                 {{"ItemCode"}}, {}});
    s.push_back({"tSdsItemExecSQL", K::Template,
                 {{"ItemCode", T}, {"CRow", I}, {"CCol", I}, {"SQLNum", I}, {"ExecSqlText", T}},
                 {{"ItemCode", "CRow", "CCol"}}, {}});
    // Validation rules of single value cells, tested after the number rule
    // every value cell has; each refuses an entry with its own text.
    s.push_back({"tSdsItemValidRule", K::Template,
                 {{"ItemCode", T}, {"CRow", I}, {"CCol", I}, {"RuleNum", I}, {"ValidRule", T}, {"ValidText", T}},
                 {{"ItemCode", "CRow", "CCol"}}, {}});
    s.push_back({"tSdsEditSaveAction", K::Template, {{"ItemCode", T}, {"ExecOrder", I}, {"ActCode", T}},
                 {{"ItemCode", "ExecOrder"}}, {}});
    s.push_back({"tSdsActionList", K::Template, {{"ActCode", T}, {"ActType", T}, {"SQLText", T}}, {{"ActCode"}}, {}});
    s.push_back({"tSdsMiddleItem", K::Template, {{"MItemCode", T}}, {}, {}});
    s.push_back({"tSdsMItemShowSQL", K::Template, {{"IconItemCode", T}, {"MItemSQLText", T}}, {{"IconItemCode"}}, {}});
    s.push_back({"tSdsModule", K::Template,
                 {{"ModuleID", I}, {"ModuleName", T}, {"ModuleType", I}, {"MdlOrder", I}, {"AccCode", T},
                  {"ModuleDesc", T}, {"DefCheck", F}},
                 {}, {}});
    s.push_back({"tSdsModuleItem", K::Template, {{"ModuleID", I}, {"ItemCode", T}, {"RefMdlID", I}}, {{"ModuleID"}}, {}});
    s.push_back({"tSdsPermitItem", K::Template,
                 {{"PItemCode", T}, {"PItemTypeID", I}, {"PItemDefValue", M}, {"TipShowText", T}}, {}, {}});
    s.push_back({"tSdsNation", K::Template, {{"NationCode", T}, {"NationName", T}}, {}, {}});
    // The small-enterprise reduction by year: the rate of the taxable income
    // saved at or below the income threshold, and above it.
    s.push_back({"tSdsSmallProfitRule", K::Template,
                 {{"FromYear", I}, {"ToYear", I}, {"IncomeLimit", M}, {"RateAtOrBelow", M}, {"RateAbove", M}},
                 {}, {{"FromYear"}}});
    // The validation rules of the returns (src/check).
    s.push_back({"tSdsCheckRule", K::Template,
                 {{"RuleCode", T}, {"RuleKind", T}, {"RuleLevel", T}, {"RtnsTypes", T}, {"FirstYear", I},
                  {"LastYear", I}, {"WhenExpr", T}, {"LeftExpr", T}, {"Operator", T}, {"RightExpr", T},
                  {"Tolerance", M}, {"RptTable", T}, {"RptLine", I}, {"RptCol", I}, {"ItemCode", T}, {"CRow", I},
                  {"CCol", I}, {"Message", T}},
                 {}, {}});

    // Organisation
    s.push_back({"tSdsNsrxx", K::Organisation,
                 {{"OrgID", I}, {"OrgCode", T}, {"OrgName", T}, {"Nsrsbh", T}, {"Nsrmc", T}, {"OpenDate", D},
                  {"CreditMethodID", I}, {"PreTaxTypeID", I}},
                 {}, {{"OrgID"}}});
    s.push_back({"tSdsReturns", K::Organisation,
                 {{"RtnsID", A}, {"OrgID", I}, {"RtnsTypeID", I}, {"RtnsYear", I}, {"RtnsPeriod", I}, {"IsInit", F},
                  {"TotalItemCount", I}, {"OverItemCount", I}, {"LastItemCode", T}, {"UpdateTime", D},
                  {"ChangeNo", I, "0"}},
                 {}, {{"OrgID", "RtnsTypeID", "RtnsYear", "RtnsPeriod"}}});
    s.push_back({"tEtlAccount", K::Organisation,
                 {{"OrgID", I}, {"AccYear", I}, {"AccCode", T}, {"AccName", T}, {"AccLevel", I}, {"AccCodeStd", T},
                  {"PreAccCode", T}},
                 {{"AccYear", "AccCode"}, {"AccYear", "AccCodeStd"}}, {}});
    s.push_back({"tEtlBalance", K::Organisation,
                 {{"AccYear", I}, {"AccMonth", I}, {"AccCode", T}, {"BegBal", M}, {"MDebit", M}, {"MCredit", M},
                  {"EndBal", M}},
                 {{"AccYear", "AccCode", "AccMonth"}}, {}});
    s.push_back({"tEtlVoucher", K::Organisation,
                 {{"ID", I}, {"OrgID", I}, {"AccYear", I}, {"AccMonth", I}, {"AccCode", T}, {"VouchDate", T},
                  {"VouchType", T}, {"VouchNum", T}, {"Digest", T}, {"MoneyDebit", M}, {"MoneyCredit", M}},
                 {{"AccYear", "AccCode"}, {"AccYear", "AccMonth", "VouchType", "VouchNum"}}, {}});

    // Per return
    s.push_back({"tSdsReturnsDetail", K::Return,
                 withRtns({{"RptTableCode", T}, {"RtnsTypeID", I}, {"RtnsTblTypeID", I}, {"RptTableNum", I},
                           {"RptTableNumName", T}, {"RptTableName", T}, {"RptFileName", T}, {"ColCount", I}}),
                 {{"RtnsID"}}, {}});
    s.push_back({"tSdsReturnsModule", K::Return,
                 withRtns({{"ModuleID", I}, {"ModuleName", T}, {"ModuleType", I}, {"MdlOrder", I}, {"AccCode", T},
                           {"ModuleDesc", T}, {"IsCheck", F}}),
                 {{"RtnsID", "ModuleID"}}, {}});
    s.push_back({"tSdsReturnsPermitItem", K::Return,
                 withRtns({{"PItemCode", T}, {"PItemTypeID", I}, {"PermitAmount", M}}), {{"RtnsID", "PItemCode"}}, {}});
    {
        QVector<Column> cols = withRtns(itemColumns());
        cols.push_back({"IsShow", F});
        cols.push_back({"IsOver", F});
        cols.push_back({"ChangeNo", I, "0"}); // the return's ChangeNo when the item was last saved
        s.push_back({"tSdsReturnsItem", K::Return, cols, {{"RtnsID", "ItemCode"}, {"RtnsID", "PreItemCode"}}, {}});
    }
    s.push_back({"tSdsReturnsItemEditValue", K::Return,
                 withRtns({{"ItemCode", T}, {"CRow", I}, {"CCol", I}, {"CValue", M}, {"CText", T}}),
                 {{"RtnsID", "ItemCode", "CRow", "CCol"}}, {}});
    s.push_back({"tSdsReturnsRptVar", K::Return,
                 withRtns({{"RtnsTypeID", I}, {"RptTableNum", I}, {"CRow", I}, {"CCol", I}, {"VarName", T}}),
                 {{"RtnsID"}}, {}});
    s.push_back({"tSdsRtnsMItem", K::Return, withRtns({{"MItemCode", T}, {"MAmount", M}}), {{"RtnsID", "MItemCode"}}, {}});
    for (const auto& [suffix, n] : lineTables())
        s.push_back({"tSdsRtns" + suffix, K::Return, withRtns(lineColumns(n, true)), {{"RtnsID", "CRow"}}, {}});
    s.push_back({"tSdsRtnsFB6", K::Return,
                 withRtns({{"OverseasID", A}, {"CreditMethodID", I}, {"CreditTypeID", I}, {"NationCode", T},
                           {"NationName", T}, {"OverseasGains", M}, {"OverseasTaxGains", M}, {"MakeupPriorLoss", M},
                           {"FreeTaxIncome", M}, {"BeforeMakeUpTaxIncome", M}, {"ReparableTerritoryLoss", M},
                           {"OutsideTaxable", M}, {"TaxRate", M}, {"OverseasIncomeTax", M},
                           {"OverseasIncomeTaxCredits", M}, {"TaxCreditLimit", M}, {"ThisYearTaxCredit", M},
                           {"NoExceedLimitTax", M}, {"CreditPriorIncome", M}, {"FiveYearPaidNoCredit", M},
                           {"FixedRateCredit", M}}),
                 {{"RtnsID"}}, {}});
    s.push_back({"tSdsRtnsFB11", K::Return,
                 withRtns({{"InvestID", A}, {"InvestCopName", T}, {"InvestmentVC", M}, {"AdjustValue", M},
                           {"CostVC", M}, {"EquityAdjustGains", M}, {"AccEquityGains", M}, {"AccGains", M},
                           {"TaxFreeIncome", M}, {"FullTaxIncome", M}, {"AccTaxGainDiffer", M},
                           {"TransNetRevenue", M}, {"TransAccCost", M}, {"TransTaxCost", M},
                           {"AccTransGainsLost", M}, {"TaxTransGainsLost", M}, {"AccTaxLossDiffer", M}}),
                 {{"RtnsID"}}, {}});
    s.push_back({"tSdsRtnsFB11BCZL", K::Return,
                 withRtns({{"HisYear", I}, {"HisCarryedOver", M}, {"HisCoveredAmount", M}, {"ThisCoverAmount", M},
                           {"ThereAfterToCover", M}, {"Remarks", T}}),
                 {{"RtnsID", "HisYear"}}, {}});
    s.push_back({"tSdsSmallNewPrefer", K::Return,
                 withRtns({{"IsSmallCop", F}, {"IsHighNewCop", F}, {"IsForbidTrade", F}, {"IsAllowSmall", F},
                           {"IsAllowNew", F}, {"SmallCopReduce", M}, {"HighNewCopReduce", M}, {"GeneralAsset", M},
                           {"AverPeoples", I}, {"TradeTypeID", I}}),
                 {{"RtnsID"}}, {}});
    return s;
}

QVector<TableDef> buildSystemSchema()
{
    return {{"tSysOrgInfo", K::System,
             {{"OrgID", A}, {"OrgCode", T}, {"OrgName", T}, {"IsDSH", T}, {"Nsrsbh", T}, {"CityCode", T}},
             {}, {{"OrgCode"}}}};
}

QString sqlType(ColType t, Engine e)
{
    const bool pg = e == Engine::PostgreSQL;
    switch (t) {
    case ColType::Integer: return QStringLiteral("INTEGER");
    case ColType::Text: return QStringLiteral("TEXT");
    case ColType::Money: return pg ? QStringLiteral("NUMERIC(19,4)") : QStringLiteral("REAL");
    case ColType::Real: return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case ColType::DateTime: return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("TEXT");
    case ColType::AutoNumber:
        return pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                  : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColType::Flag: return pg ? QStringLiteral("SMALLINT") : QStringLiteral("INTEGER");
    }
    return QStringLiteral("TEXT");
}

} // namespace

const Column* TableDef::column(const QString& n) const
{
    for (const Column& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const QVector<TableDef>& OrgSchema()
{
    static const QVector<TableDef> s = buildOrgSchema();
    return s;
}

const QVector<TableDef>& SystemSchema()
{
    static const QVector<TableDef> s = buildSystemSchema();
    return s;
}

const TableDef* FindTable(const QString& name)
{
    for (const auto* schema : {&OrgSchema(), &SystemSchema()})
        for (const TableDef& t : *schema)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
    return nullptr;
}

QStringList CreateTableDdl(const TableDef& t, Engine e)
{
    QStringList out;
    QStringList cols;
    QStringList moneys, flags;
    for (const Column& c : t.columns) {
        QString def = QStringLiteral("%1 %2").arg(c.name, sqlType(c.type, e));
        if (!c.defaultValue.isEmpty())
            def += QStringLiteral(" NOT NULL DEFAULT ") + c.defaultValue;
        else if (c.type == ColType::Flag)
            def += QStringLiteral(" DEFAULT 0");
        cols << def;
        if (c.type == ColType::Money)
            moneys << c.name;
        if (c.type == ColType::Flag)
            flags << c.name;
    }
    for (const QStringList& u : t.uniques)
        cols << QStringLiteral("UNIQUE (%1)").arg(u.join(QStringLiteral(", ")));
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")));
    int n = 0;
    for (const QStringList& ix : t.indexes)
        out << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_%2 ON %1 (%3)")
                   .arg(t.name).arg(++n).arg(ix.join(QStringLiteral(", ")));

    if (moneys.isEmpty() && flags.isEmpty())
        return out;
    if (e == Engine::SQLite) {
        // Flags: any non-zero value is stored as -1. Money: four decimals.
        QStringList when, set;
        for (const QString& m : moneys) {
            when << QStringLiteral("(new.%1 IS NOT NULL AND new.%1 <> round(new.%1, 4))").arg(m);
            set << QStringLiteral("%1 = round(%1, 4)").arg(m);
        }
        for (const QString& f : flags) {
            when << QStringLiteral("(new.%1 IS NOT NULL AND new.%1 NOT IN (0, -1))").arg(f);
            set << QStringLiteral("%1 = CASE WHEN %1 IS NULL OR %1 = 0 THEN %1 ELSE -1 END").arg(f);
        }
        for (const char* ev : {"INSERT", "UPDATE"}) {
            out << QStringLiteral("CREATE TRIGGER IF NOT EXISTS tr_%1_%2 AFTER %3 ON %1 WHEN %4 BEGIN "
                                  "UPDATE %1 SET %5 WHERE rowid = new.rowid; END")
                       .arg(t.name, QString::fromLatin1(ev).toLower(), QString::fromLatin1(ev),
                            when.join(QStringLiteral(" OR ")), set.join(QStringLiteral(", ")));
        }
    } else {
        if (flags.isEmpty())
            return out;
        QStringList body, when;
        for (const QString& f : flags) {
            body << QStringLiteral("IF NEW.%1 IS NOT NULL AND NEW.%1 <> 0 THEN NEW.%1 := -1; END IF;").arg(f);
            when << QStringLiteral("(NEW.%1 IS NOT NULL AND NEW.%1 NOT IN (0, -1))").arg(f);
        }
        out << QStringLiteral("CREATE OR REPLACE FUNCTION fn_%1_flags() RETURNS trigger AS $$ BEGIN %2 RETURN NEW; END $$ LANGUAGE plpgsql")
                   .arg(t.name, body.join(QLatin1Char(' ')));
        out << QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_flags ON %1").arg(t.name);
        // Called only where there is something to set right: an update that
        // sets a flag to another value than 0 or -1 (the calculations update
        // the amounts of these tables many times a save).
        out << QStringLiteral("CREATE TRIGGER tr_%1_flags BEFORE INSERT OR UPDATE OF %2 ON %1 FOR EACH ROW WHEN (%3) "
                              "EXECUTE FUNCTION fn_%1_flags()")
                   .arg(t.name, flags.join(QStringLiteral(", ")), when.join(QStringLiteral(" OR ")));
    }
    return out;
}

void CreateSchema(Connection& c, const QVector<TableDef>& schema)
{
    for (const TableDef& t : schema)
        for (const QString& ddl : CreateTableDdl(t, c.engine()))
            c.execRaw(ddl);
}

namespace {

bool hasColumn(Connection& c, const QString& table, const QString& column)
{
    SchemaUnlock unlock(c);
    QSqlQuery q(c.db());
    const bool ok = c.engine() == Engine::SQLite
                        ? q.exec(QStringLiteral("select 1 from pragma_table_info('%1') where lower(name) = '%2'")
                                     .arg(table, column.toLower()))
                        : q.exec(QStringLiteral("select 1 from pg_attribute where attrelid = to_regclass('%1') "
                                                "and attname = '%2' and not attisdropped")
                                     .arg(table.toLower(), column.toLower()));
    if (!ok)
        ThrowStatementError(q.lastError(), q.lastQuery());
    return q.next();
}

bool hasTable(Connection& c, const QString& table)
{
    SchemaUnlock unlock(c);
    QSqlQuery q(c.db());
    const bool ok = c.engine() == Engine::SQLite
                        ? q.exec(QStringLiteral("select 1 from sqlite_master where type = 'table' and lower(name) = '%1'")
                                     .arg(table.toLower()))
                        : q.exec(QStringLiteral("select 1 where to_regclass('%1') is not null").arg(table.toLower()));
    if (!ok)
        ThrowStatementError(q.lastError(), q.lastQuery());
    return q.next();
}

} // namespace

void UpgradeSchema(Connection& c, const QVector<TableDef>& schema)
{
    for (const TableDef& t : schema) {
        for (const Column& col : t.columns) {
            if (col.defaultValue.isEmpty() || !hasTable(c, t.name) || hasColumn(c, t.name, col.name))
                continue;
            try {
                c.execRaw(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3 NOT NULL DEFAULT %4")
                              .arg(t.name, col.name, sqlType(col.type, c.engine()), col.defaultValue));
            } catch (const DbError&) {
                // Another process added it meanwhile.
                if (!hasColumn(c, t.name, col.name))
                    throw;
            }
        }
    }
}

} // namespace sds
