#pragma once
// QString in GoogleTest messages, for the tests that compare texts.
#include <QString>
#include <ostream>

// QString in GoogleTest messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

