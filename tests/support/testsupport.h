#pragma once
// Helpers shared by the tests: a throwaway home folder, running sds-cli,
// the fixture folders, reading a database with the SQLite C API.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>
#include <memory>

namespace sds::test {

// The source tree's tests/fixtures/<name>.
QString FixturePath(const QString& name);
// The folder of the built programs and libraries.
QString BinDir();

// A fresh home folder for the life of the object (also set as SDS_HOME).
class TempHome {
public:
    TempHome();
    // A copy of the home folder `copyOf` (every file below it, as it is on
    // disk: its databases must have no connection open).
    explicit TempHome(const QString& copyOf);
    ~TempHome();
    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const;
    // Registers an organisation with the fixture templates (or `templates`)
    // through the store and puts it into the session; returns its id.
    int addOrg(const QString& code = QStringLiteral("T01"), const QString& name = QStringLiteral("测试企业"),
               const QString& templates = QString());

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
    // The stdout lines split by tabs (header first).
    QVector<QStringList> rows() const;
};

// Runs sds-cli with --home `home` and the arguments; extra environment "K=V".
CliResult RunCli(const QString& home, const QStringList& args, const QStringList& env = {});

// Reads rows straight from an SQLite file with the C API (an independent reader).
QVector<QVector<QVariant>> SqliteRows(const QString& file, const QString& sql);
// The single value of a one-row, one-column query (null when no row).
QVariant SqliteValue(const QString& file, const QString& sql);
// Runs a statement with the C API (for preparing a broken fixture).
void SqliteExec(const QString& file, const QString& sql);

} // namespace sds::test
