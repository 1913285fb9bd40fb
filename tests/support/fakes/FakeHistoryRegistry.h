#pragma once

// The registries of histories and media as a recording fake: "histories.clear",
// "histories.touch <peer>". The items that belong to a history and the counts are the test's
// to set.

#include "app/HistoryRegistry.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

#include <QSet>

namespace TestSupport {

class FakeHistoryRegistry : public App::HistoryRegistry {
public:
    explicit FakeHistoryRegistry(CallLog *log) : _log(log) {}

    QSet<HistoryItem *> inHistory;
    int unread = 0, unreadMutedCount = 0;
    bool ringing = false;

    void clear() override { _log->add(QStringLiteral("histories.clear")); }
    bool itemHasHistory(HistoryItem *item) const override { return inHistory.contains(item); }
    void touchHistory(const QString &peer) override {
        _log->add(QStringLiteral("histories.touch ") + peer);
    }
    int unreadFull() const override { return unread; }
    int unreadMuted() const override { return unreadMutedCount; }
    bool callRinging() const override { return ringing; }

private:
    CallLog *_log;
};

using ScopedHistoryRegistry = ScopedInstall<App::HistoryRegistry, &App::setHistoryRegistry>;

} // namespace TestSupport
