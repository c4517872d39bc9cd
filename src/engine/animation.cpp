#include "engine/animation.h"

#include <cstdlib>

namespace sds {

QStringList LabelShowSteps(const QString& shownText, Money target)
{
    const Money now = Money::parse(shownText.trimmed()).value_or(Money());
    if (now == target)
        return {};
    const Money diff = round2(now - target);
    const int64_t wholeUnits = abs(diff).raw() / Money::Scale;
    const Money step = Money::fromInt(wholeUnits / kLabelSteps);
    const bool up = target >= now;
    QStringList out;
    out.reserve(kLabelSteps + 1);
    Money value = now;
    for (int i = 1; i <= kLabelSteps; ++i) {
        value = up ? value + step : value - step;
        out << value.toGeneral();
    }
    out << target.toGeneral();
    return out;
}

int CompletionPercent(int total, int complete)
{
    if (total <= 0)
        return 100;
    const int p = int(qint64(complete) * 100 / total);
    return qBound(0, p, 100);
}

int OpenItemCount(int total, int complete)
{
    return qMax(0, total - complete);
}

ProgressSteps PlanProgressSteps(int fromPercent, int total, int complete)
{
    ProgressSteps p;
    p.toPercent = CompletionPercent(total, complete);
    p.pauseMs = qMax(0, 38 - std::abs(p.toPercent - fromPercent));
    const int dir = p.toPercent >= fromPercent ? 1 : -1;
    for (int v = fromPercent;; v += dir) {
        p.steps << v;
        if (v == p.toPercent)
            break;
    }
    p.openCount = OpenItemCount(total, complete);
    return p;
}

} // namespace sds
