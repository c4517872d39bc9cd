#include "core/csv.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace sds {

namespace {

constexpr qint64 kChunk = 1 << 20;

// The length of the complete, valid UTF-8 sequences at the start of
// [s, s + n): stops before an incomplete sequence at the end (which more
// bytes may complete); `bad` is set at an invalid one.
size_t validUtf8Prefix(const unsigned char* s, size_t n, bool& bad)
{
    size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, s + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned lo = 0x80, hi = 0xBF; // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // no overlong forms
            if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F; // nothing beyond U+10FFFF
        } else {
            bad = true;
            return i;
        }
        for (size_t k = 1; k < len; ++k) {
            if (i + k >= n)
                return i; // incomplete: more bytes may follow
            const unsigned b = s[i + k];
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) {
                bad = true;
                return i;
            }
        }
        i += len;
    }
    return i;
}

} // namespace

QString CsvFaultText(CsvFault fault)
{
    switch (fault) {
    case CsvFault::None: return QString();
    case CsvFault::Unterminated: return QStringLiteral("unterminated quoted field");
    case CsvFault::TextAfterQuote: return QStringLiteral("text after a closing quote");
    case CsvFault::QuoteInField: return QStringLiteral("a quote inside an unquoted field");
    case CsvFault::RecordTooLong: return QStringLiteral("a record longer than %1 bytes").arg(CsvReader::kMaxRecordBytes);
    case CsvFault::ReadError: return QStringLiteral("the file cannot be read");
    }
    return QString();
}

bool IsValidUtf8(const char* bytes, qsizetype size)
{
    bool bad = false;
    return validUtf8Prefix(reinterpret_cast<const unsigned char*>(bytes), size_t(size), bad) == size_t(size) && !bad;
}

TextEncoding DetectEncoding(QIODevice& device)
{
    const qint64 start = device.pos();
    std::string buf;
    TextEncoding result = TextEncoding::Utf8;
    for (;;) {
        const size_t kept = buf.size();
        buf.resize(kept + size_t(kChunk));
        const qint64 got = device.read(buf.data() + kept, kChunk);
        buf.resize(kept + size_t(std::max<qint64>(got, 0)));
        const bool end = got <= 0;
        bool bad = false;
        const size_t ok = validUtf8Prefix(reinterpret_cast<const unsigned char*>(buf.data()), buf.size(), bad);
        if (bad || (end && ok != buf.size())) {
            result = TextEncoding::Gb18030;
            break;
        }
        if (end)
            break;
        buf.erase(0, ok);
    }
    device.seek(start);
    return result;
}

CsvReader::CsvReader(QIODevice& device) : device_(device) {}

bool CsvReader::fill()
{
    buf_.erase(0, pos_);
    pos_ = 0;
    const size_t kept = buf_.size();
    buf_.resize(kept + size_t(kChunk));
    const qint64 got = device_.read(buf_.data() + kept, kChunk);
    if (got < 0) {
        buf_.resize(kept);
        fault_ = CsvFault::ReadError;
        faultLine_ = nextLine_;
        return false;
    }
    buf_.resize(kept + size_t(got));
    if (got == 0)
        eof_ = true;
    return true;
}

bool CsvReader::next()
{
    if (fault_ != CsvFault::None)
        return false;
    if (!started_) {
        started_ = true;
        // Enough bytes to see the byte-order mark.
        while (!eof_ && buf_.size() < 3)
            if (!fill())
                return false;
        if (buf_.compare(0, 3, "\xEF\xBB\xBF") == 0)
            pos_ = 3;
    }
    for (;;) {
        if (pos_ >= buf_.size()) {
            if (eof_)
                return false;
            if (!fill())
                return false;
            continue;
        }
        const int r = parseRecord();
        if (r > 0)
            return true;
        if (r == 0)
            continue;
        if (fault_ != CsvFault::None)
            return false;
        // The record goes on beyond the bytes read so far.
        if (buf_.size() - pos_ > size_t(kMaxRecordBytes)) {
            fault_ = CsvFault::RecordTooLong;
            faultLine_ = nextLine_;
            return false;
        }
        if (!fill())
            return false;
    }
}

int CsvReader::parseRecord()
{
    const char* b = buf_.data();
    const size_t n = buf_.size();
    size_t i = pos_;
    int line = nextLine_;
    auto fault = [&](CsvFault f, int at) {
        fault_ = f;
        faultLine_ = at;
        return -1;
    };
    // A completely empty line.
    if (b[i] == '\n' || b[i] == '\r') {
        if (b[i] == '\n') {
            pos_ = i + 1;
            ++nextLine_;
            return 0;
        }
        if (i + 1 >= n && !eof_)
            return -1;
        if (i + 1 < n && b[i + 1] == '\n') {
            pos_ = i + 2;
            ++nextLine_;
            return 0;
        }
    }
    count_ = 0;
    for (;;) {
        if (size_t(count_) >= fields_.size()) {
            fields_.emplace_back();
            quoted_.push_back(false);
        }
        std::string& f = fields_[size_t(count_)];
        f.clear();
        bool quoted = false;
        if (i < n && b[i] == '"') {
            quoted = true;
            ++i;
            for (;;) {
                if (i >= n)
                    return eof_ ? fault(CsvFault::Unterminated, nextLine_) : -1;
                const void* q = std::memchr(b + i, '"', n - i);
                const size_t end = q ? size_t(static_cast<const char*>(q) - b) : n;
                line += int(std::count(b + i, b + end, '\n'));
                f.append(b + i, end - i);
                i = end;
                if (i >= n)
                    continue; // to the check above
                if (i + 1 >= n && !eof_)
                    return -1;
                if (i + 1 < n && b[i + 1] == '"') {
                    f += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            if (i < n && b[i] != ',' && b[i] != '\n' && b[i] != '\r')
                return fault(CsvFault::TextAfterQuote, line);
        } else {
            const size_t start = i;
            while (i < n && b[i] != ',' && b[i] != '\n' && b[i] != '\r' && b[i] != '"')
                ++i;
            if (i < n && b[i] == '"')
                return fault(CsvFault::QuoteInField, line);
            if (i >= n && !eof_)
                return -1;
            f.assign(b + start, i - start);
        }
        quoted_[size_t(count_)] = quoted;
        ++count_;
        if (i < n && b[i] == ',') {
            ++i;
            continue;
        }
        // The end of the record.
        if (i < n && b[i] == '\r') {
            ++i;
            if (i >= n && !eof_)
                return -1;
        }
        if (i < n && b[i] == '\n')
            ++i;
        recordLine_ = nextLine_;
        nextLine_ = line + 1;
        pos_ = i;
        return 1;
    }
}

CsvDecoder::CsvDecoder(TextEncoding encoding) : encoding_(encoding)
{
    if (encoding_ == TextEncoding::Gb18030) {
        iconv_t cd = iconv_open("UTF-8", "GB18030");
        iconv_ = cd == iconv_t(-1) ? nullptr : cd;
    }
}

CsvDecoder::~CsvDecoder()
{
    if (iconv_)
        iconv_close(iconv_t(iconv_));
}

const std::string* CsvDecoder::utf8(const std::string& bytes)
{
    if (encoding_ == TextEncoding::Utf8)
        return &bytes;
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }))
        return &bytes; // ASCII is the same in both
    if (!iconv_)
        return nullptr;
    iconv(iconv_t(iconv_), nullptr, nullptr, nullptr, nullptr);
    // A GB18030 character of two or four bytes is at most four bytes of UTF-8.
    scratch_.resize(bytes.size() * 2 + 4);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* out = scratch_.data();
    size_t outLeft = scratch_.size();
    if (iconv(iconv_t(iconv_), &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0)
        return nullptr;
    scratch_.resize(scratch_.size() - outLeft);
    return &scratch_;
}

bool CsvDecoder::text(const std::string& bytes, QString& out)
{
    const std::string* u = utf8(bytes);
    if (!u)
        return false;
    out = QString::fromUtf8(u->data(), qsizetype(u->size()));
    return true;
}

CsvResult ParseCsv(const QByteArray& utf8)
{
    CsvResult r;
    QByteArray copy = utf8;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    CsvReader reader(in);
    while (reader.next()) {
        CsvRecord rec;
        rec.line = reader.line();
        for (qsizetype i = 0; i < reader.fieldCount(); ++i) {
            const std::string& f = reader.field(i);
            rec.fields << QString::fromUtf8(f.data(), qsizetype(f.size()));
            rec.quoted << reader.quoted(i);
        }
        r.records.push_back(std::move(rec));
    }
    if (reader.fault() != CsvFault::None) {
        r.error = CsvFaultText(reader.fault());
        r.errorLine = reader.faultLine();
    }
    return r;
}

CsvResult ReadCsvFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        CsvResult r;
        r.error = QStringLiteral("cannot read the file: %1").arg(f.errorString());
        return r;
    }
    return ParseCsv(f.readAll());
}

QString CsvLine(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields) {
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'))) {
            QString q = f;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << f;
        }
    }
    return out.join(QLatin1Char(','));
}

} // namespace sds
