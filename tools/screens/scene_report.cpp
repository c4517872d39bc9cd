// The report viewer with a filled annual return (the main table, schedule 6
// with six direct and two indirect credits, schedule 11 with its investees
// and loss supplement), the prepayment viewer with two quarters, the
// regional export dialog as it opens and after a refused entry, and the PDF
// of the annual return (<home>/report-annual.pdf, with the page of schedule 6
// in <home>/report-annual.fb6; scripts/screens turns pages of it into PNGs).
//
// This scene seeds data on purpose: it fills the annual return of the year
// and two quarters of it through sds-cli and the list schedules through the
// store. It runs after the scenes of the return screens, which picture the
// organisation's returns as they were.
#include "screens.h"

#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "print/workbookprinter.h"
#include "report/rptdata.h"
#include "store/orgs.h"
#include "store/queryhelpers.h"
#include "store/returns.h"
#include "ui/library/launchers.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <cstdio>

namespace sds::screens {

namespace {

// sds-cli beside this program, on the same home folder.
bool cli(const Context& ctx, const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sds-cli"),
            QStringList{QStringLiteral("--home"), ctx.home} + args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "sds-screens: sds-cli %s: %s\n", qPrintable(args.join(QLatin1Char(' '))),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

struct Typed {
    const char* item;
    QStringList cells;
};

// Enough of a year's figures to fill the main table and its schedules.
const Typed kAnnual[] = {
    {"01-201", {"2:2=10000000", "3:2=500000"}},
    {"01-202", {"2:2=200000"}},
    {"02-201", {"2:2=6000000", "3:2=300000"}},
    {"02-205", {"2:2=1600000", "3:2=900000", "4:2=50000"}},
    {"00-201", {"2:2=120000", "3:2=35000", "4:2=10000", "5:2=60000"}},
    {"00-202", {"2:2=200000"}},
    {"03-202", {"2:2=1000000", "2:3=1000000", "3:2=160000", "7:2=100000"}},
    {"09-201", {"5:2=3000000", "5:3=3000000", "5:4=10", "5:5=12", "5:6=300000", "5:7=250000"}},
};

const struct {
    const char* name;
    const char* code;
    int type;
    int gains;
} kCredits[] = {
    {"美国", "840", 1, 1200000}, {"日本", "392", 1, 860000}, {"德国", "276", 1, 540000}, {"新加坡", "702", 1, 310000},
    {"英国", "826", 1, 275000},  {"韩国", "410", 1, 190000}, {"香港", "344", 2, 420000}, {"澳门", "446", 2, 95000},
};

const struct {
    const char* name;
    int cost;
} kInvestees[] = {{"宁波港联物流有限公司", 5000000}, {"浙江海晨科技股份有限公司", 3200000}, {"宁波东钱湖旅游开发有限公司", 1800000}};

// The list schedules, written through the store as their forms would.
void seedLists(int rtns)
{
    DmLease dm = DmLease::org();
    ExecSQL(*dm, QStringLiteral("delete from tSdsRtnsFB6 where RtnsID = %1").arg(rtns));
    ExecSQL(*dm, QStringLiteral("delete from tSdsRtnsFB11 where RtnsID = %1").arg(rtns));
    for (const auto& c : kCredits) {
        const double gains = c.gains, taxable = gains * 1.1, tax = taxable * 0.25, paid = taxable * 0.2;
        ExecSQL(*dm,
                QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, CreditMethodID, CreditTypeID, NationCode, NationName, "
                               "OverseasGains, OverseasTaxGains, BeforeMakeUpTaxIncome, OutsideTaxable, TaxRate, "
                               "OverseasIncomeTax, OverseasIncomeTaxCredits, TaxCreditLimit, ThisYearTaxCredit) "
                               "values (%1, 1, %2, ?, ?, %3, %4, %4, %4, 0.25, %5, %6, %5, %6)")
                    .arg(rtns).arg(c.type).arg(gains).arg(taxable).arg(tax).arg(paid),
                {QString::fromLatin1(c.code), QString::fromUtf8(c.name)});
    }
    for (const auto& i : kInvestees)
        ExecSQL(*dm,
                QStringLiteral("insert into tSdsRtnsFB11 (RtnsID, InvestCopName, InvestmentVC, CostVC, AccGains, "
                               "TaxFreeIncome) values (%1, ?, %2, %2, %3, %3)")
                    .arg(rtns).arg(i.cost).arg(i.cost / 10),
                {QString::fromUtf8(i.name)});
    ExecSQL(*dm, QStringLiteral("update tSdsRtnsFB11BCZL set HisCarryedOver = 80000, HisCoveredAmount = 20000, "
                                "ThisCoverAmount = 30000, ThereAfterToCover = 30000 where RtnsID = %1 and HisYear = %2")
                     .arg(rtns)
                     .arg(CurRtnsYear() - 3));
}

// Clicks the first child of `form` named `name`.
void click(QWidget* form, const QString& name)
{
    if (auto* w = form->findChild<QWidget*>(name)) {
        const QPoint at = w->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

QWidget* openViewer(Context& ctx, int rtns)
{
    auto show = reinterpret_cast<ShowFormFn>(ctx.lib->resolve("ShowSdsRptForm"));
    if (!show)
        return nullptr;
    SetSessText(QString::fromLatin1(sv::QueryID), QString::number(rtns));
    QWidget* form = show(qApp, nullptr);
    settle(300);
    return form;
}

// What the screen shows over the area of `w` and the windows above it.
void saveScreenArea(const QRect& area, const QString& name)
{
    QLabel shot;
    shot.setPixmap(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()));
    shot.resize(area.size());
    save(&shot, name);
}

void exportDialog(Context& ctx, QWidget* viewer)
{
    whileModal([&] { click(viewer, QStringLiteral("lblExport")); },
               [&](QWidget* dlg) {
                   save(dlg, QStringLiteral("export-0574"));
                   // A district chosen and a code too short: the code is refused.
                   if (auto* district = dlg->findChild<QComboBox*>(QStringLiteral("cbbSsqx")))
                       district->setCurrentIndex(1);
                   if (auto* code = dlg->findChild<QLineEdit*>(QStringLiteral("edtNshdm")))
                       code->setText(QStringLiteral("33021"));
                   // The refusal's message box, shown for once, over the dialog.
                   const QByteArray reply = qgetenv("SDS_MSGBOX_REPLY");
                   qunsetenv("SDS_MSGBOX_REPLY");
                   whileModal([&] { click(dlg, QStringLiteral("rzbtbtnOk")); },
                              [&](QWidget* box) {
                                  settle(300);
                                  saveScreenArea(dlg->frameGeometry().united(box->frameGeometry()).adjusted(-10, -10, 10, 10),
                                                 QStringLiteral("export-0574-refused"));
                                  cancel(box);
                              });
                   qputenv("SDS_MSGBOX_REPLY", reply);
                   cancel(dlg);
               });
    Q_UNUSED(ctx);
}

// The PDF of the annual return, and the number of its page of schedule 6.
void annualPdf(Context& ctx, int rtns)
{
    Workbook book;
    const RptLoadResult loaded = LoadRptData(book, rtns);
    if (!loaded.loaded) {
        std::fprintf(stderr, "sds-screens: report not loaded: %s\n", qPrintable(loaded.message));
        return;
    }
    const QString pdf = QDir(ctx.home).filePath(QStringLiteral("report-annual.pdf"));
    print::WriteWorkbookPdf(book, pdf);
    const QVector<print::PrintedPage> pages = print::PaginateWorkbook(book);
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].sheet == 7) {
            QFile f(QDir(ctx.home).filePath(QStringLiteral("report-annual.fb6")));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray::number(i + 1) + '\n');
            break;
        }
}

void reportScreens(Context& ctx)
{
    int annual = 0, q1 = 0, q2 = 0;
    try {
        for (const OrgInfo& o : ListOrganisations())
            if (o.id == ctx.orgId)
                SetSessionOrganisation(o);
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitYjReturns(1, ctx.year, 1);
        q1 = CurRtnsID();
        rc.InitYjReturns(1, ctx.year, 2);
        q2 = CurRtnsID();
        rc.InitHsqjReturns(ctx.year);
        annual = CurRtnsID();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-screens: no returns for the report: %s\n", e.what());
        return;
    }
    const QString org = QString::number(ctx.orgId);
    for (const Typed& t : kAnnual)
        cli(ctx, QStringList{QStringLiteral("item"), QStringLiteral("save"), QStringLiteral("--org"), org,
                             QStringLiteral("--return"), QString::number(annual), QStringLiteral("--item"),
                             QString::fromLatin1(t.item)} + t.cells);
    for (const auto& [rtns, scale] : {std::pair{q1, 1}, std::pair{q2, 2}})
        cli(ctx, {QStringLiteral("item"), QStringLiteral("save"), QStringLiteral("--org"), org, QStringLiteral("--return"),
                  QString::number(rtns), QStringLiteral("--item"), QStringLiteral("99-201"),
                  QStringLiteral("2:2=%1").arg(2600000 * scale), QStringLiteral("3:2=%1").arg(1900000 * scale),
                  QStringLiteral("4:2=%1").arg(420000 * scale)});
    try {
        seedLists(annual);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-screens: list schedules not seeded: %s\n", e.what());
    }

    if (QWidget* viewer = openViewer(ctx, annual)) {
        save(ctx.host, QStringLiteral("report-annual-main"));
        click(viewer, QStringLiteral("lblLeft6"));
        save(ctx.host, QStringLiteral("report-annual-fb6"));
        click(viewer, QStringLiteral("lblLeft11"));
        save(ctx.host, QStringLiteral("report-annual-fb11"));
        exportDialog(ctx, viewer);
        viewer->close();
        settle(50);
    }
    if (QWidget* viewer = openViewer(ctx, q2)) {
        save(ctx.host, QStringLiteral("report-prepayment"));
        viewer->close();
        settle(50);
    }
    annualPdf(ctx, annual);
}

const Scene s(60, "report", reportScreens);

} // namespace

} // namespace sds::screens
