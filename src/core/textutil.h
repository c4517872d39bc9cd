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

// True when `code` is an item or table code as the templates write them: two
// digits, then groups of digits each after a "-" ("01", "03-202",
// "11-202-3001", "10-201-3"); the whole text, nothing before or after it.
bool IsItemCode(const QString& code);

// True when `code` is an organisation code: 1 to 20 letters (ASCII), digits,
// "_" or "-". Settings files, folder and file names are built from it.
bool IsOrgCode(const QString& code);

} // namespace sds
