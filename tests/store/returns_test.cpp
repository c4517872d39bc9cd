// Return creation in process: the session it publishes, the prepayment kind,
// the navigators' entry points.
#include "host/sessvar.h"
#include "store/returns.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

TEST(Returns, PublishTheReturnAndTheTaxpayerInTheSession)
{
    TempHome home;
    home.addOrg("N1", "纳税人甲");
    SetSessText(sv::NSRSBH, "");
    ReturnCreator r;
    r.InitSdsNsrxx();
    EXPECT_EQ(SessText(sv::NSRSBH), QStringLiteral("91330200TESTN1"));
    EXPECT_EQ(SessText(sv::NSRMC), QStringLiteral("纳税人甲"));
    EXPECT_EQ(r.PreTaxType, 0);

    EXPECT_TRUE(r.InitYjReturns(2, 2026, 11));
    const int monthly = CurRtnsID();
    EXPECT_EQ(CurRtnsTypeID(), 3);
    EXPECT_EQ(CurRtnsPeriod(), 11);
    r.UpdateCopInfo(2);
    ReturnCreator again;
    again.InitSdsNsrxx();
    EXPECT_EQ(again.PreTaxType, 2);

    EXPECT_TRUE(r.InitHsqjReturns(2025));
    const int annual = CurRtnsID();
    EXPECT_EQ(CurRtnsPeriod(), 0);
    EXPECT_NE(annual, monthly);
    EXPECT_FALSE(r.InitHsqjReturns(2025)) << "found, not created";
    EXPECT_EQ(CurRtnsID(), annual);

    // the navigators re-open the period held in the session
    SetSessInt(sv::RtnsTypeID, 3);
    SetSessInt(sv::RtnsYear, 2026);
    SetSessInt(sv::RtnsPeriod, 11);
    SetSessInt(sv::RtnsID, 0);
    EXPECT_TRUE(InitYjReturnForNavigator());
    EXPECT_EQ(CurRtnsID(), monthly);
    SetSessInt(sv::RtnsYear, 2025);
    EXPECT_TRUE(InitHsqjReturnForNavigator());
    EXPECT_EQ(CurRtnsID(), annual);
    // an organisation without a database: the entry point reports false
    getSessVar().SetOrgID(4242);
    EXPECT_FALSE(InitHsqjReturnForNavigator());
}
