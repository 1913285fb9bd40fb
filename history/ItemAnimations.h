#pragma once

// The repaint ticker of items that animate (photos while they load) and the history's one
// animated-picture player with the hooks that keep it on the item it plays for.
//
// User-interface thread only.

#include "app/LinkTargets.h"
#include "ui/animation/animation.h"

#include <QMap>
#include <QString>

class AnimatedGif;
class HistoryItem;

class ItemAnimations : public Animated {
public:
    // Milliseconds since the item was entered; the first item entered starts the ticker.
    quint64 animate(const HistoryItem *item, quint64 ms);
    // Repaints the items that still animate; the others leave. The ticker stops once none is
    // left.
    bool animStep(double ms) override;
    void remove(const HistoryItem *item);
    bool contains(const HistoryItem *item) const { return _items.contains(item); }

private:
    QMap<const HistoryItem *, quint64> _items;
};

// The process-wide ticker.
ItemAnimations *itemAnimations();

// Plays the file in the item, or stops when it plays there already.
void startGif(HistoryItem *item, const QString &file);
// Stops the player; its item lays itself out again.
void stopGif();
// The player plays for `now` when it played for `old`.
void itemReplacedGif(HistoryItem *old, HistoryItem *now);
// The item goes away: the player stops without touching it.
void itemRemovedGif(HistoryItem *item);
// The item the player plays for, or null.
HistoryItem *gifItem();
// The player, or null before the first start.
AnimatedGif *gifPlayer();

// What the message and media links ask of items: the peer of an item's history, and playing
// an animated file inline. The program registers it with App::setLinkItems.
class HistoryLinkItems : public App::LinkItems {
public:
    QString itemPeerName(HistoryItem *item) const override;
    void startGif(HistoryItem *item, const QString &path) override;
};
