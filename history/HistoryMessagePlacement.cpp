#include "history/HistoryMessagePlacement.h"

#include "history/History.h"
#include "history/HistoryItem.h"
#include "ui/style/style_auto.h"

QRect BubblePlacement::bubble(int itemHeight) const {
    return QRect(left, st::msgMargin.top(), width,
                 itemHeight - st::msgMargin.top() - st::msgMargin.bottom());
}

BubblePlacement placeBubble(const BubblePlacementInput &in) {
    BubblePlacement placed;
    // Several articles are a column of cards of their own: centred instead of aligned.
    const bool centred = in.justMedia && in.mediaType == MediaTypeArticles;
    int left = in.out ? st::msgMargin.right() : st::msgMargin.left();
    int width = in.historyWidth - st::msgMargin.left() - st::msgMargin.right();
    int mwidth = st::msgMaxWidth;
    if (in.justMedia && in.mediaClamps) {
        if (in.mediaMaxWidth > mwidth) mwidth = in.mediaMaxWidth;
        if (in.mediaCurrentWidth < mwidth) mwidth = in.mediaCurrentWidth;
    }
    if (mwidth < width) {
        if (centred) {
            left = (in.historyWidth - mwidth) / 2;
        } else if (in.out) {
            left += width - mwidth;
        }
        width = mwidth;
    }
    placed.photoLeft = left;
    // The sender's photo takes its own column: the bubble starts the skip to its right, not
    // the skip from its left edge, which left the bubble over all but a sliver of the photo.
    if (in.fromPhoto) left += st::msgPhotoSize + st::msgPhotoSkip;
    if (width >= 1 && width >= in.maxWidth) {
        if (centred) {
            left = (in.historyWidth - in.maxWidth) / 2;
        } else if (in.out) {
            left += width - in.maxWidth;
        }
        width = in.maxWidth;
    }
    placed.left = left;
    placed.width = width;
    return placed;
}

BubblePlacementInput bubbleInputOf(const HistoryItem *item, bool mediaClamps) {
    BubblePlacementInput in;
    const History *history = item->history();
    in.historyWidth = history ? history->getWidth() : 0;
    in.maxWidth = item->maxWidth();
    in.out = item->out();
    in.fromPhoto = item->displayFromPhoto();
    if (const HistoryMedia *media = item->getMedia()) {
        in.justMedia = true;
        in.mediaType = media->type();
        in.mediaMaxWidth = media->maxWidth();
        in.mediaCurrentWidth = media->currentWidth();
    }
    in.mediaClamps = mediaClamps;
    return in;
}
