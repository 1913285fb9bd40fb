#include "media/audio/audio.h"

#include "core/logs.h"
#include "core/settings.h"
#include "media/audio/AudioCapture.h"
#include "media/audio/AudioOutputDevice.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audioplayertypes.h"
#include "media/audio/wavereader.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QFile>

#include <cstdarg>
#include <memory>
#include <mutex>

static void initAudioResources() {
    // The resources of a static library are registered by hand.
    Q_INIT_RESOURCE(audio);
}

namespace {

constexpr char kNewMsgSound[] = ":/gui/art/newmsg.wav";
constexpr ALCint kStereoSources = 0x1011; // ALC_STEREO_SOURCES
constexpr int kFFmpegDebugLevel = 48;

ALCdevice *audioDevice = nullptr;
ALCcontext *audioContext = nullptr;
ALuint notifySource = 0;
ALuint notifyBuffer = 0;
uint64 notifyLengthMs = 0;
std::unique_ptr<AudioPlayer> player;
std::unique_ptr<AudioCapture> capture;
QString notifySoundPath = QString::fromLatin1(kNewMsgSound);

// FFmpeg writes to standard error unless told otherwise: its errors and warnings go to the
// debug log at their levels, its information at the debug level, and its verbose and debug
// chatter (dozens of lines for every sound it decodes) nowhere.
void ffmpegLogLine(void *context, int level, const char *format, va_list args) {
    if (level > AV_LOG_INFO) return;
    // A line may come in pieces; FFmpeg keeps whether the next piece starts a line.
    thread_local int printPrefix = 1;
    char line[1024];
    va_list copy;
    va_copy(copy, args);
    const int written =
        av_log_format_line2(context, level, format, copy, line, sizeof line, &printPrefix);
    va_end(copy);
    if (written < 0) return;
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty()) return;
    const DebugLogLevel ours = level <= AV_LOG_ERROR     ? DebugLogLevelError
                               : level <= AV_LOG_WARNING ? DebugLogLevelWarning
                                                         : DebugLogLevelDebug;
    LOG_TAG(ours, QStringLiteral("FFmpeg"), text);
}

// Lives until the process ends: the player's threads may still hold it during teardown.
std::mutex *const playerMutex = new std::mutex();

QString alcErrorText(ALCdevice *device, ALCenum code) {
    const ALCchar *text = alcGetString(device, code);
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

AudioPlayer *audioPlayer() { return player.get(); }

AudioCapture *audioCapture() { return capture.get(); }

std::mutex &audioPlayerMutex() { return *playerMutex; }

ALuint audioNotifySource() { return notifySource; }

uint64 audioNotifyLengthMs() { return notifyLengthMs; }

ALCdevice *audioOutputAlcDevice() { return audioDevice; }

QString setAudioNotifySoundPath(const QString &path) {
    QString before = notifySoundPath;
    notifySoundPath = path;
    return before;
}

bool _checkALCError() {
    const ALCenum code = alcGetError(audioDevice);
    if (code == ALC_NO_ERROR) return true;
    LOG_W(
        QStringLiteral("Audio Error: (alc) %1, %2").arg(code).arg(alcErrorText(audioDevice, code)));
    return false;
}

bool _checkCaptureError(ALCdevice *device) {
    const ALCenum code = alcGetError(device);
    if (code == ALC_NO_ERROR) return true;
    LOG_W(
        QStringLiteral("Audio Error: (capture) %1, %2").arg(code).arg(alcErrorText(device, code)));
    return false;
}

bool _checkALError() {
    const ALenum code = alGetError();
    if (code == AL_NO_ERROR) return true;
    const ALchar *text = alGetString(code);
    LOG_W(QStringLiteral("Audio Error: (al) %1, %2")
              .arg(code)
              .arg(text ? QString::fromUtf8(text) : QString()));
    return false;
}

void audioInit() {
    initAudioResources();
    // FFmpeg 5 registers its formats and codecs itself.
    av_log_set_level(kFFmpegDebugLevel);
    av_log_set_callback(&ffmpegLogLine);

    registerAudioPlayerTypes();
    if (!player) {
        if (const AudioPlayerFactory factory = audioPlayerFactory()) {
            std::unique_ptr<AudioPlayer> created = factory();
            // Its worker threads already run and look for the player under this lock.
            std::lock_guard<std::mutex> lock(*playerMutex);
            player = std::move(created);
        }
    }
    if (!capture) {
        capture = std::make_unique<AudioCapture>();
        cSetHasAudioCapture(capture->check());
    }
    const uint64 started = getms(false);
    if (audioDevice) return;

    AudioOutputDevice *output = audioOutputDevice();
    audioDevice = output->open();
    if (!audioDevice) {
        LOG_W(QStringLiteral("Audio Error: default sound device not present."));
        // Nothing could sound: playback is not offered.
        cSetHasAudioPlayer(false);
        return;
    }

    QVector<ALCint> attributes = output->contextAttributes();
    attributes << kStereoSources << 8 << 0;
    audioContext = alcCreateContext(audioDevice, attributes.constData());
    alcMakeContextCurrent(audioContext);
    if (!_checkALCError() || !audioContext) return audioFinish();

    const ALfloat orientation[] = {0.f, 0.f, -1.f, 0.f, 1.f, 0.f};
    alListener3f(AL_POSITION, 0.f, 0.f, 0.f);
    alListener3f(AL_VELOCITY, 0.f, 0.f, 0.f);
    alListenerfv(AL_ORIENTATION, orientation);
    alDistanceModel(AL_NONE);

    alGenSources(1, &notifySource);
    alSourcef(notifySource, AL_PITCH, 1.f);
    alSourcef(notifySource, AL_GAIN, 1.f);
    alSource3f(notifySource, AL_POSITION, 0.f, 0.f, 0.f);
    alSource3f(notifySource, AL_VELOCITY, 0.f, 0.f, 0.f);
    alSourcei(notifySource, AL_LOOPING, AL_FALSE);
    alGenBuffers(1, &notifyBuffer);
    if (!_checkALError()) return audioFinish();

    QFile file(notifySoundPath);
    if (!file.open(QIODevice::ReadOnly)) return audioFinish();
    const std::optional<WaveSound> sound = readWaveSound(file.readAll());
    if (!sound) return audioFinish();

    alBufferData(notifyBuffer, sound->alFormat, sound->pcm.constData(), sound->pcm.size(),
                 sound->sampleRate);
    alSourcei(notifySource, AL_BUFFER, ALint(notifyBuffer));
    notifyLengthMs = sound->lengthMs;
    if (!_checkALError()) return audioFinish();

    output->pause(audioDevice);
    LOG_I(QStringLiteral("Audio init time: %1").arg(getms(false) - started));
    cSetHasAudioPlayer(true);
}

void audioFinish() {
    std::unique_ptr<AudioPlayer> finished;
    {
        // The player's worker threads look for it under this lock: once it is taken away
        // here they leave the playback slots alone while it is torn down.
        std::lock_guard<std::mutex> lock(*playerMutex);
        finished = std::move(player);
    }
    finished.reset();
    capture.reset();

    if (notifySource && alIsSource(notifySource)) alSourceStop(notifySource);
    if (notifyBuffer && alIsBuffer(notifyBuffer)) {
        // A buffer still attached to its source cannot be deleted: detach it first.
        if (notifySource && alIsSource(notifySource)) alSourcei(notifySource, AL_BUFFER, 0);
        alDeleteBuffers(1, &notifyBuffer);
    }
    notifyBuffer = 0;
    if (notifySource && alIsSource(notifySource)) alDeleteSources(1, &notifySource);
    notifySource = 0;
    notifyLengthMs = 0;
    if (audioContext) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(audioContext);
        audioContext = nullptr;
    }
    if (audioDevice) {
        alcCloseDevice(audioDevice);
        audioDevice = nullptr;
    }
    cSetHasAudioPlayer(false);
    cSetHasAudioCapture(false);
}

void audioPlayNotify() {
    AudioPlayer *current = audioPlayer();
    if (!current) return;
    current->resumeDevice();
    if (notifySource) alSourcePlay(notifySource);
    emit current->suppressAll();
    emit current->faderOnTimer();
}
