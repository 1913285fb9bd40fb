// The push extension's dispatch: which stanza is which push, who may send it, and the
// follow-up synchronisations.

#include "session/sync/XmppInfoSyncManager.h"

#include "core/logs.h"
#include "protocol/IqNamespace.h"
#include "protocol/ProtoBufIqSupport.h"
#include "protocol/ServerOrigin.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/message/XmppProperties.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/sync/PushFollowUps.h"
#include "session/sync/PushSupport.h"
#include "xmpp/JxChildren.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxRosterManager.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace Xmpp {

SectionSyncs::~SectionSyncs() = default;
FriendRequests::~FriendRequests() = default;

namespace Push {

QString namespaceOf(const QDomElement &element) {
    const QString uri = element.namespaceURI();
    return uri.isEmpty() ? element.attribute(QStringLiteral("xmlns")) : uri;
}

QString mucNamespace(const char *path) {
    return QLatin1String("http://jabber.org/protocol/") + QLatin1String(path);
}

QDomElement groupPushX(const QDomElement &stanza, bool *twice) {
    if (twice) *twice = false;
    QDomElement x;
    for (QDomElement child = stanza.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (jxLocalName(child) != QLatin1String("x")) continue;
        const QString ns = namespaceOf(child);
        if (ns != mucNamespace("muc#roomupdate") && ns != mucNamespace("muc#user") &&
            ns != mucNamespace("muc#memberinfoupdate"))
            continue;
        if (!x.isNull()) {
            if (twice) *twice = true;
            return QDomElement();
        }
        x = child;
    }
    return x;
}

QDomElement onlyChild(const QDomElement &parent, const QString &name) {
    const JxChild child = jxSingleChild(parent, name, parent.namespaceURI());
    return child.repeated ? QDomElement() : child.element;
}

void refuse(const char *push) {
    LOG_W(QStringLiteral("%1 push from another sender ignored").arg(QLatin1String(push)));
}

QJsonObject jsonObject(const QString &text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace Push

using namespace Push;

PushStamp PushStamp::of(const QDomElement &stanza) {
    PushStamp stamp;
    // The one properties element of the service's namespace; none when it is ambiguous.
    const JxChild found =
        jxSingleChild(stanza, QStringLiteral("properties"), XmppProperties::xmlns());
    XmppProperties properties;
    if (found.repeated || !properties.parse(found.element)) return stamp;
    // Only numbers are taken: a tip without them stands where it is made, as before.
    const auto number = [&properties](const char *name) {
        const QString text = properties.property(QLatin1String(name)).propertyValue();
        bool ok = false;
        return text.toULongLong(&ok) > 0 && ok ? text : QString();
    };
    stamp.timestamp = number("message.prop.timestamp");
    stamp.seqNo = number("message.prop.seqNo");
    if (stamp.seqNo.toLongLong() > std::numeric_limits<int>::max()) stamp.seqNo.clear();
    return stamp;
}

namespace {

const char kGlobalParams[] = "presence.prop.update.global.params";

} // namespace

XmppInfoSyncManager::XmppInfoSyncManager() = default;

XmppInfoSyncManager::~XmppInfoSyncManager() = default;

void XmppInfoSyncManager::attachManager(XmppManager *manager, JxClient *client) {
    m_manager = manager;
    m_client = client;
    if (JxRosterManager *roster = client ? client->rosterManager() : nullptr)
        connect(roster, &JxRosterManager::subscriptionReceived, this,
                &XmppInfoSyncManager::onSubscriptionReceived);
}

void XmppInfoSyncManager::connectManagerSignals() {
    if (!m_manager) return;
    connect(m_manager, &XmppManager::peersGroupAdded, this, &XmppInfoSyncManager::onGroupAdded);
    connect(m_manager, &XmppManager::peersGroupUpdated, this, &XmppInfoSyncManager::onGroupAdded);
    connect(m_manager, &XmppManager::peersUserAdded, this, &XmppInfoSyncManager::onUserAdded);
    connect(m_manager, &XmppManager::peersUserUpdated, this, &XmppInfoSyncManager::onUserAdded);
}

QStringList XmppInfoSyncManager::discoveryFeatures() const { return QStringList(); }

bool XmppInfoSyncManager::handleStanza(const QDomElement &stanza) {
    if (!m_manager) return false;
    const QString tag = detail::localNameOf(stanza);
    if (tag == QLatin1String("message")) return handleMessage(stanza);
    if (tag == QLatin1String("presence")) return handlePresence(stanza);
    return false;
}

bool XmppInfoSyncManager::handleMessage(const QDomElement &stanza) {
    const QString id = stanza.attribute(QStringLiteral("id"));
    const QString from = stanza.attribute(QStringLiteral("from"));
    // Each child is found by name and namespace: a "request" of another namespace asks for
    // nothing, and a push's "x" is the one of a push namespace (two are no push at all).
    if (!detail::firstChildNamed(stanza, QStringLiteral("request")).isNull() &&
        !jxSingleChild(stanza, QStringLiteral("request"), serverReceiptsNamespace())
             .element.isNull())
        (void)m_manager->acknowledgeMessage(id);

    bool twice = false;
    const QDomElement x = groupPushX(stanza, &twice);
    if (twice) {
        LOG_W(QStringLiteral("push message with two pushes refused, from %1").arg(from));
        return false;
    }
    const bool anyX = !detail::firstChildNamed(stanza, QStringLiteral("x")).isNull();
    if (!anyX) {
        if (stanza.hasAttribute(QStringLiteral("type"))) return false;
        const JxChild bodyChild =
            jxSingleChild(stanza, QStringLiteral("body"), stanza.namespaceURI());
        if (bodyChild.repeated) return false;
        const QString body = bodyChild.element.text();
        if (body.isEmpty() || !body.contains(QLatin1String("mucroomname"))) return false;
        // A refused notice or push changes nothing and starts no sync either.
        if (!liveGroupPushCounts(joinNoticeClaim(body), id, from)) return false;
        syncGroups();
        return groupJoinApplication(id, body);
    }

    if (x.isNull()) return false;
    const QString ns = namespaceOf(x);
    if (ns == mucNamespace("muc#roomupdate")) {
        if (!liveGroupPushCounts(settingsClaim(x), id, from)) return false;
        syncGroups();
        return groupInfoUpdate(id, from, x, PushStamp::of(stanza));
    }
    if (ns == mucNamespace("muc#user")) {
        if (!liveGroupPushCounts(membershipClaim(from, x), id, from)) return false;
        syncGroups();
        return groupStatusUpdate(id, from, x, PushStamp::of(stanza));
    }
    if (ns == mucNamespace("muc#memberinfoupdate")) {
        if (!liveGroupPushCounts(memberNicknameClaim(from, x), id, from)) return false;
        syncGroups();
        return groupMemberInfoUpdate(id, from, x);
    }
    return false;
}

bool XmppInfoSyncManager::handlePresence(const QDomElement &stanza) {
    const QString id = stanza.attribute(QStringLiteral("id"));
    const QString from = stanza.attribute(QStringLiteral("from"));
    struct AccountPush {
        QString ns;
        const char *what;
    };
    const AccountPush accountPushes[] = {
        {mucNamespace("newsubscribe"), "friendship"},
        {iqNamespace(QStringLiteral("subscribebot")), "bot"},
        {iqNamespace(QStringLiteral("unsubscribebot")), "bot"},
        {iqNamespace(QStringLiteral("updatebot")), "bot"},
        {presenceNamespace(QStringLiteral("cleanmessage#cleanallmessageincludetavok")),
         "clean messages"},
    };
    // The push's "x" is the one of a push namespace, whatever other "x" the presence carries
    // (a client's own, as its picture's); two pushes in one presence are refused.
    const QString roomNs = mucNamespace("muc#user");
    QDomElement x;
    QString ns;
    for (QDomElement child = stanza.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (jxLocalName(child) != QLatin1String("x")) continue;
        const QString childNs = namespaceOf(child);
        bool push = childNs == roomNs;
        for (const AccountPush &known : accountPushes) push = push || childNs == known.ns;
        if (!push) continue;
        if (!x.isNull()) {
            LOG_W(QStringLiteral("push presence with two pushes refused, from %1").arg(from));
            return false;
        }
        x = child;
        ns = childNs;
    }
    if (ns.isEmpty()) return propertyStep(stanza);

    if (ns == roomNs) {
        // Room presences: the room speaks for its occupants; nobody else may. An occupant's
        // own presence (entering, leaving, its role) is no push: the handler leaves it.
        const GroupPushClaim claim = membershipClaim(from, x);
        const bool occupant = claim.kinds.isEmpty() && groupPushOrigin(from, claim.group).known();
        if (!occupant && !liveGroupPushCounts(claim, id, from)) return false;
        return groupStatusUpdate(id, from, x);
    }

    for (const AccountPush &push : accountPushes) {
        if (ns != push.ns) continue;
        if (!isServerOrigin(from)) {
            refuse(push.what);
            return false;
        }
        break;
    }

    if (ns == accountPushes[0].ns) return friendshipPush(stanza, x);
    if (ns == accountPushes[1].ns) {
        botSubscribed(x);
        return true;
    }
    if (ns == accountPushes[2].ns) {
        botUnsubscribed(x);
        return true;
    }
    if (ns == accountPushes[3].ns) {
        botChanged(x);
        return true;
    }
    if (ns == accountPushes[4].ns) emit m_manager->deleteAllDialog();
    return propertyStep(stanza);
}

bool XmppInfoSyncManager::propertyStep(const QDomElement &stanza) {
    const QString id = stanza.attribute(QStringLiteral("id"));
    const QString from = stanza.attribute(QStringLiteral("from"));
    const QDomElement status = detail::firstChildNamed(stanza, QStringLiteral("status"));
    if (!status.isNull()) return contactInfoUpdate(id, from, status);
    // The one properties element of the service's namespace, read as a message's is; only
    // its first property names the push.
    const JxChild properties =
        jxSingleChild(stanza, QStringLiteral("properties"), XmppProperties::xmlns());
    if (properties.element.isNull()) return false;
    XmppProperty property;
    if (properties.repeated || !property.parse(properties.element.firstChildElement())) {
        LOG_W(QStringLiteral("push presence with malformed properties refused, from %1").arg(from));
        return false;
    }
    const QString name = property.propertyName();
    const QString value = property.propertyValue();
    if (name == QLatin1String(kGlobalParams)) {
        if (!isServerOrigin(from)) {
            refuse("global parameters");
            return false;
        }
        return syncGlobalParams();
    }
    if (name.contains(QLatin1String("update"))) return syncContactInfoUpdate(id, from, name, value);
    return false;
}

bool XmppInfoSyncManager::contactInfoUpdate(const QString &, const QString &, const QDomElement &) {
    return false;
}

// ---- follow-ups ----

namespace {

constexpr quint64 kStoredVersion = ~quint64(0);

bool missing(const char *what) {
    LOG_W(QStringLiteral("push follow-up not available: %1").arg(QLatin1String(what)));
    return false;
}

} // namespace

bool XmppInfoSyncManager::syncGroups() {
    return m_syncs ? m_syncs->syncGroupInfoWithVersion(QString(), kStoredVersion)
                   : missing("groups section");
}

bool XmppInfoSyncManager::syncFriends() {
    return m_syncs ? m_syncs->syncFriendInfoWithVersion(kStoredVersion)
                   : missing("friends section");
}

bool XmppInfoSyncManager::syncGlobalParams() {
    return m_syncs ? m_syncs->syncGlobalParamWithVersion(kStoredVersion)
                   : missing("global parameters section");
}

bool XmppInfoSyncManager::syncPrivateInfo() {
    return m_syncs ? m_syncs->syncPrivateInfoWithVersion(kStoredVersion)
                   : missing("private section");
}

bool XmppInfoSyncManager::syncPublicInfo() {
    return m_syncs ? m_syncs->syncPublicInfoWithVersion(kStoredVersion) : missing("public section");
}

void XmppInfoSyncManager::removeUserSubscription(const QString &user) {
    if (m_friendRequests) m_friendRequests->removeUserSubscription(user, true);
    else missing("friend requests");
}

void XmppInfoSyncManager::announce(Message *tip) { emit m_manager->newMessageReceived(tip); }

bool XmppInfoSyncManager::tipsVisible(Group *group) { return !group->hiddenFromSelf(); }

} // namespace Xmpp
