#include "host/home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace sds {

QString HomeDir()
{
    const QByteArray env = qgetenv("SDS_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env));
    return ProgramDir();
}

void SetHomeDir(const QString& dir)
{
    if (dir.trimmed().isEmpty())
        throw std::invalid_argument("the home folder needs a name");
    qputenv("SDS_HOME", QDir(dir).absolutePath().toLocal8Bit());
}

QString HomePath(const QString& relative)
{
    return QDir(HomeDir()).filePath(relative);
}

QString ProgramDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace sds
