#pragma once

// A drawer of the one-line preview in a chat-list row (the last message under a chat's name,
// or a found message) in place of the item's own (HistoryItem::drawInDialog), which the rows
// use while none is registered: tests and galleries register one to see what a row asks for.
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
                              const HistoryItem *&cacheFor, Text &cache) = 0;
};

// The registered drawer, or null. Not owned; the setter returns the drawer it replaces.
DialogPreview *dialogPreview();
DialogPreview *setDialogPreview(DialogPreview *preview);
