#pragma once

#include "protocol/RequestEngine.h"
#include "protocol/RequestTasks.h"
#include "protocol/XmppResultHandler.h"
#include "xmpp/JxClientExtension.h"

#include <QMutex>

class JxPresence;
class JxStanza;
class QDomElement;

namespace Xmpp {

class PresencePushTarget;

// The client extension after the IQ engine. Two jobs:
//
// Tracked presences: a presence sent as a request that the server acknowledges with a
// server receipt naming its id. Like the IQ engine, every presence is a task with a wait
// (seconds) and a number of tries, resent when its wait runs out and reported as a
// time-out (2) when none are left; the receipt completes it (0). Each handler is called
// exactly once, never while the lock is held. Only receipts of its own pending presences
// are claimed; other receipts go on to the message manager.
//
// Push presences: the server reports changes made elsewhere with a presence whose first
// "x" child carries a push namespace and the Base64 of a schema message. The manager
// decodes it and calls the push target. It never claims a presence: every presence also
// reaches the later extensions and the client's own handling. Pausing freezes only the
// countdowns; pushes are handled while paused.
//
// Receipts and pushes count only when the service sent them (isServerOrigin): anyone can
// send a directed presence or a message with a "received" child.
class XmppPresenceManager : public RequestEngine {
    Q_OBJECT

public:
    using XmppPresenceTask = RequestTasks<JxPresence>::Task;

    explicit XmppPresenceManager(QObject *parent = nullptr);
    ~XmppPresenceManager() override;

    // Gives the presence a new unique id (replacing any it had), files it and writes it.
    // The same contract as the IQ engine's iqRequest: true when written; a wait of 0 with
    // tries of 0 reports the write at once; a wait of 0 with other tries, or a null
    // presence, is refused (false, the presence stays with the caller).
    bool sendPresence(JxPresence *presence, QSharedPointer<XmppAbstractResultHandler> handler,
                      quint16 wait, quint16 tries);

    QStringList discoveryFeatures() const override;
    bool handleStanza(const QDomElement &element) override;

    // Where push presences go; not owned, null drops them.
    void setPushTarget(PresencePushTarget *target);

    bool hasTask(const QString &id) const;
    int taskCount() const override;

signals:
    void taskFinish(QString id);

public slots:
    void presenceResend(QString id);
    void presenceTimeout(QString id);
    void presenceFinish(QString id);
    void taskDone(QString id, Xmpp::XmppResult result, bool clear = true);
    void clearPresenceTask(QString id);

protected:
    RequestCountdown::Pass countDown() override;
    void clearTimedOut(const QString &id) override;

private:
    void cleared(const QString &id);
    bool handleReceipt(const QDomElement &element);
    void handlePush(const QDomElement &element);

    RequestTasks<JxPresence> m_tasks;
    QMutex m_mutex;
    PresencePushTarget *m_pushTarget = nullptr;
};

} // namespace Xmpp
