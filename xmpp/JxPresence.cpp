#include "JxPresence.h"

#include "JxChildren.h"
#include "JxConstants.h"
#include "JxUtils.h"

#include <QDomElement>
#include <QSharedData>
#include <QXmlStreamWriter>

namespace {
const char *const presence_types[] = {
    "error", "", "unavailable", "subscribe", "subscribed", "unsubscribe", "unsubscribed", "probe"};
const char *const presence_shows[] = {"", "away", "xa", "dnd", "chat", "invisible"};

template <std::size_t N>
int lookUp(const char *const (&table)[N], const QString &text) {
    for (int i = 0; i < int(N); ++i) {
        if (text == QLatin1String(table[i])) return i;
    }
    return -1;
}
} // namespace

class JxPresencePrivate : public QSharedData {
public:
    JxPresence::AvailableStatusType availableStatusType = JxPresence::Online;
    int priority = 0;
    QString statusText;
    JxPresence::Type type = JxPresence::Available;
    QByteArray photoHash;
    JxPresence::VCardUpdateType vCardUpdateType = JxPresence::UpdateNone;
    QString capabilityHash;
    QString capabilityNode;
    QByteArray capabilityVer;
    QStringList capabilityExt;
    JxMucItem mucItem;
    QString mucPassword;
    QList<int> mucStatusCodes;
    bool mucSupported = false;
    QString malformed;
};

JxPresence::JxPresence(JxPresence::Type type) : d(new JxPresencePrivate) { d->type = type; }

JxPresence::JxPresence(const JxPresence &other) = default;
JxPresence::~JxPresence() = default;
JxPresence &JxPresence::operator=(const JxPresence &other) = default;

JxPresence::Type JxPresence::type() const { return d->type; }
void JxPresence::setType(JxPresence::Type type) { d->type = type; }
JxPresence::AvailableStatusType JxPresence::availableStatusType() const {
    return d->availableStatusType;
}
void JxPresence::setAvailableStatusType(AvailableStatusType type) { d->availableStatusType = type; }
int JxPresence::priority() const { return d->priority; }
void JxPresence::setPriority(int priority) { d->priority = priority; }
QString JxPresence::statusText() const { return d->statusText; }
void JxPresence::setStatusText(const QString &text) { d->statusText = text; }
QByteArray JxPresence::photoHash() const { return d->photoHash; }
void JxPresence::setPhotoHash(const QByteArray &hash) { d->photoHash = hash; }
JxPresence::VCardUpdateType JxPresence::vCardUpdateType() const { return d->vCardUpdateType; }
void JxPresence::setVCardUpdateType(VCardUpdateType type) { d->vCardUpdateType = type; }
QString JxPresence::capabilityHash() const { return d->capabilityHash; }
void JxPresence::setCapabilityHash(const QString &hash) { d->capabilityHash = hash; }
QString JxPresence::capabilityNode() const { return d->capabilityNode; }
void JxPresence::setCapabilityNode(const QString &node) { d->capabilityNode = node; }
QByteArray JxPresence::capabilityVer() const { return d->capabilityVer; }
void JxPresence::setCapabilityVer(const QByteArray &ver) { d->capabilityVer = ver; }
QStringList JxPresence::capabilityExt() const { return d->capabilityExt; }
JxMucItem JxPresence::mucItem() const { return d->mucItem; }
void JxPresence::setMucItem(const JxMucItem &item) { d->mucItem = item; }
QString JxPresence::mucPassword() const { return d->mucPassword; }
void JxPresence::setMucPassword(const QString &password) { d->mucPassword = password; }
QList<int> JxPresence::mucStatusCodes() const { return d->mucStatusCodes; }
void JxPresence::setMucStatusCodes(const QList<int> &codes) { d->mucStatusCodes = codes; }
bool JxPresence::isMucSupported() const { return d->mucSupported; }
void JxPresence::setMucSupported(bool supported) { d->mucSupported = supported; }
QString JxPresence::malformed() const { return d->malformed; }

void JxPresence::parse(const QDomElement &element) {
    JxStanza::parse(element);

    const int type = lookUp(presence_types, element.attribute(QStringLiteral("type")));
    if (type >= 0) d->type = Type(type);
    d->malformed.clear();
    // A child read here given twice makes the presence malformed, and is read as none given.
    const auto refuse = [this](const char *what) {
        if (d->malformed.isEmpty())
            d->malformed = QStringLiteral("two %1 elements").arg(QLatin1String(what));
    };
    const auto single = [&refuse](const QDomElement &parent, const QString &name, const QString &ns,
                                  const char *what) {
        const JxChild child = jxSingleChild(parent, name, ns);
        if (!child.repeated) return child.element;
        refuse(what);
        return QDomElement();
    };
    // Found by name in the stanza's own namespace.
    const QString ownNs = element.namespaceURI();
    const auto own = [&](const char *name) {
        return single(element, QLatin1String(name), ownNs, name).text();
    };
    const int show = lookUp(presence_shows, own("show"));
    if (show >= 0) d->availableStatusType = AvailableStatusType(show);
    // A status is given once per language (several languages are allowed); the one without
    // a language is read, else the presence's own, else the first.
    {
        const QString xmlNs = QStringLiteral("http://www.w3.org/XML/1998/namespace");
        QStringList langs;
        QDomElement chosen;
        int rank = 0;
        for (QDomElement status = element.firstChildElement(QStringLiteral("status"));
             !status.isNull(); status = status.nextSiblingElement(QStringLiteral("status"))) {
            if (status.namespaceURI() != ownNs) continue;
            const QString given = status.attributeNS(xmlNs, QStringLiteral("lang"));
            if (langs.contains(given)) {
                refuse("status");
                chosen = QDomElement();
                break;
            }
            langs << given;
            const int r = given.isEmpty() ? 3 : given == lang() ? 2 : 1;
            if (r > rank) {
                rank = r;
                chosen = status;
            }
        }
        d->statusText = chosen.text();
    }
    bool ok = false;
    d->priority = own("priority").toInt(&ok);
    if (!ok) d->priority = 0;
    d->vCardUpdateType = UpdateNone;
    const QString x = QStringLiteral("x");
    const QDomElement muc = single(element, x, QLatin1String(ns_muc), "muc");
    const QDomElement mucUser = single(element, x, QLatin1String(ns_muc_user), "muc#user");
    const QDomElement vCardUpdate =
        single(element, x, QLatin1String(ns_vcard_update), "vCard update");
    const QDomElement caps =
        single(element, QStringLiteral("c"), QLatin1String(ns_capabilities), "capabilities");

    QList<JxElement> extensions;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString ns = child.namespaceURI();
        const QString name = child.tagName();
        if (ns == QLatin1String(ns_muc)) {
            if (child != muc) continue;
            d->mucSupported = true;
            d->mucPassword = child.firstChildElement(QStringLiteral("password")).text();
        } else if (ns == QLatin1String(ns_muc_user)) {
            if (child != mucUser) continue;
            const QDomElement item = single(child, QStringLiteral("item"), ns, "item");
            // The item's actor and reason, each once (the item reads a repeated one as none).
            if (!item.isNull()) {
                (void)single(item, QStringLiteral("actor"), item.namespaceURI(), "actor");
                (void)single(item, QStringLiteral("reason"), item.namespaceURI(), "reason");
            }
            d->mucItem.parse(item);
            d->mucStatusCodes.clear();
            for (QDomElement status = child.firstChildElement(QStringLiteral("status"));
                 !status.isNull(); status = status.nextSiblingElement(QStringLiteral("status"))) {
                d->mucStatusCodes.append(status.attribute(QStringLiteral("code")).toInt());
            }
        } else if (ns == QLatin1String(ns_vcard_update)) {
            if (child != vCardUpdate) continue;
            const JxChild photoChild = jxSingleChild(child, QStringLiteral("photo"), ns);
            if (photoChild.repeated) {
                // Neither photo: nothing is told of the picture.
                refuse("photo");
                continue;
            }
            const QDomElement photo = photoChild.element;
            if (photo.isNull()) {
                d->photoHash.clear();
                d->vCardUpdateType = UpdatePending;
            } else {
                d->photoHash = QByteArray::fromHex(photo.text().toLatin1());
                d->vCardUpdateType = d->photoHash.isEmpty() ? UpdateNoPhoto : UpdatePhoto;
            }
        } else if (name == QLatin1String("c") && ns == QLatin1String(ns_capabilities)) {
            if (child != caps) continue;
            d->capabilityNode = child.attribute(QStringLiteral("node"));
            d->capabilityVer =
                QByteArray::fromBase64(child.attribute(QStringLiteral("ver")).toLatin1());
            d->capabilityHash = child.attribute(QStringLiteral("hash"));
            d->capabilityExt =
                child.attribute(QStringLiteral("ext")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else if (name == QLatin1String("addresses") || name == QLatin1String("error") ||
                   name == QLatin1String("show") || name == QLatin1String("status") ||
                   name == QLatin1String("priority")) {
            // read above
        } else {
            extensions.append(JxElement(child));
        }
    }
    setExtensions(extensions);
}

void JxPresence::toXml(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("presence"));
    helperToXmlAddAttribute(writer, QStringLiteral("xml:lang"), lang());
    helperToXmlAddAttribute(writer, QStringLiteral("id"), id());
    helperToXmlAddAttribute(writer, QStringLiteral("to"), to());
    helperToXmlAddAttribute(writer, QStringLiteral("from"), from());
    if (d->type >= 0 && d->type < 8) {
        helperToXmlAddAttribute(writer, QStringLiteral("type"),
                                QLatin1String(presence_types[d->type]));
    }
    if (d->availableStatusType > Online && d->availableStatusType <= Invisible) {
        helperToXmlAddTextElement(writer, QStringLiteral("show"),
                                  QLatin1String(presence_shows[d->availableStatusType]));
    }
    if (!d->statusText.isEmpty())
        helperToXmlAddTextElement(writer, QStringLiteral("status"), d->statusText);
    if (d->priority != 0) {
        helperToXmlAddTextElement(writer, QStringLiteral("priority"), QString::number(d->priority));
    }
    error().toXml(writer);

    if (d->mucSupported) {
        writer->writeStartElement(QStringLiteral("x"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_muc));
        if (!d->mucPassword.isEmpty()) {
            helperToXmlAddTextElement(writer, QStringLiteral("password"), d->mucPassword);
        }
        writer->writeEndElement();
    }
    if (!d->mucItem.isNull() || !d->mucStatusCodes.isEmpty()) {
        writer->writeStartElement(QStringLiteral("x"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_muc_user));
        if (!d->mucItem.isNull()) d->mucItem.toXml(writer);
        for (int code : qAsConst(d->mucStatusCodes)) {
            writer->writeStartElement(QStringLiteral("status"));
            writer->writeAttribute(QStringLiteral("code"), QString::number(code));
            writer->writeEndElement();
        }
        writer->writeEndElement();
    }
    if (d->vCardUpdateType != UpdateNone) {
        writer->writeStartElement(QStringLiteral("x"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_vcard_update));
        if (d->vCardUpdateType == UpdateNoPhoto) {
            writer->writeEmptyElement(QStringLiteral("photo"));
        } else if (d->vCardUpdateType == UpdatePhoto) {
            helperToXmlAddTextElement(writer, QStringLiteral("photo"),
                                      QString::fromLatin1(d->photoHash.toHex()));
        }
        writer->writeEndElement();
    }
    if (!d->capabilityNode.isEmpty() && !d->capabilityVer.isEmpty() &&
        !d->capabilityHash.isEmpty()) {
        writer->writeStartElement(QStringLiteral("c"));
        writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_capabilities));
        writer->writeAttribute(QStringLiteral("hash"), d->capabilityHash);
        writer->writeAttribute(QStringLiteral("node"), d->capabilityNode);
        writer->writeAttribute(QStringLiteral("ver"),
                               QString::fromLatin1(d->capabilityVer.toBase64()));
        writer->writeEndElement();
    }
    extensionsToXml(writer);
    writer->writeEndElement();
}
