#include "report/xmltree.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace sds {

QString XmlElement::attribute(const QString& n) const
{
    for (const auto& [k, v] : attributes)
        if (k == n)
            return v;
    return {};
}

void XmlElement::setAttribute(const QString& n, const QString& value)
{
    for (auto& [k, v] : attributes)
        if (k == n) {
            v = value;
            return;
        }
    attributes.push_back({n, value});
}

XmlElement* XmlElement::findChild(const QString& element, const QString& attr, const QString& value)
{
    for (XmlElement& c : children)
        if (c.name == element && c.attribute(attr) == value)
            return &c;
    return nullptr;
}

XmlElement* XmlElement::findDescendant(const QString& element, const QString& attr, const QString& value)
{
    for (XmlElement& c : children) {
        if (c.name == element && c.attribute(attr) == value)
            return &c;
        if (XmlElement* d = c.findDescendant(element, attr, value))
            return d;
    }
    return nullptr;
}

std::optional<XmlElement> ParseXml(const QString& text, QString* error)
{
    QXmlStreamReader r(text);
    std::vector<XmlElement> stack;
    std::optional<XmlElement> root;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            XmlElement e;
            e.name = r.name().toString();
            for (const QXmlStreamAttribute& a : r.attributes())
                e.attributes.push_back({a.qualifiedName().toString(), a.value().toString()});
            stack.push_back(std::move(e));
        } else if (r.isEndElement()) {
            XmlElement done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty())
                root = std::move(done);
            else
                stack.back().children.push_back(std::move(done));
        } else if (r.isCharacters() && !r.isWhitespace() && !stack.empty()) {
            stack.back().text += r.text();
        }
    }
    if (r.hasError() || !root) {
        if (error)
            *error = r.hasError() ? QStringLiteral("%1 (line %2)").arg(r.errorString()).arg(r.lineNumber())
                                  : QStringLiteral("no root element");
        return std::nullopt;
    }
    return root;
}

namespace {

void writeElement(QXmlStreamWriter& w, const XmlElement& e)
{
    w.writeStartElement(e.name);
    for (const auto& [k, v] : e.attributes)
        w.writeAttribute(k, v);
    if (!e.text.isEmpty())
        w.writeCharacters(e.text);
    for (const XmlElement& c : e.children)
        writeElement(w, c);
    w.writeEndElement();
}

} // namespace

QString WriteXml(const XmlElement& root, const QString& encoding)
{
    QString body;
    QXmlStreamWriter w(&body);
    w.setAutoFormatting(false);
    writeElement(w, root);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(encoding) + body;
}

QString DeclaredEncoding(const QByteArray& document)
{
    static const QRegularExpression decl(QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    const auto m = decl.match(QString::fromLatin1(document.left(200)));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("UTF-8");
}

} // namespace sds
