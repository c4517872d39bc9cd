#include "store/query.h"

#include "store/connection.h"
#include "store/dberror.h"
#include "store/dialect.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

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

namespace {

// The statement `sql`, prepared: one the connection keeps, or `own`.
QSqlQuery& prepare(Connection& c, const QString& sql, bool forwardOnly, std::optional<QSqlQuery>& own, const QString& text)
{
    try {
        if (QSqlQuery* kept = c.keptStatement(sql, forwardOnly))
            return *kept;
    } catch (const DbError& e) {
        throw DbError(e.message() + QStringLiteral("\n") + text);
    }
    own.emplace(c.db());
    own->setForwardOnly(forwardOnly);
    if (!own->prepare(sql))
        throw DbError(own->lastError().text() + QStringLiteral("\n") + text);
    return *own;
}

void bindAll(QSqlQuery& q, const QVector<QPair<QString, QVariant>>& binds)
{
    int position = 0;
    for (const auto& [name, value] : binds) {
        if (name.isEmpty())
            q.bindValue(position++, value);
        else
            q.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
    }
}

} // namespace

void Query::Open()
{
    QVector<QPair<QString, QVariant>> binds;
    const QString sql = prepared(binds);
    std::optional<QSqlQuery> own;
    QSqlQuery& q = prepare(*conn_, sql, true, own, text());
    bindAll(q, binds);
    if (!q.exec()) {
        const QString message = q.lastError().text();
        q.finish();
        throw DbError(message + QStringLiteral("\n") + text());
    }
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
    std::optional<QSqlQuery> own;
    QSqlQuery& q = prepare(*conn_, sql, false, own, text());
    bindAll(q, binds);
    if (!q.exec()) {
        const QString message = q.lastError().text();
        q.finish();
        throw DbError(message + QStringLiteral("\n") + text());
    }
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

} // namespace sds
