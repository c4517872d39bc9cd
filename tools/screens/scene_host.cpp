// The host's own dialogs: those of the ledger companion and a message box.
#include "screens.h"

#include "host/messagebox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace sds::screens {

namespace {

void companionDialogs(Context&)
{
    LibHandle companion;
    if (!companion.load(QStringLiteral("LedgerLink")))
        return;
    using AppInt = int (*)(QCoreApplication*, int);
    using NoArg = bool (*)();
    using AppBool = bool (*)(QCoreApplication*, int);
    const std::pair<const char*, std::function<void()>> dialogs[] = {
        {"ShowOrgTypeSelect", [&] { if (auto f = reinterpret_cast<AppInt>(companion.resolve("ShowOrgTypeSelect"))) f(qApp, 0); }},
        {"ShowNoSoftForm", [&] { if (auto f = reinterpret_cast<NoArg>(companion.resolve("ShowNoSoftForm"))) f(); }},
        {"ShowNewOrgForm", [&] { if (auto f = reinterpret_cast<NoArg>(companion.resolve("ShowNewOrgForm"))) f(); }},
        {"ShowSelectOrgForm", [&] { if (auto f = reinterpret_cast<AppBool>(companion.resolve("ShowSelectOrgForm"))) f(qApp, 0); }},
        {"ShowCwLedgerLink", [&] { if (auto f = reinterpret_cast<AppBool>(companion.resolve("ShowCwLedgerLink"))) f(qApp, 0); }},
    };
    for (const auto& [name, open] : dialogs)
        whileModal(open, [name = name](QWidget* dlg) {
            save(dlg, QStringLiteral("ledgerlink-") + QString::fromLatin1(name));
            cancel(dlg);
        });
}

// The question wrapper, shown for real (the scripted reply is off meanwhile).
void messageBox(Context&)
{
    const QByteArray reply = qgetenv("SDS_MSGBOX_REPLY");
    qunsetenv("SDS_MSGBOX_REPLY");
    whileModal([] { MsgQuestion(QStringLiteral("提示"), QStringLiteral("当前数据已修改，是否保存？")); },
               [](QWidget* box) {
                   save(box, QStringLiteral("messagebox-question"));
                   cancel(box);
               });
    qputenv("SDS_MSGBOX_REPLY", reply);
}

const Scene s1(900, "companion", companionDialogs);
const Scene s2(910, "messagebox", messageBox);

} // namespace

} // namespace sds::screens
