#pragma once
// The picture buttons of the schedules' toolbars: a button picture that
// lights up under the mouse, with an icon and a caption on it. Clicks and
// hovering on the icon or the caption count as on the button.
#include <QString>

class QLabel;
class QWidget;

namespace sds {

class TfrmBase;
class TImage;
class TXkImage;

struct TToolButton {
    TXkImage* button = nullptr;
    TImage* icon = nullptr;
    QLabel* caption = nullptr;

    // Creates the three controls on `parent`, named <name>, <name>Icon and
    // lbl<Name> (as in "imgSave", "imgSaveIcon", "lblSave").
    static TToolButton make(QWidget* parent, const QString& name, const QString& text);
    // Loads "Button01" / "Button01over" and the icon picture.
    void loadPictures(TfrmBase* form, const QString& iconName) const;
    // Places the button with its left edge at `left` (top 11, 68 × 26).
    void place(int left) const;
    // The button back in its normal state (after a command ran).
    void reset() const;
};

} // namespace sds
