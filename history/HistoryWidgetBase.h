#pragma once

// What the message list asks of the chat screen that hosts it (its parent widget): the top
// bar follows the selection, Escape and deleting the selection are the screen's, and whether
// the group's attention panel shows. The chat screen implements it.
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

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
};
