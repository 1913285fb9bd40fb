#include "JxClient.h"

#include <QDomElement>
#include <QPointer>
#include <QTimer>

#include "JxClientExtension.h"
#include "JxConfiguration.h"
#include "JxDiscoveryManager.h"
#include "JxEntityTimeManager.h"
#include "JxLogger.h"
#include "JxOutgoingClient.h"
#include "JxRosterManager.h"
#include "JxStanza.h"

class JxClientPrivate {
public:
    JxPresence clientPresence{JxPresence::Available};
    QList<JxClientExtension *> extensions;
    JxLogger *logger = nullptr;
    JxOutgoingClient *stream = nullptr;
    bool receivedConflict = false;
    int reconnectionTries = 0;
    // Streams in a row whose server data the reader refused. Reconnecting gets the same
    // data again, so these wait longer each time; a successful connect does not reset
    // them, a loss for another reason or a new login does.
    int refusedStreams = 0;
    QTimer *reconnectionTimer = nullptr;
    JxClient::StanzaWriter writer;
};

JxClient::JxClient(QObject *parent) : JxLoggable(parent), d(new JxClientPrivate) {
    qRegisterMetaType<JxClient::Error>("JxClient::Error");
    qRegisterMetaType<JxPresence>("JxPresence");
    qRegisterMetaType<JxMessage>("JxMessage");
    qRegisterMetaType<JxIq>("JxIq");
    qRegisterMetaType<QDomElement>("QDomElement");
    qRegisterMetaType<QList<QSslError>>("QList<QSslError>");

    d->stream = new JxOutgoingClient(this);
    addProperCapability(d->clientPresence);

    bool ok = true;
    ok &= bool(connect(d->stream, &JxOutgoingClient::elementReceived, this,
                       &JxClient::_q_elementReceived, Qt::DirectConnection));
    ok &= bool(
        connect(d->stream, &JxOutgoingClient::messageReceived, this, &JxClient::messageReceived));
    ok &= bool(
        connect(d->stream, &JxOutgoingClient::presenceReceived, this, &JxClient::presenceReceived));
    ok &= bool(connect(d->stream, &JxOutgoingClient::iqReceived, this, &JxClient::iqReceived));
    ok &= bool(connect(d->stream, &JxOutgoingClient::sslErrors, this, &JxClient::sslErrors));
    ok &=
        bool(connect(d->stream, &JxOutgoingClient::connected, this, &JxClient::_q_streamConnected));
    ok &= bool(connect(d->stream, &JxOutgoingClient::disconnected, this,
                       &JxClient::_q_streamDisconnected));
    ok &= bool(connect(d->stream, &JxOutgoingClient::error, this, &JxClient::_q_streamError));
    ok &=
        bool(connect(d->stream, &JxOutgoingClient::saslLoginFailed, this, &JxClient::_q_saslError));
    d->reconnectionTimer = new QTimer(this);
    d->reconnectionTimer->setObjectName(QStringLiteral("jx_reconnection_timer"));
    d->reconnectionTimer->setSingleShot(true);
    ok &= bool(connect(d->reconnectionTimer, &QTimer::timeout, this, &JxClient::_q_reconnect));
    Q_ASSERT(ok);
    Q_UNUSED(ok);

    setLogger(JxLogger::getLogger());
    addExtension(new JxRosterManager(this));
    addExtension(new JxEntityTimeManager);
    addExtension(new JxDiscoveryManager);
}

JxClient::~JxClient() {
    // Children (stream, timer, extensions) go after this; keep the stream's last signals
    // away from a client whose private data is gone.
    d->stream->disconnect(this);
    delete d;
    d = nullptr;
}

bool JxClient::addExtension(JxClientExtension *extension) {
    return insertExtension(d->extensions.size(), extension);
}

bool JxClient::insertExtension(int index, JxClientExtension *extension) {
    if (!extension) return false;
    if (d->extensions.contains(extension)) {
        qWarning("Cannot add extension, it has already been added");
        return false;
    }
    extension->setParent(this);
    extension->setClient(this);
    d->extensions.insert(qBound(0, index, d->extensions.size()), extension);
    return true;
}

QList<JxClientExtension *> JxClient::extensions() const { return d->extensions; }

JxConfiguration &JxClient::configuration() { return d->stream->configuration(); }

bool JxClient::isAuthenticated() const { return d->stream->isAuthenticated(); }

JxClient::State JxClient::state() const {
    if (d->stream->isConnected()) return ConnectedState;
    if (d->stream->isConnecting()) return ConnectingState;
    return DisconnectedState;
}

JxStanza::Error::Condition JxClient::xmppStreamError() const {
    return d->stream->xmppStreamError();
}

JxLogger *JxClient::logger() const { return d->logger; }

void JxClient::setLogger(JxLogger *logger) {
    if (logger == d->logger) return;
    bindLogger(d->logger, logger);
    d->logger = logger;
    emit loggerChanged(logger);
}

JxPresence JxClient::clientPresence() const { return d->clientPresence; }

void JxClient::connectToServer(const JxConfiguration &config) {
    connectToServer(config, JxPresence(JxPresence::Available));
}

void JxClient::connectToServer(const JxConfiguration &config, const JxPresence &initialPresence) {
    clearState();
    d->refusedStreams = 0;
    d->stream->configuration() = config;
    d->clientPresence = initialPresence;
    addProperCapability(d->clientPresence);
    d->stream->connectToHost();
}

void JxClient::disconnectFromServer() {
    d->reconnectionTimer->stop();
    d->clientPresence.setType(JxPresence::Unavailable);
    d->clientPresence.setStatusText(QStringLiteral("Logged out"));
    if (d->stream->isConnected()) d->stream->sendPacket(d->clientPresence);
    d->stream->disconnectFromHost();
}

bool JxClient::sendPacket(const JxStanza &stanza) {
    return d->writer ? d->writer(stanza) : d->stream->sendPacket(stanza);
}

void JxClient::setStanzaWriter(StanzaWriter writer) { d->writer = std::move(writer); }

void JxClient::takeAnswerText(const QString &id, const QString &elementName,
                              std::function<void(const QStringRef &text)> sink) {
    d->stream->takeAnswerText(id, elementName, std::move(sink));
}

void JxClient::_q_elementReceived(const QDomElement &element, bool &handled) {
    // A copy: an extension may register another one while handling.
    const QList<JxClientExtension *> extensions = d->extensions;
    for (JxClientExtension *extension : extensions) {
        if (extension->handleStanza(element)) {
            handled = true;
            return;
        }
    }
}

JxRosterManager *JxClient::rosterManager() const { return findExtension<JxRosterManager>(); }

void JxClient::addProperCapability(JxPresence &presence) const {
    const JxDiscoveryManager *discovery = findExtension<JxDiscoveryManager>();
    if (!discovery) return;
    presence.setCapabilityHash(QStringLiteral("sha-1"));
    presence.setCapabilityNode(discovery->clientCapabilitiesNode());
    presence.setCapabilityVer(discovery->capabilities().verificationString());
}

void JxClient::clearState() {
    d->receivedConflict = false;
    d->reconnectionTries = 0;
    d->reconnectionTimer->stop();
}

void JxClient::_q_streamConnected() {
    clearState();
    emit connected();
    if (d->stream->isAuthenticated() && configuration().sendInitialPresence())
        d->stream->sendPacket(d->clientPresence);
}

void JxClient::_q_streamDisconnected() { emit disconnected(); }

void JxClient::_q_streamError(JxClient::Error error, const QDomElement &element) {
    if (configuration().autoReconnectionEnabled()) {
        if (error == XmppStreamError) {
            if (d->stream->xmppStreamError() == JxStanza::Error::Conflict)
                d->receivedConflict = true;
        } else if (error == SocketError) {
            if (d->stream->streamRefused()) {
                ++d->refusedStreams;
            } else {
                d->refusedStreams = 0;
            }
            if (!d->receivedConflict) {
                ++d->reconnectionTries;
                d->reconnectionTimer->start(d->refusedStreams > 0
                                                ? refusedStreamDelayMs(d->refusedStreams)
                                            : d->reconnectionTries == 1 ? 1
                                                                        : 5000);
            }
        } else if (error == KeepAliveError) {
            d->reconnectionTimer->start(1000);
        }
    }
    emit this->error(error, element);
}

int JxClient::refusedStreams() const { return d->refusedStreams; }

int JxClient::refusedStreamDelayMs(int refusedStreams) {
    // Once at once (the data may have been damaged on the way), then 5 s, 10 s, 20 s, ...
    // up to 10 minutes.
    if (refusedStreams <= 1) return 1;
    const int kFirstMs = 5000;
    const int kLastMs = 10 * 60 * 1000;
    const int doublings = qBound(0, refusedStreams - 2, 7);
    return qMin(kLastMs, kFirstMs << doublings);
}

void JxClient::_q_reconnect() {
    if (configuration().autoReconnectionEnabled() && !d->receivedConflict) {
        debug(QStringLiteral("Reconnecting to server"));
        d->stream->connectToHost();
    }
}

void JxClient::_q_saslError(const QByteArray &ba) {
    if (d->receivedConflict) {
        debug(QStringLiteral("clear conflict flag when sasl auth failed."));
        d->receivedConflict = false;
    }
    emit saslError(ba);
}
