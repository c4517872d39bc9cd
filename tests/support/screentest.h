#pragma once
// Helpers of the widget tests (they use widgets: widget tests only): a
// stand-in for the host's main window that records the host commands the
// screens send it, a wait that keeps events running, and an answer to a
// modal dialog, which runs its own loop.
#include "host/hostcommand.h"
#include "host/sessvar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace sds::test {

// Its window id is the session's "MainHandle" while it lives.
class CommandHost : public QMainWindow {
public:
    CommandHost()
    {
        setCentralWidget(new QWidget(this));
        resize(1180, 760);
        show();
        SetSessText(QString::fromLatin1(sv::MainHandle), QString::number(winId()));
    }
    ~CommandHost() override { SetSessText(QString::fromLatin1(sv::MainHandle), QString()); }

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

// Handles events until `done` holds; false after `ms` milliseconds.
inline bool WaitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Waits until `object` is gone. Outside an event loop deferred deletions wait
// for one, so they are carried out here.
inline bool WaitForDeletion(const QPointer<QObject>& object, int ms = 15000)
{
    return WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    }, ms);
}

// Acts once on the modal dialog of that object name as soon as it shows.
class OnModal {
public:
    OnModal(const char* name, std::function<void(QWidget*)> act) : name_(QString::fromLatin1(name)), act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && m->isVisible() && m->objectName() == name_ && !seen) {
                seen = true;
                timer_.stop();
                act_(m);
            }
        });
        timer_.start(20);
    }
    bool seen = false;

private:
    QString name_;
    std::function<void(QWidget*)> act_;
    QTimer timer_;
};

} // namespace sds::test
