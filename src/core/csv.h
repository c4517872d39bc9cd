#pragma once
// Reading RFC 4180 CSV: fields separated by commas, fields in double quotes
// may hold commas, line breaks and doubled quotes; a completely empty line is
// skipped. The text is UTF-8 (a byte-order mark is skipped) or GB18030, the
// encoding of files that Chinese accounting software exports.
//
// CsvReader reads one record at a time from a device, so that a file of any
// size is read in a small, fixed amount of memory; ParseCsv reads a whole
// text at once. Both split at the byte level: the delimiters are ASCII, and in
// neither encoding does a byte of a multi-byte character fall into ASCII.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <string>
#include <vector>

class QIODevice;

namespace sds {

enum class TextEncoding { Utf8, Gb18030 };

// What is wrong with the CSV text.
enum class CsvFault {
    None,
    Unterminated,   // a quoted field runs to the end of the text
    TextAfterQuote, // something other than a comma or a line break follows a closing quote
    QuoteInField,   // a quote inside an unquoted field
    RecordTooLong,  // a record larger than CsvReader::kMaxRecordBytes
    ReadError,      // the device could not be read
};
// The fault in words, for logs and for the templates' messages.
QString CsvFaultText(CsvFault fault);

// UTF-8 when every byte sequence of the device's remaining content is valid
// UTF-8 (with or without a byte-order mark), GB18030 otherwise. Reads the
// device to its end and puts it back where it was.
TextEncoding DetectEncoding(QIODevice& device);
// Whether `bytes` is valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const char* bytes, qsizetype size);

class CsvReader {
public:
    // Largest record: a longer one (a quote that is never closed, a file
    // without line breaks) is a fault, not a reason to read the whole file.
    static constexpr qsizetype kMaxRecordBytes = 1 << 20;

    // Reads from the device's current position; a UTF-8 byte-order mark at
    // that point is skipped.
    explicit CsvReader(QIODevice& device);

    // The next record; false at the end of the text or at a fault.
    bool next();
    CsvFault fault() const { return fault_; }
    int faultLine() const { return faultLine_; }

    // The record read by next(): its fields as bytes (in the text's encoding,
    // quotes removed, doubled quotes made single), whether each was quoted,
    // and the line where it starts (1-based).
    int line() const { return recordLine_; }
    qsizetype fieldCount() const { return count_; }
    const std::string& field(qsizetype i) const { return fields_[size_t(i)]; }
    bool quoted(qsizetype i) const { return quoted_[size_t(i)]; }

private:
    bool fill();
    // Parses the record at pos_; -1 when the buffer ends before the record does.
    int parseRecord();

    QIODevice& device_;
    std::string buf_;
    size_t pos_ = 0;
    bool eof_ = false;
    bool started_ = false;
    int nextLine_ = 1;
    int recordLine_ = 0;
    std::vector<std::string> fields_;
    std::vector<bool> quoted_;
    qsizetype count_ = 0;
    CsvFault fault_ = CsvFault::None;
    int faultLine_ = 0;
};

// Turns the bytes of a field into UTF-8.
class CsvDecoder {
public:
    explicit CsvDecoder(TextEncoding encoding);
    ~CsvDecoder();
    CsvDecoder(const CsvDecoder&) = delete;
    CsvDecoder& operator=(const CsvDecoder&) = delete;
    TextEncoding encoding() const { return encoding_; }
    // The field in UTF-8: the bytes themselves for a UTF-8 text (whose
    // validity DetectEncoding established), a converted copy otherwise
    // (valid until the next call); null for bytes that do not decode.
    const std::string* utf8(const std::string& bytes);
    // The same as text; false for bytes that do not decode.
    bool text(const std::string& bytes, QString& out);

private:
    TextEncoding encoding_;
    void* iconv_ = nullptr;
    std::string scratch_;
};

struct CsvRecord {
    int line = 0; // line of the file where the record starts (1-based)
    QStringList fields;
    QVector<bool> quoted; // whether each field was written in quotes
};

struct CsvResult {
    QVector<CsvRecord> records;
    QString error; // empty when the text is well formed
    int errorLine = 0;
};

// Parses a whole UTF-8 text.
CsvResult ParseCsv(const QByteArray& utf8);
// Reads and parses a UTF-8 file; a missing file sets the error.
CsvResult ReadCsvFile(const QString& path);

// Writes one record, quoting fields that need it.
QString CsvLine(const QStringList& fields);

} // namespace sds
