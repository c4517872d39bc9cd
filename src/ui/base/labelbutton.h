#pragma once
// The hover label: a text label that takes its hot colour and style and the
// hand cursor while the mouse is over it, greys out while disabled, and can
// carry a small icon (a picture, or a drawn shape with a character on it) in
// an icon area at its left.
#include <QFont>
#include <QPixmap>
#include <QWidget>

namespace sds {

enum class TIconMode {
    imTile, imStretch, imCenter, imLeftVCenter, imLeftVTop, imLeftVBottom,
    imRightVCenter, imRightVTop, imRightVBottom, imCenterVTop, imCenterVBottom
};
enum class TIconDrawStyle { idsNone, idsEllipse, idsRectangle, idsAngle };
enum class TTextLayout { tlTop, tlCenter, tlBottom };

// Font styles as a set of flags.
enum FontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
int FontStyles(const QFont& f);
void ApplyFontStyles(QFont& f, int styles);

class TLabelButton : public QWidget {
    Q_OBJECT
public:
    explicit TLabelButton(QWidget* parent = nullptr);
    TLabelButton(const QString& caption, QWidget* parent);

    QString Caption() const { return caption_; }
    void setCaption(const QString& c);
    // The text colour (the label font's colour) and the background colour.
    QColor FontColor() const { return fontColor_; }
    void setFontColor(const QColor& c);
    QColor Color() const { return color_; }
    void setColor(const QColor& c) { color_ = c; update(); }
    bool Transparent() const { return transparent_; }
    void setTransparent(bool t) { transparent_ = t; update(); }
    Qt::Alignment Alignment() const { return align_; }
    void setAlignment(Qt::Alignment a) { align_ = a & Qt::AlignHorizontal_Mask; adjustAuto(); update(); }
    TTextLayout Layout() const { return layout_; }
    void setLayout(TTextLayout l) { layout_ = l; update(); }
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool w) { wordWrap_ = w; adjustAuto(); update(); }
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool a) { autoSize_ = a; adjustAuto(); }
    void setLabelFont(const QFont& f);

    QColor HotColor = QColor(0, 0, 255);
    int HotStyle = fsUnderline;
    QColor UnableFontColor = QColor(128, 128, 128); // 8421504
    int IconWidth() const { return iconWidth_; }
    void setIconWidth(int w);
    TIconMode IconMode = TIconMode::imLeftVCenter;
    const QPixmap& IconBitmap() const { return iconBitmap_; }
    bool UseSelfDraw = false;
    TIconDrawStyle IconDrawStyle = TIconDrawStyle::idsNone;
    int Diameter = 10;
    QString IconChar;
    QColor IconColor = QColor(0, 102, 204);
    QFont IconFont;
    QColor IconCharColor = Qt::white;
    // A free value for the form's use (an item code, for example).
    QString Value;

    // Label area: from IconWidth to the right edge; icon area: 0 to IconWidth; full height.
    QRect LabelRect() const;
    QRect IconRect() const;

    void LoadBitmap(const QPixmap& bmp);
    void EmptyBitmap();
    // Makes IconBitmap an empty Diameter × Diameter bitmap.
    void DrawSelfBMP();
    // The Diameter-sized square inside `br` placed by IconMode.
    QRect GetSelfDrawRect(const QRect& br) const;

    bool isHot() const { return hot_; }
    QSize sizeHint() const override;

signals:
    void Click();
    void MouseDown(Qt::MouseButton button, QPoint pos);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QSize textSize(int width) const;
    void adjustAuto();
    QColor shownColor() const;

    QString caption_;
    QColor fontColor_ = Qt::black;
    QColor color_ = Qt::white;
    bool transparent_ = true;
    Qt::Alignment align_ = Qt::AlignLeft;
    TTextLayout layout_ = TTextLayout::tlCenter;
    bool wordWrap_ = false;
    bool autoSize_ = false;
    int iconWidth_ = 20;
    QPixmap iconBitmap_;
    // The colour and style the label had before the mouse came in.
    QColor normalColor_ = Qt::black;
    int normalStyle_ = 0;
    bool hot_ = false;
    bool pressed_ = false;
};

} // namespace sds
