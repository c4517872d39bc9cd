// Host services: settings files, the debug log, the session, message boxes,
// the companion-library call path.
#include "core/clock.h"
#include "host/debuglog.h"
#include "host/home.h"
#include "host/ledgerlink.h"
#include "host/messagebox.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "host/settings.h"
#include "store/queryhelpers.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Messages shown through the skin library in non-interactive mode.
class ScriptedMessages {
public:
    explicit ScriptedMessages(int reply)
    {
        qputenv("SDS_MSGBOX_REPLY", QByteArray::number(reply));
        qputenv("SDS_MSGBOX_LOG", log_.toLocal8Bit());
    }
    ~ScriptedMessages()
    {
        qunsetenv("SDS_MSGBOX_REPLY");
        qunsetenv("SDS_MSGBOX_LOG");
        QFile::remove(log_);
    }
    QStringList lines() const { return readAll(log_).split('\n', Qt::SkipEmptyParts); }

private:
    QString log_ = QDir::temp().filePath(QStringLiteral("sds-msgbox-%1.log").arg(QCoreApplication::applicationPid()));
};

} // namespace

TEST(Settings, MissingFilesGiveTheDefaults)
{
    TempHome home;
    QFile::remove(home.file("TAVO.ini"));
    QFile::remove(home.file("tavofun.ini"));
    QFile::remove(home.file("sds-host.ini"));
    EXPECT_EQ(settings::OrgTypeSetting(), -1);
    EXPECT_TRUE(settings::NeedTip());
    EXPECT_FALSE(settings::CityAllowsNoSoftware("0574"));
    EXPECT_FALSE(settings::DebugFlag());
    EXPECT_EQ(settings::LastOrgCode(), QString());

    writeFile(home.file("TAVO.ini"), "[System]\r\nOrgType=0\r\nNeedTip=0\r\n");
    writeFile(home.file("tavofun.ini"), "[cannocw]\n0574=1\n0571=0\n");
    EXPECT_EQ(settings::OrgTypeSetting(), 0) << "section and key names ignore letter case";
    EXPECT_FALSE(settings::NeedTip());
    EXPECT_TRUE(settings::CityAllowsNoSoftware("0574"));
    EXPECT_FALSE(settings::CityAllowsNoSoftware("0571"));
    EXPECT_FALSE(settings::CityAllowsNoSoftware(""));
    writeFile(home.file("TAVO.ini"), "[system]\nNeedTip=1\n");
    EXPECT_EQ(settings::OrgTypeSetting(), -1);
}

TEST(Settings, WritingMakesAReadOnlyFileWritableAndKeepsTheRest)
{
    TempHome home;
    const QString ini = home.file("sds-host.ini");
    writeFile(ini, "; the host's settings\n[TEST]\ndebug=0\n[User]\nOrgCode=OLD\n[Other]\nx=1\n");
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    ASSERT_TRUE(settings::SetLastOrgCode(QStringLiteral("宁波01")));
    EXPECT_EQ(settings::LastOrgCode(), QStringLiteral("宁波01"));
    EXPECT_TRUE(QFile::permissions(ini) & QFileDevice::WriteOwner);
    const QString text = readAll(ini);
    EXPECT_TRUE(text.contains("; the host's settings"));
    EXPECT_TRUE(text.contains("[Other]\nx=1"));
    EXPECT_FALSE(text.contains("OLD"));
    EXPECT_TRUE(settings::HostIni().write("TEST", "debug", "1"));
    EXPECT_TRUE(settings::DebugFlag());
}

TEST(DebugLog, EachEntryGoesToTheFileOfItsDay)
{
    TempHome home;
    clock::setNow(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
    WriteDebugLog("select 1");
    clock::setNow(QDateTime(QDate(2026, 4, 1), QTime(0, 0, 0)));
    WriteDebugLog("select 2\nfrom two lines");
    clock::setNow(QDateTime());
    EXPECT_EQ(readAll(home.file("log20260331.txt")), QStringLiteral("2026-03-31 23:59:59\nselect 1\n"));
    EXPECT_EQ(readAll(home.file("log20260401.txt")), QStringLiteral("2026-04-01 00:00:00\nselect 2\nfrom two lines\n"));
}

TEST(DebugLog, StatementsAreLoggedOnlyInDebugMode)
{
    TempHome home;
    home.addOrg();
    clock::setNow(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    DmLease dm = DmLease::org();
    SetDebugMode(false);
    TryExecSQL(*dm, "update tSdsRtnsZB set v1 = 1 where RtnsID = -1");
    EXPECT_FALSE(QFile::exists(home.file("log20260506.txt")));
    settings::HostIni().write("TEST", "debug", "1");
    ReadDebugFlag();
    TryExecSQL(*dm, "update tSdsRtnsZB set v1 = 2 where RtnsID = -2");
    ExecSQL(*dm, "update tSdsRtnsZB set v1 = 3 where RtnsID = -3");
    QueryMoney(*dm, "select v1 from tSdsRtnsZB where RtnsID = -4", "v1");
    // one statement just before midnight, the next just after: two files
    clock::setNow(QDateTime(QDate(2026, 5, 6), QTime(23, 59, 59)));
    TryExecSQL(*dm, "update tSdsRtnsZB set v1 = 5 where RtnsID = -5");
    clock::setNow(QDateTime(QDate(2026, 5, 7), QTime(0, 0, 0)));
    ExecSQL(*dm, "update tSdsRtnsZB set v1 = 6 where RtnsID = -6");
    SetDebugMode(false);
    clock::setNow(QDateTime());
    const QString log = readAll(home.file("log20260506.txt"));
    EXPECT_TRUE(log.contains("2026-05-06 07:08:09\nupdate tSdsRtnsZB set v1 = 2 where RtnsID = -2\n"));
    EXPECT_TRUE(log.contains("2026-05-06 07:08:09\nupdate tSdsRtnsZB set v1 = 3 where RtnsID = -3\n"));
    EXPECT_TRUE(log.endsWith("2026-05-06 23:59:59\nupdate tSdsRtnsZB set v1 = 5 where RtnsID = -5\n"));
    EXPECT_FALSE(log.contains("RtnsID = -4")) << "the SELECT helpers do not log";
    EXPECT_EQ(readAll(home.file("log20260507.txt")), QStringLiteral("2026-05-07 00:00:00\nupdate tSdsRtnsZB set v1 = 6 where RtnsID = -6\n"));
}

TEST(Session, NumericVariablesReadEmptyAsZeroAndRefuseText)
{
    SetSessText(sv::RtnsYear, "");
    EXPECT_EQ(CurRtnsYear(), 0);
    SetSessText(sv::RtnsYear, "2011");
    EXPECT_EQ(CurRtnsYear(), 2011);
    SetSessText(sv::RtnsYear, "20x1");
    EXPECT_THROW(CurRtnsYear(), SessionError);
    SetSessText(sv::RtnsYear, "");
    // the same object for every call
    getSessVar().SetCurYear(2024);
    EXPECT_EQ(getSessVar().GetCurYear(), 2024);
}

TEST(MessageBoxes, WrappersUseTheirCaptionsAndFlags)
{
    {
        ScriptedMessages yes(mb::ResultYes);
        EXPECT_TRUE(MsgQuestion("确认", "删除吗？"));
        MsgNotice("出错了");
        MsgWarning("注意", "余额不足");
        MsgInformation("完成", "保存成功!");
        EXPECT_EQ(yes.lines(), (QStringList{"68\t确认\t删除吗？", "16\t提示\t出错了", "48\t注意\t余额不足", "64\t完成\t保存成功!"}));
    }
    for (int reply : {mb::ResultNo, mb::ResultOK, 2, -1}) {
        ScriptedMessages other(reply);
        EXPECT_FALSE(MsgQuestion("确认", "删除吗？")) << reply;
    }
}

TEST(CompanionLibrary, NoticesAndResultConventions)
{
    TempHome home;
    ScriptedMessages messages(mb::ResultOK);
    // a library that is not there: a notice, and the "missing" results
    EXPECT_EQ(ledgerlink::ShowOrgTypeSelect(TUApp::NoticeStyle::Notice, "NoSuchCompanion"), 0);
    EXPECT_TRUE(ledgerlink::ShowNoSoftForm(TUApp::NoticeStyle::Notice, "NoSuchCompanion"));
    // a library without the function
    EXPECT_TRUE(ledgerlink::ShowSelectOrgForm(TUApp::NoticeStyle::Warning, "SdsTestCompanion"));
    EXPECT_EQ(messages.lines(), (QStringList{"16\t提示\t文件 NoSuchCompanion 打开失败。", "16\t提示\t文件 NoSuchCompanion 打开失败。",
                                             "48\t提示\t无法从 SdsTestCompanion 中获取函数 ShowSelectOrgForm 。"}));

    struct Case {
        const char* mode;
        int orgType;
        bool boolean;
    };
    for (const Case& c : {Case{"yes", 2, true}, Case{"no", -1, false}, Case{"throw", -1, false}}) {
        qputenv("SDS_TEST_COMPANION", c.mode);
        EXPECT_EQ(ledgerlink::ShowOrgTypeSelect(TUApp::NoticeStyle::Notice, "SdsTestCompanion"), c.orgType) << c.mode;
        EXPECT_EQ(ledgerlink::ShowNoSoftForm(TUApp::NoticeStyle::Notice, "SdsTestCompanion"), c.boolean) << c.mode;
        EXPECT_EQ(ledgerlink::ShowCwLedgerLink(TUApp::NoticeStyle::Notice, "SdsTestCompanion"), c.boolean) << c.mode;
    }
    qunsetenv("SDS_TEST_COMPANION");
}

TEST(HostLibraries, AreLoadedOnlyFromTheProgramFolder)
{
    // A library planted in the home (data) folder or the working folder is never picked up.
    TempHome home;
    QFile::copy(QDir(BinDir()).filePath("libSdsTestCompanion.so"), home.file("libPlanted.so"));
    QFile::copy(QDir(BinDir()).filePath("libSdsTestCompanion.so"), home.file("data/libPlanted.so"));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(home.path());
    LibHandle h;
    EXPECT_FALSE(h.load("Planted"));
    QDir::setCurrent(cwd);
    EXPECT_EQ(HostLibraryPath("ConnPool"), QDir(ProgramDir()).filePath("libConnPool.so"));
}
