#pragma once
// A small element tree for the regional export's XML document: read with
// QXmlStreamReader, changed in place, written back compact with a
// declaration of the caller's encoding. Attributes keep their order;
// comments, processing instructions and white space between elements are
// dropped.
#include <QPair>
#include <QString>
#include <optional>
#include <vector>

namespace sds {

struct XmlElement {
    QString name;
    std::vector<QPair<QString, QString>> attributes;
    std::vector<XmlElement> children;
    QString text; // character data, when the element holds any besides white space

    QString attribute(const QString& n) const;
    void setAttribute(const QString& n, const QString& value);
    // The first child element named `element` whose attribute `attr` is `value`.
    XmlElement* findChild(const QString& element, const QString& attr, const QString& value);
    // The same anywhere below this element, depth first.
    XmlElement* findDescendant(const QString& element, const QString& attr, const QString& value);
};

// The root element of `text`; nullopt (and `error` set) when it does not parse.
std::optional<XmlElement> ParseXml(const QString& text, QString* error = nullptr);

// The document as text: an XML declaration naming `encoding`, then the
// elements without indentation or line breaks.
QString WriteXml(const XmlElement& root, const QString& encoding);

// The encoding named in the document's declaration ("UTF-8" when none).
QString DeclaredEncoding(const QByteArray& document);

} // namespace sds
