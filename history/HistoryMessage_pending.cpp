#include "history/HistoryMessage.h"

// The least the item needs to be laid out and listed until the bubble's painter and hit tests
// land: the natural height, no painting, and the chat-list text as the notification. This
// file goes when they do.

int HistoryMessage::resize(int width) {
    _height = width > 0 ? _minh : 0;
    return _height;
}

void HistoryMessage::draw(Painter &p, uint32 selection) const {
    Q_UNUSED(p);
    Q_UNUSED(selection);
}

void HistoryMessage::drawInDialog(Painter &p, const QRect &rect, bool active,
                                  const HistoryItem *&cacheFor, Text &cache) const {
    Q_UNUSED(p);
    Q_UNUSED(rect);
    Q_UNUSED(active);
    Q_UNUSED(cacheFor);
    Q_UNUSED(cache);
}

QString HistoryMessage::notificationText() const { return inDialogsText(); }
