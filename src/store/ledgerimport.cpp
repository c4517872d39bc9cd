#include "store/ledgerimport.h"

#include "core/csv.h"
#include "host/pool.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/templates.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace sds {

namespace {

struct LedgerFile {
    QString table;
    QStringList required;
    QStringList optional;
};

const QVector<LedgerFile>& ledgerFiles()
{
    static const QVector<LedgerFile> files{
        {"tEtlAccount", {"AccYear", "AccCode", "AccName", "AccLevel", "AccCodeStd", "PreAccCode"}, {"OrgID"}},
        {"tEtlBalance", {"AccYear", "AccMonth", "AccCode", "BegBal", "MDebit", "MCredit", "EndBal"}, {}},
        {"tEtlVoucher", {"ID", "AccYear", "AccMonth", "AccCode", "VouchDate", "VouchType", "VouchNum", "Digest", "MoneyDebit", "MoneyCredit"}, {"OrgID"}},
    };
    return files;
}

struct Parsed {
    const LedgerFile* file = nullptr;
    QString path;
    QStringList columns;                // columns written (OrgID excluded)
    QVector<QVector<QVariant>> rows;
    QVector<int> lines;
};

class ImportError {
public:
    QString message;
};

[[noreturn]] void fail(const QString& path, int line, const QString& what)
{
    throw ImportError{line > 0 ? QStringLiteral("%1:%2: %3").arg(QFileInfo(path).fileName()).arg(line).arg(what)
                               : QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), what)};
}

Parsed parseFile(const QString& dir, const LedgerFile& file)
{
    Parsed p;
    p.file = &file;
    p.path = QDir(dir).filePath(file.table + QStringLiteral(".csv"));
    if (!QFileInfo::exists(p.path))
        fail(p.path, 0, QStringLiteral("the file is missing"));
    const CsvResult csv = ReadCsvFile(p.path);
    if (!csv.error.isEmpty())
        fail(p.path, csv.errorLine, csv.error);
    if (csv.records.isEmpty())
        fail(p.path, 1, QStringLiteral("no header line"));
    const TableDef* table = FindTable(file.table);
    const CsvRecord& header = csv.records.first();
    QVector<int> take; // field index per written column
    QVector<const Column*> cols;
    QSet<QString> seen;
    for (int i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields[i].trimmed();
        const auto match = [&](const QStringList& l) {
            for (const QString& n : l)
                if (n.compare(name, Qt::CaseInsensitive) == 0)
                    return n;
            return QString();
        };
        QString col = match(file.required);
        if (col.isEmpty()) {
            if (!match(file.optional).isEmpty())
                continue; // the organisation comes from the import target
            fail(p.path, header.line, QStringLiteral("unknown column \"%1\"").arg(name));
        }
        if (seen.contains(col))
            fail(p.path, header.line, QStringLiteral("column \"%1\" appears twice").arg(col));
        seen.insert(col);
        take << i;
        cols << table->column(col);
        p.columns << col;
    }
    for (const QString& r : file.required)
        if (!seen.contains(r))
            fail(p.path, header.line, QStringLiteral("the column \"%1\" is missing").arg(r));
    for (int r = 1; r < csv.records.size(); ++r) {
        const CsvRecord& rec = csv.records[r];
        if (rec.fields.size() != header.fields.size())
            fail(p.path, rec.line, QStringLiteral("%1 fields where the header has %2").arg(rec.fields.size()).arg(header.fields.size()));
        QVector<QVariant> row;
        for (int i = 0; i < take.size(); ++i) {
            QVariant v;
            QString err;
            if (!CsvFieldValue(*cols[i], rec.fields[take[i]], v, err))
                fail(p.path, rec.line, err);
            row << v;
        }
        p.rows << row;
        p.lines << rec.line;
    }
    return p;
}

int col(const Parsed& p, const char* name)
{
    return int(p.columns.indexOf(QString::fromLatin1(name)));
}

void validate(const Parsed& acc, const Parsed& bal, const Parsed& vou)
{
    QSet<QString> chart; // year|code
    const int aYear = col(acc, "AccYear"), aCode = col(acc, "AccCode"), aLevel = col(acc, "AccLevel");
    for (int i = 0; i < acc.rows.size(); ++i) {
        const auto& r = acc.rows[i];
        if (r[aYear].isNull())
            fail(acc.path, acc.lines[i], QStringLiteral("the year is empty"));
        if (r[aCode].toString().trimmed().isEmpty())
            fail(acc.path, acc.lines[i], QStringLiteral("the account code is empty"));
        if (r[aLevel].isNull() || r[aLevel].toInt() < 1)
            fail(acc.path, acc.lines[i], QStringLiteral("the account level must be 1 or more"));
        const QString key = r[aYear].toString() + QLatin1Char('|') + r[aCode].toString().trimmed();
        if (chart.contains(key))
            fail(acc.path, acc.lines[i], QStringLiteral("the account %1 appears twice in %2").arg(r[aCode].toString(), r[aYear].toString()));
        chart.insert(key);
    }
    for (const Parsed* p : {&bal, &vou}) {
        const int y = col(*p, "AccYear"), m = col(*p, "AccMonth"), c = col(*p, "AccCode");
        for (int i = 0; i < p->rows.size(); ++i) {
            const auto& r = p->rows[i];
            if (r[y].isNull() || r[m].isNull())
                fail(p->path, p->lines[i], QStringLiteral("the year or the month is empty"));
            const int month = r[m].toInt();
            if (month < 0 || month > 12)
                fail(p->path, p->lines[i], QStringLiteral("the month %1 is not between 0 and 12").arg(month));
            const QString key = r[y].toString() + QLatin1Char('|') + r[c].toString().trimmed();
            if (!chart.contains(key))
                fail(p->path, p->lines[i], QStringLiteral("the account %1 is not in the chart of accounts of %2").arg(r[c].toString(), r[y].toString()));
        }
    }
    // One balance per account and month: a second one would count twice.
    QSet<QString> months;
    const int y = col(bal, "AccYear"), m = col(bal, "AccMonth"), c = col(bal, "AccCode");
    for (int i = 0; i < bal.rows.size(); ++i) {
        const auto& r = bal.rows[i];
        const QString key = r[y].toString() + QLatin1Char('|') + r[m].toString() + QLatin1Char('|') + r[c].toString().trimmed();
        if (months.contains(key))
            fail(bal.path, bal.lines[i], QStringLiteral("the account %1 has a second balance for %2-%3").arg(r[c].toString(), r[y].toString(), r[m].toString()));
        months.insert(key);
    }
}

} // namespace

LedgerImportResult ImportLedger(int orgId, const QString& dir, const std::function<void(int, int)>& progress)
{
    LedgerImportResult result;
    Parsed acc, bal, vou;
    try {
        acc = parseFile(dir, ledgerFiles()[0]);
        bal = parseFile(dir, ledgerFiles()[1]);
        vou = parseFile(dir, ledgerFiles()[2]);
        validate(acc, bal, vou);
    } catch (const ImportError& e) {
        result.message = e.message;
        return result;
    }
    const int total = int(acc.rows.size() + bal.rows.size() + vou.rows.size());
    int done = 0;
    if (progress)
        progress(0, total);
    try {
        DmLease dm(QString::number(orgId));
        Connection& c = dm->ADOConnectionEq();
        Transaction tx(c);
        QSet<int> years;
        for (const Parsed* p : {&acc, &bal, &vou})
            for (const auto& r : p->rows)
                years.insert(r[col(*p, "AccYear")].toInt());
        for (int y : std::as_const(years)) {
            for (const QString& t : {QStringLiteral("tEtlVoucher"), QStringLiteral("tEtlBalance"), QStringLiteral("tEtlAccount")}) {
                Query& del = dm->ExecPub();
                del.Close();
                del.add(QStringLiteral("delete from %1 where AccYear = %2").arg(t).arg(y));
                if (t != QLatin1String("tEtlBalance"))
                    del.add(QStringLiteral(" and OrgID = %1").arg(orgId));
                del.ExecSQL();
            }
        }
        for (const Parsed* p : {&acc, &bal, &vou}) {
            QStringList names = p->columns;
            const bool withOrg = p->file->table != QLatin1String("tEtlBalance");
            if (withOrg)
                names.prepend(QStringLiteral("OrgID"));
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            QSqlQuery q(c.db());
            if (!q.prepare(QStringLiteral("insert into %1 (%2) values (%3)").arg(p->file->table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
                throw DbError(q.lastError().text());
            for (int i = 0; i < p->rows.size(); ++i) {
                int k = 0;
                if (withOrg)
                    q.bindValue(k++, orgId);
                for (const QVariant& v : p->rows[i])
                    q.bindValue(k++, v);
                if (!q.exec())
                    throw DbError(QStringLiteral("%1:%2: %3").arg(QFileInfo(p->path).fileName()).arg(p->lines[i]).arg(q.lastError().text()));
                if (progress && (++done % 200 == 0))
                    progress(done, total);
            }
        }
        tx.commit();
    } catch (const std::exception& e) {
        result.message = QString::fromStdString(e.what());
        return result;
    }
    if (progress)
        progress(total, total);
    result.ok = true;
    result.accounts = int(acc.rows.size());
    result.balances = int(bal.rows.size());
    result.vouchers = int(vou.rows.size());
    result.message = QStringLiteral("imported %1 accounts, %2 balances, %3 voucher lines").arg(result.accounts).arg(result.balances).arg(result.vouchers);
    return result;
}

} // namespace sds
