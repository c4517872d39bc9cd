#include "workbook/formulas.h"

#include "workbook/cellref.h"

#include <ixion/address.hpp>
#include <ixion/cell.hpp>
#include <ixion/exceptions.hpp>
#include <ixion/formula.hpp>
#include <ixion/formula_function_opcode.hpp>
#include <ixion/formula_name_resolver.hpp>
#include <ixion/formula_opcode.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/formula_tokens.hpp>
#include <ixion/global.hpp>
#include <ixion/model_context.hpp>

#include <QSet>
#include <algorithm>
#include <cstdio>

namespace sds {

namespace {

using ixion::abs_address_t;
using ixion::abs_range_t;
using ixion::formula_error_t;
using ixion::formula_function_t;

// The functions the sheets may use: implemented by ixion 0.17, giving the same
// result on every run and right for Chinese text (NOW and WAIT are left out,
// and LEN and LEFT, which count UTF-8 bytes).
const formula_function_t kAllowed[] = {
    formula_function_t::func_sum,         formula_function_t::func_min,   formula_function_t::func_max,
    formula_function_t::func_if,          formula_function_t::func_int,   formula_function_t::func_average,
    formula_function_t::func_counta,      formula_function_t::func_concatenate,
};

bool allowed(formula_function_t f)
{
    return std::find(std::begin(kAllowed), std::end(kAllowed), f) != std::end(kAllowed);
}

QString errorName(formula_error_t e)
{
    switch (e) {
    case formula_error_t::ref_result_not_available: return QStringLiteral("#REF!");
    case formula_error_t::division_by_zero: return QStringLiteral("#DIV/0!");
    case formula_error_t::name_not_found: return QStringLiteral("#NAME?");
    case formula_error_t::no_range_intersection: return QStringLiteral("#NULL!");
    case formula_error_t::invalid_expression: return QStringLiteral("#NAME?"); // a formula that does not parse
    default: return QStringLiteral("#VALUE!");
    }
}

// The ixion rows hold one more row than a workbook sheet: the last one is the
// scratch row where validation rules are evaluated.
const ixion::rc_size_t kSize(kMaxSheetRows + 1, kMaxSheetCols);
const abs_address_t scratchPos(ixion::sheet_t sheet) { return abs_address_t(sheet, kMaxSheetRows, 0); }

std::string utf8(const QString& s) { return s.toStdString(); }

QString stripEquals(const QString& f)
{
    QString t = f.trimmed();
    if (t.startsWith(QLatin1Char('=')))
        t.remove(0, 1);
    return t;
}

} // namespace

struct FormulaEngine::Impl {
    std::unique_ptr<ixion::model_context> cxt;
    std::unique_ptr<ixion::formula_name_resolver> resolver;
    ixion::abs_range_set_t modified;      // plain cells changed since the last recalculation
    ixion::abs_range_set_t dirtyFormulas; // formula cells set since then
    // Cells whose formula was refused before ixion saw it, with the error's name.
    QHash<quint64, QString> refused;

    static quint64 key(const abs_address_t& a)
    {
        return (quint64(quint32(a.sheet)) << 48) | (quint64(quint32(a.row)) << 16) | quint64(quint32(a.column));
    }

    void init(const QStringList& names)
    {
        resolver.reset();
        cxt = std::make_unique<ixion::model_context>(kSize);
        for (const QString& n : names)
            cxt->append_sheet(utf8(n));
        resolver = ixion::formula_name_resolver::get(ixion::formula_name_resolver_t::excel_a1, cxt.get());
        modified.clear();
        dirtyFormulas.clear();
        refused.clear();
    }

    bool valid(int sheet, int row, int col) const
    {
        return sheet >= 0 && size_t(sheet) < cxt->get_sheet_count() && row >= 1 && row <= kMaxSheetRows &&
               col >= 1 && col <= kMaxSheetCols;
    }

    // Removes a formula cell's registrations before its content changes.
    void dropFormula(const abs_address_t& pos)
    {
        refused.remove(key(pos));
        if (cxt->get_celltype(pos) == ixion::celltype_t::formula) {
            ixion::unregister_formula_cell(*cxt, pos);
            dirtyFormulas.erase(abs_range_t(pos));
        }
    }

    // Parses a formula; nullopt with the error's name when it cannot be used.
    bool parse(const abs_address_t& pos, const QString& formula, ixion::formula_tokens_t& tokens, QString& error)
    {
        const std::string text = utf8(stripEquals(formula));
        if (text.empty()) {
            error = QStringLiteral("#VALUE!");
            return false;
        }
        try {
            tokens = ixion::parse_formula_string(*cxt, pos, *resolver, text);
        } catch (const std::exception&) {
            error = QStringLiteral("#REF!");
            return false;
        }
        for (const auto& t : tokens) {
            switch (t->get_opcode()) {
            case ixion::fop_error:
                error = QStringLiteral("#NAME?");
                return false;
            case ixion::fop_function:
                if (!allowed(formula_function_t(t->get_uint32()))) {
                    error = QStringLiteral("#NAME?");
                    return false;
                }
                break;
            case ixion::fop_table_ref:
            case ixion::fop_named_expression:
                error = QStringLiteral("#NAME?");
                return false;
            default:
                break;
            }
        }
        return true;
    }

    // Interprets one formula cell, turning any exception into an error value.
    void interpret(ixion::formula_cell& fc, const abs_address_t& pos)
    {
        try {
            fc.interpret(*cxt, pos);
        } catch (const ixion::not_implemented_error&) {
            fc.set_result_cache(ixion::formula_result(formula_error_t::name_not_found));
        } catch (const ixion::formula_error& e) {
            fc.set_result_cache(ixion::formula_result(e.get_error()));
        } catch (const std::exception&) {
            fc.set_result_cache(ixion::formula_result(formula_error_t::invalid_value_type));
        }
    }

    void recalculate()
    {
        if (modified.empty() && dirtyFormulas.empty())
            return;
        std::vector<abs_range_t> sorted;
        try {
            sorted = ixion::query_and_sort_dirty_cells(*cxt, modified, &dirtyFormulas);
        } catch (const std::exception&) {
            // Fall back to every formula cell that changed, in any order.
            sorted.assign(dirtyFormulas.begin(), dirtyFormulas.end());
        }
        modified.clear();
        dirtyFormulas.clear();
        std::vector<std::pair<ixion::formula_cell*, abs_address_t>> cells;
        for (const abs_range_t& r : sorted) {
            for (ixion::row_t row = r.first.row; row <= r.last.row; ++row)
                for (ixion::col_t col = r.first.column; col <= r.last.column; ++col) {
                    abs_address_t pos(r.first.sheet, row, col);
                    if (ixion::formula_cell* fc = cxt->get_formula_cell(pos))
                        cells.emplace_back(fc, pos);
                }
        }
        cxt->notify(ixion::formula_event_t::calculation_begins);
        for (auto& [fc, pos] : cells) {
            fc->reset();
            try {
                fc->check_circular(*cxt, pos);
            } catch (const std::exception&) {
                fc->set_result_cache(ixion::formula_result(formula_error_t::ref_result_not_available));
            }
        }
        for (auto& [fc, pos] : cells)
            interpret(*fc, pos);
        cxt->notify(ixion::formula_event_t::calculation_ends);
    }

    FormulaValue valueOf(const ixion::formula_result& r)
    {
        switch (r.get_type()) {
        case ixion::formula_result::result_type::value: return {FormulaValue::Kind::Number, r.get_value(), {}};
        case ixion::formula_result::result_type::string:
            return {FormulaValue::Kind::Text, 0, QString::fromStdString(r.get_string())};
        case ixion::formula_result::result_type::error: return FormulaValue::error(errorName(r.get_error()));
        default: return FormulaValue::error(QStringLiteral("#VALUE!"));
        }
    }

    // The formula text with every reference made absolute for `origin`, so
    // that it can be evaluated elsewhere.
    std::string absoluteText(const ixion::formula_tokens_t& tokens, const abs_address_t& origin)
    {
        const abs_address_t at = scratchPos(origin.sheet);
        std::string out;
        for (const auto& t : tokens) {
            switch (t->get_opcode()) {
            case ixion::fop_single_ref: {
                ixion::address_t a(t->get_single_ref().to_abs(origin));
                out += resolver->get_name(a, at, true);
                break;
            }
            case ixion::fop_range_ref: {
                const ixion::range_t rr = t->get_range_ref();
                if (rr.all_columns() || rr.all_rows())
                    out += ixion::print_formula_token(*cxt, origin, *resolver, *t);
                else
                    out += resolver->get_name(ixion::range_t(rr.to_abs(origin)), at, true);
                break;
            }
            case ixion::fop_value: {
                char buf[40];
                std::snprintf(buf, sizeof buf, "%.17g", t->get_value());
                out += buf;
                break;
            }
            case ixion::fop_string: {
                const std::string* s = cxt->get_string(t->get_uint32());
                out += '"';
                for (char c : s ? *s : std::string()) {
                    if (c == '"')
                        out += '"';
                    out += c;
                }
                out += '"';
                break;
            }
            default:
                out += ixion::print_formula_token(*cxt, origin, *resolver, *t);
                break;
            }
        }
        return out;
    }
};

FormulaEngine::FormulaEngine(const QStringList& sheetNames) : d(std::make_unique<Impl>())
{
    d->init(sheetNames);
}

FormulaEngine::~FormulaEngine() = default;

void FormulaEngine::reset(const QStringList& sheetNames)
{
    d->init(sheetNames);
}

int FormulaEngine::sheetCount() const
{
    return int(d->cxt->get_sheet_count());
}

void FormulaEngine::appendSheet(const QString& name)
{
    d->cxt->append_sheet(utf8(name));
}

void FormulaEngine::setNumber(int sheet, int row, int col, double value)
{
    if (!d->valid(sheet, row, col))
        return;
    const abs_address_t pos(sheet, row - 1, col - 1);
    d->dropFormula(pos);
    d->cxt->set_numeric_cell(pos, value);
    d->modified.insert(abs_range_t(pos));
}

void FormulaEngine::setText(int sheet, int row, int col, const QString& text)
{
    if (!d->valid(sheet, row, col))
        return;
    const abs_address_t pos(sheet, row - 1, col - 1);
    d->dropFormula(pos);
    if (text.isEmpty())
        d->cxt->empty_cell(pos);
    else
        d->cxt->set_string_cell(pos, utf8(text));
    d->modified.insert(abs_range_t(pos));
}

void FormulaEngine::setEmpty(int sheet, int row, int col)
{
    if (!d->valid(sheet, row, col))
        return;
    const abs_address_t pos(sheet, row - 1, col - 1);
    d->dropFormula(pos);
    d->cxt->empty_cell(pos);
    d->modified.insert(abs_range_t(pos));
}

void FormulaEngine::setFormula(int sheet, int row, int col, const QString& formula)
{
    if (!d->valid(sheet, row, col))
        return;
    const abs_address_t pos(sheet, row - 1, col - 1);
    d->dropFormula(pos);
    ixion::formula_tokens_t tokens;
    QString error;
    if (!d->parse(pos, formula, tokens, error)) {
        // An error cell that its dependants read as an error too.
        d->refused.insert(Impl::key(pos), error);
        tokens = ixion::create_formula_error_tokens(*d->cxt, utf8(formula), utf8(error));
    }
    auto store = ixion::formula_tokens_store::create();
    store->get() = std::move(tokens);
    d->cxt->set_formula_cell(pos, store);
    ixion::register_formula_cell(*d->cxt, pos);
    d->dirtyFormulas.insert(abs_range_t(pos));
}

FormulaValue FormulaEngine::formulaValue(int sheet, int row, int col)
{
    if (!d->valid(sheet, row, col))
        return {};
    d->recalculate();
    const abs_address_t pos(sheet, row - 1, col - 1);
    if (auto it = d->refused.constFind(Impl::key(pos)); it != d->refused.constEnd())
        return FormulaValue::error(*it);
    const ixion::formula_cell* fc = d->cxt->get_formula_cell(pos);
    if (!fc)
        return {};
    try {
        return d->valueOf(fc->get_result_cache(ixion::formula_result_wait_policy_t::throw_exception));
    } catch (const std::exception&) {
        return FormulaValue::error(QStringLiteral("#VALUE!"));
    }
}

FormulaValue FormulaEngine::evaluate(int sheet, int anchorRow, int anchorCol, int row, int col, const QString& formula)
{
    if (!d->valid(sheet, row, col) || !d->valid(sheet, anchorRow, anchorCol))
        return FormulaValue::error(QStringLiteral("#REF!"));
    d->recalculate();
    const abs_address_t anchor(sheet, anchorRow - 1, anchorCol - 1);
    const abs_address_t origin(sheet, row - 1, col - 1);
    ixion::formula_tokens_t tokens;
    QString error;
    if (!d->parse(anchor, formula, tokens, error))
        return FormulaValue::error(error);
    try {
        const abs_address_t at = scratchPos(sheet);
        const std::string text = d->absoluteText(tokens, origin);
        auto store = ixion::formula_tokens_store::create();
        store->get() = ixion::parse_formula_string(*d->cxt, at, *d->resolver, text);
        ixion::formula_cell fc(store);
        d->interpret(fc, at);
        return d->valueOf(fc.get_result_cache(ixion::formula_result_wait_policy_t::throw_exception));
    } catch (const std::exception&) {
        return FormulaValue::error(QStringLiteral("#VALUE!"));
    }
}

QString FormulaEngine::moveFormula(int sheet, const QString& formula, int fromRow, int fromCol, int toRow, int toCol)
{
    if (!d->valid(sheet, fromRow, fromCol) || !d->valid(sheet, toRow, toCol))
        return formula;
    try {
        const abs_address_t from(sheet, fromRow - 1, fromCol - 1);
        const abs_address_t to(sheet, toRow - 1, toCol - 1);
        const auto tokens = ixion::parse_formula_string(*d->cxt, from, *d->resolver, utf8(stripEquals(formula)));
        for (const auto& t : tokens)
            if (t->get_opcode() == ixion::fop_error || t->get_opcode() == ixion::fop_value)
                return formula; // a number would print rounded
        return QString::fromStdString(ixion::print_formula_tokens(*d->cxt, to, *d->resolver, tokens));
    } catch (const std::exception&) {
        return formula;
    }
}

QString FormulaEngine::FromOpenFormula(const QString& formula)
{
    QString f = formula.trimmed();
    if (f.startsWith(QLatin1String("of:"), Qt::CaseInsensitive))
        f.remove(0, 3);
    if (f.startsWith(QLatin1Char('=')))
        f.remove(0, 1);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            out += c;
        } else if (quoted) {
            out += c;
        } else if (c == QLatin1Char(';')) {
            out += QLatin1Char(',');
        } else if (c == QLatin1Char('[')) {
            // [.A1], [.A1:.B2], [$Sheet.A1], ['Sheet name'.A1:.B2]
            const qsizetype end = f.indexOf(QLatin1Char(']'), i);
            if (end < 0) {
                out += f.mid(i);
                break;
            }
            const QStringList parts = f.mid(i + 1, end - i - 1).split(QLatin1Char(':'));
            QStringList refs;
            for (QString p : parts) {
                const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
                QString sheetName = dot > 0 ? p.left(dot) : QString();
                QString cell = p.mid(dot + 1);
                if (sheetName.startsWith(QLatin1Char('$')))
                    sheetName.remove(0, 1);
                refs << (sheetName.isEmpty() || !refs.isEmpty() ? cell : sheetName + QLatin1Char('!') + cell);
            }
            out += refs.join(QLatin1Char(':'));
            i = end;
        } else {
            out += c;
        }
    }
    return out;
}

void FormulaEngine::recalculate()
{
    d->recalculate();
}

bool FormulaEngine::dirty() const
{
    return !d->modified.empty() || !d->dirtyFormulas.empty();
}

bool FormulaEngine::IsAllowedFunction(const QString& name)
{
    return allowed(ixion::get_formula_function_opcode(name.toUpper().toStdString()));
}

QStringList FormulaEngine::AllowedFunctions()
{
    QStringList out;
    for (formula_function_t f : kAllowed)
        out << QString::fromLatin1(ixion::get_formula_function_name(f).data(),
                                   qsizetype(ixion::get_formula_function_name(f).size()));
    return out;
}

} // namespace sds
