// The name keys by which the auto-fill picks accounts: the four lists, their
// groups, and keys taken as plain text.
#include "autofill/namekeys.h"

#include <gtest/gtest.h>

using namespace sds;

TEST(NameKeys, PickAccountsByTheirNames)
{
    struct Case {
        const char* name;
        const char* yesAnd;
        const char* yesOr;
        const char* notAnd;
        const char* notOr;
        const char* account;
        bool match;
    };
    const Case cases[] = {
        {"a;b,c: a and then b", "", "a;b,c", "", "", "xa-b", true},
        {"a;b,c: a and then c", "", "a;b,c", "", "", "c..a", true},
        {"a;b,c: a alone is not enough", "", "a;b,c", "", "", "aaa", false},
        {"a;b,c: b and c without a", "", "a;b,c", "", "", "bc", false},
        {"every and-key", "工资,管理", "", "", "", "管理工资", true},
        {"one and-key missing", "工资,管理", "", "", "", "应付工资", false},
        {"a not-and key excludes", "", "工资", "应付", "", "应付工资", false},
        {"not-or: lacking one of them is enough", "", "", "", "应付,福利", "应付工资", true},
        {"not-or: having all of them excludes", "", "", "", "应付,福利", "应付福利费", false},
        {"empty lists impose nothing", "", "", "", "", "任何科目", true},
        {"empty entries are skipped", ",工资,,", " ; ;", "", "", "职工工资", true},
        {"a % is a percent sign", "100%", "", "", "", "1000股", false},
        {"a % matches itself", "100%", "", "", "", "持股100%", true},
        {"an _ is an underscore", "a_b", "", "", "", "axb", false},
        {"letter case is ignored", "abc", "", "", "", "xABCx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NameKeys k = NameKeys::Parse(QString::fromUtf8(c.yesAnd), QString::fromUtf8(c.yesOr),
                                           QString::fromUtf8(c.notAnd), QString::fromUtf8(c.notOr));
        EXPECT_EQ(k.Matches(QString::fromUtf8(c.account)), c.match);
    }
}

TEST(NameKeys, ListsWithoutAnyKeyAreEmpty)
{
    EXPECT_TRUE(NameKeys::Parse(QString(), QStringLiteral(" ; , "), QStringLiteral(","), QString()).isEmpty());
    EXPECT_FALSE(NameKeys::Parse(QString(), QString(), QStringLiteral("应付"), QString()).isEmpty());
}
