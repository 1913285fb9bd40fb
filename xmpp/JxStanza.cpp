#include "JxStanza.h"

#include "JxChildren.h"
#include "JxConstants.h"
#include "JxUtils.h"

#include <QDomElement>
#include <QSharedData>
#include <QXmlStreamWriter>

namespace {

const char *const errorTypes[] = {"cancel", "continue", "modify", "auth", "wait"};

const char *const errorConditions[] = {"bad-request",
                                       "conflict",
                                       "feature-not-implemented",
                                       "forbidden",
                                       "gone",
                                       "internal-server-error",
                                       "item-not-found",
                                       "jid-malformed",
                                       "not-acceptable",
                                       "not-allowed",
                                       "not-authorized",
                                       "payment-required",
                                       "recipient-unavailable",
                                       "redirect",
                                       "registration-required",
                                       "remote-server-not-found",
                                       "remote-server-timeout",
                                       "resource-constraint",
                                       "service-unavailable",
                                       "subscription-required",
                                       "undefined-condition",
                                       "unexpected-request"};

template <std::size_t N>
QString tableText(const char *const (&table)[N], int value) {
    return value >= 0 && value < int(N) ? QString::fromLatin1(table[value]) : QString();
}

template <std::size_t N>
int tableIndex(const char *const (&table)[N], const QString &text) {
    for (int i = 0; i < int(N); ++i) {
        if (text == QLatin1String(table[i])) return i;
    }
    return -1;
}

} // namespace

// ---- JxExtendedAddress ----

class JxExtendedAddressPrivate : public QSharedData {
public:
    bool delivered = false;
    QString description;
    QString jid;
    QString type;
};

JxExtendedAddress::JxExtendedAddress() : d(new JxExtendedAddressPrivate) {}
JxExtendedAddress::JxExtendedAddress(const JxExtendedAddress &other) = default;
JxExtendedAddress::~JxExtendedAddress() = default;
JxExtendedAddress &JxExtendedAddress::operator=(const JxExtendedAddress &other) = default;

QString JxExtendedAddress::description() const { return d->description; }
void JxExtendedAddress::setDescription(const QString &description) { d->description = description; }
QString JxExtendedAddress::jid() const { return d->jid; }
void JxExtendedAddress::setJid(const QString &jid) { d->jid = jid; }
QString JxExtendedAddress::type() const { return d->type; }
void JxExtendedAddress::setType(const QString &type) { d->type = type; }
bool JxExtendedAddress::isDelivered() const { return d->delivered; }
void JxExtendedAddress::setDelivered(bool delivered) { d->delivered = delivered; }

bool JxExtendedAddress::isValid() const { return !d->type.isEmpty() && !d->jid.isEmpty(); }

void JxExtendedAddress::parse(const QDomElement &element) {
    d->delivered = element.attribute(QStringLiteral("delivered")) == QLatin1String("true");
    d->description = element.attribute(QStringLiteral("desc"));
    d->jid = element.attribute(QStringLiteral("jid"));
    d->type = element.attribute(QStringLiteral("type"));
}

void JxExtendedAddress::toXml(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("address"));
    if (d->delivered) writer->writeAttribute(QStringLiteral("delivered"), QStringLiteral("true"));
    helperToXmlAddAttribute(writer, QStringLiteral("desc"), d->description);
    writer->writeAttribute(QStringLiteral("jid"), d->jid);
    writer->writeAttribute(QStringLiteral("type"), d->type);
    writer->writeEndElement();
}

// ---- JxStanza::Error ----

QString JxStanza::Error::getTypeStr() const { return tableText(errorTypes, m_type); }
QString JxStanza::Error::getConditionStr() const { return tableText(errorConditions, m_condition); }

void JxStanza::Error::setTypeFromStr(const QString &type) {
    m_type = Type(tableIndex(errorTypes, type));
}

void JxStanza::Error::setConditionFromStr(const QString &condition) {
    m_condition = Condition(tableIndex(errorConditions, condition));
}

bool JxStanza::Error::isWritten() const {
    return !getTypeStr().isEmpty() || !getConditionStr().isEmpty();
}

void JxStanza::Error::parse(const QDomElement &element) {
    bool ok = false;
    m_code = element.attribute(QStringLiteral("code")).toInt(&ok);
    if (!ok) m_code = 0;
    setTypeFromStr(element.attribute(QStringLiteral("type")));

    QString conditionName;
    QString text;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("text")) {
            text = child.text();
        } else if (child.namespaceURI() == QLatin1String(ns_stanza)) {
            conditionName = child.tagName();
        }
    }
    setConditionFromStr(conditionName);
    m_text = text;
}

void JxStanza::Error::toXml(QXmlStreamWriter *writer) const {
    const QString type = getTypeStr();
    const QString condition = getConditionStr();
    if (type.isEmpty() && condition.isEmpty()) return;

    writer->writeStartElement(QStringLiteral("error"));
    helperToXmlAddAttribute(writer, QStringLiteral("type"), type);
    if (m_code > 0) writer->writeAttribute(QStringLiteral("code"), QString::number(m_code));
    if (!condition.isEmpty()) {
        writer->writeStartElement(condition);
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_stanza));
        writer->writeEndElement();
    }
    if (!m_text.isEmpty()) {
        writer->writeStartElement(QStringLiteral("text"));
        writer->writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("en"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_stanza));
        writer->writeCharacters(m_text);
        writer->writeEndElement();
    }
    writer->writeEndElement();
}

// ---- JxStanza ----

class JxStanzaPrivate : public QSharedData {
public:
    QString to;
    QString from;
    QString id;
    QString lang;
    JxStanza::Error error;
    QList<JxElement> extensions;
    QList<JxExtendedAddress> extendedAddresses;
};

QAtomicInteger<quint32> JxStanza::s_uniqeIdNo(0);

JxStanza::JxStanza(const QString &from, const QString &to) : d(new JxStanzaPrivate) {
    d->from = from;
    d->to = to;
}

JxStanza::JxStanza(const JxStanza &other) = default;
JxStanza::~JxStanza() = default;
JxStanza &JxStanza::operator=(const JxStanza &other) = default;

QString JxStanza::to() const { return d->to; }
void JxStanza::setTo(const QString &to) { d->to = to; }
QString JxStanza::from() const { return d->from; }
void JxStanza::setFrom(const QString &from) { d->from = from; }
QString JxStanza::id() const { return d->id; }
void JxStanza::setId(const QString &id) { d->id = id; }
QString JxStanza::lang() const { return d->lang; }
void JxStanza::setLang(const QString &lang) { d->lang = lang; }
JxStanza::Error JxStanza::error() const { return d->error; }
void JxStanza::setError(const Error &error) { d->error = error; }
QList<JxElement> JxStanza::extensions() const { return d->extensions; }
void JxStanza::setExtensions(const QList<JxElement> &extensions) { d->extensions = extensions; }
QList<JxExtendedAddress> JxStanza::extendedAddresses() const { return d->extendedAddresses; }

void JxStanza::setExtendedAddresses(const QList<JxExtendedAddress> &addresses) {
    d->extendedAddresses = addresses;
}

void JxStanza::generateAndSetNextId() {
    const quint32 next = s_uniqeIdNo.fetchAndAddRelaxed(1) + 1;
    setId(QStringLiteral("jx") + QString::number(next));
}

void JxStanza::parse(const QDomElement &element) {
    d->from = element.attribute(QStringLiteral("from"));
    d->to = element.attribute(QStringLiteral("to"));
    d->id = element.attribute(QStringLiteral("id"));
    d->lang = element.attribute(QStringLiteral("lang"));

    // The error in the stanza's own namespace, the addresses in theirs; two of either are
    // read as none.
    const JxChild errorElement =
        jxSingleChild(element, QStringLiteral("error"), element.namespaceURI());
    if (!errorElement.element.isNull() && !errorElement.repeated)
        d->error.parse(errorElement.element);

    const JxChild addressList =
        jxSingleChild(element, QStringLiteral("addresses"), QLatin1String(ns_extended_addressing));
    const QDomElement addresses = addressList.repeated ? QDomElement() : addressList.element;
    for (QDomElement a = addresses.firstChildElement(QStringLiteral("address")); !a.isNull();
         a = a.nextSiblingElement(QStringLiteral("address"))) {
        JxExtendedAddress address;
        address.parse(a);
        if (address.isValid()) d->extendedAddresses.append(address);
    }
}

bool JxStanza::isErrorExtension(const JxElement &element) {
    if (element.tagName() != QLatin1String("error")) return false;
    const QString ns = element.attribute(QStringLiteral("xmlns"));
    return ns.isEmpty() || ns == QLatin1String(ns_client);
}

void JxStanza::extensionsToXml(QXmlStreamWriter *writer) const { extensionsToXml(writer, nullptr); }

void JxStanza::extensionsToXml(QXmlStreamWriter *writer,
                               const std::function<bool(const JxElement &)> &skip) const {
    if (!d->extendedAddresses.isEmpty()) {
        writer->writeStartElement(QStringLiteral("addresses"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_extended_addressing));
        for (const JxExtendedAddress &address : qAsConst(d->extendedAddresses))
            address.toXml(writer);
        writer->writeEndElement();
    }
    const bool errorWritten = d->error.isWritten();
    for (const JxElement &extension : qAsConst(d->extensions)) {
        if (errorWritten && isErrorExtension(extension)) continue;
        if (skip && skip(extension)) continue;
        extension.toXml(writer);
    }
}
