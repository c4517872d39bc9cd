// Golden returns: every folder tests/golden/<case>/ is one case, run through
// the public API on SQLite and on PostgreSQL with the shipped templates and
// rules. A folder holds
//   facts.csv     key,value: OrgCode, OrgName, TaxNo, IgnoreCodes (finding
//                 codes left out of the comparison, "PO-*" for a prefix)
//   ledger/       optional: tEtlAccount.csv, tEtlBalance.csv, tEtlVoucher.csv
//   cells.csv     return,item,row,col,value: the cells typed, saved item by
//                 item as the forms save them, the returns ("2010", "2015Q1",
//                 "2015M5") in the order they first appear
//   expected.csv  return,table,line,col,value: printed lines ("00" … "10", "YJ")
//   findings.csv  return,level,code,table,line,col: every finding of the returns
//   README.md     what the case shows and where its figures come from
// Dropping a folder in adds a case. A changed expected line makes its case fail
// (checked below on a copy of a case).
#include "pgserver.h"
#include "testsupport.h"

#include "check/validate.h"
#include "core/csv.h"
#include "host/inifile.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "sheet/itemedit.h"
#include "sheet/itemsave.h"
#include "sheet/sheetengine.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/ledgerimport.h"
#include "store/orgs.h"
#include "store/returns.h"
#include "store/schema.h"
#include "store/templates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <thread>

using namespace sds;
using namespace sds::test;

namespace {

QString goldenDir()
{
    return QDir(QString::fromLocal8Bit(qgetenv("SDS_SOURCE_DIR"))).filePath(QStringLiteral("tests/golden"));
}

// The rows of a CSV file of the case by column name; a missing optional file gives none.
QVector<QHash<QString, QString>> readCsv(const QString& file, QStringList& problems, bool optional = false)
{
    QVector<QHash<QString, QString>> out;
    if (optional && !QFile::exists(file))
        return out;
    const CsvResult csv = ReadCsvFile(file);
    if (!csv.error.isEmpty() || csv.records.isEmpty()) {
        problems << QStringLiteral("%1: %2").arg(file, csv.error.isEmpty() ? QStringLiteral("empty") : csv.error);
        return out;
    }
    const QStringList header = csv.records[0].fields;
    for (int i = 1; i < csv.records.size(); ++i) {
        QHash<QString, QString> row;
        for (int c = 0; c < header.size(); ++c)
            row.insert(header[c].trimmed(), csv.records[i].fields.value(c).trimmed());
        out << row;
    }
    return out;
}

struct ReturnName {
    int type = 1;
    int year = 0;
    int period = 0;
};

bool parseReturn(const QString& text, ReturnName& r)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})(?:([QM])(\\d{1,2}))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    r.year = m.captured(1).toInt();
    if (m.captured(2).isEmpty())
        return true;
    r.type = m.captured(2) == QLatin1String("Q") ? 2 : 3;
    r.period = m.captured(3).toInt();
    return true;
}

// One PostgreSQL server for the program, with a database of the schema and
// the shipped templates that every case copies.
class GoldenPg {
public:
    static GoldenPg& get()
    {
        static GoldenPg pg;
        return pg;
    }
    QString freshDatabase()
    {
        if (!server_.available() || base_.isEmpty())
            return QString();
        const QString name = QStringLiteral("sds_golden_%1").arg(++count_);
        Connection admin(QStringLiteral("golden_pg_admin_%1").arg(count_), Engine::PostgreSQL, server_.target(QStringLiteral("postgres")));
        admin.execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE sds_golden_base STRATEGY FILE_COPY").arg(name));
        return server_.target(name);
    }
    QString reason() const { return server_.available() ? reason_ : server_.reason(); }

private:
    GoldenPg()
    {
        if (!server_.available())
            return;
        base_ = server_.createDatabase(QStringLiteral("sds_golden_base"));
        try {
            Connection c(QStringLiteral("golden_pg_base"), Engine::PostgreSQL, base_);
            CreateSchema(c, OrgSchema());
            Transaction tx(c);
            LoadTemplates(c, ShippedTemplatesDir());
            tx.commit();
        } catch (const DbError& e) {
            reason_ = e.message();
            base_.clear();
        }
    }
    PgServer server_;
    QString base_;
    QString reason_;
    int count_ = 0;
};

// Reads printed lines independently of the store: the SQLite C API, or a
// PostgreSQL connection of its own.
class LineReader {
public:
    LineReader(int org, const QString& pgTarget) : org_(org)
    {
        if (!pgTarget.isEmpty())
            pg_ = std::make_unique<Connection>(QStringLiteral("golden_reader"), Engine::PostgreSQL, pgTarget);
    }
    QVariant value(const QString& select) const
    {
        if (!pg_)
            return SqliteValue(OrgDatabaseFile(org_), select);
        QSqlQuery q(pg_->db());
        return q.exec(select) && q.next() ? q.value(0) : QVariant();
    }

private:
    int org_;
    std::unique_ptr<Connection> pg_;
};

const std::map<QString, QString> kTables = {{"00", "ZB"},  {"01", "FB1"}, {"02", "FB2"}, {"03", "FB3"}, {"04", "FB4"},
                                           {"05", "FB5"}, {"07", "FB7"}, {"08", "FB8"}, {"09", "FB9"}, {"10", "FB10"},
                                           {"YJ", "YJ"}};

bool ignored(const QString& code, const QStringList& patterns)
{
    for (const QString& p : patterns)
        if (p.endsWith(QLatin1Char('*')) ? code.startsWith(p.chopped(1)) : code == p)
            return true;
    return false;
}

// Saves one item of the current return as its form does.
QString saveItem(const QString& item, const QVector<ItemEntry>& entries, bool prepayment)
{
    SetSessText(QString::fromLatin1(sv::ItemCode), item);
    Workbook wb;
    // The loss carry-forward and investment-loss sheets load without the show/hide step, as their forms do.
    const bool showRows = !item.startsWith(QLatin1String("04-")) && !item.startsWith(QLatin1String("11-202"));
    LoadItemGrid(wb, item, showRows);
    QStringList edits;
    const QString refusal = ApplyItemEntries(wb, item, entries, edits,
                                             QString::fromLatin1(prepayment ? kWidenFormatPrepayment : kWidenFormatAnnual));
    if (!refusal.isEmpty())
        return refusal;
    // The form that lists the item: its code before the dash of its first two parts.
    const QString form = FormItemCode(item.section(QLatin1Char('-'), 0, 1));
    const ItemSaveResult r = SaveItem(wb, form, item, edits, prepayment ? ItemSaveKind::Prepayment : ItemSaveKind::Annual);
    return r ? QString() : QStringLiteral("not saved completely: ") + r.message;
}

// Runs one case folder; the differences from what the folder expects (empty: the case holds).
QStringList RunGoldenCase(const QString& dir, Engine engine)
{
    QStringList problems;
    const auto facts = readCsv(QDir(dir).filePath(QStringLiteral("facts.csv")), problems);
    const auto cells = readCsv(QDir(dir).filePath(QStringLiteral("cells.csv")), problems);
    const auto expected = readCsv(QDir(dir).filePath(QStringLiteral("expected.csv")), problems);
    const auto findings = readCsv(QDir(dir).filePath(QStringLiteral("findings.csv")), problems, true);
    if (!problems.isEmpty())
        return problems;
    QHash<QString, QString> fact;
    for (const auto& f : facts)
        fact.insert(f.value(QStringLiteral("key")), f.value(QStringLiteral("value")));
    const QStringList ignore = fact.value(QStringLiteral("IgnoreCodes")).split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);

    QString pgTarget;
    if (engine == Engine::PostgreSQL) {
        pgTarget = GoldenPg::get().freshDatabase();
        if (pgTarget.isEmpty())
            return {QStringLiteral("SKIP no PostgreSQL server: ") + GoldenPg::get().reason()};
    }
    TempHome home;
    std::thread work([&] {
        try {
            OrgInfo org;
            org.code = fact.value(QStringLiteral("OrgCode"), QStringLiteral("G01"));
            org.name = fact.value(QStringLiteral("OrgName"), QStringLiteral("样例企业"));
            org.taxNo = fact.value(QStringLiteral("TaxNo"));
            org.id = AddOrganisation(org);
            if (!pgTarget.isEmpty()) {
                IniFile ini(HomePath(QStringLiteral("ConnPool.ini")));
                ini.write(QString::number(org.id), QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
                ini.write(QString::number(org.id), QStringLiteral("Connection"), pgTarget);
            }
            SetSessionOrganisation(org);
            const QString ledger = QDir(dir).filePath(QStringLiteral("ledger"));
            if (QDir(ledger).exists()) {
                const LedgerImportResult r = ImportLedger(org.id, ledger);
                if (!r.ok)
                    problems << QStringLiteral("ledger import: ") + r.message;
            }

            // The returns and their items in the order they first appear.
            QStringList returns;
            std::map<QString, QStringList> items;
            std::map<QString, QVector<ItemEntry>> entries;
            for (const auto& c : cells) {
                const QString rtn = c.value(QStringLiteral("return"));
                const QString item = c.value(QStringLiteral("item"));
                if (!returns.contains(rtn))
                    returns << rtn;
                if (!items[rtn].contains(item))
                    items[rtn] << item;
                entries[rtn + QLatin1Char('|') + item] << ItemEntry{c.value(QStringLiteral("row")).toInt(),
                                                                    c.value(QStringLiteral("col")).toInt(),
                                                                    c.value(QStringLiteral("value"))};
            }
            std::map<QString, int> ids;
            ReturnCreator creator;
            creator.InitSdsNsrxx();
            for (const QString& rtn : returns) {
                ReturnName n;
                if (!parseReturn(rtn, n)) {
                    problems << QStringLiteral("cells.csv: \"%1\" is not a return such as 2010, 2015Q1 or 2015M5").arg(rtn);
                    continue;
                }
                if (n.type == 1)
                    creator.InitHsqjReturns(n.year);
                else
                    creator.InitYjReturns(n.type == 2 ? 1 : 2, n.year, n.period);
                ids[rtn] = CurRtnsID();
                for (const QString& item : items[rtn]) {
                    const QString err = saveItem(item, entries[rtn + QLatin1Char('|') + item], n.type != 1);
                    if (!err.isEmpty())
                        problems << QStringLiteral("%1 %2: %3").arg(rtn, item, err);
                }
            }

            const LineReader reader(org.id, pgTarget);
            for (const auto& e : expected) {
                const QString rtn = e.value(QStringLiteral("return"));
                const QString table = e.value(QStringLiteral("table"));
                const QString where = QStringLiteral("%1 table %2 line %3 col %4").arg(rtn, table, e.value(QStringLiteral("line")),
                                                                                     e.value(QStringLiteral("col")));
                const auto want = Money::parse(e.value(QStringLiteral("value")));
                if (!ids.count(rtn) || !kTables.count(table) || !want) {
                    problems << QStringLiteral("expected.csv: cannot read %1").arg(where);
                    continue;
                }
                const QVariant got = reader.value(QStringLiteral("select v%1 from tSdsRtns%2 where RtnsID = %3 and RptLine = %4")
                                                      .arg(e.value(QStringLiteral("col")), kTables.at(table))
                                                      .arg(ids[rtn])
                                                      .arg(e.value(QStringLiteral("line"))));
                if (got.isNull() || Money::fromVariant(got) != *want)
                    problems << QStringLiteral("%1: %2, expected %3").arg(where, got.isNull() ? QStringLiteral("no line") : Money::fromVariant(got).toGeneral(),
                                                                         want->toGeneral());
            }

            QStringList want, got;
            for (const auto& f : findings)
                want << QStringList{f.value(QStringLiteral("return")), f.value(QStringLiteral("level")), f.value(QStringLiteral("code")),
                                    f.value(QStringLiteral("table")), f.value(QStringLiteral("line")), f.value(QStringLiteral("col"))}
                            .join(QLatin1Char(','));
            for (const QString& rtn : returns) {
                if (!ids.count(rtn))
                    continue;
                const check::ValidationResult v = check::ValidateReturn(ids[rtn]);
                if (!v.ran)
                    problems << rtn + QStringLiteral(": not validated: ") + v.message;
                for (const check::CheckFinding& f : v.findings)
                    if (!ignored(f.code, ignore))
                        got << QStringList{rtn, f.levelText(), f.code, f.table, f.line ? QString::number(f.line) : QString(),
                                           f.col ? QString::number(f.col) : QString()}
                                   .join(QLatin1Char(','));
            }
            for (const QString& f : got)
                if (!want.contains(f))
                    problems << QStringLiteral("finding not expected: ") + f;
            for (const QString& f : want)
                if (!got.contains(f))
                    problems << QStringLiteral("finding expected but not found: ") + f;
        } catch (const std::exception& e) {
            problems << QStringLiteral("failed: ") + QString::fromUtf8(e.what());
        }
    });
    work.join();
    return problems;
}

struct GoldenCase {
    QString dir;
    Engine engine;
};

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << QDir(c.dir).dirName().toStdString() << (c.engine == Engine::PostgreSQL ? " on PostgreSQL" : " on SQLite");
}

std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> out;
    const QDir d(goldenDir());
    for (const QString& name : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFile::exists(d.filePath(name + QStringLiteral("/cells.csv"))))
            for (Engine e : {Engine::SQLite, Engine::PostgreSQL})
                out.push_back({d.filePath(name), e});
    return out;
}

std::string caseName(const ::testing::TestParamInfo<GoldenCase>& info)
{
    QString name = QDir(info.param.dir).dirName() + (info.param.engine == Engine::PostgreSQL ? "_PostgreSQL" : "_SQLite");
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    return name.toStdString();
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

} // namespace

TEST_P(Golden, ReturnGivesTheExpectedLinesAndFindings)
{
    const QStringList problems = RunGoldenCase(GetParam().dir, GetParam().engine);
    if (problems.size() == 1 && problems[0].startsWith(QLatin1String("SKIP ")))
        GTEST_SKIP() << problems[0].mid(5).toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(goldenCases()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);

TEST(GoldenRunner, ACaseFailsWhenOneExpectedLineIsChanged)
{
    const std::vector<GoldenCase> all = goldenCases();
    ASSERT_FALSE(all.empty());
    // The smallest case, copied, with the value of its first expected line changed.
    QString smallest;
    qint64 size = -1;
    for (const GoldenCase& c : all) {
        const qint64 s = QFileInfo(QDir(c.dir).filePath(QStringLiteral("cells.csv"))).size();
        if (size < 0 || s < size) {
            size = s;
            smallest = c.dir;
        }
    }
    QTemporaryDir copy;
    for (const QString& f : QDir(smallest).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(smallest).filePath(f), copy.filePath(f)));
    QStringList problems;
    auto expected = readCsv(copy.filePath(QStringLiteral("expected.csv")), problems);
    ASSERT_FALSE(expected.isEmpty());
    QFile file(copy.filePath(QStringLiteral("expected.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("return,table,line,col,value\n");
    for (int i = 0; i < expected.size(); ++i) {
        const auto& e = expected[i];
        const Money v = *Money::parse(e.value(QStringLiteral("value"))) + (i == 0 ? Money::fromInt(1) : Money());
        file.write(QStringList{e.value(QStringLiteral("return")), e.value(QStringLiteral("table")), e.value(QStringLiteral("line")),
                               e.value(QStringLiteral("col")), v.toGeneral()}
                       .join(QLatin1Char(','))
                       .toUtf8() +
                   "\n");
    }
    file.close();
    if (QDir(QDir(smallest).filePath(QStringLiteral("ledger"))).exists())
        GTEST_SKIP() << "the smallest case has a ledger folder; copy it too";
    problems = RunGoldenCase(copy.path(), Engine::SQLite);
    ASSERT_EQ(problems.size(), 1) << problems.join(QLatin1Char('\n')).toStdString();
    const auto& first = expected[0];
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("%1 table %2 line %3 col %4: ")
                                           .arg(first.value(QStringLiteral("return")), first.value(QStringLiteral("table")),
                                                first.value(QStringLiteral("line")), first.value(QStringLiteral("col")))))
        << problems[0].toStdString();
}
