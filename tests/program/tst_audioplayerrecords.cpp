// The audio player as the program composes it: the real threaded player reading the real
// media records through the records side the program installs, over OpenAL Soft's loopback
// output, whose mix the test renders. A received voice clip plays from its downloaded file
// (found through the location local storage keeps for it) or from the bytes in memory, the
// new-message ring from its built-in sound, and a song that is not downloaded asks where to
// save it and gets its download started. Fixtures are made at test time by ffmpeg.

#include "app/AudioPlayerRecords.h"
#include "app/structs.h"
#include "audiotestdoubles.h"
#include "core/settings.h"
#include "files/CloudFileManager.h"
#include "files/OrvoCloudFileDownloader.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/AudioPlayerMedia.h"
#include "media/audio/audio.h"
#include "storage/localdb.h"
#include "storage/localstorage.h"
#include "support/FileBytes.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeSaveDialog.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/widgets/filedialog.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <list>
#include <memory>

using namespace AudioDoubles;
using TestSupport::FakeSaveDialog;
using TestSupport::TempWorkingDir;

Q_DECLARE_METATYPE(AudioPlayerState)

namespace {

using ScopedPlayerMedia = TestSupport::ScopedInstall<AudioPlayerMedia, &setAudioPlayerMedia>;

// A voice message as the recorder sends it: AAC in MP4, mono, 48000 Hz; a 440 Hz tone.
QByteArray voiceClip() {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                  "sine=frequency=440:duration=1.5:sample_rate=48000", "-ac", "1", "-c:a", "aac",
                  "-movflags", "frag_keyframe+empty_moov", "-f", "mp4", "pipe:1"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
    return ffmpeg.readAllStandardOutput();
}

} // namespace

class TestAudioPlayerRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<TempWorkingDir> _dir;
    LoopbackOutput _output;
    std::unique_ptr<ScopedOutput> _useOutput;
    App::AudioPlayerRecords _records;
    std::unique_ptr<ScopedPlayerMedia> _useRecords;
    FakeSaveDialog _dialogs;
    QByteArray _clip;
    // The records outlive the player's use of their addresses.
    std::list<AudioData> _voices;
    int _n = 0;

    // Whether the mix carries sound, rendering up to a few seconds of it.
    bool sounds() {
        for (int round = 0; round < 200; ++round) {
            const QVector<qint16> mix = _output.render(2205);
            for (qint16 s : mix) {
                if (qAbs(int(s)) > 1000) return true;
            }
            QTest::qWait(10);
        }
        return false;
    }
    AudioPlayerState voiceState() {
        AudioPlayerState state = AudioPlayerState::Stopped;
        audioPlayer()->currentState(static_cast<AudioMsgUid *>(nullptr), &state, nullptr, nullptr,
                                    nullptr);
        return state;
    }
    // A received voice message whose download landed in `path` (named as downloads name
    // voice files: a digest, no extension), or none when `path` is empty.
    AudioData *receivedVoice(const QString &path) {
        const QString id = QStringLiteral("voice-%1").arg(++_n);
        if (!path.isEmpty()) {
            Local::writeFileLocation(id, FileLocation(StorageFileUnknown, path));
        }
        _voices.emplace_back(id, "key-" + id, 1000, quint64(_clip.size()), false, QString(), 1,
                             QStringLiteral("audio/aac"));
        return &_voices.back();
    }

private slots:
    void initTestCase() {
        _dir = std::make_unique<TempWorkingDir>();
        QVERIFY(Local::DB::initDB(QStringLiteral("u1"), QByteArray(32, 'k')));
        _clip = voiceClip();
        QVERIFY(!_clip.isEmpty());
        _useOutput = std::make_unique<ScopedOutput>(&_output);
        _useRecords = std::make_unique<ScopedPlayerMedia>(&_records);
        audioInit();
        QVERIFY(audioPlayer());
        QVERIFY(cHasAudioPlayer());
        setFileDialogBackend(&_dialogs);
        fileManager()->init();
    }
    void cleanupTestCase() {
        audioFinish();
        fileManager()->deinit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setFileDialogBackend(nullptr);
        _useRecords.reset();
        _useOutput.reset();
        Local::DB::closeDB();
        _dir.reset();
    }
    void cleanup() {
        if (audioPlayer()) {
            audioPlayer()->stop(OverviewVoiceMessages, false);
            audioPlayer()->stop(OverviewFiles, false);
        }
        // Let the fade-outs end (the loopback output moves only as the test renders it), so
        // the next case starts from silence.
        for (int round = 0; round < 500 && !isStoppedState(voiceState()); ++round) {
            _output.render(4410);
            QTest::qWait(10);
        }
        QVERIFY(isStoppedState(voiceState()));
        for (int i = 0; i < 20; ++i) _output.render(4410);
    }

    // A received voice clip plays from its downloaded file, found again through local
    // storage; one whose file is gone plays from its bytes in memory; one with neither stops
    // on an error.
    void voiceMessage_data() {
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("fileGone");
        QTest::addColumn<bool>("bytes");
        QTest::addColumn<bool>("plays");
        QTest::newRow("downloaded file") << true << false << false << true;
        QTest::newRow("file gone, bytes held") << true << true << true << true;
        QTest::newRow("neither") << false << false << false << false;
    }
    void voiceMessage() {
        QFETCH(bool, file);
        QFETCH(bool, fileGone);
        QFETCH(bool, bytes);
        QFETCH(bool, plays);
        const QString path =
            _dir->path() + QStringLiteral("0cc175b9c0f1b6a831c399e269772661%1").arg(_n);
        if (file) QVERIFY(TestSupport::writeFileBytes(path, _clip));
        AudioData *voice = receivedVoice(file ? path : QString());
        QCOMPARE(voice->already(false), file ? path : QString());
        if (bytes) voice->setData(_clip);
        if (fileGone) QVERIFY(QFile::remove(path));

        QSignalSpy stopped(audioPlayer(), qOverload<const AudioMsgUid &>(&AudioPlayer::stopped));
        audioPlayer()->play(AudioMsgUid(voice, voice->id), 0);
        if (plays) {
            QVERIFY(sounds());
            QVERIFY(isActiveState(voiceState()));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
            QCOMPARE(voiceState(), AudioPlayerState::StoppedOnError);
            QVERIFY(!sounds());
        }
        // A file that vanished is forgotten, also by storage.
        if (fileGone) QCOMPARE(voice->already(false), QString());
    }

    // The new-message ring is a voice clip of the built-in sound, played from memory.
    void ring() {
        AudioData *ring = RingAudioData();
        QVERIFY(!ring->data().isEmpty());
        audioPlayer()->play(AudioMsgUid(ring, QStringLiteral("ring")), 0);
        QVERIFY(sounds());
    }

    // A song that is neither downloaded nor in memory: the player opens it as a click does,
    // which asks where to save it and starts its download, then drops the open-when-saved
    // request; the song itself stays stopped.
    void songNotDownloaded() {
        cSetAskDownloadPath(true);
        cSetDialogLastPath(_dir->path());
        const QString target = _dir->path() + QStringLiteral("tune.mp3");
        _dialogs.answer = target;
        DocumentData song(QStringLiteral("song-1"), QStringLiteral("tune.mp3"),
                          QStringLiteral("key-song-1"), 1000, QStringLiteral("audio/mpeg"),
                          ImagePtr(), false, QString(), 1000);
        song.kind = 2;
        song.songInfo = std::make_unique<SongInfo>();

        audioPlayer()->play(SongMsgUid(&song, song.id), 0);
        QCOMPARE(_dialogs.shown.size(), 1);
        QCOMPARE(_dialogs.shown.front().front(), QStringLiteral("Save file"));
        QVERIFY(_dialogs.shown.front().at(1).endsWith(QStringLiteral("tune.mp3")));
        QVERIFY(song.loader);
        QCOMPARE(song.loader->objId(), song.id);
        QCOMPARE(song.openOnSave, 0);
        QVERIFY(song.openOnSaveMsgUid.isEmpty());
        SongMsgUid current;
        AudioPlayerState state = AudioPlayerState::Playing;
        audioPlayer()->currentState(&current, &state, nullptr, nullptr, nullptr);
        QCOMPARE(current, SongMsgUid(&song, song.id));
        QCOMPARE(state, AudioPlayerState::Stopped);

        // A second play while the download runs asks nothing more.
        audioPlayer()->play(SongMsgUid(&song, song.id), 0);
        QCOMPARE(_dialogs.shown.size(), 1);
        song.cancel(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestAudioPlayerRecords)
#include "tst_audioplayerrecords.moc"
