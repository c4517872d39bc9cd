#pragma once
// Helpers of the sheet tests.
#include <QString>
#include <ostream>

// QString in GoogleTest messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

