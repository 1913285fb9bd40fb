#pragma once

// Where a message item's bubble sits in the width of its history: the one rule that painting
// and every hit test follow, so that what is hit is what is painted.
//
// The x of the sender's photo (incoming messages of a group) is the left edge before the photo's
// column (its size and the skip after it); the bubble is (left, msgMargin top, width, item
// height - msgMargin top and bottom).
// A width below 1 places nothing (the photo is still there).
//
// User-interface thread only (reads the style table).

#include <QRect>

class HistoryItem;

struct BubblePlacementInput {
    int historyWidth = 0;
    int maxWidth = 0; // the item's natural width
    bool out = false;
    bool fromPhoto = false; // an incoming message of a group: room for the sender's photo
    bool justMedia = false; // the item shows only its media element
    int mediaType = -1;
    int mediaMaxWidth = 0;
    int mediaCurrentWidth = 0;
    // The text's symbol lookup places the bubble without the media's widths.
    bool mediaClamps = true;
};

struct BubblePlacement {
    int photoLeft = 0;
    int left = 0;
    int width = 0;

    bool placed() const { return width >= 1; }
    QRect bubble(int itemHeight) const;
};

BubblePlacement placeBubble(const BubblePlacementInput &input);

// The input as the item gives it: its history's width, its natural width, direction, photo and
// media.
BubblePlacementInput bubbleInputOf(const HistoryItem *item, bool mediaClamps = true);
inline BubblePlacement placeBubble(const HistoryItem *item, bool mediaClamps = true) {
    return placeBubble(bubbleInputOf(item, mediaClamps));
}
