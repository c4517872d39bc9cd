#include "report/rptexport.h"

#include "check/validate.h"

#include <QFileInfo>

namespace sds {

std::optional<ReportFormat> ReportFormatNamed(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("xls"))
        return ReportFormat::Xls;
    if (n == QLatin1String("xlsx"))
        return ReportFormat::Xlsx;
    if (n == QLatin1String("pdf"))
        return ReportFormat::Pdf;
    return std::nullopt;
}

std::optional<ReportFormat> ReportFormatFor(const QString& path)
{
    return ReportFormatNamed(QFileInfo(path).suffix());
}

QStringList ExportStartNotices(int rtnsId)
{
    // A return with errors is exported all the same; the user is told first.
    const check::ValidationResult r = check::ValidateReturn(rtnsId);
    if (r.ran && r.errors() > 0)
        return {check::ExportWithErrorsMessage(r.errors())};
    return {};
}

QString PrepaymentExportName(int typeId, int year, int period)
{
    if (typeId == 2)
        return QStringLiteral("%1年第%2季度企业所得税预缴纳税申报表").arg(year).arg(period);
    return QStringLiteral("%1年%2月企业所得税预缴纳税申报表").arg(year).arg(period);
}

QString WithXlsSuffix(const QString& name)
{
    return name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".xls");
}

void ExportWorkbook(Workbook& book, const QString& path, ReportFormat format)
{
    if (format == ReportFormat::Pdf)
        throw SheetError(QStringLiteral("PDF is drawn by the painter, not written here"));
    if (format == ReportFormat::Xlsx) {
        book.WriteXlsx(path);
        return;
    }
    const int current = book.Sheet();
    for (int s = 1; s <= book.NumSheets(); ++s) {
        book.SetSheet(s);
        book.SetEnableProtection(false);
    }
    auto restore = [&] {
        for (int s = 1; s <= book.NumSheets(); ++s) {
            book.SetSheet(s);
            book.SetEnableProtection(true);
        }
        book.SetSheet(current);
    };
    try {
        book.WriteEx(path, 11);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

} // namespace sds
