/*
 * Builds the fixtures that tests of message media run against, so that a test can lay out and draw
 * one media element without a real chat or sound device. Hosted ties the main pieces together: it
 * makes a stored message, wraps it in a MediaItem, hands over the media and lays it out, after
 * which layout and drawing calls go through the item to the media. Hooks and VoicePlayer answer
 * queries from public fields, so a test sets those fields before the code under test reads them.
 * The free functions at the end produce picture files and media records.
 */
#pragma once

// The media kinds' test bench: a message item that hosts one media element (its time block a
// marked rectangle), the item animations and animated-picture player as the test sets them, a
// recording audio player, pictures made with ImageMagick, and records made by hand.

#include "app/structs.h"
#include "history/HistoryItem.h"
#include "history/HistoryMediaHooks.h"
#include "media/audio/AudioOutputDevice.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/message/Message.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/images/animatedgif.h"
#include "ui/widgets/twidget.h"

#include <QDir>
#include <QProcess>
#include <QVector>

#include <memory>

namespace MediaBench {

// The colour of the time block the item draws over its media.
inline QColor infoColor() { return QColor(1, 2, 3); }
constexpr int kInfoWidth = 30;
constexpr int kInfoHeight = 10;

// Layout and drawing dereference `media` without a check, so it has to be set before
// initDimensions(), resize() or draw() is called.
class MediaItem : public HistoryItem {
public:
    explicit MediaItem(Xmpp::Message *message, History *history = nullptr)
        : HistoryItem(history, nullptr, message) {}

    void initDimensions() override {
        media->initDimensions(this);
        _maxw = media->maxWidth();
        _minh = media->minHeight();
        _height = media->height();
    }
    // The media decides the height for the given width; it is kept in _height as well as returned,
    // so both agree after a resize.
    int resize(int width) override {
        _height = media->resize(width, this);
        return _height;
    }
    // Any nonzero selection reaches the media as plain "selected"; partial ranges are not told
    // apart.
    void draw(Painter &p, uint32 selection) const override { media->draw(p, this, selection != 0); }
    int type() const override { return HistoryItemMessage; }
    void drawInDialog(Painter &, const QRect &, bool, const HistoryItem *&, Text &) const override {
    }
    QString notificationText() const override { return QString(); }
    int infoWidth() const override { return info; }
    void drawInfo(Painter &p, int32 right, int32 bottom, bool, InfoDisplayType,
                  bool) const override {
        p.fillRect(right - info, bottom - kInfoHeight - 4, info, kInfoHeight, infoColor());
    }
    // Has to cover the same pixels as drawInfo(). With right 200, bottom 100 and info 30, both
    // cover x 170 to 199 and y 86 to 95; the right and lower edges are exclusive.
    bool pointInTime(int32 right, int32 bottom, int32 x, int32 y, InfoDisplayType) const override {
        return x >= right - info && x < right && y >= bottom - kInfoHeight - 4 && y < bottom - 4;
    }

    std::unique_ptr<HistoryMedia> media;
    // A test may change this; infoWidth(), drawInfo() and pointInTime() all read it, so the
    // reported, painted and clickable widths move together.
    int info = kInfoWidth; // the width of the info line: a real message's time and marks
};

// A stored message of that direction, unread.
inline std::unique_ptr<Xmpp::Message> message(const QString &uid, bool out) {
    auto made = std::make_unique<Xmpp::Message>(uid);
    made->setWith(QStringLiteral("peer"));
    made->setDir(out ? Xmpp::Message::Send : Xmpp::Message::Recv);
    made->setReadState(Xmpp::Message::Unread);
    return made;
}

// An item of its own message hosting the media, laid out at `width`.
struct Hosted {
    // Declared before `item`, which is built from its raw pointer: members are destroyed in
    // reverse order, so the item goes before its message.
    std::unique_ptr<Xmpp::Message> stored;
    std::unique_ptr<MediaItem> item;

    Hosted(const QString &uid, bool out, std::unique_ptr<HistoryMedia> media, int width = 600)
        : stored(message(uid, out)), item(std::make_unique<MediaItem>(stored.get())) {
        // The media must be in place before the two layout calls below, which go straight to it.
        item->media = std::move(media);
        item->initDimensions();
        item->resize(width);
    }
    // The item keeps ownership; the pointer is for looking only.
    HistoryMedia *media() const { return item->media.get(); }
};

class Hooks : public HistoryMediaHooks {
public:
    // Notes each asking item in order, repeats included, and returns the fixed `elapsed` whatever
    // `ms` is, so the animation phase does not depend on the clock.
    quint64 animate(const HistoryItem *item, quint64 ms) override {
        asked.append(item);
        Q_UNUSED(ms);
        return elapsed;
    }
    AnimatedGif *gifFor(const HistoryItem *item) override {
        // Only the one item chosen in gifItem gets the player; others get null, as does everyone
        // while `gif` is unset.
        return (gif && item == gifItem) ? gif : nullptr;
    }

    quint64 elapsed = 0;
    QVector<const HistoryItem *> asked;
    AnimatedGif *gif = nullptr;
    const HistoryItem *gifItem = nullptr;
};
using ScopedHooks = TestSupport::ScopedInstall<HistoryMediaHooks, &setHistoryMediaHooks>;

// The player's voice and song slots as the test sets them.
class VoicePlayer : public AudioPlayer {
public:
    // Playback commands change nothing here: the reported state moves only when a test assigns the
    // fields below.
    void play(const AudioMsgUid &, qint64) override {}
    void play(const SongMsgUid &, qint64) override {}
    void pauseresume(MediaOverviewType, bool) override {}
    void stop(MediaOverviewType, bool) override {}
    void currentState(AudioMsgUid *uid, AudioPlayerState *state, qint64 *position, qint64 *duration,
                      int *frequency) override {
        // Counts queries of the voice slot only; the song overload leaves `reads` alone.
        ++reads;
        // Each output is optional, so a caller may pass null for what it does not need.
        if (uid) *uid = voice;
        if (state) *state = voiceState;
        if (position) *position = voicePosition;
        if (duration) *duration = voiceDuration;
        if (frequency) *frequency = voiceFrequency;
    }
    void currentState(SongMsgUid *uid, AudioPlayerState *state, qint64 *position, qint64 *duration,
                      int *frequency) override {
        if (uid) *uid = song;
        if (state) *state = songState;
        if (position) *position = songPosition;
        if (duration) *duration = songDuration;
        if (frequency) *frequency = songFrequency;
    }
    void clearStoppedAtStart(const AudioMsgUid &) override {}
    void clearStoppedAtStart(const SongMsgUid &) override {}
    void resumeDevice() override {}

    AudioMsgUid voice;
    AudioPlayerState voiceState = AudioPlayerState::Stopped;
    qint64 voicePosition = 0, voiceDuration = 0;
    int voiceFrequency = 0;
    int reads = 0;
    SongMsgUid song;
    AudioPlayerState songState = AudioPlayerState::Stopped;
    qint64 songPosition = 0, songDuration = 0;
    int songFrequency = 0;
};

class NoOutput : public AudioOutputDevice {
public:
    // Null is also what OpenAL returns when a device cannot be opened, so callers see a machine
    // without sound.
    ALCdevice *open() override { return nullptr; }
};

// A picture file made by ImageMagick: `size` like "160x90", a colour name, and for an
// animation more colours as its frames.
inline bool magick(const QString &path, const QString &size, const QStringList &colours) {
    QStringList args;
    // ImageMagick applies a setting to the images that follow it, so the delay precedes the
    // frames. Colours red and blue at 160x90 give "-delay 10 -size 160x90 xc:red xc:blue -loop 0
    // path": two frames a tenth of a second each, repeating endlessly.
    if (colours.size() > 1) args << QStringLiteral("-delay") << QStringLiteral("10");
    args << QStringLiteral("-size") << size;
    for (const QString &colour : colours) args << QStringLiteral("xc:") + colour;
    if (colours.size() > 1) args << QStringLiteral("-loop") << QStringLiteral("0");
    args << path;
    QProcess convert;
    convert.start(QStringLiteral("convert"), args);
    // False too when the program cannot be started or runs past 30 seconds; the exit code is read
    // only once it has finished.
    return convert.waitForFinished(30000) && convert.exitCode() == 0;
}

// The key derives from the id ("a" gives "key-a"), as in newVideo() and newAudio(), so records
// sharing an id share a key across kinds.
inline DocumentData *newDocument(const QString &id, const QString &name, int32 size,
                                 const ImagePtr &thumb = ImagePtr()) {
    return new DocumentData(id, name, QStringLiteral("key-") + id, 1000,
                            QStringLiteral("application/pdf"), thumb, false, QString(), size);
}

inline VideoData *newVideo(const QString &id, int32 size, const ImagePtr &thumb = ImagePtr()) {
    return new VideoData(id, QStringLiteral("key-") + id, 1000, 15, 160, 90, thumb, false,
                         QString(), size);
}

// The size comes before the duration here, and the constructor takes it right after the 1000
// rather than last as for the other two kinds.
inline AudioData *newAudio(const QString &id, uint64 size, int32 duration) {
    return new AudioData(id, QStringLiteral("key-") + id, 1000, size, false, QString(), duration,
                         QStringLiteral("audio/aac"));
}

} // namespace MediaBench
