#pragma once
// For widget tests: a stand-in for the host's main window that records the
// host commands it receives. While it lives, its window id is the session's
// "MainHandle", so that forms send their commands to it.
#include "host/hostcommand.h"
#include "host/sessvar.h"

#include <QMainWindow>
#include <QStringList>

namespace sds::test {

class HostRecorder : public QMainWindow {
public:
    QStringList commands;

    HostRecorder() { getSessVar().SetVar(QString::fromLatin1(sv::MainHandle), QString::number(winId())); }
    ~HostRecorder() override { getSessVar().SetVar(QString::fromLatin1(sv::MainHandle), QString()); }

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
