#pragma once
// A stand-in for the host's main window in widget tests: it records the
// host commands the screens send it and gives the child-window forms a work
// area. Make it the session's "MainHandle" with useAsMainWindow().
#include "host/hostcommand.h"
#include "host/sessvar.h"

#include <QEvent>
#include <QMainWindow>
#include <QStringList>

namespace sds::test {

class CommandHost : public QMainWindow {
public:
    CommandHost()
    {
        setCentralWidget(new QWidget(this));
        resize(1180, 760);
    }
    void useAsMainWindow() { SetSessText(QString::fromLatin1(sv::MainHandle), QString::number(winId())); }

    QStringList commands;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == HostCommandEvent::EventType) {
            commands << static_cast<HostCommandEvent*>(e)->command();
            return true;
        }
        return QMainWindow::event(e);
    }
};

} // namespace sds::test
