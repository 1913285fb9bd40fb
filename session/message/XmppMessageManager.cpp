#include "session/message/XmppMessageManager.h"

#include "core/freedmemory.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/threadhandoff.h"
#include "protocol/AckMessage.h"
#include "protocol/JidNames.h"
#include "protocol/StanzaSenders.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/ClientIdentity.h"
#include "session/message/ControlMessageSink.h"
#include "session/message/ControlSenders.h"
#include "session/message/CtrlMessage.h"
#include "session/message/Message.h"
#include "session/message/MessageParties.h"
#include "session/message/ReceivedVerdict.h"
#include "session/message/receivePulledSessionMsgThread.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/SessionTraffic.h"
#include "session/sync/XmppInfoSyncManager.h"
#include "storage/localdb.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxMessage.h"

#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QTimer>

#include <QThread>
#include <QThreadPool>
#include <limits>
#include <memory>
#include <utility>

namespace Xmpp {
namespace {

constexpr int kTickMs = 1000;
// Answers of missing messages decoded at the same time: two keep the pulling thread busy
// while this thread handles the messages of the one before.
constexpr int kMissingPullsAtOnce = 2;
// Answers of missing messages after which the freed memory is handed back, once no answer
// has been handled for kBurstEndMs.
constexpr int kBurstOfPulls = 50;
constexpr int kBurstEndMs = 1000;
// The time one event-loop turn gives received messages and the tick's walk before the
// window's input is handled, as the stream's read slice; a turn handles a few at least.
constexpr qint64 kTurnSliceMs = 8;
constexpr int kLeastTickStepsInTurn = 64;

// The id a message is filed under: the unique id of a chat message (which is also its
// stanza id), given a fresh one when it has none.
QString taskId(JxMessage *message) {
    if (auto *chat = dynamic_cast<ChatMessage *>(message)) {
        if (!validString(chat->uniqueId())) chat->setUniqueId(clientMsgUniqueId());
    } else if (!validString(message->id())) {
        message->setId(clientMsgUniqueId());
    }
    return message->id();
}

// The own account's reflection of a message this client sent: from one of the account's
// resources, or, for a group message, from the group's room in the own name, as the room
// sends every member's copy. Nobody else can write from either address.
bool reflectedByOwnAccount(const ChatMessage &message) {
    if (Senders::isOwnAccount(message.from())) return true;
    return messageParties(message).fromSelf;
}

// Whether an error from `from` may answer a message sent to `to`: it comes back from where
// the stanza went, or from the own server on the way; anyone else who knows the id cannot
// end the delivery.
bool answersSendTo(const QString &from, const QString &to) {
    return from.section(QLatin1Char('/'), 0, 0).compare(to, Qt::CaseInsensitive) == 0 ||
           Senders::isServer(from);
}

// The error an answer carries: a temporary refusal ("wait") or a mere warning ("continue")
// is no answer yet, any other is the service's, which the same stanza sent again gets again.
struct ErrorAnswer {
    QString kind, condition, text;
    bool temporary() const {
        return kind == QLatin1String("wait") || kind == QLatin1String("continue");
    }
    // What the service says of it: its text, else its condition.
    QString why() const { return text.isEmpty() ? condition : text; }
};

ErrorAnswer errorOf(const QDomElement &element) {
    const QDomElement error = element.firstChildElement(QStringLiteral("error"));
    return {error.attribute(QStringLiteral("type")), error.firstChildElement().tagName(),
            error.firstChildElement(QStringLiteral("text")).text().trimmed()};
}

} // namespace

XmppMessageManager::XmppMessageManager()
    : m_workerThread(new QThread(this)), m_worker(m_workerThread) {
    // A message the worker made crosses over in a queued call told to the thread sanitizer
    // (core/threadhandoff.h), not as a queued signal's argument: Qt would copy that inside its
    // library, and the slot's generated code would read the copy and count a reference before
    // any line of ours could take the message over.
    connect(
        &m_worker, &MessageWorker::receiveChatMessage, this,
        [this](QSharedPointer<ChatMessage> message) {
            if (!message) return;
            QMetaObject::invokeMethod(
                this, ThreadHandOff::queuedCall([this, message] { onReceiveChatMessage(message); }),
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(&m_timer, &QTimer::timeout, this, &XmppMessageManager::timeoutHandler);
    connect(this, &XmppMessageManager::taskResend, this, &XmppMessageManager::messageResend);
    connect(this, &XmppMessageManager::taskTimeout, this, &XmppMessageManager::messageTimeout);
    connect(this, &XmppMessageManager::taskFinish, this, &XmppMessageManager::messageSent);
    // The tick runs while messages are counted down (from the first one sent on).
}

XmppMessageManager::~XmppMessageManager() {
    m_timer.stop();
    m_workerThread->quit();
    m_workerThread->wait();
    // A pull still decoding must end before its parent (this manager) destroys it.
    // Those left are deleted with this object's children: each one's end is taken over first
    // (handed over at its finished(), startPull).
    const auto pulls = findChildren<receivePulledSessionMsgThread *>();
    for (receivePulledSessionMsgThread *pull : pulls) {
        pull->wait();
        ThreadHandOff::takeOver(pull);
    }
    // Their elements still queued to this manager are never delivered now.
    qDeleteAll(m_pulledInFlight);
    m_pulledInFlight.clear();
    for (XmppMessageTask *task : qAsConst(m_tasks)) {
        delete task->message;
        delete task;
    }
}

bool XmppMessageManager::sendMessage(JxMessage *message,
                                     QSharedPointer<XmppAbstractResultHandler> handler,
                                     quint16 timeout, quint16 retries) {
    if (!message) return false;
    if (QThread::currentThread() != thread()) {
        // The tables and the stream belong to the manager's thread: a send from another
        // thread (delivery receipts stored by a history pull) is carried over there.
        QMetaObject::invokeMethod(
            this, ThreadHandOff::queuedCall([this, message, handler, timeout, retries] {
                (void)sendOnOwnThread(message, handler, timeout, retries);
            }),
            Qt::QueuedConnection);
        return true;
    }
    return sendOnOwnThread(message, handler, timeout, retries);
}

bool XmppMessageManager::sendOnOwnThread(JxMessage *message,
                                         QSharedPointer<XmppAbstractResultHandler> handler,
                                         quint16 timeout, quint16 retries) {
    if (timeout == 0 && retries > 0) {
        LOG_W(QStringLiteral("send message timeout and retries params invalid."));
        delete message;
        return false;
    }

    QString id;
    XmppMessageTask *replaced = nullptr;
    bool written = false;
    {
        QMutexLocker lock(&m_mutex);
        id = taskId(message);
        replaced = m_tasks.take(id);
        auto *task = new XmppMessageTask;
        task->message = message;
        task->handler = handler;
        task->timeout = timeout;
        task->retries = retries;
        m_tasks.insert(id, task);
        m_countdown.insert(id, qMakePair(timeout, retries));
        written = write(*message);
    }
    if (!m_timer.isActive()) m_timer.start(kTickMs);
    // A new send under the id of a timed-out one takes its answers from here on.
    if (m_late.remove(id)) m_lateOrder.removeOne(id);

    // Reports run without the lock, so a handler may send again.
    if (replaced) {
        // A second task under the same id takes over its results: the first one could
        // never end, so its caller hears of a failure now.
        LOG_W(QStringLiteral("message %1 task replaced.").arg(id));
        report(*replaced, id, XmppResultFailure);
        delete replaced->message;
        delete replaced;
    }
    if (!written) LOG_E(QStringLiteral("low level message send failed."));
    if (timeout == 0) taskDone(id, written ? XmppResultSuccess : XmppResultFailure, true);
    return written;
}

QStringList XmppMessageManager::discoveryFeatures() const { return QStringList(); }

bool XmppMessageManager::takeStanza(const QDomElement &element, int pulledStatus) {
    if (element.tagName() != QLatin1String("message")) return false;
    if (element.attribute(QStringLiteral("type")) == QLatin1String("error")) {
        // An error is never a chat message: only the bounce of an own send is read, by the
        // task that sent it; any other is taken and dropped.
        const QString id = element.attribute(QStringLiteral("id"));
        if (id.isEmpty()) return false;
        if (m_tasks.contains(id)) handleErrorBounce(id, element);
        else if (!takeLateAnswer(id, element, false))
            LOG_W(QStringLiteral("message error from %1 answers no own send, dropped")
                      .arg(element.attribute(QStringLiteral("from"))));
        return true;
    }
    if (AckMessage::isAckMessage(element)) return handleReceipt(element);
    if (isReceivedChatStanza(element)) {
        m_worker.handleChatStanza(element, pulledStatus);
        return true;
    }
    auto message = QSharedPointer<ChatMessage>::create();
    message->parse(element);
    if (message->refused()) {
        // Nothing here acts on it; a push is read by its own handler, which reads it as
        // strictly.
        message->logRefusal();
        return ChatMessage::isSpecialCtrlMessage(element);
    }
    if (ChatMessage::isSpecialCtrlMessage(element)) {
        handleCtrlMessage(message);
        return true;
    }
    if (ChatMessage::isSystemMessage(element)) {
        if (!message->isSysMessage()) return false;
        handleSysMessage(message);
        return true;
    }
    if (message->ctrlMsgType() == Constants::Message::Value::MsgTypeGroupBurnReceipt) {
        handleCtrlMessage(message);
        return true;
    }
    return false;
}

bool XmppMessageManager::handleReceipt(const QDomElement &element) {
    AckMessage receipt;
    receipt.parse(element);
    if (!receipt.refusal().isEmpty()) {
        LOG_W(QStringLiteral("message receipt refused (%1) from %2")
                  .arg(receipt.refusal(), receipt.from()));
        return true;
    }
    const QString id = receipt.ackId();
    const XmppMessageTask *task = m_tasks.value(id);
    if (!task) return takeLateAnswer(id, element, true);
    // Only the server confirms what it took over; a receipt from anyone else must not end
    // a task.
    if (!Senders::isServer(element.attribute(QStringLiteral("from")))) {
        LOG_W(QStringLiteral("message %1 receipt from another sender ignored.").arg(id));
        return false;
    }
    const auto *chat = dynamic_cast<const ChatMessage *>(task->message);
    const bool ctrl = chat && chat->isCtrlMessage();
    // Messages to the assistant account are confirmed by the receipt; other chat messages
    // wait for their reflection.
    if (ctrl || Utils::pondraJidToName(task->message->to()) == customerServer()) {
        emit taskFinish(id);
        return true;
    }
    return false;
}

void XmppMessageManager::handleErrorBounce(const QString &id, const QDomElement &element) {
    const XmppMessageTask *task = m_tasks.value(id);
    if (!task) return;
    if (!answersSendTo(element.attribute(QStringLiteral("from")),
                       task->message->to().section(QLatin1Char('/'), 0, 0))) {
        LOG_W(QStringLiteral("message %1 error from another sender ignored.").arg(id));
        return;
    }
    // A temporary refusal: the task resends as if nothing had come back. Any other: the
    // caller hears of the failure now.
    const ErrorAnswer error = errorOf(element);
    if (error.temporary()) {
        LOG_I(QStringLiteral("message %1 refused for now (%2), resent later.")
                  .arg(id, error.condition));
        return;
    }
    LOG_W(QStringLiteral("message %1 refused by the service: %2 %3.")
              .arg(id, error.kind, error.condition));
    if (const auto *told = dynamic_cast<const XmppRefusalHandler *>(task->handler.data()))
        told->refused(error.why());
    taskDone(id, XmppResultFailure, true);
}

void XmppMessageManager::awaitLateAnswer(const QString &id) {
    const XmppMessageTask *task = m_tasks.value(id);
    if (!task || !dynamic_cast<const XmppLateAnswerHandler *>(task->handler.data())) return;
    m_lateOrder.removeOne(id);
    m_late.insert(id, {task->handler, task->message->to().section(QLatin1Char('/'), 0, 0)});
    m_lateOrder << id;
    while (m_lateOrder.size() > kLateAnswersKept) m_late.remove(m_lateOrder.takeFirst());
}

bool XmppMessageManager::takeLateAnswer(const QString &id, const QDomElement &element,
                                        bool receipt) {
    const auto found = m_late.constFind(id);
    if (found == m_late.cend()) return false;
    const QString from = element.attribute(QStringLiteral("from"));
    QString why;
    if (receipt) {
        if (!Senders::isServer(from)) return false;
    } else {
        // As for a pending send: only where it went, or the own server, answers it, and a
        // temporary refusal is no answer yet.
        if (!answersSendTo(from, found->to)) return false;
        const ErrorAnswer error = errorOf(element);
        if (error.temporary()) return true;
        why = error.why();
    }
    const QSharedPointer<XmppAbstractResultHandler> handler = found->handler;
    m_late.remove(id);
    m_lateOrder.removeOne(id);
    LOG_I(QStringLiteral("message %1 answered after its time-out: %2")
              .arg(id, receipt ? QStringLiteral("taken") : QStringLiteral("refused")));
    if (const auto *late = dynamic_cast<const XmppLateAnswerHandler *>(handler.data()))
        late->answeredLate(receipt, why);
    return true;
}

void XmppMessageManager::onReceiveChatMessage(QSharedPointer<ChatMessage> message) {
    if (!message) return;
    inTurn([this, message] { handleReceivedChatMessage(message); });
}

void XmppMessageManager::inTurn(std::function<void()> work) {
    if (m_waiting.isEmpty() && turnHasTime()) {
        work();
        return;
    }
    m_waiting.enqueue(std::move(work));
}

bool XmppMessageManager::turnHasTime() {
    if (m_turn.isValid()) return m_turn.elapsed() < kTurnSliceMs;
    m_turn.start();
    // Posted now, it runs in the next turn, once the events that came meanwhile are
    // handled: while work waits, a turn stays pending.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_turn.invalidate();
            runWaiting();
        },
        Qt::QueuedConnection);
    return true;
}

void XmppMessageManager::runWaiting() {
    while (!m_waiting.isEmpty() && turnHasTime()) {
        const std::function<void()> work = m_waiting.dequeue();
        work();
    }
}

void XmppMessageManager::handleReceivedChatMessage(const QSharedPointer<ChatMessage> &message) {
    // Whatever happens to it here, it is freed on the worker thread that made it.
    releaseOnWorker(message);
    if (message->refused()) {
        // Nothing of it is kept, shown or confirmed.
        message->logRefusal();
        return;
    }
    if (message->isCtrlMessage()) {
        handleCtrlMessage(message);
        return;
    }
    const QString uid = message->uniqueId();
    // Only the own account reflects an own message; a stanza from anyone else that reuses
    // a pending id is an ordinary received message.
    if (m_tasks.contains(uid) && reflectedByOwnAccount(*message)) {
        if (validString(message->timestamp()) && !recordReflection(*message)) return;
        emit taskFinish(uid);
        return;
    }
    // What kind of message it is (ReceivedVerdict.h) is told here: the session hears of no
    // message that is none of its chat types.
    if (receivedKindRefusal(*message) != Refusal::None) {
        // Confirmed all the same: the server would otherwise bring it again and again.
        if (m_sink) m_sink->acknowledgeAndConfirmMessage(uid, message->id());
        return;
    }
    emit messageReceived(message.data());
}

bool XmppMessageManager::recordReflection(const ChatMessage &reflected) {
    Messages *messages = messageData();
    // The message being sent was made here under its own new uid, which is its key.
    Message *stored = messages ? messages->message(reflected.uniqueId()) : nullptr;
    if (stored && stored->src() != selfName()) stored = nullptr;
    if (!stored) return false;
    stored->setTimestamp(reflected.timestamp());
    stored->setRequestedStatusTimestamp(quint64(QDateTime::currentMSecsSinceEpoch()));

    const QString with = stored->with();
    qint64 last = 0;
    Peers *peers = peerData();
    if (const Peer *peer = peers ? peers->peer(with) : nullptr) {
        const QString lastId = peer->lastMessage();
        if (validString(lastId)) {
            if (const Message *m = messages->latestMessageIncludeSeqNo(lastId, true))
                last = m->seqNo();
        }
    }
    const QString seqText = reflected.seqNo();
    if (seqText.isNull()) return true;
    bool ok = false;
    const qint64 seq = seqText.toLongLong(&ok, 10);
    if (!ok || seq <= 0) return true;
    // Stored numbers are 32-bit: a larger one is no number this chat can hold, and cutting
    // it would name another message. It is taken as none, as a word that is no number.
    if (seq > std::numeric_limits<int>::max()) {
        LOG_W(QStringLiteral("message %1: reflected sequence number out of range, ignored")
                  .arg(reflected.uniqueId()));
        return true;
    }
    stored->setSeqNo(int(seq));
    if (last + 1 < seq) {
        const HistoryPull pull = missingHistoryPull(last, seq);
        LOG_I(QStringLiteral("send message, request seq: %1, len: %2")
                  .arg(pull.start)
                  .arg(pull.length));
        if (SessionTraffic *traffic = sessionTraffic())
            (void)traffic->requestChatMsg(with, pull.start, pull.length);
    }
    return true;
}

void XmppMessageManager::attachManager(XmppManager *manager) { m_manager = manager; }

void XmppMessageManager::setPulledHistorySink(PulledHistorySink *sink) { m_historySink = sink; }

void XmppMessageManager::handleProtoString(const QString &text, int type,
                                           const QString &olderHistoryPeer,
                                           std::function<void()> handled) {
    if (type != 1) {
        startPull(text.toLatin1(), type, olderHistoryPeer, std::move(handled));
        return;
    }
    m_missingPulls.append({text.toLatin1(), std::move(handled)});
    startMissingPulls();
}

void XmppMessageManager::startMissingPulls() {
    while (m_missingPullsRunning < kMissingPullsAtOnce && !m_missingPulls.isEmpty()) {
        ++m_missingPullsRunning;
        WaitingPull next = m_missingPulls.takeFirst();
        startPull(std::move(next.bytes), 1, QString(), std::move(next.handled));
    }
}

void XmppMessageManager::missingPullDone() {
    --m_missingPullsRunning;
    ++m_missingPullsDone;
    m_lastMissingPull.start();
    startMissingPulls();
    if (m_missingPullsRunning == 0) missingPullsDrained();
}

void XmppMessageManager::missingPullsDrained() {
    // A burst (the first sign-in's pull of every chat) freed far more than it keeps, much of
    // it in the arenas of the decoding threads, which the allocator keeps to itself. Its
    // answers come in over many seconds, and the queue may run dry between them: the memory
    // goes back once none has come for a while.
    if (m_missingPullsDone < kBurstOfPulls) return;
    QTimer::singleShot(kBurstEndMs, this, [this] {
        if (m_missingPullsRunning > 0 || m_missingPullsDone < kBurstOfPulls ||
            m_lastMissingPull.elapsed() < kBurstEndMs)
            return;
        LOG_I(QStringLiteral("history pull: %1 answers handled, freed memory handed back")
                  .arg(m_missingPullsDone));
        m_missingPullsDone = 0;
        // What the databases hold in memory of the pull's writes goes as well: written to
        // their tables off this thread, then given back with the rest.
        QThreadPool::globalInstance()->start([] {
            Local::DB::flushWrites();
            FreedMemory::releaseSoon();
        });
    });
}

void XmppMessageManager::startPull(QByteArray bytes, int type, const QString &olderHistoryPeer,
                                   std::function<void()> handled) {
    auto *thread = new receivePulledSessionMsgThread(this);
    thread->setParam(bytes);
    thread->setChatMsgRequestType(type);
    thread->setOlderHistoryPeer(olderHistoryPeer);
    if (type == 2) thread->setPulledGroup(XmppInfoSyncManager::pulledGroupOf(olderHistoryPeer));
    thread->setSink(m_historySink);
    thread->setReader(&m_worker);
    // The element crosses over as a pointer in a queued call, which is dropped unread if the
    // manager goes first: it is noted when it leaves the pulling thread, so that the manager
    // frees what never arrived.
    connect(
        thread, &receivePulledSessionMsgThread::chatDomRequested, this,
        [this](QDomElement *element, int status) {
            {
                QMutexLocker lock(&m_pulledMutex);
                m_pulledInFlight.insert(element);
            }
            const auto deliver = [this, element, status] {
                {
                    QMutexLocker lock(&m_pulledMutex);
                    if (!m_pulledInFlight.remove(element)) return;
                }
                onChatDomRequested(element, status);
            };
            QMetaObject::invokeMethod(this, ThreadHandOff::queuedCall(deliver),
                                      Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    if (type == 1) {
        // The end of the decoding arrives after every message it queued here, and each of
        // those went on to the worker when it was handled. A call through the worker's queue
        // comes back after the worker's answers for them, and waits behind those still
        // waiting for their turn here: only then is this answer done.
        // What runs once the answer is done stays on this thread: only its number makes the
        // round through the worker (a function there would be copied on both threads).
        const quint64 pull = ++m_pullsStarted;
        if (handled) m_pullsHandled.insert(pull, std::move(handled));
        connect(thread, &QThread::finished, this, [this, pull] {
            const auto done = [this, pull] {
                inTurn([this, pull] {
                    missingPullDone();
                    if (const std::function<void()> then = m_pullsHandled.take(pull)) then();
                });
            };
            const auto back = [this, done] {
                QMetaObject::invokeMethod(this, ThreadHandOff::queuedCall(done),
                                          Qt::QueuedConnection);
            };
            QMetaObject::invokeMethod(&m_worker, ThreadHandOff::queuedCall(back),
                                      Qt::QueuedConnection);
        });
    }
    if (type == 2 && handled) {
        // Older history is stored on the decoding thread, whole by its end: what runs then
        // comes after what the decoding handed over here.
        connect(thread, &QThread::finished, this, [then = std::move(handled)] { then(); });
    }
    // The thread is deleted here once it has run, by a call that its end queues as a told
    // hand-off (core/threadhandoff.h): Qt orders a deleteLater() after finished() inside its
    // own code, unseen by ThreadSanitizer, and the destructor's reads of what the thread wrote
    // would look unordered. Connected last, its call comes after those its end queued above.
    // The thread object itself is handed over too, for this manager's end, which deletes a
    // pull that never got that call (~XmppMessageManager).
    connect(
        thread, &QThread::finished, this,
        [this, thread] {
            ThreadHandOff::handOver(thread);
            const auto end = [thread] {
                thread->wait(); // past the end of its finished()
                delete thread;
            };
            QMetaObject::invokeMethod(this, ThreadHandOff::queuedCall(end), Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    thread->start(QThread::InheritPriority);
}

void XmppMessageManager::onChatDomRequested(QDomElement *element, int status) {
    if (!element) return;
    std::unique_ptr<QDomElement> own(element);
    if (element->tagName() != QLatin1String("message")) return;
    // The pulled tree is this thread's alone now (the pulling thread let go of it): read as
    // it is, not copied first.
    if (takeStanza(*element, status)) return;
    // A group's event kept in its history: told again by its tip, as a live push would be,
    // unless the tip is held already.
    Message *tip = XmppInfoSyncManager::tipOfPulledPush(*element);
    if (tip && m_sink && (cSecurityMode() || !tip->security())) m_sink->newMessageReceived(tip);
}

void XmppMessageManager::releaseOnWorker(const QSharedPointer<ChatMessage> &message) {
    m_releasing.append(message);
    // Let go together once the messages queued now are handled, or a few hundred at a time.
    if (m_releasing.size() >= kReleasedTogether) {
        m_worker.release(std::exchange(m_releasing, {}));
        return;
    }
    if (m_releasing.size() > 1) return;
    QTimer::singleShot(0, this, [this] {
        if (!m_releasing.isEmpty()) m_worker.release(std::exchange(m_releasing, {}));
    });
}

XmppManager *XmppMessageManager::manager() const { return m_manager; }

void XmppMessageManager::pause() { m_paused = true; }

void XmppMessageManager::unpause() { m_paused = false; }

bool XmppMessageManager::isPaused() const { return m_paused; }

void XmppMessageManager::setStanzaWriter(StanzaWriter writer) { m_writer = std::move(writer); }

bool XmppMessageManager::hasTask(const QString &id) const { return m_tasks.contains(id); }

int XmppMessageManager::taskCount() const { return m_tasks.size(); }

QPair<quint16, quint16> XmppMessageManager::countdown(const QString &id) const {
    return m_countdown.value(id);
}

void XmppMessageManager::timeoutHandler() {
    // A walk still on its way restarts the tick when it ends.
    if (m_tickAt >= 0) return;
    // A snapshot: a handler may send (adding tasks) while the walk runs; new tasks wait
    // for the next tick.
    m_tickIds = m_countdown.keys();
    m_tickAt = 0;
    continueTick();
}

void XmppMessageManager::continueTick() {
    // Thousands of receipts of a pull may run out in the same second: their resends are
    // written a slice at a time, the window's input handled in between.
    QElapsedTimer slice;
    slice.start();
    int steps = 0;
    while (m_tickAt < m_tickIds.size()) {
        if (m_paused) {
            m_tickAt = m_tickIds.size();
            break;
        }
        if (++steps > kLeastTickStepsInTurn && slice.elapsed() >= kTurnSliceMs) break;
        const QString id = m_tickIds.at(m_tickAt++);
        const XmppMessageTask *task = m_tasks.value(id);
        if (!task) continue;
        // Counted down in place, before any handler runs: one look-up of the thousands a
        // pull leaves counting, not three.
        const auto counting = m_countdown.find(id);
        if (counting == m_countdown.end()) continue;
        QPair<quint16, quint16> &left = counting.value();
        if (left.first > 1) {
            --left.first;
        } else if (left.second > 1) {
            LOG_I(QStringLiteral("check message %1 timeout para %2 %3")
                      .arg(id)
                      .arg(left.first)
                      .arg(left.second));
            --left.second;
            left.first = task->timeout;
            emit taskResend(id);
        } else {
            m_tickExpired << id;
            emit taskTimeout(id);
        }
    }
    // A task that timed out goes before anything else can reach it.
    for (const QString &id : std::exchange(m_tickExpired, {})) clearMessageTask(id);
    if (m_tickAt < m_tickIds.size()) {
        QMetaObject::invokeMethod(this, &XmppMessageManager::continueTick, Qt::QueuedConnection);
        return;
    }
    m_tickIds.clear();
    m_tickAt = -1;
    if (!m_countdown.isEmpty()) m_timer.start(kTickMs);
    // A program with nothing to count wakes for nothing: the next send starts the tick.
    else m_timer.stop();
}

void XmppMessageManager::messageResend(QString id) {
    LOG_I(QStringLiteral("message %1 task resend.").arg(id));
    const XmppMessageTask *task = m_tasks.value(id);
    if (task && !write(*task->message))
        LOG_E(QStringLiteral("message %1 task resend failed.").arg(id));
}

void XmppMessageManager::messageTimeout(QString id) {
    LOG_I(QStringLiteral("message %1 task timeout.").arg(id));
    awaitLateAnswer(id);
    taskDone(id, XmppResultTimeout, false);
}

void XmppMessageManager::messageSent(QString id) {
    LOG_I(QStringLiteral("message %1 task recv result.").arg(id));
    taskDone(id, XmppResultSuccess, true);
}

void XmppMessageManager::taskDone(QString id, Xmpp::XmppResult result, bool clear) {
    XmppMessageTask *task = m_tasks.value(id);
    if (!task) return;
    if (clear) {
        // Out of the tables before the handler runs: a handler that sends again or spins
        // an event loop can no longer reach this task.
        m_tasks.remove(id);
        m_countdown.remove(id);
    }
    report(*task, id, result);
    if (clear) {
        LOG_I(QStringLiteral("message %1 task cleared").arg(id));
        delete task->message;
        delete task;
    }
}

void XmppMessageManager::clearMessageTask(QString id) {
    if (XmppMessageTask *task = m_tasks.take(id)) {
        LOG_I(QStringLiteral("message %1 task cleared").arg(id));
        delete task->message;
        delete task;
    }
    m_countdown.remove(id);
}

void XmppMessageManager::report(const XmppMessageTask &task, const QString &id, XmppResult result) {
    const QSharedPointer<XmppAbstractResultHandler> handler = task.handler;
    if (!handler) return;
    // Control messages report per concerned message; everything else by its stanza id.
    if (const auto *ctrl = dynamic_cast<const CtrlMessage *>(task.message)) {
        const QString peer = ctrl->peerName();
        const QStringList ids = ctrl->messageIds();
        for (const QString &messageId : ids) (*handler)(result, peer, messageId);
        return;
    }
    (*handler)(result, id);
}

bool XmppMessageManager::sendAckMessage(AckMessage *ack) {
    if (!ack) return false;
    const std::unique_ptr<AckMessage> own(ack);
    if (write(*own)) return true;
    LOG_E(QStringLiteral("ack message for %1 send failed.").arg(own->ackId()));
    return false;
}

bool XmppMessageManager::write(const JxStanza &stanza) {
    if (m_writer) return m_writer(stanza);
    JxClient *c = client();
    return c && c->sendPacket(stanza);
}

} // namespace Xmpp
