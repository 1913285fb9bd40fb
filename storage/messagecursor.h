#pragma once

// The cursor of a chat's draft: position, anchor and scroll value. All zero means no cursor.

#include "core/types.h"

struct MessageCursor {
    MessageCursor() = default;
    MessageCursor(int32 position, int32 anchor, int32 scroll)
        : position(position), anchor(anchor), scroll(scroll) {}

    bool isDefault() const { return !position && !anchor && !scroll; }
    bool operator==(const MessageCursor &other) const {
        return position == other.position && anchor == other.anchor && scroll == other.scroll;
    }
    bool operator!=(const MessageCursor &other) const { return !(*this == other); }

    int32 position = 0;
    int32 anchor = 0;
    int32 scroll = 0;
};
