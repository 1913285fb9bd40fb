#include "protocol/RequestEngine.h"

#include "core/logs.h"

#include <QThread>

namespace Xmpp {
namespace {
constexpr int kTickMs = 1000;
} // namespace

RequestEngine::RequestEngine(QObject *parent, const char *kind) : m_kind(kind) {
    if (parent) setParent(parent);
    connect(&m_timer, &QTimer::timeout, this, &RequestEngine::timeoutHandler);
}

RequestEngine::~RequestEngine() { m_timer.stop(); }

void RequestEngine::pause() { m_paused = true; }

void RequestEngine::unpause() { m_paused = false; }

bool RequestEngine::isPaused() const { return m_paused; }

void RequestEngine::setStanzaWriter(StanzaWriter writer) { m_writer = std::move(writer); }

bool RequestEngine::write(const JxStanza &stanza) { return writeStanza(m_writer, *this, stanza); }

void RequestEngine::taskFiled() {
    if (QThread::currentThread() != thread()) {
        // The timer belongs to the engine's thread.
        QMetaObject::invokeMethod(
            this, [this] { taskFiled(); }, Qt::QueuedConnection);
        return;
    }
    if (!m_timer.isActive() && taskCount() > 0) m_timer.start(kTickMs);
}

void RequestEngine::timeoutHandler() {
    RequestCountdown::Pass pass;
    if (!m_paused) pass = countDown();
    // Resends in ascending order of id; a task ended meanwhile (an answer delivered inside
    // an earlier resend) is skipped by the engine's resend.
    for (const RequestCountdown::Resend &due : qAsConst(pass.resends)) {
        LOG_I(QStringLiteral("check %1 %2 timeout para %3 %4")
                  .arg(QLatin1String(m_kind), due.id)
                  .arg(due.waitLeft)
                  .arg(due.triesLeft));
        emit taskResend(due.id);
    }
    if (taskCount() > 0) m_timer.start(kTickMs);

    // Handlers run after the walk, in ascending order of id, then the tasks go.
    for (const QString &id : qAsConst(pass.timeouts)) emit taskTimeout(id);
    for (const QString &id : qAsConst(pass.timeouts)) clearTimedOut(id);
    if (taskCount() == 0) m_timer.stop();
}

} // namespace Xmpp
