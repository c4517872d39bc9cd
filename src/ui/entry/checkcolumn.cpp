/*
 * Builds column descriptions for the entry grids and draws their check column. CheckPicture maps a
 * check state to one of three pictures drawn by the application style, and TCheckColumnDelegate
 * paints those pictures in the cells; the same pictures serve as column titles.
 */
#include "ui/entry/checkcolumn.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace sds {

TGridColumn EntryColumn(const char* field, const QString& title, int width, int decimals)
{
    TGridColumn c;
    c.FieldName = QString::fromLatin1(field);
    c.Title = title;
    c.Width = width;
    c.Decimals = decimals;
    // Only amounts are right-aligned; text columns keep the default alignment.
    if (decimals >= 0)
        c.Alignment = Qt::AlignRight;
    return c;
}

QPixmap CheckPicture(int state)
{
    // Drawn once per state by the style, as the grids' check boxes.
    static QPixmap pictures[3];
    // Any other state, such as -1 or 5, falls back to the unticked picture.
    const int s = state == 1 || state == 2 ? state : 0;
    // Each picture is drawn on first use and kept for the life of the process, so a later style
    // change does not redraw it.
    if (pictures[s].isNull()) {
        QStyle* style = QApplication::style();
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight);
        QPixmap pic(w, h);
        pic.fill(Qt::transparent);
        QPainter p(&pic);
        QStyleOptionButton opt;
        opt.rect = QRect(0, 0, w, h);
        opt.state = QStyle::State_Enabled | (s == 1 ? QStyle::State_On : s == 2 ? QStyle::State_NoChange : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p);
        p.end();
        pictures[s] = pic;
    }
    return pictures[s];
}

void TCheckColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The cell's own text is cleared so that only the background and the selection are drawn under
    // the picture.
    opt.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QPixmap pic = CheckPicture(index.data(Qt::EditRole).toInt());
    // Centred: a 13 by 13 picture in a cell whose centre is (50, 12) is drawn from (44, 6).
    const QRect r(option.rect.center() - QPoint(pic.width() / 2, pic.height() / 2), pic.size());
    painter->drawPixmap(r, pic);
}

} // namespace sds
