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
    if (m_connection) {
        QSslSocket *earlier = m_connection;
        earlier->disconnect(this);
        connect(earlier, &QSslSocket::readyRead, this,
                [this, earlier] { m_earlier += earlier->readAll(); });
        m_earlier += m_received + earlier->readAll();
    }
    m_connection = socket;
    m_received.clear();
    m_pending.clear();
    ++m_count;
    connect(socket, &QSslSocket::readyRead, this, [this, socket] {
        if (socket != m_connection) return;
        const QByteArray data = socket->readAll();
        m_received += data;
        if (m_autoAnswer) {
            m_pending += data;
            answer();
        }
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

bool FakeXmppServer::saslUpToResponse(const QByteArray &challenge) {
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
    return true;
}

bool FakeXmppServer::negotiateSasl(const QByteArray &challenge) {
    if (!saslUpToResponse(challenge)) return false;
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

bool FakeXmppServer::negotiateSaslFailure(const QByteArray &failureText) {
    if (!saslUpToResponse(QByteArrayLiteral("realm=\"localhost\",nonce=\"srvnonce\",qop=\"auth\","
                                            "charset=utf-8,algorithm=md5-sess")))
        return false;
    send("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" + failureText.toBase64() +
         "</challenge>");
    return true;
}

void FakeXmppServer::addRow(const QByteArray &needle, const QByteArray &reply, int times) {
    m_rows.append({needle, reply, times});
}

void FakeXmppServer::clearRows() { m_rows.clear(); }

void FakeXmppServer::setAutoAnswer(bool on) {
    m_autoAnswer = on;
    m_pending.clear();
}

int FakeXmppServer::countSeen(const QByteArray &needle) const {
    int n = 0;
    for (const QByteArray &stanza : m_seen) n += stanza.contains(needle) ? 1 : 0;
    return n;
}

void FakeXmppServer::setReflection(const QString &ownJid, const QString &propertiesNs,
                                   const QString &receiptsNs, qint64 firstSeqNo) {
    m_ownJid = ownJid;
    m_propertiesNs = propertiesNs;
    m_receiptsNs = receiptsNs;
    m_nextSeqNo = firstSeqNo;
}

namespace {

QByteArray attributeOf(const QByteArray &stanza, const char *name) {
    const int end = stanza.indexOf('>');
    const QRegularExpression pattern(
        QStringLiteral("\\s%1=[\"']([^\"']*)[\"']").arg(QLatin1String(name)));
    const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(stanza.left(end)));
    return m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();
}

QByteArray propertyXml(const QString &name, const QString &value) {
    return "<property><name>" + name.toUtf8() + "</name><value type=\"string\">" + value.toUtf8() +
           "</value></property>";
}

} // namespace

void FakeXmppServer::answer() {
    // Complete top-level stanzas only; the stream header and SASL elements are not stanzas.
    static const QRegularExpression stanza(
        QStringLiteral("<(iq|message|presence)\\b(?:[^>]*?/>|.*?</\\1>)"),
        QRegularExpression::DotMatchesEverythingOption);
    for (;;) {
        const QString text = QString::fromUtf8(m_pending);
        const QRegularExpressionMatch m = stanza.match(text);
        if (!m.hasMatch()) return;
        const QByteArray element = m.captured(0).toUtf8();
        m_pending = text.mid(m.capturedEnd(0)).toUtf8();
        m_seen.append(element);
        const QByteArray id = attributeOf(element, "id");
        if (m.captured(1) == QLatin1String("message") && !m_ownJid.isEmpty() &&
            element.contains("<properties")) {
            send(reflect(element, id));
            continue;
        }
        for (Row &row : m_rows) {
            if (row.times == 0 || !element.contains(row.needle)) continue;
            if (row.times > 0) --row.times;
            QByteArray reply = row.reply;
            reply.replace("{id}", id).replace("{to}", attributeOf(element, "to"));
            send(reply);
            break;
        }
    }
}

QByteArray FakeXmppServer::reflect(const QByteArray &message, const QByteArray &id) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QByteArray out = message;
    // From the own account, whatever the client wrote.
    const QByteArray from = attributeOf(out, "from");
    if (!from.isNull())
        out.replace(" from='" + from + "'", "").replace(" from=\"" + from + "\"", "");
    out.replace(0, int(qstrlen("<message")), "<message from='" + m_ownJid.toUtf8() + "'");
    // What the client wrote under the server's names is dropped first, as the service drops
    // it: the client reads a name given twice as no message at all.
    static const QRegularExpression stamped(QStringLiteral(
        "<property><name>message\\.prop\\.(timestamp|seqNo)</name><value[^>]*>[^<]*</value>"
        "</property>"));
    out = QString::fromUtf8(out).remove(stamped).toUtf8();
    const QByteArray added =
        propertyXml(QStringLiteral("message.prop.timestamp"), QString::number(now)) +
        propertyXml(QStringLiteral("message.prop.seqNo"), QString::number(m_nextSeqNo++));
    const int close = out.lastIndexOf("</properties>");
    if (close >= 0) out.insert(close, added);
    const QString domain = m_ownJid.section(QLatin1Char('@'), 1).section(QLatin1Char('/'), 0, 0);
    return out + serverReceipt(domain, m_receiptsNs, QString::fromUtf8(id), now);
}

QByteArray FakeXmppServer::serverReceipt(const QString &domain, const QString &receiptsNs,
                                         const QString &id, qint64 timestampMs) {
    return "<message from='" + domain.toUtf8() + "'><received xmlns='" + receiptsNs.toUtf8() +
           "' id='" + id.toUtf8() + "' timestamp='" + QByteArray::number(timestampMs) +
           "'/></message>";
}

QByteArray FakeXmppServer::streamError(const QByteArray &condition, const QByteArray &after) {
    return "<stream:error><" + condition + " xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>" +
           after + "</stream:error></stream:stream>";
}

QByteArray FakeXmppServer::conflictStreamError(const QByteArray &endSessionBase64) {
    return streamError("conflict",
                       "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams'>Replaced</text>"
                       "<sessionend xmlns='urn:tessaly:test'>" +
                           endSessionBase64 + "</sessionend>");
}

} // namespace TestServers
