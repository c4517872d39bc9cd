// The skin message-box library shows a real dialog whose icon and buttons
// follow the style flags, answers with the dialog result of the button
// pressed, and takes its look from the skin folder.
#include "host/home.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

struct Seen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString styleSheet;
};

// Once the box is up: note what it shows, then press the button with `press` as its text.
void whenUp(Seen& seen, const QString& press)
{
    QTimer::singleShot(30, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no message box";
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.styleSheet = box->styleSheet();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press)
                b->click();
    });
}

} // namespace

TEST(MessageBoxLibrary, IconAndButtonsFollowTheFlags)
{
    TempHome home;
    qunsetenv("SDS_MSGBOX_REPLY");
    SetSessText(QString::fromLatin1(sv::MainHandle), QString());
    struct Case {
        unsigned flags;
        QMessageBox::Icon icon;
        QStringList buttons;
        const char* press;
        int result;
    };
    const Case cases[] = {
        {mb::YesNo | mb::IconInformation, QMessageBox::Information, {"是", "否"}, "是", mb::ResultYes},
        {mb::YesNo | mb::IconInformation, QMessageBox::Information, {"是", "否"}, "否", mb::ResultNo},
        {mb::IconStop, QMessageBox::Critical, {"确定"}, "确定", mb::ResultOK},
        {mb::IconExclamation, QMessageBox::Warning, {"确定"}, "确定", mb::ResultOK},
        {mb::IconInformation, QMessageBox::Information, {"确定"}, "确定", mb::ResultOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Seen seen;
        whenUp(seen, QString::fromUtf8(c.press));
        EXPECT_EQ(ShowMessageBox(QStringLiteral("提示"), QStringLiteral("保存成功!"), c.flags), c.result);
        EXPECT_EQ(seen.caption, QStringLiteral("提示"));
        EXPECT_EQ(seen.text, QStringLiteral("保存成功!"));
        EXPECT_EQ(seen.icon, c.icon);
        QStringList shown = seen.buttons;
        shown.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(shown, expected);
    }

    // The question wrapper is true only for Yes.
    Seen seen;
    whenUp(seen, QStringLiteral("否"));
    EXPECT_FALSE(MsgQuestion(QStringLiteral("确认"), QStringLiteral("删除吗？")));

    // The skin folder's style sheet gives the box its look.
    QDir().mkpath(HomePath(QStringLiteral("skin")));
    QFile qss(QDir(HomePath(QStringLiteral("skin"))).filePath(QStringLiteral("msgbox.qss")));
    ASSERT_TRUE(qss.open(QIODevice::WriteOnly));
    qss.write("QMessageBox { background: #f6f9fc; }");
    qss.close();
    Seen skinned;
    whenUp(skinned, QStringLiteral("确定"));
    MsgInformation(QStringLiteral("完成"), QStringLiteral("导入完成"));
    EXPECT_TRUE(skinned.styleSheet.contains(QStringLiteral("#f6f9fc")));
}
