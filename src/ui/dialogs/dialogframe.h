#pragma once
// The frame the peripheral dialogs share: a fixed client size, a title
// picture with the title on it by which the dialog is dragged, a close
// picture (hot while the mouse is over it), rounded corners when shown, and
// pictures from the resource library (a missing picture changes nothing).
#include "ui/base/frmbase.h"

class QLabel;
class QPushButton;

namespace sds {

class TImage;
class TXkImage;

class TfrmSdsDialog : public TfrmBase {
    Q_OBJECT
public:
    TfrmSdsDialog(QWidget* owner, const QSize& client, const QString& title, const QString& titlePicture,
                  int titleHeight = 34);

    TImage* imgTitle;
    QLabel* lblTitle;
    TXkImage* imgClose;
    // The corners of a window title ("window_left", "window_right"), when used.
    TImage* imgTitleLeft = nullptr;
    TImage* imgTitleRight = nullptr;

protected:
    void FormShow() override;
    // Loads the frame's pictures; subclasses add theirs after calling it.
    virtual void LoadImages();
    // A button of the dialogs' look ("确定", "取消").
    QPushButton* makeButton(const QString& caption, const char* name, const QRect& at);
    // The title of the larger dialogs: "window_bg" between its two corner
    // pictures, on a light background.
    void useWindowTitle();
    // A picture stretched over `at`.
    TImage* makeImage(const char* name, const QRect& at);

private:
    QString titlePicture_;
};

} // namespace sds
