#pragma once

// What the composer's voice recording asks of the window, answered by the signed-in content:
// the process-wide voice recorder, the content to activate, and the chat its chat screen
// shows. Before sign-in (no content) nothing is activated and no chat is open, so a recording
// is stopped without asking for its result.
//
// User-interface thread only.

#include "chat/AudioCaptureRecorder.h"
#include "chat/ComposerHost.h"

class ContentComposerHost : public ComposerHost {
public:
    // `lookup` finds the recorder; the process-wide one when empty.
    explicit ContentComposerHost(AudioCaptureRecorder::Lookup lookup = {});

    ComposerRecorder *recorder() override { return &_recorder; }
    void activateContent() override;
    QString openChatName() const override;

private:
    AudioCaptureRecorder _recorder;
};
