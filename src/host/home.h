#pragma once
// The home folder: settings files, the daily debug log, databases, report
// templates, export files. SDS_HOME names it; otherwise the folder of the
// running executable.
#include <QString>

namespace sds {

QString HomeDir();
// Sets SDS_HOME for this process (and the host libraries it loads). An empty
// name would make the current folder the home: it throws std::invalid_argument.
void SetHomeDir(const QString& dir);
// <home>/name
QString HomePath(const QString& relative);
// The folder of the running executable: where host libraries are loaded from.
QString ProgramDir();

} // namespace sds
