#pragma once

// The voice recorder: records 16-bit mono sound at 48000 Hz, reports its loudness while
// recording, shapes the start and the end (silence, fade-in, fade-out) and hands over an
// MP4 file with one AAC stream. Capture and encoding run on the recorder's own thread; the
// results reach listeners on the thread that owns the recorder.

#include "media/audio/AudioCaptureDevice.h"

#include <QObject>
#include <QPointer>
#include <QThread>

class AudioCaptureInner;

class AudioCapture : public QObject {
    Q_OBJECT

public:
    explicit AudioCapture(AudioCaptureDeviceFactory deviceFactory = &openAlCaptureDevice);
    ~AudioCapture() override;

    // Starts recording on the worker; a recording must be stopped before the next start.
    void start();
    // Ends the recording; with needResult, onDone follows.
    void stop(bool needResult);
    // Whether a capture device opens with the recorder's parameters.
    bool check();

signals:
    void captureOnStart();
    void captureOnStop(bool needResult);

    void onDone(QByteArray data, qint32 samples);
    void onUpdate(qint16 level, qint32 samples);
    void onError();
    void updateCapture();

private:
    AudioCaptureDeviceFactory _deviceFactory;
    QThread _thread;
    QPointer<AudioCaptureInner> _inner;
};
