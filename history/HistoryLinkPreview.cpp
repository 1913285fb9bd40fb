#include "history/HistoryLinkPreview.h"

#include <utility>

namespace {

HistoryLinkPreview *gPreview = nullptr;

} // namespace

HistoryLinkPreview::~HistoryLinkPreview() = default;

HistoryLinkPreview *historyLinkPreview() { return gPreview; }

HistoryLinkPreview *setHistoryLinkPreview(HistoryLinkPreview *preview) {
    return std::exchange(gPreview, preview);
}
