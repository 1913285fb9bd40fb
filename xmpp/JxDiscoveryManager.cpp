/*
 * Turns incoming discovery stanzas into either a reply or a signal. handleStanza() parses the
 * element and, for an information query it accepts, sends the result of capabilities() with the
 * request's id, sender and node filled in. Results and errors go out as signals instead. The
 * returned bool says whether the stanza was consumed.
 */
#include "JxDiscoveryManager.h"

#include <QCoreApplication>
#include <QDomElement>

#include "JxClient.h"
#include "JxConstants.h"
#include "JxUtils.h"

class JxDiscoveryManagerPrivate {
public:
    QString capabilitiesNode = QStringLiteral("urn:tessaly:desktop");
    QString category = QStringLiteral("client");
    QString type = QStringLiteral("pc");
    QString name;
};

JxDiscoveryManager::JxDiscoveryManager() : d(new JxDiscoveryManagerPrivate) {
    const QString application = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    // Name and version are read once, here, so the application must set them before this object is
    // built; later changes do not reach clientName(). The fallback needs both to be empty: name
    // "Foo" with version "1.2" gives "Foo 1.2".
    if (application.isEmpty() && version.isEmpty())
        d->name = QStringLiteral("%1 %2").arg(QStringLiteral("Based on Jx"), JxVersion());
    else d->name = QStringLiteral("%1 %2").arg(application, version);
}

JxDiscoveryManager::~JxDiscoveryManager() { delete d; }

QString JxDiscoveryManager::clientCapabilitiesNode() const { return d->capabilitiesNode; }
QString JxDiscoveryManager::clientCategory() const { return d->category; }
QString JxDiscoveryManager::clientType() const { return d->type; }
QString JxDiscoveryManager::clientName() const { return d->name; }

QStringList JxDiscoveryManager::discoveryFeatures() const {
    return QStringList() << QLatin1String(ns_disco_info);
}

JxDiscoveryIq JxDiscoveryManager::capabilities() const {
    JxDiscoveryIq iq(JxIq::Result);
    iq.setQueryType(JxDiscoveryIq::DiscoInfo);

    QStringList features;
    features << QLatin1String(ns_data) << QStringLiteral("http://jabber.org/protocol/rsm")
             << QLatin1String(ns_xhtml_im) << QLatin1String(ns_chat_states)
             << QLatin1String(ns_capabilities) << QLatin1String(ns_ping)
             << QLatin1String(ns_attention) << QLatin1String(ns_chat_markers);
    QList<JxDiscoveryIq::Identity> identities;
    JxDiscoveryIq::Identity identity;
    identity.setCategory(d->category);
    identity.setType(d->type);
    identity.setName(d->name);
    identities << identity;

    // Without a client the result holds just the built-in features and the one identity. The
    // discovery namespace is not in the built-in list: it enters through discoveryFeatures() when
    // this manager is itself among the client's extensions.
    if (client()) {
        const QList<JxClientExtension *> extensions = client()->extensions();
        for (JxClientExtension *extension : extensions) {
            if (!extension) continue;
            features << extension->discoveryFeatures();
            identities << extension->discoveryIdentities();
        }
    }
    iq.setFeatures(features);
    iq.setIdentities(identities);
    return iq;
}

bool JxDiscoveryManager::handleStanza(const QDomElement &element) {
    if (element.tagName() != QLatin1String("iq") || !JxDiscoveryIq::isDiscoveryIq(element))
        return false;
    JxDiscoveryIq request;
    request.parse(element);
    switch (request.type()) {
    case JxIq::Get: {
        const QString node = request.queryNode();
        // An empty node asks about the client as a whole. Otherwise only the prefix is compared,
        // so "urn:tessaly:desktop#abc" is accepted whatever follows the "#". Item queries and
        // other nodes are left unconsumed.
        if (request.queryType() != JxDiscoveryIq::DiscoInfo ||
            !(node.isEmpty() || node.startsWith(d->capabilitiesNode)))
            return false;
        JxDiscoveryIq answer = capabilities();
        answer.setId(request.id());
        answer.setTo(request.from());
        // The node is echoed as received, suffix included, so the asker can match the answer to
        // the node it queried.
        answer.setQueryNode(node);
        if (client()) client()->sendPacket(answer);
        return true;
    }
    case JxIq::Set: return false;
    // Errors share the signals with results, so a receiver must check the type of the iq before
    // using its content.
    case JxIq::Result:
    case JxIq::Error:
        if (request.queryType() == JxDiscoveryIq::DiscoInfo) emit infoReceived(request);
        else emit itemsReceived(request);
        return true;
    }
    return false;
}
