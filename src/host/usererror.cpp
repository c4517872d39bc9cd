#include "host/usererror.h"

#include "host/debuglog.h"

namespace sds {

QString UserMessage(const std::exception& e, const QString& otherwise, const QString& context)
{
    if (const auto* u = dynamic_cast<const UserError*>(&e))
        return u->message();
    const QString detail = QString::fromUtf8(e.what());
    DebugLog(context.isEmpty() ? detail : context + QStringLiteral(": ") + detail);
    return otherwise;
}

} // namespace sds
