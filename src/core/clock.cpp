#include "core/clock.h"

#include <QtGlobal>
#include <atomic>
#include <mutex>

namespace sds::clock {

namespace {
std::mutex g_mutex;
QDateTime g_fixed;
}

QDateTime now()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_fixed.isValid())
            return g_fixed;
    }
    const QByteArray env = qgetenv("SDS_NOW");
    if (!env.isEmpty()) {
        QDateTime t = QDateTime::fromString(QString::fromLatin1(env), Qt::ISODate);
        if (t.isValid())
            return t;
    }
    return QDateTime::currentDateTime();
}

void setNow(const QDateTime& t)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_fixed = t;
}

} // namespace sds::clock
