// rptgen LAYOUT OUTDIR: writes the declaration workbooks and the files of the
// regional export from the layout of the printed tables (printed-tables.json):
//   OUTDIR/RptFile/SdsNdsb2008.xlsx   the annual return, twelve sheets
//   OUTDIR/RptFile/SdsYjjd2015.xlsx   the quarterly prepayment return
//   OUTDIR/RptFile/SdsYjyd2015.xlsx   the monthly prepayment return
//   OUTDIR/Sds/0574/hsqjdata.xml      the export template (GBK)
//   OUTDIR/Sds/0574/hsqjName.ini      its mapping to the annual workbook
// It runs at build time; InitHome copies the files into a home folder.
#include "hsqjfiles.h"
#include "layout.h"

#include "workbook/workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstdio>
#include <exception>

using namespace sds;

namespace {

void save(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

void workbook(const QJsonArray& tables, const QString& path)
{
    Workbook book;
    rptgen::BuildWorkbook(book, tables);
    book.WriteXlsx(path);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: rptgen LAYOUT.json OUTDIR\n");
        return 2;
    }
    try {
        QFile f(args[1]);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot read " + args[1]).toStdString());
        QJsonParseError err;
        const QJsonObject layout = QJsonDocument::fromJson(f.readAll(), &err).object();
        if (err.error != QJsonParseError::NoError)
            throw std::runtime_error(("the layout does not parse: " + err.errorString()).toStdString());
        const QDir out(args[2]);
        const QJsonObject annual = layout.value(QStringLiteral("annual")).toObject();
        const QJsonArray annualTables = annual.value(QStringLiteral("sheets")).toArray();
        workbook(annualTables, out.filePath(QStringLiteral("RptFile/") + annual.value(QStringLiteral("file")).toString()));
        const QJsonObject prepayment = layout.value(QStringLiteral("prepayment")).toObject();
        const QJsonObject files = prepayment.value(QStringLiteral("files")).toObject();
        for (const QString& type : files.keys())
            workbook(prepayment.value(QStringLiteral("sheets")).toArray(),
                     out.filePath(QStringLiteral("RptFile/") + files.value(type).toString()));
        save(out.filePath(QStringLiteral("Sds/0574/hsqjdata.xml")), rptgen::HsqjTemplate(annualTables));
        save(out.filePath(QStringLiteral("Sds/0574/hsqjName.ini")), rptgen::HsqjMapping(annualTables).toUtf8());
    } catch (const sds::SheetError& e) {
        std::fprintf(stderr, "rptgen: %s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rptgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
