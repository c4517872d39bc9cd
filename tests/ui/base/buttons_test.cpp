// The picture button (hot picture while hovered) and the hover label.
#include "ui/base/labelbutton.h"
#include "ui/base/xkimage.h"

#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace sds;

namespace {

QPixmap filled(const QColor& c, int size = 4)
{
    QPixmap p(size, size);
    p.fill(c);
    return p;
}

QColor colourOf(const QPixmap& p)
{
    return p.isNull() ? QColor() : p.toImage().pixelColor(0, 0);
}

void enter(QWidget* w)
{
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

bool hasColour(const QImage& img, const QColor& c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                return true;
    return false;
}

} // namespace

TEST(XkImage, HotPictureWhileHoveredAndTheNormalOneAfter)
{
    TXkImage img;
    img.setPicture(filled(Qt::blue));
    img.setHotPicture(filled(Qt::green));
    int entered = 0, left = 0;
    QObject::connect(&img, &TXkImage::OnMouseEnter, [&] { ++entered; });
    QObject::connect(&img, &TXkImage::OnMouseLeave, [&] { ++left; });
    enter(&img);
    EXPECT_EQ(colourOf(img.Picture()), QColor(Qt::green));
    leave(&img);
    EXPECT_EQ(colourOf(img.Picture()), QColor(Qt::blue));
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
}

TEST(XkImage, WithoutHotPictureShowsNothingWhileHovered)
{
    TXkImage img;
    img.setPicture(filled(Qt::blue));
    enter(&img);
    EXPECT_TRUE(img.Picture().isNull());
    leave(&img);
    EXPECT_EQ(colourOf(img.Picture()), QColor(Qt::blue));
}

TEST(XkImage, PicClearWhileHoveredKeepsTheNewPicture)
{
    TXkImage img;
    img.setPicture(filled(Qt::blue));
    img.setHotPicture(filled(Qt::green));
    enter(&img);
    img.setPicture(filled(Qt::yellow)); // a toggle changed its picture
    img.PicClear();
    leave(&img);
    EXPECT_EQ(colourOf(img.Picture()), QColor(Qt::yellow));
    // The next hover saves and restores as usual.
    enter(&img);
    leave(&img);
    EXPECT_EQ(colourOf(img.Picture()), QColor(Qt::yellow));
}

TEST(XkImage, OneControlLightsAnotherUp)
{
    TXkImage img;
    img.setPicture(filled(Qt::blue));
    img.setHotPicture(filled(Qt::green));
    img.DoMouseLeave(); // a leave without an enter changes nothing
    EXPECT_EQ(colourOf(img.Picture()), QColor(Qt::blue));
    img.DoMouseEnter();
    img.DoMouseEnter();
    img.DoMouseLeave();
    EXPECT_EQ(colourOf(img.Picture()), QColor(Qt::blue));
}

TEST(LabelButton, HoverColourStyleAndCursor)
{
    TLabelButton l(QStringLiteral("新增账套"), nullptr);
    l.setFontColor(QColor(10, 20, 30));
    enter(&l);
    EXPECT_EQ(l.FontColor(), QColor(0, 0, 255));
    EXPECT_TRUE(l.font().underline());
    EXPECT_EQ(l.cursor().shape(), Qt::PointingHandCursor);
    leave(&l);
    EXPECT_EQ(l.FontColor(), QColor(10, 20, 30));
    EXPECT_FALSE(l.font().underline());
    EXPECT_EQ(l.cursor().shape(), Qt::ArrowCursor);
}

TEST(LabelButton, DisabledGreyAndTheColourBackWhenEnabled)
{
    TLabelButton l(QStringLiteral("修改预缴类型"), nullptr);
    l.setFontColor(QColor(31, 95, 168));
    l.setEnabled(false);
    EXPECT_EQ(l.FontColor(), QColor(128, 128, 128));
    enter(&l); // a disabled label does not light up
    EXPECT_EQ(l.FontColor(), QColor(128, 128, 128));
    l.setEnabled(true);
    EXPECT_EQ(l.FontColor(), QColor(31, 95, 168));

    // Disabled while hovered: the hover ends, and enabling gives the normal colour back.
    enter(&l);
    l.setEnabled(false);
    EXPECT_EQ(l.FontColor(), QColor(128, 128, 128));
    EXPECT_FALSE(l.font().underline());
    l.setEnabled(true);
    EXPECT_EQ(l.FontColor(), QColor(31, 95, 168));
}

TEST(LabelButton, IconAreaAndIconWidthZero)
{
    const QColor red(255, 0, 0);
    TLabelButton l;
    l.resize(80, 24);
    l.LoadBitmap(filled(red, 10));
    EXPECT_EQ(l.IconRect(), QRect(0, 0, 20, 24));
    EXPECT_EQ(l.LabelRect(), QRect(20, 0, 60, 24));
    EXPECT_TRUE(hasColour(l.grab().toImage(), red));

    l.setIconWidth(0);
    EXPECT_EQ(l.LabelRect(), QRect(0, 0, 80, 24)) << "the whole width is for text";
    EXPECT_FALSE(hasColour(l.grab().toImage(), red)) << "no icon is drawn";

    // A drawn shape instead of the bitmap.
    l.setIconWidth(20);
    l.UseSelfDraw = true;
    l.IconDrawStyle = TIconDrawStyle::idsRectangle;
    l.IconColor = QColor(0, 200, 0);
    EXPECT_TRUE(hasColour(l.grab().toImage(), QColor(0, 200, 0)));
    EXPECT_FALSE(hasColour(l.grab().toImage(), red));
}

TEST(LabelButton, SelfDrawSquarePlacedByIconMode)
{
    TLabelButton l;
    l.Diameter = 10;
    const QRect box(2, 2, 16, 20);
    struct Case {
        TIconMode mode;
        QRect expected;
    };
    const Case cases[] = {
        {TIconMode::imLeftVCenter, QRect(2, 7, 10, 10)},
        {TIconMode::imLeftVTop, QRect(2, 2, 10, 10)},
        {TIconMode::imRightVBottom, QRect(8, 12, 10, 10)},
        {TIconMode::imCenter, QRect(5, 7, 10, 10)},
        {TIconMode::imCenterVTop, QRect(5, 2, 10, 10)},
    };
    for (const Case& c : cases) {
        l.IconMode = c.mode;
        EXPECT_EQ(l.GetSelfDrawRect(box), c.expected) << int(c.mode);
    }
    l.DrawSelfBMP();
    EXPECT_EQ(l.IconBitmap().size(), QSize(10, 10));
}

TEST(LabelButton, AutoSizeKeepsTheRightEdgeOfRightAlignedLabels)
{
    TLabelButton l;
    l.setGeometry(100, 10, 300, 20);
    l.setAlignment(Qt::AlignRight);
    l.setAutoSize(true);
    l.setCaption(QStringLiteral("合计"));
    const int text = QFontMetrics(l.font()).boundingRect(QStringLiteral("合计")).width();
    EXPECT_NEAR(l.width(), 20 + text, 2);
    EXPECT_EQ(l.geometry().right(), 399);
    l.setCaption(QString());
    EXPECT_EQ(l.width(), 20) << "never narrower than the icon area";
}
