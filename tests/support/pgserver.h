#pragma once
// A throwaway PostgreSQL 15 server for tests: initdb into a temporary folder,
// start on a free local port with fsync off, stop and remove on destruction.
// Runs the server programs as user postgres when the tests run as root.
#include <QString>
#include <QTemporaryDir>

namespace sds::test {

class PgServer {
public:
    // Starts the server; when the programs are missing or it does not come
    // up, available() is false and reason() says why. With a password, the
    // superuser postgres has it and connections over TCP must give it (the
    // local socket stays open without).
    explicit PgServer(const QString& password = QString());
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    bool available() const { return running_; }
    const QString& reason() const { return reason_; }
    int port() const { return port_; }

    // Creates an empty database; returns its Connection target
    // ("host=127.0.0.1 port=… dbname=… user=postgres"), empty on failure.
    // (On a server with a password it goes through the local socket.)
    QString createDatabase(const QString& name);
    QString target(const QString& database) const;

    // The folder of the server programs (SDS_PG_BIN, else Debian's).
    static QString binDir();

private:
    bool run(const QString& program, const QStringList& args, int timeoutMs = 60000);

    QTemporaryDir dir_;
    QString data_;
    int port_ = 0;
    bool running_ = false;
    bool asPostgres_ = false;
    bool password_ = false;
    QString reason_;
};

} // namespace sds::test
