#pragma once
// The files of the regional export that ship with the system: the XML
// template the tax office's client reads (GBK, declaring it), with every
// value object the export fills and one value object per fixed printed
// table holding a cell per printed value; and the mapping file that ties
// those cells to (sheet, row, column) of the annual workbook.
#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace sds::rptgen {

// The value-object name of a fixed printed table by its code ("00" … "10").
QString TableVoName(const QString& code);

// hsqjdata.xml as GBK bytes.
QByteArray HsqjTemplate(const QJsonArray& annualTables);
// hsqjName.ini as text.
QString HsqjMapping(const QJsonArray& annualTables);

} // namespace sds::rptgen
