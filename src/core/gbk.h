#pragma once
// GBK, the code page of the Windows programs of the tax offices: text in and
// out of it through the C library's iconv. Inside the process text is
// Unicode; GBK appears only in files a Windows peer reads or writes.
#include <QByteArray>
#include <QString>

namespace sds {

// Encodes `text` in GBK. False when a character has no GBK code: `badIndex`
// then receives its index in `text` and `out` is left empty.
bool EncodeGbk(const QString& text, QByteArray& out, int* badIndex = nullptr);

// Decodes GBK bytes. False for bytes that are not GBK (`out` left empty).
bool DecodeGbk(const QByteArray& bytes, QString& out);

} // namespace sds
