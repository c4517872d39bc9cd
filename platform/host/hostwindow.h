#pragma once
// The host's main window: its window id is the session's "MainHandle"; it
// receives the host commands and the activation notices of the forms, opens
// the screens of libSds.so in its work area, and keeps the forms it opened
// until their close notice arrives.
#include "host/hostlib.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QLabel;

namespace sdshost {

// Writes <home>/skin/msgbox.qss, the message boxes' look, when there is none.
void WriteDefaultSkin();

class HostWindow : public QMainWindow {
public:
    explicit HostWindow(QWidget* parent = nullptr);
    ~HostWindow() override;

    static HostWindow* instance();

    // Loads libSds.so from the program's folder; false (with the reason) when it cannot.
    bool loadLibrary(QString& error);
    // Opens the start dialog; its result.
    bool openStart();
    // Handles one host command (also what the command channel does).
    void runCommand(const QString& command);
    // Closes every form of the library.
    void closeForms();
    int openFormCount() const;
    // Press a button of the start dialog as soon as it shows (object name; automation).
    void setStartButtonToPress(const QString& objectName) { pressInStart_ = objectName; }
    void formFreed(quint32 tag);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void openScreen(const QString& command, const char* launcher);
    void log(const QString& line);
    void showSession();

    sds::LibHandle sds_;
    QHash<quint32, QPointer<QWidget>> forms_;
    quint32 nextTag_ = 1;
    QWidget* workArea_;
    QLabel* hint_;
    QLabel* sessionLabel_;
    QLabel* activeLabel_;
    QString pressInStart_;
};

} // namespace sdshost
