// Every stored statement of the shipped templates (edit-save actions, cell rules,
// the navigator's figure queries) is translated for both engines, and on SQLite it
// runs on a freshly created return and finds the rows it names: an UPDATE that
// changes nothing names a line, cell or middle item that does not exist.
#include "pgserver.h"
#include "store/connection.h"
#include "store/dialect.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/templates.h"
#include "testsupport.h"

#include <QSqlError>
#include <QSqlQuery>

#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace sds::test;

namespace {

class Db {
public:
    explicit Db(const QString& file)
    {
        EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db_), SQLITE_OK);
        exec("BEGIN");
    }
    ~Db()
    {
        exec("ROLLBACK");
        sqlite3_close(db_);
    }
    // Runs one statement; returns the rows changed (or read), -1 with `error` set on failure.
    int exec(const QString& sql, QString* error = nullptr)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(db_));
            return -1;
        }
        const int columns = sqlite3_column_count(st);
        int rows = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            ++rows;
        if (rc != SQLITE_DONE && error)
            *error = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return -1;
        return columns ? rows : sqlite3_changes(db_);
    }
    QVector<QStringList> rows(const QString& sql)
    {
        QVector<QStringList> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << r;
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

QString Bind(QString sql, const QString& rtns)
{
    sql.replace(QLatin1String("@RtnsID"), rtns, Qt::CaseInsensitive);
    sql.replace(QLatin1String("@Value"), QLatin1String("1234.5"), Qt::CaseInsensitive);
    return sql;
}

struct Stored {
    std::string where;
    QString sql;    // with the return and a value filled in
    bool select;    // a figure query: one row
};

// A fresh organisation with the shipped templates and an annual, a quarterly and
// a monthly return, and every stored statement bound to the return of its type.
class Returns {
public:
    Returns()
    {
        const int org = home_.addOrg(QStringLiteral("R01"), QStringLiteral("规则"), Templates());
        file_ = home_.file(QStringLiteral("data/org%1.sqlite").arg(org));
        const QString o = QString::number(org);
        annual_ = open({"return", "open", "--org", o, "--type", "1", "--year", "2012"});
        const QString quarter = open({"return", "open", "--org", o, "--type", "2", "--year", "2012", "--period", "3"});
        const QString month = open({"return", "open", "--org", o, "--type", "3", "--year", "2012", "--period", "5"});
        for (const auto& r : SqliteRows(file_, "select ActCode, SQLText from tSdsActionList where ActType='1'"))
            stored_.push_back({"action " + r[0].toString().toStdString(), Bind(r[1].toString(), annual_), false});
        for (const auto& r : SqliteRows(file_, "select E.ItemCode, E.CRow, E.CCol, E.ExecSqlText, I.RtnsTypeID from tSdsItemExecSQL E, "
                                               "tSdsItem I where I.ItemCode=E.ItemCode order by E.ItemCode, E.CRow, E.CCol, E.SQLNum")) {
            const int type = r[4].toInt();
            stored_.push_back({QStringLiteral("rule %1 %2:%3").arg(r[0].toString(), r[1].toString(), r[2].toString()).toStdString(),
                               Bind(r[3].toString(), type == 1 ? annual_ : type == 2 ? quarter : month), false});
        }
        for (const auto& r : SqliteRows(file_, "select IconItemCode, MItemSQLText from tSdsMItemShowSQL"))
            stored_.push_back({"figure " + r[0].toString().toStdString(), Bind(r[1].toString(), annual_), true});
    }
    static QString Templates() { return QDir(BinDir()).filePath(QStringLiteral("templates")); }
    const QString& file() const { return file_; }
    const std::vector<Stored>& stored() const { return stored_; }

private:
    QString open(const QStringList& args)
    {
        const CliResult r = RunCli(home_.path(), args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out.trimmed();
    }
    TempHome home_;
    QString file_;
    QString annual_;
    std::vector<Stored> stored_;
};

// The statement for `engine`; a statement the translator refuses is a failure.
bool Translate(const Stored& st, sds::Engine engine, QString& out)
{
    try {
        out = sds::TranslateStatement(st.sql, engine);
        return true;
    } catch (const sds::DbError& e) {
        ADD_FAILURE() << st.where << ": " << e.what();
        return false;
    }
}

} // namespace

TEST(StoredRules, TranslateAndFindTheirRowsOnSQLite)
{
    Returns returns;
    Db db(returns.file());
    for (const Stored& st : returns.stored()) {
        QString sqlite;
        if (!Translate(st, sds::Engine::SQLite, sqlite))
            continue;
        QString error;
        const int n = db.exec(sqlite, &error);
        EXPECT_GE(n, 0) << st.where << ": " << error.toStdString() << "\n" << sqlite.toStdString();
        if (st.select)
            EXPECT_EQ(n, 1) << st.where << ": a figure query returns one row";
        else
            EXPECT_GE(n, 1) << st.where << ": changes no row\n" << sqlite.toStdString();
    }
    EXPECT_GT(returns.stored().size(), 500u);
}

TEST(StoredRules, TranslateAndFindTheirRowsOnPostgreSQL)
{
    PgServer server;
    if (!server.available())
        GTEST_SKIP() << "no PostgreSQL server: " << server.reason().toStdString();
    Returns returns;
    sds::Connection c(QStringLiteral("templates_pg"), sds::Engine::PostgreSQL, server.createDatabase(QStringLiteral("sds_templates")));
    sds::CreateSchema(c, sds::OrgSchema());
    sds::LoadTemplates(c, Returns::Templates());
    // The returns as the store created them on SQLite, copied row by row.
    for (const sds::TableDef& t : sds::OrgSchema()) {
        if (t.kind != sds::TableDef::Kind::Return && t.name != QLatin1String("tSdsReturns"))
            continue;
        QStringList names, marks;
        for (const sds::Column& col : t.columns) {
            names << col.name;
            marks << QStringLiteral("?");
        }
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.name, names.join(','), marks.join(','))));
        for (const auto& row : SqliteRows(returns.file(), QStringLiteral("select %1 from %2").arg(names.join(','), t.name))) {
            for (int i = 0; i < row.size(); ++i)
                q.bindValue(i, row[i]);
            ASSERT_TRUE(q.exec()) << t.name.toStdString() << ": " << q.lastError().text().toStdString();
        }
    }
    for (const Stored& st : returns.stored()) {
        QString pg;
        if (!Translate(st, sds::Engine::PostgreSQL, pg))
            continue;
        QSqlQuery q(c.db());
        if (!q.exec(pg)) {
            ADD_FAILURE() << st.where << ": " << q.lastError().text().toStdString() << "\n" << pg.toStdString();
            continue;
        }
        if (st.select) {
            int n = 0;
            while (q.next())
                ++n;
            EXPECT_EQ(n, 1) << st.where;
        } else {
            EXPECT_GE(q.numRowsAffected(), 1) << st.where << ": changes no row\n" << pg.toStdString();
        }
    }
}
