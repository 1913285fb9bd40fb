#pragma once

// The highlight of a message the chat was opened at, as the signed-in content's chat screen
// runs it; without the signed-in content no message is highlighted.
//
// User-interface thread only.

#include "history/HistoryHighlight.h"

class ContentHistoryHighlight : public HistoryHighlight {
public:
    quint64 animActiveTime(const QString &uid) const override;
    void stopAnimActive() override;
};
