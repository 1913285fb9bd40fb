#pragma once

// What the message list asks of the chat screen that hosts it (its parent widget): the top
// bar follows the selection, Escape and deleting the selection are the screen's, whether the
// group's attention panel shows and closing it, the screen's own finish once the list has
// shown a chat, and the to-end button that follows every scroll. The chat screen implements
// it; the list announces through historyShown() where a chat was shown.
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

class History;

class HistoryWidgetBase : public TWidget {
    Q_OBJECT

public:
    explicit HistoryWidgetBase(QWidget *parent = nullptr) : TWidget(parent) {}

    // The selection of the list changed (or a press was released).
    virtual void updateTopBarSelection() = 0;
    virtual void onListEscapePressed() = 0;
    // Asks to delete the messages selected in the list.
    virtual void onDeleteSelected() = 0;
    // The group's attention panel shows in place of the chat.
    virtual bool isInAttention() const = 0;
    // Closes the attention panel (at once, or sliding out).
    virtual void hideAttention(bool immediately) = 0;
    // The list has shown the chat's messages: controls, scroll area size, read state, focus.
    virtual void doneShow() = 0;
    // Shows or hides the to-end button for the list's new scroll position.
    virtual void updateToEndVisibility() = 0;

    // The list's actions on messages: the one under the context menu (App::contextItem) is
    // forwarded, deleted, destroyed remotely, selected, or its group read states asked for;
    // the selection is forwarded, destroyed remotely, cleared, or loses the context message.
    // Deleting and destroying ask first. A host without these actions ignores them.
    virtual void forwardMessage() {}
    virtual void onForwardSelected() {}
    virtual void deleteMessage() {}
    virtual void remoteDestroyMessage() {}
    virtual void onRemoteDestroySelected() {}
    virtual void selectMessage() {}
    virtual void onClearSelected() {}
    virtual void onClearOneSelected() {}
    virtual void groupMessageStatusFetch() {}

signals:
    // The list showed the history at the message (an empty uid: at its end, or where the
    // chat was left).
    void historyShown(History *history, QString atMsgUid);
};
