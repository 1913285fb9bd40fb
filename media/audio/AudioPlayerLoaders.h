#pragma once

// Turns the media of the current slots into OpenAL buffers, on the player's loader thread.
// For each kind it keeps at most one open decoder, for the clip current in that kind, and
// reads raw PCM from it in batches of at least 1 MiB; each batch becomes one buffer queued
// on the slot's source, three buffers per source in rotation. The fader asks for the next
// batch when less than 240000 samples remain queued ahead of the position.
//
// Decoding runs without any lock; the slot is looked up again under the player's lock after
// every packet, because the user interface may change the current clip at any moment.

#include "media/audio/AudioPlayerLoader.h"
#include "media/audio/ThreadedAudioPlayer.h"

#include <QObject>

#include <functional>
#include <memory>

class QThread;

// Creates the decoder of a clip; the process uses FFMpegLoader.
using AudioDecoderFactory = std::function<std::unique_ptr<AudioPlayerLoader>(
    const QString &filePath, const QByteArray &bytes)>;
// Installs `factory` (an empty one: FFMpegLoader) and returns the one it replaces.
AudioDecoderFactory setAudioDecoderFactory(AudioDecoderFactory factory);

class AudioPlayerLoaders : public QObject {
    Q_OBJECT

public:
    enum SetupError {
        SetupFailed = 0,      // no decoder could be set up
        SetupNotCurrent = 1,  // the request is not for the current, loading slot
        SetupFullyLoaded = 2, // the media is queued to its end already
        SetupStarted = 3,     // a decoder was opened for this request
    };

    static constexpr int kBatchBytes = 1048576;
    static constexpr int kHeaderBytes = 8;

    AudioPlayerLoaders(QThread *thread, ThreadedAudioPlayer *player);
    ~AudioPlayerLoaders() override;

    // On the loader thread, for tests and diagnostics: whether a decoder of the kind is open.
    bool hasDecoder(MediaOverviewType type) const;

signals:
    void error(const AudioMsgUid &uid);
    void error(const SongMsgUid &uid);
    void needToCheck();

public slots:
    void onInit();
    void onStart(const AudioMsgUid &uid, qint64 position);
    void onStart(const SongMsgUid &uid, qint64 position);
    void onLoad(const AudioMsgUid &uid);
    void onLoad(const SongMsgUid &uid);
    void onCancel(const AudioMsgUid &uid);
    void onCancel(const SongMsgUid &uid);

private:
    template <typename Uid>
    struct Decoding {
        Uid current;
        std::unique_ptr<AudioPlayerLoader> loader;
    };

    Decoding<AudioMsgUid> &decodingOf(const AudioMsgUid &) { return _audio; }
    Decoding<SongMsgUid> &decodingOf(const SongMsgUid &) { return _song; }

    template <typename Uid>
    void start(const Uid &uid, qint64 position);
    template <typename Uid>
    void cancel(const Uid &uid);
    template <typename Uid>
    void loadData(const Uid &uid, qint64 position);
    // With the player's lock held.
    template <typename Uid>
    AudioPlayerLoader *setupLoader(const Uid &uid, SetupError &error, qint64 position);
    template <typename Uid>
    ThreadedAudioPlayer::Msg *checkLoader();
    template <typename Uid>
    void clear();
    template <typename Uid>
    void emitError();

    ThreadedAudioPlayer *_player;
    Decoding<AudioMsgUid> _audio;
    Decoding<SongMsgUid> _song;
};
