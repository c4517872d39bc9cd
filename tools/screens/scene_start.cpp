// The start dialog of both kinds, then one picture of every child-window
// screen that the library exports, for the annual return of the organisation.
#include "screens.h"

#include "store/orgs.h"
#include "store/returns.h"
#include "ui/library/launchers.h"

#include <QApplication>
#include <QDate>
#include <QRadioButton>
#include <QVariant>
#include <QWidget>
#include <cstdio>

namespace sds::screens {

namespace {

void startDialog(Context& ctx)
{
    auto start = reinterpret_cast<ShowDialogFn>(ctx.lib->resolve("ShowSdsStartForm"));
    if (!start)
        return;
    whileModal([&] { start(qApp, nullptr); },
               [](QWidget* dlg) {
                   auto* hsqj = dlg->findChild<QRadioButton*>(QStringLiteral("rbHsqj"));
                   auto* yj = dlg->findChild<QRadioButton*>(QStringLiteral("rbYj"));
                   if (hsqj)
                       hsqj->setChecked(true);
                   save(dlg, QStringLiteral("start-annual"));
                   if (yj)
                       yj->setChecked(true);
                   save(dlg, QStringLiteral("start-prepayment"));
                   cancel(dlg);
               });
}

void childScreens(Context& ctx)
{
    try {
        for (const OrgInfo& o : ListOrganisations())
            if (o.id == ctx.orgId)
                SetSessionOrganisation(o);
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitHsqjReturns(ctx.year);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-screens: no return for the child screens: %s\n", e.what());
    }
    quint32 tag = 1;
    for (int i = 1; i < 12; ++i) {
        if (i <= 2)
            continue; // the navigators fill their return on opening: scene_nav pictures them
        auto fn = reinterpret_cast<ShowFormFn>(ctx.lib->resolve(kLauncherNames[i]));
        if (!fn)
            continue;
        QWidget* form = fn(qApp, nullptr);
        if (!form)
            continue;
        form->setProperty("Tag", qint64(tag++));
        save(reinterpret_cast<QWidget*>(ctx.host), QString::fromLatin1(kLauncherNames[i]));
        form->close();
        settle(50);
    }
}

const Scene s1(10, "start", startDialog);
const Scene s2(20, "launchers", childScreens);

} // namespace

} // namespace sds::screens
