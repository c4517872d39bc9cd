// The library boundary and the host program: libSds.so exports exactly its
// launchers; sds-host opens, its start dialog creates a return and the host
// opens the annual navigator it asks for.
#include "ui/library/launchers.h"
#include "store/orgs.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

// The defined dynamic symbols of a shared library, as nm lists them.
QSet<QString> exportedSymbols(const QString& library)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), library});
    EXPECT_TRUE(nm.waitForFinished(60000));
    EXPECT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QSet<QString> names;
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() >= 3 && parts[1] != QLatin1String("A")) // A: version nodes
            names << parts[2].section(QLatin1Char('@'), 0, 0);
    }
    return names;
}

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(Library, ExportsOnlyItsLaunchers)
{
    const QSet<QString> names = exportedSymbols(QDir(BinDir()).filePath(QStringLiteral("libSds.so")));
    QSet<QString> launchers;
    for (const char* n : kLauncherNames)
        launchers << QString::fromLatin1(n);
    for (const char* n : {"ShowSdsStartForm", "ShowSdsHSNavForm", "ShowSdsYJNavForm", "ShowSdsRptForm", "ShowSdsTaxAdjustForm",
                          "ShowSdsCwDataForm", "ShowSdsReliefForm", "ShowSdsYjDataForm", "ShowSdsPatchupLossForm",
                          "ShowSdsDepreciationForm", "ShowSdsOverseasGainsForm", "ShowSdsInvestmentForm"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n;
    for (const QString& n : names)
        EXPECT_TRUE(launchers.contains(n)) << "exported but not a launcher: " << n.toStdString();
}

TEST(Library, HostLibrariesExportWhatTheScreensCall)
{
    const QSet<QString> ledger = exportedSymbols(QDir(BinDir()).filePath(QStringLiteral("libLedgerLink.so")));
    for (const char* f : {"ShowOrgTypeSelect", "ShowNoSoftForm", "ShowNewOrgForm", "ShowSelectOrgForm", "ShowCwLedgerLink"})
        EXPECT_TRUE(ledger.contains(QString::fromLatin1(f))) << f;
    const QSet<QString> pictures = exportedSymbols(QDir(BinDir()).filePath(QStringLiteral("libTAVOResource.so")));
    EXPECT_TRUE(pictures.contains(QStringLiteral("FindResourceData")));
}

TEST(HostProgram, StartDialogCreatesTheReturnAndTheHostIsAskedForTheNavigator)
{
    TempHome home;
    const int org = home.addOrg(QStringLiteral("H01"), QStringLiteral("宿主测试企业"));
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SDS_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDS_NOW"), QStringLiteral("2024-03-15T10:00:00"));
    env.insert(QStringLiteral("SDS_HOST_LOG"), home.file(QStringLiteral("host.log")));
    env.insert(QStringLiteral("SDS_MSGBOX_REPLY"), QStringLiteral("1"));
    env.insert(QStringLiteral("SDS_MSGBOX_LOG"), home.file(QStringLiteral("msgbox.log")));
    host.setProcessEnvironment(env);
    host.start(QDir(BinDir()).filePath(QStringLiteral("sds-host")),
               {QStringLiteral("--home"), home.path(), QStringLiteral("--press-in-start"), QStringLiteral("rzbtbtnOk"),
                QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(host.waitForFinished(120000)) << "sds-host did not finish";
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();

    const QStringList log = readLines(home.file(QStringLiteral("host.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("command 2001"))) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("start result true")));
    const auto rows = SqliteRows(OrgDatabaseFile(org), QStringLiteral("select RtnsTypeID, RtnsYear, RtnsPeriod from tSdsReturns"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toInt(), 2023);
    // The host opens the annual navigator, which makes its first show.
    EXPECT_TRUE(log.contains(QStringLiteral("opened ShowSdsHSNavForm tag 1"))) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(readLines(home.file(QStringLiteral("msgbox.log"))).isEmpty());
    EXPECT_EQ(SqliteValue(OrgDatabaseFile(org), QStringLiteral("select IsInit from tSdsReturns")).toInt(), -1)
        << "outside the ledger: the modules set and the return initialised";
}
