#pragma once

// Small helpers the push extension's files share.

#include "session/message/ControlSenders.h"
#include "session/registry/Messages.h"
#include "session/registry/Tips.h"
#include "session/sync/XmppInfoSyncManager.h"

#include <QDomElement>
#include <QJsonObject>
#include <QString>
#include <QVector>

namespace wire {
class MucRoomSetPropertiesRequest;
}

namespace Xmpp {

class Group;
struct GroupRoleChange;

// Every tip of a group push is kept by the push's id and its sender as the push's origin
// proves it (Messages::tipKey), so a push handled twice (or pulled from the history after it
// came) is told once, while no other sender's stanza, whatever id it carries, reaches the tip
// or is kept out by it; and it stands at the push's place in the group's history.
struct GroupTip {
    QString id;     // the push's stanza id
    QString sender; // Push::tipSender of its origin
    QString room;
    PushStamp stamp;
    Messages::TipRoad road = Messages::TipRoad::GroupPush;
    QString key() const { return Messages::tipKey(road, room, sender, id); }
    Message *create(Tips::Type kind, const QString &source, const QString &sourceNick,
                    const QString &target, const QString &targetNick, bool sw = false) const {
        return messageData()->createTipsMessage(key(), room, kind, source, sourceNick, target,
                                                targetNick, sw, stamp.timestamp, stamp.seqNo,
                                                QString());
    }
};

namespace Push {

// The element's namespace, also when the document was read without namespace processing.
QString namespaceOf(const QDomElement &element);
// A namespace on the standard XMPP protocol base ("http://jabber.org/protocol/" + path).
QString mucNamespace(const char *path);
// A group push's "x": the one child named "x" of a group push namespace (muc#roomupdate,
// muc#user, muc#memberinfoupdate), whatever other "x" the stanza carries; null when there is
// none, and when there are two (`twice` then set): such a stanza is no push.
QDomElement groupPushX(const QDomElement &stanza, bool *twice = nullptr);
// The one child of `parent` of that name in the parent's own namespace; null when there is
// none or two, since a second copy makes what it says ambiguous.
QDomElement onlyChild(const QDomElement &parent, const QString &name);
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
    // A switch the group's record keeps (GroupRoleHistory.h), when the push sets it (the field
    // the handler applies): its name and whether it turns it on.
    QString switchName;
    bool switchOn = false;
};
// The switch of a settings push's fields that the group's record keeps, when it is the field
// the handler applies (the first it carries, in the handler's order): its name, else empty.
QString recordedSwitch(const wire::MucRoomSetPropertiesRequest &fields, bool *on);
GroupPushClaim settingsClaim(const QDomElement &x);
GroupPushClaim membershipClaim(const QString &from, const QDomElement &x);
GroupPushClaim memberNicknameClaim(const QString &from, const QDomElement &x);
GroupPushClaim joinNoticeClaim(const QString &body);

// Whether a push that comes now may change its group: from the service always, from the room
// in a member's name when the member holds the right of every kind it carries in the group as
// the registry holds it, and its body names no other actor. A refused one is logged once.
bool liveGroupPushCounts(const GroupPushClaim &claim, const QString &id, const QString &from);

// Where the push came from, in whose name: a word the room passes on from an occupant is that
// member's.
GroupPushOrigin originOf(const GroupPushClaim &claim, const QString &from);
// The sender a push's tip is kept by: the member in whose name the room relays it, empty for
// the service.
inline QString tipSender(const GroupPushOrigin &origin) {
    return origin.service ? QString() : origin.member;
}
// Why a push from a member may not change its group before its roles are looked at: null when
// they decide.
const char *memberRefusal(const GroupPushClaim &claim, const GroupPushOrigin &origin);
// The first kind the member may not send with those roles; null when it may send them all.
const GroupPushRule *withoutRight(const GroupPushClaim &claim, const QString &member,
                                  const GroupRoles &roles);
// The rule a refusal is logged by: the claim's first kind.
const GroupPushRule &firstRule(const GroupPushClaim &claim);
// The group's roles as the registry holds them.
GroupRoles rolesNow(const Group &group);

// Notes a role change of the group taken live (manager's thread): the pulled pushes of the
// group are judged by it again, and those it lets count make their tips at their places.
void noteLiveRoleChange(const Group &group, const GroupRoleChange &change);

} // namespace Push
} // namespace Xmpp
