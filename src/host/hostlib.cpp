#include "host/hostlib.h"

#include "host/home.h"

#include <QDir>
#include <QHash>
#include <QLibrary>
#include <mutex>

namespace sds {

QString HostLibraryPath(const QString& plainName)
{
    return QDir(ProgramDir()).filePath(QStringLiteral("lib") + plainName + QStringLiteral(".so"));
}

QFunctionPointer ResolveResidentFunction(const QString& plainName, const char* function)
{
    static std::mutex mutex;
    static QHash<QString, QLibrary*> libs;
    std::lock_guard<std::mutex> lock(mutex);
    QLibrary*& lib = libs[plainName];
    if (!lib) {
        lib = new QLibrary(HostLibraryPath(plainName));
        lib->setLoadHints(QLibrary::PreventUnloadHint);
    }
    if (!lib->isLoaded() && !lib->load())
        return nullptr;
    return lib->resolve(function);
}

LibHandle::LibHandle() = default;
LibHandle::~LibHandle() = default;

bool LibHandle::load(const QString& plainName)
{
    lib_ = std::make_unique<QLibrary>(HostLibraryPath(plainName));
    return lib_->load();
}

QFunctionPointer LibHandle::resolve(const char* function) const
{
    return lib_ && lib_->isLoaded() ? lib_->resolve(function) : nullptr;
}

void LibHandle::unload()
{
    if (lib_ && lib_->isLoaded())
        lib_->unload();
    lib_.reset();
}

bool LibHandle::isLoaded() const
{
    return lib_ && lib_->isLoaded();
}

QString LibHandle::errorString() const
{
    return lib_ ? lib_->errorString() : QString();
}

} // namespace sds
