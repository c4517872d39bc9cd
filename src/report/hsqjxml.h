#pragma once
// The annual return as the Ningbo tax office's client software reads it: the
// export template (Sds/0574/hsqjdata.xml in the home folder) filled from the
// report workbook through the mapping file (Sds/0574/hsqjName.ini), from the
// export record and from the list schedules 6 and 11, then written into the
// client's data folder as the base64 of the GBK document, in lines of 76
// characters ending in CR LF.
//
// The data folder is <TaxDataDir>/<nshdm>/<year + 1>01/0/; the file written
// by the previous export (lstfn) is moved into <…>/3/ first. Nothing is
// written when any step fails; the file appears whole through a rename.
#include "report/returnscope.h"
#include "workbook/workbook.h"

#include <QString>

namespace sds {

// The export record (text fields unless noted).
struct TOutputInfo0574 {
    QString nshsbh;            // taxpayer identification number, 15 to 20 characters
    QString nshdm;             // taxpayer code, 7 characters
    QString nshmc;             // taxpayer name
    QString gxggqy = QStringLiteral("0");
    QString sshy, sshydm;      // industry: text and code
    QString dmfs, dmfsdm;      // overseas credit method: text and code
    QString qykjzd = QStringLiteral("企业");
    QString qykjzddm = QStringLiteral("0");
    QString sksx = QStringLiteral("00");
    QString hje, hjedm;        // deferred payment: text and code
    QString sjjyyf, jsjyyf;    // months in the period (end − start + 1)
    int sssqYear = 0;
    int sssqSMonth = 1;
    int sssqEMonth = 12;
    QString sssqs2009, sssqz2009; // period start and end, "YYYY-MM-01" and "YYYY-MM-31"
    QString zssm;              // collection item code
    QString ssqx;              // district code
    QString lstfn;             // the data file written last
};

// The record's fields by name, in declaration order (for listings).
QVector<QPair<QString, QString>> OutputInfoFields(const TOutputInfo0574& rec);

// <home>/Sds/0574, where the template, the mapping and the settings files are.
QString RegionalExportDir();
// [Export] TaxDataDir of the host's settings file; default ~/taxData/nb/.
QString TaxDataDir();
// Replaces that folder for the rest of the process (sds-cli --data-dir).
void SetTaxDataDirOverride(const QString& dir);
// "qysdsnb2009_" + nshdm + "_" + start + "_" + end, the dates without "-".
QString HsqjBaseName(const TOutputInfo0574& rec);

struct HsqjExportResult {
    bool ok = false;
    QString file;    // the file written (full path)
    QString message; // when not ok: what the user is told
};

// Writes the data file of return `r` from `grid` (the report workbook of r,
// loaded) and `rec`; sets rec.lstfn to the new file's name on success.
HsqjExportResult ExportHsqjXml(const Workbook& grid, TOutputInfo0574& rec, const ReportReturn& r);

} // namespace sds
