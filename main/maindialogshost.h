#pragma once

// The main content's side of the chat list (DialogsHost): what the list and its row model ask
// of MainWidget, and the object whose signals they follow. MainWidget owns one and registers it
// for its life; it is kept apart because MainWidget's own names for some of these calls are
// taken by its other roles (the links' targets, its dialogsUpdated() signal).
//
// User-interface thread only.

#include "main/dialogs/dialogshost.h"

#include <QObject>

class MainWidget;

namespace Xmpp {
class Peer;
}

// The signals the chat list follows, with the names and signatures it connects to.
class MainDialogsSignals : public QObject {
    Q_OBJECT

signals:
    void dialogRowReplaced(DialogRow *oldRow, DialogRow *newRow);
    void peerNameChanged(Xmpp::Peer *peer, const QString &oldName, const QString &oldChars);
    void peerPhotoChanged(Xmpp::Peer *peer);
    void dialogsUpdated();
};

class MainDialogsHost : public DialogsHost {
public:
    explicit MainDialogsHost(MainWidget *main);

    QObject *dialogsSignals() override { return &_signals; }
    MainDialogsSignals &signalSource() { return _signals; }
    void dialogRowReplaced(DialogRow *oldRow, DialogRow *newRow) override;
    void dialogsUpdated() override;
    void choosePeer(const QString &peerName, const QString &msgUid) override;
    bool selectingPeer(bool withConfirm) const override;
    bool navigationStackEmpty() const override;
    void showBackFromStack() override;
    void showPeerProfile(Xmpp::Peer *peer, bool back, int lastScrollTop,
                         bool allMediaShown) override;
    void deleteConversation(Xmpp::Peer *peer, bool deleteHistory, bool deleteSession) override;
    Xmpp::Peer *activePeer() const override;
    QString activeMsgUid() const override;
    void showStartChatBox() override;
    void searchInPeer(Xmpp::Peer *peer) override;
    void remoteDestroyConversation(Xmpp::Peer *peer) override;
    int getDragState(const QMimeData *data) const override;
    void forwardLayer(int forwardSelected) override;
    void dialogsCancelled() override;
    void onFilesOrForwardDrop(const QString &peerName, const QMimeData *data) override;

private:
    MainWidget *_main;
    MainDialogsSignals _signals;
};
