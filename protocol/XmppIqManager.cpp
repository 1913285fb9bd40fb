/*
 * Tracks each outgoing IQ as a task and matches incoming answers to it by stanza id and sender.
 * iqRequest files the task first and writes afterwards, so an answer that comes back during the
 * write already finds its task. Three routes lead to taskDone, which runs the handler: the outcome
 * of the write when the wait is 0, an answer that handleStanza passes on through taskFinish, and a
 * time-out.
 */
#include "protocol/XmppIqManager.h"

#include "core/logs.h"
#include "protocol/ServerOrigin.h"
#include "protocol/SessionServices.h"
#include "protocol/UniqueId.h"
#include "protocol/XmppIq.h"
#include "xmpp/JxIq.h"

#include <QDomElement>

namespace Xmpp {

XmppIqManager::XmppIqManager(QObject *parent) : RequestEngine(parent, "iq") {
    // These are automatic connections: an emit from the thread this object lives in runs the slot
    // before the emit returns, and an emit from another thread is queued.
    connect(this, &XmppIqManager::taskResend, this, &XmppIqManager::iqResend);
    connect(this, &XmppIqManager::taskTimeout, this, &XmppIqManager::iqTimeout);
    connect(this, &XmppIqManager::taskFinish, this, &XmppIqManager::iqFinish);
}

XmppIqManager::~XmppIqManager() = default;

// False does not always mean refused. With a non-zero wait a failed first write also returns
// false, yet the request is accepted and its IQ belongs to the engine.
bool XmppIqManager::iqRequest(JxIq *iq, QSharedPointer<XmppAbstractResultHandler> handler,
                              quint16 wait, quint16 tries) {
    if (!iq) return false;
    if (wait == 0 && tries != 0) {
        LOG_W(QStringLiteral("iq request timeout and retries params invalid."));
        return false;
    }

    QString id;
    {
        // Choosing the id and filing the task share one lock, so two concurrent calls cannot both
        // find the same id free.
        QMutexLocker lock(&m_mutex);
        id = iq->id();
        if (!id.isEmpty()) {
            // Only the same object under its own id is refused, as a second task would own one IQ
            // twice. A different IQ with a taken id gets a new id and goes ahead.
            const XmppIqTask *pending = m_tasks.find(id);
            if (pending && pending->stanza == iq) {
                LOG_W(QStringLiteral("iq request %1 is already pending.").arg(id));
                return false;
            }
            // Two pending requests must never share an id: the second would take the
            // first one's answer and orphan its task.
            if (pending) id.clear();
        }
        if (id.isEmpty()) {
            id = uniqueStanzaId();
            iq->setId(id);
        }
        m_tasks.file(id, new XmppIqTask{iq, handler, wait, tries, iq->to()});
    }
    taskFiled();

    // Written without the lock: a writer that delivers the answer at once (a local
    // stand-in, a test fixture) runs the handler inside the write, and that handler may
    // issue requests of its own. The task may then be over when the write returns.
    const bool written = write(*iq);
    if (written) {
        // The IQ may already be gone if its answer came during the write, so the pointer is only
        // passed on here and not read.
        if (wait == 0) taskDone(id, XmppResultSuccess, iq);
        return true;
    }
    LOG_W(QStringLiteral("low level iq request send failed."));
    // With a non-zero wait nothing is reported yet: the task stays filed and a resend may still
    // succeed.
    if (wait == 0) taskDone(id, XmppResultFailure, iq);
    return false;
}

QStringList XmppIqManager::discoveryFeatures() const { return QStringList(); }

bool XmppIqManager::handleStanza(const QDomElement &element) {
    if (element.tagName() != QLatin1String("iq")) return false;
    const QString id = element.attribute(QStringLiteral("id"));
    XmppIqTask *task = m_tasks.pending(id);
    if (!task) return false;

    // Only an answer ends a request; a request of the server that happens to use the
    // same id is somebody else's business.
    const QString type = element.attribute(QStringLiteral("type"));
    if (type != QLatin1String("result") && type != QLatin1String("error")) return false;
    if (!acceptsAnswerFrom(*task, element.attribute(QStringLiteral("from")))) {
        LOG_W(QStringLiteral("iq request %1 answer from another sender ignored.").arg(id));
        return false;
    }

    // The answer is parsed into the request's own object, which the handler then receives. This
    // has to precede the emit, because taskDone reads the type from that object.
    task->stanza->parse(element);
    emit taskFinish(id, task->stanza);
    return true;
}

void XmppIqManager::attachManager(XmppManager *manager) { m_manager = manager; }

XmppManager *XmppIqManager::manager() const { return m_manager; }

bool XmppIqManager::hasTask(const QString &id) const { return m_tasks.contains(id); }

int XmppIqManager::taskCount() const { return m_tasks.size(); }

RequestCountdown::Pass XmppIqManager::countDown() { return m_tasks.tick(); }

void XmppIqManager::clearTimedOut(const QString &id) { clearIqTask(id); }

void XmppIqManager::iqResend(QString id) {
    LOG_I(QStringLiteral("iq request %1 task resend.").arg(id));
    XmppIqTask *task = m_tasks.pending(id);
    if (!task) return;
    // Addressee and request type are set again so that the stanza goes out as a request whatever
    // its fields hold now. The id stays, so a late answer to an earlier send still matches.
    task->stanza->setTo(task->addressee);
    if (auto *custom = dynamic_cast<XmppIq *>(task->stanza)) custom->setType(custom->requestType());
    if (!write(*task->stanza)) LOG_I(QStringLiteral("iq request %1 resend failed.").arg(id));
}

void XmppIqManager::iqTimeout(QString id) {
    LOG_W(QStringLiteral("iq request %1 task timeout.").arg(id));
    // The last argument keeps the task filed after the report; clearTimedOut removes it.
    if (XmppIqTask *task = m_tasks.find(id)) taskDone(id, XmppResultTimeout, task->stanza, false);
}

void XmppIqManager::iqFinish(QString id, JxIq *iq) {
    LOG_I(QStringLiteral("iq request %1 recv result.").arg(id));
    taskDone(id, XmppResultSuccess, iq);
}

void XmppIqManager::taskDone(QString id, Xmpp::XmppResult result, JxIq *iq, bool clear) {
    const bool wasCleared = m_tasks.complete(id, clear, [&](const XmppIqTask &task) {
        // iqFinish passes success for both answer types, and an error answer is turned into a
        // failure here, so the handler gets 1 instead of 0.
        if (iq && iq->type() == JxIq::Error) result = XmppResultFailure;
        (*task.handler)(result, iq);
    });
    if (wasCleared) cleared(id);
}

void XmppIqManager::clearIqTask(QString id) {
    if (m_tasks.clear(id)) cleared(id);
}

void XmppIqManager::cleared(const QString &id) {
    LOG_I(QStringLiteral("iq request %1 cleared").arg(id));
}

bool XmppIqManager::acceptsAnswerFrom(const XmppIqTask &task, const QString &from) const {
    if (!task.addressee.isEmpty() && sameJid(from, task.addressee)) return true;
    const SessionServices *services = sessionServices();
    const QString ownBare = services ? services->selfBareJid() : QString();
    const QString domain = services ? services->xmppDomain() : QString();
    const auto ownServer = [&](const QString &jid) {
        return jid.isEmpty() || (!ownBare.isEmpty() && sameJid(jid, ownBare)) ||
               (!domain.isEmpty() && sameJid(jid, domain));
    };
    // Both ends must belong to the own server: a request to the service domain may be answered
    // from the own bare JID, but one to a contact may not be answered from the domain. Without
    // session services only empty addresses count as the own server.
    return ownServer(task.addressee) && ownServer(from);
}

} // namespace Xmpp
