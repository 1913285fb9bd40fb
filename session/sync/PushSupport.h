#pragma once

// Small helpers the push extension's files share.

#include "session/message/ControlSenders.h"

#include <QDomElement>
#include <QJsonObject>
#include <QString>
#include <QVector>

namespace Xmpp {
namespace Push {

// The element's namespace, also when the document was read without namespace processing.
QString namespaceOf(const QDomElement &element);
// A namespace on the standard XMPP protocol base ("http://jabber.org/protocol/" + path).
QString mucNamespace(const char *path);
// Logs a push refused for its sender (the kind only).
void refuse(const char *push);
// The text as a JSON object; empty when it is none.
QJsonObject jsonObject(const QString &text);

// What a group push or join notice says it changes, read before anything of it is applied,
// so that its sender is held to the group push table (session/message/ControlSenders.h).
struct GroupPushClaim {
    QString group;
    // Every kind it carries; empty when it is none the group handlers act on.
    QVector<GroupPush> kinds;
    // The kind it counts as when it carries none.
    GroupPush unknown = GroupPush::Membership;
    // The member it is about: the one removed, leaving, added or renamed, the own user for an
    // invitation.
    QString subject;
    // The actor its body names (the item's actor, the inviter); empty where it names none.
    QString actor;
    // An occupant's invitation that the room passes on from its own address: the actor's
    // word, judged as the actor's even from the room's address.
    bool relayed = false;
    // An owner change: the member it hands the group to.
    QString newOwner;
    // A managers change: the member it names as made or unmade a manager, when it names one.
    QString manager;
    bool managerMade = false;
};
GroupPushClaim settingsClaim(const QDomElement &x);
GroupPushClaim membershipClaim(const QString &from, const QDomElement &x);
GroupPushClaim memberNicknameClaim(const QString &from, const QDomElement &x);
GroupPushClaim joinNoticeClaim(const QString &body);

// Whether a push that comes now may change its group: from the service always, from the room
// in a member's name when the member holds the right of every kind it carries in the group as
// the registry holds it, and its body names no other actor. A refused one is logged once.
bool liveGroupPushCounts(const GroupPushClaim &claim, const QString &id, const QString &from);

} // namespace Push
} // namespace Xmpp
