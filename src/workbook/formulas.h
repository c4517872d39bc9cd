#pragma once
// The formula layer of a workbook: the cell contents kept in an ixion model
// context (one ixion sheet per workbook sheet), formulas parsed by ixion in
// Excel syntax and recalculated along its dependency tracking.
//
// Only the functions listed in data/templates/FORMULAS.md are evaluated
// (those ixion 0.17 implements and that give the same result every time).
// Any other function, a formula that does not parse, a broken or circular
// reference gives an error value in its cell; nothing here throws to the
// caller for a bad formula, and nothing waits.
//
// Rows and columns are counted from 1, sheets from 0 (the workbook's sheet
// index minus one).
#include <QString>
#include <QStringList>
#include <memory>

namespace sds {

// The computed value of a cell.
struct FormulaValue {
    enum class Kind { Empty, Number, Text, Error };
    Kind kind = Kind::Empty;
    double number = 0;
    QString text; // the text, or the error's name ("#DIV/0!", "#NAME?", "#REF!"…)

    bool isError() const { return kind == Kind::Error; }
    static FormulaValue error(const QString& name) { return {Kind::Error, 0, name}; }
};

class FormulaEngine {
public:
    explicit FormulaEngine(const QStringList& sheetNames = {QStringLiteral("Sheet1")});
    ~FormulaEngine();
    FormulaEngine(const FormulaEngine&) = delete;
    FormulaEngine& operator=(const FormulaEngine&) = delete;

    // Starts again with empty sheets of these names (a renamed or removed sheet).
    void reset(const QStringList& sheetNames);
    int sheetCount() const;
    void appendSheet(const QString& name);

    void setNumber(int sheet, int row, int col, double value);
    void setText(int sheet, int row, int col, const QString& text);
    // `formula` without "=" (a leading "=" is accepted).
    void setFormula(int sheet, int row, int col, const QString& formula);
    void setEmpty(int sheet, int row, int col);

    // The value of a formula cell after recalculation (numbers and texts of
    // plain cells are the workbook's own business).
    FormulaValue formulaValue(int sheet, int row, int col);

    // Evaluates `formula` written as if it stood in cell (anchorRow,
    // anchorCol) for cell (row, col) of `sheet` (relative references shift by
    // the distance), without storing it. Used for validation rules.
    FormulaValue evaluate(int sheet, int anchorRow, int anchorCol, int row, int col, const QString& formula);

    // The formula written for (fromRow, fromCol) as it reads when moved to
    // (toRow, toCol): relative references shift (a shared formula of a file).
    // Returned unchanged when it does not parse.
    QString moveFormula(int sheet, const QString& formula, int fromRow, int fromCol, int toRow, int toCol);
    // An OpenDocument formula ("of:=SUM([.A1:.A3]);[$Sheet2.B1]") in Excel syntax.
    static QString FromOpenFormula(const QString& formula);

    // Recalculates the formula cells that changed or depend on a change.
    void recalculate();
    bool dirty() const;

    // True when the function name is one the sheets may use.
    static bool IsAllowedFunction(const QString& name);
    static QStringList AllowedFunctions();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sds
