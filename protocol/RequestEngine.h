#pragma once

#include "core/types.h"
#include "protocol/RequestCountdown.h"
#include "protocol/RequestTasks.h"
#include "xmpp/JxClientExtension.h"

class JxStanza;

namespace Xmpp {

// What the two request engines (custom IQs and tracked presences) share: the way out, the
// pause, and the tick that counts their tasks down every second while there are any (an
// engine without tasks wakes nobody). A tick reports each
// resend that fell due (taskResend), then each time-out (taskTimeout), and then clears the
// timed-out tasks; the engine does the sending and the clearing.
class RequestEngine : public JxClientExtension {
    Q_OBJECT

public:
    using StanzaWriter = Xmpp::StanzaWriter;

    ~RequestEngine() override;

    // While paused the countdowns stand still; pending tasks are kept.
    void pause();
    void unpause();
    bool isPaused() const;
    // Whether the tick runs: only while there are tasks.
    bool ticking() const { return m_timer.isActive(); }

    // Replaces the client's sendPacket as the way out (tools and tests).
    void setStanzaWriter(StanzaWriter writer);

signals:
    void taskResend(QString id);
    void taskTimeout(QString id);

public slots:
    // One tick of the countdown; runs every second on its own while tasks are filed.
    void timeoutHandler();

protected:
    // `kind` names the engine's requests in the log ("iq", "presence").
    RequestEngine(QObject *parent, const char *kind);

    bool write(const JxStanza &stanza);
    // A task was filed (on any thread): the tick runs from a second on, unless it runs.
    void taskFiled();
    // The tasks filed and not cleared; the tick stops once there are none.
    virtual int taskCount() const = 0;

    // One second off the countdowns of the engine's tasks.
    virtual RequestCountdown::Pass countDown() = 0;
    // Removes a timed-out task once its handler has run.
    virtual void clearTimedOut(const QString &id) = 0;

private:
    SingleTimer m_timer;
    bool m_paused = false;
    StanzaWriter m_writer;
    const char *m_kind;
};

} // namespace Xmpp
