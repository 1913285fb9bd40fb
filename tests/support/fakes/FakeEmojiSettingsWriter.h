#pragma once

// The emoji panel's settings writes, recorded: each write keeps the recent emoji list and the
// chosen skin tones as they stood at that moment. Installed with Chat::setEmojiSettingsWriter.

#include "chat/EmojiPanInner.h"
#include "core/settings.h"
#include "support/fakes/ScopedInstall.h"

#include <QList>

namespace TestSupport {

class FakeEmojiSettingsWriter : public EmojiSettingsWriter {
public:
    struct Write {
        RecentEmojiPack recent;
        EmojiColorVariants variants;
    };

    void writeUserSettings() override { writes.append({cGetRecentEmojis(), cEmojiVariants()}); }

    QList<Write> writes;
};

using ScopedEmojiSettingsWriter = ScopedInstall<EmojiSettingsWriter, &Chat::setEmojiSettingsWriter>;

} // namespace TestSupport
