#include "host/debuglog.h"

#include "core/clock.h"
#include "host/home.h"
#include "host/settings.h"

#include <QDir>
#include <QFile>
#include <atomic>

namespace sds {

namespace {
std::atomic<bool> g_debug{false};
}

bool IsDebugMode()
{
    return g_debug.load(std::memory_order_relaxed);
}

void SetDebugMode(bool on)
{
    g_debug = on;
}

void ReadDebugFlag()
{
    SetDebugMode(settings::DebugFlag());
}

void WriteDebugLog(const QString& text)
{
    const QDateTime now = clock::now();
    const QString name = QStringLiteral("log") + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
    QDir().mkpath(HomeDir());
    QFile f(HomePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QByteArray entry = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    entry += '\n';
    entry += text.toUtf8();
    entry += '\n';
    f.write(entry);
    f.close();
}

} // namespace sds
