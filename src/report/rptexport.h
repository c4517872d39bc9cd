#pragma once
// The exports of the report workbook: the Excel files (.xls as the
// prepayment return is filed, or .xlsx with its formulas), and the one place
// where every export of a return starts (the report viewer's buttons and the
// sds-cli commands call ExportStartNotices first). PDF and paper are drawn by
// src/print.
#include "workbook/workbook.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace sds {

enum class ReportFormat { Xls, Xlsx, Pdf };

// The format a file name asks for by its extension (letter case ignored).
std::optional<ReportFormat> ReportFormatFor(const QString& path);
// "xls", "xlsx" or "pdf".
std::optional<ReportFormat> ReportFormatNamed(const QString& name);

// What the user should know before return `rtnsId` of the session's
// organisation is exported, shown as warnings; an export is never refused
// here: the number of errors its validation finds, when it has any.
QStringList ExportStartNotices(int rtnsId);

// The name the prepayment export proposes: type 2 "Y年第P季度企业所得税预缴纳税申报表",
// type 3 "Y年P月企业所得税预缴纳税申报表".
QString PrepaymentExportName(int typeId, int year, int period);
// `name` with ".xls" appended unless it ends so already (letter case ignored).
QString WithXlsSuffix(const QString& name);

// Writes `book` as Excel 97-2003 (.xls) with every sheet's protection
// switched off while writing and on again afterwards, or as .xlsx.
// Throws SheetError; an existing file is replaced only by a complete one.
void ExportWorkbook(Workbook& book, const QString& path, ReportFormat format);

} // namespace sds
