#pragma once

// The panel over a group chat that lists the group's attention messages, newest at the
// bottom under day separators. It reads them page by page from the local message store on
// its own task queue and, once the store has no older ones, asks the server; the session's
// signals keep it current (attention flags, new messages, receipts, burns, remote destroys,
// deletions), and the messages it has shown are confirmed as read to the server in batches of
// one second. It loads only in security mode; outside it shows the empty-state picture. It
// slides down from the top and, when closed, slides back up and deletes itself.
//
// User-interface thread only; the store's pages are walked on the panel's worker thread and
// come back through the loader's signal.

#include "core/taskqueue.h"
#include "history/AttentionPanel.h"

#include <QPointer>
#include <QStringList>

class AttentionMessageLoader;
class HistoryDelegate;
class HistoryItemBase;
class HistoryModel;
class HistoryTreeView;
class QLabel;
class QModelIndex;

namespace Xmpp {
class Message;
} // namespace Xmpp

class AttentionWidget : public AttentionPanel {
    Q_OBJECT
    Q_PROPERTY(int topPos READ topPos WRITE setTopPos)

public:
    static constexpr int LoadStep = 30;
    static constexpr int ReadBatchMs = 1000;

    explicit AttentionWidget(QWidget *parent);
    ~AttentionWidget() override;

    // A new group resets the panel and loads its first page; the same group changes nothing.
    void setPeer(QString group);
    QString currentPeer() const { return _group; }
    void animationShow();
    void animationClose() override;
    int topPos() const { return y(); }
    void setTopPos(int top) { move(x(), top); }

    HistoryModel *model() const { return _model; }
    HistoryTreeView *view() const { return _view; }
    HistoryDelegate *delegate() const { return _delegate; }
    QLabel *emptyLabel() const { return _empty; }
    bool localExhausted() const { return _localExhausted; }
    bool serverExhausted() const { return _serverExhausted; }
    QString pendingServerRequest() const { return _serverRequest; }
    bool taskPending() const { return _firstTask || _olderTask; }
    int readTimerId() const { return _readTimer; }

public slots:
    void onTreeViewWidthChanged(int width);
    void onScrolled();
    void onUpdateItemBase(HistoryItemBase *item);
    void onRangeChanged(int min, int max);
    void onAttentionLoaded(TaskId requestID, QStringList loaded);
    void onItemHeightChanged(const QModelIndex &index);
    void onItemRead(QString key);
    void onGetGroupAttentionMsgsFailed(QString requestID);
    void onGetGroupAttentionMsgsReceived(QString requestID, QString peer, const QStringList &uids,
                                         bool attentionMsgsAllDownloaded);
    void onMsgAttentionChanged(QString groupname, QString uuid);
    void newMessageReceived(Xmpp::Message *message);
    void msgBurntReceiptReceived(QString peer, QStringList ids);
    void msgGroupAllBurntReceiptReceived(QString peer, QString uuid);
    void onDeleteLocalMsgReceived(QString peer, QStringList ids);
    void onDeleteSessionReceived(QString peer);
    void msgRemoteDestroyReceived(QString peer, QStringList ids);
    void peerRemoteDestroyReceived(QString peer, QString user, unsigned long long timestamp);
    void msgRecvReceiptReceived(QString peer, QString uuid);
    void msgReadReceiptReceived(QString peer, QString uuid);
    void msgGroupSomeReadReceiptReceived(QString peer, QString uuid);
    void msgGroupAllReadReceiptReceived(QString peer, QString uuid);
    void msgGroupSomeBurntReceiptReceived(QString peer, QString uuid);
    void updateMsgAudioPlayStatus(QString peername, QString msgID);

protected:
    void timerEvent(QTimerEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    struct ScrollMark {
        int value = 0;
        int maximum = 0;
    };
    ScrollMark noteScroll() const;
    void restoreScroll(const ScrollMark &mark);
    // Makes and inserts the node of a stored message not shown yet; true when one went in.
    bool insertMessage(Xmpp::Message *message);
    void showEmpty(bool show);
    void _clear();
    void _firstLoad();
    void _preloadOldMore();
    void _updateTopSkip(int min, int max, int step);
    void _updateMsgSentStatus(QString peer, QString uuid);

    QString _group;
    bool _loadingStarted = false;
    HistoryTreeView *_view = nullptr;
    HistoryModel *_model = nullptr;
    HistoryDelegate *_delegate = nullptr;
    AttentionMessageLoader *_loader = nullptr;
    TaskQueue *_queue = nullptr;
    TaskId _firstTask = nullptr;
    TaskId _olderTask = nullptr;
    QString _serverRequest;
    bool _localExhausted = false;
    bool _serverExhausted = false;
    QLabel *_empty = nullptr;
    QStringList _pendingRead;
    int _readTimer = 0;
};
