/*
 * Stands between the chat list and MainWidget in both directions. Requests from the list are
 * passed to _main, and notices for the list leave through _signals, the object that
 * dialogsSignals() hands out. The constructor ties the content's three signals to that object, so
 * whoever follows it needs no connection to MainWidget.
 */
#include "main/maindialogshost.h"
#include "app/title.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/style/style_auto.h"

#include "core/logs.h"
#include "main/mainpages.h"
#include "main/mainwidget.h"
#include "session/peer/Peer.h"

// These connections run signal to signal: when main emits, _signals emits the same arguments.
// MainDialogsHost is no QObject itself, hence the static connect. Qt drops the connections when
// either end is destroyed.
MainDialogsHost::MainDialogsHost(MainWidget *main) : _main(main) {
    // The content's own notices reach the list through the same source.
    QObject::connect(main, &MainWidget::peerNameChangedSignal, &_signals,
                     &MainDialogsSignals::peerNameChanged);
    QObject::connect(main, &MainWidget::peerPhotoChangedSignal, &_signals,
                     &MainDialogsSignals::peerPhotoChanged);
    QObject::connect(main, &MainWidget::dialogsUpdated, &_signals,
                     &MainDialogsSignals::dialogsUpdated);
}

// Unlike the three notices wired in the constructor, this one starts at _signals and passes
// through no signal of the content.
void MainDialogsHost::dialogRowReplaced(DialogRow *oldRow, DialogRow *newRow) {
    emit _signals.dialogRowReplaced(oldRow, newRow);
}

// Emits the content's signal, not the one in _signals. The constructor's connection then carries
// it to the list; emitting on _signals here as well would deliver it twice.
void MainDialogsHost::dialogsUpdated() { emit _main->dialogsUpdated(); }

void MainDialogsHost::choosePeer(const QString &peerName, const QString &msgUid) {
    _main->choosePeer(peerName, msgUid);
}

bool MainDialogsHost::selectingPeer(bool withConfirm) const {
    return _main->selectingPeer(withConfirm);
}

bool MainDialogsHost::navigationStackEmpty() const { return _main->layoutStacks()->isEmpty(); }

void MainDialogsHost::showBackFromStack() { _main->showBackFromStack(); }

// The unnamed last flag is there because DialogsHost declares it; it has no effect on the call
// made here.
void MainDialogsHost::showPeerProfile(Xmpp::Peer *peer, bool back, int lastScrollTop, bool) {
    _main->showPeerProfile(peer, back, lastScrollTop);
}

void MainDialogsHost::deleteConversation(Xmpp::Peer *peer, bool deleteHistory, bool deleteSession) {
    _main->deleteConversation(peer, deleteHistory, deleteSession);
}

Xmpp::Peer *MainDialogsHost::activePeer() const { return _main->activePeer(); }

QString MainDialogsHost::activeMsgUid() const { return _main->activeMsgUid(); }

void MainDialogsHost::showStartChatBox() {
    // The chat list's start-chat action opens the contacts box, as the title bar's does.
    if (LayeredWidget *box = titleNavigation()->contactsBox(st::boxWideWidth)) Ui::showLayer(box);
}

void MainDialogsHost::searchInPeer(Xmpp::Peer *peer) { _main->searchInPeer(peer); }

void MainDialogsHost::remoteDestroyConversation(Xmpp::Peer *peer) {
    _main->remoteDestroyConversation(peer);
}

int MainDialogsHost::getDragState(const QMimeData *data) const { return _main->getDragState(data); }

void MainDialogsHost::forwardLayer(int forwardSelected) { _main->forwardLayer(forwardSelected); }

void MainDialogsHost::dialogsCancelled() { _main->dialogsCancelled(); }

void MainDialogsHost::onFilesOrForwardDrop(const QString &peerName, const QMimeData *data) {
    _main->onFilesOrForwardDrop(peerName, data);
}
