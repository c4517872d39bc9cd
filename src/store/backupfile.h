#pragma once
// The backup file of one organisation (".sdsbak"): a plain tar archive, so
// that standard tools can look inside, of three members in this order:
//   org.sqlite or org.sql   the organisation's data: an SQLite database
//                           (a backup taken on SQLite), or the data of its
//                           schema as pg_dump writes it (taken on a server)
//   manifest.json           what the backup holds: the organisation, its
//                           returns by year and period, the engine, the
//                           format version, the data's size and SHA-256
//   manifest.sha256         the SHA-256 of manifest.json
// Reading checks every byte: each member header's checksum, the data against
// the manifest, the manifest against its checksum, the zero padding and the
// end of the archive. A file that fails any check is refused as damaged.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>
#include <stdexcept>

class QIODevice;

namespace sds {

// A backup file that cannot be read or does not check out. The message is
// for the user.
class BackupError : public std::runtime_error {
public:
    explicit BackupError(const QString& m) : std::runtime_error(m.toStdString()), message_(m) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

struct BackupReturn {
    int type = 0; // 1 annual, 2 quarterly, 3 monthly prepayment
    int year = 0;
    int period = 0;
};

struct BackupManifest {
    static constexpr int kFormatVersion = 1;
    int formatVersion = kFormatVersion;
    QString engine; // "SQLite" or "PostgreSQL": what the data member is
    QString payloadName;
    qint64 payloadSize = 0;
    QByteArray payloadSha256; // hex
    QDateTime created;
    int orgId = 0;
    QString orgCode;
    QString orgName;
    QString taxNo;
    QString isDSH;
    QString cityCode;
    QVector<BackupReturn> returns;
    qint64 vouchers = 0; // ledger voucher lines held

    QByteArray toJson() const;
    // Throws BackupError for a manifest that is not one of ours.
    static BackupManifest fromJson(const QByteArray& json);
    // "2023 年度; 2024 年第 1 季度; …" for lists.
    QString returnsText() const;
};

// Writes the backup file `path` (through a temporary file and a rename):
// the data member from `payloadFile`, then the manifest, whose payload size
// and checksum are filled in here. Throws BackupError.
void WriteBackupFile(const QString& path, BackupManifest manifest, const QString& payloadFile);

// An opened backup file: the manifest read from it (its own checksum
// checked), and where the data member lies.
struct BackupFileInfo {
    BackupManifest manifest;
    qint64 payloadOffset = 0;
};
// Reads the members' headers and the manifest (not the data). Throws BackupError.
BackupFileInfo ReadBackupManifest(const QString& path);

// Streams the data member to `sink` in chunks while checking it against the
// manifest, then checks the rest of the file. A mismatch throws BackupError
// after the data was handed over: the caller drops what it made of it.
void ReadBackupPayload(const QString& path, const BackupFileInfo& info,
                       const std::function<void(const char* data, qint64 size)>& sink);

// Reads the whole file and checks it; throws BackupError.
BackupFileInfo VerifyBackupFile(const QString& path);

} // namespace sds
