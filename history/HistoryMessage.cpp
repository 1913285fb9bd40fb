/*
 * Builds, measures and paints one chat message, which is text, a media object or a
 * burn-after-reading placeholder. Construction fixes the time text and picks the media from the
 * message type, while plain text is left unparsed until ensureText or initDimensions needs it.
 * While a displayed media is present the text has no skip block, and setText and setMedia keep the
 * two in step. initDimensions then derives the maximum width and minimum height. Painting of the
 * time block relies on widths cached by initTime and setViewsCount, so infoWidth, timeLeft and
 * drawInfo have to agree on the same layout.
 */
#include "history/HistoryMessage.h"

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "app/MediaRegistries.h"
#include "app/MessageLinks.h"
#include "app/apputils.h"
#include "core/settings.h"
#include "core/textcommands.h"
#include "history/History.h"
#include "history/HistoryArticles.h"
#include "history/HistoryContactMedia.h"
#include "history/HistoryFileMedia.h"
#include "history/HistoryLinkPreview.h"
#include "history/HistoryPhotoMedia.h"
#include "history/HistoryTexts.h"
#include "history/HistoryVideoMedia.h"
#include "history/HistoryVoiceMedia.h"
#include "history/HistoryVoteMedia.h"
#include "history/HistoryWebPageMedia.h"
#include "lang/lang.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "ui/images/animatedgif.h"
#include "ui/style/style_auto.h"
#include "ui/text/textsending.h"
#include "ui/widgets/twidget.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// The width a burn-after-reading item has until it is laid out.
constexpr int kBurnInitialWidth = 171;

// Sums are built as double and cut once at the end, so fractions of single terms are not lost one
// by one: 2.5 + 2.5 gives 5, where cutting each term first would give 4.
int truncatedSum(double value) { return int(std::trunc(value)); }

// The icon's size in logical pixels.
QSize iconSize(const QPixmap *icon) {
    // A missing icon counts as an empty size, so layout goes on with zero width. On retina the
    // pixmap holds twice the pixels in each direction, hence the halving.
    QSize size = icon ? icon->size() : QSize();
    if (cRetina()) size /= 2;
    return size;
}

QString cleanedContent(const Xmpp::Message *message) {
    return message ? textClean(message->content()) : QString();
}

} // namespace

// Digits past the first decimal are cut, not rounded, and a zero decimal is dropped. 9999 stays
// "9999", 10000 gives 100 tenths and so "10K", 12345 gives 123 tenths and so "12.3K", and 1250000
// gives 12 tenths and so "1.2M". Cutting also keeps 999999 at "999.9K" instead of reaching
// "1000K". Zero and negative counts read "1".
QString formatViewsCount(int views) {
    if (views > 999999) {
        const int tenths = views / 100000;
        QString text = QString::number(tenths / 10);
        if (tenths % 10) text += QLatin1Char('.') + QString::number(tenths % 10);
        return text + QLatin1Char('M');
    }
    if (views > 9999) {
        const int tenths = views / 100;
        QString text = QString::number(tenths / 10);
        if (tenths % 10) text += QLatin1Char('.') + QString::number(tenths % 10);
        return text + QLatin1Char('K');
    }
    if (views > 0) return QString::number(views);
    return QStringLiteral("1");
}

const TextParseOptions &itemTextOptions(HistoryItem *item) {
    return itemTextOptions(item->history(), item->from());
}

// The links are made only with a message, because they carry its peer and unique id. initTime runs
// before the media is made, so the date and the time's width are already set when a media receives
// this item.
HistoryMessage::HistoryMessage(History *history, HistoryBlock *block, Xmpp::Message *message)
    : HistoryItem(history, block, message), _text(st::msgMinWidth) {
    if (message) {
        _failedResendLink =
            TextLinkPtr(new FailedMsgResendLink(message->with(), message->uniqueId()));
        _groupReadStateLink =
            TextLinkPtr(new GroupReadStateLink(message->with(), message->uniqueId()));
    }
    QString cleaned = cleanedContent(message);
    initTime();
    const bool media = message && message->isMediaMessage();
    // A null message makes initMedia return at once, so neither a plain text item nor a
    // burn-after-reading item gets a media here.
    initMedia(media && !burn() ? message : nullptr, cleaned);
    // Laid out when first needed: registering the item lays it out anyway (initDimensions).
    if (!media) _textPending = true;
    // A provisional width: initDimensions replaces it with one measured from the icon and the
    // label.
    if (burn()) _maxw = kBurnInitialWidth;
}

HistoryMessage::~HistoryMessage() {
    // The media records must not keep repainting a freed item.
    if (_media) _media->unregItem(this);
}

// prepareTextWithEntities fills the entities for the string it returns, so both must reach setText
// together; their offsets would not fit the unprepared content.
void HistoryMessage::setTextFromContent(const QString &cleaned) {
    QList<EntityInText> entities;
    const QString prepared =
        prepareTextWithEntities(cleaned, entities, itemTextOptions(history(), nullptr).flags);
    setText(prepared, entities);
}

// The content is parsed at most once per pending mark, since setText clears the mark. Const
// readers of _text call this first, or they could see an empty text for an item not laid out yet;
// the cast lets them do so.
void HistoryMessage::ensureText() const {
    if (!_textPending) return;
    const_cast<HistoryMessage *>(this)->setTextFromContent(cleanedContent(message()));
}

// The timestamp is in milliseconds since the epoch, and one that is not a number becomes 0, the
// epoch itself. Without a message the date already held is used. The views are set again here so
// that their text and width are cached along with the time's.
void HistoryMessage::initTime() {
    if (const Xmpp::Message *m = message()) {
        setDate(QDateTime::fromMSecsSinceEpoch(qint64(m->timestamp().toULongLong())));
    }
    _timeText = date().toString(cMsgTimeFormat());
    _timeWidth = st::msgDateFont->width(_timeText);
    setViewsCount(_views);
}

// A negative count means the item shows no views: the text is empty and the width 0, and the
// layout methods test the text, not the count. A count of 0 is still shown, as "1".
void HistoryMessage::setViewsCount(int count) {
    _views = count;
    _viewsText = _views >= 0 ? formatViewsCount(_views) : QString();
    _viewsWidth = _viewsText.isEmpty() ? 0 : st::msgDateFont->width(_viewsText);
}

// Makes the media for the message's type and registers this item with it. A null message leaves
// _media untouched, and a media already present is not unregistered here, so a caller replacing
// one must do that first, as setMedia does.
void HistoryMessage::initMedia(const Xmpp::Message *message, QString &currentText) {
    if (!message) return;
    const QString content = message->content();
    const QString peer = message->with();
    switch (message->type()) {
    case Xmpp::Message::Audio: _media = std::make_unique<HistoryAudio>(message); break;
    case Xmpp::Message::Video:
        _media = std::make_unique<HistoryVideo>(message, QString(), this);
        break;
    case Xmpp::Message::Image:
        _media = std::make_unique<HistoryPhoto>(message, QString(), this);
        break;
    case Xmpp::Message::File: _media = std::make_unique<HistoryDocument>(message); break;
    case Xmpp::Message::Card: _media = std::make_unique<HistoryContact>(content); break;
    case Xmpp::Message::GroupVote: _media = std::make_unique<HistoryVote>(peer, content); break;
    case Xmpp::Message::GroupReview: _media = std::make_unique<HistoryReview>(peer, content); break;
    case Xmpp::Message::ChannelArticle: {
        // In the channel's own chat the list of what it published; anywhere else (and for a
        // peer not known) one article forwarded into the chat.
        const Xmpp::Peer *chat = Xmpp::peerData()->peer(peer);
        if (chat && chat->isChannel()) {
            _media = std::make_unique<HistoryArticles>(peer, content);
        } else {
            _media = std::make_unique<HistoryArticle>(peer, content);
        }
        break;
    }
    case Xmpp::Message::Share:
        _media =
            std::make_unique<HistoryShare>(content, App::feedWebPage(message->uniqueId(), content));
        break;
    case Xmpp::Message::Text:
        if (validString(message->attachment().articleTitle())) {
            // The text first, while there is no card yet, so it keeps its skip block: the
            // card is not displayed, the text is. Taken from the message itself, as a
            // replacement of the media passes no text.
            setTextFromContent(cleanedContent(message));
            _media = std::make_unique<HistoryWebPage>(
                App::feedWebPage(message->uniqueId(), message->attachment()));
        } else {
            initMediaFromText(currentText);
        }
        break;
    default: initMediaFromText(currentText); break;
    }
    // Paired with unregItem in the destructor and wherever the media is replaced. Types that made
    // no media have nothing to register.
    if (_media) _media->regItem(this);
}

void HistoryMessage::initMediaFromText(QString &currentText) { Q_UNUSED(currentText); }

// The old media is unregistered before the assignment destroys it. Unlike setMedia, this neither
// adjusts the text's skip block nor lays the item out again.
void HistoryMessage::initMediaFromDocument(DocumentData *document) {
    if (_media) _media->unregItem(this);
    _media = std::make_unique<HistoryDocument>(document);
    _media->regItem(this);
}

// Replaces the media and lays the item out again; a null message just removes the media. Whether
// the old one was displayed has to be read before the reset, as the skip block is corrected by
// comparing the state before and after.
void HistoryMessage::setMedia(const Xmpp::Message *message, bool notifyResized) {
    bool wasDisplayed = false;
    if (_media) {
        wasDisplayed = _media->isDisplayed();
        _media->unregItem(this);
        _media.reset();
    }
    QString none;
    initMedia(message, none);
    const bool displayed = _media && _media->isDisplayed();
    // Pending text is parsed only once the new media is in place, so setText can already choose by
    // it whether to add the skip block.
    ensureText();
    // Only a change of display state touches the text. Going from no media to a displayed photo
    // drops the block, the reverse puts it back, and replacing one displayed media by another
    // leaves it alone. The text cache is reset because the text's layout has changed.
    if (displayed && !wasDisplayed) {
        _text.removeSkipBlock();
        resetTextCache();
    } else if (wasDisplayed && !displayed) {
        _text.setSkipBlock(skipBlockWidth(), skipBlockHeight());
        resetTextCache();
    }
    initDimensions();
    // Runs after initDimensions, so the animation is told of the resize when the new dimensions
    // are in place.
    if (notifyResized) {
        if (AnimatedGifContent *content = animatedGifContent()) content->itemResized(this, false);
    }
}

// A null message, or an item that has no media yet, also takes the full setMedia path.
void HistoryMessage::updateMedia(const Xmpp::Message *message, bool notifyResized) {
    // A web-page or share card is rebuilt from the message (a preview may have arrived);
    // other media follow the message in place.
    if (message && _media && _media->type() != MediaTypeWebPage &&
        _media->type() != MediaTypeShare) {
        _media->updateFrom(message);
        return;
    }
    setMedia(message, notifyResized);
}

void HistoryMessage::parseArticle() const {
    (void)HistoryLinkPreview::request(peerName(), message());
}

// The state is set before the request, so a second call returns early instead of asking again.
// Text without links leaves the state unset, so it is looked at again on a later call, for
// instance after the text has changed.
void HistoryMessage::parseArticleOnce() {
    if (getParseArticleState() || _media) return;
    ensureText();
    if (!_text.hasLinks()) return;
    setParseArticleState(true);
    parseArticle();
}

void HistoryMessage::setText(const QString &text, const QList<EntityInText> &entities) {
    // Cleared ahead of the early return below, so that an empty text beside a media also counts as
    // parsed and ensureText does not repeat the work. In that case the earlier _text is kept.
    _textPending = false;
    if (_media && text.isEmpty()) return;
    if (_media && _media->isDisplayed()) {
        _text.setMarkedText(st::msgFont, text, entities, itemTextOptions(this));
    } else {
        _text.setMarkedText(st::msgFont, text + skipBlock(), entities, itemTextOptions(this));
    }
    resetTextCache();
}

// Gives the quoted message as one string: a fixed word for most media kinds, a prefix and the
// trimmed title for a share, and the body itself for the rest. A share body that is not valid JSON
// parses to an empty object, which leaves the prefix alone.
QString HistoryMessage::replyPreviewText() const {
    const Xmpp::Message *m = message();
    if (!m) return QString();
    const Xmpp::Attachment attachment = m->attachment();
    switch (attachment.replyMsgType()) {
    case Xmpp::Message::Audio: return lang(lng_msg_reply_content_audio);
    case Xmpp::Message::Image: return lang(lng_msg_reply_content_img);
    case Xmpp::Message::Video: return lang(lng_msg_reply_content_video);
    case Xmpp::Message::File: return lang(lng_msg_reply_content_file);
    case Xmpp::Message::Card: return lang(lng_msg_reply_content_card);
    case Xmpp::Message::Share: {
        const QJsonObject share =
            QJsonDocument::fromJson(attachment.getReplyMsgBody().toUtf8()).object();
        return QString(lang(lng_in_dlg_share_pre)) +
               share.value(QStringLiteral("ov_share_web_title")).toString().trimmed();
    }
    default: return attachment.getReplyMsgBody();
    }
}

// Sets _maxw and _minh along one of three paths: burn-after-reading, media, or text. Burn is
// tested first, so such an item keeps its placeholder size even when it has a media.
void HistoryMessage::initDimensions() {
    const Xmpp::Message *m = message();
    // Text of a non-media message is parsed anew at each layout, not just when pending, so changed
    // content is picked up. A null message gives an empty text.
    if (!m || !m->isMediaMessage()) setTextFromContent(cleanedContent(m));
    if (burn()) {
        _maxw = kBurnInitialWidth;
        const QSize icon = iconSize(App::burnIcon());
        // The huge wrap width keeps the label on one line, so maxWidth is its full length. With an
        // icon 20 wide, a label of 100 and side paddings of 13, the item becomes 20 + 26 + 100 +
        // 26 = 172 wide.
        Text label(0x7FFFFF);
        label.setText(st::mediaFont, lang(lng_message_burn));
        _maxw = icon.width() + st::msgPadding.left() + st::msgPadding.right() + label.maxWidth() +
                2 * st::msgPadding.right();
        // The constructor gives a burn item no media, but setMedia can; it is then held to the
        // placeholder's width.
        if (_media) {
            _media->setMaxWidth(_maxw);
            _media->setW(_maxw);
        }
        _minh = icon.height() + st::msgPadding.top() + 2 * st::msgPadding.bottom();
        if (displayFromName()) _minh += st::msgPadding.top() + st::msgNameFont->height;
    } else if (_media) {
        _media->initDimensions(this);
        _maxw = _media->maxWidth();
        _minh = _media->minHeight();
    } else {
        // The quoted text is laid out only to measure it, so a long quote can widen a short
        // answer. With a text of 200, a quote of 240 and paddings of 10, the width is 240 + 10 for
        // the quote's indent + 20 = 270.
        if (isReply()) {
            QList<EntityInText> entities;
            const QString prepared = prepareTextWithEntities(
                replyPreviewText(), entities, itemTextOptions(history(), nullptr).flags);
            Text reply(0x7FFFFF);
            reply.setMarkedText(st::msgFont, prepared + skipBlock(), entities,
                                itemTextOptions(this));
            _maxw = qMax(_text.maxWidth(), reply.maxWidth()) + st::msgPadding.left();
        } else {
            _maxw = _text.maxWidth();
        }
        _minh = _text.minHeight();
        _maxw += st::msgPadding.left() + st::msgPadding.right();
    }
    fromNameUpdated();
}

// Only ever widens the item, so a shorter name takes effect at the next initDimensions. An item
// with media keeps the width that layout gave it.
void HistoryMessage::fromNameUpdated() {
    if (_media) return;
    int width = st::msgPadding.left() + st::msgPadding.right();
    if (displayFromName()) width += dialogName().maxWidth();
    if (_maxw < width) _maxw = width;
}

QString HistoryMessage::selectedText(uint32 selection) const {
    ensureText();
    // Returned ahead of any text or media, so copying a burn-after-reading message yields just
    // this label and not its content.
    if (burn()) return lang(out() ? lng_in_dlg_burn_sent : lng_in_dlg_burn_recv);
    if (_media && selection == FullItemSel) {
        const QString text = _text.original(0, 0xFFFF, Text::ExpandLinksAll);
        const QString mediaText = _media->inHistoryText();
        if (text.isEmpty()) return mediaText;
        if (mediaText.isEmpty()) return text;
        return text + QLatin1Char(' ') + mediaText;
    }
    // A partial selection packs its start into the upper 16 bits and its end into the lower 16:
    // 0x00050009 means from 5 to 9. FullItemSel is a marker, not a packed range, and so is mapped
    // to the whole text.
    const uint16 from = selection == FullItemSel ? 0 : uint16(selection >> 16);
    const uint16 to = selection == FullItemSel ? 0xFFFF : uint16(selection & 0xFFFF);
    return _text.original(from, to, Text::ExpandLinksAll);
}

// Burn is handled first, so the content stays out of the chat list. A media that returns no text
// of its own falls back to the message text, which is parsed only then.
QString HistoryMessage::inDialogsText() const {
    QString result;
    Xmpp::Peer *chat = with();
    const bool group = chat && chat->isGroup();
    const QString fromName = from() ? from()->displayName() : QString();
    if (burn()) {
        return ::dialogLastText(fromName, lang(lng_in_dlg_burn_sent), lang(lng_in_dlg_burn_recv),
                                out(), group);
    }
    if (_media) result = _media->inDialogsText(fromName, out(), group);
    if (result.isEmpty()) {
        ensureText();
        result = _text.original(0, 0xFFFF, Text::ExpandLinksNone);
    }
    return result;
}

bool HistoryMessage::canForward() const { return _media ? _media->canForward() : true; }

bool HistoryMessage::canStoreToOrvo() const { return _media ? _media->canStoreToOrvo() : true; }

HistoryMedia *HistoryMessage::getMedia(bool inOverview) const {
    Q_UNUSED(inOverview);
    return _media.get();
}

QString HistoryMessage::originalText() const {
    ensureText();
    return _text.isEmpty() ? QString() : _text.original(0, 0xFFFF, Text::ExpandLinksShortened);
}

QList<EntityInText> HistoryMessage::originalEntities() const {
    ensureText();
    return _text.isEmpty() ? QList<EntityInText>() : _text.originalEntities();
}

bool HistoryMessage::textHasLinks() const {
    ensureText();
    return _text.hasLinks();
}

bool HistoryMessage::animating() const { return _media && _media->animating(); }

bool HistoryMessage::uploading() const { return _media && _media->uploading(); }

// How far the marks and the time are shifted right to leave room for the views icon and count. The
// terms are the ones infoWidth adds for views; if they differed, the time would run into the count
// or leave a gap.
int HistoryMessage::timeLeft() const {
    if (_viewsText.isEmpty()) return 0;
    return truncatedSum(double(st::msgDateViewsSpace) + _viewsWidth + st::msgDateCheckSpace +
                        st::msgViewsImg.pxWidth());
}

// The full width of the block that drawInfo lays out leftwards from its right edge: views, marks,
// time, then the receipt mark. Room for the marks is counted whether or not attention() and
// security() hold, so the width does not change with them. A part added to drawInfo needs its
// width added here.
int HistoryMessage::infoWidth() const {
    double width = double(_timeWidth) + st::msgSecurityStatusSize + st::msgDateCheckSpace;
    if (!_viewsText.isEmpty()) {
        width += double(st::msgDateViewsSpace) + _viewsWidth + st::msgDateCheckSpace +
                 st::msgViewsImg.pxWidth();
    }
    // Room for the receipt mark where one can show: the chat with oneself shows none, only
    // the sending mark, which the block's own end holds, and a card's line beside the time
    // (its id) would be cut short by room nothing uses.
    const Xmpp::Peer *chat = history() ? history()->getPeer() : nullptr;
    if (out() && !(chat && chat->isSelf())) {
        width += double(st::msgDateCheckSpace) + st::msgCheckImg.pxWidth();
    }
    width += double(st::msgDateCheckSpace) + st::msgSecurityStatusSize;
    return truncatedSum(width);
}

// Chooses the mark and the label for an outgoing message; an incoming one or a missing message
// gives the default result. The sending state is tested before the chat with oneself, so that chat
// still shows a message on its way and drops the receipt only after success.
HistoryMessage::Receipt HistoryMessage::receipt() const {
    Receipt result;
    const Xmpp::Message *m = message();
    if (!m || !out()) return result;
    if (m->state() != Xmpp::Message::Success) {
        result.kind = ReceiptSending;
        return result;
    }
    const Xmpp::Peer *peer = history() ? history()->getPeer() : nullptr;
    if (peer && peer->isSelf()) return result;
    const Xmpp::Message::ReadStatus read = m->readState();
    // In a group the read states win over the burn type: "not burnt" is reported only while none
    // of the three read states applies. ReceiptNone with a label means text without a mark.
    if (m->chatType() == Xmpp::Message::GroupChat) {
        if (read == Xmpp::Message::groupSomeoneRead) {
            result = {ReceiptSingle, lang(lng_receipts_group_someone_read)};
        } else if (read == Xmpp::Message::groupSomeoneBurnt) {
            result = {ReceiptSingle, lang(lng_receipts_group_someone_burnt)};
        } else if (read == Xmpp::Message::groupAllRead) {
            result = {ReceiptDouble, lang(lng_receipts_group_all_read)};
        } else if (m->burnType() == Xmpp::Message::BurnShould) {
            result = {ReceiptNone, lang(lng_receipts_group_not_burnt)};
        } else {
            result = {ReceiptNone, lang(lng_receipts_group_sent)};
        }
    } else if (read == Xmpp::Message::peerReceived) {
        result = {ReceiptSingle, lang(lng_receipts_single_received)};
    } else if (read == Xmpp::Message::peerRead) {
        result = {ReceiptDouble,
                  lang(m->type() == Xmpp::Message::File ? lng_receipts_single_file_received
                                                        : lng_receipts_single_read)};
    } else {
        result = {ReceiptNone, lang(lng_receipts_single_sent)};
    }
    return result;
}

// Paints the time block, the receipt mark and the receipt label, with right and bottom as the
// edges to start from. It also records where the status icon and the label were drawn, so those
// values are as fresh as the last paint.
void HistoryMessage::drawInfo(Painter &p, int32 right, int32 bottom, bool selected,
                              InfoDisplayType type, bool hovered) const {
    p.setFont(st::msgDateFont);
    const bool overMedia = type == InfoDisplayOnImage;
    if (overMedia) {
        right -= truncatedSum(st::msgDateImgDelta + st::msgDateImgPadding.x());
        bottom -= truncatedSum(st::msgDateImgDelta + st::msgDateImgPadding.y());
        p.setPen(st::msgDateImgColor);
    } else {
        right -= st::msgPadding.right() - st::msgDateDelta.x();
        bottom -= st::msgPadding.bottom() - st::msgDateDelta.y();
        if (selected) {
            p.setPen(out() ? st::msgOutSelectDateColor : st::msgInSelectDateColor);
        } else {
            p.setPen(st::msgInDateColor);
        }
    }
    // Over an image the block appears only under the mouse, while in a bubble it is always drawn.
    // The receipt mark follows the same flag, but the label further down does not, so it stays
    // visible beside an image that is not hovered.
    const bool showBlock = !(overMedia && !hovered);
    if (showBlock) {
        const QSize icon = iconSize(App::securityIcon());
        int x = right - infoWidth();
        const int top = bottom - st::msgDateFont->height;
        if (overMedia) {
            const QPoint pad = st::msgDateImgPadding;
            App::roundRect(p, x - pad.x(), top - pad.y(), infoWidth() + 2 * pad.x(),
                           st::msgDateFont->height + 2 * pad.y(),
                           selected ? st::msgDateImgSelectBg : st::msgDateImgBg,
                           selected ? App::DateImgSelectBgCorners : App::DateImgBgCorners);
        }
        // The views are placed from the block's left edge on their own, so the marks and the time
        // start past the room reserved for them.
        x += timeLeft();
        const int iconTop = bottom - icon.height() - st::msgDateImgPadding.y();
        if (attention()) {
            const QSize attentionSize = iconSize(App::attentionMsgIcon());
            p.drawPixmap(x, iconTop, *App::attentionMsgIcon());
            x += attentionSize.width() + st::msgDateCheckSpace;
        }
        if (security()) p.drawPixmap(x, iconTop, *App::securityIcon());
        // Advanced even when the security icon is not drawn, so the time keeps its place either
        // way. The attention icon, by contrast, moves what follows only when it is shown.
        x += icon.width() + st::msgDateCheckSpace;
        p.drawText(x, top + st::msgDateFont->ascent, _timeText);
        if (!_viewsText.isEmpty()) {
            const style::sprite *viewsIcon = nullptr;
            QPoint pos(right - infoWidth() + st::msgViewsPos.x(),
                       bottom - st::msgViewsImg.pxHeight() + st::msgViewsPos.y());
            // With an empty uuid the count is left out and the sending sprite is shifted right by
            // the count's width, ending up next to the time. Both branches set viewsIcon, which is
            // dereferenced right after them.
            if (!uuid().isEmpty()) {
                if (overMedia) {
                    viewsIcon = &st::msgInvViewsImg;
                } else if (out()) {
                    viewsIcon = selected ? &st::msgSelectOutViewsImg : &st::msgOutViewsImg;
                } else {
                    viewsIcon = selected ? &st::msgSelectViewsImg : &st::msgViewsImg;
                }
                p.drawText(pos.x() + st::msgViewsImg.pxWidth() + st::msgDateCheckSpace,
                           bottom - st::msgDateFont->descent, _viewsText);
            } else {
                pos.rx() += truncatedSum(st::msgDateViewsSpace + _viewsWidth);
                viewsIcon = overMedia
                                ? &st::msgInvSendingViewsImg
                                : (out() ? &st::msgSendingOutViewsImg : &st::msgSendingViewsImg);
            }
            _statusIconRect = QRect(pos, QSize(viewsIcon->pxWidth(), viewsIcon->pxHeight()));
            p.drawSprite(pos, *viewsIcon);
        }
    }
    // Everything from here on concerns receipts, which incoming messages do not have.
    if (!out()) return;

    const QPoint checkPos(right - st::msgCheckImg.pxWidth() + st::msgCheckPos.x(),
                          bottom - st::msgCheckImg.pxHeight() + st::msgCheckPos.y());
    const Receipt shown = receipt();
    const Xmpp::UserSettings &settings = Xmpp::userSettings(Xmpp::userSettingsName());
    const bool showReceipts = settings.showReceiptsLabel;
    if (shown.kind != ReceiptNone && showReceipts && showBlock) {
        const style::sprite *check = nullptr;
        switch (shown.kind) {
        case ReceiptSending: check = overMedia ? &st::msgInvSendingImg : &st::msgSendingImg; break;
        case ReceiptDouble:
            check = overMedia ? &st::msgInvDblCheckImg
                              : (selected ? &st::msgSelectDblCheckImg : &st::msgDblCheckImg);
            break;
        // ReceiptSingle arrives here, as ReceiptNone was excluded by the condition above.
        default:
            check = overMedia ? &st::msgInvCheckImg
                              : (selected ? &st::msgSelectCheckImg : &st::msgCheckImg);
            break;
        }
        // Replaces the rectangle stored for the views icon when both are drawn, so the receipt
        // mark is the one remembered.
        _statusIconRect = QRect(checkPos, QSize(check->pxWidth(), check->pxHeight()));
        p.drawSprite(checkPos, *check);
    }
    if (shown.label.isEmpty() || !showReceipts) return;

    // The label stands left of the bubble: the origin moves there and stays moved, which is
    // why callers save and restore the painter.
    p.translate(-(st::msgReceiptDelta + st::msgReceiptWidth + st::msgReceiptPadding), 0);
    p.setBrush(Qt::NoBrush);
    p.setPen(st::msgReceiptColor);
    p.setFont(st::msgReceiptFont);
    const int h =
        st::msgReceiptFont->height + st::msgReceiptMargin.top() + st::msgReceiptMargin.bottom();
    const int w = App::stringWidthByFont(shown.label, st::msgReceiptFont);
    _receiptLabelWidth = w;
    // The box grows leftwards from a fixed right edge. With msgReceiptWidth 60 and padding 4, a
    // label of 40 spans 20 to 68 and one of 50 spans 10 to 68. Vertically it is centred on the
    // whole item's height.
    App::roundRect(p, st::msgReceiptWidth - w, (height() - h) / 2, w + 2 * st::msgReceiptPadding, h,
                   App::msgServiceBg(), App::ServiceBgCorners);
    p.drawText(st::msgReceiptWidth - w + st::msgReceiptPadding,
               (height() - st::msgReceiptFont->height) / 2 + st::msgReceiptFont->ascent,
               shown.label);
}

// Paints the sender's name on a rounded plate in the top left corner, in the colours of the time
// block over images.
void HistoryMessage::drawName(Painter &p, bool selected, int width) const {
    if (!displayFromName()) return;
    p.setFont(st::msgNameFont);
    p.setPen(st::msgDateImgColor);
    const Text name = dialogName();
    const QPoint pad = st::msgDateImgPadding;
    // Caps a long name so that the plate stays inside the given width. With a width of 200 and a
    // horizontal pad of 8 the name gets at most 168, and the plate runs from 10 to 10 + 168 + 16 =
    // 194.
    const int nameWidth = qMin(name.maxWidth(), width - 4 * pad.x());
    const int nameHeight = name.minHeight();
    App::roundRect(p, 10, 10, nameWidth + 2 * pad.x(), nameHeight + 2 * pad.y(),
                   selected ? st::msgDateImgSelectBg : st::msgDateImgBg,
                   selected ? App::DateImgSelectBgCorners : App::DateImgBgCorners);
    QString shown = name.original(0, 0xFFFF, Text::ExpandLinksShortened);
    Xmpp::Peer *chat = history() ? history()->getPeer() : nullptr;
    // The member's nick replaces the display name only in a group and only for a user; the isUser
    // test is also what makes the cast to User below valid.
    if (chat && chat->isGroup() && from() && from()->isUser()) {
        const QString nick = Xmpp::peerData()->groupMemberNick(chat->name(), from()->name());
        const QString prefix = static_cast<Xmpp::User *>(from())->organizationPrefix();
        // An empty prefix would pass -1 as the index, so such a sender keeps the display name. A
        // prefix of 3 characters passes 2, the index of its last character.
        if (!nick.isEmpty() && !prefix.isEmpty()) {
            shown = App::clipsStringToWidthWithEndIndex(nick, nameWidth, st::msgNameFont,
                                                        prefix.size() - 1);
        }
    }
    p.drawText(10 + pad.x(), 10 + st::msgNameFont->ascent, shown);
}
