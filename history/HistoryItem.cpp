#include "history/HistoryItem.h"

#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/textcommands.h"
#include "history/History.h"
#include "history/HistoryHost.h"
#include "history/HistoryInnerBase.h"
#include "history/ItemAnimations.h"
#include "lang/lang.h"
#include "media/audio/audioplayertypes.h"
#include "session/message/Attachment.h"
#include "session/message/ClientIdentity.h"
#include "session/message/Message.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <QUuid>

#include <cmath>

#include <utility>

namespace {

HistoryItemFactory *gFactory = nullptr;

// A fresh client id; a random UUID of our own while no identity is installed, so two service
// items never share the empty key.
QString freshUuid() {
    const QString uid = Xmpp::clientMsgUniqueId();
    return uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : uid;
}

} // namespace

HistoryItem::HistoryItem(History *history, HistoryBlock *block, Xmpp::Message *message)
    : _message(message), _history(history), _block(block) {
    if (message) {
        _from = Xmpp::peerData()->peer(message->src());
        _uuid = message->uniqueId();
        setDate(QDateTime::fromMSecsSinceEpoch(qint64(message->timestamp().toULongLong())));
    }
}

HistoryItem::HistoryItem(History *history, HistoryBlock *block, const QString &messageUid,
                         const QDateTime &date, const QString &fromName)
    : _history(history), _block(block) {
    if (!fromName.isEmpty()) _from = Xmpp::peerData()->user(fromName);
    if (!messageUid.isEmpty()) _message = Xmpp::messageData()->message(messageUid);
    _uuid = _message ? _message->uniqueId() : freshUuid();
    setDate(date);
}

HistoryItem::~HistoryItem() {
    // The message lists keep raw pointers to pressed, range-end and selected items.
    historyListsItemRemoved(this);
    itemAnimations()->remove(this);
    // The player must not keep playing into a freed item.
    itemRemovedGif(this);
    if (_block) leaveBlockQuietly();
    if (_history) {
        // Only the registered item of its uuid unregisters: a duplicate that lost to it must
        // not clear the references, which name the survivor by the same uuid.
        const QString peer = _history->peerName();
        if (App::histItemById(peer, _uuid) == this) App::historyUnregItem(peer, this, true, true);
        if (_history->_lastMsg == this) _history->setLastMsgItem(nullptr);
        if (_history->_showFrom == this) _history->_showFrom = nullptr;
        if (_history->_unreadBar == this) _history->_unreadBar = nullptr;
        if (_history->_textCachedFor == this) _history->_textCachedFor = nullptr;
    }
}

bool HistoryItem::hasPoint(int x, int y) const {
    Q_UNUSED(x);
    Q_UNUSED(y);
    return false;
}

void HistoryItem::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y) const {
    Q_UNUSED(x);
    Q_UNUSED(y);
    link.clear();
    state = HistoryDefaultCursorState;
}

void HistoryItem::getSymbol(uint16 &symbol, bool &afterSymbol, bool &upon, int x, int y) const {
    upon = hasPoint(x, y);
    symbol = upon ? 0xFFFF : 0;
    afterSymbol = false;
}

uint32 HistoryItem::adjustSelection(uint16 from, uint16 to, TextSelectType type) const {
    Q_UNUSED(type);
    return (uint32(from) << 16) | uint32(to);
}

void HistoryItem::updateMedia(const Xmpp::Message *message, bool detached) {
    Q_UNUSED(message);
    Q_UNUSED(detached);
}

// A kind that says nothing of itself still leaves a mark in a copied selection and in the chat
// list, so that it is seen that something stood there.
QString HistoryItem::selectedText(uint32 selection) const {
    Q_UNUSED(selection);
    return QStringLiteral("[-]");
}

QString HistoryItem::inDialogsText() const { return QStringLiteral("-"); }

// A group's message shows its sender by the nickname in that group; any other message by the
// sender's display name. Only message items name a sender.
Text HistoryItem::dialogName() const {
    Text name(0x7FFFFF);
    if (type() != HistoryItemMessage || !_message) return name;
    Xmpp::Peer *chat = with();
    if (chat && chat->isGroup()) {
        if (_from) {
            name.setText(st::msgNameFont,
                         Xmpp::peerData()->groupMemberNick(chat->name(), _from->name()),
                         _defaultOptions);
        }
    } else if (_from) {
        name.setText(st::msgNameFont, _from->displayName(), _defaultOptions);
    }
    return name;
}

void HistoryItem::drawInfo(Painter &p, int32 right, int32 bottom, bool selected,
                           InfoDisplayType type, bool over) const {
    Q_UNUSED(p);
    Q_UNUSED(right);
    Q_UNUSED(bottom);
    Q_UNUSED(selected);
    Q_UNUSED(type);
    Q_UNUSED(over);
}

void HistoryItem::drawName(Painter &p, bool selected, int width) const {
    Q_UNUSED(p);
    Q_UNUSED(selected);
    Q_UNUSED(width);
}

void HistoryItem::drawReply(Painter &p, const HistoryItem *item, int x, int y, int width) const {
    Q_UNUSED(p);
    Q_UNUSED(item);
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(width);
}

void HistoryItem::setViewsCount(int count) { Q_UNUSED(count); }

QString HistoryItem::notificationHeader() const { return QString(); }

HistoryMedia *HistoryItem::getMedia(bool inOverview) const {
    Q_UNUSED(inOverview);
    return nullptr;
}

void HistoryItem::setText(const QString &text, const QList<EntityInText> &entities) {
    Q_UNUSED(text);
    Q_UNUSED(entities);
}

QString HistoryItem::originalText() const { return QString(); }

QList<EntityInText> HistoryItem::originalEntities() const { return {}; }

QString HistoryItem::timeText() const { return QString(); }

QString HistoryItem::viewsText() const { return QString(); }

bool HistoryItem::pointInTime(int32 right, int32 bottom, int32 x, int32 y,
                              InfoDisplayType type) const {
    Q_UNUSED(right);
    Q_UNUSED(bottom);
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(type);
    return false;
}

QString HistoryItem::peerName() const { return _history ? _history->peerName() : QString(); }

Xmpp::Peer *HistoryItem::with() const {
    return _message ? Xmpp::peerData()->peer(_message->with()) : nullptr;
}

bool HistoryItem::isReply() const { return _message && _message->getReplyState(); }

bool HistoryItem::security() const { return _message && _message->security(); }

bool HistoryItem::burn() const {
    return _message && _message->burnType() == Xmpp::Message::BurnShould;
}

bool HistoryItem::attention() const { return _message && _message->attention(); }

void HistoryItem::markMediaRead() {
    if (!_message || !_message->canUpdateReadState(Xmpp::Message::Read)) return;
    if (!_message->mediaIsRead()) Xmpp::messageData()->updateMsgToRead(_message);
}

bool HistoryItem::isMediaUnread() const { return !out() && _message && !_message->mediaIsRead(); }

bool HistoryItem::displayFromName() const {
    if (out()) return false;
    Xmpp::Peer *chat = _history ? _history->getPeer() : nullptr;
    return chat && chat->isGroup();
}

bool HistoryItem::notifyByFrom() const {
    Xmpp::Peer *chat = with();
    return chat && chat->pushState();
}

bool HistoryItem::isOrvoCloud() const { return _from && _from->isSelf(); }

int HistoryItem::skipBlockWidth() const {
    const double width = double(st::msgDateSpace) + infoWidth() - st::msgDateDelta.x();
    return int(std::trunc(width));
}

// The info line stands msgDateDelta.y below the text's bottom and reaches above it by what
// stands highest in it: the time, the security and attention icons (drawn at the security
// icon's height above its padding; room is kept for them as the info width keeps it, whether
// shown or not, since a message may be marked for attention later) and an outgoing message's
// check. A skip block that has to go to a line of its own then makes that line tall enough
// for all of them, so that none of them covers the text's last line.
int HistoryItem::skipBlockHeight() const {
    int reach = st::msgDateFont->height;
    if (const QPixmap *icon = App::securityIcon()) {
        const int height = cRetina() ? icon->height() / 2 : icon->height();
        if (height > 0) reach = qMax(reach, height + st::msgDateImgPadding.y());
    }
    if (out()) reach = qMax(reach, st::msgCheckImg.pxHeight() - st::msgCheckPos.y());
    return qMax(0, reach - st::msgDateDelta.y());
}

// The command takes 16-bit sizes: a size outside them is held at the nearest end.
QString HistoryItem::skipBlock() const {
    return textcmdSkipBlock(ushort(qBound(0, skipBlockWidth(), 0xFFFF)),
                            ushort(qBound(0, skipBlockHeight(), 0xFFFF)));
}

void HistoryItem::setDate(const QDateTime &date) {
    _date = date;
    _timeStamp = date.toMSecsSinceEpoch();
}

void HistoryItem::detach() {
    History *history = _history;
    if (history && history->_unreadBar == this) history->_unreadBar = nullptr;
    if (HistoryBlock *block = _block) {
        // The block may be deleted by the removal: it is not touched again here.
        block->removeItem(this);
        detachFast();
        App::historyItemDetached(this);
    } else if (history && history->_showFrom == this) {
        history->_showFrom = nullptr;
    }
    // An unread bar never stays with nothing after it. Destroying it last: nothing of the
    // list is used after it is freed.
    if (history && history->_unreadBar && !history->_blocks.isEmpty()) {
        const QVector<HistoryItem *> &last = history->_blocks.last()->items;
        if (!last.isEmpty() && last.last() == history->_unreadBar) history->_unreadBar->destroy();
    }
}

void HistoryItem::leaveBlockQuietly() {
    HistoryBlock *block = std::exchange(_block, nullptr);
    const int index = block->items.indexOf(this);
    if (index >= 0) {
        const int dh = height();
        block->items.remove(index);
        for (int i = index; i < block->items.size(); ++i) {
            block->items[i]->setY(block->items[i]->y() - dh);
        }
        block->height -= dh;
        if (History *history = block->history()) {
            if (block->items.isEmpty()) {
                history->removeBlock(block); // deletes it
            } else {
                history->blockResized(block, dh);
            }
        }
    }
    App::historyItemDetached(this);
}

void HistoryItem::destroy() {
    History *history = _history;
    const bool wasAtBottom = history && history->loadedAtBottom();
    detach();
    HistoryItemServices *services = historyItemServices();
    QString clip;
    int state = 0;
    if (!_uuid.isEmpty() && services->currentVoiceClip(&clip, &state) && clip == _uuid &&
        !(state & kAudioPlayerStoppedMask) && state != int(AudioPlayerState::Finishing)) {
        services->stopPlayer(OverviewVoiceMessages);
        services->stopPlayer(OverviewFiles);
    }
    if (HistoryHost *host = historyHost()) host->removePartMsgByID(_uuid);
    if (history && history->_lastMsg == this) history->fixLastMessage(wasAtBottom);
    HistoryMedia *media = getMedia(false);
    if (media && _message) {
        const QString key = _message->attachment().sourceKey();
        if (!key.isEmpty()) services->cancelTransfer(_message->uniqueId(), key);
    }
    if (history) {
        const MediaOverviewType kind = History::overviewKindOf(this);
        if (kind != OverviewCount) history->eraseFromOverview(kind, _uuid);
    }
    if (history && hasTextLinks()) history->eraseFromOverview(OverviewLinks, _uuid);
    delete this;
}

HistoryUnreadBar::HistoryUnreadBar(History *history, HistoryBlock *block, int count,
                                   const QDateTime &date)
    : HistoryItem(history, block, QString(), date, QString()) {
    setCount(count);
    initDimensions();
}

QString HistoryUnreadBar::selectedText(uint32 selection) const {
    Q_UNUSED(selection);
    return QString();
}

void HistoryUnreadBar::drawInDialog(Painter &p, const QRect &rect, bool active,
                                    const HistoryItem *&cacheFor, Text &cache) const {
    Q_UNUSED(p);
    Q_UNUSED(rect);
    Q_UNUSED(active);
    Q_UNUSED(cacheFor);
    Q_UNUSED(cache);
}

QString HistoryUnreadBar::notificationText() const { return QString(); }

void HistoryUnreadBar::setCount(int count) {
    if (!count) _frozen = true;
    if (_frozen) return;
    _text = lng_unread_bar(lt_count, count);
}

bool HistoryItem::out() const { return _message && _message->dir() == Xmpp::Message::Send; }

bool HistoryItem::unread() const {
    if (type() == HistoryItemMessage && _history && _timeStamp < _history->getBoxReadBefore()) {
        return false;
    }
    return !_message || _message->readState() == Xmpp::Message::Unread;
}

QString dialogLastText(const QString &name, const QString &sentText, const QString &recvText,
                       bool out, bool group) {
    if (out) return sentText;
    if (!group || name.isEmpty()) return recvText;
    return name + QLatin1Char(' ') + recvText;
}

QString dialogContentText(const QString &name, const QString &text, bool out, bool group) {
    if (name.isEmpty()) return text;
    return dialogLastText(name + QLatin1Char(':'), text, text, out, group);
}

QString HistoryMedia::dialogLastText(const QString &name, const QString &sentText,
                                     const QString &recvText, bool out, bool group) const {
    return ::dialogLastText(name, sentText, recvText, out, group);
}

int HistoryMedia::countHeight(const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    Q_UNUSED(width);
    return height();
}

int HistoryMedia::resize(int width, const HistoryItem *parent) {
    Q_UNUSED(parent);
    _width = qMin(width, maxWidth());
    return height();
}

void HistoryMedia::regItem(HistoryItem *item) { Q_UNUSED(item); }

void HistoryMedia::unregItem(HistoryItem *item) { Q_UNUSED(item); }

void HistoryMedia::updateFrom(const Xmpp::Message *message) { Q_UNUSED(message); }

ImagePtr HistoryMedia::replyPreview() { return ImagePtr(); }

QString HistoryMedia::getCaption() const { return QString(); }

const MediaSaveButtonWidths &mediaSaveButtonWidths() {
    static MediaSaveButtonWidths widths;
    if (!widths.openWith) {
        const style::Font &font = st::mediaSaveButton.font;
        widths.download = font->width(lang(lng_media_download));
        widths.openWith = font->width(lang(lng_media_open_with));
        widths.cancel = font->width(lang(lng_media_cancel));
        if (st::mediaSaveButton.width > 0) {
            widths.button = st::mediaSaveButton.width;
        } else {
            const int widest = qMax(widths.download, qMax(widths.openWith, widths.cancel));
            widths.button = widest - st::mediaSaveButton.width;
        }
    }
    return widths;
}

namespace {

// The item after (block, index) in the list, walking into the next blocks; null at the end.
HistoryItem *itemAfter(const QList<HistoryBlock *> &blocks, int b, int i) {
    for (;;) {
        const QVector<HistoryItem *> &items = blocks[b]->items;
        if (i + 1 < items.size()) return items[i + 1];
        if (++b >= blocks.size()) return nullptr;
        i = -1;
    }
}

// Where the item stands in the list: block and index, or -1s.
void locate(const QList<HistoryBlock *> &blocks, const HistoryItem *item, int *b, int *i) {
    for (*b = 0; *b < blocks.size(); ++*b) {
        *i = blocks[*b]->items.indexOf(const_cast<HistoryItem *>(item));
        if (*i >= 0) return;
    }
    *b = *i = -1;
}

} // namespace

void HistoryBlock::removeItem(HistoryItem *item) {
    History *history = _history;
    int i = items.indexOf(item);
    if (history->_showFrom == item) history->getNextShowFrom(this, i);
    if (i < 0) return;
    const int b = history->_blocks.indexOf(this);
    QDateTime firstDay;
    bool rebuildFirst = false;
    if (b >= 0 && item->type() != HistoryItemDate) {
        HistoryItem *next = itemAfter(history->_blocks, b, i);
        if (next && next == history->_unreadBar) {
            int nb = 0, ni = 0;
            locate(history->_blocks, next, &nb, &ni);
            next = nb >= 0 ? itemAfter(history->_blocks, nb, ni) : nullptr;
        }
        if (!next || next->type() == HistoryItemDate) {
            // The item was the last of its day.
            HistoryItem *prev = i > 0 ? items[i - 1] : nullptr;
            if (prev && prev == history->_unreadBar) prev = i > 1 ? items[i - 2] : nullptr;
            if (prev) {
                if (prev->type() == HistoryItemDate) prev->destroy();
            } else if (b > 0) {
                HistoryBlock *before = history->_blocks[b - 1];
                const bool firstIsDate =
                    before->items.size() == 1 && before->items[0]->type() == HistoryItemDate;
                if (before->items.isEmpty() || (b == 1 && !firstIsDate)) {
                    LOG_W(QStringLiteral("App Error: Found bad history, with no first date "
                                         "block: %1")
                              .arg(history->_blocks[0]->items.size()));
                } else if (before->items.last()->type() == HistoryItemDate) {
                    before->items.last()->destroy();
                    if (b == 1 && next) {
                        firstDay = next->date();
                        rebuildFirst = true;
                        next->destroy();
                    }
                }
            }
            // The destroyed separators (and a bar after them) moved the item.
            i = items.indexOf(item);
        }
    }
    const int height = item->height();
    items.remove(i);
    if (item->message() && !item->out() && item->unread() && history->_unreadCount &&
        history->_peer) {
        history->_peer->decreaseUnreadNumber();
        history->setUnreadCount(int(history->_peer->unreadNumber()), true);
    }
    if (item->type() == HistoryItemUnreadBar && history->_unreadBar == item) {
        history->_unreadBar = nullptr;
    }
    if (rebuildFirst) history->createInitialDateBlock(firstDay);
    if (items.isEmpty()) {
        history->removeBlock(this); // deletes this block
        return;
    }
    for (int k = i; k < items.size(); ++k) items[k]->setY(items[k]->y() - height);
    this->height -= height;
    history->blockResized(this, height);
}

void HistoryBlock::clear(bool leaveItems) {
    const QVector<HistoryItem *> list = std::exchange(items, {});
    for (HistoryItem *item : list) {
        item->detachFast();
        if (!leaveItems) delete item;
    }
}

int HistoryBlock::geomResize(int width, int *ytransform, HistoryItem *resizedItem) {
    int total = 0;
    bool transformed = !ytransform;
    for (HistoryItem *item : qAsConst(items)) {
        const int oldTop = item->y(), oldHeight = item->height();
        const bool inside =
            !transformed && *ytransform >= oldTop && *ytransform < oldTop + oldHeight;
        if (inside) *ytransform -= oldTop;
        item->setY(total);
        total += (resizedItem && resizedItem != item) ? oldHeight : item->resize(width);
        if (inside) {
            *ytransform += item->y();
            transformed = true;
        }
    }
    height = total;
    return height;
}

HistoryItemFactory::~HistoryItemFactory() = default;

HistoryItemFactory *historyItemFactory() { return gFactory; }

HistoryItemFactory *setHistoryItemFactory(HistoryItemFactory *factory) {
    return std::exchange(gFactory, factory);
}

HistoryItem *regItem(const QString &peerName, HistoryItem *item, bool returnExisting) {
    if (peerName.isEmpty() || !item) return nullptr;
    if (HistoryItem *kept = App::historyRegItem(peerName, item)) {
        if (kept != item) {
            // The loser is not registered: its destructor leaves the survivor alone.
            delete item;
            return returnExisting ? kept : nullptr;
        }
    }
    item->initDimensions();
    return item;
}

HistoryItem *createDayServiceMsg(History *history, HistoryBlock *block, const QDateTime &date) {
    HistoryItemFactory *factory = historyItemFactory();
    if (!factory || !history) return nullptr;
    return regItem(history->peerName(), factory->createDate(history, block, date), false);
}
