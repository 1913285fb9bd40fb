#include "JxOutgoingClient.h"

#include <QBuffer>
#include <QDnsLookup>
#include <QDomDocument>
#include <QDomElement>
#include <QElapsedTimer>
#include <QHash>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "JxBindIq.h"
#include "JxConfiguration.h"
#include "JxConstants.h"
#include "JxInputGuard.h"
#include "JxIq.h"
#include "JxMessage.h"
#include "JxNameCache.h"
#include "JxNodePrototypes.h"
#include "JxNonSASLAuthIq.h"
#include "JxOwnRequests.h"
#include "JxPingIq.h"
#include "JxPresence.h"
#include "JxSaslAuth.h"
#include "JxSaslChallenge.h"
#include "JxSaslClient.h"
#include "JxSaslFailure.h"
#include "JxSaslResponse.h"
#include "JxSessionIq.h"
#include "JxStreamFeatures.h"
#include "JxTraceWriter.h"
#include "core/freedmemory.h"

const QByteArray JxOutgoingClient::streamRootElementEnd = QByteArrayLiteral("</stream:stream>");
const QByteArray JxOutgoingClient::startTlsRequest =
    QByteArrayLiteral("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");

namespace {
const int kWatchdogMs = 10000;
// The longest the socket's data is read at once before the event loop has its turn.
const int kReadSliceMs = 8;
// The most bytes the XML reader is given at once. It decodes all it was given into a text
// buffer of its own, which keeps its largest size for the rest of the stream: a socket read
// of a mebibyte (a large answer) would keep 2 MB of it. The rest waits here, in order.
const int kReaderFeedBytes = 64 * 1024;
// Deeper nesting than any stanza needs; readers of the tree (trace, stanza classes) recurse.
const int kMaxDepth = 200;
// The largest stanza whose tree is kept a little into the next one (see
// JxOutgoingClientPrivate::previousDocument).
const qint64 kMaxKeptStanzaCharacters = 64 * 1024;
// A stanza at least this long (an answer to an own request: the account's friends, a
// history page) is let go as soon as it was handled, and the memory it took, freed by then
// but kept by the allocator, is given back to the system.
const qint64 kReleasedStanzaCharacters = 1024 * 1024;
// Smaller stanzas ask for the same once this much was read since the last request: the
// history pull and the rest of a sign-in leave freed memory behind as well (≈15 MB after
// the 10,000 friends). Requests come to one release a few seconds after the last, so a
// stream in full flow is not interrupted by them.
const qint64 kReleasedTrafficCharacters = 2 * 1024 * 1024;
const quint16 kDefaultRedirectPort = 5222;
// The room for a sent stanza's bytes kept from one to the next (see sendPacket).
const int kKeptSentBytes = 16 * 1024;
// What the socket reads ahead of the stream reader. Unbounded, a large answer arriving
// faster than it is read piles up at the TLS layer, whose buffer (OpenSSL's memory BIO)
// grows to the pile and never shrinks again: 12-44 MB after the account's friends.
const qint64 kSocketReadBufferBytes = 1024 * 1024;

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

X509Ptr toX509(const QSslCertificate &certificate) {
    const QByteArray der = certificate.toDer();
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(der.isEmpty() ? nullptr : d2i_X509(nullptr, &bytes, der.size()), &X509_free);
}

bool issuedBy(X509 *subject, X509 *issuer) {
    if (X509_check_issued(issuer, subject) != X509_V_OK) return false;
    EVP_PKEY *key = X509_get0_pubkey(issuer);
    return key && X509_verify(subject, key) == 1;
}

// The certificates of a presented chain that really lead up from its first one (the
// server's own, which the handshake verified against the trusted authorities and the
// domain), each signed by the next. A server may send further certificates that belong to
// no such path; a pinned certificate, being public, could be one of them.
QList<QSslCertificate> issuancePath(const QList<QSslCertificate> &chain) {
    QList<QSslCertificate> path;
    if (chain.isEmpty()) return path;
    std::vector<X509Ptr> parsed;
    for (const QSslCertificate &certificate : chain) parsed.push_back(toX509(certificate));
    std::vector<bool> used(chain.size(), false);
    int current = 0;
    used[0] = true;
    path << chain.first();
    while (parsed[current]) {
        int next = -1;
        for (int i = 0; i < chain.size() && next < 0; ++i) {
            if (!used[i] && parsed[i] && issuedBy(parsed[current].get(), parsed[i].get())) next = i;
        }
        if (next < 0) break;
        used[next] = true;
        path << chain.at(next);
        current = next;
    }
    return path;
}

QString localNameOf(const QDomElement &element) {
    return element.localName().isEmpty() ? element.tagName() : element.localName();
}
} // namespace

class JxOutgoingClientPrivate {
public:
    JxConfiguration configuration;
    JxStanza::Error::Condition streamError = JxStanza::Error::UndefinedCondition;
    QDnsLookup dns;
    QString streamId;
    QString streamFrom;
    QString streamVersion;
    QString redirectHost;
    quint16 redirectPort = 0;
    QString bindId;
    QString sessionId;
    bool sessionAvailable = false;
    bool sessionStarted = false;
    bool authenticated = false;
    QString nonSaslId;
    JxSaslClient *sasl = nullptr;
    QTimer *keepAliveTimer = nullptr;
    QTimer *pingTimeoutTimer = nullptr;
    QTimer *watchdog = nullptr;
    QSslSocket *socket = nullptr;

    // Incremental reader of the server's stream.
    JxInputGuard guard;
    QXmlStreamReader reader;
    // What the reader is still to be given (from unreadAt on), and whether it read all it
    // was given and waits for more.
    QByteArray unread;
    int unreadAt = 0;
    bool readerHungry = true;
    int depth = 0;         // 0 before the stream header, 1 inside the stream, 2+ inside an element
    QDomDocument document; // document of the element being read
    // The document of the stanza before, when that was a small one: it is let go only
    // once this stanza's first long text was copied, or this stanza ends. Let go before
    // that copy, its many small blocks are still waiting in the allocator's quick lists
    // when the large request comes, which merges them all, and every node after it is
    // then cut out of merged memory (a tenth slower for a stream of chat messages).
    QDomDocument previousDocument;
    qint64 stanzaStart = 0;            // the reader's character offset where the stanza began
    qint64 charactersSinceRelease = 0; // read in stanzas since freed memory was last released
    bool keepDocument = false;         // the stanza before was a small one
    std::vector<QDomElement> open;     // the open elements of it, outermost first
    JxNameCache names;
    JxNodePrototypes prototypes;
    // The texts the guard took for the tree (see JxInputGuard::treeTexts), oldest first, each
    // with the start tag it follows; the start tags read since the stream began; the
    // characters of the stanza being read that came that way.
    struct TreeText {
        quint64 startTag = 0;
        QString text;
    };
    std::deque<TreeText> treeTexts;
    quint64 startTags = 0;
    qint64 treeTextCharacters = 0;
    // The trace of the top-level element being read, written as its tokens come, when
    // anyone takes the trace of received elements.
    JxTraceWriter trace;
    bool tracing = false;
    // The answers whose text goes elsewhere (takeAnswerText): those asked for, oldest first;
    // those whose answer the guard has begun, in the order the reader meets them; the one
    // whose text the guard takes around the reader; and the one of the element the reader
    // is in, with the depth of its element while the reader is inside it.
    struct AnswerText {
        QString id;
        QString elementName;
        JxOutgoingClient::AnswerTextSink sink;
        qint64 around = 0;       // characters taken around the reader
        bool aroundText = false; // any of them not blank
    };
    QList<std::shared_ptr<AnswerText>> answerTexts;
    QList<std::shared_ptr<AnswerText>> answersBegun;
    std::shared_ptr<AnswerText> guardAnswer;
    std::shared_ptr<AnswerText> answerSink;
    int answerDepth = -1;
    // Reading the socket's data, which is read in slices (readTokens); the rest of the data
    // is to be read once the event loop comes round; the reason the guard refused what
    // follows the data admitted, to end the stream with once the reader gets there.
    bool fromSocket = false;
    bool readingLater = false;
    // The reading time of this event-loop turn: the TLS socket tells of its data a few KB at
    // a time, all of them in one turn, so a slice counts every read of the turn; it ends
    // when the event loop comes round.
    QElapsedTimer readTurn;
    bool readTurnRunning = false;
    QString refusal;
    // Since the last data came: a stanza was handed on; whitespace between stanzas was seen.
    bool deliveredSinceData = false;
    bool keepAliveSeen = false;
    QString lastNamespace;  // of the last element read, from the name cache
    quint64 generation = 0; // changes whenever the reader is reset
    // The stream was malformed or the server closed it: ignore data until the next stream start.
    bool ignoreInput = false;
    // This side sent its closing tag (a logout, a redirect): the server's closing tag is
    // then the expected answer, not a loss.
    bool closing = false;
    // Counts the connection attempts, so that work left for one never touches the next.
    quint64 attempt = 0;
    // The connection was lost while the socket was still open or closing: it is ended
    // (aborted) as soon as possible, at the latest by the next connection attempt.
    bool lostOpen = false;
    // The loss of this connection was reported. One loss reaches this side in several ways
    // at once (the server's closing tag, its TLS close and the socket's end in one read): it
    // is one socket error, so the client's back-off counts it once.
    bool lossReported = false;
    // The reader refused what the server sent on this attempt's stream.
    bool refused = false;
    // The own requests sent on this stream, until their answer starts.
    JxOwnRequests ownRequests;
    // The writer of the stanzas sent, and the bytes it writes into (see sendPacket).
    QBuffer written;
    std::unique_ptr<QXmlStreamWriter> writer;
};

JxOutgoingClient::JxOutgoingClient(QObject *parent)
    : JxLoggable(parent), d(new JxOutgoingClientPrivate) {
    d->socket = new QSslSocket(this);
    d->socket->setReadBufferSize(kSocketReadBufferBytes);
    d->keepAliveTimer = new QTimer(this);
    d->pingTimeoutTimer = new QTimer(this);
    d->pingTimeoutTimer->setSingleShot(true);
    d->watchdog = new QTimer(this);
    d->watchdog->setSingleShot(true);
    d->watchdog->setInterval(kWatchdogMs);
    // Named so that tests can find them.
    d->keepAliveTimer->setObjectName(QStringLiteral("jx_keepalive_timer"));
    d->pingTimeoutTimer->setObjectName(QStringLiteral("jx_ping_timeout_timer"));
    d->watchdog->setObjectName(QStringLiteral("jx_connect_watchdog"));

    bool ok = true;
    ok &= bool(
        connect(d->socket, &QSslSocket::connected, this, &JxOutgoingClient::_q_socketConnected));
    ok &= bool(connect(d->socket, &QSslSocket::disconnected, this,
                       &JxOutgoingClient::_q_socketDisconnected));
    ok &= bool(
        connect(d->socket, &QSslSocket::readyRead, this, &JxOutgoingClient::_q_socketReadyRead));
    ok &= bool(
        connect(d->socket, &QSslSocket::errorOccurred, this, &JxOutgoingClient::_q_socketError));
    ok &= bool(
        connect(d->socket, &QSslSocket::encrypted, this, &JxOutgoingClient::_q_socketEncrypted));
    ok &= bool(connect(d->socket, &QSslSocket::peerVerifyError, this,
                       &JxOutgoingClient::_q_socketPeerVerifyErrors));
    ok &= bool(connect(d->socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors),
                       this, &JxOutgoingClient::_q_socketSslErrors));
    ok &= bool(
        connect(&d->dns, &QDnsLookup::finished, this, &JxOutgoingClient::_q_dnsLookupFinished));
    ok &= bool(connect(d->keepAliveTimer, &QTimer::timeout, this, &JxOutgoingClient::pingSend));
    ok &=
        bool(connect(d->pingTimeoutTimer, &QTimer::timeout, this, &JxOutgoingClient::pingTimeout));
    ok &= bool(connect(this, &JxOutgoingClient::connected, this, &JxOutgoingClient::pingStart));
    ok &= bool(connect(this, &JxOutgoingClient::disconnected, this, &JxOutgoingClient::pingStop));
    ok &= bool(connect(d->watchdog, &QTimer::timeout, this, &JxOutgoingClient::_connectionTimeout));
    ok &= bool(
        connect(this, &JxOutgoingClient::connected, this, &JxOutgoingClient::_connectionTimerStop));
    ok &= bool(connect(this, &JxOutgoingClient::disconnected, this,
                       &JxOutgoingClient::_connectionTimerStop));
    Q_ASSERT(ok);
    Q_UNUSED(ok);
}

JxOutgoingClient::~JxOutgoingClient() {
    // The socket is a child object; keep its last signals from reaching a half-destroyed stream.
    d->socket->disconnect(this);
    delete d;
}

JxConfiguration &JxOutgoingClient::configuration() { return d->configuration; }

bool JxOutgoingClient::isAuthenticated() const { return d->authenticated; }

bool JxOutgoingClient::isConnected() const { return isSocketConnected() && d->sessionStarted; }

bool JxOutgoingClient::isConnecting() const {
    return isSocketConnecting() || (isSocketConnected() && !d->sessionStarted);
}

JxStanza::Error::Condition JxOutgoingClient::xmppStreamError() const { return d->streamError; }

bool JxOutgoingClient::isSocketConnected() const {
    return d->socket->state() == QAbstractSocket::ConnectedState;
}

bool JxOutgoingClient::isSocketConnecting() const {
    return d->socket->state() == QAbstractSocket::HostLookupState ||
           d->socket->state() == QAbstractSocket::ConnectingState;
}

QByteArray JxOutgoingClient::streamHeader(const QString &domain) {
    // The domain comes from the server discovery; escaped, it cannot add to the header.
    QString to = domain.toHtmlEscaped();
    to.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    return QByteArrayLiteral("<?xml version='1.0'?><stream:stream to='") + to.toUtf8() +
           QByteArrayLiteral("' xmlns='jabber:client' xmlns:stream='") + QByteArray(ns_stream) +
           QByteArrayLiteral("' version='1.0'>");
}

// ---- connecting ------------------------------------------------------------------------

void JxOutgoingClient::reportLoss() {
    if (d->lossReported) return;
    d->lossReported = true;
    emit error(JxClient::SocketError, QDomElement());
}

void JxOutgoingClient::connectToHost() {
    d->lossReported = false;
    d->refused = false;
    const JxConfiguration &config = d->configuration;
    if (config.useSASLAuthentication()) {
        // Values that would rewrite the mechanism's directive list are refused before any
        // byte goes out.
        const QString refused = JxSaslClient::parameterError(config.saslAuthMechanism(),
                                                             config.user(), config.ZIRASessionID());
        if (!refused.isEmpty()) {
            warning(QStringLiteral("Login refused before connecting: ") + refused);
            emit saslLoginFailed(refused.toUtf8());
            return;
        }
    }
    if (!config.host().isEmpty() && config.port() != 0) {
        _connectToHost(config.host(), quint16(config.port()));
        return;
    }
    debug(QStringLiteral("Looking up server for domain %1").arg(config.domain()));
    d->dns.setName(QStringLiteral("_xmpp-client._tcp.") + config.domain());
    d->dns.setType(QDnsLookup::SRV);
    d->dns.setNameserver(config.dnsNameserver());
    d->dns.lookup();
    _connectionTimerRestart();
}

void JxOutgoingClient::_q_dnsLookupFinished() {
    // Cancelled by a disconnect or the watchdog: the attempt is over.
    if (d->dns.error() == QDnsLookup::OperationCancelledError) return;
    if (d->dns.error() == QDnsLookup::NoError && !d->dns.serviceRecords().isEmpty()) {
        const QDnsServiceRecord record = d->dns.serviceRecords().first();
        _connectToHost(record.target(), record.port());
        return;
    }
    warning(
        QStringLiteral("Lookup for domain %1 failed: %2").arg(d->dns.name(), d->dns.errorString()));
    _connectToHost(d->configuration.domain(), quint16(d->configuration.port()));
}

void JxOutgoingClient::_connectToHost(const QString &host, quint16 port) {
    info(QStringLiteral("Connecting to XMPP server %1:%2").arg(host).arg(port));
    if (d->socket->state() != QAbstractSocket::UnconnectedState) {
        if (!d->lostOpen) {
            warning(
                QStringLiteral("Attempting to Connecting while socket is in progress. drop this"));
            return;
        }
        // What is left of a lost connection never holds up the next one.
        d->lostOpen = false;
        d->socket->abort();
    }
    d->closing = false;
    d->lossReported = false;
    ++d->attempt;
    const JxConfiguration &config = d->configuration;
    if (!config.caCertificates().isEmpty()) {
        QSslConfiguration ssl = d->socket->sslConfiguration();
        ssl.setCaCertificates(config.caCertificates());
        d->socket->setSslConfiguration(ssl);
    }
    d->socket->setProxy(config.networkProxy());
    // The certificate must name the XMPP domain, whatever host the connection goes to.
    d->socket->setPeerVerifyName(config.domain());
    _connectionTimerRestart();
    if (config.streamSecurityMode() != JxConfiguration::SslOnConnect) {
        d->socket->connectToHost(host, port);
    } else if (QSslSocket::supportsSsl()) {
        d->socket->connectToHostEncrypted(host, port, config.domain());
    } else {
        warning(QStringLiteral(
            "Not connecting as legacy SSL was requested, but SSL support is not available"));
    }
}

void JxOutgoingClient::_q_socketConnected() {
    info(QStringLiteral("Socket connected to %1 %2")
             .arg(d->socket->peerAddress().toString())
             .arg(d->socket->peerPort()));
    // With TLS from the first byte the stream starts once the certificate was checked.
    if (d->configuration.streamSecurityMode() != JxConfiguration::SslOnConnect) handleStart();
    _connectionTimerRestart();
}

void JxOutgoingClient::_q_socketEncrypted() {
    debug(QStringLiteral("Socket encrypted"));
    if (_socketSslCertVerification()) {
        handleStart();
        _connectionTimerRestart();
    }
}

bool JxOutgoingClient::_socketSslCertVerification() {
    if (d->configuration.ignoreSslErrors()) return true;
    info(QStringLiteral("ssl peer cert verify"));
    const QList<QSslCertificate> pinned = d->configuration.pinnedCertificates();
    if (pinned.isEmpty()) return true;
    const QList<QSslCertificate> chain = issuancePath(d->socket->peerCertificateChain());
    for (const QSslCertificate &certificate : chain) {
        if (pinned.contains(certificate)) {
            info(QStringLiteral("ssl peer cert match"));
            return true;
        }
    }
    emit sslErrors(QList<QSslError>() << QSslError(QSslError::CertificateUntrusted));
    d->socket->abort();
    return false;
}

void JxOutgoingClient::_q_socketSslErrors(const QList<QSslError> &errors) {
    warning(QStringLiteral("SSL errors"));
    for (const QSslError &error : errors) warning(error.errorString());
    emit sslErrors(errors);
    if (d->configuration.ignoreSslErrors()) d->socket->ignoreSslErrors();
}

void JxOutgoingClient::_q_socketPeerVerifyErrors(const QSslError &error) {
    warning(QStringLiteral("SSL errors"));
    warning(error.errorString());
    emit sslErrors(QList<QSslError>() << error);
    if (d->configuration.ignoreSslErrors()) d->socket->ignoreSslErrors();
}

void JxOutgoingClient::_q_socketError(QAbstractSocket::SocketError code) {
    warning(QStringLiteral("Socket error: %1 %2").arg(int(code)).arg(d->socket->errorString()));
    if (code == QAbstractSocket::OperationError) return;
    _connectionTimerStop();
    // The client reconnects on this error and needs the socket free for it. A TLS close
    // leaves the connection open, and a socket closing gracefully waits for the server's
    // part of the TLS shutdown, which may never come: such a socket is ended as soon as the
    // socket has returned from the signal that reported the error, or by the reconnection
    // if that comes first.
    if (d->socket->state() != QAbstractSocket::UnconnectedState) {
        d->lostOpen = true;
        const quint64 attempt = d->attempt;
        QMetaObject::invokeMethod(
            this,
            [this, attempt] {
                // Not when a new connection was started meanwhile.
                if (!d->lostOpen || attempt != d->attempt) return;
                d->lostOpen = false;
                if (d->socket->state() != QAbstractSocket::UnconnectedState) d->socket->abort();
            },
            Qt::QueuedConnection);
    }
    // A connection this side is closing (a logout, a redirect) is not lost: nothing is
    // reported, and nothing reconnects.
    if (!d->closing) reportLoss();
}

void JxOutgoingClient::serverEndedStream() {
    logReceived(QString::fromUtf8(streamRootElementEnd));
    d->depth = 0;
    d->ignoreInput = true;
    _connectionTimerStop();
    if (d->closing) {
        // The answer to this side's own closing tag: the connection is over.
        d->socket->abort();
        return;
    }
    // The server ended the stream: its closing tag is answered and the connection ended
    // at once, without waiting for the server to end it (a server may wait for the TLS
    // shutdown, or never end it), so that the reconnection this loss schedules finds the
    // socket free.
    info(QStringLiteral("The server closed the stream"));
    if (isSocketConnected()) {
        _sendData(streamRootElementEnd, QString::fromUtf8(streamRootElementEnd));
        d->socket->flush();
    }
    d->socket->abort();
    reportLoss();
}

void JxOutgoingClient::_q_socketDisconnected() {
    debug(QStringLiteral("Socket disconnected"));
    d->authenticated = false;
    d->lostOpen = false;
    // Pings belong to one connection; a redirect must not ping the next one early.
    d->keepAliveTimer->stop();
    d->pingTimeoutTimer->stop();
    if (!d->redirectHost.isEmpty() && d->redirectPort != 0) {
        const QString host = d->redirectHost;
        const quint16 port = d->redirectPort;
        d->redirectHost.clear();
        d->redirectPort = 0;
        _connectToHost(host, port);
    } else {
        d->redirectHost.clear();
        d->redirectPort = 0;
        emit disconnected();
    }
    _connectionTimerStop();
}

void JxOutgoingClient::disconnectFromHost() {
    // A lookup still running would otherwise connect after the caller gave up.
    d->dns.abort();
    if (isSocketConnected()) {
        d->closing = true;
        _sendData(streamRootElementEnd, QString::fromUtf8(streamRootElementEnd));
        d->socket->flush();
    }
    d->socket->disconnectFromHost();
    _connectionTimerStop();
}

// ---- sending ---------------------------------------------------------------------------

bool JxOutgoingClient::sendPacket(const JxStanza &stanza) {
    // The writer, its buffer and the socket are the connection's thread's alone: a stanza
    // handed over from another thread would be written over one being written here.
    if (QThread::currentThread() != thread()) {
        warning(QStringLiteral("Stanza %1 not sent: written from another thread than the "
                               "connection's")
                    .arg(stanza.id()));
        return false;
    }
    // One writer for every stanza while they come out whole: setting one up costs about as
    // much as writing a small stanza (a pull sends two for each message it reads).
    if (!d->written.isOpen()) d->written.open(QIODevice::WriteOnly);
    if (!d->writer) d->writer = std::make_unique<QXmlStreamWriter>(&d->written);
    // A fresh encoder: one that dropped a lone surrogate without a fault may still hold
    // it, and the next stanza would be refused for it.
    static QTextCodec *const utf8 = QTextCodec::codecForMib(106);
    d->writer->setCodec(utf8);
    // Its room is kept from stanza to stanza, unless a large one left a large room.
    QByteArray &bytes = d->written.buffer();
    if (bytes.capacity() > kKeptSentBytes) bytes = QByteArray();
    bytes.reserve(kKeptSentBytes / 4);
    bytes.resize(0);
    d->written.seek(0);
    stanza.toXml(d->writer.get());
    // The writer garbles text it cannot encode (a lone surrogate, as in a text cut in the
    // middle of an emoji) and only flags it: such bytes would break the stream, so the
    // stanza is refused instead.
    if (d->writer->hasError()) {
        d->writer.reset();
        warning(QStringLiteral("Stanza %1 not sent: it cannot be written as XML").arg(stanza.id()));
        return false;
    }
    // The stanza's bytes are those a writer of its own makes. Ending the document adds a
    // line break after a whole element; anything more closes an element the stanza left
    // open, which the next stanza must not find, so it gets a writer of its own.
    const int size = bytes.size();
    d->writer->writeEndDocument();
    if (bytes.size() != size + 1) d->writer.reset();
    const QByteArray data = bytes.left(size);
    // Authentication payloads never reach the trace.
    QString logText = JxTraceWriter::authenticationLogText(stanza);
    if (logText.isEmpty() && traces(JxLogger::SentMessage)) {
        logText = JxTraceWriter::ofWritten(data);
        if (logText.isEmpty()) logText = QStringLiteral("[%1 bytes]").arg(data.size());
    }
    if (!_sendData(data, logText)) return false;
    d->ownRequests.remember(stanza, d->configuration);
    return true;
}

bool JxOutgoingClient::_sendData(const QByteArray &data, const QString &logText) {
    // An empty text: nobody takes the trace of this stanza (see sendPacket).
    if (!logText.isEmpty()) logSent(logText);
    if (!isSocketConnected()) return false;
    return d->socket->write(data) == data.size();
}

// ---- receiving -------------------------------------------------------------------------

void JxOutgoingClient::resetReader() {
    d->reader.clear();
    d->reader.setNamespaceProcessing(true);
    d->unread.clear();
    d->unreadAt = 0;
    d->readerHungry = true;
    d->depth = 0;
    d->document = QDomDocument();
    d->previousDocument = QDomDocument();
    d->keepDocument = false;
    d->open.clear();
    d->treeTexts.clear();
    d->startTags = 0;
    d->treeTextCharacters = 0;
    d->guard = JxInputGuard();
    d->guard.isAnswer = [this](const QByteArray &tag) {
        return d->ownRequests.takeAnswer(tag, d->configuration);
    };
    d->ignoreInput = false;
    d->tracing = false;
    d->trace.clear();
    d->answerTexts.clear();
    d->answersBegun.clear();
    d->guardAnswer.reset();
    d->answerSink.reset();
    d->answerDepth = -1;
    d->readingLater = false;
    d->refusal.clear();
    d->deliveredSinceData = false;
    d->keepAliveSeen = false;
    d->guard.answerTextElement = [this](const QByteArray &tag) { return answerTextOf(tag); };
    d->guard.aroundText = [this](const char *text, int size) {
        JxOutgoingClientPrivate::AnswerText *answer = d->guardAnswer.get();
        if (!answer) return;
        const QString piece = QString::fromLatin1(text, size);
        answer->around += size;
        if (!answer->aroundText)
            answer->aroundText =
                !std::all_of(piece.cbegin(), piece.cend(), [](QChar c) { return c.isSpace(); });
        answer->sink(QStringRef(&piece));
    };
    ++d->generation;
}

void JxOutgoingClient::takeAnswerText(const QString &id, const QString &elementName,
                                      AnswerTextSink sink) {
    if (id.isEmpty() || elementName.isEmpty() || !sink) return;
    for (int i = 0; i < d->answerTexts.size(); ++i) {
        if (d->answerTexts.at(i)->id == id) d->answerTexts.removeAt(i--);
    }
    auto answer = std::make_shared<JxOutgoingClientPrivate::AnswerText>();
    answer->id = id;
    answer->elementName = elementName;
    answer->sink = std::move(sink);
    d->answerTexts.append(std::move(answer));
    while (d->answerTexts.size() > 32) d->answerTexts.removeFirst();
}

void JxOutgoingClient::traceAround() {
    JxOutgoingClientPrivate::AnswerText *answer = d->answerSink.get();
    if (!answer || answer->around == 0) return;
    if (d->tracing) d->trace.text(answer->around, !answer->aroundText);
    answer->around = 0;
}

QByteArray JxOutgoingClient::answerTextOf(const QByteArray &startTag) {
    d->guardAnswer.reset();
    if (d->answerTexts.isEmpty()) return QByteArray();
    QByteArray name;
    const QHash<QByteArray, QByteArray> attributes =
        JxInputGuard::startTagAttributes(startTag, &name);
    if (name != "iq" || attributes.value(QByteArrayLiteral("type")) != "result")
        return QByteArray();
    const QString id = QString::fromUtf8(attributes.value(QByteArrayLiteral("id")));
    for (int i = 0; i < d->answerTexts.size(); ++i) {
        if (d->answerTexts.at(i)->id != id) continue;
        d->guardAnswer = d->answerTexts.takeAt(i);
        d->answersBegun.append(d->guardAnswer);
        return d->guardAnswer->elementName.toUtf8();
    }
    return QByteArray();
}

bool JxOutgoingClient::streamRefused() const { return d->refused; }

void JxOutgoingClient::failMalformed(const QString &reason, const char *condition) {
    d->refused = true;
    warning(QStringLiteral("Malformed stream from server, disconnecting: ") + reason);
    if (isSocketConnected()) {
        const QByteArray streamError =
            QByteArrayLiteral("<stream:error><") + condition + QByteArrayLiteral(" xmlns='") +
            QByteArray(ns_stream_errors) + QByteArrayLiteral("'/></stream:error>");
        _sendData(streamError + streamRootElementEnd,
                  QString::fromUtf8(streamError + streamRootElementEnd));
        d->socket->flush();
    }
    resetReader();
    d->ignoreInput = true;
    _connectionTimerStop();
    d->socket->abort();
    reportLoss();
}

void JxOutgoingClient::_q_socketReadyRead() {
    // While the data read before waits for its next slice, new data waits in the socket:
    // the socket tells of it again and again before the event loop has its turn.
    if (d->readingLater) return;
    d->fromSocket = true;
    startReadTurn();
    parseReceived(d->socket->readAll());
    d->fromSocket = false;
}

void JxOutgoingClient::startReadTurn() {
    if (d->readTurnRunning) return;
    d->readTurnRunning = true;
    d->readTurn.start();
    QMetaObject::invokeMethod(
        this, [this] { d->readTurnRunning = false; }, Qt::QueuedConnection);
}

void JxOutgoingClient::readLater() {
    d->readingLater = true;
    const quint64 generation = d->generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != d->generation || !d->readingLater) return;
            d->fromSocket = true;
            startReadTurn();
            const bool open = readTokens();
            // Then what came meanwhile, which the socket does not tell of again.
            if (open && generation == d->generation && !d->readingLater &&
                d->socket->bytesAvailable() > 0)
                parseReceived(d->socket->readAll());
            d->fromSocket = false;
        },
        Qt::QueuedConnection);
}

void JxOutgoingClient::parseReceived(const QByteArray &data) {
    if (data.isEmpty() || d->ignoreInput) return;
    // Bytes after refused ones are never read: the stream ends once the reader is there.
    if (!d->refusal.isEmpty()) return;
    // Anything received proves the connection alive.
    d->pingTimeoutTimer->stop();

    // What comes before bytes that can never be accepted is still read: the stanzas it
    // completes are handled before the stream ends.
    QString refusal;
    JxInputGuard::Bounds bounds;
    bounds.bytes = qMax(1, d->configuration.maxElementBytes());
    bounds.nodes = qMax(1, d->configuration.maxElementNodes());
    bounds.answerBytes = qMax(bounds.bytes, qint64(d->configuration.maxAnswerBytes()));
    bounds.answerNodes = qMax(bounds.nodes, d->configuration.maxAnswerNodes());
    const int admitted = d->guard.admit(data, bounds, refusal);
    const quint64 generation = d->generation;
    const QVector<QPair<int, int>> &around = d->guard.textAround();
    const QVector<JxInputGuard::TreeText> &treeTexts = d->guard.treeTexts();
    if (around.isEmpty() && treeTexts.isEmpty()) {
        giveReader(admitted == data.size() ? data : data.left(admitted));
    } else {
        // The runs taken around the reader went to their answer already; those for the
        // tree wait for the reader to reach their start tags.
        QByteArray rest;
        rest.reserve(admitted);
        int from = 0;
        int a = 0;
        int t = 0;
        while (a < around.size() || t < treeTexts.size()) {
            int runFrom;
            int runTo;
            if (a == around.size() ||
                (t < treeTexts.size() && treeTexts.at(t).from < around.at(a).first)) {
                const JxInputGuard::TreeText &text = treeTexts.at(t++);
                if (text.to > admitted) continue;
                runFrom = text.from;
                runTo = text.to;
                d->treeTexts.push_back(
                    {text.startTag,
                     QString::fromLatin1(data.constData() + runFrom, runTo - runFrom)});
            } else {
                runFrom = around.at(a).first;
                runTo = around.at(a).second;
                ++a;
            }
            rest.append(data.constData() + from, runFrom - from);
            from = runTo;
        }
        rest.append(data.constData() + from, admitted - from);
        giveReader(rest);
    }
    if (admitted < data.size()) {
        // Read up to the refused bytes, then end the stream; nothing that comes meanwhile
        // is taken.
        d->refusal = refusal;
    }
    const bool keepAliveChunk = data.trimmed().isEmpty();
    if (!readTokens() || generation != d->generation) return;
    if (d->readingLater) return;
    // A whitespace keep-alive reaches the extensions as a null element. (The reader holds
    // back whitespace until it sees what follows, so the chunk itself is looked at too.)
    if (!d->deliveredSinceData && (d->keepAliveSeen || keepAliveChunk)) handleStanza(QDomElement());
    d->deliveredSinceData = false;
    d->keepAliveSeen = false;
}

void JxOutgoingClient::giveReader(const QByteArray &bytes) {
    if (bytes.isEmpty()) return;
    if (d->unreadAt == d->unread.size()) d->unread = bytes;
    else d->unread = d->unread.mid(d->unreadAt) + bytes;
    d->unreadAt = 0;
    if (d->readerHungry) (void)feedReader();
}

bool JxOutgoingClient::feedReader() {
    const int left = d->unread.size() - d->unreadAt;
    if (left <= 0) return false;
    const int size = qMin(left, kReaderFeedBytes);
    d->reader.addData(size == d->unread.size() ? d->unread : d->unread.mid(d->unreadAt, size));
    d->unreadAt += size;
    if (d->unreadAt == d->unread.size()) {
        d->unread = QByteArray();
        d->unreadAt = 0;
    }
    d->readerHungry = false;
    return true;
}

bool JxOutgoingClient::readTokens() {
    const quint64 generation = d->generation;
    QXmlStreamReader &reader = d->reader;
    d->readingLater = false;
    bool &delivered = d->deliveredSinceData;
    bool &keepAlive = d->keepAliveSeen;

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::Invalid:
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                if (feedReader()) continue;
                d->readerHungry = true;
                break;
            }
            failMalformed(reader.errorString());
            return false;
        case QXmlStreamReader::StartDocument: {
            // The bytes were checked as UTF-8; the reader must decode them as such.
            const QString encoding = reader.documentEncoding().toString();
            if (!encoding.isEmpty() &&
                encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0) {
                failMalformed(QStringLiteral("the stream declares the encoding ") + encoding,
                              "unsupported-encoding");
                return false;
            }
            break;
        }
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            failMalformed(QStringLiteral("DTD or entity reference"));
            return false;
        case QXmlStreamReader::StartElement: {
            ++d->startTags;
            if (d->depth == 0) {
                if (reader.name() != QLatin1String("stream") ||
                    reader.namespaceUri() != QLatin1String(ns_stream)) {
                    failMalformed(QStringLiteral("the stream does not start with a stream header"));
                    return false;
                }
                QDomDocument header;
                QDomElement element = header.createElementNS(QLatin1String(ns_stream),
                                                             reader.qualifiedName().toString());
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    element.setAttribute(attribute.qualifiedName().toString(),
                                         attribute.value().toString());
                header.appendChild(element);
                d->depth = 1;
                logReceived(QStringLiteral("<stream:stream id='%1' from='%2' version='%3'>")
                                .arg(element.attribute(QStringLiteral("id")),
                                     element.attribute(QStringLiteral("from")),
                                     element.attribute(QStringLiteral("version"))));
                handleStream(element);
                if (generation != d->generation) return false;
                break;
            }
            if (d->depth >= kMaxDepth) {
                failMalformed(QStringLiteral("elements nested deeper than %1").arg(kMaxDepth));
                return false;
            }
            if (d->depth == 1) {
                if (d->keepDocument) d->previousDocument = d->document;
                d->document = QDomDocument();
                d->open.clear();
                d->stanzaStart = reader.characterOffset();
                d->treeTextCharacters = 0;
                d->tracing = traces(JxLogger::ReceivedMessage);
                d->trace.clear();
                d->answerSink.reset();
                d->answerDepth = -1;
                if (!d->answersBegun.isEmpty() && reader.name() == QLatin1String("iq") &&
                    reader.attributes().value(QLatin1String("id")) == d->answersBegun.first()->id)
                    d->answerSink = d->answersBegun.takeFirst();
            }
            JxNameCache &names = d->names;
            // The top-level element makes the stanza's document; the nodes inside it may
            // be copies.
            const QString namespaceUri = names.intern(reader.namespaceUri(), d->lastNamespace);
            const QString name = names.intern(reader.qualifiedName());
            QDomElement element = d->depth == 1 ? d->document.createElementNS(namespaceUri, name)
                                                : d->prototypes.element(namespaceUri, name);
            // Read through a constant copy: iterating the reader's own list as a modifiable
            // one would copy every attribute first.
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (attribute.namespaceUri().isEmpty())
                    d->prototypes.setAttribute(element, names.intern(attribute.qualifiedName()),
                                               names.intern(attribute.value()));
                else
                    element.setAttributeNS(names.intern(attribute.namespaceUri()),
                                           names.intern(attribute.qualifiedName()),
                                           names.intern(attribute.value()));
            }
            if (d->tracing) d->trace.start(reader.qualifiedName(), namespaceUri, attributes);
            if (d->depth == 1) d->document.appendChild(element);
            else d->open.back().appendChild(element);
            d->open.push_back(element);
            ++d->depth;
            if (d->answerSink && d->answerDepth == -1 &&
                reader.name() == d->answerSink->elementName)
                d->answerDepth = d->depth;
            // The element's text, when the guard took it for the tree: read as the
            // reader's would be below.
            while (!d->treeTexts.empty() && d->treeTexts.front().startTag < d->startTags)
                d->treeTexts.pop_front();
            if (!d->treeTexts.empty() && d->treeTexts.front().startTag == d->startTags) {
                const QString text = std::move(d->treeTexts.front().text);
                d->treeTexts.pop_front();
                if (d->tracing) d->trace.text(text.size(), false);
                d->treeTextCharacters += text.size();
                d->open.back().appendChild(d->prototypes.text(text));
                d->previousDocument = QDomDocument();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (d->depth == 1) {
                // Nothing the server sends after its stream end is read.
                serverEndedStream();
                return false;
            }
            if (d->depth == 2) {
                const QDomElement element = d->open.back();
                d->open.clear();
                d->depth = 1;
                d->previousDocument = QDomDocument();
                // A large stanza is let go as soon as the next one starts.
                const qint64 characters =
                    reader.characterOffset() - d->stanzaStart + d->treeTextCharacters;
                d->keepDocument = characters <= kMaxKeptStanzaCharacters;
                delivered = true;
                if (d->tracing) {
                    d->trace.end(reader.qualifiedName());
                    logReceived(JxTraceWriter::receivedLogText(element, d->trace.line()));
                    d->tracing = false;
                }
                d->answerSink.reset();
                d->answerDepth = -1;
                handleStanza(element);
                if (generation != d->generation) return false;
                d->charactersSinceRelease += characters;
                if (characters >= kReleasedStanzaCharacters) d->document = QDomDocument();
                if (characters >= kReleasedStanzaCharacters ||
                    d->charactersSinceRelease >= kReleasedTrafficCharacters) {
                    d->charactersSinceRelease = 0;
                    FreedMemory::releaseSoon();
                }
                // Data from the socket is read in slices: a read of a thousand stanzas (a
                // pull's receipts, the contacts' presences after coming online) would keep
                // the window from its input for as long. The rest is read once the events
                // waiting meanwhile are handled.
                if (d->fromSocket && d->readTurnRunning && d->readTurn.elapsed() >= kReadSliceMs &&
                    !reader.atEnd()) {
                    readLater();
                    return true;
                }
                break;
            }
            if (d->depth == d->answerDepth) {
                traceAround();
                // The element with the answer's text ends: any later text is the tree's.
                d->answerDepth = -2;
            }
            if (d->tracing) d->trace.end(reader.qualifiedName());
            d->open.pop_back();
            --d->depth;
            break;
        case QXmlStreamReader::Characters:
            if (d->depth >= 2) {
                if (d->answerSink && d->depth == d->answerDepth) {
                    traceAround();
                    if (d->tracing) d->trace.text(reader.text());
                    d->answerSink->sink(reader.text());
                    break;
                }
                if (d->tracing) d->trace.text(reader.text());
                // A short text gets a copy of its own (see JxNameCache::intern): sharing the
                // reader's buffer would make the reader copy it back before the next token.
                // The shortest (property names, types, flags) repeat from stanza to stanza
                // and share the cached copy.
                const QStringRef text = reader.text();
                d->open.back().appendChild(d->prototypes.text(
                    text.size() <= JxNameCache::kLongest ? d->names.intern(text)
                    : text.size() > 4096                 ? text.toString()
                                                         : QString(text.unicode(), text.size())));
                if (text.size() > JxNameCache::kLongest) d->previousDocument = QDomDocument();
            } else if (reader.isWhitespace()) {
                keepAlive = true;
            } else {
                failMalformed(QStringLiteral("text outside of any element"));
                return false;
            }
            break;
        default:
            // XML declaration, comments and processing instructions carry nothing.
            break;
        }
        if (token == QXmlStreamReader::Invalid) break;
    }

    if (!d->refusal.isEmpty()) {
        const QString refusal = std::exchange(d->refusal, QString());
        failMalformed(refusal);
        return false;
    }
    return true;
}

// ---- stream ----------------------------------------------------------------------------

void JxOutgoingClient::handleStart() {
    resetReader();
    // Requests of an earlier stream are never answered on this one.
    d->ownRequests.clear();
    // A stream starts only on a live connection: no loss of it was reported yet.
    d->lossReported = false;
    d->streamId.clear();
    d->streamFrom.clear();
    d->streamVersion.clear();
    if (d->sasl) {
        // This is how the access token generated by the mechanism reaches the configuration.
        d->configuration.setExtendParams(d->sasl->extendParams());
        delete d->sasl;
        d->sasl = nullptr;
    }
    d->bindId.clear();
    d->sessionId.clear();
    d->sessionAvailable = false;
    d->sessionStarted = false;
    const QByteArray header = streamHeader(d->configuration.domain());
    _sendData(header, QString::fromUtf8(header));
}

void JxOutgoingClient::handleStream(const QDomElement &element) {
    if (d->streamId.isEmpty()) d->streamId = element.attribute(QStringLiteral("id"));
    if (d->streamFrom.isEmpty()) d->streamFrom = element.attribute(QStringLiteral("from"));
    if (d->streamVersion.isEmpty()) d->streamVersion = element.attribute(QStringLiteral("version"));
}

void JxOutgoingClient::handleStanza(const QDomElement &element) {
    d->pingTimeoutTimer->stop();
    const QString ns = element.namespaceURI();
    const QString name = localNameOf(element);
    // A presence is read before any handler sees it: one that gives a child it is read by
    // twice is refused whole (one line, its kind and sender), so that no handler acts on
    // one of the two while another takes the other, and nothing of it changes any state.
    const bool isPresence = ns == QLatin1String(ns_client) && name == QLatin1String("presence");
    JxPresence presence(JxPresence::Available);
    if (isPresence) {
        presence.parse(element);
        const QString why = presence.malformed();
        if (!why.isEmpty()) {
            warning(QStringLiteral("Presence refused (%1) from %2").arg(why, presence.from()));
            return;
        }
    }
    bool handled = false;
    emit elementReceived(element, handled);
    if (handled || element.isNull()) return;

    if (JxStreamFeatures::isStreamFeatures(element)) {
        handleFeatures(element);
    } else if (ns == QLatin1String(ns_stream) && name == QLatin1String("error")) {
        handleStreamError(element);
    } else if (ns == QLatin1String(ns_tls)) {
        if (name == QLatin1String("proceed")) {
            debug(QStringLiteral("Starting encryption"));
            d->socket->startClientEncryption();
            _connectionTimerRestart();
        }
    } else if (ns == QLatin1String(ns_sasl)) {
        handleSasl(element);
    } else if (ns == QLatin1String(ns_client)) {
        if (name == QLatin1String("iq")) {
            handleIq(element);
        } else if (isPresence) {
            emit presenceReceived(presence);
        } else if (name == QLatin1String("message")) {
            JxMessage message;
            message.parse(element);
            emit messageReceived(message);
        }
    }
}

void JxOutgoingClient::handleFeatures(const QDomElement &element) {
    JxStreamFeatures features;
    features.parse(element);
    const bool encrypted = d->socket->isEncrypted();
    info(QStringLiteral("socket isEncrypted:%1").arg(encrypted ? 1 : 0));
    const JxConfiguration &config = d->configuration;

    if (!encrypted) {
        const JxConfiguration::StreamSecurityMode local = config.streamSecurityMode();
        const JxStreamFeatures::Mode remote = features.tlsMode();
        info(QStringLiteral("socket local security mode:%1 and remote:%2")
                 .arg(int(local))
                 .arg(int(remote)));
        if (!QSslSocket::supportsSsl() &&
            (local == JxConfiguration::TlsMandatory || remote == JxStreamFeatures::Required)) {
            warning(QStringLiteral(
                "Disconnecting as TLS is required, but SSL support is not available"));
            disconnectFromHost();
            return;
        }
        if (local == JxConfiguration::TlsMandatory && remote == JxStreamFeatures::NotOffered) {
            warning(QStringLiteral(
                "Disconnecting as TLS is required, but not supported by the server"));
            disconnectFromHost();
            return;
        }
        if (QSslSocket::supportsSsl() && local != JxConfiguration::TlsNever &&
            remote != JxStreamFeatures::NotOffered) {
            _sendData(startTlsRequest, QString::fromUtf8(startTlsRequest));
            _connectionTimerRestart();
            return;
        }
    }

    const bool saslAvailable = !features.authMechanisms().isEmpty();
    const bool nonSaslAvailable = features.nonSaslAuthMode() != JxStreamFeatures::NotOffered;
    const bool wantSasl = saslAvailable && config.useSASLAuthentication();
    const bool wantNonSasl = !wantSasl && nonSaslAvailable && config.useNonSASLAuthentication();
    if ((wantSasl || wantNonSasl) && !encrypted && !config.allowUnencryptedAuthentication()) {
        // Credentials never cross an unencrypted connection.
        warning(QStringLiteral("Disconnecting as authentication requires an encrypted connection"));
        disconnectFromHost();
        return;
    }
    if (wantSasl) {
        handleSaslStart(features.authMechanisms());
        return;
    }
    if (wantNonSasl) {
        warning(QStringLiteral("nonSaslAvailable and configuration useNonSASLAuthentication"));
        disconnectFromHost();
        return;
    }

    d->sessionAvailable = features.sessionMode() != JxStreamFeatures::NotOffered;
    if (features.bindMode() != JxStreamFeatures::NotOffered) {
        JxBindIq bind(JxIq::Set);
        bind.setResource(config.resource());
        d->bindId = bind.id();
        sendPacket(bind);
        _connectionTimerRestart();
    } else if (d->sessionAvailable) {
        sessionRequest();
    } else {
        d->sessionStarted = true;
        emit connected();
    }
}

void JxOutgoingClient::sessionRequest() {
    JxSessionIq session(JxIq::Set);
    session.setTo(d->configuration.domain());
    d->sessionId = session.id();
    sendPacket(session);
    _connectionTimerRestart();
}

void JxOutgoingClient::handleSaslStart(const QStringList &serverMechanisms) {
    const QStringList ours = JxSaslClient::availableMechanisms();
    QStringList common;
    for (const QString &mechanism : serverMechanisms) {
        if (ours.contains(mechanism)) common << mechanism;
    }
    if (common.isEmpty()) {
        warning(QStringLiteral("No supported SASL Authentication mechanism available"));
        disconnectFromHost();
        return;
    }
    const JxConfiguration &config = d->configuration;
    const QString name = config.saslAuthMechanism();
    if (!common.contains(name)) {
        warning(QStringLiteral("No SASL Authentication mechanism available"));
        disconnectFromHost();
        return;
    }
    delete d->sasl;
    d->sasl = JxSaslClient::create(name, this);
    if (!d->sasl) {
        warning(QStringLiteral("SASL mechanism negotiation failed"));
        disconnectFromHost();
        return;
    }
    info(QStringLiteral("SASL mechanism '%1' selected").arg(d->sasl->mechanism()));
    d->sasl->setHost(config.domain());
    d->sasl->setServiceType(QStringLiteral("xmpp"));
    if (name == QLatin1String("ZIRA-DESKTOP")) {
        d->sasl->setUsername(config.user());
        d->sasl->setPassword(config.password());
        d->sasl->setZIRASessionID(config.ZIRASessionID());
        d->sasl->setPlatform(config.platform());
        d->sasl->setVersion(config.version());
        d->sasl->setExtendParams(config.extendParams());
    } else if (name == QLatin1String("PRIO-JMPWIMO-IMUSTVHLW-HPF")) {
        d->sasl->setUsername(config.user());
        d->sasl->setPassword(config.password());
        d->sasl->setPlatform(config.platform());
        d->sasl->setVersion(config.version());
        d->sasl->setResource(config.resource());
        d->sasl->setExtendParams(config.extendParams());
        d->sasl->setLdap(config.ldap());
    } else {
        warning(QStringLiteral("SASL mechanism client failed"));
        disconnectFromHost();
        return;
    }
    QByteArray response;
    if (!d->sasl->respond(QByteArray(), response)) {
        warning(QStringLiteral("SASL initial response failed"));
        disconnectFromHost();
        return;
    }
    sendPacket(JxSaslAuth(d->sasl->mechanism(), response));
    _connectionTimerRestart();
}

void JxOutgoingClient::handleSasl(const QDomElement &element) {
    if (!d->sasl) {
        warning(QStringLiteral("SASL stanza received, but no mechanism selected"));
        return;
    }
    const QString name = localNameOf(element);
    if (name == QLatin1String("success")) {
        debug(QStringLiteral("Authenticated"));
        d->authenticated = true;
        handleStart();
        _connectionTimerRestart();
    } else if (name == QLatin1String("challenge")) {
        JxSaslChallenge challenge;
        challenge.parse(element);
        QByteArray response;
        if (d->sasl->respond(challenge.value(), response)) {
            sendPacket(JxSaslResponse(response));
            _connectionTimerRestart();
        } else {
            warning(QStringLiteral("Could not respond to SASL challenge"));
            disconnectFromHost();
            emit saslLoginFailed(response);
        }
    } else if (name == QLatin1String("failure")) {
        JxSaslFailure failure;
        failure.parse(element);
        const QString condition = failure.condition();
        d->streamError =
            (condition == QLatin1String("not-authorized") || condition == QLatin1String("bad-auth"))
                ? JxStanza::Error::NotAuthorized
                : JxStanza::Error::UndefinedCondition;
        emit error(JxClient::XmppStreamError, element);
        warning(QStringLiteral("Authentication failure"));
        disconnectFromHost();
    }
}

void JxOutgoingClient::handleStreamError(const QDomElement &element) {
    static const QRegularExpression redirect(QStringLiteral("\\A(?:([^:]+)(:[0-9]+)?)\\z"));
    const QString target = element.firstChildElement(QStringLiteral("see-other-host")).text();
    const QRegularExpressionMatch match = redirect.match(target);
    if (match.hasMatch()) {
        d->redirectHost = match.captured(1);
        d->redirectPort = match.captured(2).isEmpty() ? kDefaultRedirectPort
                                                      : match.captured(2).mid(1).toUShort();
        disconnectFromHost();
        return;
    }
    if (!element.firstChildElement(QStringLiteral("conflict")).isNull()) {
        d->streamError = JxStanza::Error::Conflict;
        info(QStringLiteral("kicked by cellphone"));
    } else if (!element.firstChildElement(QStringLiteral("not-authorized")).isNull()) {
        d->streamError = JxStanza::Error::NotAuthorized;
    } else {
        d->streamError = JxStanza::Error::UndefinedCondition;
    }
    emit error(JxClient::XmppStreamError, element);
}

void JxOutgoingClient::handleIq(const QDomElement &element) {
    const QString id = element.attribute(QStringLiteral("id"));
    const QString type = element.attribute(QStringLiteral("type"));
    if (type.isEmpty()) warning(QStringLiteral("JxStream: iq type can't be empty"));

    // Only a non-empty id can answer one of our own requests.
    if (!id.isEmpty() && id == d->sessionId) {
        JxSessionIq session;
        session.parse(element);
        d->sessionStarted = true;
        emit connected();
        return;
    }
    if (!id.isEmpty() && id == d->bindId && JxBindIq::isBindIq(element)) {
        JxBindIq bind;
        bind.parse(element);
        if (bind.type() != JxIq::Result) return;
        if (!bind.jid().isEmpty()) {
            static const QRegularExpression pattern(
                QStringLiteral("\\A(?:^(u[^@/]+)@([^@/]+)/(.+)$)\\z"));
            const QRegularExpressionMatch match = pattern.match(bind.jid());
            if (match.hasMatch()) {
                d->configuration.setUser(match.captured(1));
                d->configuration.setDomain(match.captured(2));
                d->configuration.setResource(match.captured(3));
            } else {
                warning(QStringLiteral("JxOutgoingClient ") + bind.jid());
            }
        }
        if (d->sessionAvailable) {
            sessionRequest();
        } else {
            d->sessionStarted = true;
            emit connected();
        }
        return;
    }
    if (!id.isEmpty() && id == d->nonSaslId) {
        if (type == QLatin1String("result")) {
            debug(QStringLiteral("Authenticated (Non-SASL)"));
            d->authenticated = true;
            d->sessionStarted = true;
            emit connected();
        } else if (type == QLatin1String("error")) {
            const QString code = element.firstChildElement(QStringLiteral("error"))
                                     .attribute(QStringLiteral("code"));
            if (code == QLatin1String("401")) d->streamError = JxStanza::Error::NotAuthorized;
            else if (code == QLatin1String("403")) d->streamError = JxStanza::Error::Forbidden;
            else if (code == QLatin1String("409")) d->streamError = JxStanza::Error::Conflict;
            emit error(JxClient::XmppStreamError, element);
            warning(QStringLiteral("IQ Authentication failure"));
            disconnectFromHost();
        }
        return;
    }
    if (JxNonSASLAuthIq::isNonSASLAuthIq(element)) {
        // The stream never asks for the non-SASL field list, so a field list that arrives
        // is unsolicited: answering it would hand the password to whoever sent it.
        if (type == QLatin1String("result"))
            warning(QStringLiteral("Unsolicited non-SASL authentication result ignored"));
        return;
    }
    if (JxPingIq::isPingIq(element)) {
        JxIq pong(JxIq::Result);
        pong.setId(id);
        pong.setTo(element.attribute(QStringLiteral("from")));
        sendPacket(pong);
        return;
    }
    JxIq iq(JxIq::Get);
    iq.parse(element);
    if (type != QLatin1String("result") && type != QLatin1String("error")) {
        JxIq answer(JxIq::Error);
        answer.setId(iq.id());
        answer.setTo(iq.from());
        JxStanza::Error error;
        error.setType(JxStanza::Error::Cancel);
        error.setCondition(JxStanza::Error::FeatureNotImplemented);
        error.setCode(0);
        answer.setError(error);
        sendPacket(answer);
        return;
    }
    emit iqReceived(iq);
}

void JxOutgoingClient::_sendNonSASLAuth(bool plainText) {
    const JxConfiguration &config = d->configuration;
    JxNonSASLAuthIq auth;
    auth.setUsername(config.user());
    if (plainText) auth.setPassword(config.password());
    else auth.setDigest(d->streamId, config.password());
    auth.setResource(config.resource());
    d->nonSaslId = auth.id();
    sendPacket(auth);
}

// ---- keep-alive and watchdog -----------------------------------------------------------

void JxOutgoingClient::pingStart() {
    const int interval = d->configuration.keepAliveInterval();
    if (interval > 0) {
        d->keepAliveTimer->setInterval(interval * 1000);
        d->keepAliveTimer->start();
    }
}

void JxOutgoingClient::pingStop() {
    d->keepAliveTimer->stop();
    d->pingTimeoutTimer->stop();
}

void JxOutgoingClient::pingSend() {
    JxPingIq ping;
    ping.setTo(d->configuration.domain());
    sendPacket(ping);
    const int timeout = d->configuration.keepAliveTimeout();
    if (timeout > 0) {
        d->pingTimeoutTimer->setInterval(timeout * 1000);
        d->pingTimeoutTimer->start();
    }
}

void JxOutgoingClient::pingTimeout() {
    warning(QStringLiteral("Ping timeout"));
    // Abort rather than close: a graceful close can linger on a dead connection, and the
    // reconnection that the client schedules for this error would then find the socket busy.
    d->socket->abort();
    // The loss is this error: nothing reported after it counts again.
    d->lossReported = true;
    emit error(JxClient::KeepAliveError, QDomElement());
}

void JxOutgoingClient::_connectionTimeout() {
    warning(QStringLiteral("Xmpp(socket + tls + sasl) connecting timeout"));
    d->dns.abort();
    d->socket->abort();
    warning(QStringLiteral("Socket error: %1 %2")
                .arg(int(QAbstractSocket::SocketTimeoutError))
                .arg(QStringLiteral("Connection timed out")));
    _connectionTimerStop();
    reportLoss();
}

void JxOutgoingClient::_connectionTimerRestart() {
    info(QStringLiteral("Xmpp(socket + tls + sasl) connecting timer restart"));
    d->watchdog->start();
}

void JxOutgoingClient::_connectionTimerStop() {
    info(QStringLiteral("Xmpp(socket + tls + sasl) connecting timer stop"));
    d->watchdog->stop();
}
