/*
 * Works out offsets, heights, scroll targets and page loads for the list with functions that keep
 * no state. Sums are widened to 64 bits before adding, and those returned as int are clamped.
 */
#include "history/HistoryListPlacement.h"

#include <climits>

namespace HistoryListPlacement {

int clampToInt(qint64 v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

int topOffset(int viewportHeight, int historyHeight, int padding) {
    const qint64 free = qint64(viewportHeight) - (qint64(historyHeight) + padding);
    // A viewport of 800 with 500 of history and 10 of padding leaves 290; a longer history gives
    // 0.
    return free > 0 ? clampToInt(free) : 0;
}

int listHeight(int historyHeight, int padding, int topOffset) {
    return clampToInt(qint64(historyHeight) + padding + topOffset);
}

bool atBottom(int scrollTop, int scrollTopMax) { return qint64(scrollTop) + 1 > scrollTopMax; }

ScrollLoads scrollLoads(int scrollTop, int scrollTopMax, int viewportHeight) {
    const qint64 ahead = qint64(kLoadAheadScreens) * viewportHeight;
    ScrollLoads loads;
    // For a viewport of 600 the margin is 1800: at scroll top 1000 of 2500 both hold, since 2800 >
    // 2500 and 1000 < 1800.
    loads.newer = scrollTop + ahead > scrollTopMax;
    loads.older = scrollTop < ahead;
    return loads;
}

ViewTarget placeView(const PlaceFlags &flags, int listHeight, qint64 distance, bool hasUnreadBar) {
    const auto to = [](qint64 y) { return ViewTarget{ViewTarget::ScrollTo, clampToInt(y)}; };
    const ViewTarget end{ViewTarget::ScrollTo, INT_MAX};
    if (flags.keepDistance) return to(qint64(listHeight) - distance);
    // A never scrolled chat with history 500 has the distance 500 - INT_MAX. Taken from a list
    // height of 510 this exceeds INT_MAX, and the clamp turns it into the end.
    if (flags.restore) return flags.atBottom ? end : to(qMax<qint64>(0, listHeight - distance));
    if (flags.toUnreadBar) {
        if (!flags.atBottom) return ViewTarget{};
        return hasUnreadBar ? ViewTarget{ViewTarget::ToUnreadBar, 0} : end;
    }
    return flags.atBottom ? end : ViewTarget{};
}

qint64 savedDistance(int historyHeight, int savedScrollTop) {
    return qint64(historyHeight) - savedScrollTop;
}

int relaidScrollTop(int s, int offsetBefore, int offsetAfter) {
    return clampToInt(qint64(s) + offsetAfter - offsetBefore);
}

qint64 itemTopAtEnd(int listHeight, int historyHeight, int padding, int blockY, int itemY) {
    return qint64(listHeight) - historyHeight - padding + blockY + itemY;
}

bool wantsUnreadBar(qint64 firstUnreadTop, int scrollTopMax, int unreadBarHeight) {
    return firstUnreadTop < qint64(scrollTopMax) + unreadBarHeight;
}

} // namespace HistoryListPlacement
