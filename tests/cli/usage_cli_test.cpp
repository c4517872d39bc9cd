// The usage text of sds-cli: `help` and `--help` list every command with its
// purpose on stdout and exit 0; no command or an unknown one is a usage error.
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sds::test;

TEST(UsageCli, HelpListsEveryCommandWithItsPurposeAndExitsZero)
{
    QTemporaryDir home;
    for (const char* word : {"help", "--help"}) {
        SCOPED_TRACE(word);
        const CliResult r = RunCli(home.path(), {word});
        EXPECT_EQ(r.exitCode, 0);
        const QStringList lines = r.out.split('\n');
        int commands = 0;
        for (int i = 0; i + 1 < lines.size(); ++i) {
            // a command line ("  name …") is followed by its purpose ("      …")
            if (lines[i].startsWith("  ") && !lines[i].startsWith("   ")) {
                ++commands;
                EXPECT_TRUE(lines[i + 1].startsWith("      ") && lines[i + 1].trimmed().size() > 10)
                    << lines[i].toStdString();
            }
        }
        EXPECT_GE(commands, 13);
        for (const char* c : {"init [--demo]", "item save --org", "query --org"})
            EXPECT_TRUE(r.out.contains(c)) << c;
    }
}

TEST(UsageCli, NoCommandOrAnUnknownOneIsAUsageError)
{
    QTemporaryDir home;
    const CliResult none = RunCli(home.path(), {});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.err.contains("commands:"));
    const CliResult unknown = RunCli(home.path(), {"frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("sds-cli: unknown command: frobnicate"));
}

TEST(UsageCli, AnEmptyHomeIsRefusedAndNothingIsWrittenHere)
{
    QTemporaryDir cwd;
    QProcess p;
    p.setWorkingDirectory(cwd.path());
    p.start(BinDir() + "/sds-cli", {"--home", "", "init"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}
