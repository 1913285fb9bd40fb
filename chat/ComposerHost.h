#pragma once

// What the composer's voice recording needs of the window around it: the recorder, the main
// content to activate when a recording starts or stops, and the name of the open chat. The
// program registers the host; without one there is no recorder, nothing is activated and no
// chat is open, so no recording is ever delivered.
//
// User-interface thread only.

#include <QByteArray>
#include <QObject>
#include <QString>

// The voice recorder as the composer sees it. Its signals come from the recorder's own thread
// and reach the composer queued.
class ComposerRecorder : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start() = 0;
    // needResult: onDone follows with the encoded recording.
    virtual void stop(bool needResult) = 0;

signals:
    void onDone(QByteArray data, qint32 samples);
    void onUpdate(qint16 level, qint32 samples);
    void onError();
};

class ComposerHost {
public:
    // Null while audio is not started.
    virtual ComposerRecorder *recorder() = 0;
    virtual void activateContent() = 0;
    // The open chat's peer name; empty while no chat is open.
    virtual QString openChatName() const = 0;

protected:
    ~ComposerHost() = default;
};

namespace Chat {

// The registered host, or null. Not owned; the setter returns the one it replaces.
ComposerHost *composerHost();
ComposerHost *setComposerHost(ComposerHost *host);

} // namespace Chat
