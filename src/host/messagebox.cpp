#include "host/messagebox.h"

#include "host/home.h"
#include "host/hostlib.h"
#include "host/sessvar.h"

#include <QDir>

namespace sds {

int ShowMessageBox(const QString& caption, const QString& text, unsigned flags)
{
    LibHandle lib;
    if (!lib.load(QStringLiteral("MessageBox_Xk")))
        return -1;
    auto fn = reinterpret_cast<ShowMessageBoxFn>(lib.resolve("ShowMessageBox_Xk"));
    if (!fn) {
        lib.unload();
        return -1;
    }
    unsigned long long owner = 0;
    try {
        owner = SessText(QString::fromLatin1(sv::MainHandle)).toULongLong();
    } catch (const SessionError&) {
        owner = 0;
    }
    const QByteArray c = caption.toUtf8();
    const QByteArray t = text.toUtf8();
    const QByteArray skin = (QDir(HomeDir()).filePath(QStringLiteral("skin")) + QLatin1Char('/')).toUtf8();
    const int result = fn(owner, c.constData(), t.constData(), flags, skin.constData());
    lib.unload();
    return result;
}

bool MsgQuestion(const QString& caption, const QString& text)
{
    return ShowMessageBox(caption, text, mb::YesNo | mb::IconInformation) == mb::ResultYes;
}

void MsgNotice(const QString& text)
{
    ShowMessageBox(QStringLiteral("提示"), text, mb::IconStop);
}

void MsgWarning(const QString& caption, const QString& text)
{
    ShowMessageBox(caption, text, mb::IconExclamation);
}

void MsgInformation(const QString& caption, const QString& text)
{
    ShowMessageBox(caption, text, mb::IconInformation);
}

} // namespace sds
