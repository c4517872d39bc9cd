#include "testsupport.h"

#include "host/home.h"
#include "store/orgs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace sds::test {

QString FixturePath(const QString& name)
{
    return QDir(QString::fromLocal8Bit(qgetenv("SDS_SOURCE_DIR"))).filePath(QStringLiteral("tests/fixtures/") + name);
}

QString BinDir()
{
    const QByteArray env = qgetenv("SDS_BIN_DIR");
    return env.isEmpty() ? ProgramDir() : QString::fromLocal8Bit(env);
}

TempHome::TempHome()
    : previous_(qgetenv("SDS_HOME"))
{
    SetHomeDir(dir_.path());
    InitHome();
}

TempHome::TempHome(const QString& copyOf)
    : previous_(qgetenv("SDS_HOME"))
{
    const QDir from(copyOf);
    QDirIterator it(copyOf, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(dir_.path()).filePath(from.relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target))
            ADD_FAILURE() << "cannot copy " << source.toStdString();
    }
    SetHomeDir(dir_.path());
}

TempHome::~TempHome()
{
    if (previous_.isEmpty())
        qunsetenv("SDS_HOME");
    else
        qputenv("SDS_HOME", previous_);
}

QString TempHome::file(const QString& relative) const
{
    return QDir(dir_.path()).filePath(relative);
}

int TempHome::addOrg(const QString& code, const QString& name, const QString& templates)
{
    OrgInfo org;
    org.code = code;
    org.name = name;
    org.taxNo = QStringLiteral("91330200TEST") + code;
    const int id = AddOrganisation(org, templates.isEmpty() ? FixturePath(QStringLiteral("templates")) : templates);
    org.id = id;
    SetSessionOrganisation(org);
    return id;
}

QVector<QStringList> CliResult::rows() const
{
    QVector<QStringList> r;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        r << line.split(QLatin1Char('\t'));
    return r;
}

CliResult RunCli(const QString& home, const QStringList& args, const QStringList& env)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("SDS_HOME"));
    for (const QString& kv : env)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(e);
    p.start(QDir(BinDir()).filePath(QStringLiteral("sds-cli")), QStringList{QStringLiteral("--home"), home} + args);
    CliResult r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        r.err = QStringLiteral("sds-cli did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QVector<QVector<QVariant>> SqliteRows(const QString& file, const QString& sql)
{
    QVector<QVector<QVariant>> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file.toStdString();
        sqlite3_close(db);
        return out;
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql.toStdString();
        sqlite3_close(db);
        return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        QVector<QVariant> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: row << QVariant(qlonglong(sqlite3_column_int64(st, i))); break;
            case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(st, i)); break;
            case SQLITE_NULL: row << QVariant(); break;
            default: row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)))); break;
            }
        }
        out << row;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QVariant SqliteValue(const QString& file, const QString& sql)
{
    const auto rows = SqliteRows(file, sql);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

void SqliteExec(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_busy_timeout(db, 10000);
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        ADD_FAILURE() << (err ? err : "error") << " in " << sql.toStdString();
        sqlite3_free(err);
    }
    sqlite3_close(db);
}

} // namespace sds::test
