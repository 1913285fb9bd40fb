/*
 * Holds two replaceable registrations, the host and the item services, as plain pointers. They
 * differ in the fallback: historyHost() may return null, which callers must check, while
 * historyItemServices() falls back to an object that forwards to the process's audio player and
 * file manager.
 */
#include "history/HistoryHost.h"

#include "files/CloudFileManager.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"

#include <utility>

namespace {

HistoryHost *gHost = nullptr;
HistoryItemServices *gServices = nullptr;

// The process's audio player and cloud file manager.
class ProcessItemServices : public HistoryItemServices {
public:
    // Without a player it returns before writing, so both outputs keep the caller's values;
    // otherwise both pointers must be valid.
    bool currentVoiceClip(QString *uid, int *state) override {
        AudioPlayer *player = audioPlayer();
        if (!player) return false;
        AudioMsgUid clip;
        AudioPlayerState current = AudioPlayerState::Stopped;
        // The player takes its own lock.
        player->currentState(&clip, &current, nullptr, nullptr, nullptr);
        *uid = clip.msgUuid;
        *state = int(current);
        return true;
    }
    void stopPlayer(int overviewKind) override {
        if (AudioPlayer *player = audioPlayer()) {
            player->stop(MediaOverviewType(overviewKind), true);
        }
    }
    void cancelTransfer(const QString &uid, const QString &sourceKey) override {
        fileManager()->cancel(CloudFileKey(uid, sourceKey));
    }
};

} // namespace

HistoryHost::~HistoryHost() = default;

HistoryHost *historyHost() { return gHost; }

HistoryHost *setHistoryHost(HistoryHost *host) { return std::exchange(gHost, host); }

HistoryItemServices::~HistoryItemServices() = default;

HistoryItemServices *historyItemServices() {
    // Built on the first call and kept until the process exits, so the fallback pointer stays
    // valid while other services come and go.
    static ProcessItemServices process;
    return gServices ? gServices : &process;
}

HistoryItemServices *setHistoryItemServices(HistoryItemServices *services) {
    return std::exchange(gServices, services);
}
