#pragma once
// The check column of the ledger lists: the check state (0 unticked, 1
// ticked, 2 partly ticked) drawn as one of three pictures, and the same
// pictures for the column's title, the select-all switch.
#include <QPixmap>
#include <QStyledItemDelegate>

namespace sds {

// The picture of a check state (anything but 1 and 2 draws unticked).
QPixmap CheckPicture(int state);

class TCheckColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace sds
