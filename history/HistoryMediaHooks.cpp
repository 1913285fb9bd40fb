/*
 * Answers the media kinds' animation questions from the history's own ticker and player unless
 * another provider is registered.
 */
#include "history/HistoryMediaHooks.h"

#include "history/HistoryTexts.h"
#include "history/ItemAnimations.h"

#include <utility>

namespace {

HistoryMediaHooks *gHooks = nullptr;

class OwnHooks : public HistoryMediaHooks {
public:
    quint64 animate(const HistoryItem *item, quint64 ms) override {
        return itemAnimations()->animate(item, ms);
    }
    AnimatedGif *gifFor(const HistoryItem *item) override {
        // The player is given out only for the item it belongs to; the first test keeps a null
        // item from matching a null gifItem().
        return item && gifItem() == item ? gifPlayer() : nullptr;
    }
};

} // namespace

HistoryMediaHooks::~HistoryMediaHooks() = default;

HistoryMediaHooks *historyMediaHooks() {
    static OwnHooks own;
    return gHooks ? gHooks : &own;
}

HistoryMediaHooks *setHistoryMediaHooks(HistoryMediaHooks *hooks) {
    return std::exchange(gHooks, hooks);
}

const TextParseOptions &mediaNameOptions() { return _textNameOptions; }
