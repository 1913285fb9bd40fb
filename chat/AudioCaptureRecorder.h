#pragma once

// The process-wide voice recorder (media/audio) as the composer's recorder: the chat screen's
// host hands this out. The recorder's reports pass through unchanged.

#include "chat/ComposerHost.h"

#include <QPointer>

class AudioCapture;

class AudioCaptureRecorder final : public ComposerRecorder {
    Q_OBJECT

public:
    explicit AudioCaptureRecorder(AudioCapture *capture, QObject *parent = nullptr);

    void start() override;
    void stop(bool needResult) override;

private:
    QPointer<AudioCapture> _capture;
};
