#include "app/ItemRegistry.h"

#include "app/HistoryRegistry.h"
#include "app/MediaRegistries.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace App {
namespace {

HistoryRegistry *registeredHistories = nullptr;

QHash<QString, HistoryItemsByUuid> peerMsgsData;

QString hoveredItemUuid;
QString pressedItemUuid;
QString hoveredLinkItemUuid;
QString pressedLinkItemUuid;
QString contextItemUuid;
QString mousedItemUuid;

MessageLookup messageLookup;

// The voice clip the player held when the registries were cleared: ours to free once the
// player no longer holds it, never under it.
std::unique_ptr<AudioData> heldClip;
QMetaObject::Connection heldUpdated, heldStopped, heldGone;

void forgetHeldClip() {
    QObject::disconnect(heldUpdated);
    QObject::disconnect(heldStopped);
    QObject::disconnect(heldGone);
    heldClip.reset();
}

AudioData *playersVoiceClip(AudioPlayer *player) {
    if (!player) return nullptr;
    AudioMsgUid current;
    player->currentState(&current, nullptr, nullptr, nullptr, nullptr);
    return current.audio;
}

void releaseHeldClipOnceMovedOn() {
    if (heldClip && playersVoiceClip(audioPlayer()) != heldClip.get()) forgetHeldClip();
}

// Takes over the clip the clearing spared for the player, and frees it when the player moves
// to another clip or goes away.
void holdClipForPlayer(AudioData *clip, AudioPlayer *player) {
    forgetHeldClip();
    heldClip.reset(clip);
    const auto check = [] { releaseHeldClipOnceMovedOn(); };
    heldUpdated = QObject::connect(player, qOverload<const AudioMsgUid &>(&AudioPlayer::updated),
                                   player, check);
    heldStopped = QObject::connect(player, qOverload<const AudioMsgUid &>(&AudioPlayer::stopped),
                                   player, check);
    heldGone = QObject::connect(player, &QObject::destroyed, [] { forgetHeldClip(); });
}

// The six references, in the order the replacement and the detaching visit them.
QString *const references[] = {&hoveredItemUuid,     &pressedItemUuid, &hoveredLinkItemUuid,
                               &pressedLinkItemUuid, &contextItemUuid, &mousedItemUuid};

QStringList sortedKeys(const HistoryItemsByUuid &items) {
    QStringList keys = items.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

HistoryRegistry::~HistoryRegistry() = default;

HistoryRegistry *historyRegistry() { return registeredHistories; }

HistoryRegistry *setHistoryRegistry(HistoryRegistry *registry) {
    return std::exchange(registeredHistories, registry);
}

History *history(const QString &peer) { return historyFromDialog(peer, 0); }

History *historyFromDialog(const QString &peer, int unreadCount) {
    return registeredHistories ? registeredHistories->findOrInsert(peer, unreadCount) : nullptr;
}

History *historyLoaded(const QString &peer) {
    return registeredHistories ? registeredHistories->find(peer) : nullptr;
}

HistoryItemsByUuid *fetchMsgsData(QString peer, bool create) {
    const auto found = peerMsgsData.find(peer);
    if (found != peerMsgsData.end()) return &found.value();
    return create ? &peerMsgsData[peer] : nullptr;
}

const QHash<QString, HistoryItemsByUuid> &allMsgData() { return peerMsgsData; }

HistoryItem *histItemById(QString peer, QString uuid) {
    const auto found = peerMsgsData.constFind(peer);
    return found == peerMsgsData.cend() ? nullptr : found->value(uuid);
}

HistoryItem *histItemById(QString uuid) {
    if (uuid.isEmpty()) return nullptr;
    const Xmpp::Message *message =
        messageLookup ? messageLookup(uuid) : Xmpp::messageData()->message(uuid);
    return message ? histItemById(message->with(), uuid) : nullptr;
}

QVector<HistoryItem *> histItemsByFrom(QString peer, QString from) {
    QVector<HistoryItem *> result;
    const HistoryItemsByUuid *items = fetchMsgsData(peer, false);
    if (!items || !registeredHistories) return result;
    for (const QString &uuid : sortedKeys(*items)) {
        HistoryItem *item = items->value(uuid);
        if (registeredHistories->itemType(item) == 0 &&
            registeredHistories->itemFromName(item) == from) {
            result.append(item);
        }
    }
    return result;
}

void itemReplaced(HistoryItem *old, HistoryItem *now) {
    if (registeredHistories) {
        registeredHistories->itemReplaced(registeredHistories->itemHistory(now), old, now);
    }
    if (MainScreen *content = main()) content->itemReplaced(old, now);
    if (!registeredHistories) return;
    const QString oldUuid = registeredHistories->itemUuid(old);
    const QString nowUuid = registeredHistories->itemUuid(now);
    for (QString *reference : references) {
        if (*reference == oldUuid) *reference = nowUuid;
    }
}

HistoryItem *historyRegItem(QString peer, HistoryItem *item) {
    if (!item || !registeredHistories) return nullptr;
    HistoryItemsByUuid &items = *fetchMsgsData(peer, true);
    const QString uuid = registeredHistories->itemUuid(item);
    HistoryItem *&slot = items[uuid];
    if (!slot) {
        slot = item;
        return nullptr;
    }
    HistoryItem *const present = slot;
    if (present == item) return nullptr;
    if (registeredHistories->itemInBlock(present) || !registeredHistories->itemInBlock(item)) {
        return present;
    }
    // A detached item, ours, gives way to one its history shows.
    itemReplaced(present, item);
    registeredHistories->deleteItem(present);
    // The deleted item's destructor unregisters it, which frees the slot: look it up again.
    fetchMsgsData(peer, true)->insert(uuid, item);
    return nullptr;
}

void historyItemDetached(HistoryItem *item) {
    if (registeredHistories) {
        const QString uuid = registeredHistories->itemUuid(item);
        for (QString *reference : references) {
            if (*reference == uuid) reference->clear();
        }
    }
    // The window's notice of a removed item has nothing to do on this platform.
}

void historyUnregItem(QString peer, HistoryItem *item, bool detach, bool overview) {
    HistoryItemsByUuid *items = fetchMsgsData(peer, false);
    if (!items || !registeredHistories) return;
    const auto found = items->find(registeredHistories->itemUuid(item));
    if (found != items->end() && found.value() == item) items->erase(found);
    if (!detach) return;
    historyItemDetached(item);
    if (MainScreen *content = main(); content && !quiting()) content->itemRemoved(item, overview);
}

void historyClearMsgs() {
    LOG_I(QStringLiteral("historyClearMsgs"));
    QVector<HistoryItem *> detached;
    if (registeredHistories) {
        QStringList peers = peerMsgsData.keys();
        std::sort(peers.begin(), peers.end());
        for (const QString &peer : qAsConst(peers)) {
            const HistoryItemsByUuid &items = peerMsgsData[peer];
            for (const QString &uuid : sortedKeys(items)) {
                HistoryItem *item = items.value(uuid);
                if (!registeredHistories->itemInBlock(item)) detached.append(item);
            }
        }
    }
    peerMsgsData.clear();
    for (HistoryItem *item : qAsConst(detached)) registeredHistories->deleteItem(item);
    contextItemUuid.clear();
    pressedLinkItemUuid.clear();
    hoveredLinkItemUuid.clear();
    pressedItemUuid.clear();
    hoveredItemUuid.clear();
}

void historyClearItems() {
    historyClearMsgs();
    clearUpdatedPeers();
    AudioPlayer *player = audioPlayer();
    if (AudioData *spared = clearMediaRegistries(playersVoiceClip(player))) {
        holdClipForPlayer(spared, player);
    } else {
        releaseHeldClipOnceMovedOn();
    }
    cSetRecentStickers(RecentStickerPack());
    cSetStickersHash(QByteArray());
    cSetStickerSets(StickerSets());
    cSetStickerSetsOrder(QList<uint64>());
    cSetLastStickersUpdate(0);
    clearSharedContactPhones();
    if (TWindow *window = wnd()) window->updateGlobalMenu();
}

QString hoveredItem() { return hoveredItemUuid; }
void hoveredItem(QString uuid) { hoveredItemUuid = std::move(uuid); }
QString pressedItem() { return pressedItemUuid; }
void pressedItem(QString uuid) { pressedItemUuid = std::move(uuid); }
QString hoveredLinkItem() { return hoveredLinkItemUuid; }
void hoveredLinkItem(QString uuid) { hoveredLinkItemUuid = std::move(uuid); }
QString pressedLinkItem() { return pressedLinkItemUuid; }
void pressedLinkItem(QString uuid) { pressedLinkItemUuid = std::move(uuid); }
QString contextItem() { return contextItemUuid; }
void setContextItem(QString uuid) { contextItemUuid = std::move(uuid); }
QString mousedItem() { return mousedItemUuid; }
void mousedItem(QString uuid) { mousedItemUuid = std::move(uuid); }

MessageLookup setMessageLookup(MessageLookup lookup) {
    return std::exchange(messageLookup, std::move(lookup));
}

AudioData *clipHeldForPlayer() { return heldClip.get(); }

} // namespace App
