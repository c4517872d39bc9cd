#include "host/uapp.h"

#include "host/messagebox.h"

namespace sds {

namespace {

void show(TUApp::NoticeStyle style, const QString& text)
{
    if (style == TUApp::NoticeStyle::Warning)
        MsgWarning(QStringLiteral("提示"), text);
    else
        MsgNotice(text);
}

} // namespace

bool TUApp::OpenDLL(const QString& dllName, LibHandle& handle, const char* funName, QFunctionPointer& proc,
                    NoticeStyle style) const
{
    proc = nullptr;
    if (!handle.isLoaded() && !handle.load(dllName)) {
        show(style, QStringLiteral("文件 ") + dllName + QStringLiteral(" 打开失败。"));
        return false;
    }
    proc = handle.resolve(funName);
    if (!proc) {
        handle.unload();
        show(style, QStringLiteral("无法从 ") + dllName + QStringLiteral(" 中获取函数 ") + QString::fromLatin1(funName) +
                        QStringLiteral(" 。"));
        return false;
    }
    return true;
}

TUApp& UApp()
{
    static TUApp app;
    return app;
}

} // namespace sds
