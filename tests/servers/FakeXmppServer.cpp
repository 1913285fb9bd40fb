#include "servers/FakeXmppServer.h"

#include <QRegularExpression>
#include <QSslConfiguration>
#include <QtTest/QTest>

namespace TestServers {

FakeXmppServer::FakeXmppServer(QObject *parent) : QTcpServer(parent) {}

FakeXmppServer::~FakeXmppServer() {
    if (m_connection) m_connection->abort();
}

void FakeXmppServer::setIdentity(const QSslCertificate &certificate, const QSslKey &key,
                                 const QList<QSslCertificate> &chain) {
    m_certificate = certificate;
    m_key = key;
    m_chain = chain;
}

bool FakeXmppServer::listenLocal() { return listen(QHostAddress::LocalHost, 0); }

void FakeXmppServer::incomingConnection(qintptr handle) {
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    if (m_connection) m_connection->disconnect(this);
    m_connection = socket;
    m_received.clear();
    ++m_count;
    connect(socket, &QSslSocket::readyRead, this, [this, socket] {
        if (socket != m_connection) return;
        m_received += socket->readAll();
        emit dataReceived();
    });
    // The client's certificate is not asked for.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    if (m_directTls) startTls();
}

bool FakeXmppServer::waitForConnections(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return m_count >= count; }, timeoutMs);
}

QByteArray FakeXmppServer::takeReceived() {
    const QByteArray out = m_received;
    m_received.clear();
    return out;
}

bool FakeXmppServer::waitForReceived(const QByteArray &needle, int timeoutMs) {
    return QTest::qWaitFor([&] { return m_received.contains(needle); }, timeoutMs);
}

void FakeXmppServer::send(const QByteArray &bytes) {
    if (m_connection) {
        m_connection->write(bytes);
        m_connection->flush();
    }
}

void FakeXmppServer::startTls() {
    if (!m_connection) return;
    QSslConfiguration ssl = m_connection->sslConfiguration();
    ssl.setLocalCertificateChain(QList<QSslCertificate>() << m_certificate << m_chain);
    ssl.setPrivateKey(m_key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_connection->setSslConfiguration(ssl);
    m_connection->startServerEncryption();
}

bool FakeXmppServer::waitForEncrypted(int timeoutMs) {
    return QTest::qWaitFor([&] { return m_connection && m_connection->isEncrypted(); }, timeoutMs);
}

void FakeXmppServer::closeConnection() {
    if (m_connection) m_connection->disconnectFromHost();
}

void FakeXmppServer::abortConnection() {
    if (m_connection) m_connection->abort();
}

bool FakeXmppServer::waitForDisconnected(int timeoutMs) {
    return QTest::qWaitFor(
        [&] { return !m_connection || m_connection->state() == QAbstractSocket::UnconnectedState; },
        timeoutMs);
}

QByteArray FakeXmppServer::streamHeader(const QString &from, const QString &id) {
    return "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
           "xmlns:stream='http://etherx.jabber.org/streams' "
           "id='" +
           id.toUtf8() + "' from='" + from.toUtf8() + "' version='1.0' xml:lang='en'>";
}

QByteArray FakeXmppServer::lastId(const QByteArray &tag) const {
    const QRegularExpression pattern(
        QStringLiteral("<%1[^>]*\\bid=[\"']([^\"']*)[\"']").arg(QString::fromUtf8(tag)));
    QByteArray id;
    auto it = pattern.globalMatch(QString::fromUtf8(m_received));
    while (it.hasNext()) id = it.next().captured(1).toUtf8();
    return id;
}

bool FakeXmppServer::negotiateTls() {
    if (!waitForReceived("<stream:stream")) return false;
    takeReceived();
    send(streamHeader() +
         "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>"
         "</stream:features>");
    if (!waitForReceived("<starttls")) return false;
    takeReceived();
    send("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    startTls();
    return waitForEncrypted();
}

bool FakeXmppServer::negotiateSasl(const QByteArray &challenge) {
    if (!waitForReceived("<stream:stream")) return false;
    takeReceived();
    send(streamHeader() +
         "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
         "<mechanism>ZIRA-DESKTOP</mechanism><mechanism>PRIO-JMPWIMO-IMUSTVHLW-HPF</mechanism>"
         "</mechanisms></stream:features>");
    if (!waitForReceived("<auth")) return false;
    takeReceived();
    send("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" + challenge.toBase64() +
         "</challenge>");
    if (!waitForReceived("</response>")) return false;
    takeReceived();
    send("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
    return true;
}

bool FakeXmppServer::negotiateBind(const QString &jid) {
    if (!waitForReceived("<stream:stream")) return false;
    takeReceived();
    send(streamHeader() +
         "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>");
    if (!waitForReceived("</iq>")) return false;
    const QByteArray id = lastId();
    takeReceived();
    send("<iq type='result' id='" + id + "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>" +
         jid.toUtf8() + "</jid></bind></iq>");
    return true;
}

} // namespace TestServers
