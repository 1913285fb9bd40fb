#pragma once

#include <QAbstractSocket>
#include <QList>
#include <QSslError>

#include "JxClient.h"
#include "JxLoggable.h"
#include "JxStanza.h"

#include <functional>

class QDomElement;
class JxConfiguration;
class JxIq;
class JxMessage;
class JxPresence;
class JxOutgoingClientPrivate;

// The client-to-server XML stream (RFC 6120). It finds the server (explicit host or DNS
// SRV), connects, upgrades with STARTTLS, checks the server's chain against the pinned
// certificates, authenticates with one of the service's SASL mechanisms, binds the
// resource, opens the session, then reads and writes stanzas until the connection ends.
// It pings the server to keep the connection alive, runs a 10-second watchdog over every
// step of getting connected, follows see-other-host redirects and reports each failure
// as a signal.
//
// Received bytes go through an incremental XML reader that cuts out complete top-level
// elements. The reader refuses bytes that are not UTF-8, an encoding other than UTF-8, a
// DTD, undeclared entities and anything that is not well formed; elements nest at most 200
// deep, one start tag holds at most 1000 attributes, and one top-level element stays
// within the configuration's byte and node bounds (maxElementBytes, maxElementNodes), or,
// when it is the answer (result or error, from the addressee) to a get or set this stream
// sent to its own server or one of its services, within the answer bounds (maxAnswerBytes,
// maxAnswerNodes). A
// stream that breaks these rules is closed with a stream error, logged and reported as a
// socket error (so the client reconnects), never kept waiting or growing. Whatever the
// server sends after closing its stream is ignored.
//
// SASL runs only over an encrypted connection (a test switch of the configuration aside),
// and no authentication payload, password, session id, nonce, proof or token is logged.
class JxOutgoingClient : public JxLoggable {
    Q_OBJECT

public:
    explicit JxOutgoingClient(QObject *parent = nullptr);
    ~JxOutgoingClient() override;

    JxConfiguration &configuration();

    void connectToHost();
    void disconnectFromHost();
    bool sendPacket(const JxStanza &stanza);

    bool isAuthenticated() const;
    // Socket connected and session started.
    bool isConnected() const;
    // Socket looking up the host or connecting, or connected with the session not yet started.
    bool isConnecting() const;
    JxStanza::Error::Condition xmppStreamError() const;
    // The reader refused what the server sent on the current or last connection attempt
    // (malformed, or beyond a bound): a reconnect is likely to fail the same way.
    bool streamRefused() const;

    // Where the text directly inside the element named `elementName` of the answer (a
    // result) to this client's request `id` goes, piece by piece as it is read, instead of
    // into the answer's tree, which then holds no text there: an answer of tens of megabytes
    // (an organisation's account data) never stands in memory as text. Only an answer from
    // the server (no sender, the own account or the domain) is taken so. Held until that
    // answer ends, or the stream starts afresh; the latest 32 requests are held at most.
    using AnswerTextSink = std::function<void(const QStringRef &text)>;
    void takeAnswerText(const QString &id, const QString &elementName, AnswerTextSink sink);

    // The client stream header for a domain.
    static QByteArray streamHeader(const QString &domain);
    static const QByteArray streamRootElementEnd;
    static const QByteArray startTlsRequest;

signals:
    void error(JxClient::Error error, const QDomElement &element);
    void sslErrors(const QList<QSslError> &errors);
    void connected();
    void disconnected();
    // Every top-level element received, before the stream's own handling; a receiver that
    // sets `handled` consumes it. Needs a direct connection.
    void elementReceived(const QDomElement &element, bool &handled);
    void presenceReceived(const JxPresence &presence);
    void messageReceived(const JxMessage &message);
    void iqReceived(const JxIq &iq);
    void saslLoginFailed(const QByteArray &failure);

protected:
    // Feeds bytes received from the server to the stream's reader (the socket's data goes
    // through here).
    void parseReceived(const QByteArray &data);
    // Starts the reading time of this event-loop turn unless it runs already.
    void startReadTurn();

    virtual void handleStart();
    virtual void handleStream(const QDomElement &element);
    virtual void handleStanza(const QDomElement &element);

private slots:
    void _q_socketConnected();
    void _q_socketError(QAbstractSocket::SocketError code);
    void _q_socketDisconnected();
    void _q_socketReadyRead();
    void _q_socketEncrypted();
    void _q_socketPeerVerifyErrors(const QSslError &error);
    void _q_socketSslErrors(const QList<QSslError> &errors);
    void _q_dnsLookupFinished();
    void pingStart();
    void pingStop();
    void pingSend();
    void pingTimeout();
    void _connectionTimeout();
    void _connectionTimerRestart();
    void _connectionTimerStop();

private:
    void _connectToHost(const QString &host, quint16 port);
    bool _sendData(const QByteArray &data, const QString &logText);
    bool _socketSslCertVerification();
    void _sendNonSASLAuth(bool plainText);
    bool isSocketConnected() const;
    bool isSocketConnecting() const;

    void handleFeatures(const QDomElement &element);
    void handleSaslStart(const QStringList &serverMechanisms);
    void handleSasl(const QDomElement &element);
    void handleStreamError(const QDomElement &element);
    void handleIq(const QDomElement &element);
    void sessionRequest();
    void failMalformed(const QString &reason, const char *condition = "not-well-formed");
    // Reads the tokens of the data fed; false when the stream ended or started afresh meanwhile.
    // Data from the socket is read in slices (see readLater).
    bool readTokens();
    // Hands received bytes to the XML reader a bounded piece at a time (see feedReader).
    void giveReader(const QByteArray &bytes);
    // Gives the reader the next piece of what waits for it; false when nothing waits.
    bool feedReader();
    // Reads the rest once the event loop comes round.
    void readLater();
    // Told the start tag of an answer by the guard: the name of the element whose text goes
    // to a sink of takeAnswerText, or nothing.
    QByteArray answerTextOf(const QByteArray &startTag);
    // The trace's count of the text taken around the reader, once, where that text stood.
    void traceAround();
    void serverEndedStream();
    // Emits the socket error of this attempt's loss, once per attempt.
    void reportLoss();
    void resetReader();

    JxOutgoingClientPrivate *d;
};
