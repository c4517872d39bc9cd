#pragma once
// A picture control: shows one picture, stretched, centred or at its top left,
// and reports clicks and mouse buttons (forms drag dialogs by their title
// picture). An animated picture (GIF) plays when one is set.
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace sds {

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    const QPixmap& Picture() const { return picture_; }
    void setPicture(const QPixmap& p);
    void clearPicture() { setPicture(QPixmap()); }

    // Plays an animated picture from its bytes (GIF); false when they cannot be read.
    bool setAnimation(const QByteArray& bytes, int speedPercent = 100);
    bool isAnimated() const { return movie_ != nullptr; }

    bool Stretch = false;      // scale to the control's size
    bool Center = false;       // centre an unscaled picture
    bool Proportional = false; // keep the aspect ratio when stretching
    bool Transparent = true;   // no background fill
    int Tag = 0;

    QSize sizeHint() const override;

signals:
    void Click();
    void DblClick();
    void MouseDown(Qt::MouseButton button, QPoint pos);
    void MouseUp(Qt::MouseButton button, QPoint pos);
    void MouseMove(QPoint pos);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    // What is painted: the picture, or the current frame of the animation.
    virtual QPixmap shownPixmap() const;

private:
    QPixmap picture_;
    QMovie* movie_ = nullptr;
    QByteArray movieBytes_;
    bool pressed_ = false;
};

} // namespace sds
