#pragma once
// The shared utility object: loading a function of a companion library with
// the system's notices when the library or the function is missing.
#include "host/hostlib.h"

#include <QFunctionPointer>
#include <QString>

namespace sds {

class TUApp {
public:
    enum class NoticeStyle {
        Notice,  // the notice wrapper (caption "提示", stop icon)
        Warning, // the warning wrapper with caption "提示" (the navigators' copy)
    };

    // When `handle` is not loaded, loads the library `dllName`; failing that,
    // shows "文件 <name> 打开失败。" and returns false. Then looks up `funName`;
    // when it is missing, unloads the library, shows
    // "无法从 <name> 中获取函数 <function> 。" and returns false. On success
    // `proc` holds the entry point; the caller unloads the library when done.
    bool OpenDLL(const QString& dllName, LibHandle& handle, const char* funName, QFunctionPointer& proc,
                 NoticeStyle style = NoticeStyle::Notice) const;
};

// The one shared utility object, created when the library loads.
TUApp& UApp();

} // namespace sds
