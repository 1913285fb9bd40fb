#pragma once

// The pinned messages of each group: received messages that concern the user (attention
// messages, mentions, quotes of the user's own messages) and that the user has not seen,
// oldest first; the last is the one the chat's bar shows, and its uid is stored per group
// ("group:lasttop:msg:<group>") so the bar shows it after the next start. When a list runs
// low, the next older page of 4 is fetched (one fetch per group per 10 s, none after a short
// answer, and none after a failed one until the group's state is dropped: the lists are
// asked for on every paint of the chat, and a server that refuses the fetch would be asked
// again at every frame).
//
// One non-recursive mutex guards the maps; the stored entry is written and
// groupTopRequested emitted after it is released. Messages are looked up only through the
// message registry's lookup, which takes no registry mutex (the registry calls
// removeGroupTopMsg while holding its own).

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

#include <functional>

namespace Xmpp {
class Message;
class XmppManager;
} // namespace Xmpp

class GroupTopManager : public QObject {
    Q_OBJECT

public:
    struct RequestState {
        bool inRequest = false;
        QString requestId;
        qint64 requestTime = 0;
        bool noMore = false;
        // The last fetch failed or timed out: none until setLastTopMsg or clearAll.
        bool failed = false;
        // Full pages in a row that gave an empty bar nothing (every entry refused or seen).
        int emptyPages = 0;
    };
    static constexpr qint16 PreloadStep = 2;
    static constexpr int kRequestWindowMs = 10000;
    // How many full pages that pin nothing are followed by the next older one while the bar
    // is empty: a service that keeps what members forge may list many entries this client
    // refuses before an honest one, and an empty bar asks no page of itself.
    static constexpr int kMaxEmptyPages = 5;

    // The process-wide manager, created on first use (exactly once) and never destroyed.
    static GroupTopManager *shareInstance();

    GroupTopManager() = default;

    // Listens to the manager's answers to the pinned-message fetches, to the live messages
    // of its receive road (onNewMessageReceived) and to its confirmations.
    void init(Xmpp::XmppManager *manager);

    // The newest pinned message of the group; empty when none. A short list schedules a
    // fetch of older ones.
    QString getGroupTopMsgs(const QString &groupname);
    // Up to count pinned messages, newest first, from fromUid (empty: the newest) down.
    QStringList getGroupTopMsgs(const QString &groupname, const QString &fromUid, int count);
    bool receiveGroupTopMsg(const QString &groupname, const QString &uuid);
    // The unseen pinned message the session list names for the group, one the registry
    // holds: pinned in time order unless the list holds it already (restored from the stored
    // entry), and then groupTopRequested is emitted. True when it was pinned.
    bool receiveListedTopMsg(const QString &groupname, const QString &uuid);
    // The newest page of the group's pinned messages, those numbered below `below` (the
    // session's last number and one), for when the message the session list names cannot
    // be taken (refused or unreadable): the bar then shows the newest one of the page that
    // can, and an empty full page asks for the next older one (kMaxEmptyPages at most).
    void preloadTopMsgsBelow(const QString &groupname, quint64 below);
    bool removeGroupTopMsg(const QString &groupname, const QString &uuid);
    // A message whose attention mark a later judging took off or put back (MarkVerdicts): one
    // that concerns the user no more leaves the list, and when that empties the list, the page
    // below it is asked at once, as after a full page that pinned nothing (an empty bar asks
    // none of itself). A mark put back pins nothing here: the pages pin a pulled message,
    // whatever order its judging came in.
    void onAttentionJudgedAgain(const QString &groupname, const QString &uuid);
    void setLastTopMsg(const QString &groupname, const QString &uuid, bool write);
    // Forgets everything and restores each joined group's stored newest entry.
    void clearAll();

    void markInRequest(const QString &) {}
    void unmarkInRequest(const QString &) {}
    bool isGroupRequestingTop(const QString &) const { return false; }

    // The local clock in ms since the epoch, and the deferral of a fetch to the event loop
    // (a 1 ms single-shot timer); tests replace both.
    void setClock(std::function<qint64()> clock) { _clock = std::move(clock); }
    void setDeferral(std::function<void(std::function<void()>)> defer) {
        _defer = std::move(defer);
    }
    // Forgets the lists and the request states without restoring anything (logout, tests).
    void reset();

signals:
    void groupTopRequested(QString groupname);

public slots:
    void preloadTopMsg(QString groupname, QString startMsgID);
    void onGroupTopMsgsFailed(QString id);
    void onGroupTopMsgsReceived(QString id, QByteArray content);
    void onNewMessageReceived(Xmpp::Message *message);
    void onGroupTopConfirmed(QString groupname);
    void onMsgAttentionChanged(QString groupname, QString uuid);

private:
    bool _addGroupTopMsg(const QString &groupname, const QString &uuid);
    // receiveGroupTopMsg; with unlessHeld, nothing when the list holds uuid already.
    bool pinInTimeOrder(const QString &groupname, const QString &uuid, bool unlessHeld);
    void _loadLocal();
    QString _readLocalLastTop(const QString &groupname) const;
    void _writeLocalLastTop(const QString &groupname, const QString &uuid);
    QString lastOf(const QString &groupname) const; // under the mutex
    void writeIfChanged(const QString &groupname, const QString &before, const QString &after);
    void schedulePreload(const QString &groupname, const QString &from);
    // Under the mutex: asks the page below seqNo when the group's state allows a fetch now.
    void requestPageBelow(const QString &groupname, int seqNo);
    // Under the mutex: sends the fetch, whatever the window.
    void sendPageRequest(const QString &groupname, RequestState &state, int seqNo);
    qint64 now() const;

    QMutex _mutex;
    QMap<QString, QSharedPointer<RequestState>> _states;
    QMap<QString, QString> _requests;
    QMap<QString, QStringList> _lists;
    std::function<qint64()> _clock;
    std::function<void(std::function<void()>)> _defer;
};
