#pragma once

// The pieces that the bubble media kinds (file, video, voice, and the cards) paint alike: the
// bubble, the sender's name over the content, the save button right of an incoming bubble,
// the thumbnail's width in its square, and the progress texts that are made again only when
// their byte count changes.
//
// User-interface thread only.

#include "core/ITextLink.h"
#include "ui/images/images.h"
#include "ui/text/text.h"

#include <QRect>
#include <QString>

class HistoryItem;
class Painter;

namespace HistoryMediaParts {

// The item is drawn as sent by this account (not as a channel's).
bool outgoing(const HistoryItem *item);

// The height of the sender's name over the content: 0 when the item does not show it.
int senderHeaderHeight(const HistoryItem *item);
// The sender's name as the header shows it in a media of that width: in a group the member's
// nick (its part after the organisation prefix kept readable), else the display name.
Text senderName(const HistoryItem *item, int mediaWidth);
// Draws the header at (left, msgPadding top) when the item shows it.
void drawSenderHeader(Painter &p, const HistoryItem *item, int left, int mediaWidth);
// True when the point is on the header's name (from x `left`); the link is then the sender's
// (none without a sender).
bool senderHeaderHit(TextLinkPtr &link, const HistoryItem *item, int x, int y, int left,
                     int mediaWidth);

// The bubble at (0, 0, width, height) in the item's direction and selection.
void drawBubble(Painter &p, const HistoryItem *item, bool selected, int width, int height);
// The selection overlay of the current text style over a thumbnail square at (x, y).
void drawThumbSelection(Painter &p, int x, int y);

// The unread dot right of the status line (baseline given) of an item whose media is not
// played yet, when the line leaves room for it.
void drawUnreadDot(Painter &p, const HistoryItem *item, bool selected, int left, int baseline,
                   const QString &status, int available);

// The save button's place in a media of that width: at the right, centred between top and the
// item's height.
QRect saveButtonRect(int width, int top, int itemHeight);
// "Cancel" while downloading, else "Open With" once on disk, else "Download".
QString saveButtonText(bool downloading, bool onDisk);
// Draws the button with its link's hover and press state.
void drawSaveButton(Painter &p, const QRect &rect, const TextLinkPtr &link, bool selected,
                    const QString &text);

// The width at which a thumbnail fills the thumb square: 0 for a null image or one of no
// width or height; the square's side when it is not wider than tall; else scaled to that
// height.
int thumbWidth(const ImagePtr &thumb);

// A progress text kept with the byte count it was made for.
class ProgressText {
public:
    // formatDownloadText(ready, total), made again only when it is empty or ready changed.
    const QString &get(qint64 ready, qint64 total) const;

private:
    mutable QString _text;
    mutable qint64 _done = 0;
};

// How many progress texts the media have made in this process (their paint cost).
int progressTextsMade();

} // namespace HistoryMediaParts
