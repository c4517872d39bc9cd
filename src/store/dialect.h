#pragma once
// Translation of the stored statement dialect (Jet style: iif, multi-table
// UPDATE, & concatenation, True/False, [bracketed] names, "double-quoted"
// texts) into the SQL of the engine in use. Translations are cached by text.
// A statement the translator cannot handle throws DialectError naming the
// construct; it never runs half-translated.
#include "core/export.h"
#include "store/engine.h"

#include <QString>
#include <stdexcept>

namespace sds {

class SDS_SHARED_TYPE DialectError : public std::runtime_error {
public:
    explicit DialectError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Translates one statement (cached by text and engine; thread-safe).
QString TranslateStatement(const QString& statement, Engine engine);

} // namespace sds
