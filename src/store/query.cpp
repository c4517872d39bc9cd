#include "store/query.h"

#include "store/connection.h"
#include "store/dberror.h"
#include "store/dialect.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace sds {

namespace {

MemField fieldOf(const QSqlField& f)
{
    MemField m;
    m.name = f.name();
    const int t = f.metaType().id();
    m.type = t == QMetaType::UnknownType ? QMetaType::QString : QMetaType::Type(t);
    m.size = f.length() > 0 ? f.length() : 0;
    m.autoNumber = f.isAutoValue();
    m.largeObject = t == QMetaType::QByteArray;
    return m;
}

} // namespace

void Query::Close()
{
    rows_.close();
    clear();
}

void Query::bind(const QString& name, const QVariant& value)
{
    params_.push_back({name, value});
}

QString Query::prepared(QVector<QPair<QString, QVariant>>& binds) const
{
    if (!conn_)
        throw DbError(QStringLiteral("query without a connection"));
    binds = params_;
    return TranslateStatement(text(), conn_->engine());
}

void Query::Open()
{
    QVector<QPair<QString, QVariant>> binds;
    const QString sql = prepared(binds);
    QSqlQuery q(conn_->db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(q.lastError().text() + QStringLiteral("\n") + text());
    for (const auto& [name, value] : binds) {
        if (name.isEmpty())
            q.addBindValue(value);
        else
            q.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
    }
    if (!q.exec())
        throw DbError(q.lastError().text() + QStringLiteral("\n") + text());
    const QSqlRecord rec = q.record();
    QVector<MemField> fields;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i)
        fields.push_back(fieldOf(rec.field(i)));
    rows_.setFields(fields);
    const int n = rec.count();
    QVector<QVector<QVariant>> data;
    while (q.next()) {
        QVector<QVariant> r(n);
        for (int i = 0; i < n; ++i)
            r[i] = q.value(i);
        data.push_back(std::move(r));
    }
    rows_.loadRows(std::move(data));
    rows_.first();
    q.finish();
}

int Query::ExecSQL()
{
    QVector<QPair<QString, QVariant>> binds;
    const QString sql = prepared(binds);
    QSqlQuery q(conn_->db());
    if (!q.prepare(sql))
        throw DbError(q.lastError().text() + QStringLiteral("\n") + text());
    for (const auto& [name, value] : binds) {
        if (name.isEmpty())
            q.addBindValue(value);
        else
            q.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
    }
    if (!q.exec())
        throw DbError(q.lastError().text() + QStringLiteral("\n") + text());
    return q.numRowsAffected();
}

} // namespace sds
