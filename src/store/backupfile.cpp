/*
 * Writes and reads the ".sdsbak" archive, a ustar tar holding three members in a fixed order: the
 * data, then "manifest.json", then "manifest.sha256", then two zero blocks. WriteBackupFile
 * streams the data into the first member while hashing it. It then writes the manifest with the
 * data's size and SHA-256, and the manifest's own hex SHA-256, all through QSaveFile.
 * ReadBackupManifest parses the data header, skips past the data, and checks the manifest members
 * and the archive's end. ReadBackupPayload then rereads the data from the offset that
 * ReadBackupManifest returned and compares its hash, and VerifyBackupFile runs both. Failures are
 * thrown as BackupError; a malformed file gets the user message built by damaged().
 */
#include "store/backupfile.h"

#include "store/returns.h"

#include <QCryptographicHash>
#include <openssl/evp.h>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstring>

namespace sds {

namespace {

// The tar block size: every header is one block, and each member's data is padded with zeros to a
// multiple of it.
constexpr qint64 kBlock = 512;
// Data is streamed 1 MiB at a time, so a large data member is never held in memory whole.
constexpr qint64 kChunk = 1 << 20;

// SHA-256 of the data member through OpenSSL, which uses the processor's
// SHA instructions where it has them: several times faster than Qt's own on
// the hundreds of megabytes of a large ledger.
class PayloadSha256 {
public:
    // Throws before any data is hashed if the context cannot be made or SHA-256 cannot be set up,
    // so addData and result always work on a live context.
    PayloadSha256() : ctx_(EVP_MD_CTX_new())
    {
        if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1)
            throw BackupError(QStringLiteral("不能计算备份的校验和（SHA-256 不可用）。"));
    }
    ~PayloadSha256() { EVP_MD_CTX_free(ctx_); }
    // Copying is deleted because the object owns the context and frees it in its destructor; a
    // copy would free it twice.
    PayloadSha256(const PayloadSha256&) = delete;
    PayloadSha256& operator=(const PayloadSha256&) = delete;
    void addData(const QByteArray& data) { EVP_DigestUpdate(ctx_, data.constData(), size_t(data.size())); }
    // Finalises the digest and returns its raw bytes (32 for SHA-256); callers hex-encode them
    // before storing or comparing.
    QByteArray result()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx_, digest, &n);
        return QByteArray(reinterpret_cast<const char*>(digest), int(n));
    }

private:
    EVP_MD_CTX* ctx_;
};
const char* const kManifestName = "manifest.json";
const char* const kManifestSumName = "manifest.sha256";
const char* const kFormat = "sds-backup";

// Only the file name is shown, not the full path, followed by the reason in parentheses.
QString damaged(const QString& path, const QString& what)
{
    return QStringLiteral("备份文件 %1 已损坏或不是本系统的备份（%2），不能使用。请换用其他备份。").arg(QFileInfo(path).fileName(), what);
}

// Bytes needed to reach the next block boundary. For example, 1000 gives (512 − 488) % 512 = 24,
// while 1024 gives 512 % 512 = 0, so exact multiples get no padding.
qint64 padding(qint64 size)
{
    return (kBlock - size % kBlock) % kBlock;
}

// A ustar member header. Sizes beyond the 11 octal digits use the base-256
// form that tar programs read.
QByteArray header(const QString& name, qint64 size, const QDateTime& time)
{
    QByteArray h(kBlock, '\0');
    const QByteArray n = name.toUtf8();
    // The name is cut to 99 bytes, so byte 99 stays NUL and parseHeader's qstrnlen stops within
    // the field.
    std::memcpy(h.data(), n.constData(), size_t(qMin<qsizetype>(n.size(), 99)));
    std::memcpy(h.data() + 100, "0000644", 7);
    std::memcpy(h.data() + 108, "0000000", 7);
    std::memcpy(h.data() + 116, "0000000", 7);
    // 2^33 is the first size that 11 octal digits cannot hold. From 8 GiB up, byte 124 gets the
    // 0x80 flag and bytes 128–135 hold the size big-endian, which is what parseHeader reads back.
    if (size < (qint64(1) << 33)) {
        const QByteArray s = QByteArray::number(size, 8).rightJustified(11, '0');
        std::memcpy(h.data() + 124, s.constData(), 11);
    } else {
        h[124] = char(0x80);
        for (int i = 0; i < 8; ++i)
            h[135 - i] = char((size >> (8 * i)) & 0xff);
    }
    // Times before the epoch are clamped to 0, so the octal field never gets a minus sign.
    const QByteArray t = QByteArray::number(qMax<qint64>(0, time.toSecsSinceEpoch()), 8).rightJustified(11, '0');
    std::memcpy(h.data() + 136, t.constData(), 11);
    h[156] = '0';
    std::memcpy(h.data() + 257, "ustar", 6);
    std::memcpy(h.data() + 263, "00", 2);
    // The checksum is summed with its own field set to eight spaces. It is then stored as six
    // octal digits followed by NUL and space, the exact form parseHeader requires.
    std::memcpy(h.data() + 148, "        ", 8);
    unsigned sum = 0;
    for (char c : h)
        sum += static_cast<unsigned char>(c);
    const QByteArray cs = QByteArray::number(sum, 8).rightJustified(6, '0');
    std::memcpy(h.data() + 148, cs.constData(), 6);
    h[154] = '\0';
    h[155] = ' ';
    return h;
}

struct Member {
    QString name;
    qint64 size = 0;
};

// Parses a member header; throws BackupError (naming `path`) when it is not one.
Member parseHeader(const QByteArray& h, const QString& path)
{
    if (h.size() != kBlock)
        throw BackupError(damaged(path, QStringLiteral("文件不完整")));
    unsigned sum = 0;
    for (int i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? unsigned(' ') : static_cast<unsigned char>(h[i]);
    bool ok = false;
    const unsigned stored = QByteArray(h.constData() + 148, 6).toUInt(&ok, 8);
    if (!ok || stored != sum || h[154] != '\0' || h[155] != ' ' || std::memcmp(h.constData() + 257, "ustar", 6) != 0)
        throw BackupError(damaged(path, QStringLiteral("成员头校验不符")));
    Member m;
    m.name = QString::fromUtf8(h.constData(), int(qstrnlen(h.constData(), 100)));
    // In base-256 form only bytes 128–135 are read; bytes 125–127 are not looked at.
    if (static_cast<unsigned char>(h[124]) == 0x80) {
        for (int i = 128; i < 136; ++i)
            m.size = (m.size << 8) | static_cast<unsigned char>(h[i]);
    } else {
        m.size = QByteArray(h.constData() + 124, 11).toLongLong(&ok, 8);
        if (!ok)
            throw BackupError(damaged(path, QStringLiteral("成员长度不可读")));
    }
    // A base-256 size whose top bit is set shifts into a negative value and is refused here.
    if (m.size < 0)
        throw BackupError(damaged(path, QStringLiteral("成员长度不可读")));
    return m;
}

// A short write becomes a BackupError carrying the device's error. The QSaveFile is then left
// uncommitted, so the target file is untouched.
void writeAll(QIODevice& out, const QByteArray& data)
{
    if (out.write(data) != data.size())
        throw BackupError(QStringLiteral("写备份文件失败：%1").arg(out.errorString()));
}

// A short read is reported as a truncated file.
QByteArray readExactly(QFile& f, qint64 n)
{
    QByteArray b = f.read(n);
    if (b.size() != n)
        throw BackupError(damaged(f.fileName(), QStringLiteral("文件不完整")));
    return b;
}

// Padding and the end-of-archive blocks must be entirely zero; any other byte marks the file as
// damaged.
void expectZeros(QFile& f, qint64 n)
{
    const QByteArray z = readExactly(f, n);
    for (char c : z)
        if (c != '\0')
            throw BackupError(damaged(f.fileName(), QStringLiteral("填充字节不为零")));
}

// Any type other than 1 or 2 is labelled monthly. The label is informational only, because
// fromJson reads back the numeric type.
QString typeName(int type)
{
    return type == 1 ? QStringLiteral("annual") : type == 2 ? QStringLiteral("quarterly") : QStringLiteral("monthly");
}

} // namespace

// The 64-bit counts payloadSize and vouchers are stored as strings, so they keep their exact value
// instead of passing through a JSON double.
QByteArray BackupManifest::toJson() const
{
    QJsonObject org{{"id", orgId}, {"code", orgCode}, {"name", orgName}, {"taxNo", taxNo}, {"isDSH", isDSH}, {"cityCode", cityCode}};
    QJsonArray rs;
    for (const BackupReturn& r : returns)
        rs.append(QJsonObject{{"type", r.type}, {"kind", typeName(r.type)}, {"year", r.year}, {"period", r.period}});
    QJsonObject o{{"format", QString::fromLatin1(kFormat)},
                  {"formatVersion", formatVersion},
                  {"engine", engine},
                  {"payload", payloadName},
                  {"payloadSize", QString::number(payloadSize)},
                  {"payloadSha256", QString::fromLatin1(payloadSha256)},
                  {"created", created.toString(Qt::ISODate)},
                  {"organisation", org},
                  {"returns", rs},
                  {"vouchers", QString::number(vouchers)}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Missing optional fields fall back to defaults. Bad JSON, a wrong "format", a version outside
// 1..kFormatVersion, an unknown engine, or an empty payload name or organisation code all throw.
BackupManifest BackupManifest::fromJson(const QByteArray& json)
{
    QJsonParseError err;
    const QJsonDocument d = QJsonDocument::fromJson(json, &err);
    const QJsonObject o = d.object();
    if (err.error != QJsonParseError::NoError || o.value("format").toString() != QLatin1String(kFormat))
        throw BackupError(QStringLiteral("清单不是本系统备份的清单"));
    BackupManifest m;
    m.formatVersion = o.value("formatVersion").toInt();
    if (m.formatVersion < 1 || m.formatVersion > kFormatVersion)
        throw BackupError(QStringLiteral("备份格式版本 %1 比本程序新，请先升级本程序").arg(m.formatVersion));
    m.engine = o.value("engine").toString();
    m.payloadName = o.value("payload").toString();
    m.payloadSize = o.value("payloadSize").toString().toLongLong();
    m.payloadSha256 = o.value("payloadSha256").toString().toLatin1();
    m.created = QDateTime::fromString(o.value("created").toString(), Qt::ISODate);
    const QJsonObject org = o.value("organisation").toObject();
    m.orgId = org.value("id").toInt();
    m.orgCode = org.value("code").toString();
    m.orgName = org.value("name").toString();
    m.taxNo = org.value("taxNo").toString();
    m.isDSH = org.value("isDSH").toString();
    m.cityCode = org.value("cityCode").toString();
    for (const QJsonValue& v : o.value("returns").toArray()) {
        const QJsonObject r = v.toObject();
        m.returns.push_back({r.value("type").toInt(), r.value("year").toInt(), r.value("period").toInt()});
    }
    m.vouchers = o.value("vouchers").toString().toLongLong();
    if ((m.engine != QLatin1String("SQLite") && m.engine != QLatin1String("PostgreSQL")) || m.payloadName.isEmpty() ||
        m.orgCode.isEmpty())
        throw BackupError(QStringLiteral("清单缺少必要的内容"));
    return m;
}

// Each entry becomes a label: type 2 with period 3 reads "<year> 年第 3 季度". The labels are joined
// with "; ", and an empty list gives an empty string.
QString BackupManifest::returnsText() const
{
    QStringList out;
    for (const BackupReturn& r : returns) {
        if (r.type == 1)
            out << QStringLiteral("%1 年度").arg(r.year);
        else if (r.type == 2)
            out << QStringLiteral("%1 年第 %2 季度").arg(r.year).arg(r.period);
        else
            out << QStringLiteral("%1 年 %2 月").arg(r.year).arg(r.period);
    }
    return out.join(QStringLiteral("; "));
}

// The manifest is taken by value because its payloadSize and payloadSha256 are filled in here from
// the data actually written. Whatever the caller set in those fields is ignored.
void WriteBackupFile(const QString& path, BackupManifest manifest, const QString& payloadFile)
{
    QFile in(payloadFile);
    if (!in.open(QIODevice::ReadOnly))
        throw BackupError(QStringLiteral("读不到备份的数据：%1").arg(in.errorString()));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw BackupError(QStringLiteral("不能写备份文件 %1：%2").arg(path, out.errorString()));
    // The size is read once, and the loop copies exactly that many bytes, so the header written
    // before the data matches it.
    const qint64 size = in.size();
    writeAll(out, header(manifest.payloadName, size, manifest.created));
    PayloadSha256 sha;
    qint64 copied = 0;
    while (copied < size) {
        const QByteArray chunk = in.read(qMin(kChunk, size - copied));
        // An empty read before the size is reached means the source shrank or failed.
        if (chunk.isEmpty())
            throw BackupError(QStringLiteral("读备份的数据失败：%1").arg(in.errorString()));
        sha.addData(chunk);
        writeAll(out, chunk);
        copied += chunk.size();
    }
    writeAll(out, QByteArray(padding(size), '\0'));
    manifest.payloadSize = size;
    // Stored as hex so that ReadBackupPayload can compare it directly with its own hex digest.
    manifest.payloadSha256 = sha.result().toHex();
    const QByteArray json = manifest.toJson();
    writeAll(out, header(QString::fromLatin1(kManifestName), json.size(), manifest.created));
    writeAll(out, json + QByteArray(padding(json.size()), '\0'));
    // The trailing newline is part of the stored value, and readManifestMembers compares against
    // the same form.
    const QByteArray sum = QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex() + '\n';
    writeAll(out, header(QString::fromLatin1(kManifestSumName), sum.size(), manifest.created));
    writeAll(out, sum + QByteArray(padding(sum.size()), '\0'));
    // Two zero blocks mark the end of a tar archive.
    writeAll(out, QByteArray(2 * kBlock, '\0'));
    // Until this commit succeeds nothing at `path` is replaced; a throw before it discards the
    // temporary file.
    if (!out.commit())
        throw BackupError(QStringLiteral("不能写备份文件 %1：%2").arg(path, out.errorString()));
}

namespace {

// Reads the manifest members that follow the data member (the file positioned
// after the data and its padding), and checks the end of the archive.
BackupManifest readManifestMembers(QFile& f)
{
    const QString path = f.fileName();
    // The manifest must come straight after the data. Its size is capped at 16 MiB and the
    // checksum member at 1024 bytes, which bounds memory before anything is read.
    const Member m = parseHeader(f.read(kBlock), path);
    if (m.name != QLatin1String(kManifestName) || m.size > (1 << 24))
        throw BackupError(damaged(path, QStringLiteral("缺少清单")));
    const QByteArray json = readExactly(f, m.size);
    expectZeros(f, padding(m.size));
    const Member s = parseHeader(f.read(kBlock), path);
    if (s.name != QLatin1String(kManifestSumName) || s.size > 1024)
        throw BackupError(damaged(path, QStringLiteral("缺少清单校验和")));
    const QByteArray sum = readExactly(f, s.size);
    expectZeros(f, padding(s.size));
    // After the end blocks the file must end; trailing bytes are refused.
    expectZeros(f, 2 * kBlock);
    if (!f.atEnd())
        throw BackupError(damaged(path, QStringLiteral("归档结尾之后还有数据")));
    // The manifest's hash is checked before it is parsed, so an edited manifest is refused even if
    // it is valid JSON.
    if (sum != QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex() + '\n')
        throw BackupError(damaged(path, QStringLiteral("清单与其校验和不符")));
    try {
        return BackupManifest::fromJson(json);
    } catch (const BackupError& e) {
        throw BackupError(damaged(path, e.message()));
    }
}

QFile& openForReading(QFile& f)
{
    if (!f.open(QIODevice::ReadOnly))
        throw BackupError(QStringLiteral("打不开备份文件 %1：%2").arg(f.fileName(), f.errorString()));
    return f;
}

} // namespace

// Checks the headers, the manifest and the archive end, but not the data bytes. payloadOffset is
// always one block, because the data is the first member.
BackupFileInfo ReadBackupManifest(const QString& path)
{
    QFile f(path);
    openForReading(f);
    const Member data = parseHeader(f.read(kBlock), path);
    BackupFileInfo info;
    info.payloadOffset = kBlock;
    // For 1000 bytes of data the seek goes to 512 + 1000 + 24 = 1536, the manifest header. Past
    // the end, the short read makes parseHeader report the file as incomplete.
    if (!f.seek(kBlock + data.size + padding(data.size)))
        throw BackupError(damaged(path, QStringLiteral("文件不完整")));
    info.manifest = readManifestMembers(f);
    // The data header and the manifest must agree on both the name and the size.
    if (info.manifest.payloadName != data.name || info.manifest.payloadSize != data.size)
        throw BackupError(damaged(path, QStringLiteral("数据与清单不符")));
    return info;
}

// Requires the info from ReadBackupManifest. The sink receives the data before the hash is
// compared, so delivered bytes count as good only once this returns without throwing.
void ReadBackupPayload(const QString& path, const BackupFileInfo& info,
                       const std::function<void(const char* data, qint64 size)>& sink)
{
    QFile f(path);
    openForReading(f);
    if (!f.seek(info.payloadOffset))
        throw BackupError(damaged(path, QStringLiteral("文件不完整")));
    PayloadSha256 sha;
    const qint64 size = info.manifest.payloadSize;
    qint64 done = 0;
    while (done < size) {
        const QByteArray chunk = f.read(qMin(kChunk, size - done));
        if (chunk.isEmpty())
            throw BackupError(damaged(path, QStringLiteral("文件不完整")));
        sha.addData(chunk);
        if (sink)
            sink(chunk.constData(), chunk.size());
        done += chunk.size();
    }
    // The padding and the manifest members are checked again in the same pass, so the whole file
    // is read and checked.
    expectZeros(f, padding(size));
    readManifestMembers(f);
    // The hash is compared last, after every byte has been read.
    if (sha.result().toHex() != info.manifest.payloadSha256)
        throw BackupError(damaged(path, QStringLiteral("数据与清单中的校验和不符")));
}

// Reads the file twice, once for its structure and manifest and once for the data hash. Every byte
// is checked, and nothing is passed on.
BackupFileInfo VerifyBackupFile(const QString& path)
{
    const BackupFileInfo info = ReadBackupManifest(path);
    ReadBackupPayload(path, info, {});
    return info;
}

} // namespace sds
