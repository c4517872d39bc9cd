#pragma once
// Small text helpers shared across the core.
#include <QString>
#include <QStringList>

namespace sds {

// Splits a stored list: the text is trimmed; "," and line breaks end entries;
// a part enclosed in ' or " may contain commas and keeps its quotes; entries are
// trimmed and empty ones are skipped ("80,,90" gives "80", "90").
QStringList SplitList(const QString& text);

// Replaces every occurrence of `placeholder` in `text`, in any letter case.
QString ReplacePlaceholder(const QString& text, const QString& placeholder, const QString& value);

// Quotes a code for statement text: 'code' with embedded quotes doubled.
QString QuoteCode(const QString& code);

// True when `name` is one plain file or folder name: not empty, no separators,
// not "." or "..", no control characters.
bool IsPlainName(const QString& name);

} // namespace sds
