/*
 * Finds, paints and selects items by height in a history built of blocks, where a block's y counts
 * from the history's top and an item's y from its block's top. adjustCurrent() steps a caller's
 * cursor to a height, and paintWalk() draws downwards from there. The neighbour and drag functions
 * start from an item instead and search the lists for its indexes. Heights are added in 64 bits.
 * The selection map holds FullItemSel for a whole message and other values for selected text.
 */
#include "history/HistoryListGeometry.h"

#include "history/History.h"
#include "history/HistoryInnerBase.h"
#include "session/message/Message.h"

namespace HistoryListGeometry {

namespace {

// The (block, item) indexes of the item in the history; false when it is not there.
bool locate(const History *history, const HistoryItem *item, int *block, int *index) {
    if (!history || !item || !item->block()) return false;
    *block = history->blockss().indexOf(const_cast<HistoryBlock *>(item->block()));
    // Reached with -1 when the item has a block, but one of another history.
    if (*block < 0) return false;
    *index = item->block()->items.indexOf(const_cast<HistoryItem *>(item));
    return *index >= 0;
}

// Reads the block unchecked, so callers first make sure that the item has one. An item at 40 in a
// block at 300 gives 340.
qint64 topOf(const HistoryItem *item) { return qint64(item->block()->y) + item->y(); }

} // namespace

void adjustCurrent(const History *history, int topOffset, int y, Cursor *c) {
    if (!history || history->isEmpty()) return;
    const QList<HistoryBlock *> &blocks = history->blockss();
    const qint64 yy = y;
    // A cursor kept from a longer history may point past the end, so it is brought back before
    // blocks are indexed.
    if (c->block >= blocks.size() || c->block < 0) {
        c->block = blocks.size() - 1;
        c->item = 0;
    }
    // With blocks at 0 and 500, an offset of 20 and y 510, the second block starts at 520, so the
    // cursor steps back to the first. Entering a block restarts at its first item, and the item
    // loops below do the rest.
    while (c->block > 0 && yy < qint64(blocks[c->block]->y) + topOffset) {
        --c->block;
        c->item = 0;
    }
    // Bottom edges are exclusive: a y equal to top plus height belongs to the next block. The last
    // block is not left, so a y beyond the end stays there.
    while (c->block + 1 < blocks.size() &&
           yy >= qint64(blocks[c->block]->y) + blocks[c->block]->height + topOffset) {
        ++c->block;
        c->item = 0;
    }
    const HistoryBlock *block = blocks[c->block];
    // No index is valid in an empty block, so itemAt() returns null for this cursor.
    if (block->items.isEmpty()) return;
    if (c->item >= block->items.size() || c->item < 0) c->item = block->items.size() - 1;
    const qint64 base = qint64(block->y) + topOffset;
    while (c->item > 0 && yy < base + block->items[c->item]->y()) --c->item;
    while (c->item + 1 < block->items.size() &&
           yy >= base + block->items[c->item]->y() + block->items[c->item]->height()) {
        ++c->item;
    }
}

HistoryItem *itemAt(const History *history, const Cursor &c) {
    if (!history || c.block < 0 || c.block >= history->blockss().size()) return nullptr;
    const HistoryBlock *block = history->blockss()[c.block];
    if (c.item < 0 || c.item >= block->items.size()) return nullptr;
    return block->items[c.item];
}

QPoint mapToItem(QPoint point, const HistoryItem *item, int listHeight, int historyHeight,
                 int padding) {
    if (!item || !item->block()) return QPoint();
    // List height minus history height and padding is the space above the history. For a list of
    // 600, a history of 400, padding 10, a block at 100 and an item at 20, the point y 350 becomes
    // 350 - 190 - 100 - 20 = 40.
    const double y = double(point.y()) - (double(listHeight) - historyHeight - padding) -
                     item->block()->y - item->y();
    return QPoint(point.x(), int(y));
}

HistoryItem *prevItem(const History *history, const HistoryItem *item) {
    int block = 0, index = 0;
    if (!locate(history, item, &block, &index)) return nullptr;
    if (index > 0) return item->block()->items[index - 1];
    // Empty blocks are passed over, so null means that no item at all comes before this one.
    while (block > 0) {
        const HistoryBlock *before = history->blockss()[--block];
        if (!before->items.isEmpty()) return before->items.last();
    }
    return nullptr;
}

HistoryItem *nextItem(const History *history, const HistoryItem *item) {
    int block = 0, index = 0;
    if (!locate(history, item, &block, &index)) return nullptr;
    if (index + 1 < item->block()->items.size()) return item->block()->items[index + 1];
    while (block + 1 < history->blockss().size()) {
        const HistoryBlock *after = history->blockss()[++block];
        if (!after->items.isEmpty()) return after->items.first();
    }
    return nullptr;
}

Range dragRange(const HistoryItem *first, const HistoryItem *last) {
    if (!first || !last || !first->block() || !last->block()) return {};
    // The last item's height is added so that its own top falls inside the half-open range.
    return {topOf(first), topOf(last) + last->height()};
}

void applyDragSelection(const History *history, HistoryItem *first, HistoryItem *last, bool selects,
                        QMap<HistoryItem *, uint32> *map) {
    // Checking one entry relies on text selections and whole messages not sharing a map. This runs
    // before the branch below, so a deselecting drag drops a text selection as well.
    if (!map->isEmpty() && map->cbegin().value() != FullItemSel) map->clear();
    const Range range = dragRange(first, last);
    if (!selects) {
        for (auto i = map->begin(); i != map->end();) {
            const HistoryItem *item = i.key();
            // An item counts by its top alone; one without a block has no position and stays in
            // the map.
            if (item->block() && range.contains(topOf(item))) {
                i = map->erase(i);
            } else {
                ++i;
            }
        }
        return;
    }
    int fromBlock = 0, fromItem = 0, toBlock = 0, toItem = 0;
    if (!locate(history, first, &fromBlock, &fromItem) ||
        !locate(history, last, &toBlock, &toItem)) {
        return;
    }
    for (int b = fromBlock; b <= toBlock; ++b) {
        const HistoryBlock *block = history->blockss()[b];
        // Only the end blocks are cut: a drag from block 1, item 3 to block 3, item 2 takes block
        // 1 from item 3 on, all of block 2, and items 0 to 2 of block 3.
        const int begin = b == fromBlock ? fromItem : 0;
        const int end = b == toBlock ? toItem : block->items.size() - 1;
        for (int i = begin; i <= end; ++i) {
            HistoryItem *item = block->items[i];
            if (!HistoryInnerBase::isSelectableMessage(item)) {
                map->remove(item);
                continue;
            }
            const auto found = map->find(item);
            if (found == map->end()) {
                // A full map ends the merge at the first item that would have to be added, so the
                // upper messages win.
                if (map->size() >= kMaxSelectedItems) return;
                map->insert(item, FullItemSel);
            } else if (found.value() != FullItemSel) {
                found.value() = FullItemSel;
            }
        }
        if (map->size() >= kMaxSelectedItems) return;
    }
}

PaintWalk paintWalk(const History *history, int topOffset, const QRect &damaged, Cursor *cursor,
                    const QMap<HistoryItem *, uint32> &selection, const HistoryItem *first,
                    const HistoryItem *last, bool selects,
                    const std::function<void(HistoryItem *, uint32, int)> &draw) {
    PaintWalk walk;
    if (!history || history->isEmpty()) return walk;
    adjustCurrent(history, topOffset, damaged.top(), cursor);
    // The exclusive end in history coordinates. QRect::bottom() would be one pixel less than y()
    // plus height().
    const qint64 end = qint64(damaged.y()) + damaged.height() - topOffset;
    const Range range = dragRange(first, last);
    const QList<HistoryBlock *> &blocks = history->blockss();
    int b = cursor->block, i = cursor->item;
    if (b < 0 || b >= blocks.size()) return walk;
    qint64 y = qint64(blocks[b]->y) + (i < blocks[b]->items.size() ? blocks[b]->items[i]->y() : 0);
    while (y < end && b < blocks.size()) {
        const HistoryBlock *block = blocks[b];
        if (i >= block->items.size()) {
            ++b;
            i = 0;
            continue;
        }
        HistoryItem *item = block->items[i];
        uint32 sel = 0;
        // Inside the drag the map is not consulted, so a deselecting drag shows its items
        // unselected before the map is changed.
        if (range.contains(y)) {
            sel = selects && HistoryInnerBase::isSelectableMessage(item) ? FullItemSel : 0;
        } else {
            sel = selection.value(item, 0);
        }
        draw(item, sel, int(y + topOffset));
        ++walk.drawn;
        if (const Xmpp::Message *message = item->message()) {
            if (walk.topUid.isEmpty()) walk.topUid = message->uniqueId();
            walk.bottomUid = message->uniqueId();
        }
        // The next top comes from this running sum, also across a block border, so the walk relies
        // on items and blocks following each other without gaps.
        y += item->height();
        ++i;
    }
    return walk;
}

QPoint emptyPicturePosition(QSize list, QSize picture) {
    // A list 900 high and a picture 180 high leave 720, which puts the top at 720 * 4 / 9 = 320.
    return QPoint((list.width() - picture.width()) / 2,
                  ((list.height() - picture.height()) * 4) / 9);
}

} // namespace HistoryListGeometry
