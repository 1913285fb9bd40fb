/*
 * Forwards start and stop to a looked-up recorder and relays its signals as its own. start() looks
 * the recorder up and moves the connections if it changed; stop() uses the one remembered.
 */
#include "chat/AudioCaptureRecorder.h"

#include "media/audio/AudioCapture.h"
#include "media/audio/audio.h"

AudioCaptureRecorder::AudioCaptureRecorder(Lookup lookup, QObject *parent)
    : ComposerRecorder(parent), _lookup(lookup ? std::move(lookup) : Lookup(&audioCapture)) {}

AudioCapture *AudioCaptureRecorder::follow() {
    AudioCapture *capture = _lookup();
    // The QPointer becomes null when its recorder is destroyed, so a new one at the same address
    // is still connected.
    if (capture == _capture.data() && capture) return capture;
    // Without this, reports of a replaced recorder that is still alive would keep coming through.
    disconnect(_done);
    disconnect(_update);
    disconnect(_error);
    _capture = capture;
    if (!capture) return nullptr;
    _done = connect(capture, &AudioCapture::onDone, this, &ComposerRecorder::onDone);
    _update = connect(capture, &AudioCapture::onUpdate, this, &ComposerRecorder::onUpdate);
    _error = connect(capture, &AudioCapture::onError, this, &ComposerRecorder::onError);
    return capture;
}

void AudioCaptureRecorder::start() {
    if (AudioCapture *capture = follow()) {
        capture->start();
    } else {
        emit onError();
    }
}

void AudioCaptureRecorder::stop(bool needResult) {
    // A stop goes to the recorder that was started: a new one knows nothing of the recording.
    if (_capture) _capture->stop(needResult);
}
