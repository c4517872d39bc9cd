/*
 * Implements the worker threads' loops and the two helpers they share. send emits a Step tagged
 * with the worker's generation unless the worker is cancelled. pause sleeps in 5 ms slices and
 * checks the cancel flag between them. TLabelShowThread emits its precomputed texts back to back.
 * TProgressThread pauses before each planned percentage, then sends the target percentage and the
 * open-item count.
 */
#include "ui/nav/navanimation.h"

#include "engine/animation.h"

namespace sds {

void TNavAnimation::send(int message, int number, const QString& text)
{
    // Checked again here, so a step worked out just before cancellation is dropped instead of
    // emitted.
    if (!cancelled())
        emit Step(message, number, text, generation_);
}

void TNavAnimation::pause(int ms)
{
    // Example with ms=12: sleeps of 5, 5 and 2 ms, so a cancel takes effect within about 5 ms.
    // Zero or negative ms sleeps not at all.
    for (int left = ms; left > 0 && !cancelled(); left -= 5)
        QThread::msleep(qMin(5, left));
}

TLabelShowThread::TLabelShowThread(int message, const QString& nowValue, Money objValue, int generation)
    : TNavAnimation(generation), FMessage(message), FNowValue(nowValue), FObjValue(objValue)
{
}

void TLabelShowThread::run()
{
    // No pause between the steps: the pace is the navigator's.
    for (const QString& text : LabelShowSteps(FNowValue, FObjValue)) {
        if (cancelled())
            return;
        send(FMessage, 0, text);
    }
}

TProgressThread::TProgressThread(int fromPercent, int total, int complete, int generation)
    : TNavAnimation(generation), FFromPercent(fromPercent), FTotal(total), FComplete(complete)
{
}

void TProgressThread::run()
{
    const ProgressSteps plan = PlanProgressSteps(FFromPercent, FTotal, FComplete);
    for (int p : plan.steps) {
        pause(plan.pauseMs);
        if (cancelled())
            return;
        send(msg::NavBarPercent, p);
        send(msg::NavPercentText, p);
    }
    // Sent after the loop as well, so the bar ends on the exact target even when the plan has no
    // steps.
    send(msg::NavBarPercent, plan.toPercent);
    send(msg::NavPercentText, plan.toPercent);
    send(msg::NavOpenCount, plan.openCount);
}

} // namespace sds
