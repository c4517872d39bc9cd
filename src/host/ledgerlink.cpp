#include "host/ledgerlink.h"

#include "host/debuglog.h"

namespace sds::ledgerlink {

namespace {

// Loads, calls inside a protected block, unloads.
template <typename Fn, typename Call, typename R>
R callCompanion(const QString& library, const char* function, TUApp::NoticeStyle style, R whenMissing, R whenThrown, Call call)
{
    LibHandle handle;
    QFunctionPointer proc = nullptr;
    if (!UApp().OpenDLL(library, handle, function, proc, style))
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

int ShowOrgTypeSelect(TUApp::NoticeStyle style, const QString& library)
{
    return callCompanion<OrgTypeSelectFn>(library, "ShowOrgTypeSelect", style, 0, -1,
                                          [](OrgTypeSelectFn f) { return f(QCoreApplication::instance(), 0); });
}

bool ShowNoSoftForm(TUApp::NoticeStyle style, const QString& library)
{
    return callCompanion<NoArgBoolFn>(library, "ShowNoSoftForm", style, true, false, [](NoArgBoolFn f) { return f(); });
}

bool ShowNewOrgForm(TUApp::NoticeStyle style, const QString& library)
{
    return callCompanion<NoArgBoolFn>(library, "ShowNewOrgForm", style, true, false, [](NoArgBoolFn f) { return f(); });
}

bool ShowSelectOrgForm(TUApp::NoticeStyle style, const QString& library)
{
    return callCompanion<AppBoolFn>(library, "ShowSelectOrgForm", style, true, false,
                                    [](AppBoolFn f) { return f(QCoreApplication::instance(), 0); });
}

bool ShowCwLedgerLink(TUApp::NoticeStyle style, const QString& library)
{
    return callCompanion<AppBoolFn>(library, "ShowCwLedgerLink", style, true, false,
                                    [](AppBoolFn f) { return f(QCoreApplication::instance(), 0); });
}

} // namespace sds::ledgerlink
