#pragma once
// The command channel to the host's main window and the activation notice:
// the two events the host's main window receives. Both are delivered
// synchronously to the widget whose window id (in decimal) the session
// variable "MainHandle" holds; the sender is ui/base/hostcommand.h.
#include <QByteArray>
#include <QEvent>
#include <QString>

namespace sds {

// A host command ("2001" … "2015", "1005", "cmd:close", "cmd:Caption-…").
class HostCommandEvent : public QEvent {
public:
    static constexpr QEvent::Type EventType = QEvent::Type(QEvent::User + 200);
    explicit HostCommandEvent(QString command) : QEvent(EventType), command_(std::move(command)) {}
    const QString& command() const { return command_; }

private:
    QString command_;
};

// The activation notice of a form: the bytes of gsFuncCode + "|" + Tag and a NUL.
class ActivationEvent : public QEvent {
public:
    static constexpr QEvent::Type EventType = QEvent::Type(QEvent::User + 201);
    ActivationEvent(QByteArray data, unsigned long long sender)
        : QEvent(EventType), data_(std::move(data)), sender_(sender) {}
    const QByteArray& data() const { return data_; }
    unsigned long long sender() const { return sender_; }

private:
    QByteArray data_;
    unsigned long long sender_;
};

} // namespace sds
