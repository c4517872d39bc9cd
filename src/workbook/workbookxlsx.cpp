// WriteXlsx: the workbook as an Office Open XML file through libxlsxwriter.
// Formulas keep their text and carry the value the book computed, so that a
// reader that does not recalculate still shows the figures. libxlsxwriter
// writes to a path of its own: it writes a temporary file beside the target,
// which is renamed over the target once complete.
#include "workbook/pagesetup.h"
#include "workbook/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <xlsxwriter.h>

namespace sds {

namespace {

lxw_color_t rgb(BgrColor c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

uint8_t lineStyle(LineStyle s)
{
    switch (s) {
    case LineStyle::None: return LXW_BORDER_NONE;
    case LineStyle::Thin: return LXW_BORDER_THIN;
    case LineStyle::Medium: return LXW_BORDER_MEDIUM;
    case LineStyle::Dashed: return LXW_BORDER_DASHED;
    case LineStyle::Dotted: return LXW_BORDER_DOTTED;
    case LineStyle::Thick: return LXW_BORDER_THICK;
    case LineStyle::Double: return LXW_BORDER_DOUBLE;
    case LineStyle::Hair: return LXW_BORDER_HAIR;
    }
    return LXW_BORDER_NONE;
}

void applyFormat(lxw_format* x, const CellFormat& f)
{
    if (!f.numberFormat.isEmpty() && f.numberFormat.compare(QLatin1String("General"), Qt::CaseInsensitive) != 0)
        format_set_num_format(x, f.numberFormat.toUtf8().constData());
    if (f.bold)
        format_set_bold(x);
    if (f.pattern == kPatternSolid) {
        format_set_pattern(x, LXW_PATTERN_SOLID);
        format_set_bg_color(x, rgb(f.patternFg));
    }
    switch (f.hAlign) {
    case HAlign::General: break;
    case HAlign::Left: format_set_align(x, LXW_ALIGN_LEFT); break;
    case HAlign::Center: format_set_align(x, LXW_ALIGN_CENTER); break;
    case HAlign::Right: format_set_align(x, LXW_ALIGN_RIGHT); break;
    case HAlign::Fill: format_set_align(x, LXW_ALIGN_FILL); break;
    case HAlign::Justify: format_set_align(x, LXW_ALIGN_JUSTIFY); break;
    }
    switch (f.vAlign) {
    case VAlign::Top: format_set_align(x, LXW_ALIGN_VERTICAL_TOP); break;
    case VAlign::Center: format_set_align(x, LXW_ALIGN_VERTICAL_CENTER); break;
    case VAlign::Bottom: break;
    }
    if (f.wordWrap)
        format_set_text_wrap(x);
    if (!f.locked)
        format_set_unlocked(x);
    if (f.hidden)
        format_set_hidden(x);
    const struct {
        const Border& b;
        void (*style)(lxw_format*, uint8_t);
        void (*color)(lxw_format*, lxw_color_t);
    } edges[] = {{f.left, format_set_left, format_set_left_color},
                 {f.top, format_set_top, format_set_top_color},
                 {f.right, format_set_right, format_set_right_color},
                 {f.bottom, format_set_bottom, format_set_bottom_color}};
    for (const auto& e : edges)
        if (e.b.isSet()) {
            e.style(x, lineStyle(e.b.style));
            if (e.b.color != 0)
                e.color(x, rgb(e.b.color));
        }
}

// A sheet name Excel accepts: at most 31 characters, none of []:*?/\ .
QString sheetName(QString name, int sheet)
{
    static const QString bad = QStringLiteral("[]:*?/\\");
    for (QChar& c : name)
        if (bad.contains(c))
            c = QLatin1Char('_');
    name = name.left(31).trimmed();
    return name.isEmpty() ? QStringLiteral("Sheet%1").arg(sheet) : name;
}

QByteArray utf8(const QString& s) { return s.toUtf8(); }

} // namespace

void Workbook::WriteXlsx(const QString& path) const
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        throw SheetError(QStringLiteral("cannot create the folder of %1").arg(path));
    const QString tmp = target.absoluteFilePath() +
                        QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    lxw_workbook* wb = workbook_new(QFile::encodeName(tmp).constData());
    if (!wb)
        throw SheetError(QStringLiteral("cannot create %1").arg(path));

    QHash<int, lxw_format*> formats; // by the book's format index
    auto formatOf = [&](int index) -> lxw_format* {
        if (index == 0)
            return nullptr;
        auto it = formats.constFind(index);
        if (it != formats.cend())
            return *it;
        lxw_format* x = workbook_add_format(wb);
        applyFormat(x, formats_[index]);
        formats.insert(index, x);
        return x;
    };

    QStringList used;
    for (int s = 1; s <= sheets_.size(); ++s) {
        const SheetData& sd = sheets_[s - 1];
        QString name = sheetName(sd.name, s);
        while (used.contains(name, Qt::CaseInsensitive))
            name = QStringLiteral("Sheet%1").arg(s + used.size());
        used << name;
        lxw_worksheet* ws = workbook_add_worksheet(wb, utf8(name).constData());
        if (!ws) {
            workbook_close(wb);
            QFile::remove(tmp);
            throw SheetError(QStringLiteral("sheet %1 cannot be written to %2").arg(s).arg(path));
        }
        if (s == current_)
            worksheet_activate(ws);

        const SheetLayout layout = Layout(s);
        worksheet_set_paper(ws, 9); // A4
        if (PrintsLandscape(layout))
            worksheet_set_landscape(ws);
        worksheet_fit_to_pages(ws, 1, 0);
        if (sd.titleRow1 > 0)
            worksheet_repeat_rows(ws, lxw_row_t(sd.titleRow1 - 1), lxw_row_t(sd.titleRow2 - 1));

        if (sd.defRowHeight != kDefaultRowHeight)
            worksheet_set_default_row(ws, RowHeightPoints(sd.defRowHeight), LXW_FALSE);
        for (int c = 1; c <= sd.maxCol; ++c) {
            const bool own = sd.colWidths.contains(c) || sd.defColWidth != kDefaultColWidth;
            const bool hidden = sd.hiddenCols.contains(c);
            if (!own && !hidden)
                continue;
            lxw_row_col_options opt{};
            opt.hidden = hidden ? 1 : 0;
            // libxlsxwriter adds the cell padding of 5 pixels (5/7 of a
            // character) that the reader counts in the width.
            const double chars = sd.colWidths.value(c, sd.defColWidth) / 256.0;
            worksheet_set_column_opt(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), std::max(0.0, chars - 5.0 / 7.0), nullptr, &opt);
        }
        for (int r = 1; r <= sd.maxRow; ++r) {
            const bool own = sd.rowHeights.contains(r);
            const bool hidden = sd.hiddenRows.contains(r);
            if (!own && !hidden)
                continue;
            lxw_row_col_options opt{};
            opt.hidden = hidden ? 1 : 0;
            worksheet_set_row_opt(ws, lxw_row_t(r - 1), RowHeightPoints(sd.rowHeights.value(r, sd.defRowHeight)), nullptr,
                                  &opt);
        }
        // Merges first: libxlsxwriter writes blanks into the range, which the
        // cells below then replace with their own contents and formats.
        for (const RangeRef& m : sd.merges) {
            auto it = sd.cells.constFind(key(m.row1, m.col1));
            worksheet_merge_range(ws, lxw_row_t(m.row1 - 1), lxw_col_t(m.col1 - 1), lxw_row_t(m.row2 - 1),
                                  lxw_col_t(m.col2 - 1), "", formatOf(it == sd.cells.cend() ? 0 : it->format));
        }
        QVector<quint64> keys = sd.cells.keys().toVector();
        std::sort(keys.begin(), keys.end());
        for (quint64 k : keys) {
            const int r = int(k >> 32), c = int(k & 0xffffffff);
            if (r > sd.maxRow || c > sd.maxCol)
                continue;
            const Cell& cell = sd.cells[k];
            lxw_format* fmt = formatOf(cell.format);
            const lxw_row_t row = lxw_row_t(r - 1);
            const lxw_col_t col = lxw_col_t(c - 1);
            switch (cell.kind) {
            case CellKind::Empty: worksheet_write_blank(ws, row, col, fmt); break;
            case CellKind::Number: worksheet_write_number(ws, row, col, cell.number, fmt); break;
            case CellKind::Text: worksheet_write_string(ws, row, col, utf8(cell.text).constData(), fmt); break;
            case CellKind::Formula: {
                const QByteArray formula = utf8(QLatin1Char('=') + cell.text);
                const FormulaValue v = ValueSRC(s, r, c);
                if (v.kind == FormulaValue::Kind::Number)
                    worksheet_write_formula_num(ws, row, col, formula.constData(), fmt, v.number);
                else if (v.kind == FormulaValue::Kind::Text)
                    worksheet_write_formula_str(ws, row, col, formula.constData(), fmt, utf8(v.text).constData());
                else
                    worksheet_write_formula(ws, row, col, formula.constData(), fmt);
                break;
            }
            }
        }
    }
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(tmp);
        throw SheetError(QStringLiteral("cannot write %1: %2").arg(path, QString::fromUtf8(lxw_strerror(err))));
    }
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(tmp);
        throw SheetError(QStringLiteral("cannot replace %1").arg(path));
    }
}

} // namespace sds
