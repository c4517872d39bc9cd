#pragma once
// Helpers of the widget tests (they use widgets: widget tests only): the
// host's main window shown and published as "MainHandle", a fixture with a
// home, an organisation of the test templates and its annual return of 2023,
// a wait that keeps events running, and an answer to a modal dialog, which
// runs its own loop.
#include "commandhost.h"
#include "testsupport.h"

#include "host/sessvar.h"
#include "store/orgs.h"
#include "store/returns.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace sds::test {

// The host window in its work-area size; its window id is the session's
// "MainHandle" while it lives.
class ShownHost : public CommandHost {
public:
    ShownHost()
    {
        setCentralWidget(new QWidget(this));
        resize(1180, 760);
        show();
        SetSessText(QString::fromLatin1(sv::MainHandle), QString::number(winId()));
    }
    ~ShownHost() override { SetSessText(QString::fromLatin1(sv::MainHandle), QString()); }
};

// A fresh home with one organisation and its annual return of 2023 made
// current, the host window, and message boxes answered and logged.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = std::make_unique<TempHome>();
        org_ = home_->addOrg();
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitHsqjReturns(2023);
        rtns_ = CurRtnsID();
        SetSessText(QString::fromLatin1(sv::OrgType), QString());
        host_ = std::make_unique<ShownHost>();
        reply(1);
        qputenv("SDS_MSGBOX_LOG", home_->file(QStringLiteral("msgbox.log")).toLocal8Bit());
    }
    void TearDown() override
    {
        host_.reset();
        for (const char* v : {"SDS_MSGBOX_REPLY", "SDS_MSGBOX_LOG"})
            qunsetenv(v);
        SetSessText(QString::fromLatin1(sv::OrgType), QString());
    }
    static void reply(int answer) { qputenv("SDS_MSGBOX_REPLY", QByteArray::number(answer)); }
    void exec(const QString& sql) const { SqliteExec(OrgDatabaseFile(org_), sql); }
    QVariant read(const QString& sql) const { return SqliteValue(OrgDatabaseFile(org_), sql); }
    int number(const QString& sql) const { return read(sql).toInt(); }

    std::unique_ptr<TempHome> home_;
    int org_ = 0;
    int rtns_ = 0;
    std::unique_ptr<ShownHost> host_;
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

// Whether sibling `a` is stacked above `b`.
inline bool Above(const QWidget* a, const QWidget* b)
{
    const QObjectList& c = a->parent()->children();
    return a->parent() == b->parent() && c.indexOf(const_cast<QWidget*>(a)) > c.indexOf(const_cast<QWidget*>(b));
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
