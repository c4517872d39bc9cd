#pragma once
// The two animation workers of the annual navigator. Each plays steps worked
// out in the core (LabelShowSteps, PlanProgressSteps) to the navigator,
// one message at a time, waiting until the navigator has shown the step;
// the navigator sets its controls on its own thread. A worker touches no
// widget, stops at its next step once cancelled, and carries a generation
// number so that the navigator ignores the steps of an animation that a
// newer one has superseded.
#include "core/money.h"

#include <QAtomicInt>
#include <QString>
#include <QThread>

namespace sds {

// Navigator messages of the animations (the word parameter as described).
namespace msg {
inline constexpr int NavBarPercent = 0x08B1;   // the bar's percentage
inline constexpr int NavPercentText = 0x08B2;  // lblProgressValue: the percentage
inline constexpr int NavOpenCount = 0x08B4;    // lblRemainItemCount
inline constexpr int NavProfit = 0x08B5;       // lblTotalProfit: a text
inline constexpr int NavTaxable = 0x08B6;      // lblTaxAbleIncome: a text
inline constexpr int NavPayable = 0x08B7;      // lblPayableAmount: a text
} // namespace msg

class TNavAnimation : public QThread {
    Q_OBJECT
public:
    explicit TNavAnimation(int generation) : generation_(generation) {}
    void cancel() { cancelled_.storeRelaxed(1); }
    bool cancelled() const { return cancelled_.loadRelaxed() != 0; }
    int generation() const { return generation_; }

signals:
    // One step: the message, its number (a percentage or a count), or its text.
    void Step(int message, int number, const QString& text, int generation);

protected:
    void send(int message, int number, const QString& text = QString());
    // Waits `ms` milliseconds, ending early when cancelled.
    void pause(int ms);

private:
    QAtomicInt cancelled_{0};
    int generation_;
};

// Counts a figure label from the text it shows to `target`.
class TLabelShowThread : public TNavAnimation {
    Q_OBJECT
public:
    TLabelShowThread(int message, const QString& nowValue, Money objValue, int generation);

protected:
    void run() override;

private:
    int FMessage;
    QString FNowValue;
    Money FObjValue;
};

// Moves the progress bar from its percentage to that of the counts.
class TProgressThread : public TNavAnimation {
    Q_OBJECT
public:
    TProgressThread(int fromPercent, int total, int complete, int generation);

protected:
    void run() override;

private:
    int FFromPercent;
    int FTotal;
    int FComplete;
};

} // namespace sds
