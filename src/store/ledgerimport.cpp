#include "store/ledgerimport.h"

#include "core/csv.h"
#include "core/money.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "store/bulkinsert.h"
#include "store/connection.h"
#include "store/query.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace sds {

namespace {

// What a column holds, and so how its text is checked.
enum class Kind { Year, Month, Level, Id, Code, Name, Date, Amount };

struct FieldDef {
    const char* column;
    Kind kind;
    bool required; // an empty field is refused
};

struct LedgerFile {
    const char* table;
    std::vector<FieldDef> fields;
    bool withOrg; // the table has OrgID, written from the import target (a column of that name is ignored)
};

// The three files, in the order they are read.
const std::vector<LedgerFile>& ledgerFiles()
{
    static const std::vector<LedgerFile> files{
        {"tEtlAccount",
         {{"AccYear", Kind::Year, true}, {"AccCode", Kind::Code, true}, {"AccName", Kind::Name, false},
          {"AccLevel", Kind::Level, true}, {"AccCodeStd", Kind::Code, false}, {"PreAccCode", Kind::Code, false}},
         true},
        {"tEtlBalance",
         {{"AccYear", Kind::Year, true}, {"AccMonth", Kind::Month, true}, {"AccCode", Kind::Code, true},
          {"BegBal", Kind::Amount, false}, {"MDebit", Kind::Amount, false}, {"MCredit", Kind::Amount, false},
          {"EndBal", Kind::Amount, false}},
         false},
        {"tEtlVoucher",
         {{"ID", Kind::Id, false}, {"AccYear", Kind::Year, true}, {"AccMonth", Kind::Month, true},
          {"AccCode", Kind::Code, true}, {"VouchDate", Kind::Date, false}, {"VouchType", Kind::Code, false},
          {"VouchNum", Kind::Code, false}, {"Digest", Kind::Name, false}, {"MoneyDebit", Kind::Amount, false},
          {"MoneyCredit", Kind::Amount, false}},
         true},
    };
    return files;
}

// The ranges of the whole numbers.
struct Range {
    qint64 lo, hi;
    const char* what;
};
Range rangeOf(Kind k)
{
    switch (k) {
    case Kind::Year: return {1900, 2100, "1900 到 2100 之间的年度"};
    case Kind::Month: return {0, 12, "0 到 12 之间的月份"};
    case Kind::Level: return {1, 9, "1 到 9 之间的级次"};
    default: return {0, 2147483647, "0 到 2147483647 之间的整数"};
    }
}

// A refusal: its message is for the user.
struct ImportError {
    QString message;
};

[[noreturn]] void refuse(const QString& message)
{
    throw ImportError{message};
}

const QString kFixIt = QStringLiteral("，请改正该文件后重新导入。");

QString shown(const std::string& bytes)
{
    QString t = QString::fromUtf8(bytes.data(), qsizetype(std::min<size_t>(bytes.size(), 40)));
    for (QChar& c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return t;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// [b, e) without the spaces around it.
void trim(const char*& b, const char*& e)
{
    while (b < e && isSpace(*b))
        ++b;
    while (e > b && isSpace(e[-1]))
        --e;
}

bool blank(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), isSpace);
}

// A whole number of at most 18 digits with an optional sign; false for anything else.
bool wholeNumber(const std::string& s, qint64& out)
{
    const char* b = s.data();
    const char* e = b + s.size();
    trim(b, e);
    bool neg = false;
    if (b < e && (*b == '-' || *b == '+'))
        neg = *b++ == '-';
    if (b == e || e - b > 18)
        return false;
    qint64 v = 0;
    for (; b < e; ++b) {
        if (*b < '0' || *b > '9')
            return false;
        v = v * 10 + (*b - '0');
    }
    out = neg ? -v : v;
    return true;
}

// An amount: plain decimals are read here, anything else as Money::parse reads it.
std::optional<Money> amountOf(const std::string& s)
{
    const char* b = s.data();
    const char* e = b + s.size();
    trim(b, e);
    const char* p = b;
    const bool neg = p < e && *p == '-';
    if (neg)
        ++p;
    qint64 whole = 0;
    int wholeDigits = 0;
    bool significant = false;
    for (; p < e && *p >= '0' && *p <= '9'; ++p) {
        whole = whole * 10 + (*p - '0');
        significant = significant || *p != '0';
        wholeDigits += significant ? 1 : 0;
        if (wholeDigits > Money::kMaxWholeDigits)
            return std::nullopt;
    }
    const bool plain = p > b + (neg ? 1 : 0) && wholeDigits + 4 <= Money::kSignificantDigits;
    if (plain) {
        qint64 frac = 0;
        int decimals = 0;
        bool ok = true;
        if (p < e && *p == '.') {
            for (++p; p < e && ok; ++p, ++decimals) {
                ok = *p >= '0' && *p <= '9' && decimals < 4;
                frac = frac * 10 + (*p - '0');
            }
        }
        if (ok && p == e) {
            for (; decimals < 4; ++decimals)
                frac *= 10;
            const qint64 raw = whole * Money::Scale + frac;
            return Money::fromRaw(neg ? -raw : raw);
        }
    }
    return Money::parse(QString::fromUtf8(s.data(), qsizetype(s.size())));
}

// A calendar date "yyyy-M-d", "yyyy/M/d" or "yyyyMMdd", optionally followed
// by a time "h:mm[:ss[.zzz]]" after a space or "T".
bool validDate(const std::string& s)
{
    const QString t = QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed();
    QString datePart = t.section(QRegularExpression(QStringLiteral("[ T]")), 0, 0);
    const QString timePart = t.mid(datePart.size()).trimmed();
    QDate d;
    if (datePart.size() == 8 && !datePart.contains(QLatin1Char('-')) && !datePart.contains(QLatin1Char('/'))) {
        d = QDate::fromString(datePart, QStringLiteral("yyyyMMdd"));
    } else {
        const QStringList parts = datePart.split(datePart.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('-'));
        if (parts.size() != 3 || parts[0].size() != 4 || parts[1].size() > 2 || parts[2].size() > 2)
            return false;
        bool ok1 = false, ok2 = false, ok3 = false;
        d = QDate(parts[0].toInt(&ok1), parts[1].toInt(&ok2), parts[2].toInt(&ok3));
        if (!ok1 || !ok2 || !ok3)
            return false;
    }
    if (!d.isValid() || d.year() < 1900 || d.year() > 2100)
        return false;
    if (timePart.isEmpty())
        return true;
    for (const char* f : {"h:mm", "hh:mm", "h:mm:ss", "hh:mm:ss", "hh:mm:ss.zzz", "h:mm:ss.zzz"})
        if (QTime::fromString(timePart, QString::fromLatin1(f)).isValid())
            return true;
    return false;
}

// A control character (C0, DEL or C1) in UTF-8 text.
bool hasControl(const std::string& s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f)
            return true;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// One ledger file, read record by record: a regular file of bounded size, its
// encoding found, its header matched to the columns of its table.
class LedgerReader {
public:
    LedgerReader(const QString& dir, const LedgerFile& def) : def_(def)
    {
        name_ = QString::fromLatin1(def.table) + QStringLiteral(".csv");
        path_ = QDir(dir).filePath(name_);
        open();
        encoding_ = DetectEncoding(file_);
        decoder_ = std::make_unique<CsvDecoder>(encoding_);
        csv_ = std::make_unique<CsvReader>(file_);
        readHeader();
        pending_ = advance();
    }

    const QString& name() const { return name_; }
    const LedgerFile& def() const { return def_; }
    qint64 size() const { return size_; }
    qint64 bytesRead() const { return file_.pos(); }
    bool hasRows() const { return pending_; }
    TextEncoding encoding() const { return encoding_; }

    // The next data line; false at the end.
    bool next()
    {
        if (pending_) {
            pending_ = false;
            return true;
        }
        return advance();
    }
    int line() const { return csv_->line(); }

    // The field of column `k` of the file's definition, as bytes.
    const std::string& raw(int k) const { return csv_->field(take_[size_t(k)]); }
    bool isBlank(int k) const { return blank(raw(k)); }

    [[noreturn]] void fail(int k, const QString& what) const
    {
        refuse(QStringLiteral("%1 第 %2 行的 %3%4").arg(name_).arg(line()).arg(QLatin1String(def_.fields[size_t(k)].column), what) + kFixIt);
    }
    [[noreturn]] void failLine(const QString& what) const
    {
        refuse(QStringLiteral("%1 第 %2 行%3").arg(name_).arg(line()).arg(what) + kFixIt);
    }

    // The value of column `k`, checked by its kind (`null` for an empty field
    // that may be empty). Text comes back as UTF-8 in `text`.
    BulkValue value(int k, std::string& text)
    {
        const FieldDef& f = def_.fields[size_t(k)];
        const std::string& s = raw(k);
        if (isBlank(k)) {
            if (f.required)
                fail(k, QStringLiteral(" 为空"));
            return BulkValue::null();
        }
        switch (f.kind) {
        case Kind::Year:
        case Kind::Month:
        case Kind::Level:
        case Kind::Id: {
            const Range r = rangeOf(f.kind);
            qint64 v = 0;
            if (!wholeNumber(s, v) || v < r.lo || v > r.hi)
                fail(k, QStringLiteral("“%1”不是 %2").arg(shown(s), QString::fromUtf8(r.what)));
            return BulkValue::integer(v);
        }
        case Kind::Amount: {
            const auto m = amountOf(s);
            if (!m)
                fail(k, QStringLiteral("“%1”不是金额（金额最多 13 位整数、4 位小数）").arg(shown(s)));
            return BulkValue::amount(*m);
        }
        case Kind::Date:
        case Kind::Code:
        case Kind::Name: {
            const std::string* u = decoder_->utf8(s);
            if (!u)
                refuse(QStringLiteral("%1 第 %2 行含有既不是 UTF-8 也不是 GB18030 的字节，请以 UTF-8 或 GBK 编码重新导出后导入。")
                           .arg(name_).arg(line()));
            if (hasControl(*u))
                fail(k, QStringLiteral(" 含有控制字符（如换行、制表符或空字符）"));
            if (f.kind == Kind::Date && !validDate(*u))
                fail(k, QStringLiteral("“%1”不是有效的日期").arg(shown(*u)));
            text = *u;
            return BulkValue::utf8(&text);
        }
        }
        return BulkValue::null();
    }

private:
    void open()
    {
        // Opened without waiting (a FIFO would block), then checked to be a
        // regular file: a pipe, a device or a folder is no ledger file.
        const QByteArray p = QFile::encodeName(path_);
        const int fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                refuse(QStringLiteral("文件夹中没有 %1，请导出科目、余额和凭证三个文件后重新导入。").arg(name_));
            refuse(QStringLiteral("%1 无法打开，请检查文件的读取权限后重新导入。").arg(name_));
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            refuse(QStringLiteral("%1 不是普通文件，请选择导出的 CSV 文件后重新导入。").arg(name_));
        }
        if (st.st_size > kMaxLedgerFileBytes) {
            ::close(fd);
            refuse(QStringLiteral("%1 大于 1 GB，无法导入；请按年度分开导出后逐年导入。").arg(name_));
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        size_ = st.st_size;
        if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            refuse(QStringLiteral("%1 无法读取，请检查文件后重新导入。").arg(name_));
        }
    }

    void readHeader()
    {
        if (!csv_->next()) {
            csvFault();
            refuse(QStringLiteral("%1 是空文件，没有标题行，请导出完整的文件后重新导入。").arg(name_));
        }
        take_.assign(def_.fields.size(), -1);
        width_ = csv_->fieldCount();
        for (qsizetype i = 0; i < width_; ++i) {
            QString name;
            if (!decoder_->text(csv_->field(i), name))
                refuse(QStringLiteral("%1 第 1 行含有既不是 UTF-8 也不是 GB18030 的字节").arg(name_) + kFixIt);
            name = name.trimmed();
            int k = -1;
            for (size_t j = 0; j < def_.fields.size(); ++j)
                if (name.compare(QLatin1String(def_.fields[j].column), Qt::CaseInsensitive) == 0)
                    k = int(j);
            if (k < 0) {
                if (def_.withOrg && name.compare(QLatin1String("OrgID"), Qt::CaseInsensitive) == 0)
                    continue; // the organisation is the import's target
                refuse(QStringLiteral("%1 第 %2 行（标题行）有未知的列“%3”").arg(name_).arg(csv_->line()).arg(name.left(40)) + kFixIt);
            }
            if (take_[size_t(k)] >= 0)
                refuse(QStringLiteral("%1 第 %2 行（标题行）的列“%3”出现了两次").arg(name_).arg(csv_->line()).arg(name) + kFixIt);
            take_[size_t(k)] = i;
        }
        for (size_t j = 0; j < def_.fields.size(); ++j)
            if (take_[j] < 0)
                refuse(QStringLiteral("%1 第 %2 行（标题行）缺少列“%3”").arg(name_).arg(csv_->line()).arg(QLatin1String(def_.fields[j].column)) + kFixIt);
    }

    bool advance()
    {
        if (!csv_->next()) {
            csvFault();
            return false;
        }
        if (csv_->fieldCount() != width_)
            refuse(QStringLiteral("%1 第 %2 行有 %3 个字段，而标题行有 %4 个")
                       .arg(name_).arg(csv_->line()).arg(csv_->fieldCount()).arg(width_) + kFixIt);
        return true;
    }

    void csvFault()
    {
        QString what;
        switch (csv_->fault()) {
        case CsvFault::None: return;
        case CsvFault::Unterminated: what = QStringLiteral("起始的带引号字段没有结束的引号"); break;
        case CsvFault::TextAfterQuote: what = QStringLiteral("在结束的引号之后还有文字"); break;
        case CsvFault::QuoteInField: what = QStringLiteral("在没有引号的字段中有引号"); break;
        case CsvFault::RecordTooLong: what = QStringLiteral("一行超过 1 MB（可能缺少结束的引号）"); break;
        case CsvFault::ReadError:
            refuse(QStringLiteral("%1 读取失败，请检查文件后重新导入。").arg(name_));
        }
        refuse(QStringLiteral("%1 第 %2 行%3").arg(name_).arg(csv_->faultLine()).arg(what) + kFixIt);
    }

    const LedgerFile& def_;
    QString name_;
    QString path_;
    QFile file_;
    qint64 size_ = 0;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::unique_ptr<CsvDecoder> decoder_;
    std::unique_ptr<CsvReader> csv_;
    std::vector<qsizetype> take_; // field index per column of the definition
    qsizetype width_ = 0;
    bool pending_ = false;
};

// Column positions of the definitions above.
enum AccCol { aYear, aCode, aName, aLevel, aStd, aPre };
enum BalCol { bYear, bMonth, bCode };
enum VouCol { vId, vYear, vMonth, vCode };

std::string codeKey(qint64 year, const std::string& code)
{
    const char* b = code.data();
    const char* e = b + code.size();
    trim(b, e);
    std::string key = std::to_string(year);
    key += '|';
    key.append(b, size_t(e - b));
    return key;
}

QStringList columnsOf(const LedgerFile& def)
{
    QStringList cols;
    if (def.withOrg)
        cols << QStringLiteral("OrgID");
    for (const FieldDef& f : def.fields)
        cols << QString::fromLatin1(f.column);
    return cols;
}

// One row of `reader` checked and written; `check` sees the values first.
template <typename Check>
void writeRow(LedgerReader& r, BulkInsert& insert, int orgId, std::vector<BulkValue>& row,
              std::vector<std::string>& texts, Check check)
{
    const size_t n = r.def().fields.size();
    row.clear();
    if (r.def().withOrg)
        row.push_back(BulkValue::integer(orgId));
    const size_t first = row.size();
    for (size_t k = 0; k < n; ++k)
        row.push_back(r.value(int(k), texts[k]));
    check(&row[first]);
    insert.add(row);
}

} // namespace

LedgerImportResult ImportLedger(int orgId, const QString& dir, const std::function<void(int, int)>& progress)
{
    LedgerImportResult result;
    try {
        const auto& files = ledgerFiles();
        LedgerReader acc(dir, files[0]);
        LedgerReader bal(dir, files[1]);
        LedgerReader vou(dir, files[2]);
        for (const LedgerReader* r : {&acc, &bal, &vou})
            if (!r->hasRows())
                refuse(QStringLiteral("%1 只有标题行，没有数据；导入会清空所导入年度的账簿，已停止。请导出含数据的文件后重新导入。").arg(r->name()));
        const qint64 totalKiB = (acc.size() + bal.size() + vou.size()) / 1024 + 1;
        auto report = [&] {
            if (progress)
                progress(int((acc.bytesRead() + bal.bytesRead() + vou.bytesRead()) / 1024), int(totalKiB));
        };
        report();

        // The chart of accounts, checked in full before the store is touched:
        // its years are the years the import replaces.
        struct Account {
            int line;
            std::vector<BulkValue> values;
            std::vector<std::string> texts;
        };
        std::vector<Account> accounts;
        std::unordered_set<std::string> chart; // year|code
        std::set<qint64> years;
        while (acc.next()) {
            Account a;
            a.line = acc.line();
            a.texts.resize(files[0].fields.size());
            for (size_t k = 0; k < files[0].fields.size(); ++k)
                a.values.push_back(acc.value(int(k), a.texts[k]));
            const qint64 year = a.values[aYear].i;
            if (!chart.insert(codeKey(year, a.texts[aCode])).second)
                acc.failLine(QStringLiteral("的科目 %1 在 %2 年的科目表中出现了两次").arg(shown(a.texts[aCode])).arg(year));
            years.insert(year);
            accounts.push_back(std::move(a));
        }

        DmLease dm(QString::number(orgId));
        Connection& c = dm->ADOConnectionEq();
        Transaction tx(c);
        for (qint64 y : years) {
            for (const char* t : {"tEtlVoucher", "tEtlBalance", "tEtlAccount"}) {
                Query& del = dm->ExecPub();
                del.Close();
                del.add(QStringLiteral("delete from %1 where AccYear = %2").arg(QLatin1String(t)).arg(y));
                if (std::strcmp(t, "tEtlBalance") != 0)
                    del.add(QStringLiteral(" and OrgID = %1").arg(orgId));
                del.ExecSQL();
            }
        }
        {
            BulkInsert insert(c, QString::fromLatin1(files[0].table), columnsOf(files[0]));
            std::vector<BulkValue> row;
            for (Account& a : accounts) {
                // The values point into the texts of their own account.
                for (size_t k = 0; k < a.values.size(); ++k)
                    if (a.values[k].kind == BulkValue::Kind::Text)
                        a.values[k].text = &a.texts[k];
                row.assign(1, BulkValue::integer(orgId));
                row.insert(row.end(), a.values.begin(), a.values.end());
                insert.add(row);
            }
        }
        result.accounts = int(accounts.size());
        accounts.clear();
        accounts.shrink_to_fit();

        // Balances and voucher lines name an account of their year's chart.
        auto inChart = [&](LedgerReader& r, qint64 year, const std::string& code) {
            if (!chart.count(codeKey(year, code)))
                r.failLine(QStringLiteral("的科目 %1 不在 %2 年的科目表中").arg(shown(code)).arg(year));
        };
        std::vector<BulkValue> row;
        {
            BulkInsert insert(c, QString::fromLatin1(files[1].table), columnsOf(files[1]));
            std::vector<std::string> texts(files[1].fields.size());
            std::unordered_set<std::string> months; // year|month|code: one balance each
            while (bal.next()) {
                writeRow(bal, insert, orgId, row, texts, [&](const BulkValue* v) {
                    const qint64 year = v[bYear].i;
                    inChart(bal, year, texts[bCode]);
                    if (!months.insert(codeKey(year * 100 + v[bMonth].i, texts[bCode])).second)
                        bal.failLine(QStringLiteral("的科目 %1 在 %2 年 %3 月已有一行余额").arg(shown(texts[bCode])).arg(year).arg(v[bMonth].i));
                });
                if (++result.balances % 4096 == 0)
                    report();
            }
        }
        {
            BulkInsert insert(c, QString::fromLatin1(files[2].table), columnsOf(files[2]));
            std::vector<std::string> texts(files[2].fields.size());
            while (vou.next()) {
                writeRow(vou, insert, orgId, row, texts, [&](const BulkValue* v) { inChart(vou, v[vYear].i, texts[vCode]); });
                if (++result.vouchers % 4096 == 0)
                    report();
            }
        }
        tx.commit();
        report();
    } catch (const ImportError& e) {
        result = LedgerImportResult();
        result.message = e.message;
        return result;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("ledger import of organisation %1 from %2 undone: %3").arg(orgId).arg(dir, QString::fromUtf8(e.what())));
        result = LedgerImportResult();
        result.message = QStringLiteral("账簿未能导入（数据库出错），原有账簿未作改动；请稍后重试，如仍不成功，请打开调试日志查看原因。");
        return result;
    }
    result.ok = true;
    result.message = QStringLiteral("已导入 %1 个科目、%2 行余额、%3 行凭证。").arg(result.accounts).arg(result.balances).arg(result.vouchers);
    return result;
}

bool HasLedger(int orgId)
{
    DmLease dm(QString::number(orgId));
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral("select count(1) as N from tEtlAccount where OrgID = %1").arg(orgId));
    q.Open();
    return q.IntField(QStringLiteral("N")) > 0;
}

} // namespace sds
