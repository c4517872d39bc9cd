#include "sheet/itemform.h"

#include "sheet/itemedit.h"

#include <QLatin1Char>

namespace sds {

QString ListingFormCode(const QString& itemCode)
{
    return FormItemCode(itemCode.section(QLatin1Char('-'), 0, 1));
}

bool ShowsItemRows(const QString& itemCode)
{
    return !itemCode.startsWith(QLatin1String("04-")) && !itemCode.startsWith(QLatin1String("11-202"));
}

} // namespace sds
