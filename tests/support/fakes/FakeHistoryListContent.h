#pragma once

// Records what the message list asks of the main content: "dlgUpdatedByUid <peer> <uid>" and
// "finishForwarding <peer> <flag> <asAttention>"; messages wait to be forwarded while
// `forwarding` is set. Install with ScopedHistoryListContent.

#include "history/History.h"
#include "history/HistoryListContent.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class FakeHistoryListContent : public HistoryListContent {
public:
    explicit FakeHistoryListContent(CallLog *log) : _log(log) {}
    void dlgUpdatedByUid(History *history, const QString &uid) override {
        _log->add(QStringLiteral("dlgUpdatedByUid %1 %2")
                      .arg(history ? history->peerName() : QString(), uid));
    }
    bool hasForwardingItems() const override { return forwarding; }
    void finishForwarding(History *history, bool flag, bool asAttention) override {
        _log->add(QStringLiteral("finishForwarding %1 %2 %3")
                      .arg(history ? history->peerName() : QString())
                      .arg(flag)
                      .arg(asAttention));
    }
    bool forwarding = false;

private:
    CallLog *_log;
};

using ScopedHistoryListContent = ScopedInstall<HistoryListContent, &setHistoryListContent>;

} // namespace TestSupport
