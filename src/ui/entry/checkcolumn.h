#pragma once
// The columns of the ledger lists: the check column, whose check state (0
// unticked, 1 ticked, 2 partly ticked) is drawn as one of three pictures, the
// same pictures standing for the column's title, the select-all switch; and
// the columns of fields, amounts right-aligned with their decimals.
#include "ui/base/datagrid.h"

#include <QPixmap>
#include <QStyledItemDelegate>

namespace sds {

// A column of `field`; `decimals` 0 or more makes it an amount.
TGridColumn EntryColumn(const char* field, const QString& title, int width, int decimals = -1);

// The picture of a check state (anything but 1 and 2 draws unticked).
QPixmap CheckPicture(int state);

class TCheckColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace sds
