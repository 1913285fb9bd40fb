// The chat screen's deleting, remote destroy, selection and panels as the content reaches
// them, and what the chat screen's actions ask of the content (MessageActionsHost).

#include "main/mainhistoryscreen.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/HistoryWidget.h"
#include "core/logs.h"
#include "history/AttentionPanel.h"
#include "history/historyUI/AttentionWidget.h"
#include "main/mainwidget.h"
#include "session/peer/Peer.h"
#include "ui/boxes/LayeredWidget.h"
#include "ui/style/style_auto.h"

#include <QCoreApplication>
#include <QPainter>
#include <QResizeEvent>

// ---- MainHistory ----

void MainHistoryScreen::onForwardSelected() { _screen->onForwardSelected(); }

void MainHistoryScreen::onDeleteSelected() { _screen->onDeleteSelected(); }

void MainHistoryScreen::onRemoteDestroySelected() { _screen->onRemoteDestroySelected(); }

void MainHistoryScreen::onMoveToCategorySelected() { _screen->onMoveToCategorySelected(); }

void MainHistoryScreen::onClearSelected() { _screen->onClearSelected(); }

void MainHistoryScreen::fillSelectedItems(QMap<QString, HistoryItem *> &selection, bool forDelete) {
    _screen->fillSelectedItems(selection, forDelete);
}

void MainHistoryScreen::onGroupMembers() { _screen->onGroupMembers(); }

void MainHistoryScreen::showAttention() { _screen->showAttention(); }

bool MainHistoryScreen::isInAttention() const { return _screen->isInAttention(); }

void MainHistoryScreen::deleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids) {
    _screen->deleteMessages(peer, uids);
}

void MainHistoryScreen::deleteMessages(const QString &peer, const QStringList &senders,
                                       uint64 before) {
    _screen->deleteMessages(peer, senders, before);
}

bool MainHistoryScreen::remoteDestroyMessages(const QString &peer, const QStringList &uids) {
    return _screen->remoteDestroyMessages(peer, uids);
}

void MainHistoryScreen::itemResized(HistoryItem *item, bool scrollToIt) {
    _screen->itemResized(item, scrollToIt);
}

void MainHistoryScreen::relayout() {
    _screen->setGeometry(rect());
    QResizeEvent e(size(), size());
    QCoreApplication::sendEvent(_screen, &e);
}

void MainHistoryScreen::paintTopBar(QPainter &p, double over, int decreaseWidth) {
    _screen->paintTopBar(p, over, decreaseWidth);
}

void MainHistoryScreen::onShareContact(const QString &peerName, Xmpp::Peer *contact) {
    _screen->onShareContact(peerName, contact);
}

void MainHistoryScreen::onDeleteHistoryByGroupMembers(const QString &group,
                                                      const QStringList &members) {
    _screen->onDeleteHistoryByGroupMembers(group, members);
}

void MainHistoryScreen::onDeleteContextSure() { _screen->onDeleteContextSure(); }

void MainHistoryScreen::onDeleteSelectedSure() { _screen->onDeleteSelectedSure(); }

void MainHistoryScreen::onRemoteDestroyContextSure() { _screen->onRemoteDestroyContextSure(); }

void MainHistoryScreen::onRemoteDestroySelectedSure() { _screen->onRemoteDestroySelectedSure(); }

// ---- MessageActionsHost ----

void MainHistoryScreen::deleteLayer(int n) { _content->deleteLayer(n); }

void MainHistoryScreen::remoteDestroyLayer(int n) { _content->remoteDestroyLayer(n); }

void MainHistoryScreen::forwardLayer(int n) { _content->forwardLayer(n); }

Xmpp::Peer *MainHistoryScreen::contentPeer() const { return _content->peer(); }

void MainHistoryScreen::contentItemResized(HistoryItem *item, bool scrollToIt) {
    _content->itemResized(item, scrollToIt);
}

void MainHistoryScreen::checkPeerHistory(Xmpp::Peer *peer) { _content->checkPeerHistory(peer); }

void MainHistoryScreen::contentDeleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids) {
    _content->deleteMessages(peer, uids);
}

void MainHistoryScreen::deleteGroupMembersMessages(const QString &group,
                                                   const QStringList &members) {
    _content->deleteMessages(group, members);
}

bool MainHistoryScreen::contentRemoteDestroy(const QString &peerName,
                                             const QStringList &uniqueIds) {
    return _content->remoteDestroyMessages(peerName, uniqueIds);
}

void MainHistoryScreen::hideLayer() {
    if (TWindow *window = App::wnd()) window->hideLayer(false);
}

void MainHistoryScreen::replaceLayer(LayeredWidget *box) {
    if (TWindow *window = App::wnd()) {
        window->replaceLayer(box);
    } else {
        delete box;
    }
}

void MainHistoryScreen::showWindowFromTray() {
    TWindow *window = App::wnd();
    if (window && window->isHidden()) window->showFromTray();
}

void MainHistoryScreen::openPeerHistory(const QString &peerName) {
    _content->showPeerHistory(peerName, QString(), false);
}

void MainHistoryScreen::sendCardMessage(History *history, Xmpp::Peer *contact, bool attention) {
    (void)_content->sendCardMessage(history, contact, attention);
}

AttentionPanel *MainHistoryScreen::createAttentionPanel(QWidget *parent) {
    auto *panel = new AttentionWidget(parent);
    // A voice clip's playback state reaches the panel's voice bubbles.
    QObject::connect(_content, &MainWidget::updateMsgAudioPlayStatus, panel,
                     &AttentionWidget::updateMsgAudioPlayStatus);
    return panel;
}

void MainHistoryScreen::showAttentionPanel(AttentionPanel *panel, const QString &groupName) {
    if (auto *attention = qobject_cast<AttentionWidget *>(panel)) {
        attention->setPeer(groupName);
        attention->animationShow();
    } else if (panel) {
        panel->show();
    }
}

void MainHistoryScreen::updateAttentionButton() {
    if (MainTopBar *bar = _content->topBar()) bar->updateAttentionBtn(true);
}

void MainHistoryScreen::fetchGroupMsgStatus(const QString &group, const QString &uniqueId) {
    _content->fetchGroupMsgStatus(group, uniqueId);
}
