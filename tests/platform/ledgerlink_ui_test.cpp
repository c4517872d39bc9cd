// The ledger companion's dialogs, driven as a user would: choosing the
// organisation type, creating an organisation, selecting one, importing the
// ledger (all or nothing, a clear message on a bad file).
#include "host/hostlib.h"
#include "host/sessvar.h"
#include "host/settings.h"
#include "store/orgs.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

using AppInt = int (*)(QCoreApplication*, int);
using NoArg = bool (*)();
using AppBool = bool (*)(QCoreApplication*, int);

// Acts on the companion's dialog once it is up (each step runs while it is modal).
void whenUp(std::function<void(QWidget*)> step)
{
    QTimer::singleShot(30, [step] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr) << "no dialog";
        step(d);
    });
}

void press(QWidget* dialog, const char* button)
{
    auto* b = dialog->findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

QString messageOf(QWidget* dialog)
{
    auto* l = dialog->findChild<QLabel*>(QStringLiteral("message"));
    return l && l->isVisibleTo(dialog) ? l->text() : QString();
}

void fill(QWidget* d, const char* field, const QString& text)
{
    auto* e = d->findChild<QLineEdit*>(QString::fromLatin1(field));
    ASSERT_NE(e, nullptr) << field;
    e->setText(text);
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

class Companion : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = std::make_unique<TempHome>();
        ASSERT_TRUE(lib_.load(QStringLiteral("LedgerLink"))) << lib_.errorString().toStdString();
        qunsetenv("SDS_LEDGERLINK_REPLY");
        qputenv("SDS_MSGBOX_REPLY", "1");
        getSessVar().SetVar(QString::fromLatin1(sv::MainHandle), QString());
        getSessVar().SetVar(QString::fromLatin1(sv::CityCode), QStringLiteral("0574"));
    }
    void TearDown() override { qunsetenv("SDS_MSGBOX_REPLY"); }
    template <typename F>
    F fn(const char* name)
    {
        return reinterpret_cast<F>(lib_.resolve(name));
    }
    QString dm() const { return home_->file(QStringLiteral("data/DM.sqlite")); }

    std::unique_ptr<TempHome> home_;
    LibHandle lib_;
};

} // namespace

TEST_F(Companion, OrganisationTypeIsStoredForTheNextStep)
{
    auto select = fn<AppInt>("ShowOrgTypeSelect");
    whenUp([](QWidget* d) {
        d->findChild<QAbstractButton*>(QStringLiteral("withoutSoftware"))->click();
        press(d, "ok");
    });
    EXPECT_EQ(select(qApp, 0), 0);
    EXPECT_EQ(settings::OrgTypeSetting(), 0);

    whenUp([](QWidget* d) {
        EXPECT_TRUE(d->findChild<QAbstractButton*>(QStringLiteral("withoutSoftware"))->isChecked()) << "the stored type";
        d->findChild<QAbstractButton*>(QStringLiteral("withSoftware"))->click();
        press(d, "ok");
    });
    EXPECT_EQ(select(qApp, 0), 1);
    EXPECT_EQ(settings::OrgTypeSetting(), 1);

    whenUp([](QWidget* d) { press(d, "cancel"); });
    EXPECT_EQ(select(qApp, 0), -1);
    EXPECT_EQ(settings::OrgTypeSetting(), 1) << "a cancel changes nothing";
}

TEST_F(Companion, NewOrganisationIsRegisteredWithItsDatabase)
{
    auto create = fn<NoArg>("ShowNewOrgForm");
    QStringList refused;
    whenUp([&refused](QWidget* d) {
        fill(d, "code", QStringLiteral("../x"));
        fill(d, "name", QStringLiteral("新企业"));
        press(d, "ok");
        refused << messageOf(d);
        fill(d, "code", QStringLiteral("N01"));
        fill(d, "taxNo", QStringLiteral("12345"));
        press(d, "ok");
        refused << messageOf(d);
        fill(d, "taxNo", QStringLiteral("91330200MA2ABCDE1X"));
        press(d, "ok"); // creates
    });
    EXPECT_TRUE(create());
    ASSERT_EQ(refused.size(), 2);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("账套编码"))) << refused[0].toStdString();
    EXPECT_TRUE(refused[1].contains(QStringLiteral("纳税人识别号"))) << refused[1].toStdString();
    const auto rows = SqliteRows(dm(), QStringLiteral("select OrgID, OrgCode, OrgName, IsDSH, Nsrsbh, CityCode from tSysOrgInfo"));
    ASSERT_EQ(rows.size(), 1) << "the refused entries registered nothing";
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("N01"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("1")) << "kept in accounting software";
    EXPECT_EQ(rows[0][4].toString(), QStringLiteral("91330200MA2ABCDE1X"));
    EXPECT_EQ(rows[0][5].toString(), QStringLiteral("0574")) << "the session's region";
    EXPECT_TRUE(QFile::exists(OrgDatabaseFile(rows[0][0].toInt())));
    EXPECT_EQ(settings::LastOrgCode(), QStringLiteral("N01"));

    // The same code again is refused with a message and the dialog stays.
    auto noSoft = fn<NoArg>("ShowNoSoftForm");
    QString duplicate;
    whenUp([&duplicate](QWidget* d) {
        fill(d, "code", QStringLiteral("N01"));
        fill(d, "name", QStringLiteral("另一家"));
        press(d, "ok");
        duplicate = messageOf(d);
        press(d, "cancel");
    });
    EXPECT_FALSE(noSoft());
    EXPECT_FALSE(duplicate.isEmpty());
    EXPECT_EQ(SqliteValue(dm(), QStringLiteral("select count(*) from tSysOrgInfo")).toInt(), 1);
}

TEST_F(Companion, SelectingAnOrganisationPutsItIntoTheSession)
{
    home_->addOrg(QStringLiteral("S01"), QStringLiteral("甲"));
    const int second = home_->addOrg(QStringLiteral("S02"), QStringLiteral("乙"));
    home_->addOrg(QStringLiteral("S03"), QStringLiteral("丙"));
    auto choose = fn<AppBool>("ShowSelectOrgForm");
    whenUp([](QWidget* d) {
        auto* list = d->findChild<QListWidget*>(QStringLiteral("list"));
        EXPECT_EQ(list->count(), 3);
        EXPECT_EQ(list->currentRow(), 2) << "the session's organisation is preselected";
        list->setCurrentRow(1);
        press(d, "ok");
    });
    EXPECT_TRUE(choose(qApp, 0));
    EXPECT_EQ(GetOrgID(), second);
    EXPECT_EQ(GetOrgCode(), QStringLiteral("S02"));
    EXPECT_EQ(settings::LastOrgCode(), QStringLiteral("S02"));

    whenUp([](QWidget* d) { press(d, "cancel"); });
    EXPECT_FALSE(choose(qApp, 0));
    EXPECT_EQ(GetOrgID(), second);
}

TEST_F(Companion, LedgerImportAllOrNothing)
{
    const int org = home_->addOrg(QStringLiteral("L01"), QStringLiteral("账簿企业"));
    QTemporaryDir good, bad;
    writeFile(good.filePath(QStringLiteral("tEtlAccount.csv")),
              "AccYear,AccCode,AccName,AccLevel,AccCodeStd,PreAccCode\n2024,1001,库存现金,1,1001,\n2024,6001,主营业务收入,1,6001,\n");
    writeFile(good.filePath(QStringLiteral("tEtlBalance.csv")),
              "AccYear,AccMonth,AccCode,BegBal,MDebit,MCredit,EndBal\n2024,1,1001,100,50,20,130\n2024,2,1001,130,0,30,100\n");
    writeFile(good.filePath(QStringLiteral("tEtlVoucher.csv")),
              "ID,AccYear,AccMonth,AccCode,VouchDate,VouchType,VouchNum,Digest,MoneyDebit,MoneyCredit\n"
              "1,2024,1,1001,2024-01-05,记,1,收到现金,50,0\n");
    for (const char* f : {"tEtlAccount.csv", "tEtlVoucher.csv"})
        QFile::copy(good.filePath(QString::fromLatin1(f)), bad.filePath(QString::fromLatin1(f)));
    writeFile(bad.filePath(QStringLiteral("tEtlBalance.csv")),
              "AccYear,AccMonth,AccCode,BegBal,MDebit,MCredit,EndBal\n2024,3,1001,100,abc,20,130\n");
    auto import = fn<AppBool>("ShowCwLedgerLink");
    const QString orgDb = OrgDatabaseFile(org);
    auto balances = [&] { return SqliteValue(orgDb, QStringLiteral("select count(*) from tEtlBalance")).toInt(); };

    // A bad file: a message naming it, nothing imported, the dialog stays until closed.
    QString badMessage, emptyMessage;
    whenUp([&](QWidget* d) {
        press(d, "ok");
        emptyMessage = messageOf(d);
        fill(d, "folder", bad.path());
        press(d, "ok");
        badMessage = messageOf(d);
        press(d, "cancel");
    });
    EXPECT_FALSE(import(qApp, 0));
    EXPECT_FALSE(emptyMessage.isEmpty()) << "no folder chosen";
    EXPECT_TRUE(badMessage.contains(QStringLiteral("tEtlBalance.csv"))) << badMessage.toStdString();
    EXPECT_EQ(balances(), 0);

    // The good folder lands whole.
    whenUp([&](QWidget* d) {
        fill(d, "folder", good.path());
        press(d, "ok");
    });
    EXPECT_TRUE(import(qApp, 0));
    EXPECT_EQ(balances(), 2);
    EXPECT_EQ(SqliteValue(orgDb, QStringLiteral("select count(*) from tEtlVoucher")).toInt(), 1);

    // A folder without the files says which are missing.
    QTemporaryDir empty;
    QString missing;
    whenUp([&](QWidget* d) {
        fill(d, "folder", empty.path());
        press(d, "ok");
        missing = messageOf(d);
        press(d, "cancel");
    });
    EXPECT_FALSE(import(qApp, 0));
    EXPECT_TRUE(missing.contains(QStringLiteral("tEtlVoucher.csv"))) << missing.toStdString();
    EXPECT_EQ(balances(), 2);
}
