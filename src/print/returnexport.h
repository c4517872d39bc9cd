#pragma once
// A return of the session's organisation exported without a screen: loaded
// into its declaration workbook as the report viewer loads it, then written
// as .xls, .xlsx or PDF. sds-cli's `report export` and the batch run over
// all organisations both export this way.
#include "check/batch.h"
#include "report/returnscope.h"
#include "report/rptexport.h"

#include <QString>
#include <QStringList>

namespace sds::print {

struct ReturnExportResult {
    bool written = false;
    QStringList warnings; // the tables that did not load completely, in order
    QString message;      // when not written: what the user is told
};

// Loads return `r` and writes it to `path` in `format`. Nothing is written
// when a table did not load completely (a half-filled return is never
// handed on as complete); an existing file is replaced only by a whole one.
ReturnExportResult ExportReturnFile(const ReportReturn& r, const QString& path, ReportFormat format);

// The name a batch export gives a return: "<organisation code>_<year>年度企业所得税纳税申报表.<ext>"
// for an annual return; empty when the code is not a plain file name.
QString BatchExportFileName(const QString& orgCode, const ReportReturn& r, ReportFormat format);

// The batch run's exporter: the session's return (the batch run makes each
// organisation's annual return the session's) written into the folder under
// BatchExportFileName; throws std::runtime_error with the user's message.
check::ReturnExporter BatchReturnExporter();

} // namespace sds::print
