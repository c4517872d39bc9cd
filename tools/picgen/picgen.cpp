// picgen OUTDIR: draws every picture the screens ask the picture library for,
// in one calm flat style (blue title strips, light panels, thin borders, line
// icons), each clickable picture with a hot variant. Writes OUTDIR/pictures/
// (PNG, BMP and GIF files to look at) and OUTDIR/tavo_resources.cpp (the data
// of libTAVOResource.so).
#include "gifwriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTextStream>
#include <cmath>
#include <functional>

namespace {

const QColor kBlue(0x2f, 0x6f, 0xb0);
const QColor kBlueHot(0x3d, 0x82, 0xc8);
const QColor kBlueDark(0x24, 0x5a, 0x93);
const QColor kBlueMid(0x5b, 0x9b, 0xd5);
const QColor kBlueLight(0xdc, 0xe8, 0xf5);
const QColor kBlueFaint(0xee, 0xf4, 0xfb);
const QColor kBg(0xf6, 0xf9, 0xfc);
const QColor kPanel(0xe9, 0xef, 0xf6);
const QColor kBorder(0xc9, 0xd6, 0xe3);
const QColor kText(0x1f, 0x2d, 0x3d);
const QColor kGrey(0x8a, 0x97, 0xa6);
const QColor kGreen(0x3d, 0xa3, 0x5d);
const QColor kGreenHot(0x4c, 0xb8, 0x6c);
const QColor kOrange(0xe8, 0x90, 0x3a);
const QColor kRed(0xd9, 0x53, 0x4f);
const QColor kYellowFaint(0xff, 0xf8, 0xe6);
const QColor kYellowBorder(0xf0, 0xd9, 0xa0);

const char* const kFamily = "Noto Sans CJK SC";

struct Picture {
    QString name;
    QImage image;
    bool png = true;      // raw data (type 10) as PNG
    bool bitmap = false;  // device-independent bitmap (type 2) as BMP
    QByteArray raw;       // raw data given as is (the animated GIF)
};

QVector<Picture> gPictures;

QImage canvas(int w, int h, const QColor& fill = Qt::transparent)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

void add(const QString& name, const QImage& img, bool bitmapToo = false)
{
    gPictures.push_back({name, img, true, bitmapToo, {}});
}

struct Painter : QPainter {
    explicit Painter(QImage* img) : QPainter(img)
    {
        setRenderHint(QPainter::Antialiasing);
        setRenderHint(QPainter::TextAntialiasing);
        setRenderHint(QPainter::SmoothPixmapTransform);
    }
    void stroke(const QColor& c, qreal w = 1.6)
    {
        setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        setBrush(Qt::NoBrush);
    }
    void fillOnly(const QColor& c)
    {
        setPen(Qt::NoPen);
        setBrush(c);
    }
};

QFont font(int px, bool bold = false)
{
    QFont f(QString::fromLatin1(kFamily));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// A path through the points; closed back to the first when `closed`.
QPainterPath poly(std::initializer_list<QPointF> points, bool closed = false)
{
    QPainterPath path(*points.begin());
    for (auto pt = points.begin() + 1; pt != points.end(); ++pt)
        path.lineTo(*pt);
    if (closed)
        path.closeSubpath();
    return path;
}

// ---- line icons in a 16 × 16 box (scaled to the box given) ----

using Glyph = std::function<void(Painter&, const QColor&)>;

QImage icon(int w, int h, const Glyph& g, const QColor& c)
{
    QImage img = canvas(w, h);
    Painter p(&img);
    p.translate((w - 16) / 2.0, (h - 16) / 2.0);
    g(p, c);
    return img;
}

void gClose(Painter& p, const QColor& c)
{
    p.stroke(c, 2.0);
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void gPlus(Painter& p, const QColor& c)
{
    p.stroke(c, 2.0);
    p.drawLine(QPointF(8, 3), QPointF(8, 13));
    p.drawLine(QPointF(3, 8), QPointF(13, 8));
}

void gSave(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawPath(poly({{2.5, 2.5}, {11.5, 2.5}, {13.5, 4.5}, {13.5, 13.5}, {2.5, 13.5}}, true));
    p.drawRect(QRectF(5, 2.5, 5.5, 3.5));
    p.drawRect(QRectF(4.5, 8.5, 7, 5));
}

void gEdit(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawPath(poly({{3, 13}, {3.6, 10.2}, {10.8, 3}, {13, 5.2}, {5.8, 12.4}}, true));
    p.drawLine(QPointF(9.3, 4.5), QPointF(11.5, 6.7));
    p.drawLine(QPointF(8, 13.5), QPointF(14, 13.5));
}

void gDelete(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawLine(QPointF(2.5, 4.5), QPointF(13.5, 4.5));
    p.drawLine(QPointF(6, 4.5), QPointF(6.5, 2.5));
    p.drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
    p.drawLine(QPointF(9.5, 2.5), QPointF(10, 4.5));
    p.drawPath(poly({{4, 4.5}, {5, 13.5}, {11, 13.5}, {12, 4.5}}));
    p.drawLine(QPointF(7, 7), QPointF(7, 11));
    p.drawLine(QPointF(9, 7), QPointF(9, 11));
}

void gExport(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawPath(poly({{6, 5.5}, {2.5, 5.5}, {2.5, 13.5}, {12.5, 13.5}, {12.5, 10}}));
    p.drawLine(QPointF(7, 9.5), QPointF(13.5, 3));
    p.drawLine(QPointF(9.5, 2.5), QPointF(13.5, 2.5));
    p.drawLine(QPointF(13.5, 2.5), QPointF(13.5, 6.5));
}

// A printer: the paper going in, the body, the sheet coming out.
void gPrint(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawPath(poly({{4.5, 6}, {4.5, 2.5}, {11.5, 2.5}, {11.5, 6}}));
    p.drawRoundedRect(QRectF(2, 6, 12, 5.5), 1.2, 1.2);
    p.drawPath(poly({{4.5, 9.5}, {4.5, 13.5}, {11.5, 13.5}, {11.5, 9.5}}, true));
    p.drawLine(QPointF(6.5, 11.5), QPointF(9.5, 11.5));
}

void gGear(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const double a = i * M_PI / teeth;
        const double r = i % 2 ? 5.2 : 6.8;
        const QPointF pt(8 + r * std::cos(a), 8 + r * std::sin(a));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    p.drawPath(gear);
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
}

void gClock(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawEllipse(QPointF(8, 8), 6, 6);
    p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
    p.drawLine(QPointF(8, 8), QPointF(10.8, 9.6));
}

void gChart(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawLine(QPointF(2.5, 2.5), QPointF(2.5, 13.5));
    p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 13.5));
    p.fillOnly(c);
    p.drawRect(QRectF(4.5, 8, 2, 4.5));
    p.drawRect(QRectF(8, 5, 2, 7.5));
    p.drawRect(QRectF(11.5, 9.5, 2, 3));
}

void gModules(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawRoundedRect(QRectF(2.5, 2.5, 4.5, 4.5), 1, 1);
    p.drawRoundedRect(QRectF(9, 2.5, 4.5, 4.5), 1, 1);
    p.drawRoundedRect(QRectF(2.5, 9, 4.5, 4.5), 1, 1);
    p.fillOnly(c);
    p.drawRoundedRect(QRectF(9, 9, 4.5, 4.5), 1, 1);
}

void gHome(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawPath(poly({{2, 8}, {8, 2.5}, {14, 8}}));
    p.drawPath(poly({{4, 7}, {4, 13.5}, {12, 13.5}, {12, 7}}));
    p.drawRect(QRectF(6.8, 9.5, 2.4, 4));
}

void gUpCircle(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawEllipse(QPointF(8, 8), 6.2, 6.2);
    p.drawLine(QPointF(8, 11.5), QPointF(8, 4.8));
    p.drawLine(QPointF(5.2, 7.4), QPointF(8, 4.6));
    p.drawLine(QPointF(10.8, 7.4), QPointF(8, 4.6));
}

void gCheckCircle(Painter& p, const QColor& c)
{
    p.fillOnly(c);
    p.drawEllipse(QPointF(8, 8), 7, 7);
    p.stroke(Qt::white, 1.8);
    p.drawLine(QPointF(4.6, 8.2), QPointF(7, 10.6));
    p.drawLine(QPointF(7, 10.6), QPointF(11.4, 5.8));
}

void gExclamCircle(Painter& p, const QColor& c)
{
    p.fillOnly(c);
    p.drawEllipse(QPointF(8, 8), 7, 7);
    p.stroke(Qt::white, 1.9);
    p.drawLine(QPointF(8, 4), QPointF(8, 9));
    p.fillOnly(Qt::white);
    p.drawEllipse(QPointF(8, 11.8), 1.1, 1.1);
}

void gChevronUp(Painter& p, const QColor& c)
{
    p.stroke(c, 1.8);
    p.drawLine(QPointF(3.5, 10), QPointF(8, 5.5));
    p.drawLine(QPointF(8, 5.5), QPointF(12.5, 10));
}

void gChevronDown(Painter& p, const QColor& c)
{
    p.stroke(c, 1.8);
    p.drawLine(QPointF(3.5, 6), QPointF(8, 10.5));
    p.drawLine(QPointF(8, 10.5), QPointF(12.5, 6));
}

void gArrowLeft(Painter& p, const QColor& c)
{
    p.stroke(c, 1.8);
    p.drawLine(QPointF(13, 8), QPointF(3.5, 8));
    p.drawLine(QPointF(3.5, 8), QPointF(7.5, 4));
    p.drawLine(QPointF(3.5, 8), QPointF(7.5, 12));
}

void gBack(Painter& p, const QColor& c)
{
    p.stroke(c, 1.6);
    p.drawPath(poly({{5, 4}, {2.5, 6.5}, {5, 9}}));
    QPainterPath b;
    b.moveTo(2.5, 6.5);
    b.lineTo(10, 6.5);
    b.cubicTo(15, 6.5, 15, 13, 10, 13);
    b.lineTo(6, 13);
    p.drawPath(b);
}

// A filled triangle with its upright side at x = `base` and its tip at x = `tip`.
void triangle(Painter& p, qreal base, qreal tip)
{
    p.drawPath(poly({{base, 3.5}, {base, 12.5}, {tip, 8}}, true));
}

void gFirst(Painter& p, const QColor& c)
{
    p.fillOnly(c);
    p.drawRect(QRectF(3, 3.5, 1.8, 9));
    triangle(p, 13, 5.5);
}

void gPrior(Painter& p, const QColor& c)
{
    p.fillOnly(c);
    triangle(p, 11.5, 4);
}

void gNext(Painter& p, const QColor& c)
{
    p.fillOnly(c);
    triangle(p, 4.5, 12);
}

void gLast(Painter& p, const QColor& c)
{
    p.fillOnly(c);
    p.drawRect(QRectF(11.2, 3.5, 1.8, 9));
    triangle(p, 3, 10.5);
}

void gChecked(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    p.stroke(c, 1.8);
    p.drawLine(QPointF(5, 8.2), QPointF(7.2, 10.4));
    p.drawLine(QPointF(7.2, 10.4), QPointF(11.2, 5.6));
}

void gUnchecked(Painter& p, const QColor& c)
{
    p.stroke(c, 1.4);
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
}

// ---- backgrounds and buttons ----

QImage strip(int w, int h, const QColor& top, const QColor& bottom, const QColor& line = QColor())
{
    QImage img = canvas(w, h);
    Painter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(img.rect(), g);
    if (line.isValid()) {
        p.setPen(line);
        p.drawLine(0, h - 1, w, h - 1);
    }
    return img;
}

// A strip with a border line along its top edge.
QImage toppedStrip(int w, int h, const QColor& top, const QColor& bottom)
{
    QImage img = strip(w, h, top, bottom);
    Painter p(&img);
    p.setPen(kBorder);
    p.drawLine(0, 0, w, 0);
    return img;
}

QImage button(int w, int h, const QColor& fill, const QColor& border, int radius = 3)
{
    QImage img = canvas(w, h);
    Painter p(&img);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);
    return img;
}

QImage iconButton(int w, int h, const QColor& fill, const QColor& border, const Glyph& g, const QColor& gc)
{
    QImage img = button(w, h, fill, border);
    Painter p(&img);
    p.translate(6, (h - 16) / 2.0);
    g(p, gc);
    return img;
}

QImage panel(int w, int h, const QColor& fill, const QColor& border)
{
    QImage img = canvas(w, h, fill);
    Painter p(&img);
    p.setPen(border);
    p.drawRect(0, 0, w - 1, h - 1);
    return img;
}

void addTitleAndFrames()
{
    // Dialog title strips: a calm blue band with a light top edge.
    auto title = [](int w, int h) {
        QImage img = strip(w, h, kBlueHot, kBlue);
        Painter p(&img);
        p.setPen(QColor(255, 255, 255, 60));
        p.drawLine(0, 0, w, 0);
        p.setPen(kBlueDark);
        p.drawLine(0, h - 1, w, h - 1);
        return img;
    };
    add(QStringLiteral("main_titile_bg"), title(457, 34));
    add(QStringLiteral("main_titile_bigbg"), title(640, 34));
    add(QStringLiteral("window_bg"), title(32, 34));
    {
        QImage l = title(10, 34);
        add(QStringLiteral("window_left"), l);
        add(QStringLiteral("window_right"), l.mirrored(true, false));
    }
    // Close button: a white cross; hot: on a red square.
    add(QStringLiteral("icon_close"), icon(24, 24, gClose, Qt::white));
    {
        QImage img = canvas(24, 24);
        Painter p(&img);
        p.fillOnly(kRed);
        p.drawRoundedRect(QRectF(1, 1, 22, 22), 3, 3);
        p.translate(4, 4);
        gClose(p, Qt::white);
        add(QStringLiteral("icon_close_over"), img);
    }
    // Bodies and bottoms of the dialogs.
    add(QStringLiteral("textBg"), strip(457, 190, QColor(0xfb, 0xfc, 0xfe), kBg));
    add(QStringLiteral("bbase_bg"), toppedStrip(457, 54, kPanel, QColor(0xe2, 0xe9, 0xf2)));
    add(QStringLiteral("bbase_bigbg"), toppedStrip(640, 54, kPanel, QColor(0xe2, 0xe9, 0xf2)));
    add(QStringLiteral("listbg"), strip(420, 30, kBlueFaint, kBlueLight, kBorder));
    add(QStringLiteral("txsm"), panel(300, 90, kYellowFaint, kYellowBorder));
    add(QStringLiteral("left_bg"), strip(6, 300, kPanel, kPanel));
    add(QStringLiteral("right_bg"), strip(6, 300, kPanel, kPanel));
    add(QStringLiteral("bottom_bo_bg"), strip(400, 6, kPanel, kPanel));
    add(QStringLiteral("bottom_bg"), toppedStrip(800, 40, kPanel, QColor(0xdf, 0xe7, 0xf0)));
    add(QStringLiteral("account_new"), icon(16, 16, [](Painter& p, const QColor& c) {
        p.fillOnly(c);
        p.drawEllipse(QPointF(8, 8), 7, 7);
        p.translate(8, 8);
        p.scale(0.7, 0.7);
        p.translate(-8, -8);
        gPlus(p, Qt::white);
    }, kGreen));
    add(QStringLiteral("leftarrow"), icon(16, 16, gArrowLeft, kOrange));
}

void addNavigatorPictures()
{
    add(QStringLiteral("sds_left_bg"), strip(200, 600, kBlueFaint, kBlueLight));
    {
        QImage img = strip(240, 160, Qt::white, kBlueFaint);
        Painter p(&img);
        p.setPen(kBorder);
        p.drawRect(0, 0, 239, 159);
        p.fillRect(0, 0, 240, 4, kBlueMid);
        add(QStringLiteral("hsqj_fb"), img, true);
    }
    {
        QImage img = strip(1000, 50, QColor(0xfd, 0xfe, 0xff), kPanel);
        Painter p(&img);
        p.setPen(kBorder);
        p.drawLine(0, 49, 1000, 49);
        add(QStringLiteral("hsqj_right"), img, true);
    }
    add(QStringLiteral("hsqj_sz"), panel(320, 130, QColor(0xf3, 0xf8, 0xfe), kBorder));
    {
        QImage img = strip(220, 30, kBlueMid, kBlue);
        add(QStringLiteral("hsqj_bt"), img);
    }
    {
        QImage img = canvas(2, 40);
        Painter p(&img);
        p.setPen(QPen(kBorder, 1, Qt::DotLine));
        p.drawLine(0, 0, 0, 40);
        add(QStringLiteral("line_xx"), img);
    }
    add(QStringLiteral("hsqj_an"), button(120, 32, Qt::white, kBorder));
    add(QStringLiteral("hsqj_an_over"), button(120, 32, kBlueLight, kBlueMid));
    add(QStringLiteral("icon12"), icon(16, 16, gModules, kBlue));
    add(QStringLiteral("icon13"), icon(16, 16, gClock, kBlue));
    add(QStringLiteral("icon14"), icon(16, 16, gGear, kBlue));
    add(QStringLiteral("icon18"), icon(16, 16, gChart, kBlue));
    add(QStringLiteral("Green_menu"), button(150, 36, kGreen, QColor(0x32, 0x8a, 0x4d), 4));
    add(QStringLiteral("Green_menu_over"), button(150, 36, kGreenHot, kGreen, 4));
    add(QStringLiteral("icon_up"), icon(16, 16, gUpCircle, kGreen));
    add(QStringLiteral("qh_up"), icon(16, 16, gChevronUp, kBlue));
    add(QStringLiteral("qh_down"), icon(16, 16, gChevronDown, kBlueHot));
    add(QStringLiteral("hsqj_sjbg"), button(170, 56, Qt::white, kBorder, 4));
    {
        QImage img = strip(240, 160, QColor(0xfa, 0xfb, 0xfd), QColor(0xf1, 0xf4, 0xf8));
        Painter p(&img);
        p.setPen(QPen(kBorder, 1, Qt::DashLine));
        p.drawRect(4, 4, 231, 151);
        add(QStringLiteral("sds_nothing"), img);
    }
    // Prepayment navigator: two big buttons with an arrow between them.
    auto big = [](const QColor& fill, const QColor& border, const Glyph& g) {
        QImage img = button(180, 70, fill, border, 6);
        Painter p(&img);
        p.translate(18, 19);
        p.scale(2, 2);
        g(p, Qt::white);
        return img;
    };
    add(QStringLiteral("sds_anniu01"), big(kBlue, kBlueDark, gEdit));
    add(QStringLiteral("sds_anniu01over"), big(kBlueHot, kBlue, gEdit));
    add(QStringLiteral("sds_anniu02"), big(kGreen, QColor(0x32, 0x8a, 0x4d), gChart));
    add(QStringLiteral("sds_anniu02over"), big(kGreenHot, kGreen, gChart));
    {
        QImage img = canvas(40, 20);
        Painter p(&img);
        p.stroke(kGrey, 2);
        p.drawLine(QPointF(4, 10), QPointF(34, 10));
        p.drawLine(QPointF(28, 5), QPointF(34, 10));
        p.drawLine(QPointF(28, 15), QPointF(34, 10));
        add(QStringLiteral("sds_ji_arrow"), img);
    }
}

void addItemFormPictures()
{
    add(QStringLiteral("sds_left_itembg"), strip(201, 564, kBlueFaint, kBlueLight));
    add(QStringLiteral("sds_left_fany"), toppedStrip(201, 101, kBlueLight, QColor(0xcf, 0xdf, 0xf0)));
    {
        QImage n = canvas(200, 29, Qt::transparent);
        Painter p(&n);
        p.setPen(QColor(0xd5, 0xe0, 0xec));
        p.drawLine(10, 28, 190, 28);
        add(QStringLiteral("sds_left_menu01"), n);
        QImage s = strip(200, 29, kBlueHot, kBlue);
        Painter q(&s);
        q.fillRect(0, 0, 4, 29, kOrange);
        add(QStringLiteral("sds_left_menu02"), s);
    }
    add(QStringLiteral("Button01"), button(68, 26, Qt::white, kBorder));
    add(QStringLiteral("Button01over"), button(68, 26, kBlueLight, kBlueMid));
    add(QStringLiteral("Button04"), button(150, 26, Qt::white, kBorder));
    add(QStringLiteral("Button04over"), button(150, 26, kBlueLight, kBlueMid));
    add(QStringLiteral("next_menu"), button(80, 28, Qt::white, kBorder));
    add(QStringLiteral("next_menuover"), button(80, 28, kBlueLight, kBlueMid));
    add(QStringLiteral("iconSave"), icon(16, 16, gSave, kBlue));
    add(QStringLiteral("iconClose"), icon(16, 16, gClose, kRed));
    add(QStringLiteral("iconEdit"), icon(16, 16, gEdit, kBlue));
    add(QStringLiteral("iconAdd"), icon(16, 16, gPlus, kGreen));
    add(QStringLiteral("iconDelete"), icon(16, 16, gDelete, kRed));
    add(QStringLiteral("exportIcon"), icon(16, 16, gExport, kBlue));
    add(QStringLiteral("printIcon"), icon(16, 16, gPrint, kBlue));
    {
        // The instruction tab beside the help pane: vertical text.
        QImage img = strip(22, 100, kBlueMid, kBlue);
        Painter p(&img);
        p.setPen(Qt::white);
        p.setFont(font(12, true));
        const QString t = QStringLiteral("填表说明");
        for (int i = 0; i < t.size(); ++i)
            p.drawText(QRect(0, 8 + i * 21, 22, 20), Qt::AlignCenter, t.mid(i, 1));
        add(QStringLiteral("hsqj_sds_tbsm"), img);
    }
    {
        // Breadcrumb bar: the root picture's hot state, the label background, back buttons, home.
        add(QStringLiteral("list_but"), button(64, 24, kBlueLight, kBlueMid));
        add(QStringLiteral("lblbg"), button(80, 24, kBlueFaint, kBlueLight));
        add(QStringLiteral("returnbtn"), icon(24, 24, gBack, kBlue));
        add(QStringLiteral("notreturnbtn"), icon(24, 24, gBack, QColor(0xbf, 0xc8, 0xd2)));
        add(QStringLiteral("home"), icon(16, 16, gHome, kBlue));
    }
}

void addVoucherPictures()
{
    const struct {
        const char* name;
        Glyph g;
        QColor c;
    } tools[] = {
        {"btnfirst", gFirst, kBlue},     {"btnprior", gPrior, kBlue},       {"btnnext", gNext, kBlue},
        {"btnlast", gLast, kBlue},       {"btnchecked", gChecked, kGreen},  {"btnunchecked", gUnchecked, kGrey},
        {"btnclose", gClose, kRed},
    };
    for (const auto& t : tools) {
        add(QString::fromLatin1(t.name), iconButton(64, 26, Qt::white, kBorder, t.g, t.c));
        add(QString::fromLatin1(t.name) + QStringLiteral("_over"), iconButton(64, 26, kBlueLight, kBlueMid, t.g, t.c));
    }
}

void addAutoFillPictures()
{
    {
        QImage img = canvas(347, 228, kBg);
        Painter p(&img);
        QLinearGradient g(0, 0, 0, 30);
        g.setColorAt(0, kBlueHot);
        g.setColorAt(1, kBlue);
        p.fillRect(0, 0, 347, 30, g);
        p.setPen(kBorder);
        p.drawRect(0, 0, 346, 227);
        add(QStringLiteral("autofill"), img);
    }
    add(QStringLiteral("right"), icon(25, 25, [](Painter& p, const QColor& c) {
        p.translate(-4, -4);
        p.scale(1.5, 1.5);
        gCheckCircle(p, c);
    }, kGreen));
    add(QStringLiteral("icon_bmp_01"), icon(16, 16, gCheckCircle, kGreen));
    add(QStringLiteral("icon_bmp_02"), icon(16, 16, gExclamCircle, kOrange));
    auto face = [](bool happy) {
        QImage img = canvas(46, 46);
        Painter p(&img);
        p.fillOnly(happy ? kGreen : kOrange);
        p.drawEllipse(QRectF(2, 2, 42, 42));
        p.fillOnly(Qt::white);
        p.drawEllipse(QPointF(16, 18), 3, 3.5);
        p.drawEllipse(QPointF(30, 18), 3, 3.5);
        p.stroke(Qt::white, 3);
        QPainterPath m;
        if (happy) {
            m.moveTo(13, 27);
            m.quadTo(23, 38, 33, 27);
        } else {
            m.moveTo(14, 34);
            m.quadTo(23, 26, 32, 34);
        }
        p.drawPath(m);
        return img;
    };
    add(QStringLiteral("happy"), face(true));
    add(QStringLiteral("sad"), face(false));

    // "busy": a looping spinner of eight dots.
    QVector<QRgb> palette{qRgba(0, 0, 0, 0)};
    for (int i = 0; i < 8; ++i) {
        const double t = i / 7.0;
        palette << qRgb(int(0xdc + (0x2f - 0xdc) * t), int(0xe8 + (0x6f - 0xe8) * t), int(0xf5 + (0xb0 - 0xf5) * t));
    }
    QVector<QImage> frames;
    for (int f = 0; f < 8; ++f) {
        QImage img = canvas(25, 25);
        img = img.convertToFormat(QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        Painter p(&img);
        for (int d = 0; d < 8; ++d) {
            const double a = d * M_PI / 4 - M_PI / 2;
            const int shade = (d - f + 8) % 8; // the leading dot is the darkest
            p.fillOnly(QColor(palette[1 + shade]));
            p.drawEllipse(QPointF(12.5 + 8.5 * std::cos(a), 12.5 + 8.5 * std::sin(a)), 2.4, 2.4);
        }
        p.end();
        frames << img;
    }
    Picture busy{QStringLiteral("busy"), frames.first(), false, false, WriteAnimatedGif(frames, palette, 10)};
    gPictures.push_back(busy);
}

void addDemoPictures()
{
    const char* const steps[10][2] = {
        {"选择账套与申报期间", "在启动窗口中选择账套、申报类型（年度汇算清缴或预缴）、申报年度和期间。"},
        {"导入财务数据", "从财务软件导入科目、余额和凭证，系统据此取数。"},
        {"自动预填写", "首次打开年度申报时，系统从账簿中自动预填写申报项目。"},
        {"汇算清缴导航", "导航页按主表和附表列出申报项目，并显示未完成项目和税额。"},
        {"填写项目", "点击项目按钮，打开项目填写窗口，在表格中录入或修改数据。"},
        {"从账簿取数", "在财务数据窗格中勾选科目或凭证，金额自动汇总到所选单元格。"},
        {"保存与重算", "保存后系统自动重算主表、附表和中间项目。"},
        {"查看税额", "导航页显示利润总额、应纳税所得额和应纳税额。"},
        {"生成申报表", "生成申报报表，按官方表样查看主表和各附表。"},
        {"导出申报文件", "导出申报数据文件，提交至税务机关。"},
    };
    for (int i = 0; i < 10; ++i) {
        QImage img = canvas(780, 520, kBg);
        Painter p(&img);
        p.fillRect(0, 0, 780, 56, kBlueFaint);
        p.setPen(kBorder);
        p.drawLine(0, 56, 780, 56);
        p.setPen(kBlue);
        p.setFont(font(16, true));
        p.drawText(QRect(28, 0, 400, 56), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("操作演示"));
        p.setPen(kGrey);
        p.setFont(font(14));
        p.drawText(QRect(380, 0, 372, 56), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("%1 / 10").arg(i + 1));
        // Step marker and title.
        p.fillOnly(kBlue);
        p.drawEllipse(QPointF(70, 120), 30, 30);
        p.setPen(Qt::white);
        p.setFont(font(28, true));
        p.drawText(QRectF(40, 90, 60, 60), Qt::AlignCenter, QString::number(i + 1));
        p.setPen(kText);
        p.setFont(font(26, true));
        p.drawText(QRect(120, 90, 620, 60), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(steps[i][0]));
        p.setPen(QColor(0x4a, 0x58, 0x68));
        p.setFont(font(17));
        p.drawText(QRect(120, 160, 600, 80), Qt::AlignLeft | Qt::TextWordWrap, QString::fromUtf8(steps[i][1]));
        // The ten steps as a row of dots, this one lit.
        for (int d = 0; d < 10; ++d) {
            p.fillOnly(d == i ? kBlue : kBlueLight);
            p.drawEllipse(QPointF(210 + d * 40, 300), d == i ? 9 : 6, d == i ? 9 : 6);
        }
        p.setPen(QPen(kBorder, 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(120, 350, 540, 120), 6, 6);
        p.setPen(kGrey);
        p.setFont(font(14));
        p.drawText(QRect(140, 360, 500, 100), Qt::AlignCenter | Qt::TextWordWrap,
                   i < 9 ? QStringLiteral("下一步：") + QString::fromUtf8(steps[i + 1][0])
                         : QStringLiteral("演示结束，点击右上角关闭按钮返回。"));
        add(QStringLiteral("stop%1").arg(i + 1, 2, 10, QLatin1Char('0')), img);
    }
    auto arrow = [](bool left) {
        QImage img = canvas(40, 40);
        Painter p(&img);
        p.fillOnly(QColor(0x2f, 0x6f, 0xb0, 200));
        p.drawEllipse(QRectF(1, 1, 38, 38));
        p.stroke(Qt::white, 3);
        if (left) {
            p.drawLine(QPointF(23, 11), QPointF(14, 20));
            p.drawLine(QPointF(14, 20), QPointF(23, 29));
        } else {
            p.drawLine(QPointF(17, 11), QPointF(26, 20));
            p.drawLine(QPointF(26, 20), QPointF(17, 29));
        }
        return img;
    };
    add(QStringLiteral("stop_left"), arrow(true));
    add(QStringLiteral("stop_right"), arrow(false));
}

QByteArray encode(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImage out = img;
    if (qstrcmp(format, "BMP") == 0) {
        // A bitmap has no transparency: lay the picture on white.
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, img);
        p.end();
        out = flat;
    } else {
        out = img.convertToFormat(QImage::Format_ARGB32);
    }
    out.save(&buf, format);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: picgen OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.filePath(QStringLiteral("pictures")));

    addTitleAndFrames();
    addNavigatorPictures();
    addItemFormPictures();
    addVoucherPictures();
    addAutoFillPictures();
    addDemoPictures();

    struct Entry {
        QString name;
        int type;
        QByteArray data;
    };
    QVector<Entry> entries;
    for (const Picture& p : gPictures) {
        if (!p.raw.isEmpty()) {
            entries.push_back({p.name, 10, p.raw});
            writeFile(out.filePath(QStringLiteral("pictures/") + p.name + QStringLiteral(".gif")), p.raw);
            continue;
        }
        if (p.png) {
            const QByteArray png = encode(p.image, "PNG");
            entries.push_back({p.name, 10, png});
            writeFile(out.filePath(QStringLiteral("pictures/") + p.name + QStringLiteral(".png")), png);
        }
        if (p.bitmap) {
            const QByteArray bmp = encode(p.image, "BMP");
            entries.push_back({p.name, 2, bmp});
            writeFile(out.filePath(QStringLiteral("pictures/") + p.name + QStringLiteral(".bmp")), bmp);
        }
    }

    QByteArray src;
    src += "// Generated by tools/picgen. Do not edit.\n"
           "#include <cstddef>\n#include <strings.h>\n\nnamespace {\n\n";
    for (int i = 0; i < entries.size(); ++i) {
        src += "const unsigned char d" + QByteArray::number(i) + "[] = {";
        const QByteArray& d = entries[i].data;
        for (int b = 0; b < d.size(); ++b) {
            if (b % 24 == 0)
                src += "\n";
            src += QByteArray::number(uchar(d[b])) + ",";
        }
        src += "\n};\n";
    }
    src += "\nstruct Res {\n    const char* name;\n    int type;\n    const unsigned char* data;\n    std::size_t size;\n};\n\n"
           "const Res kResources[] = {\n";
    for (int i = 0; i < entries.size(); ++i)
        src += "    {\"" + entries[i].name.toLatin1() + "\", " + QByteArray::number(entries[i].type) + ", d" +
               QByteArray::number(i) + ", sizeof d" + QByteArray::number(i) + "},\n";
    src += "};\n\n} // namespace\n\n"
           "extern \"C\" __attribute__((visibility(\"default\"))) bool FindResourceData(const char* name, int type,\n"
           "    const unsigned char** data, std::size_t* size)\n{\n"
           "    if (!name || !data || !size)\n        return false;\n"
           "    for (const Res& r : kResources) {\n"
           "        if (r.type == type && strcasecmp(r.name, name) == 0) {\n"
           "            *data = r.data;\n            *size = r.size;\n            return true;\n        }\n    }\n"
           "    return false;\n}\n\n"
           "// The names held, one per line as \"type name\" (for tests and tools).\n"
           "extern \"C\" __attribute__((visibility(\"default\"))) const char* ResourceIndex()\n{\n    return\n";
    for (const Entry& e : entries)
        src += "        \"" + QByteArray::number(e.type) + " " + e.name.toLatin1() + "\\n\"\n";
    src += "        ;\n}\n";
    if (!writeFile(out.filePath(QStringLiteral("tavo_resources.cpp")), src)) {
        fprintf(stderr, "picgen: cannot write %s\n", qPrintable(out.filePath(QStringLiteral("tavo_resources.cpp"))));
        return 1;
    }
    return 0;
}
