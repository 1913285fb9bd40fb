#include "history/HistoryListContent.h"

#include <utility>

namespace {
HistoryListContent *gContent = nullptr;
} // namespace

HistoryListContent::~HistoryListContent() = default;

HistoryListContent *historyListContent() { return gContent; }

HistoryListContent *setHistoryListContent(HistoryListContent *content) {
    return std::exchange(gContent, content);
}
