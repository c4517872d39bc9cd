// The skin message-box library: ShowMessageBox_Xk(owner, caption, text, flags, skinDir).
//
// flags: the low four bits choose the buttons (0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel); 0x10 stop icon, 0x20 question icon, 0x30 exclamation icon, 0x40 information
// icon. The result is the dialog code: 1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No.
// A style sheet <skinDir>/msgbox.qss, when present, styles the box.
//
// Non-interactive use (tests, scripted runs): when SDS_MSGBOX_REPLY holds a number, no box is shown
// and that number is the result; when SDS_MSGBOX_LOG names a file, every message is appended to it as
// one line "flags<TAB>caption<TAB>text" (line breaks of the text written as \n).
#include "core/export.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {

void logMessage(const QString& caption, const QString& text, unsigned flags)
{
    const QByteArray path = qgetenv("SDS_MSGBOX_LOG");
    if (path.isEmpty())
        return;
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString t = text;
    t.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    f.write((QString::number(flags) + QLatin1Char('\t') + caption + QLatin1Char('\t') + t + QLatin1Char('\n')).toUtf8());
}

} // namespace

SDS_EXPORT int ShowMessageBox_Xk(unsigned long long owner, const char* caption, const char* text, unsigned flags,
                                 const char* skinDir)
{
    const QString cap = QString::fromUtf8(caption ? caption : "");
    const QString msg = QString::fromUtf8(text ? text : "");
    logMessage(cap, msg, flags);
    bool scripted = false;
    const int reply = qEnvironmentVariableIntValue("SDS_MSGBOX_REPLY", &scripted);
    if (scripted)
        return reply;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 2; // no screen to show it on: counts as cancelled

    QWidget* parent = owner ? QWidget::find(WId(owner)) : nullptr;
    QMessageBox box(parent);
    box.setWindowTitle(cap);
    box.setText(msg);
    switch (flags & 0xF0) {
    case 0x10: box.setIcon(QMessageBox::Critical); break;
    case 0x20: box.setIcon(QMessageBox::Question); break;
    case 0x30: box.setIcon(QMessageBox::Warning); break;
    case 0x40: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct Button {
        QMessageBox::StandardButton button;
        const char* text;
        int result;
    };
    QVector<Button> buttons;
    switch (flags & 0x0F) {
    case 1: buttons = {{QMessageBox::Ok, "确定", 1}, {QMessageBox::Cancel, "取消", 2}}; break;
    case 3: buttons = {{QMessageBox::Yes, "是", 6}, {QMessageBox::No, "否", 7}, {QMessageBox::Cancel, "取消", 2}}; break;
    case 4: buttons = {{QMessageBox::Yes, "是", 6}, {QMessageBox::No, "否", 7}}; break;
    case 5: buttons = {{QMessageBox::Retry, "重试", 4}, {QMessageBox::Cancel, "取消", 2}}; break;
    default: buttons = {{QMessageBox::Ok, "确定", 1}}; break;
    }
    for (const Button& b : buttons)
        box.addButton(b.button)->setText(QString::fromUtf8(b.text));
    box.setDefaultButton(QMessageBox::StandardButton(buttons.first().button));
    if (skinDir) {
        QFile qss(QString::fromUtf8(skinDir) + QStringLiteral("msgbox.qss"));
        if (qss.open(QIODevice::ReadOnly))
            box.setStyleSheet(QString::fromUtf8(qss.readAll()));
    }
    const int clicked = box.exec();
    for (const Button& b : buttons)
        if (clicked == b.button)
            return b.result;
    return (flags & 0x0F) == 4 ? 7 : 2;
}
