#pragma once
// The wall clock of the system. Tests set it; the environment variable SDS_NOW
// (ISO 8601, "2024-02-29T10:00:00") fixes it for a whole process.
#include <QDate>
#include <QDateTime>

namespace sds::clock {

QDateTime now();
inline QDate today() { return now().date(); }
// Fixes the clock at `t` (an invalid value returns to the real clock).
void setNow(const QDateTime& t);

} // namespace sds::clock
