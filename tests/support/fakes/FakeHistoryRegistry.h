#pragma once

// The registries of histories and media as a recording fake: "histories.clear",
// "histories.touch <peer>".

#include "app/HistoryRegistry.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class FakeHistoryRegistry : public App::HistoryRegistry {
public:
    explicit FakeHistoryRegistry(CallLog *log) : _log(log) {}

    void clear() override { _log->add(QStringLiteral("histories.clear")); }
    void touchHistory(const QString &peer) override {
        _log->add(QStringLiteral("histories.touch ") + peer);
    }

private:
    CallLog *_log;
};

using ScopedHistoryRegistry = ScopedInstall<App::HistoryRegistry, &App::setHistoryRegistry>;

} // namespace TestSupport
