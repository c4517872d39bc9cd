#pragma once
// Translation of the stored statement dialect (Jet style: iif, multi-table
// UPDATE, & concatenation, True/False, [bracketed] names, "double-quoted"
// texts) into the SQL of the engine in use. Translations are cached by text.
// A statement the translator cannot handle throws DialectError naming the
// construct; it never runs half-translated.
//
// Taken: SELECT [DISTINCT] … FROM (tables, subqueries, [INNER|LEFT|RIGHT|
// FULL|CROSS] JOIN … ON) WHERE … GROUP BY … HAVING … UNION [ALL] … ORDER BY …
// LIMIT … OFFSET; INSERT INTO … VALUES (…)[, (…)] | SELECT (FROM optional);
// UPDATE t [A][, u B …| INNER JOIN …] SET [A.]x = … WHERE … (one table
// updated: the one the set list names); DELETE [*|A.*] FROM t [A] WHERE ….
// Expressions: + - * / Mod % & || = <> != < > <= >= And Or Not, Is [Not]
// Null, [Not] Between, [Not] In (list | SELECT), [Not] Like, Exists (SELECT),
// CASE, CAST, True/False, ?, :name. Functions: iif, Nz, IsNull, count, sum,
// avg, min, max (two or more arguments: the smallest/largest), abs,
// coalesce, ifnull, nullif, len/length, mid/substr, left, right, trim, ltrim,
// rtrim, ucase/upper, lcase/lower, instr, replace, int, fix, round (halves
// away from zero), val, cstr, cdbl, ccur. Anything else is refused.
// On PostgreSQL an UPDATE that looks up six rows or more of one table, each
// by literal keys, reads them in one scan instead (the same result).
#include "core/export.h"
#include "store/dberror.h"
#include "store/engine.h"

#include <QString>

namespace sds {

// A statement that cannot be translated. It is a DbError, so everything that
// traps failing statements traps it too.
class SDS_SHARED_TYPE DialectError : public DbError {
public:
    explicit DialectError(const QString& message) : DbError(message) {}
};

// Translates one statement (cached by text and engine; thread-safe). Bound
// parameters (?, :name) and the text inside literals pass through; the
// placeholders of stored statements ("@RtnsID" …) must have been replaced.
QString TranslateStatement(const QString& statement, Engine engine);

// The number of cached translations of both engines, and emptying the cache
// (the cache empties itself when it grows past a few thousand entries).
int TranslationCacheSize();
void ClearTranslationCache();

} // namespace sds
