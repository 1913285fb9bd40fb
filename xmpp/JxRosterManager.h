#pragma once

#include <QMap>
#include <QStringList>

#include "JxClientExtension.h"
#include "JxPresence.h"
#include "JxRosterIq.h"

class JxRosterManagerPrivate;

// The contact list as the client keeps it: requests the roster, answers roster pushes,
// keeps the entries and the last presence of every contact resource, and sends
// subscription presences. Emptied at every disconnection.
class JxRosterManager : public JxClientExtension {
    Q_OBJECT

public:
    explicit JxRosterManager(JxClient *client);
    ~JxRosterManager() override;

    // Requests the roster (only while authenticated).
    void fetchRoster();

    QStringList getRosterBareJids() const;
    JxRosterIq::Item getRosterEntry(const QString &bareJid) const;
    QStringList getResources(const QString &bareJid) const;
    QMap<QString, JxPresence> getAllPresencesForBareJid(const QString &bareJid) const;
    // The stored presence, or an Unavailable presence.
    JxPresence getPresence(const QString &bareJid, const QString &resource) const;
    bool isRosterReceived() const;

    bool handleStanza(const QDomElement &element) override;

public slots:
    bool acceptSubscription(const QString &bareJid, const QString &reason = QString());
    bool refuseSubscription(const QString &bareJid, const QString &reason = QString());
    bool subscribe(const QString &bareJid, const QString &reason = QString());
    bool unsubscribe(const QString &bareJid, const QString &reason = QString());

signals:
    void rosterReceived();
    void presenceChanged(const QString &bareJid, const QString &resource);
    void subscriptionReceived(const QString &bareJid, const QString &reason);
    void itemAdded(const QString &bareJid);
    void itemChanged(const QString &bareJid);
    void itemRemoved(const QString &bareJid);

private slots:
    void _q_connected();
    void _q_disconnected();
    void _q_presenceReceived(const JxPresence &presence);

private:
    bool sendSubscription(JxPresence::Type type, const QString &to, const QString &reason);

    JxRosterManagerPrivate *d;
};
