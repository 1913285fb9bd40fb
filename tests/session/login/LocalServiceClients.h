// The programs a test of the local service drives: tessaly-service, clients of the session
// layer in processes of their own (tessaly-session-client) and a raw connection of an account
// by an ordinary XMPP client (slixmpp), all speaking in lines.
#pragma once

#include "protocol/tessaly.pb.h"
#include "servers/OwnedProcess.h"
#include "servers/ProsodyServer.h"
#include "support/PythonScript.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest/QtTest>

namespace LocalService {

constexpr int kWait = 60000; // only a bound for waiting, never a measure

// A process that speaks in lines: every line it printed, and a wait for the next line
// that starts with a given text.
class LineProcess : public QObject {
public:
    LineProcess() {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { read(); });
    }
    ~LineProcess() override { stop(); }

    bool start(const QString &program, const QStringList &args) {
        m_process.start(program, args);
        return m_process.waitForStarted(10000);
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    void say(const QString &line) { m_process.write(line.toUtf8() + '\n'); }

    // The first line from `from` on (an index into lines) that starts with `prefix`; waits
    // for it. Null when it did not come, or the process ended first.
    QString waitFor(const QString &prefix, int *from = nullptr) {
        int start = from ? *from : m_next;
        QDeadlineTimer deadline(kWait);
        for (;;) {
            for (int i = start; i < lines.size(); ++i) {
                if (!lines.at(i).startsWith(prefix)) continue;
                if (from) *from = i + 1;
                else m_next = i + 1;
                return lines.at(i);
            }
            start = lines.size();
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                read();
                if (lines.size() == start) return QString();
                continue;
            }
            QTest::qWait(10);
        }
    }
    // All lines so far that start with `prefix`.
    QStringList all(const QString &prefix) const {
        return lines.filter(QRegularExpression('^' + QRegularExpression::escape(prefix)));
    }
    // The messages an XMPP peer printed so far (its {"message": id, ...} lines) with the id.
    QList<QJsonObject> messages(const QString &id) const {
        QList<QJsonObject> out;
        for (const QString &line : all(QStringLiteral("{\"message\"")))
            if (const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
                o.value(QStringLiteral("message")).toString() == id)
                out << o;
        return out;
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

    QStringList lines;

private:
    void read() {
        while (m_process.canReadLine()) lines << QString::fromUtf8(m_process.readLine()).trimmed();
    }

    TestServers::OwnedProcess m_process;
    int m_next = 0;
};

struct Account {
    QString user;
    QString password;
};

// What the service printed once ready: the accounts it made, its authority's certificate
// file and the port of its XMPP server.
struct ServiceLines {
    QList<Account> accounts;
    QString ca;
    quint16 xmppPort = 0;

    // The account of that user name; an empty one when the service made none.
    Account account(const QString &user) const {
        for (const Account &a : accounts)
            if (a.user == user) return a;
        return {};
    }
};

inline ServiceLines readyLines(const LineProcess &service) {
    ServiceLines out;
    for (const QString &line : service.all(QStringLiteral("account "))) {
        const QStringList w = line.split(' ');
        out.accounts << Account{w.value(1), w.value(2)};
    }
    out.ca = service.all(QStringLiteral("ca ")).value(0).mid(3);
    out.xmppPort = quint16(
        service.all(QStringLiteral("xmpp ")).value(0).section(' ', 1, 1).section(':', 1).toUInt());
    return out;
}

// A connection of the account's own by an ordinary XMPP client (slixmpp), which writes the
// stanzas it is given and prints every message it receives (with the stanza's XML when
// `withXml`). False when it did not sign in.
inline bool startPeer(LineProcess &peer, const ServiceLines &service, const Account &account,
                      bool withXml = false) {
    return peer.start(TestSupport::systemPython(), {TestServers::ProsodyServer::contactPeerScript(),
                                                    QString::number(service.xmppPort),
                                                    account.user + QStringLiteral("@localhost"),
                                                    account.password, service.ca}) &&
           !peer.waitFor(QStringLiteral("{\"ready\"")).isNull() &&
           (peer.say(withXml ? QStringLiteral("{\"watch\": \"xml\"}")
                             : QStringLiteral("{\"watch\": true}")),
            true) &&
           !peer.waitFor(QStringLiteral("{\"watching\"")).isNull();
}

// A client of the session layer against the service of the test, in its own process.
class Client : public LineProcess {
public:
    bool start(const QString &deployment, const QString &folder) {
        return LineProcess::start(QStringLiteral(TESSALY_SESSION_CLIENT), {deployment, folder}) &&
               !waitFor(QStringLiteral("ready")).isNull();
    }
    bool signIn(const Account &account, const QString &resource = QString()) {
        say(QStringLiteral("password %1 %2 %3").arg(account.user, account.password, resource));
        return waitFor(QStringLiteral("online")) == QLatin1String("online");
    }
    void say(const QString &line) { LineProcess::say(line.trimmed()); }
    // Asks `command` again until its answer, the line that starts with `prefix`, satisfies
    // `ok`: what the server or another client changed arrives in its own time. The last
    // answer (null when none came).
    template <typename Ok>
    QString askUntil(const QString &command, const QString &prefix, Ok ok) {
        QDeadlineTimer deadline(kWait);
        QString line;
        do {
            say(command);
            line = waitFor(prefix);
            if (line.isNull() || ok(line)) return line;
            QTest::qWait(50);
        } while (!deadline.hasExpired());
        return line;
    }
    // The number of messages the client still delivers, once it is `wanted` or some 30 s
    // passed.
    int settledTasks(int wanted) {
        int tasks = -1;
        for (int i = 0; i < 150 && tasks != wanted; ++i) {
            if (i) QTest::qWait(200);
            say(QStringLiteral("tasks"));
            tasks = waitFor("tasks ").section(' ', 1).toInt();
        }
        return tasks;
    }
    static QStringList namesOf(const QString &answer) {
        QStringList out = answer.section(' ', 1).split(',', Qt::SkipEmptyParts);
        out.removeAll(QStringLiteral("-"));
        return out;
    }
    // The names of a "contacts" or "requests" answer.
    QStringList names(const QString &command) {
        return waitForNames(command, [](const QStringList &) { return true; });
    }
    template <typename Ok>
    QStringList waitForNames(const QString &command, Ok ok) {
        const QString line = askUntil(command, command + ' ',
                                      [&ok](const QString &answer) { return ok(namesOf(answer)); });
        return namesOf(line);
    }
    // The text of the received message `uid`, with "src seq" in front.
    QString received(const QString &uid) {
        const QString line = waitFor(QStringLiteral("received %1 ").arg(uid));
        const QStringList w = line.split(' ');
        if (w.size() < 5) return QString();
        return QStringLiteral("%1 %2 %3")
            .arg(w[2], w[3], QString::fromUtf8(QByteArray::fromBase64(w[4].toLatin1())));
    }
};

// The reply payload of an "iq" command's line: result number and the payload text.
inline QPair<int, QByteArray> iqReply(const QString &line) {
    const QStringList w = line.split(' ');
    return {w.value(2).toInt(),
            w.value(3) == QLatin1String("-") ? QByteArray() : w.value(3).toLatin1()};
}

inline QString base64Of(const google::protobuf::MessageLite &message) {
    return QString::fromLatin1(QByteArray::fromStdString(message.SerializeAsString()).toBase64());
}

// The whole history of a session on the service, as the client's pull gets it.
inline wire::ChatSessionMessageGetResponse historyPage(Client &client, const QString &session) {
    wire::ChatSessionMessageGetRequest request;
    request.set_sessionid(session.toStdString());
    request.set_messageseqno(0);
    request.set_len(1000);
    client.say(QStringLiteral("iq sessionmessage sessionmessage ") + base64Of(request));
    wire::ChatSessionMessageGetResponse page;
    if (!page.ParseFromString(
            QByteArray::fromBase64(iqReply(client.waitFor("iq sessionmessage")).second)
                .toStdString()))
        page.mutable_result()->set_return_code(999999);
    return page;
}

// The command that has the slixmpp peer write the stanza as it stands.
inline QString rawCommand(const QString &xml) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("raw"), xml}}).toJson(QJsonDocument::Compact));
}

// The properties extension of a message, as a client writes it.
inline QString propertiesXml(const QList<QPair<QString, QString>> &values) {
    QString xml =
        QStringLiteral("<properties xmlns='http://www.jivesoftware.com/xmlns/xmpp/properties'>");
    for (const auto &value : values)
        xml += QStringLiteral("<property><name>%1</name><value type='string'>%2</value></property>")
                   .arg(value.first, value.second.toHtmlEscaped());
    return xml + QStringLiteral("</properties>");
}

// A plain text as an ordinary client writes it: "chat" to an account or "groupchat" to a
// room, its uid in the message's own properties.
inline QString plainText(const QString &to, const QString &stanzaId, const QString &uid, bool group,
                         const QString &body) {
    const QString properties = propertiesXml(
        {{QStringLiteral("message.prop.type"), QStringLiteral("message.prop.type.chat")},
         {QStringLiteral("message.prop.im.msgtype"), QStringLiteral("text")},
         {QStringLiteral("message.prop.chattype"), group ? "group" : "single"},
         {QStringLiteral("message.prop.id"), uid},
         {QStringLiteral("message.prop.security"), QStringLiteral("plain")},
         {QStringLiteral("message.prop.destroy"), QStringLiteral("never_burn")},
         {QStringLiteral("message.prop.with"), to}});
    return QStringLiteral("<message xmlns='jabber:client' to='%1' id='%2' type='%3'><body>%4</body>"
                          "%5</message>")
        .arg(to, stanzaId, group ? QStringLiteral("groupchat") : QStringLiteral("chat"), body,
             properties);
}

} // namespace LocalService
