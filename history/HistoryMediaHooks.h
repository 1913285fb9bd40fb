#pragma once

// What the media kinds ask of the history's item animations and of its animated-picture
// player: the time since an item's loading animation started (and that it goes on), and the
// player when it plays for an item. The history's own ticker and player answer unless a test
// registers another provider.
//
// User-interface thread only.

#include "ui/text/TextParseOptions.h"

#include <QtGlobal>

class AnimatedGif;
class HistoryItem;

class HistoryMediaHooks {
public:
    virtual ~HistoryMediaHooks();

    // Enters the item (at `ms` when new) and returns the milliseconds since it entered.
    virtual quint64 animate(const HistoryItem *item, quint64 ms) = 0;
    // The player while it plays for the item, else null.
    virtual AnimatedGif *gifFor(const HistoryItem *item) = 0;
};

// The registered provider, else the history's own (never null). Not owned; the setter returns
// the one it replaces (null when the history's own was in use).
HistoryMediaHooks *historyMediaHooks();
HistoryMediaHooks *setHistoryMediaHooks(HistoryMediaHooks *hooks);

// The parse options of a sender's name: plain text, one line.
const TextParseOptions &mediaNameOptions();
