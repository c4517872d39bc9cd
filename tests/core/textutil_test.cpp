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

TEST(ItemCode, TheWholeTextIsTwoDigitsThenDashSeparatedDigitGroups)
{
    for (const char* ok : {"01", "03-202", "11-202-3001", "10-201-3", "99-201"})
        EXPECT_TRUE(sds::IsItemCode(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"", "1", "001", "03-", "-03", "03--202", "03-202\n", "03-202 ", " 03", "03-2a2",
                            "03-202'", "０３"})
        EXPECT_FALSE(sds::IsItemCode(QString::fromUtf8(bad))) << bad;
}

TEST(OrgCode, PlainNamesOfAtMostTwentyCharacters)
{
    for (const char* ok : {"N1", "DEMO01", "a_b-c", "12345678901234567890"})
        EXPECT_TRUE(sds::IsOrgCode(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"", "123456789012345678901", "../x", "a/b", "a\nb", "X\n[TEST]\ndebug=1", "a b", "宁波",
                            "a.b", "a=b"})
        EXPECT_FALSE(sds::IsOrgCode(QString::fromUtf8(bad))) << bad;
}
