#pragma once

// The client extension that takes in the server's pushes about account data: changes made
// on another device of the account or by another user (friendships, bots, join
// applications, group settings and membership, profiles and private settings). It is
// registered after the IQ engine, the presence manager and the message manager, so it
// sees only what they leave. Each push is applied to the peer registry and the user
// settings at once, announced through the session manager's signals, told to the user as
// a tip where that is due, and followed by the single-section synchronisation that brings
// the version codes in step.
//
// A push counts only from where the service sends it: account pushes from the server,
// profile pushes from the user they name or the own account, group pushes and join notices
// from the service's own addresses (the server, the room's bare address) or from the room in
// the name of a member who holds the right of each kind the push carries (the group push
// table, session/message/ControlSenders.h). Anybody can send a directed presence or message
// with these namespaces, and any member can have the room relay one in its name; taking
// them from anyone would let a contact empty every chat and a member rewrite, take over or
// disband a group. A refused push changes nothing, tells no tip and starts no sync.
//
// Work that waits for a user or a group to reach the registry (a new friend's tip, a
// member who joined while unknown, a friend request from an unknown user, a group joined
// by invitation or application) is kept in memory and finished when the registry
// announces that peer. User-interface thread only; no lock.

#include "session/message/ControlSenders.h"
#include "xmpp/JxClientExtension.h"

#include <QDomElement>
#include <QMap>
#include <QStringList>

class JxClient;

namespace Xmpp {

// Where a group push stands in the group's history: the server keeps its membership,
// property and invitation pushes in each member's session of the group, numbered as its
// messages are, and the push carries that number and the server's time in a properties
// extension after its own element. Empty texts for a push that carries none.
struct PushStamp {
    QString timestamp;
    QString seqNo;

    static PushStamp of(const QDomElement &stanza);
};

// What a pulled group push is judged and told by, copied from the registry's group on the
// manager's thread: a pull's own thread judges the pushes it stores by this copy, as the
// manager's thread goes on changing the group meanwhile.
struct PulledGroupRoles {
    QString group; // empty: no group the registry holds
    GroupRoles roles;
    bool tipsVisible = false;
};

class FriendRequests;
class Group;
class Message;
class SectionSyncs;
class User;
class XmppManager;

class XmppInfoSyncManager : public JxClientExtension {
    Q_OBJECT

public:
    XmppInfoSyncManager();
    ~XmppInfoSyncManager() override;

    // Called by the session manager's constructor; friend requests of the roster arrive
    // from then on.
    void attachManager(XmppManager *manager, JxClient *client);
    // Once the session manager is complete: registry additions and updates of users and
    // groups reach onUserAdded and onGroupAdded.
    void connectManagerSignals();

    // Where the follow-up synchronisations and the friend-request answers go; not owned,
    // null until the session provides them.
    void setSectionSyncs(SectionSyncs *syncs) { m_syncs = syncs; }
    void setFriendRequests(FriendRequests *requests) { m_friendRequests = requests; }

    QStringList discoveryFeatures() const override;
    bool handleStanza(const QDomElement &stanza) override;

    // Nothing is taken from a presence's "status" element.
    bool contactInfoUpdate(const QString &id, const QString &from, const QDomElement &element);
    // A profile or private-settings push (its first property's name and value).
    bool syncContactInfoUpdate(const QString &id, const QString &from, const QString &name,
                               const QString &value);
    // A join-application notice: the JSON body of a message.
    bool groupJoinApplication(const QString &id, const QString &body);

    // The group handlers, each with the push's "x" element; the tips take the push's place
    // in the history.
    bool groupInfoUpdate(const QString &id, const QString &from, const QDomElement &x,
                         const PushStamp &stamp = {});
    bool groupStatusUpdate(const QString &id, const QString &from, const QDomElement &x,
                           const PushStamp &stamp = {});
    bool groupMemberInfoUpdate(const QString &id, const QString &from, const QDomElement &x);

    // A group push pulled from the history of the group's session (a pull after Sync Data,
    // or of what a gap shows missing) told again: the tip it made when it came, made from the
    // push alone, at its place in the history, without changing the group (the groups
    // section holds what the group is now). Null when the stanza is no group push its sender
    // could send at its place (the service always; a member by the roles the group had there:
    // GroupRoleHistory.h), the group is not held, the push tells no tip or the tip is held
    // already (it takes the push's id, as when the push came). The pushes of a group pulled
    // in a session are kept and judged again by every role change that comes after them, by
    // any road and in either order of pages: one that counts only now makes its tip then, at
    // its place (not announced: older history is not news), one that no longer counts takes
    // back the tip and the role changes it made.
    // With `group`, a copy taken on the manager's thread (pulledGroupOf), the push is judged
    // and told by that copy, and only a push of that group is: so a pull's own thread does.
    // Without it, on the manager's thread, by the registry's group.
    static Message *tipOfPulledPush(const QDomElement &stanza,
                                    const PulledGroupRoles *group = nullptr);
    // The registry's group as a pulled push of it is judged (manager's thread).
    static PulledGroupRoles pulledGroupOf(const QString &group);
    // Forgets what memory holds about pulled pushes: those judged, the role changes taken
    // (the store keeps these) and the refusals logged. At the end of a session, and in tests
    // as a program started again would.
    static void forgetPulledPushes();

    // What waits for a peer (for tests and diagnostics).
    QStringList invitedGroups() const { return m_invitedGroups; }
    QStringList approvedGroups() const { return m_approvedGroups; }
    QStringList newFriends() const { return m_newFriends; }
    QMap<QString, QString> pendingGroupMembers() const { return m_pendingGroupMembers; }
    QMap<QString, QString> pendingSubscriptions() const { return m_pendingSubscriptions; }

public slots:
    void onGroupAdded(Xmpp::Group *g);
    void onUserAdded(Xmpp::User *u);
    void onSubscriptionReceived(const QString &bareJid, const QString &reason);

private:
    bool handleMessage(const QDomElement &stanza);
    bool handlePresence(const QDomElement &stanza);
    bool propertyStep(const QDomElement &stanza);
    bool friendshipPush(const QDomElement &stanza, const QDomElement &x);
    void botSubscribed(const QDomElement &x);
    void botUnsubscribed(const QDomElement &x);
    void botChanged(const QDomElement &x);
    bool privateSettingsPush(const QString &value);
    bool publicProfilePush(const QString &from, const QString &value);

    // The follow-ups; false (logged) while none is installed.
    bool syncGroups();
    bool syncFriends();
    bool syncGlobalParams();
    bool syncPrivateInfo();
    bool syncPublicInfo();
    void removeUserSubscription(const QString &user);

    // Announces a tip (null included: receivers ignore it).
    void announce(Message *tip);
    // Tips about a group are for everyone while its members are shown, else only for the
    // owner and the managers.
    static bool tipsVisible(Group *group);

    XmppManager *m_manager = nullptr; // not owned
    JxClient *m_client = nullptr;     // not owned
    QStringList m_invitedGroups;
    // The invitation each invited group came with: its tip takes the push's tip key
    // (GroupTip::key) and place.
    struct Invitation {
        QString key;
        PushStamp stamp;
    };
    QMap<QString, Invitation> m_invitations;
    QStringList m_approvedGroups;
    QStringList m_newFriends;
    QMap<QString, QString> m_pendingGroupMembers; // member -> group
    // The tip key of the push that brought each pending member: one tip for it, whether it
    // comes when the member's record does or when a pull brings the push again.
    QMap<QString, QString> m_pendingMemberTips;
    QMap<QString, QString> m_pendingSubscriptions; // user -> reason
    SectionSyncs *m_syncs = nullptr;
    FriendRequests *m_friendRequests = nullptr;
};

} // namespace Xmpp
