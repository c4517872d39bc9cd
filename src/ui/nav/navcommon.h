#pragma once
// What both navigators share on screen: the side buttons of the left panel
// (a picture with a hot state, an icon and a caption, which light up
// together), the vertical captions of the tiles, the "其他功能" menu, the
// period and account-set switches, and the text colours of the forms.
#include <QColor>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <functional>

class QMenu;

namespace sds {

class TImage;
class TXkImage;
class TfrmBase;

// The colours of the navigators (the platform's colour numbers, low byte red).
inline const QColor kNavBrown(117, 53, 0);      // 13685
inline const QColor kNavIncrease(36, 106, 158); // 10381860
inline const QColor kNavDecrease(196, 0, 0);    // 196
inline const QColor kNavGrey(153, 153, 153);    // 10066329

// One side button: entering its picture, icon or caption lights the picture
// up; entering the picture (or the others) makes the caption bold (or
// underlined) and shows the hand cursor; leaving undoes both. A click on any
// of the three runs `click`.
class NavHover : public QObject {
public:
    NavHover(TXkImage* picture, QWidget* icon, QLabel* caption, std::function<void()> click, bool underline = false);
    // A picture without a hot state (the update icon): only caption and cursor.
    NavHover(TImage* picture, QLabel* caption, std::function<void()> click, bool underline);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void enter();
    void leave();
    void watch(QWidget* w);

    QPointer<TXkImage> hot_;
    QPointer<QLabel> caption_;
    QList<QPointer<QWidget>> parts_;
    std::function<void()> click_;
    bool underline_ = false;
    int inside_ = 0;
};

// A caption written top to bottom, one character a line, at a fixed pitch.
class TVerticalLabel : public QWidget {
public:
    explicit TVerticalLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    int pitch_ = 15;
};

// The entries of the "其他功能" menu, in their order: each opens its dialog
// from the navigator. Entries marked annual appear on the annual navigator
// only. A new entry is one line of the list in navcommon.cpp.
struct NavMenuEntry {
    const char16_t* caption;
    bool annualOnly;
    std::function<void(QWidget* navigator)> open;
};
const QVector<NavMenuEntry>& NavOtherSetEntries();
// The menu pmOtherSet of a navigator.
QMenu* BuildOtherSetMenu(QWidget* navigator, bool annual);

// The shade behind a modal dialog of a navigator: the host's window dimmed;
// removed when the object goes.
class NavShade {
public:
    explicit NavShade(QWidget* navigator);
    ~NavShade();
    NavShade(const NavShade&) = delete;
    NavShade& operator=(const NavShade&) = delete;
    QWidget* widget() const { return shade_; }

private:
    QPointer<QWidget> shade_;
};

// One side button of the left panel: its picture, icon (may be null) and caption.
struct NavSideButton {
    TXkImage* img;
    TImage* icon;
    QLabel* caption;
};
// Places the side buttons 40 pixels apart from `top`; the y below the last.
int PlaceSideButtons(const QVector<NavSideButton>& buttons, int top);
// Places the account-set and the period switch at the right end of the title
// strip (height `h`, right edge `right`).
void PlaceSwitches(int right, int h, QLabel* ztTitle, QLabel* zt, TXkImage* imgZT, QLabel* sqTitle, QLabel* sq, TXkImage* imgSQ);

// The period switch: the start dialog over the shade. The return type chosen
// (the session's "SdsRtnsTypeID"), or 0 when the dialog was cancelled.
int SwitchPeriod(QWidget* navigator);
// The account-set switch over the shade: another organisation is chosen, its
// ledger offered for import when it lacks months up to `lastMonth`, and the
// return of this period made for it (annual or the prepayment one). True
// when the navigator should fill and reload; a failure is logged and shown.
bool SwitchAccountSet(QWidget* navigator, int lastMonth, bool annual);

// A label of the left panel: font in pixels, colour, transparent.
QLabel* MakeNavLabel(QWidget* parent, const QString& text, int px, bool bold, const QColor& colour, const char* name);

} // namespace sds
