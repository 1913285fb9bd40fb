/*
 * Turns calls on the owner's thread into queued signals to a worker object on a private thread,
 * started in the constructor and joined in the destructor, and relays the worker's result, level
 * and error back the same way.
 */
#include "media/audio/AudioCapture.h"

#include "media/audio/AudioCaptureInner.h"
#include "media/audio/audio.h"

AudioCapture::AudioCapture(AudioCaptureDeviceFactory deviceFactory)
    : _deviceFactory(std::move(deviceFactory)) {
    qRegisterMetaType<qint16>("qint16");
    qRegisterMetaType<qint32>("qint32");
    _inner = new AudioCaptureInner(&_thread, _deviceFactory);
    connect(this, &AudioCapture::captureOnStart, _inner, &AudioCaptureInner::onStart);
    connect(this, &AudioCapture::captureOnStop, _inner, &AudioCaptureInner::onStop);
    connect(_inner, &AudioCaptureInner::done, this, &AudioCapture::onDone);
    connect(_inner, &AudioCaptureInner::update, this, &AudioCapture::onUpdate);
    connect(_inner, &AudioCaptureInner::error, this, &AudioCapture::onError);
    connect(&_thread, &QThread::started, _inner, &AudioCaptureInner::onInit);
    connect(&_thread, &QThread::finished, _inner, &QObject::deleteLater);
    _thread.start(QThread::InheritPriority);
}

AudioCapture::~AudioCapture() {
    _thread.quit();
    // A QThread must not be destroyed while it runs, so this waits out the slot in progress.
    _thread.wait();
    // The thread deletes the worker as it finishes; one that never ran is deleted here.
    delete _inner.data();
}

void AudioCapture::start() { emit captureOnStart(); }

void AudioCapture::stop(bool needResult) { emit captureOnStop(needResult); }

// Runs on the calling thread with a device of its own, which is opened and closed but not started.
bool AudioCapture::check() {
    if (!_deviceFactory) return false;
    std::unique_ptr<AudioCaptureDevice> device = _deviceFactory();
    const QByteArray name = device->defaultName();
    if (name.isEmpty()) return false;
    if (!device->open(name)) return false;
    device->close();
    return _checkALCError();
}
