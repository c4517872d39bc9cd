/*
 * Builds two outputs from the same JSON array of annual tables: a GBK-encoded XML export template
 * and a text mapping from template cells to workbook positions. Both walk tableCells, which skips
 * tables without "lines" and names each cell "h" plus its line number. HsqjTemplate writes fixed
 * header vos and an empty list, then one vo per table with every cell valued "0", then three more
 * empty lists. HsqjMapping lists each cell's sheet, row and column under its table's vo name.
 */
#include "hsqjfiles.h"

#include "core/gbk.h"

#include <QJsonObject>
#include <QTextStream>
#include <QXmlStreamWriter>
#include <stdexcept>

namespace sds::rptgen {

namespace {

// Shared by TableVoName and the fixed vo and list names in the template.
const QString kPrefix = QStringLiteral("gov.nblt.taxcore.comm00.");

struct Cell {
    QString name;
    int sheet, row, col;
};

// The fixed tables (those with printed lines) and their cells: "h" + line,
// and "_" + the value column where a line has several.
QVector<QPair<QString, QVector<Cell>>> tableCells(const QJsonArray& tables)
{
    QVector<QPair<QString, QVector<Cell>>> out;
    for (const QJsonValue& tv : tables) {
        const QJsonObject t = tv.toObject();
        if (!t.contains(QStringLiteral("lines")))
            continue;
        QVector<Cell> cells;
        const int sheet = t.value(QStringLiteral("sheet")).toInt();
        for (const QJsonValue& l : t.value(QStringLiteral("lines")).toArray()) {
            const QJsonArray cs = l[QStringLiteral("cells")].toArray();
            for (const QJsonValue& c : cs) {
                QString name = QStringLiteral("h%1").arg(l[QStringLiteral("line")].toInt());
                if (cs.size() > 1)
                    name += QStringLiteral("_%1").arg(c[QStringLiteral("v")].toInt());
                cells.push_back({name, sheet, l[QStringLiteral("row")].toInt(), c[QStringLiteral("col")].toInt()});
            }
        }
        out.push_back({TableVoName(t.value(QStringLiteral("code")).toString()), cells});
    }
    return out;
}

// Every cell child gets the same value. With the default empty value, each cell is written with an
// empty value attribute.
void vo(QXmlStreamWriter& w, const QString& name, const QStringList& cells, const QString& value = QString())
{
    w.writeStartElement(QStringLiteral("vo"));
    w.writeAttribute(QStringLiteral("name"), name);
    for (const QString& c : cells) {
        w.writeStartElement(QStringLiteral("cell"));
        w.writeAttribute(QStringLiteral("name"), c);
        w.writeAttribute(QStringLiteral("value"), value);
        w.writeEndElement();
    }
    w.writeEndElement();
}

// Writes the list element with one vo of the same name inside it, and that vo has no cells.
void arrayList(QXmlStreamWriter& w, const QString& name)
{
    w.writeStartElement(QStringLiteral("arrayList"));
    w.writeAttribute(QStringLiteral("name"), name);
    vo(w, name, {});
    w.writeEndElement();
}

} // namespace

QString TableVoName(const QString& code)
{
    // Code "00" gives the main-table name "...qysdsnbzb". Any other code, such as "06", gives
    // "...qysdsnbfb06".
    return kPrefix + (code == QLatin1String("00") ? QStringLiteral("qysdsnbzb") : QStringLiteral("qysdsnbfb") + code);
}

QByteArray HsqjTemplate(const QJsonArray& annualTables)
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartElement(QStringLiteral("hsqjdata"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("2009"));
    vo(w, QStringLiteral("gov.nblt.taxcore.comm.SBnsrxxVO"),
       {"nshsbh", "nshdm", "nshmc", "gxggqy", "sshy", "dmfs", "qykjzd", "hje", "sshydm", "dmfsdm", "qykjzddm", "sksx", "hjedm"});
    vo(w, kPrefix + QStringLiteral("qysdsnbsssq"), {"sjjyyf", "jsjyyf", "sssqs2009", "sssqz2009"});
    vo(w, kPrefix + QStringLiteral("validationVO"),
       {"valG3", "valG4", "valG5", "valG6", "valG7", "valG8", "valG9", "valG10"}, QStringLiteral("0"));
    arrayList(w, kPrefix + QStringLiteral("qysdsnbzssm"));
    for (const auto& [name, cells] : tableCells(annualTables)) {
        QStringList names;
        for (const Cell& c : cells)
            names << c.name;
        vo(w, name, names, QStringLiteral("0"));
    }
    for (const char* list : {"qysdsnbfb06zjdh", "qysdsnbfb06jjdh", "qysdsnbfb11dh"})
        arrayList(w, kPrefix + QString::fromLatin1(list));
    w.writeEndElement();
    QByteArray out;
    // The XML declaration is added by hand because the writer only built the element tree into a
    // string. The tree is trimmed so the text sits directly after the declaration. Encoding
    // failure is turned into an exception.
    if (!EncodeGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n") + xml.trimmed() + QLatin1Char('\n'), out))
        throw std::runtime_error("the export template holds a character GBK cannot hold");
    return out;
}

QString HsqjMapping(const QJsonArray& annualTables)
{
    QString text;
    QTextStream out(&text);
    out << "; The cells of the export template and the cells of the annual workbook they take:\n"
           "; sheet, row, column (a fourth entry \"t\" takes the cell's text).\n";
    // Sections come out in the same order and with the same names as the template's table vos,
    // since both use tableCells.
    for (const auto& [name, cells] : tableCells(annualTables)) {
        out << "\n[" << name << "]\n";
        for (const Cell& c : cells)
            out << c.name << '=' << c.sheet << ',' << c.row << ',' << c.col << '\n';
    }
    out.flush();
    return text;
}

} // namespace sds::rptgen
