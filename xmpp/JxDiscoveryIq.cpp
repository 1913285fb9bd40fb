/*
 * Reads, writes and fingerprints service discovery queries, both the info and the items kind.
 * isDiscoveryIq recognises the stanza by the namespace of its query child, parseElementFromChild
 * fills the shared data from that child, and toXmlElementFromChild writes it back in stored order.
 * verificationString reduces identities, features and form to one canonical text and hashes it,
 * which is what entity capabilities compare. It sorts copies, so computing the hash does not
 * change what is written.
 */
#include "JxDiscoveryIq.h"

#include "JxConstants.h"
#include "JxUtils.h"

#include "core/types.h"

#include <QDomElement>
#include <QMap>
#include <QSharedData>
#include <QXmlStreamWriter>
#include <QtDebug>

#include <algorithm>

namespace {

// Ordering of the capabilities string: plain UTF-16 code units, never the locale.
bool codeUnitLess(const QString &a, const QString &b) {
    // Two clients have to arrive at the same order or their hashes differ. By code unit "B" (0x42)
    // comes before "a" (0x61), which a locale might reverse.
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// Compares category, then type, language and name, moving on only while the earlier ones are
// equal. The name as last key fixes the order of identities that differ in nothing else.
bool identityLessThan(const JxDiscoveryIq::Identity &a, const JxDiscoveryIq::Identity &b) {
    if (a.category() != b.category()) return codeUnitLess(a.category(), b.category());
    if (a.type() != b.type()) return codeUnitLess(a.type(), b.type());
    if (a.language() != b.language()) return codeUnitLess(a.language(), b.language());
    return codeUnitLess(a.name(), b.name());
}

} // namespace

class JxDiscoveryIqPrivate : public QSharedData {
public:
    QStringList features;
    QList<JxDiscoveryIq::Identity> identities;
    QList<JxDiscoveryIq::Item> items;
    // Null until set or parsed; a null form adds nothing to the hash and nothing to the XML.
    JxDataForm form;
    QString queryNode;
    JxDiscoveryIq::QueryType queryType = JxDiscoveryIq::DiscoInfo;
};

JxDiscoveryIq::JxDiscoveryIq(JxIq::Type type) : JxIq(type), d(new JxDiscoveryIqPrivate) {}
JxDiscoveryIq::JxDiscoveryIq(const JxDiscoveryIq &other) = default;
JxDiscoveryIq::~JxDiscoveryIq() = default;
JxDiscoveryIq &JxDiscoveryIq::operator=(const JxDiscoveryIq &other) = default;

QStringList JxDiscoveryIq::features() const { return d->features; }
void JxDiscoveryIq::setFeatures(const QStringList &features) { d->features = features; }
QList<JxDiscoveryIq::Identity> JxDiscoveryIq::identities() const { return d->identities; }
void JxDiscoveryIq::setIdentities(const QList<Identity> &identities) { d->identities = identities; }
QList<JxDiscoveryIq::Item> JxDiscoveryIq::items() const { return d->items; }
void JxDiscoveryIq::setItems(const QList<Item> &items) { d->items = items; }
JxDataForm JxDiscoveryIq::form() const { return d->form; }
void JxDiscoveryIq::setForm(const JxDataForm &form) { d->form = form; }
QString JxDiscoveryIq::queryNode() const { return d->queryNode; }
void JxDiscoveryIq::setQueryNode(const QString &node) { d->queryNode = node; }
JxDiscoveryIq::QueryType JxDiscoveryIq::queryType() const { return d->queryType; }
void JxDiscoveryIq::setQueryType(QueryType type) { d->queryType = type; }

// Returns the raw digest, not Base64. An identity client, pc, no language, name "Jx" with the
// features b, a, b gives the text "client/pc//Jx<a<b<", and that text is hashed.
QByteArray JxDiscoveryIq::verificationString() const {
    QString s;

    QList<Identity> identities = d->identities;
    std::stable_sort(identities.begin(), identities.end(), identityLessThan);
    QStringList features = d->features;
    std::sort(features.begin(), features.end(), codeUnitLess);
    // std::unique removes only adjacent duplicates, so it depends on the sort before it: b, a, b
    // becomes a, b, b and then a, b.
    features.erase(std::unique(features.begin(), features.end()), features.end());

    for (const Identity &identity : qAsConst(identities)) {
        // One pass, so a "%1" inside a value is copied as it is.
        s += QStringLiteral("%1/%2/%3/%4<")
                 .arg(identity.category(), identity.type(), identity.language(), identity.name());
    }
    for (const QString &feature : qAsConst(features)) s += feature + QLatin1Char('<');

    if (!d->form.isNull()) {
        QMap<QString, JxDataForm::Field> fieldMap; // QMap orders its QString keys by code unit
        const QList<JxDataForm::Field> fields = d->form.fields();
        // insert replaces an earlier field with the same key, so the last duplicate counts.
        for (const JxDataForm::Field &field : fields) fieldMap.insert(field.key(), field);

        if (fieldMap.contains(QStringLiteral("FORM_TYPE"))) {
            // take removes the field from the map, so the loop below does not add it again. Its
            // value leads the form's part without its key: FORM_TYPE "f" and a field "os" with the
            // values b, a give "f<os<a<b<".
            const JxDataForm::Field formType = fieldMap.take(QStringLiteral("FORM_TYPE"));
            s += formType.value().toString() + QLatin1Char('<');
            for (auto it = fieldMap.constBegin(); it != fieldMap.constEnd(); ++it) {
                s += it.key() + QLatin1Char('<');
                const QVariant value = it.value().value();
                // The order of several values carries no meaning, so they are sorted. A plain
                // string also converts, to a list of one, and comes out unchanged.
                if (value.canConvert<QStringList>()) {
                    QStringList list = value.toStringList();
                    std::sort(list.begin(), list.end(), codeUnitLess);
                    s += list.join(QLatin1Char('<'));
                } else {
                    s += value.toString();
                }
                s += QLatin1Char('<');
            }
        } else {
            // The form then stays out of the text, and the hash covers identities and features
            // alone.
            qWarning("JxDiscoveryIq form does not contain FORM_TYPE");
        }
    }

    // The hash runs over UTF-8 bytes, not QString's UTF-16 units, so that other implementations
    // get the same result.
    const QByteArray utf8 = s.toUtf8();
    // 20 bytes is the length of a SHA-1 digest. The buffer starts uninitialised; hashSha1 supplies
    // its content.
    QByteArray digest(20, Qt::Uninitialized);
    hashSha1(utf8.constData(), uint32(utf8.size()), digest.data());
    return digest;
}

bool JxDiscoveryIq::isDiscoveryIq(const QDomElement &element) {
    // Needs a document parsed with namespace processing, as namespaceURI is empty otherwise. A
    // missing query child also gives an empty namespace, hence false.
    const QString ns = element.firstChildElement(QStringLiteral("query")).namespaceURI();
    return ns == QLatin1String(ns_disco_info) || ns == QLatin1String(ns_disco_items);
}

// Features, identities and items are appended to what the object holds, so parse into a fresh one.
void JxDiscoveryIq::parseElementFromChild(const QDomElement &element) {
    const QDomElement query = element.firstChildElement(QStringLiteral("query"));
    d->queryNode = query.attribute(QStringLiteral("node"));
    // Anything but the items namespace counts as info, even a missing query; isDiscoveryIq is the
    // test that tells them apart.
    d->queryType = query.namespaceURI() == QLatin1String(ns_disco_items) ? DiscoItems : DiscoInfo;

    for (QDomElement child = query.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // Children are sorted by tag name whatever the query type, so the lists may hold entries
        // that toXmlElementFromChild leaves out for that type.
        const QString name = child.tagName();
        if (name == QLatin1String("feature")) {
            d->features.append(child.attribute(QStringLiteral("var")));
        } else if (name == QLatin1String("identity")) {
            Identity identity;
            identity.setLanguage(child.attribute(QStringLiteral("xml:lang")));
            identity.setCategory(child.attribute(QStringLiteral("category")));
            identity.setName(child.attribute(QStringLiteral("name")));
            identity.setType(child.attribute(QStringLiteral("type")));
            // With namespace processing the attribute is not found under its prefixed name.
            const QDomNamedNodeMap attributes = child.attributes();
            // Compares the qualified name of each attribute and overwrites the language only on a
            // match, so the value read above stands otherwise.
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomNode attr = attributes.item(i);
                if (attr.nodeName() == QLatin1String("xml:lang")) {
                    identity.setLanguage(attr.nodeValue());
                    break;
                }
            }
            d->identities.append(identity);
        } else if (name == QLatin1String("item")) {
            Item item;
            item.setJid(child.attribute(QStringLiteral("jid")));
            item.setName(child.attribute(QStringLiteral("name")));
            item.setNode(child.attribute(QStringLiteral("node")));
            d->items.append(item);
        } else if (name == QLatin1String("x") && child.namespaceURI() == QLatin1String(ns_data)) {
            // A fresh form keeps the fields of two x elements from mixing, since parse appends;
            // the last x element replaces the form. One of unknown type leaves it null.
            JxDataForm form;
            form.parse(child);
            d->form = form;
        }
    }
}

void JxDiscoveryIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("query"));
    writer->writeAttribute(
        QStringLiteral("xmlns"),
        QLatin1String(d->queryType == DiscoItems ? ns_disco_items : ns_disco_info));
    helperToXmlAddAttribute(writer, QStringLiteral("node"), d->queryNode);

    // The type selects what is written: items, or identities and features. With empty lists, as in
    // a plain request, the query has just its namespace and node.
    if (d->queryType == DiscoItems) {
        for (const Item &item : qAsConst(d->items)) {
            writer->writeStartElement(QStringLiteral("item"));
            helperToXmlAddAttribute(writer, QStringLiteral("jid"), item.jid());
            helperToXmlAddAttribute(writer, QStringLiteral("name"), item.name());
            helperToXmlAddAttribute(writer, QStringLiteral("node"), item.node());
            writer->writeEndElement();
        }
    } else {
        for (const Identity &identity : qAsConst(d->identities)) {
            writer->writeStartElement(QStringLiteral("identity"));
            // The xml prefix is predefined in XML, so it needs no namespace declaration.
            helperToXmlAddAttribute(writer, QStringLiteral("xml:lang"), identity.language());
            helperToXmlAddAttribute(writer, QStringLiteral("category"), identity.category());
            helperToXmlAddAttribute(writer, QStringLiteral("name"), identity.name());
            helperToXmlAddAttribute(writer, QStringLiteral("type"), identity.type());
            writer->writeEndElement();
        }
        for (const QString &feature : qAsConst(d->features)) {
            writer->writeStartElement(QStringLiteral("feature"));
            helperToXmlAddAttribute(writer, QStringLiteral("var"), feature);
            writer->writeEndElement();
        }
    }
    // Follows either kind of content and writes nothing when the form is null.
    d->form.toXml(writer);
    writer->writeEndElement();
}
