#pragma once

// The steps of the login, the bootstrap and the connection handling that belong to
// subsystems joining the session manager later: the message and presence managers, the
// registries, the saved accounts, the network probe, the synchronisation, the session
// traffic and the server operations. Each is provided at start by an implementation that
// calls them; until one is registered those steps are not taken (the manager logs it once
// where it would run, and a chain that needs one stops there).

#include <QString>

namespace Xmpp {

class User;

class SessionSteps {
public:
    virtual ~SessionSteps();

    // The message manager and the push-presence manager: their clocks stop while the
    // connection is down and resume when it is back.
    virtual void pauseExtensions() = 0;
    virtual void unpauseExtensions() = 0;

    // After authentication: the network probe, the partner push registration, the saved
    // account's activity time, and its saved password with its validity in days (0: the
    // account keeps no password).
    virtual void checkInternet() = 0;
    virtual void registerPlombPush() = 0;
    // Logout: sends the partner push unregistration of the own account (10 s, 6 tries, no
    // result handler); the request id, or empty when it was not sent.
    virtual QString unregisterPlombPush(const QString &self) = 0;
    virtual void updateUserActiveTime(const QString &name) = 0;
    virtual int savedPasswordValidity(const QString &name) = 0;
    virtual void updateUserPassword(const QString &name, const QString &password) = 0;

    // After the first login's database upgrade: the own user settings, reloaded.
    virtual void reloadUserSettings() = 0;
    // Once the roster arrived: the version-coded synchronisation of all account data and
    // the bot information, whose answer hands over to XmppManager::checkKeys (capacity and
    // session list); the session list's answer goes on through XmppManager::online, the
    // groups' information, joining all groups and the application records.
    virtual void allSyncWithVersion() = 0;
    // Logout: the in-memory synchronisation versions are dropped.
    virtual void releaseSyncVersion() = 0;
    // Connection lost: the recently destroyed message ids and the pending group creations
    // are forgotten.
    virtual void connectionLost() = 0;

    // The registries of peers and messages: created at start, loaded from the account's
    // databases after the first login (on a background task's thread), emptied at logout.
    virtual void initData() = 0;
    virtual void loadData() = 0;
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
