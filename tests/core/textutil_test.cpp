#include "core/textutil.h"

#include <gtest/gtest.h>

TEST(SplitList, EntriesEndAtCommasAndLineBreaks)
{
    struct Case {
        QString input;
        QStringList expected;
    };
    const Case cases[] = {
        {"80,,90", {"80", "90"}},
        {" 80 , 90 ,", {"80", "90"}},
        {"A1:B2\nC3:D4\r\nE5", {"A1:B2", "C3:D4", "E5"}},
        {"'a,b',c", {"'a,b'", "c"}},
        {"\"x, y\" , z", {"\"x, y\"", "z"}},
        {"", {}},
        {",,\n,", {}},
        {"'open, quote", {"'open, quote"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sds::SplitList(c.input), c.expected) << c.input.toStdString();
}

TEST(Placeholder, ReplacedInAnyCaseEveryTime)
{
    EXPECT_EQ(sds::ReplacePlaceholder("a=@RtnsID and b=@rtnsid or @RTNSID", "@RtnsID", "7"), "a=7 and b=7 or 7");
    EXPECT_EQ(sds::ReplacePlaceholder("@Value+@value", "@Value", "-20"), "-20+-20");
    EXPECT_EQ(sds::ReplacePlaceholder("none here", "@Row", "1"), "none here");
    EXPECT_EQ(sds::ReplacePlaceholder("@CellRow @Row", "@Row", "5"), "@CellRow 5");
}

TEST(PlainName, RefusesPathsAndControlCharacters)
{
    for (const char* ok : {"0574", "org1", "宁波"})
        EXPECT_TRUE(sds::IsPlainName(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../x", "a\nb"})
        EXPECT_FALSE(sds::IsPlainName(QString::fromUtf8(bad))) << bad;
}
