#pragma once
// Loading the host's libraries. Every library is loaded by full path from the
// running program's own folder (never through the system's search path and
// never from the data folder): "SessVarDll" is <program dir>/libSessVarDll.so.
#include <QFunctionPointer>
#include <QString>
#include <memory>

class QLibrary;

namespace sds {

// The full path of a host library given by its plain name.
QString HostLibraryPath(const QString& plainName);

// Resolves a function of a host library that stays loaded for the life of the
// process (session, pool, communication service). Returns null when the
// library or the function is missing.
QFunctionPointer ResolveResidentFunction(const QString& plainName, const char* function);

// A library loaded for one use and unloaded again (message boxes, the ledger
// companion), the counterpart of a module handle.
class LibHandle {
public:
    LibHandle();
    ~LibHandle();
    LibHandle(const LibHandle&) = delete;
    LibHandle& operator=(const LibHandle&) = delete;
    bool load(const QString& plainName);
    QFunctionPointer resolve(const char* function) const;
    void unload();
    bool isLoaded() const;
    QString errorString() const;

private:
    std::unique_ptr<QLibrary> lib_;
};

} // namespace sds
