#pragma once

// Where the peer registry announces its changes: by default the session manager's
// "peers..." signals (nothing while no manager exists); a test installs its own receiver.
// The registry calls it after it has released its locks, on the calling thread.

#include <QString>
#include <QStringList>

namespace Xmpp {

class Peer;
class User;
class Group;

class PeerEvents {
public:
    virtual ~PeerEvents();
    virtual void peersLoaded() = 0;
    virtual void peersUserAdded(User *user) = 0;
    virtual void peersUserUpdated(User *user) = 0;
    virtual void peersPeerRemoved(Peer *peer) = 0;
    virtual void peersContactsUpdated() = 0;
    virtual void peersGroupAdded(Group *group) = 0;
    virtual void peersGroupsUpdated() = 0;
    virtual void peersGroupUpdated(Group *group) = 0;
    virtual void peersGroupMembersRemoved(Peer *group, const QStringList &members) = 0;
    virtual void peersSubscribedChannelsUpdated() = 0;
    virtual void peersChannelsAdded(const QString &name) = 0;
    virtual void peersChannelsUpdated(const QString &name) = 0;
    virtual void peersChannelsRemoved(const QString &name) = 0;
    virtual void peersSubscribedBotsUpdated() = 0;
    virtual void peersBotsAdded(const QString &name) = 0;
    virtual void peersBotsUpdated(const QString &name) = 0;
    virtual void peersBotsRemoved(const QString &name) = 0;
};

// The installed receiver, else the one that emits the manager's signals. Not owned; the
// setter returns the one it replaced (null: none was installed).
PeerEvents *peerEvents();
PeerEvents *setPeerEvents(PeerEvents *events);

} // namespace Xmpp
