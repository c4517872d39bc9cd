#pragma once
// Number formats: the Excel format codes the sheets use, such as
// "#,##0.00;-#,##0.00", ",0.000", "#,###.00", "#,###.##", ",0;(,0)" and
// "General".
//
// Supported: up to three sections (positive; negative; zero), digit
// placeholders 0 # ?, the decimal point, "," for thousands separators (a
// comma with a digit placeholder after it in the integer part) or for
// scaling by 1000 (commas after the last integer placeholder), "%", literal
// text in double quotes or after "\", other literal characters as they are,
// "_x" as a space; "[...]" (colours, conditions) and "*x" are ignored.
// Rounding is half away from zero on the decimal digits of the number as
// shown to 15 significant digits (1.005 with two decimals shows 1.01).
// A fraction part whose placeholders all stay empty drops its point
// ("#,###.##" shows 1234 as "1,234"). A single section shows a minus sign
// before a negative number unless every shown digit is zero.
#include <QString>

namespace sds {

inline constexpr const char* kAmountFormat = "#,##0.00;-#,##0.00";

// The text of `value` in the format `code` (empty or "General": the general form).
QString FormatNumber(double value, const QString& code);

// The general form: at most 10 significant digits without trailing zeros,
// scientific notation ("1.5E+12") beyond 11 integer digits.
QString FormatGeneral(double value);

// `value` rounded half away from zero to `decimals` decimals, as plain text
// without grouping ("1234.50"); 15 significant digits are taken first.
QString RoundedDecimalText(double value, int decimals);

// A typed number: optional sign, digits with optional "," grouping, a decimal
// point, an exponent. nullopt for anything else (texts, empty input).
bool ParseEntryNumber(const QString& text, double& out);

} // namespace sds
