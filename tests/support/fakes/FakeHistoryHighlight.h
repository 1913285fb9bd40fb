#pragma once

// The jump highlight (HistoryHighlight) for tests: it runs for one item's uid at a set time and
// counts the calls that end it. Installed with ScopedHistoryHighlight. Header-only; links
// `history`.

#include "history/HistoryHighlight.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class FakeHistoryHighlight : public HistoryHighlight {
public:
    quint64 animActiveTime(const QString &uid) const override { return uid == item ? ms : 0; }
    void stopAnimActive() override { ++stops; }

    QString item;
    quint64 ms = 0;
    int stops = 0;
};

using ScopedHistoryHighlight = ScopedInstall<HistoryHighlight, &setHistoryHighlight>;

} // namespace TestSupport
