#include "history/HistoryHost.h"

#include <utility>

namespace {
HistoryHost *gHost = nullptr;
} // namespace

HistoryHost::~HistoryHost() = default;

HistoryHost *historyHost() { return gHost; }

HistoryHost *setHistoryHost(HistoryHost *host) { return std::exchange(gHost, host); }
