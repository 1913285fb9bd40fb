#pragma once

// The registry through which the chat views find their objects: the histories of all peers
// (through the history layer's Histories), the history items of every peer by the unique id
// of their message, six references to the items the mouse and the context menu are busy with,
// and the clearing of all of it with the media records at logout and data reload.
//
// An item that sits in a block of its history belongs to that history; a registered item
// without a block belongs to the registry, which deletes it when it clears or replaces it.
// The six references are uuids, never pointers, so a deleted item leaves nothing dangling:
// App::histItemById turns one back into an item or into none.
//
// What the registry reads of histories and items goes through App::historyRegistry()
// (app/HistoryRegistry.h); without one registered there are no histories and items here.
//
// User-interface thread only; no locks.

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

class AudioData;
class History;
class HistoryItem;

namespace Xmpp {
class Message;
}

namespace App {

// The peer's history, made (unread count 0, or the given one) when missing; an existing one
// is returned unchanged. Null without a history layer.
History *history(const QString &peer);
History *historyFromDialog(const QString &peer, int unreadCount);
// The peer's history, or null; nothing is made.
History *historyLoaded(const QString &peer);

// A peer's registered items by message uuid. The order of a hash: the walks that promise an
// order (histItemsByFrom, the clearing) sort by uuid.
typedef QHash<QString, HistoryItem *> HistoryItemsByUuid;
// The peer's item map, or null when it has none and `create` is off (with it, made empty).
HistoryItemsByUuid *fetchMsgsData(QString peer, bool create);

// Every peer's item map, by peer name. The order of a hash.
const QHash<QString, HistoryItemsByUuid> &allMsgData();

// The item registered under the peer and uuid, or null.
HistoryItem *histItemById(QString peer, QString uuid);
// The item of the message with that uuid (its peer is the message's chat), or null. An empty
// uuid gives null at once; otherwise the message registry is asked (it may read the database).
HistoryItem *histItemById(QString uuid);
// The peer's registered message items (type 0) sent by `from`, in uuid order.
QVector<HistoryItem *> histItemsByFrom(QString peer, QString from);

// Everything that pointed at `old` moves to `now`: its history's last message, the main
// content's lists, the six references.
void itemReplaced(HistoryItem *old, HistoryItem *now);
// Registers the item under its peer and uuid. Null when the given item is registered now (or
// was already); otherwise the other item, which stays registered: the caller discards its
// own. A detached registered item gives way to a given one in a block: it is replaced and
// deleted.
HistoryItem *historyRegItem(QString peer, HistoryItem *item);
// Clears every reference to the item (it left its block).
void historyItemDetached(HistoryItem *item);
// Removes the item's registration (only when it is the item registered under its uuid). With
// `detach` the references are cleared and, unless quitting, the main content forgets it (with
// `overview`, the shared-media overview too). A peer without an item map: nothing at all.
void historyUnregItem(QString peer, HistoryItem *item, bool detach, bool overview);
// Deletes the registered detached items and empties the item registry; the moused item
// reference keeps its value, the other five empty.
void historyClearMsgs();
// historyClearMsgs, then the peers to refresh, every media record but plain files (the clip the
// player holds passes to it), the sticker settings, the item maps, the shared contact phones
// and the recent photos; the menu bar is rebuilt.
void historyClearItems();

// The six references, each a message uuid or empty. Getters return copies; setters store
// what they are given.
QString hoveredItem();
void hoveredItem(QString uuid);
QString pressedItem();
void pressedItem(QString uuid);
QString hoveredLinkItem();
void hoveredLinkItem(QString uuid);
QString pressedLinkItem();
void pressedLinkItem(QString uuid);
QString contextItem();
void setContextItem(QString uuid);
QString mousedItem();
void mousedItem(QString uuid);

// How histItemById(uuid) reaches the message registry (Xmpp::messageData()->message unless
// replaced); returns the one replaced.
using MessageLookup = std::function<Xmpp::Message *(const QString &uuid)>;
MessageLookup setMessageLookup(MessageLookup lookup);

// The voice clip the player held at the last clearing, kept alive for it outside the
// registry until the player moves on to another clip or goes; null when none.
AudioData *clipHeldForPlayer();

} // namespace App
