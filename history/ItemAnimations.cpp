#include "history/ItemAnimations.h"

#include "history/History.h"
#include "history/HistoryHost.h"
#include "ui/images/animatedgif.h"

#include <memory>

ItemAnimations *itemAnimations() {
    static ItemAnimations animations;
    return &animations;
}

quint64 ItemAnimations::animate(const HistoryItem *item, quint64 ms) {
    if (_items.isEmpty()) {
        _items.insert(item, ms);
        anim::start(this);
        return 0;
    }
    auto found = _items.find(item);
    if (found == _items.end()) found = _items.insert(item, ms);
    return ms - found.value();
}

bool ItemAnimations::animStep(double ms) {
    Q_UNUSED(ms);
    HistoryHost *host = historyHost();
    for (auto i = _items.begin(); i != _items.end();) {
        if (i.key()->animating()) {
            if (host) host->msgUpdated(i.key()->peerName(), i.key());
            ++i;
        } else {
            i = _items.erase(i);
        }
    }
    return !_items.isEmpty();
}

void ItemAnimations::remove(const HistoryItem *item) { _items.remove(item); }

namespace {

// Made on the first start: items that only go away never make one.
std::unique_ptr<AnimatedGif> gPlayer;

AnimatedGif &animated() {
    if (!gPlayer) gPlayer = std::make_unique<AnimatedGif>();
    return *gPlayer;
}

} // namespace

// Only startGif gives the player an item, and it gives history items.
HistoryItem *gifItem() { return gPlayer ? static_cast<HistoryItem *>(gPlayer->item()) : nullptr; }

AnimatedGif *gifPlayer() { return gPlayer.get(); }

void startGif(HistoryItem *item, const QString &file) {
    if (item && gifItem() == item) {
        stopGif();
        return;
    }
    animated().start(item, file);
}

void stopGif() {
    if (gPlayer) gPlayer->stop(false);
}

void itemReplacedGif(HistoryItem *old, HistoryItem *now) {
    if (old && gifItem() == old) animated().setItem(now);
}

void itemRemovedGif(HistoryItem *item) {
    if (item && gifItem() == item) animated().stop(true);
}

QString HistoryLinkItems::itemPeerName(HistoryItem *item) const {
    return item ? item->peerName() : QString();
}

void HistoryLinkItems::startGif(HistoryItem *item, const QString &path) { ::startGif(item, path); }
