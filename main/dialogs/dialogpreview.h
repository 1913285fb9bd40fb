#pragma once

// How a history item draws its one-line preview into a chat-list row: the last message under
// a chat's name, or a found message (HistoryItem::drawInDialog). The message items live
// above the history layer; their provider registers here at start. Without one, rows show
// no preview.
//
// User-interface thread only.

#include <QRect>

class HistoryItem;
class Painter;
class Text;

class DialogPreview {
public:
    virtual ~DialogPreview();

    // Draws the item's preview into r. `cache` holds the laid-out preview for `cacheFor`; the
    // drawer lays it out again for another item and sets cacheFor.
    virtual void drawInDialog(Painter &p, const QRect &r, HistoryItem *item, bool active,
                              HistoryItem *&cacheFor, Text &cache) = 0;
};

// The registered drawer, or null. Not owned; the setter returns the drawer it replaces.
DialogPreview *dialogPreview();
DialogPreview *setDialogPreview(DialogPreview *preview);
