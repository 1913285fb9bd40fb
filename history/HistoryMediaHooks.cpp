#include "history/HistoryMediaHooks.h"

#include <utility>

namespace {

HistoryMediaHooks *gHooks = nullptr;

} // namespace

HistoryMediaHooks::~HistoryMediaHooks() = default;

HistoryMediaHooks *historyMediaHooks() { return gHooks; }

HistoryMediaHooks *setHistoryMediaHooks(HistoryMediaHooks *hooks) {
    return std::exchange(gHooks, hooks);
}

const TextParseOptions &mediaNameOptions() {
    static const TextParseOptions options = {0, 4096, 1, Qt::LayoutDirectionAuto};
    return options;
}
