#include "store/query.h"

#include "store/connection.h"
#include "store/dberror.h"
#include "store/dialect.h"
#include "store/schema.h"

#include <QDateTime>
#include <QRegularExpression>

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

// PostgreSQL folds the names of a result to lower case. The store gives them
// back as the statement (or else the schema) spells them, so that a result
// reads the same on both engines: "OrgID", not "orgid".
class NameSpelling {
public:
    explicit NameSpelling(const QString& statement)
    {
        static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
        for (auto it = word.globalMatch(statement); it.hasNext();) {
            const QString w = it.next().captured();
            if (w != w.toLower() && !own_.contains(w.toLower()))
                own_.insert(w.toLower(), w);
        }
    }
    QString operator()(const QString& name) const
    {
        if (name != name.toLower())
            return name;
        if (const auto it = own_.constFind(name); it != own_.constEnd())
            return *it;
        return schemaSpelling().value(name, name);
    }

private:
    static const QHash<QString, QString>& schemaSpelling()
    {
        static const QHash<QString, QString> names = [] {
            QHash<QString, QString> h;
            for (const auto* schema : {&OrgSchema(), &SystemSchema()})
                for (const TableDef& t : *schema)
                    for (const Column& c : t.columns)
                        h.insert(c.name.toLower(), c.name);
            return h;
        }();
        return names;
    }
    QHash<QString, QString> own_;
};

// Date-times as SQLite keeps them ("2024-05-31 09:30:00"), whichever engine
// read them.
QVariant storedForm(const QVariant& v)
{
    if (v.isNull())
        return v;
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v;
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
    const QString sql = TranslateStatement(statement, conn_->engine());
    conn_->flushPending();
    if (conn_->engine() == Engine::PostgreSQL && params_.isEmpty()) {
        // A statement without parameters goes to the server as it stands:
        // preparing it would cost two more round trips, and most of the
        // calculations' statements run once, their values written into the text.
        own.emplace(conn_->db());
        own->setForwardOnly(forwardOnly);
        if (!own->exec(sql)) {
            const QSqlError error = own->lastError();
            own->finish();
            ThrowStatementError(error, statement);
        }
        return *own;
    }
    QSqlQuery& q = prepare(*conn_, sql, forwardOnly, own, statement);
    bindAll(q, params_);
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        q.finish();
        ThrowStatementError(error, statement);
    }
    return q;
}

void Query::Open()
{
    std::optional<QSqlQuery> own;
    QSqlQuery& q = run(true, own);
    const QSqlRecord rec = q.record();
    const bool server = conn_->engine() == Engine::PostgreSQL;
    QVector<MemField> fields;
    fields.reserve(rec.count());
    std::optional<NameSpelling> spelling;
    if (server)
        spelling.emplace(text());
    bool dates = false;
    for (int i = 0; i < rec.count(); ++i) {
        MemField f = fieldOf(rec.field(i));
        if (server) {
            f.name = (*spelling)(f.name);
            if (f.type == QMetaType::QDateTime || f.type == QMetaType::QDate) {
                f.type = QMetaType::QString;
                dates = true;
            }
        }
        fields.push_back(f);
    }
    rows_.setFields(fields);
    const int n = rec.count();
    QVector<QVector<QVariant>> data;
    while (q.next()) {
        QVector<QVariant> r(n);
        for (int i = 0; i < n; ++i)
            r[i] = dates ? storedForm(q.value(i)) : q.value(i);
        data.push_back(std::move(r));
    }
    rows_.loadRows(std::move(data));
    rows_.first();
    q.finish();
}

int Query::ExecSQL()
{
    // On PostgreSQL a statement without parameters travels with the
    // savepoint commands that wait: one round trip for a whole unit.
    if (conn_ && conn_->engine() == Engine::PostgreSQL && params_.isEmpty()) {
        const QString statement = text();
        return conn_->execCounted(TranslateStatement(statement, Engine::PostgreSQL), statement);
    }
    std::optional<QSqlQuery> own;
    QSqlQuery& q = run(false, own);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

} // namespace sds
