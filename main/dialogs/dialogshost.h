#pragma once

// What the chat list needs of the main window's content (MainWidget), which owns the
// chat-list column and relays between the list, the chat screen and the overview. The list
// and its row model reach the content only through this interface; MainWidget implements it
// and registers itself with setDialogsHost for its life. Without a host the row model
// announces no replaced rows and the list opens nothing.
//
// User-interface thread only.

#include <QString>

class DialogRow;
class QDropEvent;
class QMimeData;
class QObject;

namespace Xmpp {
class Peer;
}

class DialogsHost {
public:
    virtual ~DialogsHost();

    // The object whose signals the list follows, declared with exactly these signatures:
    //   dialogRowReplaced(DialogRow*,DialogRow*)
    //   peerNameChanged(Xmpp::Peer*,const QString&,const QString&)
    //   peerPhotoChanged(Xmpp::Peer*)
    // (MainWidget: itself.)
    virtual QObject *dialogsSignals() = 0;

    // Emits dialogRowReplaced(oldRow, newRow): the row model is about to free oldRow, and
    // newRow (maybe null) takes its place in every view that holds it.
    virtual void dialogRowReplaced(DialogRow *oldRow, DialogRow *newRow) = 0;
    // Emits dialogsUpdated(): a chat row went, the column rechecks its scroll position.
    virtual void dialogsUpdated() = 0;

    // Opens the chat of a peer at a message uid (empty: at its end).
    virtual void choosePeer(const QString &peerName, const QString &msgUid) = 0;
    // Whether a target chat is being chosen (with `withConfirm`: one that asks to confirm).
    virtual bool selectingPeer(bool withConfirm) const = 0;
    // Whether the navigation stack (layoutStacks()) holds no item.
    virtual bool navigationStackEmpty() const = 0;
    // Goes back one navigation step.
    virtual void showBackFromStack() = 0;
    // Opens the profile page of a peer in place of the chat.
    virtual void showPeerProfile(Xmpp::Peer *peer, bool back, int lastScrollTop,
                                 bool allMediaShown) = 0;
    // Leaves, clears and (with deleteHistory) deletes a conversation; with deleteSession the
    // server's session too.
    virtual void deleteConversation(Xmpp::Peer *peer, bool deleteHistory, bool deleteSession) = 0;
    // The peer of the open chat (or the one kept while the list shows search results), and
    // the message uid the chat was shown at; null and empty when none.
    virtual Xmpp::Peer *activePeer() const = 0;
    virtual QString activeMsgUid() const = 0;
    // Shows the invite picker for a new chat (OrganizationContactBox, st::boxWideWidth wide) as
    // the window's layer.
    virtual void showStartChatBox() = 0;

    // The chat list's context menu: restricts the message search to one chat; asks the server
    // to destroy all of the user's own messages in a chat on every device.
    virtual void searchInPeer(Xmpp::Peer *peer) = 0;
    virtual void remoteDestroyConversation(Xmpp::Peer *peer) = 0;

    // Drops onto the chat list. What a chat accepts of dragged data as files or images (0:
    // nothing); opens (forwardSelected 1: for the selected messages) or closes the forward
    // target chooser (closing also focuses the chat screen); hands a drop onto a chat on:
    // dragged messages are forwarded there, anything else opens the chat and is sent to it.
    virtual int getDragState(const QMimeData *data) const = 0;
    virtual void forwardLayer(int forwardSelected) = 0;
    virtual void dialogsCancelled() = 0;
    virtual void onFilesOrForwardDrop(const QString &peerName, const QMimeData *data) = 0;
    // Whether the drag was started in this program (its events then know the widget that
    // started it): dragged messages are taken only from this program's own message list.
    virtual bool dragFromThisProgram(const QDropEvent *e) const;
};

// The registered host, or null. Not owned; the setter returns the host it replaces.
DialogsHost *dialogsHost();
DialogsHost *setDialogsHost(DialogsHost *host);
