#include "chat/AudioCaptureRecorder.h"

#include "media/audio/AudioCapture.h"

AudioCaptureRecorder::AudioCaptureRecorder(AudioCapture *capture, QObject *parent)
    : ComposerRecorder(parent), _capture(capture) {
    if (!capture) return;
    connect(capture, &AudioCapture::onDone, this, &ComposerRecorder::onDone);
    connect(capture, &AudioCapture::onUpdate, this, &ComposerRecorder::onUpdate);
    connect(capture, &AudioCapture::onError, this, &ComposerRecorder::onError);
}

void AudioCaptureRecorder::start() {
    if (_capture) _capture->start();
}

void AudioCaptureRecorder::stop(bool needResult) {
    if (_capture) _capture->stop(needResult);
}
