#include "JxRosterManager.h"

#include <QDomElement>

#include "JxClient.h"
#include "JxConfiguration.h"
#include "JxUtils.h"

class JxRosterManagerPrivate {
public:
    QMap<QString, JxRosterIq::Item> entries;
    QMap<QString, QMap<QString, JxPresence>> presences;
    bool rosterReceived = false;
    QString initialRequestId;
};

JxRosterManager::JxRosterManager(JxClient *client) : d(new JxRosterManagerPrivate) {
    bool ok = true;
    ok &= bool(connect(client, &JxClient::connected, this, &JxRosterManager::_q_connected));
    ok &= bool(connect(client, &JxClient::disconnected, this, &JxRosterManager::_q_disconnected));
    ok &= bool(
        connect(client, &JxClient::presenceReceived, this, &JxRosterManager::_q_presenceReceived));
    Q_ASSERT(ok);
    Q_UNUSED(ok);
}

JxRosterManager::~JxRosterManager() { delete d; }

void JxRosterManager::fetchRoster() {
    if (!client()) return;
    JxRosterIq request(JxIq::Get);
    request.setFrom(client()->configuration().jid());
    d->initialRequestId = request.id();
    if (client()->isAuthenticated()) client()->sendPacket(request);
}

QStringList JxRosterManager::getRosterBareJids() const { return d->entries.keys(); }

JxRosterIq::Item JxRosterManager::getRosterEntry(const QString &bareJid) const {
    return d->entries.value(bareJid);
}

QStringList JxRosterManager::getResources(const QString &bareJid) const {
    return d->presences.value(bareJid).keys();
}

QMap<QString, JxPresence> JxRosterManager::getAllPresencesForBareJid(const QString &bareJid) const {
    return d->presences.value(bareJid);
}

JxPresence JxRosterManager::getPresence(const QString &bareJid, const QString &resource) const {
    const auto byJid = d->presences.constFind(bareJid);
    if (byJid != d->presences.constEnd()) {
        const auto it = byJid->constFind(resource);
        if (it != byJid->constEnd()) return *it;
    }
    return JxPresence(JxPresence::Unavailable);
}

bool JxRosterManager::isRosterReceived() const { return d->rosterReceived; }

bool JxRosterManager::handleStanza(const QDomElement &element) {
    if (element.tagName() != QLatin1String("iq") || !JxRosterIq::isRosterIq(element)) return false;
    // Only the server (no sender) and the user's own account may change the roster.
    const QString from = element.attribute(QStringLiteral("from"));
    if (!from.isEmpty() && client() &&
        JxUtils::jidToBareJid(from) != client()->configuration().jidBare())
        return false;

    JxRosterIq iq;
    iq.parse(element);
    const bool initial = !d->initialRequestId.isEmpty() && iq.id() == d->initialRequestId;
    const QList<JxRosterIq::Item> items = iq.items();
    if (iq.type() == JxIq::Set) {
        JxIq ack(JxIq::Result);
        ack.setId(iq.id());
        if (client()) client()->sendPacket(ack);
        for (const JxRosterIq::Item &item : items) {
            const QString key = item.bareJid();
            if (item.subscriptionType() == JxRosterIq::Item::Remove) {
                if (d->entries.remove(key) > 0) emit itemRemoved(key);
            } else {
                const bool added = !d->entries.contains(key);
                d->entries.insert(key, item);
                if (added) emit itemAdded(key);
                else emit itemChanged(key);
            }
        }
    } else if (iq.type() == JxIq::Result) {
        for (const JxRosterIq::Item &item : items) d->entries.insert(item.bareJid(), item);
        if (initial) {
            d->rosterReceived = true;
            emit rosterReceived();
        }
    }
    return true;
}

bool JxRosterManager::sendSubscription(JxPresence::Type type, const QString &to,
                                       const QString &reason) {
    if (!client()) return false;
    JxPresence presence(type);
    presence.setTo(to);
    presence.setStatusText(reason);
    return client()->sendPacket(presence);
}

bool JxRosterManager::acceptSubscription(const QString &bareJid, const QString &reason) {
    return sendSubscription(JxPresence::Subscribed, bareJid, reason);
}

bool JxRosterManager::refuseSubscription(const QString &bareJid, const QString &reason) {
    return sendSubscription(JxPresence::Unsubscribed, bareJid, reason);
}

bool JxRosterManager::subscribe(const QString &bareJid, const QString &reason) {
    return sendSubscription(JxPresence::Subscribe, JxUtils::jidToBareJid(bareJid), reason);
}

bool JxRosterManager::unsubscribe(const QString &bareJid, const QString &reason) {
    return sendSubscription(JxPresence::Unsubscribe, JxUtils::jidToBareJid(bareJid), reason);
}

void JxRosterManager::_q_connected() {
    if (client() && client()->configuration().sendRosterRequest()) fetchRoster();
}

void JxRosterManager::_q_disconnected() {
    d->entries.clear();
    d->presences.clear();
    d->rosterReceived = false;
}

void JxRosterManager::_q_presenceReceived(const JxPresence &presence) {
    const QString bare = JxUtils::jidToBareJid(presence.from());
    const QString resource = JxUtils::jidToResource(presence.from());
    if (bare.isEmpty()) return;
    switch (presence.type()) {
    case JxPresence::Available:
        d->presences[bare][resource] = presence;
        emit presenceChanged(bare, resource);
        break;
    case JxPresence::Unavailable:
        d->presences[bare].remove(resource);
        emit presenceChanged(bare, resource);
        break;
    case JxPresence::Subscribe:
        if (client() && client()->configuration().autoAcceptSubscriptions()) {
            acceptSubscription(bare);
            subscribe(bare);
        } else {
            emit subscriptionReceived(bare, presence.statusText());
        }
        break;
    default: break;
    }
}
