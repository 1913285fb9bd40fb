#pragma once

// The main content as the chat list sees it (DialogsHost), recording every call into a
// CallLog: "dialogRowReplaced <old> <new>" (row peer names, "-" for none), "dialogsUpdated",
// "choosePeer <peer> <uid>", "showBackFromStack", "showPeerProfile <peer>",
// "deleteConversation <peer> <deleteHistory> <deleteSession>", "showStartChatBox", "searchInPeer
// <peer>", "remoteDestroyConversation <peer>", "forwardLayer <n>", "dialogsCancelled", "drop <peer>
// <formats or urls>". getDragState answers dragState for any data. The open chat is
// what the test sets. dialogRowReplaced is also emitted on the signal source the test gives (a
// QObject with the signals DialogsHost names), so a list connected to it follows. Installed with
// ScopedDialogsHost for the row model's deletions. Header-only; a test using it links `main`.

#include "history/History.h"
#include "main/dialogs/dialogrow.h"
#include "main/dialogs/dialogshost.h"
#include "session/peer/Peer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

#include <QMetaObject>
#include <QMimeData>
#include <QObject>
#include <QUrl>

namespace TestSupport {

class FakeDialogsHost : public DialogsHost {
public:
    FakeDialogsHost(CallLog *log, QObject *signalSource = nullptr)
        : _log(log), _source(signalSource) {}

    QObject *dialogsSignals() override { return _source; }
    void dialogRowReplaced(DialogRow *oldRow, DialogRow *newRow) override {
        _log->add(QStringLiteral("dialogRowReplaced %1 %2").arg(rowName(oldRow), rowName(newRow)));
        if (_source) {
            QMetaObject::invokeMethod(_source, "dialogRowReplaced", Qt::DirectConnection,
                                      Q_ARG(DialogRow *, oldRow), Q_ARG(DialogRow *, newRow));
        }
    }
    void dialogsUpdated() override { _log->add(QStringLiteral("dialogsUpdated")); }
    void choosePeer(const QString &peerName, const QString &msgUid) override {
        _log->add(QStringLiteral("choosePeer %1 %2").arg(peerName, msgUid).trimmed());
    }
    bool selectingPeer(bool withConfirm) const override {
        return withConfirm ? selectingWithConfirm : selecting;
    }
    bool navigationStackEmpty() const override { return stackEmpty; }
    void showBackFromStack() override { _log->add(QStringLiteral("showBackFromStack")); }
    void showPeerProfile(Xmpp::Peer *peer, bool back, int lastScrollTop, bool flag) override {
        _log->add(QStringLiteral("showPeerProfile %1 %2 %3 %4")
                      .arg(name(peer))
                      .arg(back)
                      .arg(lastScrollTop)
                      .arg(flag));
    }
    void deleteConversation(Xmpp::Peer *peer, bool deleteHistory, bool deleteSession) override {
        _log->add(QStringLiteral("deleteConversation %1 %2 %3")
                      .arg(name(peer))
                      .arg(deleteHistory)
                      .arg(deleteSession));
    }
    void showStartChatBox() override { _log->add(QStringLiteral("showStartChatBox")); }
    void searchInPeer(Xmpp::Peer *peer) override { _log->add("searchInPeer " + name(peer)); }
    void remoteDestroyConversation(Xmpp::Peer *peer) override {
        _log->add("remoteDestroyConversation " + name(peer));
    }
    int getDragState(const QMimeData *) const override { return dragState; }
    bool dragFromThisProgram(const QDropEvent *) const override { return !foreignDrags; }
    void forwardLayer(int forwardSelected) override {
        _log->add(QStringLiteral("forwardLayer %1").arg(forwardSelected));
    }
    void dialogsCancelled() override { _log->add(QStringLiteral("dialogsCancelled")); }
    void onFilesOrForwardDrop(const QString &peerName, const QMimeData *data) override {
        QStringList what;
        for (const QUrl &url : data->urls()) what << url.toString();
        if (what.isEmpty()) what = data->formats();
        _log->add(QStringLiteral("drop %1 %2").arg(peerName, what.join(',')));
    }
    Xmpp::Peer *activePeer() const override { return active; }
    QString activeMsgUid() const override { return activeMsgId; }

    // What the test sets: a target chooser open (with or without confirmation), the stack.
    bool selecting = false;
    bool selectingWithConfirm = false;
    bool stackEmpty = true;
    Xmpp::Peer *active = nullptr;
    QString activeMsgId;
    int dragState = 0;
    bool foreignDrags = false; // drags come from another program

    static QString name(const Xmpp::Peer *peer) {
        return peer ? peer->name() : QStringLiteral("-");
    }
    static QString rowName(const DialogRow *row) {
        return row && row->history ? row->history->peerName() : QStringLiteral("-");
    }

private:
    CallLog *_log;
    QObject *_source;
};

using ScopedDialogsHost = ScopedInstall<DialogsHost, &setDialogsHost>;

} // namespace TestSupport
