#pragma once

// The steps of the login, the bootstrap and the connection handling that reach into the
// registries, the saved accounts and the network probe. The session layer installs its
// implementation (SessionLayerSteps) at start; tests install a recording one. Until one is
// registered those steps are not taken (the manager logs it once where it would run).

#include <QString>

namespace Xmpp {

class User;

class SessionSteps {
public:
    virtual ~SessionSteps();

    // After authentication: the network probe, the saved account's activity time, whether
    // the account keeps a saved password, and that password replaced.
    virtual void checkInternet() = 0;
    virtual void updateUserActiveTime(const QString &name) = 0;
    virtual bool keepsSavedPassword(const QString &name) = 0;
    virtual void updateUserPassword(const QString &name, const QString &password) = 0;

    // Connection lost: the recently destroyed message ids and the pending group creations
    // are forgotten.
    virtual void connectionLost() = 0;

    // The registries of peers and messages: created at start, loaded from the account's
    // databases after the first login (on a background task's thread), emptied at logout.
    virtual void initData() = 0;
    virtual void loadData() = 0;
    // The same with the stored contacts' own objects left to be read on first use or by
    // Peers::loadStoredUsers (the chat list shows before all of them are read).
    virtual void loadDataLists() { loadData(); }
    virtual void resetData() = 0;

    // The peer registry: whether the name is a contact, its user object (null when not
    // registered), and a contact's removal with the whole history of its chat.
    virtual bool isContact(const QString &name) = 0;
    virtual User *user(const QString &name) = 0;
    virtual void removeContactAndHistory(const QString &name) = 0;
};

// The registered steps, or null; not owned. Returns the steps it replaces.
SessionSteps *sessionSteps();
SessionSteps *setSessionSteps(SessionSteps *steps);

} // namespace Xmpp
