#include "host/svchub.h"

#include "host/hostlib.h"

namespace sds {

ISvcHub* GetSvcHub()
{
    static GetSvcHubFn fn = reinterpret_cast<GetSvcHubFn>(ResolveResidentFunction(QStringLiteral("SvcHub"), "GetSvcHub"));
    ISvcHub* hub = nullptr;
    if (fn)
        fn(hub);
    return hub;
}

} // namespace sds
