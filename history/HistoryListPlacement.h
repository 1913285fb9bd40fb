#pragma once

// The arithmetic of the message list of one chat: its top offset and height, when the view
// counts as at the bottom, which pages a scroll position asks for, where the view goes when
// the list is placed, the scroll top after a re-layout and whether the unread bar is worth
// adding. Pure functions, so the rules can be checked without a widget.
//
// A saved scroll top starts as the largest int and the scroll area clamps every target, so
// "scroll to the largest int" means "scroll to the end". Every sum and difference here that
// may start from that value is taken in 64 bits and clamped back into an int: a wrapped value
// would throw the view to the top instead of the end.

#include <QtGlobal>

namespace HistoryListPlacement {

// Older and newer pages start this many viewport heights before an edge.
constexpr int kLoadAheadScreens = 3;

// The int nearest to v.
int clampToInt(qint64 v);

// The empty space above the first item when the history is shorter than the viewport.
int topOffset(int viewportHeight, int historyHeight, int padding);
// History height, the bottom padding and the top offset.
int listHeight(int historyHeight, int padding, int topOffset);
// Scroll top + 1 > scroll top maximum.
bool atBottom(int scrollTop, int scrollTopMax);

struct ScrollLoads {
    bool newer = false;
    bool older = false;
};
// t + 3h > m asks for newer messages, t < 3h for older ones; both may hold.
ScrollLoads scrollLoads(int scrollTop, int scrollTopMax, int viewportHeight);

// How the list is placed after it was resized; the first flag that is set decides.
struct PlaceFlags {
    bool keepDistance = false;
    bool restore = false;
    bool atBottom = false;
    bool toUnreadBar = false;
};
struct ViewTarget {
    enum Kind { Stay, ScrollTo, ToUnreadBar };
    Kind kind = Stay;
    int y = 0; // for ScrollTo; the largest int is the end
    bool operator==(const ViewTarget &o) const { return kind == o.kind && y == o.y; }
};
ViewTarget placeView(const PlaceFlags &flags, int listHeight, qint64 distance, bool hasUnreadBar);

// The distance from the bottom that puts a chat back where it was left: history height minus
// the saved scroll top (the largest int for a chat never scrolled, which lands at the end).
qint64 savedDistance(int historyHeight, int savedScrollTop);

// The saved scroll top after a re-layout moved it to s and the top offset from o1 to o2.
int relaidScrollTop(int s, int offsetBefore, int offsetAfter);

// The top of an item with the view at the end, in list coordinates.
qint64 itemTopAtEnd(int listHeight, int historyHeight, int padding, int blockY, int itemY);
// The unread bar goes in when the first unread item would start above the view at its end, or
// less than a bar's height below its top.
bool wantsUnreadBar(qint64 firstUnreadTop, int scrollTopMax, int unreadBarHeight);

} // namespace HistoryListPlacement
