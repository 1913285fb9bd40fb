// The drag-out of the message list: the selection's text, a pressed link's text, or the
// program's forward markers of the pressed message (history/HistoryDragOut.h).

#include "history/HistoryInnerBase.h"

#include "app/ItemRegistry.h"
#include "app/MediaLinks.h"
#include "app/appaccessors.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/HistoryDragOut.h"
#include "history/HistoryItem.h"
#include "history/HistoryListContent.h"
#include "ui/text/textlinks.h"

#include <QDrag>
#include <QMimeData>

void HistoryInnerBase::onDragExec() {
    if (pointerAction != PointerDragging) return;
    HistoryDrag::Press press;
    if (pressItem) {
        if (selectingItems()) {
            press.onSelection = selection.contains(pressItem);
        } else if (selectionIsText() && selection.cbegin().key() == pressItem) {
            uint16 symbol = 0;
            bool after = false, upon = false;
            pressItem->getSymbol(symbol, after, upon, pressPoint.x(), pressPoint.y());
            const uint32 value = selection.cbegin().value();
            press.onSelection =
                upon && uint16(value >> 16) <= symbol && symbol < uint16(value & 0xFFFF);
        }
    }
    press.wholeItems = selectingItems();
    press.wideMode = cWideMode();
    const TextLinkPtr pressed = textlnkDown();
    if (press.onSelection) {
        press.text = getSelectedText();
    } else if (pressed) {
        press.text = pressed->encoded();
    }
    if (!press.text.isEmpty()) {
        updateDragSelection(nullptr, nullptr, false, false);
        noSelectingScroll();
    } else {
        const HistoryItem *linkItem = App::histItemById(App::pressedLinkItem());
        if (pressed && linkItem) {
            const QString kind = pressed->type();
            const HistoryMedia *media = linkItem->getMedia();
            if (kind != QLatin1String("PeerLink") || (media && media->type() == MediaTypeContact)) {
                press.linkKind = kind;
            }
            if (auto *document = dynamic_cast<DocumentLink *>(pressed.data())) {
                if (document->document()) press.documentPath = document->document()->already(true);
            }
        }
        press.onTime = (hoverCursorState == HistoryInDateCursorState);
    }
    QMimeData *data = HistoryDrag::dragData(press);
    if (!data) return;
    QObject *owner = App::wnd();
    auto *drag = new QDrag(owner ? owner : this);
    drag->setMimeData(data);
    HistoryDrag::runDrag(drag);
    if (HistoryListContent *content = historyListContent()) content->updateViewsAfterDrag();
}
