#pragma once
// The spreadsheet control: a Qt view over a workbook model (workbook.h).
//
// It shows the current sheet of its book — values in their number formats,
// merged ranges, borders, solid fills, bold text, alignment and word wrap —
// with optional row and column headings, an optional edit bar and the sheet
// tabs, and lets the user select cells, edit them in place and resize
// columns and rows.
//
// Units on screen (the stored values keep their own units):
//   row heights    twips, 15 twips to the pixel:        px = round(twips / 15)
//   column widths  1/256 of a character, a character
//                  being 7 pixels (the width of a digit
//                  in the 12-pixel cell font):          px = round(units × 7 / 256)
//   a width or height the user drags is stored back as units = round(px × 256 / 7)
//   and twips = px × 15, so it reads back as it shows.
// Hidden rows and columns take no space; a merged range is one cell of the
// size of its rows and columns, showing its top-left cell's content and
// format (fill and top/left borders from that cell, the right border from
// the top-right cell, the bottom border from the bottom-left cell).
// A border line between two cells is drawn once: the left or upper cell's
// right or bottom edge, or else the neighbour's left or top edge.
//
// Editing: a double click raises OnDblClick and then opens the editor on the
// selected cell unless the handler did; F2 opens it keeping the content; a
// typed character raises OnKeyPress (a handler may swallow it by setting the
// key to 0) and then opens the editor with that character in place of the
// content. Opening raises OnStartEdit (a handler may rewrite the text or
// cancel). Enter (moving down), Tab (moving right) or leaving the cell end the
// edit: a locked cell under protection or a false validation rule refuses the
// entry with its message (OnRefusal, else the host's warning box) and the
// editor stays open; then OnEndEdit may rewrite the text or cancel (the cell
// keeps its old content); then the cell takes the entry. Escape drops the edit.
// Delete, when the sheet allows it, empties the selected unlocked cells
// through the same end-of-edit path.
#include "workbook/workbook.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLineEdit;
class QLabel;
class QTabBar;
class QTableView;

namespace sds {

// Events are plain callbacks rather than signals: a handler answers through
// its reference arguments (rewrites the edit text, cancels, swallows a key),
// one handler per event.
class SheetControl : public QWidget {
public:
    // Shows `book` when given (not owned), else a book of its own.
    explicit SheetControl(QWidget* parent = nullptr, Workbook* book = nullptr);
    ~SheetControl() override;

    Workbook& book() { return *book_; }
    const Workbook& book() const { return *book_; }

    // Unit mapping (see above).
    static int TwipsToPixels(int twips);
    static int PixelsToTwips(int pixels);
    static int WidthToPixels(int units);
    static int PixelsToWidth(int pixels);

    // In-place editing of the active cell.
    void StartEdit(bool bClear, bool bInCellEditFocus, bool bArrowsExitEditMode);
    // Ends the open edit; false when the entry was refused (the editor stays open).
    bool EndEdit();
    void CancelEdit();
    bool IsEditing() const;
    QString EditText() const;
    void SetEditText(const QString& text);

    // Events of the spreadsheet interface.
    std::function<void(QString& editString, bool& cancel)> OnStartEdit;
    std::function<void(QString& editString, bool& cancel)> OnEndEdit;
    std::function<void()> OnSelChange;
    std::function<void(int row, int col)> OnDblClick;
    std::function<void(int& key)> OnKeyPress;
    // Shows the message of a refused entry; unset, the host's warning box shows it.
    std::function<void(const QString& message)> OnRefusal;
    // The user dragged a column or row border; the new size (1/256 character,
    // twips) is in the book already.
    std::function<void(int col, int width)> OnColumnResized;
    std::function<void(int row, int height)> OnRowResized;

    // The table view inside (for tests and for placing the control).
    QTableView* view() const;
    // The rectangle of a cell in the control's coordinates (empty when not shown).
    QRect cellRect(int row, int col) const;
    // Brings the view up to date with the book now (it follows by itself).
    void sync();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
    std::unique_ptr<Workbook> ownBook_;
    Workbook* book_;

    void syncLayout();
    void syncSelectionToView();
    void syncSettings();
    void syncTabs();
    void onViewSelectionChanged();
    void openEditor(const QString& text, bool arrowsExit);
    void closeEditor();
    void showRefusal(const QString& message);
    void moveActive(int dRow, int dCol);
    bool handleViewKey(class QKeyEvent* e);
    void handleDoubleClick(int row, int col);
    void deleteSelection();
    void updateEditBar();
};

} // namespace sds
