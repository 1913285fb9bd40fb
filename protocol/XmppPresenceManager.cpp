/*
 * Tracks outgoing presences until a server receipt, the outcome of the write or a time-out ends
 * them, and turns incoming push presences into calls on a PresencePushTarget. handleStanza divides
 * the input: messages go to handleReceipt, which matches the acknowledged id to a pending task and
 * emits taskFinish, while presences go to handlePush, which looks up the namespace in kPushRows
 * and runs that row's function. The halves are independent: tasks live in m_tasks, and pushes need
 * only m_pushTarget.
 */
#include "protocol/XmppPresenceManager.h"

#include "core/logs.h"
#include "protocol/AckMessage.h"
#include "protocol/IqNamespace.h"
#include "protocol/PresencePushTarget.h"
#include "protocol/ProtoBufIqSupport.h"
#include "protocol/PushPayload.h"
#include "protocol/ServerOrigin.h"
#include "protocol/SessionServices.h"
#include "protocol/UniqueId.h"
#include "protocol/tessaly.pb.h"
#include "xmpp/JxPresence.h"

#include <QDomElement>

namespace Xmpp {

PresencePushTarget::~PresencePushTarget() = default;

namespace {

// "Synchronise from the version stored for the own account".
constexpr quint64 kStoredVersion = ~quint64(0);

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

// Works for a repeated field of any integer type. Order and duplicates are kept: 5, 3, 5 stays 5,
// 3, 5.
template <typename Repeated>
QList<quint64> seqList(const Repeated &numbers) {
    QList<quint64> out;
    out.reserve(numbers.size());
    for (quint64 n : numbers) out << n;
    return out;
}

// One row per push namespace: where it lives and what it does with the payload text. A
// payload is read whole or not at all (protocol/PushPayload.h): a refused one changes nothing.
struct PushRow {
    bool iqPath; // "<base>/protocol/xmpp/iq/..." rather than ".../presence/..."
    const char *path;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // target as an argument.
    void (*act)(PresencePushTarget &target, const QString &ns, const QByteArray &payload);
};

using protobuf::pushPayloadFrom;

// The first row that matches a namespace wins, so a pair of iqPath and path belongs here once. A
// new kind of push needs only a new row; handlePush stays as it is.
const PushRow kPushRows[] = {
    {false, "session#cleanunread",
     [](PresencePushTarget &t, const QString &ns, const QByteArray &p) {
         if (const auto m = pushPayloadFrom<wire::ChatSessionCleanUnreadPresence>(ns, p))
             t.onCleanSessionUnreadPresence(text(m->sessionid()));
     }},
    {false, "session#delete",
     [](PresencePushTarget &t, const QString &ns, const QByteArray &p) {
         if (const auto m = pushPayloadFrom<wire::ChatSessionDeletePresence>(ns, p))
             t.onDeleteSessionPresence(text(m->sessionid()));
     }},
    {false, "singlechatmessage#delete",
     [](PresencePushTarget &t, const QString &ns, const QByteArray &p) {
         const auto m = pushPayloadFrom<wire::ChatMessageDeletePresence>(ns, p);
         // A deletion that lists no sequence numbers stops here, so the target never gets an empty
         // list from this row.
         if (!m || m->seqnos_size() == 0) return;
         t.onDeleteSessionMsgsPresence(text(m->sessionid()), seqList(m->seqnos()).toVector());
     }},
    {true, "subscribechannel",
     [](PresencePushTarget &t, const QString &ns, const QByteArray &p) {
         const auto m = pushPayloadFrom<wire::ChannelUnSubscribePrecense>(ns, p);
         if (!m) return;
         const QString channel = text(m->channel_inner_id());
         // An empty channel id skips only the adding; the synchronisation still runs. A refused
         // payload stops both.
         if (!channel.isEmpty()) t.addChannleToSubscribe(channel);
         t.syncChannelInfoWithVersion(kStoredVersion);
     }},
    {true, "unsubscribechannel",
     [](PresencePushTarget &t, const QString &, const QByteArray &) {
         // Its payload is not read: the push only asks for a synchronisation.
         t.syncChannelInfoWithVersion(kStoredVersion);
     }},
    {false, "cleanmessage#cleanallmessageforuser",
     [](PresencePushTarget &t, const QString &ns, const QByteArray &p) {
         const auto m = pushPayloadFrom<wire::CleanAllMessageForUserPresenece>(ns, p);
         if (!m) return;
         const QString user = text(m->username());
         const SessionServices *services = sessionServices();
         // Everything is deleted only when the push names the own user. The empty name is refused
         // separately because it would equal a selfName() that is itself empty.
         if (user.isEmpty() || !services || user != services->selfName()) return;
         t.onDeleteAllMessage();
     }},
    {false, "attentionmessagemanagement",
     [](PresencePushTarget &t, const QString &ns, const QByteArray &p) {
         const auto m = pushPayloadFrom<wire::AttentionMessageManagementPresence>(ns, p);
         if (!m) return;
         // The push names a session, while the target's call takes a peer name. A session the
         // target cannot translate gives an empty name and the push is dropped.
         const QString peer = t.sessionIdToName(text(m->sessionid()));
         if (peer.isEmpty()) return;
         // The flag is the inverse of cancel(): a push with cancel set passes false. An empty list
         // of numbers is passed on as it is.
         t.groupAttentionMsgsSetByPresence(peer, seqList(m->seqnos()), !m->cancel());
     }},
    {false, "sessiongrouptopmessageconfirm",
     [](PresencePushTarget &t, const QString &ns, const QByteArray &p) {
         const auto m = pushPayloadFrom<wire::GroupTopMessageConfirmPresence>(ns, p);
         if (!m) return;
         const QString peer = t.sessionIdToName(text(m->sessionid()));
         if (peer.isEmpty()) return;
         t.groupTopMsgsConfrimByPresence(peer, seqList(m->seqnos()));
     }},
};

} // namespace

XmppPresenceManager::XmppPresenceManager(QObject *parent) : RequestEngine(parent, "presence") {
    connect(this, &XmppPresenceManager::taskResend, this, &XmppPresenceManager::presenceResend);
    connect(this, &XmppPresenceManager::taskTimeout, this, &XmppPresenceManager::presenceTimeout);
    connect(this, &XmppPresenceManager::taskFinish, this, &XmppPresenceManager::presenceFinish);
}

XmppPresenceManager::~XmppPresenceManager() = default;

// A false result has two meanings: refused, where the presence stays with the caller, or accepted
// but not written, where the engine keeps it. After a failed write with a non-zero wait the
// handler is still due, through a receipt for a resend or a time-out.
bool XmppPresenceManager::sendPresence(JxPresence *presence,
                                       QSharedPointer<XmppAbstractResultHandler> handler,
                                       quint16 wait, quint16 tries) {
    if (!presence) return false;
    if (wait == 0 && tries != 0) {
        LOG_W(QStringLiteral("presence send timeout and retries params invalid."));
        return false;
    }
    // The check goes by object and not by id, because a new id is set below. Giving a pending
    // presence another id would part it from the key its task is filed under, so its receipt would
    // no longer be found.
    if (m_tasks.holds(presence)) {
        LOG_W(QStringLiteral("presence %1 is already pending.").arg(presence->id()));
        return false;
    }

    // Always a new id: the receipt names it, and an id the caller chose may be reused.
    const QString id = uniqueStanzaId();
    presence->setId(id);
    {
        QMutexLocker lock(&m_mutex);
        m_tasks.file(id, new XmppPresenceTask{presence, handler, wait, tries, presence->to()});
    }
    taskFiled();

    // Written without the lock, as the IQ engine does: a receipt delivered inside the
    // write runs the handler, which may send again.
    if (write(*presence)) {
        if (wait == 0) taskDone(id, XmppResultSuccess);
        return true;
    }
    LOG_W(QStringLiteral("low level presence send failed."));
    // With a non-zero wait the failure is only logged and the task stays filed for a resend.
    if (wait == 0) taskDone(id, XmppResultFailure);
    return false;
}

QStringList XmppPresenceManager::discoveryFeatures() const { return QStringList(); }

bool XmppPresenceManager::handleStanza(const QDomElement &element) {
    const QString name = detail::localNameOf(element);
    // A message is claimed only when it is a receipt for a pending presence. A presence is passed
    // on even after its push was carried out.
    if (name == QLatin1String("message")) return handleReceipt(element);
    if (name == QLatin1String("presence")) handlePush(element);
    return false;
}

bool XmppPresenceManager::handleReceipt(const QDomElement &element) {
    if (!AckMessage::isAckMessage(element)) return false;
    AckMessage receipt;
    receipt.parse(element);
    const QString id = receipt.ackId();
    // The id is looked up before the sender is checked, so receipts that belong to other requests
    // pass on without a warning.
    if (id.isEmpty() || !m_tasks.pending(id)) return false;
    if (!isServerOrigin(receipt.from())) {
        LOG_W(QStringLiteral("presence %1 receipt from another sender ignored.").arg(id));
        return false;
    }
    emit taskFinish(id);
    return true;
}

void XmppPresenceManager::handlePush(const QDomElement &element) {
    // The push is the one "x" of a push namespace, whatever other "x" the presence carries;
    // two pushes in one presence are none.
    QDomElement x;
    // The match is only remembered while the children are scanned, and it is carried out after the
    // loop. A session#delete followed by a session#cleanunread therefore runs neither, whereas
    // acting at once would already have run the first.
    const PushRow *found = nullptr;
    QString foundNs;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (detail::localNameOf(child) != QLatin1String("x")) continue;
        // An element parsed without namespace processing has an empty namespaceURI, and its
        // namespace is then found in the plain xmlns attribute.
        const QString ns = child.namespaceURI().isEmpty() ? child.attribute(QStringLiteral("xmlns"))
                                                          : child.namespaceURI();
        for (const PushRow &row : kPushRows) {
            const QString path = QLatin1String(row.path);
            if (ns != (row.iqPath ? iqNamespace(path) : presenceNamespace(path))) continue;
            if (found) {
                LOG_W(QStringLiteral("push presence with two pushes ignored, from %1")
                          .arg(element.attribute(QStringLiteral("from"))));
                return;
            }
            found = &row;
            foundNs = ns;
            x = child;
            // This leaves only the search through the rows; the outer loop goes on to look for a
            // second push.
            break;
        }
    }
    if (!found) return;
    // The sender is checked only once a push was found, so ordinary presences from contacts cause
    // no warning.
    if (!isServerOrigin(element.attribute(QStringLiteral("from")))) {
        LOG_W(QStringLiteral("push presence %1 from another sender ignored.")
                  .arg(QLatin1String(found->path)));
        return;
    }
    if (m_pushTarget) found->act(*m_pushTarget, foundNs, x.text().toLocal8Bit());
}

// handlePush calls through this raw pointer, so a target has to be replaced or set to null before
// it is destroyed.
void XmppPresenceManager::setPushTarget(PresencePushTarget *target) { m_pushTarget = target; }

bool XmppPresenceManager::hasTask(const QString &id) const { return m_tasks.contains(id); }

int XmppPresenceManager::taskCount() const { return m_tasks.size(); }

RequestCountdown::Pass XmppPresenceManager::countDown() { return m_tasks.tick(); }

// Second half of a time-out: presenceTimeout reports without clearing, and the task is removed
// here.
void XmppPresenceManager::clearTimedOut(const QString &id) { clearPresenceTask(id); }

void XmppPresenceManager::presenceResend(QString id) {
    LOG_I(QStringLiteral("presence %1 task resend.").arg(id));
    // A receipt may have ended the task before the resend is handled; then nothing is written. A
    // failed write is only logged and leaves the task filed.
    const XmppPresenceTask *task = m_tasks.pending(id);
    if (!task) return;
    // The same stanza again: same id, same addressee, same type.
    if (!write(*task->stanza)) LOG_I(QStringLiteral("presence task %1 resend failed.").arg(id));
}

void XmppPresenceManager::presenceTimeout(QString id) {
    LOG_W(QStringLiteral("presence %1 task timeout.").arg(id));
    if (m_tasks.contains(id)) taskDone(id, XmppResultTimeout, false);
}

void XmppPresenceManager::presenceFinish(QString id) {
    LOG_I(QStringLiteral("presence %1 recv result.").arg(id));
    // The content of the receipt is not examined for an outcome, so a tracked presence ends in
    // success or time-out; failure is reported only for an unwritten one with a wait of 0.
    taskDone(id, XmppResultSuccess);
}

void XmppPresenceManager::taskDone(QString id, Xmpp::XmppResult result, bool clear) {
    // The handler gets the stanza from the task itself, so callers need only the id and never pass
    // a pointer that may be stale. Unlike in the IQ engine, the result goes through unchanged.
    const bool wasCleared = m_tasks.complete(
        id, clear, [&](const XmppPresenceTask &task) { (*task.handler)(result, task.stanza); });
    if (wasCleared) cleared(id);
}

void XmppPresenceManager::clearPresenceTask(QString id) {
    if (m_tasks.clear(id)) cleared(id);
}

void XmppPresenceManager::cleared(const QString &id) {
    LOG_I(QStringLiteral("presence task %1 cleared").arg(id));
}

} // namespace Xmpp
