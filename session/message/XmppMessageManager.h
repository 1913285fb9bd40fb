#pragma once

#include "core/types.h"
#include "protocol/XmppResultHandler.h"
#include "session/message/MessageWorker.h"
#include "xmpp/JxClientExtension.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QQueue>
#include <QSet>
#include <QSharedPointer>
#include <QVector>

#include <functional>

class JxMessage;
class JxStanza;
class QThread;

namespace Xmpp {

class AckMessage;
class ChatMessage;
class ControlMessageSink;
class Message;
class PulledHistorySink;
class XmppManager;

// A result handler that also hears why the service refused the send it waits for (the text of
// the service's error, else its condition), just before it hears of the failure: for requests
// whose refusal the person is told of.
class XmppRefusalHandler : public XmppAbstractResultHandler {
public:
    virtual void refused(const QString &why) const = 0;
};

// A handler that also hears the server's answer when it comes after its send timed out: a
// stalled service may still take what it was sent, and whoever was told of the time-out must
// learn it. The time-out is reported as for any handler; the server's receipt, or its final
// refusal (the text of its error, else its condition), under the same id later is told here
// once. Implemented beside XmppAbstractResultHandler by the same object.
class XmppLateAnswerHandler {
public:
    virtual ~XmppLateAnswerHandler() = default;
    virtual void answeredLate(bool taken, const QString &why) const = 0;
};

// The client's handling of message stanzas. It sorts every received message stanza into
// server receipt, chat message (parsed and decrypted on the worker thread, then either the
// server's reflection of an own sent message or a message for the session manager),
// special control, system or stray group burn receipt. Its delivery engine sends every outgoing
// message stanza as a task filed under its stanza id: a one-second tick counts each try
// down, resends the same stanza when a try runs out and reports a time-out (2) when the
// tries are used up; the receive side ends a task with success (0), or with failure (1) when
// the addressee or the server refuses the stanza for good (an error other than "wait"). The
// caller's handler hears exactly one result per task, never while the task mutex is held (and
// one that listens for it, an answer the server sends after the time-out: XmppLateAnswerHandler).
class XmppMessageManager : public JxClientExtension {
    Q_OBJECT

public:
    struct XmppMessageTask {
        JxMessage *message = nullptr; // owned
        QSharedPointer<XmppAbstractResultHandler> handler;
        quint16 timeout = 0;
        quint16 retries = 0;
    };

    // Writes one stanza to the stream; true when it was written whole.
    using StanzaWriter = std::function<bool(const JxStanza &)>;

    XmppMessageManager();
    ~XmppMessageManager() override;

    // Files the message as a task and sends it; the engine owns `message` from here on,
    // also when it refuses it. True when the first send was written. A timeout of 0 (with
    // 0 retries) is a plain send whose result is reported before the call returns; a
    // timeout of 0 with retries is refused. Called from another thread, the send is
    // carried over to the manager's thread and the call returns true (accepted).
    bool sendMessage(JxMessage *message, QSharedPointer<XmppAbstractResultHandler> handler,
                     quint16 timeout, quint16 retries);

    // Sends the client's receipt once (never a task, never resent); owns and frees `ack`.
    // True when it was written.
    bool sendAckMessage(AckMessage *ack);

    QStringList discoveryFeatures() const override;
    bool handleStanza(const QDomElement &element) override { return takeStanza(element, -1); }

    void attachManager(XmppManager *manager);
    // Where dispatched control and system messages go (not owned); null drops them.
    void setControlSink(ControlMessageSink *sink);
    // What stored older history tells the session manager (not owned).
    void setPulledHistorySink(PulledHistorySink *sink);

    // Decodes the answer of a history pull (Base64 text) on a thread of its own: type 1
    // feeds the missing messages to handleStanza, type 2 stores older history. For type 2,
    // `olderHistoryPeer` is the peer whose pull this answers: when the answer stores no
    // message its older-history flag is cleared, so the next pull can go.
    // Answers of type 1 are decoded a few at a time, in arrival order: the next one starts
    // once the messages of one before it have been through the worker and this thread.
    // `handled` runs on this thread once the answer's messages have all been handled
    // (stored, made tips of, or refused); for type 2, once the answer is stored.
    void handleProtoString(const QString &text, int type,
                           const QString &olderHistoryPeer = QString(),
                           std::function<void()> handled = {});

    // The screenshot tip a "screenshot" control message makes, or null when it makes
    // none (unknown place, unknown group, hidden members, or a duplicate). A live control
    // message carries no number of the service's (it numbers no control), so the tip takes
    // none; `numbered`: a pulled entry's, whose number is the service's.
    static Message *makeScreenshotTip(const ChatMessage &message, bool numbered = false);
    XmppManager *manager() const;

    // While paused the countdown of every task stands still.
    void pause();
    void unpause();
    bool isPaused() const;
    // Whether answers of missing messages are still waiting or being handled (what runs once
    // an answer is handled has run when none is).
    bool pullingMissing() const { return m_missingPullsRunning > 0 || !m_missingPulls.isEmpty(); }

    // Replaces the client's sendPacket as the way out (tests and tools).
    void setStanzaWriter(StanzaWriter writer);
    bool hasTask(const QString &id) const;
    int taskCount() const;
    // Whether the one-second tick runs (or its walk over the countdowns is on its way): only
    // while messages are counted down.
    bool ticking() const { return m_timer.isActive() || m_tickAt >= 0; }
    // The countdown of a task: seconds left in the current try, tries left.
    QPair<quint16, quint16> countdown(const QString &id) const;
    // How many timed-out sends still listen for a late answer (XmppLateAnswerHandler).
    int lateAnswersAwaited() const { return int(m_late.size()); }
    // At most this many timed-out sends listen for a late answer; the oldest stops first.
    static constexpr int kLateAnswersKept = 64;

    // Reports `result` to the task's handler; `clear` then removes the task.
    void taskDone(QString id, Xmpp::XmppResult result, bool clear);

signals:
    // A received chat message for the session manager; the pointer lives during delivery.
    void messageReceived(Xmpp::ChatMessage *message);
    void taskResend(QString id);
    void taskTimeout(QString id);
    void taskFinish(QString id);

public slots:
    void onReceiveChatMessage(QSharedPointer<Xmpp::ChatMessage> message);
    // Takes `element` over (it was built on a pulled-history thread).
    void onChatDomRequested(QDomElement *element, int status);
    void handleCtrlMessage(QSharedPointer<Xmpp::ChatMessage> message);
    void handleSysMessage(QSharedPointer<Xmpp::ChatMessage> message);
    void timeoutHandler();
    void messageResend(QString id);
    void messageTimeout(QString id);
    void messageSent(QString id);
    void clearMessageTask(QString id);

private:
    bool handleReceipt(const QDomElement &element);
    // An error stanza under a pending task's id: a final refusal from the addressee or the
    // own server ends the task with failure; a temporary one leaves it to its resends.
    void handleErrorBounce(const QString &id, const QDomElement &element);
    // A timed-out send whose handler hears a late answer listens for one from here on.
    void awaitLateAnswer(const QString &id);
    // The server's receipt or an error stanza under the id of a timed-out send that awaits a
    // late answer; false when the stanza is not such an answer.
    bool takeLateAnswer(const QString &id, const QDomElement &element, bool receipt);
    // handleStanza for a live stanza (-1), or for a pulled one with the state the server gave it.
    bool takeStanza(const QDomElement &element, int pulledStatus);
    void dispatchCtrl(const QSharedPointer<ChatMessage> &message);
    // Stores the reflected timestamp and sequence number and pulls a gap before it; false
    // when the stored message is unknown (the task then keeps running).
    bool recordReflection(const ChatMessage &message);
    bool sendOnOwnThread(JxMessage *message, QSharedPointer<XmppAbstractResultHandler> handler,
                         quint16 timeout, quint16 retries);
    bool write(const JxStanza &stanza);
    static void report(const XmppMessageTask &task, const QString &id, XmppResult result);
    // Starts waiting answers of type 1 while fewer than kMissingPullsAtOnce are on their way.
    void startMissingPulls();
    void startPull(QByteArray bytes, int type, const QString &olderHistoryPeer,
                   std::function<void()> handled = {});
    // An answer of type 1 is through, its messages handled: the next waiting one starts.
    void missingPullDone();
    // No answer of missing messages is left: after a burst of them, the memory they freed
    // goes back to the system once no more come.
    void missingPullsDrained();
    // Keeps a received message until it is let go on the worker thread (see
    // MessageWorker::release).
    void releaseOnWorker(const QSharedPointer<ChatMessage> &message);
    void handleReceivedChatMessage(const QSharedPointer<ChatMessage> &message);
    // Runs `work` after the received messages waiting for a later turn, at once when none
    // waits and the turn has time left.
    void inTurn(std::function<void()> work);
    // Handles waiting work until the turn's slice is used up; the rest goes on once the
    // events that came meanwhile (the window's input among them) are handled.
    void runWaiting();
    // Whether this turn's slice has time left; the first work of a turn starts it.
    bool turnHasTime();
    // One step of the tick's walk over the countdowns: from m_tickAt until the walk ends or
    // the turn's slice is used up.
    void continueTick();

    XmppManager *m_manager = nullptr;
    ControlMessageSink *m_sink = nullptr;
    PulledHistorySink *m_historySink = nullptr;
    QThread *m_workerThread = nullptr;
    MessageWorker m_worker;
    // The tasks by id, looked up for every receipt and reflection; their countdowns in the
    // order of their ids, which is the order a tick resends them in.
    QHash<QString, XmppMessageTask *> m_tasks;
    QMap<QString, QPair<quint16, quint16>> m_countdown;
    SingleTimer m_timer;
    QMutex m_mutex;
    // Elements a pulled-history thread has handed over and this thread has not taken yet:
    // those still queued when the manager goes are freed with it.
    QMutex m_pulledMutex;
    QSet<QDomElement *> m_pulledInFlight;
    // Received messages handled here, to be let go on the worker thread.
    static constexpr int kReleasedTogether = 256;
    QVector<QSharedPointer<ChatMessage>> m_releasing;
    // Answers of missing messages (type 1) not decoded yet, and how many are on their way
    // (decoding, or their messages still queued to the worker or this thread). A first
    // sign-in gets one answer per chat at once: decoded all together, every message would be
    // held as a tree in the queues at the same time (hundreds of MB at 1,000 chats).
    struct WaitingPull {
        QByteArray bytes;
        std::function<void()> handled;
    };
    QList<WaitingPull> m_missingPulls;
    // What runs once an answer on its way is done, by the number its start gave it.
    quint64 m_pullsStarted = 0;
    QHash<quint64, std::function<void()>> m_pullsHandled;
    int m_missingPullsRunning = 0;
    int m_missingPullsDone = 0;      // since the freed memory was last handed back
    QElapsedTimer m_lastMissingPull; // since the last answer was handled
    bool m_paused = false;
    StanzaWriter m_writer;
    // Work for this thread in arrival order (received messages, the end of an answer of
    // missing messages) that waits for a later turn: a pull's worker hands messages over
    // faster than they are stored and shown, and handled in one go they would keep the window
    // from its input for as long.
    QQueue<std::function<void()>> m_waiting;
    QElapsedTimer m_turn; // since this turn's first handled work; invalid between turns
    // The timed-out sends that listen for a late answer, by id: the handler and the address
    // the send went to (an error from there or from the server is its answer); their ids
    // oldest first.
    struct LateAnswer {
        QSharedPointer<XmppAbstractResultHandler> handler;
        QString to;
    };
    QHash<QString, LateAnswer> m_late;
    QStringList m_lateOrder;
    // The tick's walk: the ids counted in this tick, the next one, those run out.
    QStringList m_tickIds;
    int m_tickAt = -1; // -1: no walk on its way
    QStringList m_tickExpired;
};

} // namespace Xmpp
