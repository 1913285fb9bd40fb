#pragma once

// The message preview of a chat-list row (DialogPreview) for tests and galleries: the item's
// message text drawn in st::dlgHistFont, elided to the rectangle; every call is counted with
// the item it laid out. Installed with ScopedDialogPreview. Header-only; links `main`.

#include "history/HistoryItem.h"
#include "main/dialogs/dialogpreview.h"
#include "session/message/Message.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

namespace TestSupport {

class FakeDialogPreview : public DialogPreview {
public:
    void drawInDialog(Painter &p, const QRect &r, HistoryItem *item, bool,
                      const HistoryItem *&cacheFor, Text &) override {
        ++calls;
        if (cacheFor != item) {
            cacheFor = item;
            ++layouts;
        }
        const QString text = item && item->message() ? item->message()->content() : QString();
        p.setFont(st::dlgHistFont);
        p.setPen(st::dlgTextColor);
        p.drawText(r.left(), r.top() + st::dlgHistFont->ascent,
                   st::dlgHistFont->elided(text, qMax(0, r.width())));
    }

    int calls = 0;
    int layouts = 0;
};

using ScopedDialogPreview = ScopedInstall<DialogPreview, &setDialogPreview>;

} // namespace TestSupport
