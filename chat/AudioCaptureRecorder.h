#pragma once

// The process-wide voice recorder (media/audio) as the composer's recorder: the program's
// composer host hands this out. The recorder is looked up at each start and stop, since the
// audio set-up creates it after the host is installed and may make a new one; its reports
// pass through unchanged. Without a recorder a start reports an error, so the composer does
// not wait for a recording that never runs.

#include "chat/ComposerHost.h"

#include <QPointer>

#include <functional>

class AudioCapture;

class AudioCaptureRecorder final : public ComposerRecorder {
    Q_OBJECT

public:
    using Lookup = std::function<AudioCapture *()>;
    // `lookup` finds the recorder; the process-wide one (audioCapture()) when empty.
    explicit AudioCaptureRecorder(Lookup lookup = {}, QObject *parent = nullptr);

    void start() override;
    void stop(bool needResult) override;

private:
    // The recorder now in place, with its reports connected; null when there is none.
    AudioCapture *follow();

    Lookup _lookup;
    QPointer<AudioCapture> _capture;
    QMetaObject::Connection _done, _update, _error;
};
