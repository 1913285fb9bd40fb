#pragma once

// The voice recorder's worker: lives on the recorder's thread, polls the capture device
// every 50 ms, shapes and encodes the sound and muxes it into an MP4 file in memory.

#include "media/audio/AudioCaptureDevice.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

class QThread;
struct AudioCapturePrivate;

class AudioCaptureInner : public QObject {
    Q_OBJECT

public:
    AudioCaptureInner(QThread *thread, AudioCaptureDeviceFactory deviceFactory);
    ~AudioCaptureInner() override;

signals:
    void error();
    void update(qint16 level, qint32 samples);
    void done(QByteArray data, qint32 samples);

public slots:
    void onInit();
    void onStart();
    void onStop(bool needResult);
    void onTimeout();

private:
    // Takes what the device holds; false when the recording was stopped by an error.
    bool poll();
    // Encodes `bytes` of the capture buffer from `offset`; false (logged) on a failure.
    bool writeFrame(int offset, int bytes);
    // Sends one frame (null: the end) to the encoder and writes what comes out.
    bool encode(struct AVFrame *frame);
    void failStart();
    void stopWithError();
    void release();

    AudioCaptureDeviceFactory _deviceFactory;
    std::unique_ptr<AudioCaptureDevice> _device;
    std::unique_ptr<AudioCapturePrivate> d;
    QTimer _timer;
    QByteArray _captured;
};
