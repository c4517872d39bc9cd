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

QSqlQuery& Query::run(bool forwardOnly, std::optional<QSqlQuery>& own) const
{
    if (!conn_)
        throw DbError(QStringLiteral("query without a connection"));
    const QString statement = text();
    QSqlQuery& q = prepare(*conn_, TranslateStatement(statement, conn_->engine()), forwardOnly, own, statement);
    bindAll(q, params_);
    if (!q.exec()) {
        const QString message = q.lastError().text();
        q.finish();
        throw DbError(message + QStringLiteral("\n") + statement);
    }
    return q;
}

void Query::Open()
{
    std::optional<QSqlQuery> own;
    QSqlQuery& q = run(true, own);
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
    std::optional<QSqlQuery> own;
    QSqlQuery& q = run(false, own);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

} // namespace sds
