#pragma once
// The helpers every form shares that work on widgets: the dimmed backdrop
// behind modal dialogs, rounded dialog corners, the two notices to the annual
// navigator, the layout of the item forms (title, toolbar, side pictures,
// totals line), and the status labels.
#include "sheet/formhelpers.h"

#include <QPointer>

class QLabel;
class QWidget;

namespace sds {

class TImage;

// Turns a plain form into the backdrop: borderless, black, 120/255 opaque,
// centred over its owner; the whole work area with `wholeScreen`, else 970 × 700.
void ShowShadeWindow(QWidget* form, bool wholeScreen);
// The caller's rule: the whole screen when the calling form is wider than 970.
inline bool ShadeWholeScreen(int callerWidth) { return callerWidth > 970; }
// The backdrop behind a modal dialog as a layer inside the caller's top-level
// window: black at 120/255 over the whole window, removed when the object
// goes. A translucent window of its own needs a compositing desktop and
// shows solid black without one; the layer looks the same everywhere.
class ShadeLayer {
public:
    explicit ShadeLayer(QWidget* caller);
    ~ShadeLayer();
    ShadeLayer(const ShadeLayer&) = delete;
    ShadeLayer& operator=(const ShadeLayer&) = delete;
    QWidget* widget() const { return shade_; }

private:
    QPointer<QWidget> shade_;
};
// Clips the form's window to a rounded rectangle (corner ellipses 7 × 7).
void SetRoundCorners(QWidget* form);

// The annual navigator records its window here when it is created; the
// notices go to it, synchronously, and to nobody while there is none.
void SetNavWindow(QWidget* navigator);
QWidget* NavWindow();
// Message $08BA with `animate` (1 animate, 0 not) / $08BB.
void NotifyNavRefresh(int animate);
void NotifyNavClear();

// Item-form layout (sizes in pixels, fonts in points).
void LayoutToolBarImage(TImage* toolbar);
void FitToolBarWidth(TImage* toolbar, int width);
void LayoutTableTitle(const QString& formCode, TImage* icon, QLabel* title);
void LayoutLoadingLabel(QLabel* label);
void LayoutBusyLabel(QLabel* label);
void PlaceBusyLabel(QLabel* label, int saveButtonLeft);
void LayoutCategoryLabel(QLabel* label);
void PlaceSaveButton(QWidget* button, QWidget* icon, QWidget* caption, int formWidth);
void PlaceCloseButton(QWidget* button, QWidget* icon, QWidget* caption, int formWidth);
void LayoutLeftImages(TImage* side, TImage* lower);
void PlaceLeftImages(TImage* side, TImage* lower, int clientHeight);
void PlaceMainPanel(QWidget* panel, int formWidth, int clientHeight);
void LayoutCellValueLabels(QLabel* currentLine, QLabel* searchState);
void LayoutTotalLabels(QLabel* caption, QLabel* currency, QLabel* value);
void PlaceTotalLabels(QLabel* caption, QLabel* currency, QLabel* value, int helpPaneWidth);
void FitLabelPanel(QWidget* panel, int gridWidth);

// Status labels: the text, shown at once (busy in blue, done in green), or hidden.
void ShowStatus(QLabel* label, const QString& text);
void ShowBusyStatus(QLabel* label, const QString& text);
void ShowDoneStatus(QLabel* label, const QString& text);
void HideStatus(QLabel* label);

} // namespace sds
