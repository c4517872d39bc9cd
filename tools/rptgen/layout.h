#pragma once
// The printed declaration forms as workbooks, from the layout description
// data/templates/printed-tables.json: one sheet per table with its title,
// units, headings and sections (merged), line numbers, wrapped labels, value
// cells in the amount format with thin borders, the formula of every cell the
// form computes, "——" where the form prints it, the header-field cells, the
// blocks of the list schedules and column widths that fill an A4 page.
#include "workbook/workbook.h"

#include <QJsonObject>

namespace sds::rptgen {

// Lays one printed table out on sheet `sheet` of `book` (the sheet is
// renamed after the table's name).
void LayOutSheet(Workbook& book, int sheet, const QJsonObject& table);

// The workbook of a set of tables (the "sheets" array of a return type).
void BuildWorkbook(Workbook& book, const QJsonArray& tables);

} // namespace sds::rptgen
