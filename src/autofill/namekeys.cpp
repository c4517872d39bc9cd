/*
 * Builds NameKeys from their four stored strings and tests account names against them with
 * case-insensitive substring checks, so the keys are plain text with no patterns.
 */
#include "autofill/namekeys.h"

#include "core/textutil.h"

#include <algorithm>

namespace sds {

NameKeys NameKeys::Parse(const QString& yesAndKey, const QString& yesOrKey, const QString& notAndKey, const QString& notOrKey)
{
    NameKeys k;
    k.yesAnd = SplitList(yesAndKey);
    // Groups are split on ';' before the keys are split on ','. Empty groups are dropped, so
    // "a;;b" makes two groups.
    for (const QString& group : yesOrKey.split(QLatin1Char(';'))) {
        const QStringList keys = SplitList(group);
        if (!keys.isEmpty())
            k.yesOr << keys;
    }
    k.notAnd = SplitList(notAndKey);
    k.notOr = SplitList(notOrKey);
    return k;
}

bool NameKeys::isEmpty() const
{
    return yesAnd.isEmpty() && yesOr.isEmpty() && notAnd.isEmpty() && notOr.isEmpty();
}

bool NameKeys::Matches(const QString& name) const
{
    auto has = [&](const QString& key) { return name.contains(key, Qt::CaseInsensitive); };
    if (!std::all_of(yesAnd.begin(), yesAnd.end(), has))
        return false;
    for (const QStringList& group : yesOr)
        if (!std::any_of(group.begin(), group.end(), has))
            return false;
    if (std::any_of(notAnd.begin(), notAnd.end(), has))
        return false;
    // An empty not-or list rejects nothing. Otherwise a name is rejected only when it holds every
    // not-or key: with keys x and y, "x y" is rejected but "x" is kept.
    if (!notOr.isEmpty() && std::all_of(notOr.begin(), notOr.end(), has))
        return false;
    return true;
}

} // namespace sds
