/*
 * Holds the one registered host through which the message list reaches the layers above; replacing
 * it deletes nothing.
 */
#include "history/HistoryListHost.h"

namespace {
HistoryListHost *gHost = nullptr;
} // namespace

HistoryListHost::~HistoryListHost() = default;

HistoryListHost *historyListHost() { return gHost; }

HistoryListHost *setHistoryListHost(HistoryListHost *host) {
    HistoryListHost *old = gHost;
    gHost = host;
    return old;
}
