#include "history/historyUI/AttentionWidget.h"

#include "core/logs.h"
#include "core/settings.h"
#include "files/DataTasks.h"
#include "history/historyUI/HistoryDelegate.h"
#include "history/historyUI/HistoryItemAdapter.h"
#include "history/historyUI/HistoryModel.h"
#include "history/historyUI/HistoryTreeView.h"
#include "history/historyUI/items/HistoryItemBase.h"
#include "history/historyUI/items/HistoryItemMessageBase.h"
#include "session/login/XmppManager.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimerEvent>
#include <QVBoxLayout>

AttentionWidget::AttentionWidget(QWidget *parent) : AttentionPanel(parent) {
    _queue = new TaskQueue(nullptr, 10000);
    _loader = new AttentionMessageLoader(this);
    _empty = new QLabel(this);
    _empty->hide();
    if (const QPixmap *dog = cChatDogImage()) _empty->setPixmap(*dog);
    _empty->adjustSize();
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    _view = new HistoryTreeView(this);
    _view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(_view);
    _model = new HistoryModel(this);
    _delegate = new HistoryDelegate(this);
    _view->setModel(_model);
    _view->setItemDelegate(_delegate);

    connect(_view, &HistoryTreeView::widthChanged, this, &AttentionWidget::onTreeViewWidthChanged);
    connect(_view, &HistoryTreeView::scrolled, this, &AttentionWidget::onScrolled);
    connect(_view, &HistoryTreeView::updateItemBase, this, &AttentionWidget::onUpdateItemBase);
    connect(_view, &HistoryTreeView::rangeChanged, this, &AttentionWidget::onRangeChanged);
    connect(_loader, &AttentionMessageLoader::loaded, this, &AttentionWidget::onAttentionLoaded);
    connect(_model, &HistoryModel::itemHeightChanged, this, &AttentionWidget::onItemHeightChanged);
    connect(_delegate, &HistoryDelegate::itemRead, this, &AttentionWidget::onItemRead);
    if (Xmpp::XmppManager *m = Xmpp::manager()) {
        using M = Xmpp::XmppManager;
        connect(m, &M::getGroupAttentionMsgsFailed, this,
                &AttentionWidget::onGetGroupAttentionMsgsFailed);
        connect(m, &M::getGroupAttentionMsgsReceived, this,
                &AttentionWidget::onGetGroupAttentionMsgsReceived);
        connect(m, &M::msgAttentionChanged, this, &AttentionWidget::onMsgAttentionChanged);
        connect(m, &M::newMessageReceived, this, &AttentionWidget::newMessageReceived);
        connect(m, &M::burnReceiptReceived, this, &AttentionWidget::msgBurntReceiptReceived);
        connect(m, &M::groupAllBurntReceiptReceived, this,
                &AttentionWidget::msgGroupAllBurntReceiptReceived);
        connect(m, &M::deleteLocalMsgReceived, this, &AttentionWidget::onDeleteLocalMsgReceived);
        connect(m, &M::deleteSessionReceived, this, &AttentionWidget::onDeleteSessionReceived);
        connect(m, &M::remoteDestroyReceived, this, &AttentionWidget::msgRemoteDestroyReceived);
        connect(m, &M::recvReceiptReceived, this, &AttentionWidget::msgRecvReceiptReceived);
        connect(m, &M::readReceiptReceived, this, &AttentionWidget::msgReadReceiptReceived);
        connect(m, &M::groupSomeoneReadReceiptReceived, this,
                &AttentionWidget::msgGroupSomeReadReceiptReceived);
        connect(m, &M::groupAllReadReceiptReceived, this,
                &AttentionWidget::msgGroupAllReadReceiptReceived);
        connect(m, &M::groupSomeoneBurntReceiptReceived, this,
                &AttentionWidget::msgGroupSomeBurntReceiptReceived);
    }
}

AttentionWidget::~AttentionWidget() {
    // The worker may still walk the store for a page: it ends before the loader it reports
    // through goes with the panel's children.
    _queue->stop();
    delete _queue;
    _queue = nullptr;
}

void AttentionWidget::setPeer(QString group) {
    if (group == _group) return;
    _group = std::move(group);
    _clear();
    _firstLoad();
}

void AttentionWidget::animationShow() {
    if (!isHidden()) return;
    show();
    auto *animation = new QPropertyAnimation(this, "topPos", this);
    animation->setDuration(100);
    animation->setStartValue(y() - height());
    animation->setEndValue(y());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void AttentionWidget::animationClose() {
    auto *animation = new QPropertyAnimation(this, "topPos", this);
    animation->setDuration(100);
    animation->setStartValue(y());
    animation->setEndValue(y() - height());
    connect(animation, &QPropertyAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

AttentionWidget::ScrollMark AttentionWidget::noteScroll() const {
    const QScrollBar *bar = _view->verticalScrollBar();
    return {bar->value(), bar->maximum()};
}

void AttentionWidget::restoreScroll(const ScrollMark &mark) {
    // Lay the rows out now, so the new maximum is known.
    _view->doItemsLayout();
    QScrollBar *bar = _view->verticalScrollBar();
    if (mark.value == mark.maximum) {
        _view->scrollToBottom();
        bar->setValue(bar->maximum());
    } else {
        bar->setValue(mark.value + (bar->maximum() - mark.maximum));
    }
}

bool AttentionWidget::insertMessage(Xmpp::Message *message) {
    if (!message || _model->containsMsgItemByKey(message->uniqueId())) return false;
    HistoryItemBase *item = HistoryItemAdapter::messageToItem(message);
    if (!item) return false;
    _model->insertHistoryItem(item);
    return true;
}

void AttentionWidget::showEmpty(bool show) {
    if (show) {
        _empty->show();
        _empty->raise();
    } else if (!_empty->isHidden()) {
        _empty->hide();
    }
}

void AttentionWidget::_clear() {
    _model->clear();
    _firstTask = nullptr;
    _olderTask = nullptr;
    _serverRequest.clear();
    _localExhausted = false;
    _serverExhausted = false;
}

void AttentionWidget::_firstLoad() {
    if (_group.isEmpty()) return;
    _loadingStarted = true;
    _olderTask = nullptr;
    _serverRequest.clear();
    if (cSecurityMode()) {
        _firstTask =
            _queue->addTask(new AttentionMessageLoadTask(_group, QString(), LoadStep, _loader));
    } else {
        showEmpty(true);
    }
}

void AttentionWidget::onAttentionLoaded(TaskId requestID, QStringList loaded) {
    if (!cSecurityMode()) return;
    Xmpp::Messages *messages = Xmpp::messageData();
    if (requestID && requestID == _firstTask) {
        _firstTask = nullptr;
        int inserted = 0;
        for (const QString &uid : qAsConst(loaded)) {
            // The first page also refuses nodes already shown (a live message may have come
            // in while the page was read).
            if (insertMessage(messages->message(uid))) ++inserted;
        }
        if (inserted == 0) {
            showEmpty(true);
        } else {
            showEmpty(false);
            _view->expandAll();
            _view->doItemsLayout();
            _view->scrollToBottom();
        }
        if (loaded.size() < LoadStep) _localExhausted = true;
    } else if (requestID && requestID == _olderTask) {
        _olderTask = nullptr;
        const ScrollMark mark = noteScroll();
        int inserted = 0;
        for (const QString &uid : qAsConst(loaded)) {
            if (insertMessage(messages->message(uid))) ++inserted;
        }
        if (inserted > 0) {
            showEmpty(false);
            _view->expandAll();
            restoreScroll(mark);
        }
        if (loaded.size() < LoadStep) _localExhausted = true;
    }
    const QScrollBar *bar = _view->verticalScrollBar();
    _updateTopSkip(bar->minimum(), bar->maximum(), bar->pageStep());
    onScrolled();
}

void AttentionWidget::onScrolled() {
    if (!cSecurityMode() || !_loadingStarted) return;
    if (_firstTask || _olderTask || !_serverRequest.isEmpty()) return;
    const QScrollBar *bar = _view->verticalScrollBar();
    if (bar->value() - bar->minimum() < bar->pageStep()) _preloadOldMore();
}

void AttentionWidget::_preloadOldMore() {
    if (!cSecurityMode() || _group.isEmpty()) return;
    if (!_localExhausted) {
        _olderTask = _queue->addTask(
            new AttentionMessageLoadTask(_group, _model->firstMsgItemKey(), LoadStep, _loader));
        return;
    }
    if (_serverExhausted) return;
    QString anchor = _model->firstMsgItemKey();
    if (anchor.isEmpty()) {
        Xmpp::Group *group = Xmpp::peerData()->group(_group);
        if (!group) return;
        anchor = group->lastMessage();
    }
    Xmpp::Messages *messages = Xmpp::messageData();
    const QString nearest = messages->latestAttentionMsgIncludeSeqNo(anchor, true);
    Xmpp::Message *message = nearest.isEmpty() ? nullptr : messages->message(nearest);
    if (!message) {
        _serverExhausted = true;
        return;
    }
    if (Xmpp::XmppManager *m = Xmpp::manager()) {
        _serverRequest = m->fetchGroupAttentionMsgs(_group, message->seqNo(), LoadStep);
    }
}

void AttentionWidget::onGetGroupAttentionMsgsReceived(QString requestID, QString peer,
                                                      const QStringList &uids,
                                                      bool attentionMsgsAllDownloaded) {
    Q_UNUSED(peer);
    if (_serverRequest.isEmpty() || requestID != _serverRequest) return;
    _serverRequest.clear();
    _serverExhausted = attentionMsgsAllDownloaded;
    if (!uids.isEmpty()) {
        _localExhausted = false;
        onScrolled();
    }
}

void AttentionWidget::onGetGroupAttentionMsgsFailed(QString requestID) {
    if (_serverRequest.isEmpty() || requestID != _serverRequest) return;
    _serverRequest.clear();
    _serverExhausted = true;
}

void AttentionWidget::onMsgAttentionChanged(QString groupname, QString uuid) {
    if (groupname != _group) return;
    Xmpp::Message *message = Xmpp::messageData()->message(uuid);
    if (!message) return;
    const ScrollMark mark = noteScroll();
    if (message->attention() && !_model->containsMsgItemByKey(uuid)) {
        if (!insertMessage(message)) return;
        // A live insertion into an empty panel takes the picture away as a page does.
        showEmpty(false);
        _view->expandAll();
    } else if (!message->attention() && _model->containsMsgItemByKey(uuid)) {
        _model->removeHistoryItemByKey(uuid);
    } else {
        return;
    }
    restoreScroll(mark);
}

void AttentionWidget::newMessageReceived(Xmpp::Message *message) {
    if (!message || !message->attention() || !cSecurityMode()) return;
    if (!Xmpp::peerData()->hasValidPeer(message)) {
        LOG_W(QStringLiteral("message: %1  has no valied peer").arg(message->uniqueId()));
        return;
    }
    if (message->with() != _group) return;
    const ScrollMark mark = noteScroll();
    if (!insertMessage(message)) return;
    showEmpty(false);
    _view->expandAll();
    restoreScroll(mark);
}

void AttentionWidget::onDeleteLocalMsgReceived(QString peer, QStringList ids) {
    if (peer != _group) return;
    const ScrollMark mark = noteScroll();
    for (const QString &id : qAsConst(ids)) {
        if (_model->containsMsgItemByKey(id)) _model->removeHistoryItemByKey(id);
    }
    restoreScroll(mark);
}

void AttentionWidget::msgBurntReceiptReceived(QString peer, QStringList ids) {
    onDeleteLocalMsgReceived(peer, ids);
}

void AttentionWidget::msgRemoteDestroyReceived(QString peer, QStringList ids) {
    onDeleteLocalMsgReceived(peer, ids);
}

void AttentionWidget::msgGroupAllBurntReceiptReceived(QString peer, QString uuid) {
    if (peer != _group || !_model->containsMsgItemByKey(uuid)) return;
    const ScrollMark mark = noteScroll();
    _model->removeHistoryItemByKey(uuid);
    restoreScroll(mark);
}

void AttentionWidget::onDeleteSessionReceived(QString peer) {
    if (peer == _group) animationClose();
}

void AttentionWidget::peerRemoteDestroyReceived(QString peer, QString user,
                                                unsigned long long timestamp) {
    Q_UNUSED(peer);
    Q_UNUSED(user);
    Q_UNUSED(timestamp);
}

void AttentionWidget::msgRecvReceiptReceived(QString peer, QString uuid) {
    _updateMsgSentStatus(peer, uuid);
}
void AttentionWidget::msgReadReceiptReceived(QString peer, QString uuid) {
    _updateMsgSentStatus(peer, uuid);
}
void AttentionWidget::msgGroupSomeReadReceiptReceived(QString peer, QString uuid) {
    _updateMsgSentStatus(peer, uuid);
}
void AttentionWidget::msgGroupAllReadReceiptReceived(QString peer, QString uuid) {
    _updateMsgSentStatus(peer, uuid);
}
void AttentionWidget::msgGroupSomeBurntReceiptReceived(QString peer, QString uuid) {
    _updateMsgSentStatus(peer, uuid);
}
void AttentionWidget::updateMsgAudioPlayStatus(QString peername, QString msgID) {
    _updateMsgSentStatus(peername, msgID);
}

void AttentionWidget::_updateMsgSentStatus(QString peer, QString uuid) {
    if (peer != _group) return;
    auto *item = qobject_cast<HistoryItemMessageBase *>(_model->historyItem(uuid));
    Xmpp::Message *message = Xmpp::messageData()->message(uuid);
    if (!item || !message) return;
    HistoryItemAdapter::messageUpdateSentStatus(message, item);
    onUpdateItemBase(item);
}

void AttentionWidget::onItemRead(QString key) {
    _pendingRead.append(key);
    if (!_readTimer) _readTimer = startTimer(ReadBatchMs);
}

void AttentionWidget::timerEvent(QTimerEvent *e) {
    if (e->timerId() != _readTimer) {
        AttentionPanel::timerEvent(e);
        return;
    }
    killTimer(_readTimer);
    _readTimer = 0;
    const QStringList keys = std::exchange(_pendingRead, QStringList());
    QList<quint64> seqNos;
    Xmpp::Messages *messages = Xmpp::messageData();
    for (const QString &key : keys) {
        if (key.isEmpty()) continue;
        Xmpp::Message *message = messages->message(key);
        if (!message) continue;
        if (message->seqNo() > 0 && !message->topIsRead() &&
            message->dir() != Xmpp::Message::Send) {
            seqNos.append(quint64(message->seqNo()));
        }
    }
    if (seqNos.isEmpty()) return;
    if (Xmpp::XmppManager *m = Xmpp::manager()) (void)m->confirmGroupTopMsgs(_group, seqNos);
}

void AttentionWidget::onTreeViewWidthChanged(int width) { _model->resizeByWidth(width); }

void AttentionWidget::onItemHeightChanged(const QModelIndex &index) {
    _delegate->announceSizeHintChanged(index);
}

void AttentionWidget::onUpdateItemBase(HistoryItemBase *item) {
    const QModelIndex index = _model->indexByItem(item);
    if (index.isValid()) _view->update(index);
}

void AttentionWidget::onRangeChanged(int min, int max) {
    _updateTopSkip(min, max, _view->verticalScrollBar()->pageStep());
}

void AttentionWidget::resizeEvent(QResizeEvent *e) {
    AttentionPanel::resizeEvent(e);
    const QScrollBar *bar = _view->verticalScrollBar();
    _updateTopSkip(bar->minimum(), bar->maximum(), bar->pageStep());
    _empty->move((width() - _empty->width()) / 2, (height() - _empty->height()) / 2);
}

void AttentionWidget::_updateTopSkip(int min, int max, int step) {
    const int content = _model->itemsHeight() - _model->headItemHeight();
    qCDebug(lcAttentionTree) << "_updateTopSkip min:" << min << ", max:" << max << ", step:" << step
                             << ", height:" << height() << ", view height:" << content;
    if (max - min <= 0) {
        _model->setHeadItemHeight(qMax(0, step - content));
    } else if (_model->headItemHeight() >= 2) {
        _model->setHeadItemHeight(qMax(0, step - content));
    }
}
