#include "store/dialect.h"

#include "store/dialect_ast.h"
#include "store/dialect_emitter.h"

#include <QHash>
#include <mutex>
#include <shared_mutex>

namespace sds {

namespace {

// A translation or the reason there is none.
struct Translation {
    QString sql;
    QString error;
};

constexpr int kCacheLimit = 4096;

struct Cache {
    std::shared_mutex mutex;
    QHash<QString, Translation> entries[2];
};

Cache& cache()
{
    static Cache c;
    return c;
}

Translation translate(const QString& statement, Engine engine)
{
    try {
        dialect::Statement st;
        dialect::Parse(statement, st);
        return {dialect::Emit(st, engine), QString()};
    } catch (const DialectError& e) {
        QString shown = statement.simplified();
        if (shown.size() > 300)
            shown = shown.left(300) + QStringLiteral(" …");
        return {QString(), QStringLiteral("cannot translate statement: %1\n%2").arg(e.message(), shown)};
    }
}

} // namespace

QString TranslateStatement(const QString& statement, Engine engine)
{
    if (statement.trimmed().isEmpty())
        return statement;
    Cache& c = cache();
    auto& map = c.entries[engine == Engine::PostgreSQL ? 1 : 0];
    {
        std::shared_lock lock(c.mutex);
        const auto it = map.constFind(statement);
        if (it != map.constEnd()) {
            if (!it->error.isEmpty())
                throw DialectError(it->error);
            return it->sql;
        }
    }
    Translation t = translate(statement, engine);
    {
        std::unique_lock lock(c.mutex);
        if (map.size() >= kCacheLimit)
            map.clear();
        map.insert(statement, t);
    }
    if (!t.error.isEmpty())
        throw DialectError(t.error);
    return t.sql;
}

int TranslationCacheSize()
{
    Cache& c = cache();
    std::shared_lock lock(c.mutex);
    return int(c.entries[0].size() + c.entries[1].size());
}

void ClearTranslationCache()
{
    Cache& c = cache();
    std::unique_lock lock(c.mutex);
    c.entries[0].clear();
    c.entries[1].clear();
}

} // namespace sds
