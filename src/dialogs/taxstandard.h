#pragma once
// The tax standards of a return: the eight deduction rates (permit items
// "101" … "108" of type 1) the tax-standard dialog shows, with their tips.
//
// A save refuses any rate that is empty, not a number, negative, above 1 or
// longer than five characters, naming the field, and then stores nothing.
// Otherwise, in one transaction: every rate that differs from the stored one
// by 0.001 or more is stored, the cell rules of the deduction item's tax
// amounts run again (they read the rates) and the actions of schedule 8.
// A failing rule or action is undone alone and logged; a failing write
// undoes the save.
#include "core/money.h"

#include <QHash>
#include <optional>
#include <QString>
#include <QVector>

namespace sds {

struct TaxRate {
    QString code;   // PItemCode
    QString label;  // the field's caption
    bool present = false; // the return has the permit item (type 1)
    Money amount;   // PermitAmount
    QString tip;    // TipShowText
};

// The eight fields in order, each with what the return stores.
QVector<TaxRate> LoadTaxStandards();

// A rate as the field shows it: three decimals (format ",0.000").
QString TaxRateText(Money amount);

// Reads a typed rate; on refusal the message names the field.
std::optional<Money> ParseTaxRate(const QString& label, const QString& text, QString& message);

struct TaxStandardSaveResult {
    bool saved = false;
    int stored = 0;  // rates written
    QString message; // why nothing was saved
};
// `typed`: the text of each field by permit item code; fields without a
// permit item of the return are ignored.
TaxStandardSaveResult SaveTaxStandards(const QHash<QString, QString>& typed);

} // namespace sds
