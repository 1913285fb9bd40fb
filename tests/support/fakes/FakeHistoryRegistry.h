#pragma once

// The registries of histories and media as a recording fake: "histories.clear",
// "histories.touch <peer>". The items that belong to a history are the test's to list.

#include "app/HistoryRegistry.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

#include <QSet>

namespace TestSupport {

class FakeHistoryRegistry : public App::HistoryRegistry {
public:
    explicit FakeHistoryRegistry(CallLog *log) : _log(log) {}

    QSet<HistoryItem *> inHistory;

    void clear() override { _log->add(QStringLiteral("histories.clear")); }
    bool itemHasHistory(HistoryItem *item) const override { return inHistory.contains(item); }
    void touchHistory(const QString &peer) override {
        _log->add(QStringLiteral("histories.touch ") + peer);
    }

private:
    CallLog *_log;
};

using ScopedHistoryRegistry = ScopedInstall<App::HistoryRegistry, &App::setHistoryRegistry>;

} // namespace TestSupport
