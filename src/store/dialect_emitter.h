#pragma once
// Writes a parsed statement out as the SQL of one engine. Internal to the
// translator.
#include "store/dialect_ast.h"
#include "store/engine.h"

#include <QString>

namespace sds::dialect {

// Throws DialectError for what cannot be written for the engine.
QString Emit(const Statement& statement, Engine engine);

} // namespace sds::dialect
