#include "protocol/XmppIqManager.h"

#include "core/logs.h"
#include "protocol/ServerOrigin.h"
#include "protocol/SessionServices.h"
#include "protocol/UniqueId.h"
#include "protocol/XmppIq.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxIq.h"

#include <QDomElement>

namespace Xmpp {
namespace {

constexpr int kTickMs = 1000;
} // namespace

XmppIqManager::XmppIqManager(QObject *parent) {
    if (parent) setParent(parent);
    connect(&m_timer, &QTimer::timeout, this, &XmppIqManager::timeoutHandler);
    connect(this, &XmppIqManager::taskResend, this, &XmppIqManager::iqResend);
    connect(this, &XmppIqManager::taskTimeout, this, &XmppIqManager::iqTimeout);
    connect(this, &XmppIqManager::taskFinish, this, &XmppIqManager::iqFinish);
    m_timer.start(kTickMs);
}

XmppIqManager::~XmppIqManager() {
    m_timer.stop();
    for (XmppIqTask *task : qAsConst(m_tasks)) {
        delete task->iq;
        delete task;
    }
}

bool XmppIqManager::iqRequest(JxIq *iq, QSharedPointer<XmppAbstractResultHandler> handler,
                              quint16 wait, quint16 tries) {
    if (!iq) return false;
    if (wait == 0 && tries != 0) {
        LOG_W(QStringLiteral("iq request timeout and retries params invalid."));
        return false;
    }

    QString id;
    {
        QMutexLocker lock(&m_mutex);
        id = iq->id();
        if (!id.isEmpty()) {
            const XmppIqTask *pending = m_tasks.value(id);
            if (pending && pending->iq == iq) {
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
        auto *task = new XmppIqTask;
        task->iq = iq;
        task->handler = handler;
        task->wait = wait;
        task->tries = tries;
        task->addressee = iq->to();
        m_tasks.insert(id, task);
        m_countdown.start(id, wait, tries);
    }

    // Written without the lock: a writer that delivers the answer at once (a local
    // stand-in, a test fixture) runs the handler inside the write, and that handler may
    // issue requests of its own. The task may then be over when the write returns.
    const bool written = write(*iq);
    if (written) {
        if (wait == 0) taskDone(id, XmppResultSuccess, iq);
        return true;
    }
    LOG_W(QStringLiteral("low level iq request send failed."));
    if (wait == 0) taskDone(id, XmppResultFailure, iq);
    return false;
}

QStringList XmppIqManager::discoveryFeatures() const { return QStringList(); }

bool XmppIqManager::handleStanza(const QDomElement &element) {
    if (element.tagName() != QLatin1String("iq")) return false;
    const QString id = element.attribute(QStringLiteral("id"));
    XmppIqTask *task = m_tasks.value(id);
    if (!task || task->done) return false;

    // Only an answer ends a request; a request of the server that happens to use the
    // same id is somebody else's business.
    const QString type = element.attribute(QStringLiteral("type"));
    if (type != QLatin1String("result") && type != QLatin1String("error")) return false;
    if (!acceptsAnswerFrom(*task, element.attribute(QStringLiteral("from")))) {
        LOG_W(QStringLiteral("iq request %1 answer from another sender ignored.").arg(id));
        return false;
    }

    task->iq->parse(element);
    emit taskFinish(id, task->iq);
    return true;
}

void XmppIqManager::pause() { m_paused = true; }

void XmppIqManager::unpause() { m_paused = false; }

bool XmppIqManager::isPaused() const { return m_paused; }

void XmppIqManager::attachManager(XmppManager *manager) { m_manager = manager; }

XmppManager *XmppIqManager::manager() const { return m_manager; }

void XmppIqManager::setStanzaWriter(StanzaWriter writer) { m_writer = std::move(writer); }

bool XmppIqManager::hasTask(const QString &id) const { return m_tasks.contains(id); }

int XmppIqManager::taskCount() const { return m_tasks.size(); }

void XmppIqManager::timeoutHandler() {
    RequestCountdown::Pass pass;
    if (!m_paused) {
        pass = m_countdown.tick([this](const QString &id) {
            const XmppIqTask *task = m_tasks.value(id);
            return task && !task->done ? int(task->wait) : -1;
        });
    }
    // Resends in ascending order of id; a task ended meanwhile (an answer delivered
    // inside an earlier resend) is skipped by iqResend.
    for (const RequestCountdown::Resend &due : qAsConst(pass.resends)) {
        LOG_I(QStringLiteral("check iq %1 timeout para %2 %3")
                  .arg(due.id)
                  .arg(due.waitLeft)
                  .arg(due.triesLeft));
        emit taskResend(due.id);
    }
    m_timer.start(kTickMs);

    // Handlers run after the walk, in ascending order of id, then the tasks go.
    for (const QString &id : qAsConst(pass.timeouts)) emit taskTimeout(id);
    for (const QString &id : qAsConst(pass.timeouts)) clearIqTask(id);
}

void XmppIqManager::iqResend(QString id) {
    LOG_I(QStringLiteral("iq request %1 task resend.").arg(id));
    XmppIqTask *task = m_tasks.value(id);
    if (!task || task->done) return;
    task->iq->setTo(task->addressee);
    if (auto *custom = dynamic_cast<XmppIq *>(task->iq)) custom->setType(custom->requestType());
    if (!write(*task->iq)) LOG_I(QStringLiteral("iq request %1 resend failed.").arg(id));
}

void XmppIqManager::iqTimeout(QString id) {
    LOG_W(QStringLiteral("iq request %1 task timeout.").arg(id));
    if (XmppIqTask *task = m_tasks.value(id)) taskDone(id, XmppResultTimeout, task->iq, false);
}

void XmppIqManager::iqFinish(QString id, JxIq *iq) {
    LOG_I(QStringLiteral("iq request %1 recv result.").arg(id));
    taskDone(id, XmppResultSuccess, iq);
}

void XmppIqManager::taskDone(QString id, Xmpp::XmppResult result, JxIq *iq, bool clear) {
    XmppIqTask *task = m_tasks.value(id);
    if (!task) return;
    if (task->done) {
        // Its handler already ran (a time-out awaiting its clearing): never twice.
        if (clear) clearIqTask(id);
        return;
    }
    task->done = true;
    if (clear) {
        // Out of the tables before the handler runs: whatever the handler does (a new
        // request, a nested event loop with ticks and answers) cannot reach this task.
        m_tasks.remove(id);
        m_countdown.remove(id);
    }
    if (task->handler) {
        if (iq && iq->type() == JxIq::Error) result = XmppResultFailure;
        (*task->handler)(result, iq);
    }
    if (clear) {
        LOG_I(QStringLiteral("iq request %1 cleared").arg(id));
        delete task->iq;
        delete task;
    }
}

void XmppIqManager::clearIqTask(QString id) {
    if (XmppIqTask *task = m_tasks.take(id)) {
        LOG_I(QStringLiteral("iq request %1 cleared").arg(id));
        delete task->iq;
        delete task;
    }
    m_countdown.remove(id);
}

bool XmppIqManager::write(const JxStanza &stanza) {
    if (m_writer) return m_writer(stanza);
    JxClient *c = client();
    return c && c->sendPacket(stanza);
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
    return ownServer(task.addressee) && ownServer(from);
}

} // namespace Xmpp
