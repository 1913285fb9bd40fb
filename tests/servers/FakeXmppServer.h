#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>

namespace TestServers {

// A scripted XMPP server on 127.0.0.1 for what a real server will not do: redirects,
// silence, crafted failures, broken XML, chosen certificates. The test drives it step by
// step: wait for what the client sent, send an answer, switch on TLS.
//
//   FakeXmppServer server;
//   server.setIdentity(certs.leaf.certificate(), certs.leaf.key(), {certs.ca.certificate()});
//   server.listenLocal();
//   client.connectToServer(config);              // host 127.0.0.1, port server.port()
//   QVERIFY(server.negotiateTls());
//   QVERIFY(server.negotiateSasl());
//   QVERIFY(server.negotiateBind("u1@localhost/res"));
//
// Each new connection replaces the previous one as "the connection"; data received on it
// is collected until taken.
class FakeXmppServer : public QTcpServer {
    Q_OBJECT

public:
    explicit FakeXmppServer(QObject *parent = nullptr);
    ~FakeXmppServer() override;

    // Certificate and key presented in TLS, with further chain certificates after it.
    void setIdentity(const QSslCertificate &certificate, const QSslKey &key,
                     const QList<QSslCertificate> &chain = QList<QSslCertificate>());
    bool listenLocal();
    // TLS from the first byte on every new connection (no STARTTLS).
    void setDirectTls(bool direct) { m_directTls = direct; }
    quint16 port() const { return serverPort(); }

    QSslSocket *connection() const { return m_connection; }
    int connectionCount() const { return m_count; }
    bool waitForConnections(int count, int timeoutMs = 15000);

    QByteArray received() const { return m_received; }
    QByteArray takeReceived();
    // Waits until the data received since the last take contains `needle`.
    bool waitForReceived(const QByteArray &needle, int timeoutMs = 15000);
    // What connections replaced by a newer one received and was not taken: a client that
    // reconnects at once may replace its connection before its last words were read.
    QByteArray receivedOnEarlierConnections() const { return m_earlier; }
    void send(const QByteArray &bytes);
    void startTls();
    bool waitForEncrypted(int timeoutMs = 15000);
    void closeConnection();
    void abortConnection();
    bool waitForDisconnected(int timeoutMs = 15000);

    // The server's stream header.
    static QByteArray streamHeader(const QString &from = QStringLiteral("localhost"),
                                   const QString &id = QStringLiteral("fake1"));
    // The value of the attribute "id" of the last element `tag` in the received data.
    QByteArray lastId(const QByteArray &tag = QByteArrayLiteral("iq")) const;

    // Standard negotiation steps of the server side. Each waits for the client, answers,
    // and returns false when the client did not do its part in time.
    bool negotiateTls();
    bool negotiateSasl(const QByteArray &challenge = QByteArrayLiteral(
                           "realm=\"localhost\",nonce=\"srvnonce\",qop=\"auth\","
                           "charset=utf-8,algorithm=md5-sess"));
    bool negotiateBind(const QString &jid = QStringLiteral("u1001@localhost/Jx"));
    // SASL up to the client's response, answered with a further challenge carrying the
    // service's failure text (what the mechanisms report as a SASL error).
    bool negotiateSaslFailure(const QByteArray &failureText);

    // ---- Scripted answers: tables of expected request -> reply ----
    //
    // With auto answering on, every complete top-level stanza the client sends is matched
    // against the rows in order: the first row whose needle the stanza contains sends its
    // reply, with "{id}" replaced by the stanza's id and "{to}" by its "to". A row with a
    // count answers that many times and is then skipped. Later issues add rows, not code.
    void addRow(const QByteArray &needle, const QByteArray &reply, int times = -1);
    void clearRows();
    void setAutoAnswer(bool on);
    // The stanzas auto answering has seen, in order (answered or not).
    QList<QByteArray> seenStanzas() const { return m_seen; }
    int countSeen(const QByteArray &needle) const;

    // Reflections: each chat message the client sends ("message" with a "properties"
    // child) comes back from `ownJid` with the server's timestamp (milliseconds since the
    // epoch, `clock`) and the next sequence number added as properties of `propertiesNs`,
    // followed by a server receipt in `receiptsNs` from the domain. Needs auto answering.
    void setReflection(const QString &ownJid, const QString &propertiesNs,
                       const QString &receiptsNs, qint64 firstSeqNo = 1);
    // A receipt as the server sends it.
    static QByteArray serverReceipt(const QString &domain, const QString &receiptsNs,
                                    const QString &id, qint64 timestampMs);
    // A stream error with the condition and the children after it (a text, an
    // application element); the conflict form carries the Base64 of a session-end record
    // as its third child element.
    static QByteArray streamError(const QByteArray &condition, const QByteArray &after = {});
    static QByteArray conflictStreamError(const QByteArray &endSessionBase64);

signals:
    void dataReceived();

protected:
    void incomingConnection(qintptr handle) override;

private:
    QPointer<QSslSocket> m_connection;
    QList<QSslCertificate> m_chain;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QByteArray m_received;
    QByteArray m_earlier;
    int m_count = 0;
    bool m_directTls = false;

    struct Row {
        QByteArray needle;
        QByteArray reply;
        int times = -1;
    };
    // SASL from the stream header to the client's response to `challenge`.
    bool saslUpToResponse(const QByteArray &challenge);
    void answer();
    QByteArray reflect(const QByteArray &message, const QByteArray &id);

    QList<Row> m_rows;
    bool m_autoAnswer = false;
    QByteArray m_pending; // received since auto answering last looked
    QList<QByteArray> m_seen;
    QString m_ownJid;
    QString m_propertiesNs;
    QString m_receiptsNs;
    qint64 m_nextSeqNo = 0;
};

} // namespace TestServers
