#pragma once

// What the chat screen needs of a group's attention panel, which lies over the message list
// of the open group while the user looks at the group's attention messages: closing it with
// its slide. The panel (history/historyUI/AttentionWidget.h) is made by the main content and
// handed to the chat screen, which holds it guarded: the panel may also slide out and delete
// itself (its group's chat was deleted).
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

class AttentionPanel : public TWidget {
    Q_OBJECT

public:
    using TWidget::TWidget;

    // Slides the panel out; when the slide is done the panel hides and deletes itself.
    virtual void animationClose() = 0;
};
