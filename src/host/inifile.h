#pragma once
// Settings files in the Windows INI style: [section] and key=value lines,
// section and key names matched without regard to letter case, UTF-8 text.
#include <QString>

namespace sds {

class IniFile {
public:
    explicit IniFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }
    bool exists() const;
    // The value, or `def` when the file, the section or the key is missing.
    QString read(const QString& section, const QString& key, const QString& def = QString()) const;
    bool hasKey(const QString& section, const QString& key) const;
    // Writes one value, keeping the rest of the file. A read-only file is made
    // writable first. The file is replaced through a temporary file.
    bool write(const QString& section, const QString& key, const QString& value) const;

private:
    QString path_;
};

} // namespace sds
