#pragma once
// Failures the user reads. A UserError carries a message written for the
// user: Chinese, saying what happened and what to do next; screens and
// sds-cli show it as it stands. Any other exception's text is technical
// (SQL, driver errors, paths): it goes to the debug log, and the user sees
// a message of the screen's own instead (UserMessage).
#include "core/export.h"

#include <QString>
#include <stdexcept>

namespace sds {

class SDS_SHARED_TYPE UserError : public std::runtime_error {
public:
    explicit UserError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The text to show for `e`: a UserError's own message; for anything else
// `otherwise`, with e's text written to the debug log after `context`.
QString UserMessage(const std::exception& e, const QString& otherwise, const QString& context = QString());

} // namespace sds
