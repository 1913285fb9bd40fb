#pragma once

#include <QDomElement>
#include <QList>
#include <QSslError>

#include <functional>

#include "JxIq.h"
#include "JxLoggable.h"
#include "JxMessage.h"
#include "JxPresence.h"
#include "JxStanza.h"

class QDomElement;
class JxClientExtension;
class JxClientPrivate;
class JxConfiguration;
class JxLogger;
class JxRosterManager;

// The object through which the rest of the program uses XMPP. It owns the outgoing stream
// and forwards connecting, disconnecting and sending to it, keeps the client's own
// presence, offers every received element to its extensions in order, passes the stream's
// stanzas and events on as its own signals, and reconnects by itself after a lost
// connection (1 ms after the first socket error, then every 5 s; 1 s after a keep-alive
// failure; never after a conflict). A stream whose server data the reader refused would
// fail the same way again: after the second of those in a row the client waits 5 s, then
// twice as long each time, up to 10 minutes. Everything runs on the thread that created it.
class JxClient : public JxLoggable {
    Q_OBJECT
    Q_PROPERTY(JxLogger *logger READ logger WRITE setLogger NOTIFY loggerChanged)
    Q_PROPERTY(State state READ state)

public:
    enum Error : int { SocketError = 0, KeepAliveError = 1, XmppStreamError = 2 };
    Q_ENUM(Error)
    enum State : int { DisconnectedState = 0, ConnectingState = 1, ConnectedState = 2 };
    Q_ENUM(State)

    explicit JxClient(QObject *parent = nullptr);
    ~JxClient() override;

    // Appends an extension (the client takes ownership). False, with a warning, when the
    // same object is already registered.
    bool addExtension(JxClientExtension *extension);
    bool insertExtension(int index, JxClientExtension *extension);
    QList<JxClientExtension *> extensions() const;

    // The first registered extension whose class is T or derives from it; null when none.
    template <typename T>
    T *findExtension() const {
        const QList<JxClientExtension *> list = extensions();
        for (JxClientExtension *extension : list) {
            if (T *found = qobject_cast<T *>(extension)) return found;
        }
        return nullptr;
    }
    JxRosterManager *rosterManager() const;

    // The stream's live configuration. The stream writes back the bound JID and, after a
    // successful login, the mechanism's parameters ("access_token").
    JxConfiguration &configuration();

    bool isAuthenticated() const;
    State state() const;
    // Condition of the last stream error, SASL failure or non-SASL error.
    JxStanza::Error::Condition xmppStreamError() const;
    // Streams in a row that ended because the reader refused the server's data (0 after a
    // new login or a loss for another reason).
    int refusedStreams() const;
    // The wait before the reconnect that follows that many refused streams.
    static int refusedStreamDelayMs(int refusedStreams);

    JxLogger *logger() const;
    void setLogger(JxLogger *logger);

    // The presence the client sends for itself.
    JxPresence clientPresence() const;

    // Replaces the stream as the way out of sendPacket (tests and tools); an empty writer
    // restores the stream.
    using StanzaWriter = std::function<bool(const JxStanza &)>;
    void setStanzaWriter(StanzaWriter writer);

    // The text directly inside the element `elementName` of the answer to the request `id`
    // goes to `sink` piece by piece as it is read, not into the answer's tree (see
    // JxOutgoingClient::takeAnswerText).
    void takeAnswerText(const QString &id, const QString &elementName,
                        std::function<void(const QStringRef &text)> sink);

signals:
    void connected();
    void disconnected();
    void error(JxClient::Error error, const QDomElement &xmppErrorNode);
    void sslErrors(const QList<QSslError> &errors);
    void loggerChanged(JxLogger *logger);
    void saslError(const QByteArray &ba);
    void messageReceived(const JxMessage &message);
    void presenceReceived(const JxPresence &presence);
    void iqReceived(const JxIq &iq);

public slots:
    void connectToServer(const JxConfiguration &config);
    void connectToServer(const JxConfiguration &config, const JxPresence &initialPresence);
    void disconnectFromServer();
    // True only when the whole stanza was written to a connected stream; nothing is queued.
    // With a stanza writer installed, the writer's answer instead.
    bool sendPacket(const JxStanza &stanza);
    void _q_saslError(const QByteArray &ba);

private slots:
    void _q_elementReceived(const QDomElement &element, bool &handled);
    void _q_reconnect();
    void _q_streamConnected();
    void _q_streamDisconnected();
    void _q_streamError(JxClient::Error error, const QDomElement &element);

private:
    void addProperCapability(JxPresence &presence) const;
    void clearState();

    JxClientPrivate *d;
};

Q_DECLARE_METATYPE(JxPresence)
Q_DECLARE_METATYPE(JxMessage)
Q_DECLARE_METATYPE(JxIq)
Q_DECLARE_METATYPE(QDomElement)
