// Every stored statement of the shipped templates (edit-save actions, cell rules,
// the navigator's figure queries) is translated for both engines, and on SQLite it
// runs on a freshly created return and finds the rows it names: an UPDATE that
// changes nothing names a line, cell or middle item that does not exist.
#include "store/dialect.h"
#include "store/engine.h"
#include "testsupport.h"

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

} // namespace

TEST(StoredRules, TranslateForBothEnginesAndFindTheirRows)
{
    TempHome home;
    const int org = home.addOrg(QStringLiteral("R01"), QStringLiteral("规则"), QDir(BinDir()).filePath(QStringLiteral("templates")));
    const QString file = home.file(QStringLiteral("data/org%1.sqlite").arg(org));
    CliResult a = RunCli(home.path(), {"return", "open", "--org", QString::number(org), "--type", "1", "--year", "2012"});
    CliResult q = RunCli(home.path(), {"return", "open", "--org", QString::number(org), "--type", "2", "--year", "2012", "--period", "3"});
    CliResult m = RunCli(home.path(), {"return", "open", "--org", QString::number(org), "--type", "3", "--year", "2012", "--period", "5"});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    ASSERT_EQ(q.exitCode, 0) << q.err.toStdString();
    ASSERT_EQ(m.exitCode, 0) << m.err.toStdString();
    const QString annual = a.out.trimmed(), quarter = q.out.trimmed(), month = m.out.trimmed();

    Db db(file);
    int checked = 0;
    auto run = [&](const QString& stored, const QString& rtns, const std::string& where, bool select) {
        const QString bound = Bind(stored, rtns);
        QString sqlite, pg;
        try {
            sqlite = sds::TranslateStatement(bound, sds::Engine::SQLite);
            pg = sds::TranslateStatement(bound, sds::Engine::PostgreSQL);
        } catch (const sds::DbError& e) {
            ADD_FAILURE() << where << ": " << e.what();
            return;
        }
        EXPECT_FALSE(pg.isEmpty()) << where;
        QString error;
        const int n = db.exec(sqlite, &error);
        EXPECT_GE(n, 0) << where << ": " << error.toStdString() << "\n" << sqlite.toStdString();
        if (select)
            EXPECT_EQ(n, 1) << where << ": a figure query returns one row";
        else
            EXPECT_GE(n, 1) << where << ": changes no row\n" << sqlite.toStdString();
        ++checked;
    };
    // Edit-save actions of the annual return.
    for (const QStringList& r : db.rows("select ActCode, SQLText from tSdsActionList where ActType='1'"))
        run(r[1], annual, "action " + r[0].toStdString(), false);
    // Cell rules, each on a return of its item's type.
    for (const QStringList& r : db.rows("select E.ItemCode, E.CRow, E.CCol, E.ExecSqlText, I.RtnsTypeID from tSdsItemExecSQL E, tSdsItem I "
                                        "where I.ItemCode=E.ItemCode order by E.ItemCode, E.CRow, E.CCol, E.SQLNum")) {
        const QString rtns = r[4] == "1" ? annual : r[4] == "2" ? quarter : month;
        run(r[3], rtns, QStringLiteral("rule %1 %2:%3").arg(r[0], r[1], r[2]).toStdString(), false);
    }
    // The navigator's figures.
    for (const QStringList& r : db.rows("select IconItemCode, MItemSQLText from tSdsMItemShowSQL"))
        run(r[1], annual, "figure " + r[0].toStdString(), true);
    EXPECT_GT(checked, 500);
}
