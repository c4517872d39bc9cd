#pragma once
// Private messages between the screens (the notices to the annual navigator,
// the auto-fill dialog's progress) as events: a message number and its two
// parameters. Sent with QCoreApplication::sendEvent they are handled before
// the call returns.
#include <QEvent>

namespace sds {

class TWinMessageEvent : public QEvent {
public:
    static constexpr QEvent::Type EventType = QEvent::Type(QEvent::User + 300);
    TWinMessageEvent(int message, qint64 wparam = 0, qint64 lparam = 0)
        : QEvent(EventType), message_(message), wparam_(wparam), lparam_(lparam) {}
    int message() const { return message_; }
    qint64 wParam() const { return wparam_; }
    qint64 lParam() const { return lparam_; }
    // What the receiver answers (the message's result).
    qint64 result = 0;

private:
    int message_;
    qint64 wparam_;
    qint64 lparam_;
};

// Message numbers.
namespace msg {
inline constexpr int NavRefresh = 0x08BA;
inline constexpr int NavClear = 0x08BB;
} // namespace msg

} // namespace sds
