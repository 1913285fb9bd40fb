/*
 * Answers what lies under a point of the item: a link, a cursor state, a text symbol or the time.
 * Each test first asks placeBubble for the bubble the painter uses, then cuts away the name and
 * reply block to reach the text. getState() tries the areas from the outside in and stops at the
 * first match; getSymbol() and adjustSelection() serve text selection. All points are in item
 * coordinates and are made relative before they reach the media or the text.
 */
#include "history/HistoryMessage.h"

#include "app/AppResources.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryMessagePlacement.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/sync/UserSettings.h"
#include "ui/style/style_auto.h"

namespace {

// Icon areas must be in logical pixels like the mouse position: a 40 pixel icon at factor 2 covers
// 20.
QSize logicalSize(const QPixmap &icon) { return icon.size() / cIntRetinaFactor(); }

// The text's rectangle inside the bubble: below the sender's name and the reply block, and
// right of the reply's bar, as painted.
QRect textRect(const HistoryMessage *item, QRect bubble) {
    // Only the top and left edges move. getStateFromMessageText() relies on the right and bottom
    // edges still being the bubble's, as it finds the time from them.
    if (item->displayFromName()) bubble.setTop(bubble.top() + st::msgNameFont->height);
    if (item->isReply()) {
        bubble.setTop(bubble.top() + item->getReplyHeight());
        bubble.setLeft(bubble.left() + st::msgMargin.left());
    }
    return bubble;
}

} // namespace

// Covers the bubble or its media only; the sender's photo and the marks left of the bubble are
// outside, though getState() answers for them.
bool HistoryMessage::hasPoint(int x, int y) const {
    const BubblePlacement placed = placeBubble(this);
    if (!placed.placed()) return false;
    if (_media) {
        return _media->hasPoint(x - placed.left, y - st::msgMargin.top(), this, -1);
    }
    return placed.bubble(height()).contains(x, y);
}

void HistoryMessage::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y) const {
    // Both results are reset first, so every early return below means "nothing here" unless it has
    // set a link.
    link.clear();
    state = HistoryDefaultCursorState;
    BubblePlacementInput input = bubbleInputOf(this);
    // The photo is found before the width counts: it stays when no bubble fits.
    const bool photo = input.fromPhoto;
    const BubblePlacement placed = placeBubble(input);
    if (photo) {
        const int side = int(st::msgPhotoSize), top = st::msgMargin.bottom();
        if (x >= placed.photoLeft && x < placed.photoLeft + side && y >= top && y < top + side) {
            if (Xmpp::Peer *sender = from()) link = sender->link();
            return;
        }
    }
    if (!placed.placed()) return;
    const int left = placed.left;

    if (out()) {
        const Xmpp::Message *stored = message();
        if (stored && stored->state() == Xmpp::Message::Error) {
            const QSize mark = logicalSize(*App::msgSendFailedIcon());
            const QRect area(left - mark.width() - st::msgPadding.left(),
                             (height() - mark.height()) / 2, mark.width(), mark.height());
            if (area.contains(x, y)) {
                link = _failedResendLink;
                return;
            }
        } else if (stored && stored->chatType() == Xmpp::Message::GroupChat &&
                   (stored->readState() == Xmpp::Message::groupSomeoneRead ||
                    stored->readState() == Xmpp::Message::groupSomeoneBurnt) &&
                   Xmpp::userSettings(Xmpp::userSettingsName()).showReceiptsLabel) {
            // The label's area has the width held in _receiptLabelWidth; while that is 0 the
            // rectangle is empty and contains no point. The status icon inside the bubble leads to
            // the same link.
            const int labelHeight = st::msgReceiptFont->height + st::msgReceiptMargin.top() +
                                    st::msgReceiptMargin.bottom();
            const QRect label(left - _receiptLabelWidth - st::msgPadding.left(),
                              (height() - labelHeight) / 2, _receiptLabelWidth, labelHeight);
            if (label.contains(x, y) || _statusIconRect.translated(left, 0).contains(x, y)) {
                link = _groupReadStateLink;
                return;
            }
        }
    }

    if (_media) {
        _media->getState(link, state, x - left, y - st::msgMargin.top(), this, -1);
        return;
    }

    QRect r = placed.bubble(height());
    if (displayFromName()) {
        const int nameLeft = r.left() + st::msgPadding.left();
        const int nameTop = r.top() + st::msgPadding.top();
        // The name is hit only over its own text, cut at the bubble's right padding. For a bubble
        // at 50 that is 200 wide, paddings of 13 and a name 90 wide, x runs from 63 to 152.
        if (x >= nameLeft && y >= nameTop && y < nameTop + st::msgNameFont->height &&
            x < r.left() + r.width() - st::msgPadding.right() &&
            x < nameLeft + dialogName().maxWidth()) {
            if (Xmpp::Peer *sender = from()) link = sender->link();
            return;
        }
    }
    // Takes the bubble with the name line still in it, since textRect() removes that itself.
    getStateFromMessageText(link, state, x, y, textRect(this, r));
}

void HistoryMessage::getStateFromMessageText(TextLinkPtr &link, HistoryCursorState &state, int x,
                                             int y, const QRect &r) const {
    const bool inDate =
        pointInTime(r.x() + r.width(), r.y() + r.height(), x, y, InfoDisplayInBubble);
    // The hidden text of a self-destroying message is never clicked, selected or opened: only
    // its time answers.
    if (burn()) {
        link.clear();
        state = inDate ? HistoryInDateCursorState : HistoryDefaultCursorState;
        return;
    }
    const QRect tr = r.marginsRemoved(st::msgPadding);
    bool inText = false;
    ensureText();
    _text.getState(link, inText, x - tr.x(), y - tr.y(), tr.width(), Qt::AlignLeft);
    // The time wins over the text for the cursor state, while a link found by the text is kept.
    state = inDate ? HistoryInDateCursorState
                   : (inText ? HistoryInTextCursorState : HistoryDefaultCursorState);
}

void HistoryMessage::getSymbol(uint16 &symbol, bool &after, bool &upon, int x, int y) const {
    // Set before any return, so media, burn messages and unplaced bubbles report symbol 0, neither
    // after nor upon it.
    symbol = 0;
    after = false;
    upon = false;
    if (_media || burn()) return;
    const BubblePlacement placed = placeBubble(this, false);
    if (!placed.placed()) return;
    const QRect tr = textRect(this, placed.bubble(height())).marginsRemoved(st::msgPadding);
    ensureText();
    _text.getSymbol(symbol, after, upon, x - tr.x(), y - tr.y(), tr.width(), Qt::AlignLeft);
}

uint32 HistoryMessage::adjustSelection(uint16 from, uint16 to, TextSelectType type) const {
    // The offsets count symbols of the laid-out text, so a pending text must be laid out first.
    ensureText();
    return _text.adjustSelection(from, to, type);
}

bool HistoryMessage::pointInTime(int32 right, int32 bottom, int32 x, int32 y,
                                 InfoDisplayType type) const {
    // right and bottom are the outer edges of the image or bubble. Any type other than
    // InfoDisplayOnImage uses the bubble's offsets.
    if (type == InfoDisplayOnImage) {
        right -= st::msgDateImgDelta + st::msgDateImgPadding.x();
        bottom -= st::msgDateImgDelta + st::msgDateImgPadding.y();
    } else {
        right += st::msgDateDelta.x() - st::msgPadding.right();
        bottom += st::msgDateDelta.y() - st::msgPadding.bottom();
    }
    const int dateHeight = st::msgDateFont->height;
    // Covers the time alone, not the whole info block: with right at 250 after the shift, an
    // infoWidth() of 80, timeLeft() of 30 and timeWidth() of 35, x runs from 200 to 234.
    return QRect(right - infoWidth() + timeLeft(), bottom - dateHeight, timeWidth(), dateHeight)
        .contains(x, y);
}
