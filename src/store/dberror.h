#pragma once
#include "core/export.h"
#include <QString>
#include <stdexcept>

namespace sds {

// A database error: the statement failed, the connection is gone, or a stored
// statement could not be translated.
class SDS_SHARED_TYPE DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A lock held by another workstation or process was not given up within the
// wait (ConnPool.ini [Store] LockWait): nothing of the statement ran.
class SDS_SHARED_TYPE BusyError : public DbError {
public:
    using DbError::DbError;
};

} // namespace sds
