#include "workbook/cellref.h"

#include <algorithm>

namespace sds {

RangeRef RangeRef::normalised() const
{
    return {std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
}

QString ColumnName(int col)
{
    QString s;
    while (col > 0) {
        const int m = (col - 1) % 26;
        s.prepend(QChar(u'A' + m));
        col = (col - 1) / 26;
    }
    return s;
}

int ColumnNumber(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int n = 0;
    for (QChar c : letters) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return 0;
        n = n * 26 + (u - u'A' + 1);
    }
    return n <= kMaxSheetCols ? n : 0;
}

std::optional<CellRef> ParseCellRef(QStringView text)
{
    QStringView t = text.trimmed();
    int i = 0;
    if (i < t.size() && t[i] == u'$')
        ++i;
    const int letters = i;
    while (i < t.size() && t[i].isLetter() && t[i].unicode() < 128)
        ++i;
    const int col = ColumnNumber(t.mid(letters, i - letters));
    if (col == 0)
        return std::nullopt;
    if (i < t.size() && t[i] == u'$')
        ++i;
    const int digits = i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    if (i != t.size() || i == digits || i - digits > 6)
        return std::nullopt;
    const int row = t.mid(digits).toInt();
    if (row < 1 || row > kMaxSheetRows)
        return std::nullopt;
    return CellRef{row, col};
}

std::optional<RangeRef> ParseRangeRef(QStringView text)
{
    const QStringView t = text.trimmed();
    const qsizetype colon = t.indexOf(u':');
    if (colon < 0) {
        const auto c = ParseCellRef(t);
        if (!c)
            return std::nullopt;
        return RangeRef::cell(c->row, c->col);
    }
    const auto a = ParseCellRef(t.left(colon));
    const auto b = ParseCellRef(t.mid(colon + 1));
    if (!a || !b)
        return std::nullopt;
    return RangeRef{a->row, a->col, b->row, b->col}.normalised();
}

std::optional<QVector<RangeRef>> ParseRangeList(QStringView text)
{
    QVector<RangeRef> out;
    for (QStringView part : text.split(u',')) {
        const auto r = ParseRangeRef(part);
        if (!r)
            return std::nullopt;
        out << *r;
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

QString CellRefText(int row, int col, bool absolute)
{
    const QString d = absolute ? QStringLiteral("$") : QString();
    return d + ColumnName(col) + d + QString::number(row);
}

QString RangeRefText(const RangeRef& range, bool absolute)
{
    if (range.isSingleCell())
        return CellRefText(range.row1, range.col1, absolute);
    return CellRefText(range.row1, range.col1, absolute) + QLatin1Char(':') +
           CellRefText(range.row2, range.col2, absolute);
}

} // namespace sds
