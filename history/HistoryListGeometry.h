#pragma once

// Where the items of one history sit in its message list: the item at a height (from a
// cached position that moves by single steps, so nearby lookups stay cheap), a list point in
// an item's own coordinates, the item before and after another across block borders, and a
// running drag selection merged into a selection map. The list adds the top offset above the
// history, which lays its blocks out from 0.
//
// User-interface thread only.

#include "core/types.h"

#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class History;
class HistoryItem;

namespace HistoryListGeometry {

// The block index and the item index inside it of the last lookup.
struct Cursor {
    int block = 0;
    int item = 0;
};

// Moves the cursor to the item that holds list height y, or to the nearest item at either
// end. Nothing for an empty history.
void adjustCurrent(const History *history, int topOffset, int y, Cursor *cursor);
// The item under the cursor; null for an empty history or a cursor outside it.
HistoryItem *itemAt(const History *history, const Cursor &cursor);

// The point in the item's own coordinates; (0, 0) for a null or detached item.
QPoint mapToItem(QPoint point, const HistoryItem *item, int listHeight, int historyHeight,
                 int padding);

// The neighbours in the history, across block borders; null at the ends, for a null item or
// one that is not in the history's blocks.
HistoryItem *prevItem(const History *history, const HistoryItem *item);
HistoryItem *nextItem(const History *history, const HistoryItem *item);

// The range [from, to) in history coordinates that a drag from `first` to `last` covers;
// empty without both ends.
struct Range {
    qint64 from = 0;
    qint64 to = 0;
    bool contains(qint64 y) const { return y >= from && y < to; }
};
Range dragRange(const HistoryItem *first, const HistoryItem *last);

// Merges the drag from `first` (upper) to `last` into the map: a text selection goes first; a
// deselecting drag removes what lies in its range; a selecting one adds whole messages from
// the first end down, at most kMaxSelectedItems, and drops other items.
void applyDragSelection(const History *history, HistoryItem *first, HistoryItem *last, bool selects,
                        QMap<HistoryItem *, uint32> *map);

// What a paint walk drew: the uids of the first and the last stored message among the items.
struct PaintWalk {
    QString topUid;
    QString bottomUid;
    int drawn = 0;
};
// Walks only the items that intersect the damaged rectangle (list coordinates), from the
// cursor moved to its top, and hands each to `draw` with its selection value (the running
// drag's range first, then the map) and its top in list coordinates.
PaintWalk paintWalk(const History *history, int topOffset, const QRect &damaged, Cursor *cursor,
                    const QMap<HistoryItem *, uint32> &selection, const HistoryItem *first,
                    const HistoryItem *last, bool selects,
                    const std::function<void(HistoryItem *, uint32, int)> &draw);
// Where the empty-chat picture goes: centred across, at four ninths of the free height.
QPoint emptyPicturePosition(QSize list, QSize picture);

} // namespace HistoryListGeometry
