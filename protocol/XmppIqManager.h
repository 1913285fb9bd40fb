#pragma once

#include "protocol/RequestEngine.h"
#include "protocol/RequestTasks.h"
#include "protocol/XmppResultHandler.h"
#include "xmpp/JxClientExtension.h"

#include <QMap>
#include <QMutex>
#include <QPair>
#include <QStringList>

#include <functional>

class JxIq;
class JxStanza;
class QDomElement;

namespace Xmpp {

class XmppManager;

// Sends custom IQs as tracked requests and hands each outcome to its result handler.
//
// Every request is a task filed under the IQ's stanza id with a wait (seconds) and a
// number of tries. A tick every second counts the waits down: when a wait runs out the
// same IQ is sent again while tries are left, and the handler gets a time-out (2) when
// none are. The first answer (type "result" or "error") with the task's id that comes
// from the request's addressee completes the task: 0, or 1 for an error. Each handler is
// called exactly once, never while the engine's lock is held, so a handler may issue new
// requests. The engine owns every accepted IQ and deletes it when its task ends.
//
// Answers are accepted only from the addressee: from the very address the request was
// sent to, or, for requests to the own server (no address, the own bare JID or the
// service domain), from any of those three. Anyone else could otherwise end a pending
// request with a forged reply by guessing its id.
class XmppIqManager : public RequestEngine {
    Q_OBJECT

public:
    using XmppIqTask = RequestTasks<JxIq>::Task;

    explicit XmppIqManager(QObject *parent = nullptr);
    ~XmppIqManager() override;

    // Sends the IQ and files its task; the engine owns the IQ whenever the request is
    // accepted. True when the IQ was written. A wait of 0 with tries of 0 sends without
    // tracking: the handler learns at once whether the write succeeded. A wait of 0 with
    // tries other than 0 is refused (false; the IQ stays with the caller), as is a null
    // IQ or an IQ that is already pending.
    bool iqRequest(JxIq *iq, QSharedPointer<XmppAbstractResultHandler> handler, quint16 wait,
                   quint16 tries);

    QStringList discoveryFeatures() const override;
    bool handleStanza(const QDomElement &element) override;

    // The session manager, not owned.
    void attachManager(XmppManager *manager);
    XmppManager *manager() const;

    bool hasTask(const QString &id) const;
    int taskCount() const override;

signals:
    void taskFinish(QString id, JxIq *iq);

public slots:
    void iqResend(QString id);
    void iqTimeout(QString id);
    void iqFinish(QString id, JxIq *iq);
    void taskDone(QString id, Xmpp::XmppResult result, JxIq *iq, bool clear = true);
    void clearIqTask(QString id);

protected:
    RequestCountdown::Pass countDown() override;
    void clearTimedOut(const QString &id) override;

private:
    void cleared(const QString &id);
    bool acceptsAnswerFrom(const XmppIqTask &task, const QString &from) const;

    RequestTasks<JxIq> m_tasks;
    QMutex m_mutex;
    XmppManager *m_manager = nullptr;
};

} // namespace Xmpp
