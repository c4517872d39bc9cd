// ReadEx: a workbook file (xlsx or ods) read through liborcus's import
// interfaces into the workbook model: sheets, texts, numbers, formulas,
// number formats, bold, solid fills, borders, alignment, protection, merged
// ranges, column widths, row heights, hidden rows and columns.
#include "workbook/workbook.h"

#include "workbook/formulas.h"

#include <orcus/format_detection.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace sds {

namespace {

namespace ss = orcus::spreadsheet;

// Packs three 8-bit channels with red in the low byte and blue in bits 16–23. For example, r=0x12,
// g=0x34, b=0x56 gives 0x563412. Callers drop the alpha channel before calling.
BgrColor bgr(ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b)
{
    return BgrColor(r) | (BgrColor(g) << 8) | (BgrColor(b) << 16);
}

// Uses the view's explicit size, so the text need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The number formats every xlsx file knows by number.
QString builtinNumberFormat(size_t id)
{
    // Any id not listed here (5–8, 11–36, 41–48, above 49) falls back to "General". Ids 37/38 and
    // 39/40 map to the same codes.
    static const QHash<int, QString> k{
        {0, QStringLiteral("General")},         {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},            {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},          {37, QStringLiteral("#,##0;(#,##0)")},
        {38, QStringLiteral("#,##0;(#,##0)")},  {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;(#,##0.00)")}, {49, QStringLiteral("@")},
    };
    return k.value(int(id), QStringLiteral("General"));
}

// Folds orcus's border styles into the workbook's smaller set. The medium dash variants become
// Medium, the thin dash variants become Dashed, and both double kinds become Double. none and
// unknown give None. Every style not named here, such as plain thin, falls to Thin.
LineStyle lineStyle(ss::border_style_t s)
{
    switch (s) {
    case ss::border_style_t::none:
    case ss::border_style_t::unknown: return LineStyle::None;
    case ss::border_style_t::medium:
    case ss::border_style_t::medium_dashed:
    case ss::border_style_t::medium_dash_dot:
    case ss::border_style_t::medium_dash_dot_dot: return LineStyle::Medium;
    case ss::border_style_t::thick: return LineStyle::Thick;
    case ss::border_style_t::dashed:
    case ss::border_style_t::dash_dot:
    case ss::border_style_t::dash_dot_dot:
    case ss::border_style_t::fine_dashed:
    case ss::border_style_t::slant_dash_dot: return LineStyle::Dashed;
    case ss::border_style_t::dotted: return LineStyle::Dotted;
    case ss::border_style_t::hair: return LineStyle::Hair;
    case ss::border_style_t::double_border:
    case ss::border_style_t::double_thin: return LineStyle::Double;
    default: return LineStyle::Thin;
    }
}

// Builds the style tables that orcus reports. For each kind (font, fill, border, protection,
// number format, cell xf), setter calls fill a cur* scratch value. The matching commit_* then
// appends it to its vector, resets the scratch and returns the new position. The indices later
// passed to set_xf_* and to SheetReader::set_format are these positions in commit order. format()
// turns a cell xf position into a CellFormat by looking up each referenced table.
struct Styles : ss::iface::import_styles {
    struct Fill {
        // Decided only at commit_fill from curPattern. fg stays white when no colour was given.
        bool solid = false;
        BgrColor fg = 0xFFFFFF;
    };
    struct Borders {
        Border left, top, right, bottom;
    };
    struct Protection {
        // Defaults used when a protection is committed without the matching setter calls.
        bool locked = true;
        bool hidden = false;
    };
    struct Xf {
        // Positions in fonts, fills, borders, protections and the number format tables. Each stays
        // 0 when the file never sets it.
        size_t font = 0, fill = 0, border = 0, protection = 0, numberFormat = 0;
        // Needed because position 0 is a real protection entry. Without this flag, every xf that
        // names no protection would take entry 0.
        bool hasProtection = false;
        HAlign h = HAlign::General;
        VAlign v = VAlign::Bottom;
    };

    // One entry per committed font, true when bold. Boldness is the only font property kept.
    std::vector<bool> fonts; // bold
    bool curBold = false;
    std::vector<Fill> fills;
    Fill curFill;
    // Kept apart from curFill so that commit_fill judges the pattern after all setters have run,
    // whatever order they came in.
    ss::fill_pattern_t curPattern = ss::fill_pattern_t::none;
    std::vector<Borders> borders;
    Borders curBorders;
    std::vector<Protection> protections;
    Protection curProtection;
    // Codes keyed by the file's own format identifier. Only formats committed with an identifier
    // land here.
    std::map<size_t, QString> numberFormatsById;
    // Every committed code in commit order. Used only when the file gave no identifiers at all.
    std::vector<QString> numberFormats;
    // SIZE_MAX marks that the format being built has no identifier.
    size_t curNfId = SIZE_MAX;
    QString curNfCode;
    std::vector<Xf> cellXfs;
    Xf curXf;

    // font
    void set_font_count(size_t) override {}
    void set_font_bold(bool b) override { curBold = b; }
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    // The returned position is what set_xf_font refers to. Resetting curBold makes the next font
    // start non-bold.
    size_t commit_font() override
    {
        fonts.push_back(curBold);
        curBold = false;
        return fonts.size() - 1;
    }
    // fill
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t fp) override { curPattern = fp; }
    // The first argument (alpha) is ignored.
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override
    {
        curFill.fg = bgr(r, g, b);
    }
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    size_t commit_fill() override
    {
        // Only a solid pattern marks the fill solid. Patterned fills keep their colour, but
        // format() ignores them.
        curFill.solid = curPattern == ss::fill_pattern_t::solid;
        fills.push_back(curFill);
        curFill = Fill();
        curPattern = ss::fill_pattern_t::none;
        return fills.size() - 1;
    }
    // border
    void set_border_count(size_t) override {}
    // Returns the side of curBorders that a direction names. Diagonals and other directions give
    // nullptr, and callers skip them.
    Border* edge(ss::border_direction_t dir)
    {
        switch (dir) {
        case ss::border_direction_t::left: return &curBorders.left;
        case ss::border_direction_t::top: return &curBorders.top;
        case ss::border_direction_t::right: return &curBorders.right;
        case ss::border_direction_t::bottom: return &curBorders.bottom;
        default: return nullptr;
        }
    }
    void set_border_style(ss::border_direction_t dir, ss::border_style_t style) override
    {
        if (Border* b = edge(dir))
            b->style = lineStyle(style);
    }
    void set_border_color(ss::border_direction_t dir, ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                          ss::color_elem_t b) override
    {
        if (Border* e = edge(dir))
            e->color = bgr(r, g, b);
    }
    // The edge is set to Thin only while isSet() reports it unset, so a style already given by
    // set_border_style is kept. A width of 0 changes nothing.
    void set_border_width(ss::border_direction_t dir, double width, orcus::length_unit_t) override
    {
        // ods gives widths instead of styles: any width is at least thin.
        if (Border* e = edge(dir); e && width > 0 && !e->isSet())
            e->style = LineStyle::Thin;
    }
    // Resetting curBorders keeps one border's edges from leaking into the next.
    size_t commit_border() override
    {
        borders.push_back(curBorders);
        curBorders = Borders();
        return borders.size() - 1;
    }
    // protection
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool b) override { curProtection.locked = b; }
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool b) override { curProtection.hidden = b; }
    // The returned position is what set_xf_protection later passes in.
    size_t commit_cell_protection() override
    {
        protections.push_back(curProtection);
        curProtection = Protection();
        return protections.size() - 1;
    }
    // number formats
    void set_number_format_count(size_t) override {}
    void set_number_format_identifier(size_t id) override { curNfId = id; }
    void set_number_format_code(std::string_view s) override { curNfCode = qs(s); }
    // Files the code under its identifier when one was set, and also appends it to numberFormats
    // in every case. Both pieces of scratch state are reset, so a following format without an
    // identifier is not filed under the previous one.
    size_t commit_number_format() override
    {
        if (curNfId != SIZE_MAX)
            numberFormatsById[curNfId] = curNfCode;
        numberFormats.push_back(curNfCode);
        curNfId = SIZE_MAX;
        curNfCode.clear();
        return numberFormats.size() - 1;
    }
    // cell formats
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t i) override { curXf.font = i; }
    void set_xf_fill(size_t i) override { curXf.fill = i; }
    void set_xf_border(size_t i) override { curXf.border = i; }
    // Also records that this xf names a protection at all; see hasProtection.
    void set_xf_protection(size_t i) override
    {
        curXf.protection = i;
        curXf.hasProtection = true;
    }
    void set_xf_number_format(size_t i) override { curXf.numberFormat = i; }
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    // justified and distributed both become Justify. Any value not listed, such as general,
    // becomes General.
    void set_xf_horizontal_alignment(ss::hor_alignment_t a) override
    {
        switch (a) {
        case ss::hor_alignment_t::left: curXf.h = HAlign::Left; break;
        case ss::hor_alignment_t::center: curXf.h = HAlign::Center; break;
        case ss::hor_alignment_t::right: curXf.h = HAlign::Right; break;
        case ss::hor_alignment_t::justified:
        case ss::hor_alignment_t::distributed: curXf.h = HAlign::Justify; break;
        case ss::hor_alignment_t::filled: curXf.h = HAlign::Fill; break;
        default: curXf.h = HAlign::General; break;
        }
    }
    // middle, justified and distributed all center. top stays Top, and every other value becomes
    // Bottom.
    void set_xf_vertical_alignment(ss::ver_alignment_t a) override
    {
        switch (a) {
        case ss::ver_alignment_t::top: curXf.v = VAlign::Top; break;
        case ss::ver_alignment_t::middle:
        case ss::ver_alignment_t::justified:
        case ss::ver_alignment_t::distributed: curXf.v = VAlign::Center; break;
        default: curXf.v = VAlign::Bottom; break;
        }
    }
    // This position is the xf number that the sheets pass to SheetReader::set_format.
    size_t commit_cell_xf() override
    {
        cellXfs.push_back(curXf);
        curXf = Xf();
        return cellXfs.size() - 1;
    }
    // Cell style xfs and dxfs are not kept. Resetting curXf stops their setter calls from carrying
    // into the next cell xf. The 0 returned is not a real position.
    size_t commit_cell_style_xf() override
    {
        curXf = Xf();
        return 0;
    }
    size_t commit_dxf() override
    {
        curXf = Xf();
        return 0;
    }
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    // Named cell styles are not kept.
    size_t commit_cell_style() override { return 0; }

    // Resolves a number format reference in three steps. First it is tried as a file identifier.
    // Only when the file gave no identifiers is it tried as a position in commit order. Otherwise
    // it is treated as a built-in xlsx id. For example, 164 registered with code "0.000" returns
    // "0.000", while an unregistered 4 returns "#,##0.00".
    QString numberFormatOf(size_t i) const
    {
        if (auto it = numberFormatsById.find(i); it != numberFormatsById.end())
            return it->second;
        if (numberFormatsById.empty() && i < numberFormats.size())
            return numberFormats[i];
        return builtinNumberFormat(i);
    }

    // The workbook format of cell format `xf`.
    CellFormat format(size_t xf) const
    {
        // Word wrap is set even for the default result below.
        CellFormat f;
        // orcus does not pass on word wrap; texts wrap in our grid rather
        // than being cut off.
        f.wordWrap = true;
        // An xf past the end of cellXfs, including any xf when the file has none, yields these
        // defaults.
        if (xf >= cellXfs.size())
            return f;
        const Xf& x = cellXfs[xf];
        if (x.font < fonts.size())
            f.bold = fonts[x.font];
        // A solid fill paints the foreground and background patterns in the same colour.
        if (x.fill < fills.size() && fills[x.fill].solid) {
            f.pattern = kPatternSolid;
            f.patternFg = f.patternBg = fills[x.fill].fg;
        }
        if (x.border < borders.size()) {
            f.left = borders[x.border].left;
            f.top = borders[x.border].top;
            f.right = borders[x.border].right;
            f.bottom = borders[x.border].bottom;
        }
        // Without a committed protection for this xf, the CellFormat keeps its own locked and
        // hidden defaults.
        if (x.hasProtection && x.protection < protections.size()) {
            f.locked = protections[x.protection].locked;
            f.hidden = protections[x.protection].hidden;
        }
        const QString nf = numberFormatOf(x.numberFormat);
        // The text format "@" and empty codes both become General.
        f.numberFormat = nf == QLatin1String("@") || nf.isEmpty() ? QStringLiteral("General") : nf;
        f.hAlign = x.h;
        f.vAlign = x.v;
        return f;
    }
};

// Collects the shared string table that sheet cells refer to by id. add() interns plain strings
// through index, so a repeated text returns the id it already has. append() always creates a new
// entry. Rich text arrives as segments: their formatting setters are ignored, and commit_segments
// joins the segment texts into one new entry.
struct SharedStrings : ss::iface::import_shared_strings {
    std::vector<QString> strings;
    QHash<QString, size_t> index;
    QString segments;

    size_t append(std::string_view s) override
    {
        strings.push_back(qs(s));
        // insert replaces an earlier mapping, so after two appends of the same text, add() returns
        // the later id.
        index.insert(strings.back(), strings.size() - 1);
        return strings.size() - 1;
    }
    size_t add(std::string_view s) override
    {
        const QString t = qs(s);
        if (auto it = index.constFind(t); it != index.cend())
            return *it;
        return append(s);
    }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { segments += qs(s); }
    // The joined text is not put in index, so a later add() of the same text gets a separate id.
    size_t commit_segments() override
    {
        strings.push_back(segments);
        segments.clear();
        return strings.size() - 1;
    }
};

// What is read for one sheet before it goes into the book.
struct SheetRead {
    // The cell content held until ReadEx copies it into the book. Members are listed in the order
    // that positional initialisers like {kind, number, text} rely on.
    struct Content {
        CellKind kind = CellKind::Empty;
        double number = 0;
        QString text;
        // fromRow 0 means the text was written for this cell itself. Otherwise ReadEx moves the
        // formula from (fromRow, fromCol) to this cell.
        int fromRow = 0, fromCol = 0; // a shared formula written for another cell
        bool openFormula = false;     // OpenDocument syntax
    };
    QString name;
    // QMap keeps the pairs ordered by row, then column.
    QMap<QPair<int, int>, Content> cells; // (row, col) from 1
    // The cell xf position for each cell that has its own format, keyed like cells.
    QMap<QPair<int, int>, size_t> xfs;
    // A format covering a rectangle. Ranges are applied before single-cell formats, so single
    // cells win.
    struct RangeXf {
        RangeRef range;
        size_t xf;
    };
    QVector<RangeXf> rangeXfs;
    // For example, a width of 10 characters is stored as 2560.
    QMap<int, int> colWidths; // 1/256 character
    QSet<int> hiddenCols;
    QMap<int, int> rowHeights; // twips
    QSet<int> hiddenRows;
    QVector<RangeRef> merges;
    // Both stay 0 when no print titles were found for the sheet.
    int titleRow1 = 0, titleRow2 = 0; // print titles
    // Shared formulas: index → (formula, row, col) of the cell that defines it.
    struct Shared {
        QString formula;
        int row = 0, col = 0;
    };
    // Filled by FormulaReader when a cell defines a shared formula; later cells with the same
    // index read it back.
    std::map<size_t, Shared> shared;
};

class FormulaReader;
class ArrayFormulaReader;

struct Factory;

// The rows printed at the top of every page ("_xlnm.Print_Titles",
// "'Sheet'!$4:$6"); other names are not kept. `sheetOf` finds the sheet a
// name of the whole book refers to.
class PrintTitles : public ss::iface::import_named_expression {
public:
    // The callback decides which sheet each named expression applies to.
    explicit PrintTitles(std::function<SheetRead*(const QString&)> sheetOf) : sheetOf_(std::move(sheetOf)) {}
    void set_base_position(const ss::src_address_t&) override {}
    // set_named_range forwards here, so names and ranges are handled alike. Only the latest name
    // and expression are held until commit.
    void set_named_expression(std::string_view name, std::string_view expression) override
    {
        name_ = qs(name);
        expression_ = qs(expression);
    }
    void set_named_range(std::string_view name, std::string_view range) override { set_named_expression(name, range); }
    // For example, "'Q''1'!$4:$6" is split at the last '!': "'Q''1'" is unquoted to "Q'1", and
    // "$4:$6" gives rows 4 and 6. A part without '!' has bang −1, so the sheet is empty and mid(0)
    // keeps the whole part. Column parts fail toInt and are skipped. A later part for the same
    // sheet overwrites an earlier one.
    void commit() override
    {
        if (name_.compare(QLatin1String("_xlnm.Print_Titles"), Qt::CaseInsensitive) == 0) {
            // Rows only ("$4:$6"); a part naming columns ("$A:$B") is ignored.
            for (const QString& part : expression_.split(QLatin1Char(','))) {
                const qsizetype bang = part.lastIndexOf(QLatin1Char('!'));
                // Testing bang > 0 also treats a part that starts with '!' as having no sheet.
                QString sheet = bang > 0 ? part.left(bang).trimmed() : QString();
                if (sheet.startsWith(QLatin1Char('\'')) && sheet.endsWith(QLatin1Char('\'')))
                    sheet = sheet.mid(1, sheet.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
                const QStringList rows = part.mid(bang + 1).remove(QLatin1Char('$')).split(QLatin1Char(':'));
                bool ok1 = false, ok2 = false;
                const int r1 = rows.value(0).toInt(&ok1), r2 = rows.value(1).toInt(&ok2);
                // Inside a sheet the callback ignores the name and returns that sheet. At book
                // level, an unknown or empty name yields nullptr and the part is dropped.
                if (SheetRead* s = sheetOf_(sheet); s && ok1 && ok2 && r1 >= 1 && r2 >= r1) {
                    s->titleRow1 = r1;
                    s->titleRow2 = r2;
                }
            }
        }
        name_.clear();
        expression_.clear();
    }

private:
    std::function<SheetRead*(const QString&)> sheetOf_;
    QString name_;
    QString expression_;
};

// Receives column widths, row heights, hidden flags and merges for one sheet. It converts them to
// 1-based positions and the workbook's units inside the same SheetRead.
class SheetProps : public ss::iface::import_sheet_properties {
public:
    explicit SheetProps(SheetRead& s) : s_(s) {}
    // Converts to characters at 96 pixels per inch and 7 pixels per character, then to 1/256
    // units. For example, 72 points is 96 pixels, which is 13.714 characters, stored as 3511.
    // xlsx_column_digit and unknown units are taken as characters already.
    void set_column_width(ss::col_t col, double width, orcus::length_unit_t unit) override
    {
        double chars = width;
        switch (unit) {
        case orcus::length_unit_t::xlsx_column_digit: break;
        case orcus::length_unit_t::point: chars = width * 96.0 / 72.0 / 7.0; break;
        case orcus::length_unit_t::inch: chars = width * 96.0 / 7.0; break;
        case orcus::length_unit_t::centimeter: chars = width / 2.54 * 96.0 / 7.0; break;
        case orcus::length_unit_t::millimeter: chars = width / 25.4 * 96.0 / 7.0; break;
        case orcus::length_unit_t::twip: chars = width / 15.0 / 7.0; break;
        case orcus::length_unit_t::pixel: chars = width / 7.0; break;
        default: break;
        }
        // Columns outside the sheet limits are dropped.
        if (col >= 0 && col < kMaxSheetCols)
            s_.colWidths[col + 1] = int(std::lround(chars * 256));
    }
    void set_column_hidden(ss::col_t col, bool hidden) override
    {
        if (hidden && col >= 0 && col < kMaxSheetCols)
            s_.hiddenCols.insert(col + 1);
    }
    // Converts to twips at 20 per point, 1440 per inch and 15 per pixel. For example, 15 points
    // becomes 300. twip and unknown units are kept as given.
    void set_row_height(ss::row_t row, double height, orcus::length_unit_t unit) override
    {
        double twips = height;
        switch (unit) {
        case orcus::length_unit_t::point: twips = height * 20; break;
        case orcus::length_unit_t::inch: twips = height * 1440; break;
        case orcus::length_unit_t::centimeter: twips = height / 2.54 * 1440; break;
        case orcus::length_unit_t::millimeter: twips = height / 25.4 * 1440; break;
        case orcus::length_unit_t::pixel: twips = height * 15; break;
        default: break;
        }
        if (row >= 0 && row < kMaxSheetRows)
            s_.rowHeights[row + 1] = int(std::lround(twips));
    }
    void set_row_hidden(ss::row_t row, bool hidden) override
    {
        if (hidden && row >= 0 && row < kMaxSheetRows)
            s_.hiddenRows.insert(row + 1);
    }
    void set_merge_cell_range(const ss::range_t& r) override
    {
        // Merges get no bounds check here. ReadEx later clamps the sheet extent they widen.
        s_.merges << RangeRef{r.first.row + 1, r.first.column + 1, r.last.row + 1, r.last.column + 1}.normalised();
    }

private:
    SheetRead& s_;
};

// Takes one formula cell per cycle: set_position, set_formula, an optional
// set_shared_formula_index, then commit. Cached results are ignored, so only the formula text is
// stored.
class FormulaReader : public ss::iface::import_formula {
public:
    explicit FormulaReader(SheetRead& s) : s_(s) {}
    void set_position(ss::row_t row, ss::col_t col) override
    {
        row_ = row + 1;
        col_ = col + 1;
    }
    void set_formula(ss::formula_grammar_t grammar, std::string_view formula) override
    {
        grammar_ = grammar;
        formula_ = qs(formula);
    }
    void set_shared_formula_index(size_t index) override { shared_ = index; }
    void set_result_string(std::string_view) override {}
    void set_result_value(double) override {}
    void set_result_bool(bool) override {}
    void set_result_empty() override {}
    // A cell with text and a shared index defines that shared formula. A later cell with the same
    // index and no text copies its text and origin. For example, B2 defines "A1*2" as index 0;
    // then B3 with index 0 and empty text stores "A1*2" with fromRow 2 and fromCol 2. An unknown
    // index leaves the text empty, and such a cell is not stored.
    void commit() override
    {
        // Positional initialisation: kind, number, then text.
        SheetRead::Content c{CellKind::Formula, 0, formula_};
        if (shared_ != SIZE_MAX) {
            if (!formula_.isEmpty()) {
                s_.shared[shared_] = {formula_, row_, col_};
            } else if (auto it = s_.shared.find(shared_); it != s_.shared.end()) {
                c.text = it->second.formula;
                c.fromRow = it->second.row;
                c.fromCol = it->second.col;
            }
        }
        // The grammar is recorded so ReadEx converts OpenDocument formulas before use.
        c.openFormula = grammar_ == ss::formula_grammar_t::ods;
        if (!c.text.isEmpty() && row_ >= 1 && col_ >= 1)
            s_.cells[{row_, col_}] = c;
        // Resets all per-formula state so that the index or grammar of one formula cannot carry
        // into the next.
        formula_.clear();
        shared_ = SIZE_MAX;
        grammar_ = ss::formula_grammar_t::xlsx;
    }

private:
    SheetRead& s_;
    int row_ = 0, col_ = 0;
    QString formula_;
    size_t shared_ = SIZE_MAX;
    ss::formula_grammar_t grammar_ = ss::formula_grammar_t::xlsx;
};

// Stores an array formula only at the top-left cell of its range. The other cells of the range get
// nothing from this reader.
class ArrayFormulaReader : public ss::iface::import_array_formula {
public:
    explicit ArrayFormulaReader(SheetRead& s) : s_(s) {}
    void set_range(const ss::range_t& r) override
    {
        row_ = r.first.row + 1;
        col_ = r.first.column + 1;
    }
    void set_formula(ss::formula_grammar_t, std::string_view formula) override { formula_ = qs(formula); }
    void set_result_string(ss::row_t, ss::col_t, std::string_view) override {}
    void set_result_value(ss::row_t, ss::col_t, double) override {}
    void set_result_bool(ss::row_t, ss::col_t, bool) override {}
    void set_result_empty(ss::row_t, ss::col_t) override {}
    // Results are ignored here too, so only the formula text reaches the cell.
    void commit() override
    {
        if (!formula_.isEmpty() && row_ >= 1 && col_ >= 1)
            s_.cells[{row_, col_}] = {CellKind::Formula, 0, formula_};
        formula_.clear();
    }

private:
    SheetRead& s_;
    int row_ = 0, col_ = 0;
    QString formula_;
};

// Receives one sheet's cell callbacks and hands out the property, name, formula and array-formula
// readers. All of them write into the same SheetRead. Every content setter goes through put, which
// applies the sheet limits.
class SheetReader : public ss::iface::import_sheet {
public:
    // The sheet-level PrintTitles resolves every name to this sheet. The lambda captures this and
    // reads s_ only when called.
    SheetReader(SheetRead& s, SharedStrings& strings)
        : s_(s), strings_(strings), props_(s), formula_(s), array_(s), titles_([this](const QString&) { return &s_; })
    {
    }
    ss::iface::import_sheet_properties* get_sheet_properties() override { return &props_; }
    ss::iface::import_named_expression* get_named_expression() override { return &titles_; }
    ss::iface::import_formula* get_formula() override { return &formula_; }
    ss::iface::import_array_formula* get_array_formula() override { return &array_; }

    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        const QString t = qs(s);
        bool ok = false;
        const double v = t.toDouble(&ok);
        put(row, col, ok ? SheetRead::Content{CellKind::Number, v, {}} : SheetRead::Content{CellKind::Text, 0, t});
    }
    // A string id outside the table is ignored, and the cell keeps whatever it held.
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t i) override
    {
        if (i < strings_.strings.size())
            put(row, col, {CellKind::Text, 0, strings_.strings[i]});
    }
    void set_value(ss::row_t row, ss::col_t col, double v) override { put(row, col, {CellKind::Number, v, {}}); }
    // Booleans are stored as the numbers 1 and 0.
    void set_bool(ss::row_t row, ss::col_t col, bool v) override { put(row, col, {CellKind::Number, v ? 1.0 : 0.0, {}}); }
    void set_date_time(ss::row_t row, ss::col_t col, int y, int mo, int d, int h, int mi, double sec) override
    {
        // The serial number of the 1900 date system.
        const qint64 days = QDate(1899, 12, 30).daysTo(QDate(y, mo, d));
        // The time of day is added as a fraction of a day. For example, 12:00:00 adds 43200/86400
        // = 0.5.
        put(row, col, {CellKind::Number, double(days) + (h * 3600 + mi * 60 + sec) / 86400.0, {}});
    }
    // Formats outside the sheet limits are dropped.
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override
    {
        if (row >= 0 && col >= 0 && row < kMaxSheetRows && col < kMaxSheetCols)
            s_.xfs[{row + 1, col + 1}] = xf;
    }
    // Range formats are kept unclipped here. ReadEx limits them to the sheet's used extent.
    void set_format(ss::row_t r1, ss::col_t c1, ss::row_t r2, ss::col_t c2, size_t xf) override
    {
        s_.rangeXfs.push_back({RangeRef{r1 + 1, c1 + 1, r2 + 1, c2 + 1}.normalised(), xf});
    }
    // Copies the content already stored at (row, col) into the n rows below. If that cell has no
    // content yet, nothing happens, so it must be set first. put drops copies that fall past the
    // last row.
    void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t n) override
    {
        auto it = s_.cells.constFind({row + 1, col + 1});
        if (it == s_.cells.cend())
            return;
        const SheetRead::Content c = *it;
        for (ss::row_t i = 1; i <= n; ++i)
            put(row + i, col, c);
    }
    // Reports the workbook's own limits to orcus as the sheet size.
    ss::range_size_t get_sheet_size() const override { return {kMaxSheetRows, kMaxSheetCols}; }

private:
    // The single gate for cell content. It turns 0-based positions into 1-based keys and drops
    // anything outside the limits. Later content for a cell replaces earlier content.
    void put(ss::row_t row, ss::col_t col, const SheetRead::Content& c)
    {
        if (row >= 0 && col >= 0 && row < kMaxSheetRows && col < kMaxSheetCols)
            s_.cells[{row + 1, col + 1}] = c;
    }

    SheetRead& s_;
    SharedStrings& strings_;
    SheetProps props_;
    FormulaReader formula_;
    ArrayFormulaReader array_;
    PrintTitles titles_;
};

// A1 addresses and ranges in the files' own text (0-based for orcus).
class References : public ss::iface::import_reference_resolver {
public:
    // The sheet index is always 0. An address ParseCellRef rejects raises std::invalid_argument,
    // which ReadEx turns into a SheetError.
    ss::src_address_t resolve_address(std::string_view address) override
    {
        const auto c = ParseCellRef(qs(address));
        if (!c)
            throw std::invalid_argument("not a cell address: " + std::string(address));
        return {0, c->row - 1, c->col - 1};
    }
    // Drops any sheet prefix up to the last '!'. Two parts that both give nonzero column numbers
    // mean whole columns over every row. Two integers mean whole rows over every column. Anything
    // else goes to ParseRangeRef and throws if that fails. Results are 0-based.
    ss::src_range_t resolve_range(std::string_view range) override
    {
        QString t = qs(range);
        if (const qsizetype bang = t.lastIndexOf(QLatin1Char('!')); bang >= 0)
            t = t.mid(bang + 1);
        // Whole columns ("A:C") or whole rows ("2:4").
        const QStringList parts = t.split(QLatin1Char(':'));
        if (parts.size() == 2) {
            const int c1 = ColumnNumber(QString(parts[0]).remove(QLatin1Char('$'))),
                      c2 = ColumnNumber(QString(parts[1]).remove(QLatin1Char('$')));
            if (c1 && c2)
                return {{0, 0, c1 - 1}, {0, kMaxSheetRows - 1, c2 - 1}};
            bool ok1 = false, ok2 = false;
            const int r1 = QString(parts[0]).remove(QLatin1Char('$')).toInt(&ok1),
                      r2 = QString(parts[1]).remove(QLatin1Char('$')).toInt(&ok2);
            if (ok1 && ok2)
                return {{0, r1 - 1, 0}, {0, r2 - 1, kMaxSheetCols - 1}};
        }
        const auto r = ParseRangeRef(t);
        if (!r)
            throw std::invalid_argument("not a cell range: " + std::string(range));
        return {{0, r->row1 - 1, r->col1 - 1}, {0, r->row2 - 1, r->col2 - 1}};
    }
};

// The root interface orcus calls. It owns the style, string and reference handlers and one
// SheetRead plus SheetReader per appended sheet. sheets[i] and readers[i] always share an index.
// Book-level named expressions find their sheet by exact name.
struct Factory : ss::iface::import_factory {
    References references;
    Styles styles;
    SharedStrings strings;
    std::vector<std::unique_ptr<SheetRead>> sheets;
    std::vector<std::unique_ptr<SheetReader>> readers;
    // Searches at call time, so only sheets appended before the name is committed can be found.
    PrintTitles titles{[this](const QString& name) -> SheetRead* {
        for (auto& s : sheets)
            if (s->name == name)
                return s.get();
        return nullptr;
    }};

    ss::iface::import_named_expression* get_named_expression() override { return &titles; }

    ss::iface::import_shared_strings* get_shared_strings() override { return &strings; }
    ss::iface::import_styles* get_styles() override { return &styles; }
    // The same resolver serves every reference context.
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override
    {
        return &references;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view name) override
    {
        Q_UNUSED(index);
        // Heap allocation keeps each SheetRead at a fixed address while the vectors grow, since
        // its SheetReader holds a reference to it.
        sheets.push_back(std::make_unique<SheetRead>());
        sheets.back()->name = qs(name);
        readers.push_back(std::make_unique<SheetReader>(*sheets.back(), strings));
        return readers.back().get();
    }
    // Names are compared exactly, including case.
    ss::iface::import_sheet* get_sheet(std::string_view name) override
    {
        for (size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i]->name == qs(name))
                return readers[i].get();
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override
    {
        return index >= 0 && size_t(index) < readers.size() ? readers[index].get() : nullptr;
    }
    void finalize() override {}
};

} // namespace

// Reads the whole file, detects xlsx or ods, parses it into a Factory, then rebuilds sheets_ from
// the collected SheetReads. Every failure surfaces as a SheetError. The book is replaced only
// after parsing succeeded and at least one sheet was found.
void Workbook::ReadEx(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("cannot open workbook %1: %2").arg(path, file.errorString()));
    // Both format detection and parsing work on this in-memory copy.
    const QByteArray bytes = file.readAll();
    file.close();
    Factory factory;
    try {
        const auto type = orcus::detect(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
        std::unique_ptr<orcus::iface::import_filter> filter;
        if (type == orcus::format_t::xlsx)
            filter = std::make_unique<orcus::orcus_xlsx>(&factory);
        else if (type == orcus::format_t::ods)
            filter = std::make_unique<orcus::orcus_ods>(&factory);
        else
            throw SheetError(QStringLiteral("%1 is not an xlsx or ods workbook").arg(QFileInfo(path).fileName()));
        filter->read_stream(std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const SheetError&) {
        throw;
    } catch (const std::exception& e) {
        throw SheetError(QStringLiteral("cannot read workbook %1: %2").arg(path, QString::fromStdString(e.what())));
    }
    if (factory.sheets.empty())
        throw SheetError(QStringLiteral("workbook %1 holds no sheet").arg(path));

    // The file replaces the book.
    QVector<SheetData> fresh;
    // Names are trimmed. An empty name or a case-insensitive duplicate becomes "SheetN", with N
    // the 1-based position; for example, two sheets named "Data" become "Data" and "Sheet2".
    QStringList names;
    for (const auto& sr : factory.sheets) {
        SheetData sd;
        QString name = sr->name.trimmed();
        if (name.isEmpty() || names.contains(name, Qt::CaseInsensitive))
            name = QStringLiteral("Sheet%1").arg(fresh.size() + 1);
        sd.name = name;
        names << name;
        fresh.push_back(sd);
    }
    // The engine is reset with the final names before any cell is pushed, so pushToEngine and
    // moveFormula see the new book.
    sheets_ = fresh;
    current_ = 1;
    engine_.reset(names);
    for (size_t i = 0; i < factory.sheets.size(); ++i) {
        const SheetRead& sr = *factory.sheets[i];
        const int s = int(i) + 1;
        SheetData& sd = sheets_[int(i)];
        // The used extent: contents, own formats, merges, sized rows.
        int maxRow = 1, maxCol = 1;
        for (auto it = sr.cells.cbegin(); it != sr.cells.cend(); ++it) {
            maxRow = std::max(maxRow, it.key().first);
            maxCol = std::max(maxCol, it.key().second);
        }
        for (auto it = sr.xfs.cbegin(); it != sr.xfs.cend(); ++it) {
            maxRow = std::max(maxRow, it.key().first);
            maxCol = std::max(maxCol, it.key().second);
        }
        for (const RangeRef& m : sr.merges) {
            maxRow = std::max(maxRow, m.row2);
            maxCol = std::max(maxCol, m.col2);
        }
        // Clamped because merges were stored without limits.
        sd.maxRow = std::min(maxRow, kMaxSheetRows);
        sd.maxCol = std::min(maxCol, kMaxSheetCols);
        sd.colWidths = sr.colWidths;
        sd.rowHeights = sr.rowHeights;
        sd.hiddenRows = sr.hiddenRows;
        sd.hiddenCols = sr.hiddenCols;
        sd.merges = sr.merges;
        sd.titleRow1 = sr.titleRow1;
        sd.titleRow2 = sr.titleRow2;
        // Formats: ranges first (clipped to the extent), then single cells.
        for (const SheetRead::RangeXf& rx : sr.rangeXfs) {
            // Each range format is interned once and stamped over its cells. Stopping at maxRow
            // and maxCol keeps a whole-column format from creating a cell in every row.
            const int fmt = intern(factory.styles.format(rx.xf));
            for (int r = rx.range.row1; r <= std::min(rx.range.row2, sd.maxRow); ++r)
                for (int c = rx.range.col1; c <= std::min(rx.range.col2, sd.maxCol); ++c)
                    sd.cells[key(r, c)].format = fmt;
        }
        // Single-cell formats overwrite any range format on the same cell.
        for (auto it = sr.xfs.cbegin(); it != sr.xfs.cend(); ++it)
            sd.cells[key(it.key().first, it.key().second)].format = intern(factory.styles.format(it.value()));
        for (auto it = sr.cells.cbegin(); it != sr.cells.cend(); ++it) {
            Cell& c = sd.cells[key(it.key().first, it.key().second)];
            // A content cell with neither its own xf nor a nonzero format from a range gets the
            // format of the file's first cell xf.
            if (!sr.xfs.contains(it.key()) && c.format == 0)
                c.format = intern(factory.styles.format(0));
            c.kind = it->kind;
            c.number = it->number;
            c.text = it->text;
            if (it->kind == CellKind::Formula) {
                // Conversion runs before moving, so moveFormula works on the converted text.
                if (it->openFormula)
                    c.text = FormulaEngine::FromOpenFormula(c.text);
                // Shared-formula copies are moved from their defining cell to this one, using the
                // 0-based sheet index s−1.
                if (it->fromRow > 0)
                    c.text = engine_.moveFormula(s - 1, c.text, it->fromRow, it->fromCol, it.key().first, it.key().second);
            }
            // Pushed only after the text is final.
            pushToEngine(s, it.key().first, it.key().second, c);
        }
        // Drops cells left with no content and format 0, keeping the map sparse.
        for (auto it = sd.cells.begin(); it != sd.cells.end();)
            it = it->kind == CellKind::Empty && it->format == 0 ? sd.cells.erase(it) : std::next(it);
    }
    // Emitted once, after every sheet is filled.
    emit sheetsChanged();
}

} // namespace sds
