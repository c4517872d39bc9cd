#pragma once
// The two animations of the annual navigator as step sequences: the worker
// threads of the navigator only deliver these steps to its labels and bar.
#include "core/money.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace sds {

// The number of intermediate values a counting label passes.
inline constexpr int kLabelSteps = 58;

// The texts a label showing `shownText` passes on its way to `target`: 58
// values counted up or down from the shown amount in steps of whole units
// (|shown − target| rounded to cents, its whole part divided by 58), then the
// target itself, all in the general form. Empty when the label already shows
// the target. A text that is not an amount counts as 0.
QStringList LabelShowSteps(const QString& shownText, Money target);

// Percentage of done items: floor(complete / total × 100); 100 when there is
// no counted item.
int CompletionPercent(int total, int complete);
// Items still open: total − complete, never below 0.
int OpenItemCount(int total, int complete);

// The progress bar's way from `fromPercent` to the completion percentage:
// each percentage of `steps` is shown after a pause of `pauseMs`; then the
// bar and the value show `toPercent` again and the open count is shown.
struct ProgressSteps {
    int toPercent = 0;
    int pauseMs = 0;     // 38 − |to − from| milliseconds, at least 0
    QVector<int> steps;  // from … to, both included, counting up or down
    int openCount = 0;
};
ProgressSteps PlanProgressSteps(int fromPercent, int total, int complete);

} // namespace sds
