#include "history/HistoryHighlight.h"

#include <utility>

namespace {

HistoryHighlight *gHighlight = nullptr;

} // namespace

HistoryHighlight::~HistoryHighlight() = default;

HistoryHighlight *historyHighlight() { return gHighlight; }

HistoryHighlight *setHistoryHighlight(HistoryHighlight *highlight) {
    return std::exchange(gHighlight, highlight);
}
