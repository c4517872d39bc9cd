#include "ui/base/hostcommand.h"

#include "host/sessvar.h"

#include <QCoreApplication>
#include <QWidget>

namespace sds {

bool SendHostCommand(const QString& command)
{
    QString handle = SessText(QString::fromLatin1(sv::MainHandle)).trimmed();
    if (handle.isEmpty())
        handle = QStringLiteral("0");
    bool ok = false;
    const qulonglong id = handle.toULongLong(&ok);
    if (!ok)
        throw SessionError(("'" + handle + "' is not a valid window handle (MainHandle)").toStdString());
    if (id == 0)
        return false;
    QWidget* target = QWidget::find(WId(id));
    if (!target)
        return false;
    HostCommandEvent ev(command);
    QCoreApplication::sendEvent(target, &ev);
    return true;
}

} // namespace sds
