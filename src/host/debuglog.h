#pragma once
// The debug log: when [TEST] debug=1 in the host settings file, every SQL
// statement is appended to <home>/log<yyyymmdd>.txt just before it runs.
#include <QDateTime>
#include <QString>

namespace sds {

// The library-wide debug flag, read from the host settings file at load.
bool IsDebugMode();
void SetDebugMode(bool on);
// Reads [TEST] debug of the host settings file into the flag.
void ReadDebugFlag();

// Appends a time-stamp line and the text to the day's log file. The file is
// opened and closed for every entry.
void WriteDebugLog(const QString& text);

// Logs `text` when the debug flag is set.
inline void DebugLog(const QString& text)
{
    if (IsDebugMode())
        WriteDebugLog(text);
}

} // namespace sds
