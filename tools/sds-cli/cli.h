#pragma once
// The command framework of sds-cli. A command is registered by a static
// CliCommand object in its own file and receives the arguments after its name.
#include "core/memtable.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QCoreApplication;

namespace sds::cli {

// A usage error: exit 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A failure: exit 1 with the message.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& m) : std::runtime_error(m.toStdString()) {}
};

class Args {
public:
    explicit Args(QStringList args) : args_(std::move(args)) {}
    // --name VALUE
    std::optional<QString> option(const QString& name);
    QString required(const QString& name);
    int requiredInt(const QString& name);
    std::optional<int> intOption(const QString& name);
    // --name (no value)
    bool flag(const QString& name);
    // What is left once the options are taken; fails on unknown options.
    QStringList positional();
    void finish(); // fails when anything is left

private:
    QStringList args_;
};

// A command: its name (one or two words), its usage line, a one-line purpose
// for the list that `sds-cli help` prints, and its body.
struct CliCommand {
    using Fn = std::function<int(Args&, QTextStream& out)>;
    CliCommand(const QString& name, const QString& usage, const QString& purpose, Fn fn);
};

// A command that draws (a PDF, say) needs a GUI application object where the
// others take a core one; its file registers the factory of that object.
using AppFactory = std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)>;
struct CliAppFactory {
    CliAppFactory(const QString& commandName, AppFactory factory);
};

// Writes rows as TSV (tabs, line breaks and backslashes escaped).
void PrintRow(QTextStream& out, const QStringList& fields);
void PrintTable(QTextStream& out, const MemTable& table);
// A database value as printed: numbers in plain decimal, null as empty.
QString FieldText(const QVariant& v);

// Session set-up shared by the commands.
void UseOrganisation(int orgId);           // the organisation into the session
// And the return, as the start dialog sets it: return id, type, year, period,
// and the taxpayer's name and number ("SDSNSRMC", "SDSNSRSBH") from tSdsNsrxx.
void UseReturn(int orgId, int rtnsId);

} // namespace sds::cli
