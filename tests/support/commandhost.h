#pragma once
// A stand-in for the host's main window in widget tests: it records every
// host command it receives. Publish it as the session's "MainHandle".
#include "host/hostcommand.h"

#include <QEvent>
#include <QMainWindow>
#include <QStringList>

namespace sds::test {

class CommandHost : public QMainWindow {
public:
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
