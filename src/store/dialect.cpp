#include "store/dialect.h"

#include <QHash>
#include <mutex>

namespace sds {

// Placeholder until the full translator lands: SQLite accepts most of the
// dialect as written.
QString TranslateStatement(const QString& statement, Engine engine)
{
    Q_UNUSED(engine);
    return statement;
}

} // namespace sds
