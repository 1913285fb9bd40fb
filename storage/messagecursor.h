#pragma once

// The cursor of a chat's draft: position, anchor and scroll value of the composer's field.
// The empty cursor (0, 0, MessageCursor::kNoScroll) and the all-zero one both mean "nothing to
// store": storage removes a chat's entry for either.

#include "core/types.h"

struct MessageCursor {
    // The scroll value of a field without a vertical scroll bar, and of an empty cursor; the
    // bar limits it to its range, so it scrolls to the end.
    static constexpr int32 kNoScroll = 0x7FFFFF;

    MessageCursor() = default;
    MessageCursor(int32 position, int32 anchor, int32 scroll)
        : position(position), anchor(anchor), scroll(scroll) {}

    bool isDefault() const { return !position && !anchor && (!scroll || scroll == kNoScroll); }
    bool operator==(const MessageCursor &other) const {
        return position == other.position && anchor == other.anchor && scroll == other.scroll;
    }
    bool operator!=(const MessageCursor &other) const { return !(*this == other); }

    int32 position = 0;
    int32 anchor = 0;
    int32 scroll = kNoScroll;
};
