#pragma once
// Helpers of the sheet tests.
#include <QString>
#include <ostream>

// QString in GoogleTest messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Saving needs the computation engine; until it is part of the tree the
// tests of saving are skipped.
#if __has_include("engine/cellrules.h")
#define SDS_REQUIRE_ENGINE() static_cast<void>(0)
#else
#define SDS_REQUIRE_ENGINE() GTEST_SKIP() << "the computation engine is not built in yet"
#endif
