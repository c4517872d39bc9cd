// The host command channel: a custom event delivered synchronously to the
// window named by "MainHandle".
#include "ui/base/hostcommand.h"
#include "host/sessvar.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace sds;

namespace {

class HostWindow : public QWidget {
public:
    QStringList received;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == HostCommandEvent::EventType) {
            received << static_cast<HostCommandEvent*>(e)->command();
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

TEST(HostCommand, ReachesTheMainWindowAtOnce)
{
    HostWindow w;
    SetSessText(sv::MainHandle, QString::number(w.winId()));
    EXPECT_TRUE(SendHostCommand("2001"));
    EXPECT_TRUE(SendHostCommand("cmd:Caption-所得税汇算清缴"));
    EXPECT_EQ(w.received, (QStringList{"2001", "cmd:Caption-所得税汇算清缴"}));
}

TEST(HostCommand, AnEmptyOrZeroHandleSendsToNobody)
{
    for (const char* handle : {"", "0", " "}) {
        SetSessText(sv::MainHandle, handle);
        EXPECT_NO_THROW(EXPECT_FALSE(SendHostCommand("2001"))) << handle;
    }
    SetSessText(sv::MainHandle, "12x");
    EXPECT_THROW(SendHostCommand("2001"), SessionError);
    SetSessText(sv::MainHandle, "");
}
