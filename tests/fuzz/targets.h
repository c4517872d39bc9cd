#pragma once
// The fuzz targets: each takes arbitrary bytes and feeds them to one reader
// of outside text, checking what must hold for any input. libFuzzer drives
// them (fuzzer.cpp, built by scripts/fuzz); the corpus test replays the
// inputs kept under tests/fuzz/corpus/<target>/ on every test run.
#include "core/csv.h"
#include "core/money.h"
#include "core/textutil.h"
#include "store/dialect.h"
#include "workbook/cellref.h"

#include <QBuffer>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sds::fuzz {

inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A condition that must hold: abort, so that the fuzzer keeps the input.
inline void require(bool ok)
{
    if (!ok)
        std::abort();
}

// The stored-statement dialect: translated or refused with a DialectError.
inline int Dialect(const uint8_t* data, size_t size)
{
    const QString statement = text(data, size);
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        try {
            TranslateStatement(statement, e);
        } catch (const DialectError&) {
        }
    }
    return 0;
}

// CSV text as a whole and as a stream, in both encodings.
inline int Csv(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CsvResult whole = ParseCsv(bytes);
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    const TextEncoding encoding = DetectEncoding(in);
    require(in.pos() == 0);
    require((encoding == TextEncoding::Utf8) == IsValidUtf8(bytes.constData(), bytes.size()) ||
            bytes.startsWith("\xEF\xBB\xBF"));
    CsvReader reader(in);
    CsvDecoder decoder(encoding);
    int records = 0;
    while (reader.next()) {
        require(reader.line() >= 1);
        for (qsizetype i = 0; i < reader.fieldCount(); ++i) {
            QString field;
            decoder.text(reader.field(i), field);
        }
        ++records;
    }
    require(records == whole.records.size());
    require((reader.fault() == CsvFault::None) == whole.error.isEmpty());
    return 0;
}

// Amounts: what is accepted lies within the limit and reads back the same.
inline int Amount(const uint8_t* data, size_t size)
{
    const auto m = Money::parse(text(data, size));
    if (m) {
        require(Money::inRange(m->toDouble()));
        require(Money::parse(m->toGeneral()) == m);
        require(Money::fromDouble(m->toDouble()) == *m);
        m->toFixed();
        m->toGrouped(2);
    }
    if (size >= sizeof(double)) {
        double d;
        std::memcpy(&d, data, sizeof d);
        Money::fromDouble(d).toGeneral();
    }
    return 0;
}

// The stored lists of the sheet layout: no entry is empty or untrimmed.
inline int List(const uint8_t* data, size_t size)
{
    for (const QString& e : SplitList(text(data, size)))
        require(!e.isEmpty() && e == e.trimmed());
    return 0;
}

// Cell and range addresses: what parses lies on the sheet and writes back the same.
inline int CellAddress(const uint8_t* data, size_t size)
{
    const QString t = text(data, size);
    if (const auto c = ParseCellRef(t)) {
        require(c->row >= 1 && c->row <= kMaxSheetRows && c->col >= 1 && c->col <= kMaxSheetCols);
        require(ParseCellRef(CellRefText(c->row, c->col)) == c);
    }
    if (const auto r = ParseRangeRef(t))
        require(ParseRangeRef(RangeRefText(*r)) == r);
    ParseRangeList(t);
    ColumnNumber(t);
    return 0;
}

struct Target {
    const char* name; // its corpus folder
    int (*run)(const uint8_t*, size_t);
};
inline constexpr Target kTargets[] = {
    {"dialect", Dialect}, {"csv", Csv}, {"money", Amount}, {"list", List}, {"cellref", CellAddress},
};

} // namespace sds::fuzz
