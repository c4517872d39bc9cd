// The helpers every form shares.
#include "ui/base/image.h"
#include "ui/base/winmessage.h"
#include "host/sessvar.h"
#include "ui/base/formhelpers.h"

#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace sds;

TEST(FormHelpers, AccountDirection)
{
    const std::pair<const char*, int> cases[] = {{"C", 0}, {"c", 0}, {"J", 1}, {"j", 1}, {"", 2}, {"D", 2}, {"CJ", 2}};
    for (const auto& [text, code] : cases)
        EXPECT_EQ(GetAccDC(QString::fromLatin1(text)), code) << text;
}

TEST(FormHelpers, HasRows)
{
    MemTable t({{QStringLiteral("A")}});
    EXPECT_FALSE(HasRows(t)) << "open but empty";
    t.loadRows({{QStringLiteral("x")}, {QStringLiteral("y")}});
    t.first();
    EXPECT_TRUE(HasRows(t));
    t.close();
    EXPECT_FALSE(HasRows(t)) << "a closed table held rows before";
    EXPECT_FALSE(HasRows(MemTable())) << "never opened";
}

TEST(FormHelpers, LedgerOrganisation)
{
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"", false}, {" 1", false}};
    for (const auto& [value, ledger] : cases) {
        SetSessText(QString::fromLatin1(sv::OrgType), QString::fromLatin1(value));
        EXPECT_EQ(IsLedgerOrg(), ledger) << value;
    }
    SetSessText(QString::fromLatin1(sv::OrgType), QString());
}

TEST(FormHelpers, TitlesByFormCode)
{
    EXPECT_EQ(TableTitle(QStringLiteral("00"), 2024, 0), QStringLiteral("年度汇算清缴申报主表"));
    EXPECT_EQ(TableTitle(QStringLiteral("03"), 2024, 0), QStringLiteral("纳税调整项目明细表"));
    EXPECT_EQ(TableTitle(QStringLiteral("11"), 2024, 0), QStringLiteral("长期股权投资所得（损失）明细表"));
    EXPECT_EQ(TableTitle(QStringLiteral("99"), 2024, 3), QStringLiteral("2024年 第3季度 预缴纳税申报表"));
    EXPECT_EQ(TableTitle(QStringLiteral("98"), 2024, 11), QStringLiteral("2024年 11月 预缴纳税申报表"));
    EXPECT_FALSE(TableTitle(QStringLiteral("12"), 2024, 0).has_value());
    EXPECT_FALSE(TableTitle(QStringLiteral("10000"), 2024, 0).has_value());

    // The layout helper leaves the label's text alone for other codes.
    SetSessText(QString::fromLatin1(sv::RtnsYear), QStringLiteral("2024"));
    SetSessText(QString::fromLatin1(sv::RtnsPeriod), QStringLiteral("2"));
    QWidget form;
    auto* icon = new TImage(&form);
    auto* title = new QLabel(QStringLiteral("旧标题"), &form);
    LayoutTableTitle(QStringLiteral("12"), icon, title);
    EXPECT_EQ(title->text(), QStringLiteral("旧标题"));
    LayoutTableTitle(QStringLiteral("99"), icon, title);
    EXPECT_EQ(title->text(), QStringLiteral("2024年 第2季度 预缴纳税申报表"));
    EXPECT_EQ(icon->geometry(), QRect(13, 17, 16, 16));
    EXPECT_EQ(title->pos(), QPoint(35, 18));
    EXPECT_GE(title->width(), QFontMetrics(title->font()).horizontalAdvance(title->text()));
    EXPECT_TRUE(title->font().bold());
}

TEST(FormHelpers, ShadeWindowSizeByCallerWidth)
{
    QWidget caller970, caller971;
    caller970.resize(970, 700);
    caller971.resize(971, 700);
    for (QWidget* caller : {&caller970, &caller971}) {
        QWidget shade(caller, Qt::Window);
        ShowShadeWindow(&shade, ShadeWholeScreen(caller->width()));
        EXPECT_NEAR(shade.windowOpacity(), 120.0 / 255.0, 0.01);
        EXPECT_TRUE(shade.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(shade.palette().color(QPalette::Window), QColor(Qt::black));
        if (caller == &caller970) {
            EXPECT_EQ(shade.size(), QSize(970, 700));
        } else {
            QScreen* s = caller->screen();
            EXPECT_EQ(shade.size(), QSize(s->geometry().width(), s->availableGeometry().bottom() + 1));
        }
    }
}

TEST(FormHelpers, ShadeLayerDimsTheCallersWindowWhileItLives)
{
    QWidget host;
    host.resize(1200, 800);
    auto* form = new QWidget(&host);
    form->setGeometry(10, 10, 300, 200);
    QPointer<QWidget> layer;
    {
        ShadeLayer shade(form);
        layer = shade.widget();
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->parentWidget(), &host);
        EXPECT_EQ(layer->geometry(), host.rect());
        EXPECT_FALSE(layer->isWindow());
        EXPECT_EQ(layer->palette().color(QPalette::Window), QColor(0, 0, 0, 120));
    }
    EXPECT_TRUE(layer.isNull());
    ShadeLayer none(nullptr);
    EXPECT_EQ(none.widget(), nullptr);
}

namespace {

class Navigator : public QWidget {
public:
    QVector<std::pair<int, qint64>> received;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == TWinMessageEvent::EventType) {
            auto* m = static_cast<TWinMessageEvent*>(e);
            received.push_back({m->message(), m->wParam()});
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

TEST(FormHelpers, NavigatorNoticesGoToTheLiveNavigatorOnly)
{
    SetNavWindow(nullptr);
    NotifyNavRefresh(1); // nobody there: nothing happens
    NotifyNavClear();
    {
        Navigator nav;
        SetNavWindow(&nav);
        NotifyNavRefresh(1);
        NotifyNavRefresh(0);
        NotifyNavClear();
        const QVector<std::pair<int, qint64>> expected{{0x08BA, 1}, {0x08BA, 0}, {0x08BB, 0}};
        EXPECT_EQ(nav.received, expected) << "handled before the call returns";
    }
    EXPECT_EQ(NavWindow(), nullptr) << "a destroyed navigator is no target";
    NotifyNavRefresh(1);
}

TEST(FormHelpers, ItemFormLayout)
{
    QWidget form;
    auto* button = new QWidget(&form);
    auto* icon = new QWidget(&form);
    auto* caption = new QLabel(QStringLiteral("保存"), &form);
    PlaceSaveButton(button, icon, caption, 1000);
    EXPECT_EQ(button->geometry(), QRect(782, 11, 68, 26));
    EXPECT_EQ(icon->geometry(), QRect(790, 16, 19, 17));
    EXPECT_EQ(caption->x(), 813);
    PlaceCloseButton(button, icon, caption, 1000);
    EXPECT_EQ(button->x(), 892);

    auto* side = new TImage(&form);
    auto* lower = new TImage(&form);
    LayoutLeftImages(side, lower);
    PlaceLeftImages(side, lower, 700);
    EXPECT_EQ(lower->geometry(), QRect(0, 599, 201, 101));
    EXPECT_EQ(side->geometry(), QRect(0, 51, 201, 549));

    auto* panel = new QWidget(&form);
    PlaceMainPanel(panel, 1000, 700);
    EXPECT_EQ(panel->geometry(), QRect(201, 50, 799, 650));

    auto* c = new QLabel(&form);
    auto* cur = new QLabel(&form);
    auto* v = new QLabel(&form);
    LayoutTotalLabels(c, cur, v);
    PlaceTotalLabels(c, cur, v, 500);
    EXPECT_EQ(c->text(), QStringLiteral("合计："));
    EXPECT_EQ(cur->text(), QStringLiteral("￥"));
    EXPECT_EQ(c->pos(), QPoint(330, 12));
    EXPECT_EQ(cur->pos(), QPoint(350, 1));
    EXPECT_EQ(v->pos(), QPoint(365, 0));
    EXPECT_EQ(v->palette().color(QPalette::WindowText), QColor(117, 53, 0));

    // No label is lower than a line of its text.
    auto* loading = new QLabel(QStringLiteral("正在加载..."), &form);
    LayoutLoadingLabel(loading);
    EXPECT_GE(loading->height(), QFontMetrics(loading->font()).height());
    EXPECT_EQ(loading->y() + loading->height(), 47);
    EXPECT_TRUE(loading->isHidden());
}

TEST(FormHelpers, StatusLabelsAndDelay)
{
    QWidget form;
    auto* label = new QLabel(&form);
    form.show();
    ShowBusyStatus(label, QStringLiteral("正在保存..."));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    ShowDoneStatus(label, QStringLiteral("保存成功!"));
    EXPECT_EQ(label->text(), QStringLiteral("保存成功!"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(45, 168, 30)) << "colour value 2009133: blue 30, green 168, red 45";
    HideStatus(label);
    EXPECT_FALSE(label->isVisible());

    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    Delay(30);
    EXPECT_TRUE(fired) << "events are handled while waiting";
}
