#pragma once

// A second account on the Prosody stand-in, driven line by line: tests/servers/contact_peer.py
// run by the system Python (slixmpp). Header-only. The test sends commands and waits for the
// lines the peer prints (what it did, and every subscription presence it got), never for a
// fixed time.
//
//   TestSupport::ContactPeer peer(server, "u200", "secret-u200");
//   QVERIFY2(peer.waitFor("ready"), peer.failure());
//   peer.send({{"join", roomJid}});
//   QVERIFY2(peer.waitFor("joined"), peer.failure());

#include "servers/OwnedProcess.h"
#include "servers/ProsodyServer.h"
#include "support/PythonScript.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTest>

#include <functional>

namespace TestSupport {

class ContactPeer {
public:
    // The CA file goes into the server's folder.
    ContactPeer(const TestServers::ProsodyServer &server, const QString &user,
                const QString &password) {
        const QString caFile = server.directory() + QStringLiteral("/peer-ca.pem");
        QFile ca(caFile);
        if (ca.open(QIODevice::WriteOnly)) ca.write(server.certificates().ca.certificate().toPem());
        m_process.start(systemPython(),
                        {TestServers::ProsodyServer::contactPeerScript(),
                         QString::number(server.port()), user + QLatin1Char('@') + server.domain(),
                         password, caFile});
    }
    ~ContactPeer() {
        if (m_process.state() == QProcess::NotRunning) return;
        send({{QStringLiteral("quit"), true}});
        if (!m_process.waitForFinished(20000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    ContactPeer(const ContactPeer &) = delete;
    ContactPeer &operator=(const ContactPeer &) = delete;

    void send(const QJsonObject &command) {
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    }

    // Waits (at most 60 s) until a line after the last one consumed matches; the lines
    // before it are consumed with it. False when the peer ended or the time ran out.
    bool waitFor(const std::function<bool(const QJsonObject &)> &match, int timeoutMs = 60000) {
        QElapsedTimer clock;
        clock.start();
        while (true) {
            readLines();
            for (; m_next < m_lines.size();)
                if (match(m_lines.at(m_next++))) return true;
            if (m_process.state() == QProcess::NotRunning || clock.elapsed() > timeoutMs)
                return false;
            QTest::qWait(20);
        }
    }
    // A line that holds this key.
    bool waitFor(const QString &key) {
        return waitFor([key](const QJsonObject &line) { return line.contains(key); });
    }

    // Every line printed so far, and the subscription presences among them as
    // "type from status".
    QList<QJsonObject> lines() {
        readLines();
        return m_lines;
    }
    QStringList subscriptionsGot() {
        QStringList out;
        for (const QJsonObject &line : lines())
            if (line.contains(QStringLiteral("got")))
                out << QStringLiteral("%1 %2 %3")
                           .arg(line.value(QStringLiteral("got")).toString(),
                                line.value(QStringLiteral("from")).toString(),
                                line.value(QStringLiteral("status")).toString())
                           .trimmed();
        return out;
    }

    // What to show when a wait failed: the lines and the peer's standard error.
    QByteArray failure() {
        QByteArray text;
        for (const QJsonObject &line : lines())
            text += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
        return text + m_process.readAllStandardError();
    }

private:
    void readLines() {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (!line.isEmpty()) m_lines << QJsonDocument::fromJson(line).object();
        }
    }

    TestServers::OwnedProcess m_process;
    QList<QJsonObject> m_lines;
    int m_next = 0;
};

} // namespace TestSupport
