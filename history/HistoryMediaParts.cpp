/*
 * Measures, draws and hit-tests the pieces that media messages share, such as the sender header,
 * the bubble, the unread dot and the save button. Measuring and drawing are separate functions
 * that read the same style metrics, so a changed metric or formula in one has to be matched in the
 * other. Bubble and dot colours follow from the item's direction and its selection. The state kept
 * here is the cached progress text and a count of how often such a text was made.
 */
#include "history/HistoryMediaParts.h"

#include "app/AppCorners.h"
#include "app/apputils.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "history/HistoryMediaHooks.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/twidget.h"

namespace HistoryMediaParts {

namespace {

// Shared by all ProgressText objects; it grows only when a cached text had to be made again.
int gProgressTextsMade = 0;

} // namespace

// A channel's item is drawn as incoming even when it is marked as out.
bool outgoing(const HistoryItem *item) { return item && item->out() && !item->fromChannel(); }

int senderHeaderHeight(const HistoryItem *item) {
    // The height is 0 without a displayed name, so it can be added to a layout unconditionally.
    return (item && item->displayFromName()) ? st::msgPadding.top() + st::msgNameFont->height : 0;
}

Text senderName(const HistoryItem *item, int mediaWidth) {
    Text name(0x7FFFFF);
    if (!item || item->type() != HistoryItemMessage) return name;
    Xmpp::Peer *from = item->from();
    if (!from) return name;
    Xmpp::Peer *chat = item->with();
    if (chat && chat->isGroup() && from->isUser()) {
        QString nick = Xmpp::peerData()->groupMemberNick(chat->name(), from->name());
        if (validString(nick)) {
            // The cast relies on the isUser() test above.
            const QString prefix = static_cast<Xmpp::User *>(from)->organizationPrefix();
            // Only a nick with a prefix is clipped here; one without is left to drawElided() at
            // drawing time.
            if (validString(prefix)) {
                // Measured in the font it is drawn in: the wider name font cut names that had
                // room.
                const int width = mediaWidth - st::mediaPadding.left() - st::mediaPadding.right();
                nick = App::clipsStringToWidthWithEndIndex(nick, width, st::profileListNameFont,
                                                           prefix.length() - 1);
            }
            name.setText(st::profileListNameFont, nick, mediaNameOptions());
            return name;
        }
    }
    // Reached outside groups, for a sender that is not a user and for a member without a valid
    // nick.
    name.setText(st::msgNameFont, from->displayName(), mediaNameOptions());
    return name;
}

void drawSenderHeader(Painter &p, const HistoryItem *item, int left, int mediaWidth) {
    if (!item || !item->displayFromName()) return;
    p.setFont(st::msgNameFont);
    p.setPen(st::msgOutDateColor);
    const int width = mediaWidth - st::mediaPadding.left() - st::mediaPadding.right();
    // The name is put together again on each draw, so nothing has to be refreshed here when a nick
    // changes.
    senderName(item, mediaWidth).drawElided(p, left, st::msgPadding.top(), width, 1);
}

bool senderHeaderHit(TextLinkPtr &link, const HistoryItem *item, int x, int y, int left,
                     int mediaWidth) {
    if (!item || !item->displayFromName()) return false;
    const int bottom = senderHeaderHeight(item);
    const int right = mediaWidth - st::mediaPadding.left() - st::mediaPadding.right();
    if (x >= left && y >= st::msgPadding.top() && x < right &&
        x < st::mediaPadding.left() + item->dialogName().maxWidth() && y < bottom) {
        // A missing sender still counts as a hit but clears the link. On a miss the link stays as
        // the caller passed it.
        Xmpp::Peer *from = item->from();
        link = from ? from->link() : TextLinkPtr();
        return true;
    }
    return false;
}

void drawBubble(Painter &p, const HistoryItem *item, bool selected, int width, int height) {
    const bool out = outgoing(item);
    // Background, shadow and corner kind are chosen by the same two flags, so a new bubble variant
    // needs an entry in all three.
    const style::Color &bg = selected ? (out ? st::msgOutSelectBg : st::msgInSelectBg)
                                      : (out ? st::msgOutBg : st::msgInBg);
    const style::Color &shadow = selected ? (out ? st::msgOutSelectShadow : st::msgInSelectShadow)
                                          : (out ? st::msgOutShadow : st::msgInShadow);
    const App::RoundCorners kind =
        selected ? (out ? App::MsgOutSelectBgCorners : App::MsgInSelectBgCorners)
                 : (out ? App::MsgOutBgCorners : App::MsgInBgCorners);
    App::roundRect(p, 0, 0, width, height, bg, kind, &shadow);
}

void drawThumbSelection(Painter &p, int x, int y) {
    const style::textStyle *style = textstyleCurrent();
    // The overlay colour comes from the current text style, so without one nothing is drawn.
    if (!style) return;
    const int side = int(st::mediaThumbSize);
    App::roundRect(p, x, y, side, side, style->selectOverlayColor, App::SelectOverlayCorners);
}

void drawUnreadDot(Painter &p, const HistoryItem *item, bool selected, int left, int baseline,
                   const QString &status, int available) {
    if (!item || !item->isMediaUnread()) return;
    const int statusWidth = st::mediaFont->width(status);
    const int dot = int(st::mediaUnreadSize), skip = int(st::mediaUnreadSkip);
    // The dot is left out rather than squeezed in: with a status 80 wide, a skip of 5 and a dot of
    // 6, it needs 91 pixels.
    if (available < statusWidth + skip + dot) return;
    const bool out = outgoing(item);
    // The antialiasing hint is put back at the end, but the pen and brush are not, so the caller
    // sets its own before drawing on.
    const bool antialias = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(out ? (selected ? st::mediaOutUnreadSelectColor : st::mediaOutUnreadColor)
                   : (selected ? st::mediaInUnreadSelectColor : st::mediaInUnreadColor));
    const int textTop = baseline - st::mediaFont->ascent;
    p.drawEllipse(left + statusWidth + skip, textTop + (st::mediaFont->height - dot) / 2, dot, dot);
    p.setRenderHint(QPainter::Antialiasing, antialias);
}

QRect saveButtonRect(int width, int top, int itemHeight) {
    const int buttonWidth = mediaSaveButtonWidths().button;
    const int buttonHeight = int(st::mediaSaveButton.height);
    // Flush with the right edge and centred between `top` and the item's bottom: top 20, item
    // height 100 and a button 30 high give 20 + 25 = 45.
    return QRect(width - buttonWidth, top + (itemHeight - top - buttonHeight) / 2, buttonWidth,
                 buttonHeight);
}

QString saveButtonText(bool downloading, bool onDisk) {
    // A running download takes precedence over a file already on disk.
    if (downloading) return lang(lng_media_cancel);
    return lang(onDisk ? lng_media_open_with : lng_media_download);
}

void drawSaveButton(Painter &p, const QRect &rect, const TextLinkPtr &link, bool selected,
                    const QString &text) {
    const style::flatButton &button = st::mediaSaveButton;
    // The link is tested first because a null link would equal a null textlnkOver() and light the
    // button with the pointer over no link.
    bool hovered = link && textlnkOver() == link;
    const bool pressed = hovered && textlnkDown() == link;
    // Another link held down keeps this one from lighting up.
    if (hovered && !pressed && textlnkDown()) hovered = false;
    // Selection outranks hover for the background and corners, while the text colour below follows
    // hover alone.
    const style::Color &bg =
        selected ? st::msgInSelectBg : (hovered ? button.overBgColor : button.bgColor);
    const style::Color &shadow = selected ? st::msgInSelectShadow : st::msgInShadow;
    const App::RoundCorners kind =
        selected ? App::MsgInSelectBgCorners
                 : (hovered ? App::MediaSaveButtonCorners : App::MsgInBgCorners);
    App::roundRect(p, rect, bg, kind, &shadow);

    p.setFont(button.font);
    p.setPen(hovered ? button.overTextColor : button.textColor);
    const int textWidth = button.font->width(text);
    // The style gives the text's upper edge, and the ascent added below turns it into the baseline
    // that drawText() takes.
    const int textTop = int(pressed ? button.downTextTop : button.textTop);
    p.drawText(rect.left() + (rect.width() - textWidth) / 2,
               rect.top() + textTop + button.font->ascent, text);
}

int thumbWidth(const ImagePtr &thumb) {
    if (thumb->isNull()) return 0;
    const int width = thumb->width(), height = thumb->height();
    if (width <= 0 || height <= 0) return 0;
    if (height >= width) return int(st::mediaThumbSize);
    // Wide pictures are scaled to the thumbnail's height: 200 by 100 gives twice the side. The
    // double keeps the fraction until the final cut to int.
    return int(double(width) * st::mediaThumbSize / height);
}

const QString &ProgressText::get(qint64 ready, qint64 total) const {
    // Only `ready` is compared, which relies on the total staying the same for one object. The
    // returned reference is to the member, so its text changes when a later call brings another
    // `ready`.
    if (_text.isEmpty() || ready != _done) {
        _done = ready;
        _text = formatDownloadText(ready, total);
        ++gProgressTextsMade;
    }
    return _text;
}

int progressTextsMade() { return gProgressTextsMade; }

} // namespace HistoryMediaParts
