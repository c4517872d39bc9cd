/*
 * Exports one report return of the session's organisation to a file without a screen. The batch
 * exporter checks the format name, finds the session's return and builds its file name from the
 * organisation code. It then creates the target folder and puts the taxpayer's name and number
 * into the session. Only after that does ExportReturnFile load the return into a workbook and
 * write it as PDF or as a spreadsheet. Every failure along that path becomes a std::runtime_error
 * carrying the user's message.
 */
#include "print/returnexport.h"

#include "core/textutil.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "print/workbookprinter.h"
#include "report/rptdata.h"
#include "store/query.h"
#include "workbook/workbook.h"

#include <QDir>
#include <stdexcept>

namespace sds::print {

namespace {

// Pdf, and any value the switch does not name, falls through to the pdf extension.
QString extension(ReportFormat f)
{
    switch (f) {
    case ReportFormat::Xls:
        return QStringLiteral("xls");
    case ReportFormat::Xlsx:
        return QStringLiteral("xlsx");
    case ReportFormat::Pdf:
        break;
    }
    return QStringLiteral("pdf");
}

// The taxpayer's name and number of the session's organisation into the
// session, as the start dialog puts them, for the header fields.
void publishTaxpayer()
{
    // Both session values are written even when the organisation has no taxpayer row, as empty
    // text, so nothing set for an organisation exported earlier stays behind.
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select Nsrsbh, Nsrmc from tSdsNsrxx where OrgID = %1 ").arg(GetOrgID()));
    q.Open();
    SetSessText(QString::fromLatin1(sv::NSRSBH), q.IsEmpty() ? QString() : q.TextField(QStringLiteral("Nsrsbh")));
    SetSessText(QString::fromLatin1(sv::NSRMC), q.IsEmpty() ? QString() : q.TextField(QStringLiteral("Nsrmc")));
    q.Close();
}

} // namespace

ReturnExportResult ExportReturnFile(const ReportReturn& r, const QString& path, ReportFormat format)
{
    ReturnExportResult out;
    Workbook book;
    // Warnings are handed back even when the load fails. A warning on its own also stops the
    // export, so a return with a partly loaded table is never written.
    const RptLoadResult loaded = LoadRptData(book, r, LoadRptList(r).rptFile);
    out.warnings = loaded.warnings;
    if (!loaded.loaded) {
        out.message = loaded.message;
        return out;
    }
    if (!loaded.warnings.isEmpty()) {
        out.message = QStringLiteral("报表未导出：%1").arg(loaded.warnings.join(QStringLiteral("；")));
        return out;
    }
    // Only SheetError is turned into a user message here. The log keeps the path and the writer's
    // own detail; any other exception goes on to the caller.
    try {
        if (format == ReportFormat::Pdf)
            WriteWorkbookPdf(book, path);
        else
            ExportWorkbook(book, path, format);
    } catch (const SheetError& e) {
        DebugLog(QStringLiteral("export of return %1 to %2: %3").arg(r.rtnsId).arg(path, e.message()));
        out.message = QStringLiteral("报表未能写入 %1：请确认文件夹存在、可以写入，且该文件没有被其他程序打开。")
                          .arg(QDir::toNativeSeparators(path));
        return out;
    }
    out.written = true;
    return out;
}

QString BatchExportFileName(const QString& orgCode, const ReportReturn& r, ReportFormat format)
{
    if (!IsPlainName(orgCode))
        return {};
    const QString table = r.annual() ? QStringLiteral("%1年度企业所得税纳税申报表").arg(r.year)
                                     : PrepaymentExportName(r.typeId, r.year, r.period);
    return QStringLiteral("%1_%2.%3").arg(orgCode, table, extension(format));
}

check::ReturnExporter BatchReturnExporter()
{
    return [](const QString& dir, const QString& formatName) {
        const std::optional<ReportFormat> format = ReportFormatNamed(formatName);
        if (!format)
            throw std::runtime_error(QStringLiteral("导出格式只能是 xls、xlsx 或 pdf。").toStdString());
        const std::optional<ReportReturn> r = FindReportReturn(CurRtnsID());
        if (!r)
            throw std::runtime_error(QStringLiteral("找不到要导出的申报表。").toStdString());
        const QString name = BatchExportFileName(GetOrgCode(), *r, *format);
        if (name.isEmpty())
            throw std::runtime_error(QStringLiteral("账套代码不能用作文件名，报表未导出。").toStdString());
        // mkpath also succeeds when the folder already exists, so repeated runs write into the
        // same folder.
        if (!QDir().mkpath(dir))
            throw std::runtime_error(
                QStringLiteral("无法创建导出文件夹 %1，报表未导出。").arg(QDir::toNativeSeparators(dir)).toStdString());
        // Runs before ExportReturnFile so that the header fields it loads find this organisation's
        // taxpayer in the session.
        publishTaxpayer();
        const QString path = QDir(dir).absoluteFilePath(name);
        const ReturnExportResult done = ExportReturnFile(*r, path, *format);
        if (!done.written)
            throw std::runtime_error(done.message.toStdString());
        return path;
    };
}

} // namespace sds::print
