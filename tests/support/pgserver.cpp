#include "pgserver.h"

#include "store/connection.h"
#include "store/dberror.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sds::test {

namespace {

// A local TCP port nobody listens on right now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

int connectionCounter = 0;

} // namespace

QString PgServer::binDir()
{
    const QByteArray env = qgetenv("SDS_PG_BIN");
    return env.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : QString::fromLocal8Bit(env);
}

bool PgServer::run(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString exe = QDir(binDir()).filePath(program);
    if (asPostgres_)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), exe} + args);
    else
        p.start(exe, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        reason_ = program + QStringLiteral(" did not finish");
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        reason_ = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }
    return true;
}

PgServer::PgServer(const QString& password)
    : password_(!password.isEmpty())
{
    if (!QFile::exists(QDir(binDir()).filePath(QStringLiteral("pg_ctl")))) {
        reason_ = QStringLiteral("no PostgreSQL programs in ") + binDir();
        return;
    }
    if (!dir_.isValid()) {
        reason_ = QStringLiteral("no temporary folder");
        return;
    }
    // The server refuses to run as root: hand the folder to postgres.
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam("postgres");
        if (!pw) {
            reason_ = QStringLiteral("running as root and there is no user postgres");
            return;
        }
        if (::chown(QFile::encodeName(dir_.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            reason_ = QStringLiteral("cannot hand the folder to postgres");
            return;
        }
        asPostgres_ = true;
    }
    data_ = dir_.filePath(QStringLiteral("data"));
    QStringList init{QStringLiteral("-D"), data_, QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"),
                     QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")};
    if (password_) {
        const QString pwfile = dir_.filePath(QStringLiteral("pw"));
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly) || f.write(password.toUtf8() + '\n') < 0) {
            reason_ = QStringLiteral("cannot write the password file");
            return;
        }
        f.close();
        if (asPostgres_) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw || ::chown(QFile::encodeName(pwfile).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                reason_ = QStringLiteral("cannot hand the password file to postgres");
                return;
            }
        }
        init << QStringLiteral("--auth-local=trust") << QStringLiteral("--auth-host=scram-sha-256") << QStringLiteral("--pwfile=") + pwfile;
    } else {
        init << QStringLiteral("-A") << QStringLiteral("trust");
    }
    if (!run(QStringLiteral("initdb"), init))
        return;
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
        port_ = freePort();
        if (port_ == 0) {
            reason_ = QStringLiteral("no free port");
            return;
        }
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                               "-c synchronous_commit=off -c full_page_writes=off -c client_min_messages=warning")
                                     .arg(port_)
                                     .arg(dir_.path());
        running_ = run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-w"), QStringLiteral("-l"),
                                                  dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
                                                  options, QStringLiteral("start")});
    }
}

PgServer::~PgServer()
{
    if (running_)
        run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("immediate"),
                                       QStringLiteral("-w"), QStringLiteral("stop")});
}

QString PgServer::target(const QString& database) const
{
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=postgres").arg(port_).arg(database);
}

QString PgServer::createDatabase(const QString& name)
{
    if (!running_)
        return QString();
    try {
        const QString admin = password_ ? QStringLiteral("host=%1 port=%2 dbname=postgres user=postgres").arg(dir_.path()).arg(port_)
                                        : target(QStringLiteral("postgres"));
        Connection c(QStringLiteral("pgserver_admin_%1").arg(++connectionCounter), Engine::PostgreSQL, admin);
        c.execRaw(QStringLiteral("CREATE DATABASE %1").arg(name));
    } catch (const DbError& e) {
        reason_ = e.message();
        return QString();
    }
    return target(name);
}

} // namespace sds::test
