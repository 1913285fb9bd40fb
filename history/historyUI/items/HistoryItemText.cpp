/*
 * Lays out a message's text, paints it, and answers the mouse and the menu from what the last
 * paint left behind. setContent parses the string into _text; updateHeight then settles the
 * bubble's width before its height, because the text wraps inside that width. paint records
 * _textRect, which the hit tests and menu entries check first, so before a paint they find no
 * text. mouseShape stores the link under the cursor in _hoveredLink, and a later click or menu
 * acts on that link.
 */
#include "history/historyUI/items/HistoryItemText.h"

#include "history/HistoryListContent.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/text/textsending.h"
#include "ui/widgets/mediaservices.h"
#include "ui/widgets/popupmenu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

HistoryItemText::HistoryItemText(QString key, QObject *parent)
    : HistoryItemMessageBase(std::move(key), parent), _text(st::msgMinWidth) {
    _maxBubbleWidth = int(st::msgMaxWidth);
    _minBubbleWidth = int(st::msgMinWidth);
}

void HistoryItemText::setContent(QString content) {
    _content = std::move(content);
    _text = Text(st::msgMinWidth);
    updateInfoWidth();
    QList<EntityInText> entities;
    // The entities refer to positions in _content, so the same string must be handed to
    // setMarkedText along with them.
    prepareTextWithEntities(_content, entities, _historyTextOptions.flags);
    _text.setMarkedText(st::msgFont, _content, entities, _historyTextOptions);
    // Room on the last line for the time and the marks.
    _text.setSkipBlock(skipBlockWidth(), skipBlockHeight());
}

// Starts again from the time's width, so repeated calls do not add up. Each flag that is set then
// adds one gap and the width of its mark.
void HistoryItemText::updateInfoWidth() {
    _infoWidth = _timeWidth + st::msgDateDelta.x();
    if (_out) _infoWidth += st::msgDateCheckSpace + st::msgCheckImg.pxWidth();
    if (_isSecurity) _infoWidth += st::msgDateCheckSpace + st::msgSecurityStatusSize;
    if (_isAttention) _infoWidth += st::msgDateCheckSpace + st::msgAttentionStatusSize;
}

void HistoryItemText::updateBubbleWidth() {
    int available = _width - st::msgMargin.left() - st::msgMargin.right();
    // Incoming group messages give up room for the sender's photo, outgoing ones for the receipt
    // beside the bubble.
    if (Xmpp::Peer::checkNameIsGroup(_with) && !_out) {
        available -= st::msgPhotoSize + st::msgPhotoSkip;
    }
    if (_out) available -= st::msgReceiptDelta + st::msgReceiptWidth + st::msgReceiptPadding;
    int textWidth = _maxBubbleWidth;
    // The text's natural width counts only in a row with more room than the maximum. With a
    // maximum of 400, paddings of 10 and 10, and no wider name or reply, a text 150 wide gets a
    // bubble of 170 when 600 is available; when 300 is available it gets the full 300.
    if (available > _maxBubbleWidth) textWidth = _text.maxWidth();
    int width = qMax(qMax(nameMaxWidth(), replyMaxWidth()), textWidth) + st::msgPadding.left() +
                st::msgPadding.right();
    width = qBound(_minBubbleWidth, width, _maxBubbleWidth);
    // The available room is applied last and so beats the minimum: a minimum of 100 with 60
    // available gives 60, and a negative room gives 0.
    _bubbleSize.setWidth(qMax(0, qMin(width, available)));
}

void HistoryItemText::updateContentWidth() {
    _contentWidth = _bubbleSize.width() - st::msgPadding.left() - st::msgPadding.right();
}

void HistoryItemText::updateBubbleHeight() {
    // Takes off the same side paddings as paint does. The two must stay alike, or the text would
    // wrap differently from the height counted here. The floor of 1 keeps a bubble of zero width
    // from asking for a negative text width.
    const int w = qMax(1, _bubbleSize.width() - st::msgPadding.left() - st::msgPadding.right());
    _bubbleSize.setHeight(nameHeightByWidth(w) + replyHeightByWidth(w) + _text.countHeight(w) +
                          st::msgPadding.top() + st::msgPadding.bottom());
}

void HistoryItemText::updateHeight() {
    updateBubbleWidth();
    updateContentWidth();
    updateBubbleHeight();
    setHeight(st::msgMargin.top() + _bubbleSize.height() + st::msgMargin.bottom());
}

// An incoming group message shows a name only if the peer registry returns a peer for its sender;
// the avatar follows the same rule.
bool HistoryItemText::needDisplayName() {
    return !_out && Xmpp::Peer::checkNameIsGroup(_with) && Xmpp::peerData()->peer(_sender);
}

bool HistoryItemText::needDisplayAvatar() { return needDisplayName(); }

void HistoryItemText::paint(QPainter *painter, const PaintOption &option) {
    QRect rect;
    paintBubbleFrame(painter, option, &rect);
    // Both calls get the rectangle by pointer, and the text starts at the y they leave in it, so
    // they must run before the text is drawn.
    paintName(painter, &rect);
    paintReply(painter, &rect);
    painter->setPen(st::msgColor->pen);
    painter->setFont(st::msgFont->qfont);
    const int w = qMax(1, rect.width() - st::msgPadding.left() - st::msgPadding.right());
    const int x = rect.x() + st::msgPadding.left();
    _text.draw(*painter, x, rect.y(), w, Qt::AlignLeft, 0, -1, _selStart, _selEnd);
    _textRect = QRect(x, rect.y(), w, _text.countHeight(w));
    finishBubbleFrame(painter, option);
}

bool HistoryItemText::mouseShape(QPoint pos, Qt::CursorShape &shape) {
    if (HistoryItemMessageBase::mouseShape(pos, shape)) return true;
    // Cleared before the hit test, so moving off the text ends the hover even though _hoveredLink
    // keeps its old value.
    setTextlnkOver(TextLinkPtr());
    if (!_textRect.isValid() || !_textRect.contains(pos)) return false;
    bool inText = false;
    const QPoint local = pos - _textRect.topLeft();
    _text.getState(_hoveredLink, inText, local.x(), local.y(), _textRect.width());
    if (_hoveredLink) {
        shape = Qt::PointingHandCursor;
        setTextlnkOver(_hoveredLink);
    } else {
        // inText is not consulted: a point inside _textRect without a link gets the text cursor,
        // even in the blank end of a short line.
        shape = Qt::IBeamCursor;
    }
    return true;
}

// _hoveredLink can outlive the hover, so it counts only while it is also the link the application
// holds as hovered.
bool HistoryItemText::hoveredLinkIsOver() const {
    return _hoveredLink && _hoveredLink == textlnkOver();
}

bool HistoryItemText::mouseClick(QPoint pos) {
    if (HistoryItemMessageBase::mouseClick(pos)) return true;
    // The link comes from the last mouseShape, not from pos, so the cursor's move has to be
    // handled before the click.
    if (hoveredLinkIsOver()) {
        _hoveredLink->onClick(Qt::LeftButton);
        return true;
    }
    return false;
}

bool HistoryItemText::mouseTextSymbol(QPoint pos, unsigned short &symbol, bool &after, bool &upon) {
    // On a miss the output arguments are left as the caller set them.
    if (!_textRect.isValid() || !_textRect.contains(pos)) return false;
    uint16 s = 0;
    const QPoint local = pos - _textRect.topLeft();
    _text.getSymbol(s, after, upon, local.x(), local.y(), _textRect.width());
    symbol = s;
    return true;
}

void HistoryItemText::setUpseletedIndex(unsigned short start, unsigned short end) {
    _selStart = start;
    _selEnd = end;
}

QString HistoryItemText::selectedText() const {
    // The end index is exclusive: 2 and 5 select symbols 2, 3 and 4. An equal or reversed pair
    // yields an empty string.
    if (_selStart >= _selEnd) return QString();
    return _text.original(_selStart, _selEnd, Text::ExpandLinksNone);
}

PopupMenu *HistoryItemText::contextPopMenu(ShowContextOption &option) {
    return contextMenuFor(option);
}

namespace {

enum class AttentionLinkKind { Web, Email, Mention, Hashtag, Other };

// Sorts a link by the name its type() reports. A null link or an unlisted type becomes Other, for
// which the menu offers no link entry.
AttentionLinkKind attentionLinkKind(const TextLinkPtr &link) {
    if (!link) return AttentionLinkKind::Other;
    const QLatin1String type = link->type();
    if (type == QLatin1String("TextLink")) return AttentionLinkKind::Web;
    if (type == QLatin1String("EmailLink")) return AttentionLinkKind::Email;
    if (type == QLatin1String("MentionLink")) return AttentionLinkKind::Mention;
    if (type == QLatin1String("HashtagLink")) return AttentionLinkKind::Hashtag;
    return AttentionLinkKind::Other;
}

} // namespace

void HistoryItemText::addOpenContextUrlActionImpl(PopupMenu *menu, ShowContextOption &option) {
    if (!_textRect.isValid() || !_textRect.contains(option.pos) || !hoveredLinkIsOver()) return;
    QString text;
    switch (attentionLinkKind(_hoveredLink)) {
    case AttentionLinkKind::Web: text = lang(lng_context_open_link); break;
    case AttentionLinkKind::Email: text = lang(lng_context_open_email); break;
    case AttentionLinkKind::Mention: text = lang(lng_context_open_mention); break;
    case AttentionLinkKind::Hashtag: text = lang(lng_context_open_hashtag); break;
    case AttentionLinkKind::Other: return;
    }
    // The list takes the hovered link as its context link first.
    if (HistoryListContent *content = historyListContent()) {
        content->raiseContextRelay(SIGNAL(updateContextLink()));
    }
    addRelayEntry(menu, text, SIGNAL(openContextUrl(bool)));
}

// Adds at most one copy entry, trying the selection under the cursor first, then the hovered link,
// then the whole message.
void HistoryItemText::addCopyContextActionImpl(PopupMenu *menu, ShowContextOption &option) {
    if (!_textRect.isValid() || !_textRect.contains(option.pos)) return;
    if (_selStart < _selEnd) {
        unsigned short symbol = 0;
        bool after = false, upon = false;
        // Only a click on the selection itself offers it: with the range 2 to 5, symbol 4
        // qualifies, while symbol 5 falls through to the link or the message.
        if (mouseTextSymbol(option.pos, symbol, after, upon) && symbol >= _selStart &&
            symbol < _selEnd) {
            // The chat list's own selection is another one: the panel copies its own range.
            auto *action = new QAction(lang(lng_context_copy_selected), menu);
            // Captured by value when the menu is built, so changing the selection while the menu
            // is open does not alter what is copied.
            const QString selected = selectedText();
            connect(action, &QAction::triggered, action,
                    [selected] { QGuiApplication::clipboard()->setText(selected); });
            menu->addAction(action);
            return;
        }
    }
    if (hoveredLinkIsOver()) {
        QString text;
        switch (attentionLinkKind(_hoveredLink)) {
        case AttentionLinkKind::Web: text = lang(lng_context_copy_link); break;
        case AttentionLinkKind::Email: text = lang(lng_context_copy_email); break;
        case AttentionLinkKind::Mention: text = lang(lng_context_copy_mention); break;
        case AttentionLinkKind::Hashtag: text = lang(lng_context_copy_hashtag); break;
        // Returns without falling back to the entry that copies the whole message.
        case AttentionLinkKind::Other: return;
        }
        if (HistoryListContent *content = historyListContent()) {
            content->raiseContextRelay(SIGNAL(updateContextLink()));
        }
        addRelayEntry(menu, text, SIGNAL(copyContextUrl(bool)));
        return;
    }
    addRelayEntry(menu, lang(lng_context_copy_text), SIGNAL(copyContextText(bool)));
}
