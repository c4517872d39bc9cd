#include "host/ledgerlink.h"

#include "host/debuglog.h"

namespace sds::ledgerlink {

namespace {

const QString kLibrary = QStringLiteral("LedgerLink");

// Loads, calls inside a protected block, unloads.
template <typename Fn, typename Call, typename R>
R callCompanion(const char* function, TUApp::NoticeStyle style, R whenMissing, R whenThrown, Call call)
{
    LibHandle handle;
    QFunctionPointer proc = nullptr;
    if (!UApp().OpenDLL(kLibrary, handle, function, proc, style))
        return whenMissing;
    R result = whenThrown;
    try {
        result = call(reinterpret_cast<Fn>(proc));
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("%1 failed: %2").arg(QString::fromLatin1(function), QString::fromStdString(e.what())));
        result = whenThrown;
    } catch (...) {
        result = whenThrown;
    }
    handle.unload();
    return result;
}

} // namespace

int ShowOrgTypeSelect(TUApp::NoticeStyle style)
{
    return callCompanion<OrgTypeSelectFn>("ShowOrgTypeSelect", style, 0, -1,
                                          [](OrgTypeSelectFn f) { return f(QCoreApplication::instance(), 0); });
}

bool ShowNoSoftForm(TUApp::NoticeStyle style)
{
    return callCompanion<NoArgBoolFn>("ShowNoSoftForm", style, true, false, [](NoArgBoolFn f) { return f(); });
}

bool ShowNewOrgForm(TUApp::NoticeStyle style)
{
    return callCompanion<NoArgBoolFn>("ShowNewOrgForm", style, true, false, [](NoArgBoolFn f) { return f(); });
}

bool ShowSelectOrgForm(TUApp::NoticeStyle style)
{
    return callCompanion<AppBoolFn>("ShowSelectOrgForm", style, true, false,
                                    [](AppBoolFn f) { return f(QCoreApplication::instance(), 0); });
}

bool ShowCwLedgerLink(TUApp::NoticeStyle style)
{
    return callCompanion<AppBoolFn>("ShowCwLedgerLink", style, true, false,
                                    [](AppBoolFn f) { return f(QCoreApplication::instance(), 0); });
}

} // namespace sds::ledgerlink
