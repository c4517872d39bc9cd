// The communication service: the organisation list, read-only queries and
// the ledger period.
#include "host/svchub.h"
#include "store/ledgerimport.h"
#include "store/queryhelpers.h"
#include "testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

TEST(SvcHub, ListsOrganisationsAnswersQueriesAndTellsTheLedgerPeriod)
{
    TempHome home;
    const int a = home.addOrg("B02", "乙公司");
    const int b = home.addOrg("A01", "甲公司");
    ISvcHub* hub = GetSvcHub();
    ASSERT_NE(hub, nullptr);

    MemTable orgs;
    QString message;
    ASSERT_EQ(hub->GetOrgList(message, 0, orgs), 2) << message.toStdString();
    EXPECT_EQ(orgs.value(0, "OrgCode").toString(), QStringLiteral("A01"));
    EXPECT_EQ(orgs.value(0, "OrgID").toInt(), b);
    EXPECT_EQ(orgs.value(1, "OrgName").toString(), QStringLiteral("乙公司"));

    MemTable rows;
    EXPECT_TRUE(hub->QueryData(QString::number(a), "select ItemCode from tSdsItem where RtnsTypeID = 2", message, rows));
    EXPECT_EQ(rows.recordCount(), 2);
    EXPECT_FALSE(hub->QueryData(QString::number(a), "delete from tSdsItem", message, rows));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(hub->QueryData("77", "select 1", message, rows)) << "an organisation that does not exist";

    int year = 2025, last = -1;
    QVariant unused;
    EXPECT_TRUE(hub->GetLedgerPeriod(QString::number(a), year, unused, last));
    EXPECT_EQ(last, 0) << "no ledger yet";
    const LedgerImportResult imported = ImportLedger(a, QDir(BinDir()).filePath("demo/DEMO01"));
    ASSERT_TRUE(imported.ok) << imported.message.toStdString();
    EXPECT_TRUE(hub->GetLedgerPeriod(QString::number(a), year, unused, last));
    EXPECT_EQ(last, 12);
    year = 2026;
    EXPECT_TRUE(hub->GetLedgerPeriod(QString::number(a), year, unused, last));
    EXPECT_EQ(last, 11);
}
