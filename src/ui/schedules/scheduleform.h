#pragma once
// What the schedules' child windows share: the toolbar picture with the
// table's icon and title, the thin border, the pictures of the toolbar, and
// the help texts shown in a pane.
#include "ui/base/frmbase.h"

class QLabel;
class QPlainTextEdit;

namespace sds {

class TImage;

class TfrmSdsScheduleForm : public TfrmBase {
    Q_OBJECT
public:
    TfrmSdsScheduleForm(const QString& objectName, const QString& caption, QWidget* owner);

    TImage* imgToolBar;
    TImage* imgIcon;
    QLabel* lblTitle;

protected:
    // The toolbar's pictures and the title of the table `formCode`.
    void layoutToolBar(const QString& formCode);
    // Places the controls for the form's size.
    virtual void layoutControls() = 0;

    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

// Shows the filling instructions of `itemCode` in `pane`; an item without
// them leaves the pane as it was (an error is logged).
void ShowItemTip(QPlainTextEdit* pane, const QString& itemCode);

} // namespace sds
