// The local service (tessaly-service) with clients of the real session layer, each in a
// process of its own with its own data folder (tessaly-session-client): sign-in by password
// and by verification code, the application server's directory lookup by Orvo ID and its
// password reset, the deployment file that keeps the client on this machine, the bootstrap answered
// from the server's state, secure texts both ways with the server's reflections, sequence numbers
// and receipts, messages kept for an account that is signed out, the requests the service does not
// know or cannot read, groups, remote destroys one to one and in a group, the cloud requests
// (upload token, categories, the unread count, the capacity the files use), the own settings that
// list the account in the directory and the directory's demo departments with their people, texts
// to the demo bots with their answers and the refusals of texts to other bots, and a
// third account of an ordinary XMPP client (slixmpp) that sees presences and group messages and
// whose claimed sender the server replaces with its own stream's; on such a connection of a
// member's own, the forged group pushes, copied ids and requests beyond the member's role that the
// service refuses, changing nothing for the others.

#include "LocalServiceClients.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

using namespace LocalService;

namespace {

// The unread count the service lists for a session (-1: not listed), asked by a client
// that holds `held` of it (-1: nothing of it).
int listedUnread(Client &client, const QString &session, int held = -1) {
    wire::ChangedMessageSyncRequest request;
    if (held >= 0) {
        wire::ChangedChatSessionInfo *info = request.add_changedsessionlist();
        info->set_sessionid(session.toStdString());
        info->set_firstmessageseqno(1);
        info->set_lastmessageseqno(1000000);
        info->set_unreadcount(quint32(held));
    }
    const QString payload = base64Of(request);
    client.say(QStringLiteral("iq changedmessagesync changedmessagesync ") +
               (payload.isEmpty() ? QStringLiteral("-") : payload));
    wire::ChangedMessageSyncResponse reply;
    if (!reply.ParseFromString(
            QByteArray::fromBase64(iqReply(client.waitFor("iq changedmessagesync")).second)
                .toStdString()))
        return -2;
    for (const auto *list : {&reply.addedsessionlist(), &reply.updatedsessionlist()})
        for (const wire::ChatSessionInfo &info : *list)
            if (QString::fromStdString(info.sessionid()) == session) return int(info.unreadcount());
    return -1;
}

// Whether the service lists a message as burnt or destroyed remotely, which a client that
// pulls it leaves out.
bool listedAsGone(int status) {
    return status == wire::Destroyed || status == wire::AllDestroyed || status == wire::Deleted;
}

// The message ids of a session's history on the service that a client keeps of a pull
// (without a group's events, which the service keeps there beside them).
QStringList historyIds(Client &client, const QString &session) {
    const wire::ChatSessionMessageGetResponse page = historyPage(client, session);
    if (page.result().return_code() == 999999) return {QStringLiteral("unreadable")};
    QStringList ids;
    for (const wire::IMMessage &m : page.msgs())
        if (!listedAsGone(m.status()) &&
            m.content().find("jabber.org/protocol/muc#") == std::string::npos)
            ids << QString::fromStdString(m.id());
    return ids;
}

// The states of a session's messages whose ids start with `prefix`, as a pull of the whole
// session (`pull`) or the status query of its range lists them; "refused" with the service's
// code, "failed" with the request's result.
QMap<QString, int> listedStates(Client &client, const QString &session, const QString &prefix,
                                bool pull) {
    QMap<QString, int> out;
    const auto take = [&](const QString &id, int status) {
        if (id.startsWith(prefix)) out.insert(id, status);
    };
    if (pull) {
        const wire::ChatSessionMessageGetResponse page = historyPage(client, session);
        if (page.result().return_code() != 0)
            out.insert(QStringLiteral("refused"), int(page.result().return_code()));
        for (const auto &m : page.msgs()) take(QString::fromStdString(m.id()), int(m.status()));
        return out;
    }
    wire::ChatSessionMessageStatusGetRequest request;
    request.set_sessionid(session.toStdString());
    request.set_firstmessageseqno(1);
    request.set_lastmessageseqno(1000);
    client.say(QStringLiteral("iq sessionmessagestatus sessionmessagestatus ") + base64Of(request));
    const QPair<int, QByteArray> reply = iqReply(client.waitFor("iq sessionmessagestatus"));
    wire::ChatSessionMessageStatusGetResponse response;
    if (reply.first != 0 ||
        !response.ParsePartialFromString(QByteArray::fromBase64(reply.second).toStdString()))
        out.insert(QStringLiteral("failed"), reply.first);
    else if (response.result().return_code() != 0)
        out.insert(QStringLiteral("refused"), int(response.result().return_code()));
    for (const auto &m : response.msgs()) take(QString::fromStdString(m.id()), int(m.status()));
    return out;
}

// Whether a tip's sentence reads as `pattern`, where a member's name written as {Name} may
// carry the organisation prefix the client shows before it ("<department> - <group> - Name"),
// and {Name|Alias} reads as either (the alias the account gave the member in an earlier test).
bool sentenceMatches(const QString &text, const QString &pattern) {
    QString rx = QRegularExpression::escape(pattern);
    rx.replace(QRegularExpression(QStringLiteral(R"(\\\{(\w+)\\\|(\w+)\\\})")),
               QStringLiteral("(?:.+ - )?(?:\\1|\\2)"));
    rx.replace(QRegularExpression(QStringLiteral(R"(\\\{(\w+)\\\})")),
               QStringLiteral("(?:.+ - )?\\1"));
    return QRegularExpression('^' + rx + '$').match(text).hasMatch();
}

// A text's properties in a chat of the type ("single", "group") under the uid, naming the
// chat `with` when given.
QString textProperties(const QString &chatType, const QString &uid,
                       const QString &with = QString()) {
    QList<QPair<QString, QString>> values{
        {QStringLiteral("message.prop.type"), QStringLiteral("message.prop.type.chat")},
        {QStringLiteral("message.prop.chattype"), chatType},
        {QStringLiteral("message.prop.id"), uid},
        {QStringLiteral("message.prop.security"), QStringLiteral("plain")},
        {QStringLiteral("message.prop.im.msgtype"), QStringLiteral("text")}};
    if (!with.isNull()) values.append({QStringLiteral("message.prop.with"), with});
    return propertiesXml(values);
}

// A plain text's properties in the chat of the bot, as a client writes them.
QString botTextProperties(const QString &uid, const QString &bot) {
    return propertiesXml(
        {{QStringLiteral("message.prop.type"), QStringLiteral("message.prop.type.chat")},
         {QStringLiteral("message.prop.im.msgtype"), QStringLiteral("text")},
         {QStringLiteral("message.prop.chattype"), QStringLiteral("bot")},
         {QStringLiteral("message.prop.id"), uid},
         {QStringLiteral("message.prop.security"), QStringLiteral("plain")},
         {QStringLiteral("message.prop.with"), bot + QStringLiteral("@bot.localhost")}});
}

// A control message's properties of the kind.
QString controlProperties(const QString &kind) {
    return propertiesXml(
        {{QStringLiteral("message.prop.type"), QStringLiteral("message.prop.type.ctrl")},
         {QStringLiteral("message.prop.ctrl.msgtype"), kind}});
}

// Whether the peer got an error answer to its stanza `id`.
bool answeredWithError(const LineProcess &peer, const QString &id) {
    for (const QString &line : peer.all(QStringLiteral("{\"message\": \"%1\"").arg(id)))
        if (line.contains(QStringLiteral("\"type\": \"error\""))) return true;
    return false;
}

QString base64Text(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

} // namespace

class TestLocalService : public QObject {
    Q_OBJECT

    LineProcess m_service;
    QTemporaryDir m_dir;
    QString m_deployment;
    QString m_discovery;  // the application server's "127.0.0.1:<port>"
    ServiceLines m_lines; // the accounts, authority and XMPP port the service printed

    // The clients the tests share, each signed in once (a client start and sign-in is
    // the slow part of every test here).
    std::unique_ptr<Client> m_alice, m_bob, m_cleo;

    QString folder(const QString &name) const { return m_dir.filePath(name); }

    // The client in `slot`, started with its own data folder and signed in as the account
    // at `index` when it is not running yet; null when that failed.
    Client *signedIn(std::unique_ptr<Client> &slot, int index) {
        if (slot) return slot.get();
        auto client = std::make_unique<Client>();
        if (!client->start(m_deployment, folder(QStringLiteral("client-%1").arg(index))) ||
            !client->signIn(m_lines.accounts.value(index)))
            return nullptr;
        slot = std::move(client);
        return slot.get();
    }

    // A connection of its own of the account at `index` by an ordinary XMPP client (slixmpp),
    // which writes the stanzas it is given and prints every message it receives.
    bool startPeer(LineProcess &peer, int index) {
        return LocalService::startPeer(peer, m_lines, m_lines.accounts.value(index));
    }
    // Has the peer write the stanzas, then one that every service refuses, and waits for that
    // refusal: the service has handled all of them by then.
    static bool sendAll(LineProcess &peer, const QStringList &stanzas) {
        for (const QString &stanza : stanzas) peer.say(rawCommand(stanza));
        peer.say(rawCommand(QStringLiteral("<message to='u1999_1@conference.localhost' "
                                           "type='groupchat' id='peer-end'>") +
                            textProperties(QStringLiteral("group"), QStringLiteral("peer-end")) +
                            QStringLiteral("</message>")));
        return !peer.waitFor(QStringLiteral("{\"message\": \"peer-end\"")).isNull();
    }
    // A new group of A's with the members, once every client named knows it whole.
    QString newGroup(const char *subject, const QString &members, const QList<Client *> &clients) {
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        m_alice->say(QStringLiteral("group %1 %2 %3").arg(group, members, QLatin1String(subject)));
        if (m_alice->waitFor("group-created") != QLatin1String("group-created 0")) return QString();
        const QString all = QStringLiteral("group-members %1 u1001,%2 1").arg(group, members);
        for (Client *c : clients)
            if (c->askUntil("group-members " + group, "group-members",
                            [&](const QString &l) { return l == all; }) != all)
                return QString();
        return group;
    }

    // How a new client with the data folder `name` fares signing in as the account: "online"
    // or the refusal's word ("login-refused", "login-failed"); null when neither came.
    QString signInAs(const QString &name, const Account &account) {
        auto client = std::make_unique<Client>();
        if (!client->start(m_deployment, folder(name))) return QString();
        client->say(QStringLiteral("password %1 %2").arg(account.user, account.password));
        // Whichever comes first: "online" or the refusal.
        for (QString line = client->waitFor(QString()); !line.isNull();
             line = client->waitFor(QString())) {
            if (line == QLatin1String("online") || line.startsWith("login-"))
                return line.section(' ', 0, 0);
        }
        return QString();
    }

    // The application server's JSON answer on a sign-in road: the form posted as the program
    // posts it, or without one a plain GET; an empty object when nothing readable came.
    QJsonObject appServer(const QString &path, const QList<QPair<QString, QString>> &form = {},
                          bool post = true) {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("https://%1%2").arg(m_discovery, path)));
        QSslConfiguration tls = request.sslConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(m_lines.ca));
        request.setSslConfiguration(tls);
        QByteArray body;
        for (const auto &item : form)
            body += (body.isEmpty() ? "" : "&") + item.first.toUtf8() + '=' +
                    QUrl::toPercentEncoding(item.second);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        QNetworkReply *reply = post ? network.post(request, body) : network.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished()) finished.wait(kWait);
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return answer;
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("prosody")).isEmpty())
            QSKIP("prosody is not installed");
        QVERIFY(m_dir.isValid());
        // Where a launcher puts it: in a bundle fresh from the build, whose resources folder
        // the service makes.
        m_deployment =
            m_dir.filePath(QStringLiteral("Tessaly.app/Contents/Resources/deployment.ini"));
        // A key bundle for each group the functions below make (27), and a few to spare: the
        // service refuses a group once they are used up.
        QVERIFY(m_service.start(QStringLiteral(TESSALY_SERVICE_PROGRAM),
                                {QStringLiteral("--deployment"), m_deployment,
                                 QStringLiteral("--allow-plain"), QStringLiteral("--group-bundles"),
                                 QStringLiteral("32"), QStringLiteral("--orvo-ids"),
                                 QStringLiteral("1"), QStringLiteral("--until-stdin-closes")}));
        QVERIFY2(!m_service.waitFor(QStringLiteral("ready")).isNull(),
                 qPrintable(m_service.errors()));
        m_lines = readyLines(m_service);
        m_discovery = m_service.all(QStringLiteral("discovery ")).value(0).mid(10);
        QCOMPARE(m_lines.accounts.size(), 3);
        // Both servers on the loopback address only.
        QVERIFY(m_service.all(QStringLiteral("xmpp ")).value(0).startsWith("xmpp 127.0.0.1:"));
        QVERIFY(m_service.all(QStringLiteral("discovery "))
                    .value(0)
                    .startsWith("discovery 127.0.0.1:"));
        // Passwords made at start: none is empty, no two alike.
        QVERIFY(!m_lines.accounts[0].password.isEmpty() &&
                m_lines.accounts[0].password != m_lines.accounts[1].password);
        QVERIFY(QFile::exists(m_lines.ca));
        // What the client reads: the service's discovery address and its authority.
        QFile deployment(m_deployment);
        QVERIFY(deployment.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(deployment.readAll());
        QVERIFY(text.contains(QStringLiteral("discoveryHost = ") +
                              m_service.all(QStringLiteral("discovery ")).value(0).mid(10)));
        QVERIFY(text.contains(QStringLiteral("xmppCaFile = ") + m_lines.ca));
        QVERIFY(text.contains(QStringLiteral("appServerCaFile = ") + m_lines.ca));
        // The network probe on this machine too: without one the program looks up a public
        // host through the machine's resolver.
        QVERIFY2(text.contains(QStringLiteral("\nprobeHost = localhost\n")), qPrintable(text));
        // The first account was made with an Orvo ID (--orvo-ids 1), the others may choose one.
        QCOMPARE(m_service.all(QStringLiteral("orvoid ")), QStringList{"orvoid u1001 ada1001"});
        // And the object store of the cloud files, on the loopback address too.
        const QString store = m_service.all(QStringLiteral("store ")).value(0).mid(6);
        QVERIFY2(store.startsWith(QStringLiteral("https://127.0.0.1:")), qPrintable(store));
        QVERIFY(text.contains(QStringLiteral("[fileServer]\nuploadHost = ") + store + '\n'));
    }
    void cleanupTestCase() {
        m_alice.reset();
        m_bob.reset();
        m_cleo.reset();
        m_service.stop();
    }

    // A signs in by password, B by the verification code of a desktop login request; each
    // bootstrap ends online with the other as a contact from the server's roster and its key
    // bundle at hand. Secure texts go both ways: each sender hears its reflection (its own
    // sequence number, rising per account) and the server's receipt, the receiver decrypts
    // and acknowledges.
    void twoClientsChat() {
        const Account &a = m_lines.accounts[0];
        const Account &b = m_lines.accounts[1];
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        m_bob.reset();
        m_bob = std::make_unique<Client>();
        Client &bob = *m_bob;
        QVERIFY(bob.start(m_deployment, folder("client-1")));

        bob.say(QStringLiteral("request-code %1").arg(b.user));
        const QString session = bob.waitFor(QStringLiteral("session "));
        QVERIFY2(!session.isEmpty(), qPrintable(bob.lines.join('\n')));
        const QString code = m_service.waitFor(QStringLiteral("code %1 ").arg(b.user));
        QVERIFY(!code.isEmpty());
        bob.say(QStringLiteral("code %1 %2 %3")
                    .arg(b.user, session.section(' ', 1), code.section(' ', 2)));
        QCOMPARE(bob.waitFor(QStringLiteral("online")), QStringLiteral("online"));

        for (Client *c : {&alice, &bob}) {
            c->say(QStringLiteral("contacts"));
            c->say(QStringLiteral("roster"));
        }
        QCOMPARE(alice.waitFor("contacts"), QStringLiteral("contacts u1002,u1003"));
        QCOMPARE(bob.waitFor("contacts"), QStringLiteral("contacts u1001,u1003"));
        // Subscribed both ways (3) in the server's roster.
        QCOMPARE(alice.waitFor("roster"),
                 QStringLiteral("roster u1002@localhost=3,u1003@localhost=3"));
        // The first session list already counts the demo channel's and bot's messages as
        // unread, as every later one does until they are read.
        for (Client *c : {&alice, &bob}) {
            for (const char *peer : {"tessalynews", "bot_demo"}) {
                c->say(QStringLiteral("unread ") + QLatin1String(peer));
                QCOMPARE(c->waitFor(QStringLiteral("unread ") + QLatin1String(peer)),
                         QStringLiteral("unread %1 1").arg(QLatin1String(peer)));
            }
        }
        alice.say(QStringLiteral("bundle %1").arg(b.user));
        QCOMPARE(alice.waitFor("bundle"), QStringLiteral("bundle u1002 1"));

        alice.say(QStringLiteral("send %1 chat-1 hello <&> from A").arg(b.user));
        QCOMPARE(alice.waitFor("reflection chat-1"), QStringLiteral("reflection chat-1 1"));
        QCOMPARE(alice.waitFor("receipt chat-1"), QStringLiteral("receipt chat-1"));
        QCOMPARE(alice.waitFor("sent chat-1"), QStringLiteral("sent chat-1 0 1"));
        QCOMPARE(bob.received("chat-1"), QStringLiteral("u1001 1 hello <&> from A"));
        // B acknowledges the message: its receipt reaches A from B's own stream. It may come
        // before A's own "sent" line, so the search starts from A's first line.
        QString ack;
        int from = 0;
        do {
            ack = alice.waitFor(QStringLiteral("stanza "), &from);
        } while (!ack.isNull() && !ack.endsWith(QStringLiteral(" recv_receipts")));
        QVERIFY2(ack.contains(QStringLiteral(" u1002@localhost/desktop-1 ")), qPrintable(ack));

        bob.say(QStringLiteral("send %1 chat-2 and back from B").arg(a.user));
        QCOMPARE(bob.waitFor("sent chat-2"), QStringLiteral("sent chat-2 0 2"));
        QCOMPARE(alice.received("chat-2"), QStringLiteral("u1002 2 and back from B"));
        alice.say(QStringLiteral("send %1 chat-3 third").arg(b.user));
        QCOMPARE(alice.waitFor("sent chat-3"), QStringLiteral("sent chat-3 0 3"));
        QCOMPARE(bob.received("chat-3"), QStringLiteral("u1001 3 third"));
        // Each message arrived once.
        QCOMPARE(bob.all("received chat-").size(), 2);
        QVERIFY2(alice.all("received chat-").size() == 1,
                 qPrintable(alice.lines.join(QLatin1Char('\n'))));
    }

    // B signs out; A sends three messages; B signs in again with the same data folder and
    // has all three, in order, decrypted, each once.
    void offlineMessages() {
        const Account &b = m_lines.accounts[1];
        QVERIFY(signedIn(m_alice, 0));
        QVERIFY(signedIn(m_bob, 1));
        Client &alice = *m_alice;
        m_bob->say(QStringLiteral("logout"));
        QCOMPARE(m_bob->waitFor("signed-out"), QStringLiteral("signed-out"));
        m_bob.reset();
        for (int i = 1; i <= 3; ++i) {
            alice.say(QStringLiteral("send %1 away-%2 while you were away %2").arg(b.user).arg(i));
            QVERIFY(alice.waitFor(QStringLiteral("sent away-%1 0 ").arg(i)).startsWith("sent"));
        }
        // B again, with the same data folder.
        QVERIFY(signedIn(m_bob, 1));
        Client &bob = *m_bob;
        for (int i = 1; i <= 3; ++i)
            QVERIFY(bob.received(QStringLiteral("away-%1").arg(i))
                        .endsWith(QStringLiteral("while you were away %1").arg(i)));
        QTest::qWait(500); // a copy by another road would come now
        const QStringList got = bob.all("received away-");
        QCOMPARE(got.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(got[i].startsWith(QStringLiteral("received away-%1 ").arg(i + 1)));
    }

    // A group made while the invited account was signed out: at its sign-in the account
    // data brings the group first and the invitation kept for it comes after; the "joined by
    // invitation" tip, which lists the group's chat, comes all the same.
    void groupMadeWhileSignedOut() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        m_bob->say(QStringLiteral("logout"));
        QCOMPARE(m_bob->waitFor("signed-out"), QStringLiteral("signed-out"));
        m_bob.reset();
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        m_alice->say(QStringLiteral("group %1 u1002 Road crew").arg(group));
        QCOMPARE(m_alice->waitFor("group-created"), QStringLiteral("group-created 0"));
        QVERIFY(signedIn(m_bob, 1));
        QCOMPARE(m_bob->waitFor("tip " + group), QStringLiteral("tip %1 30").arg(group));
    }

    // A makes a group with B and C: each learns of it with its members and its key bundle;
    // the three exchange secure texts in it, each copy with the member's own sequence
    // number; a member A removes no longer receives.
    void groups() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        const QList<Client *> all{&alice, &bob, &cleo};
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        int tips[] = {alice.lines.size(), bob.lines.size(), cleo.lines.size()};
        int joins[] = {bob.lines.size(), cleo.lines.size()};
        alice.say(QStringLiteral("group %1 u1002,u1003 Demo group").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        // The members are invited into it: each client greets the new group with a tip, so
        // that its chat is listed before anybody writes (the creator's "created", the others'
        // "joined by invitation").
        QCOMPARE(alice.waitFor("tip " + group, &tips[0]), QStringLiteral("tip %1 36").arg(group));
        QCOMPARE(bob.waitFor("tip " + group, &tips[1]), QStringLiteral("tip %1 30").arg(group));
        QCOMPARE(cleo.waitFor("tip " + group, &tips[2]), QStringLiteral("tip %1 30").arg(group));
        // The invited enter the room at once; the service confirms their presence, which
        // would otherwise be sent again until it timed out.
        QCOMPARE(bob.waitFor("presence-", &joins[0]), QStringLiteral("presence-confirmed"));
        QCOMPARE(cleo.waitFor("presence-", &joins[1]), QStringLiteral("presence-confirmed"));
        for (Client *c : all) {
            // The push makes each client ask for its groups again: wait until it knows this one.
            QString members;
            QDeadlineTimer deadline(kWait);
            do {
                c->say(QStringLiteral("group-members ") + group);
                members = c->waitFor("group-members");
            } while (!members.endsWith(QStringLiteral(" u1001,u1002,u1003 1")) &&
                     !deadline.hasExpired() && (QTest::qWait(100), true));
            QCOMPARE(members, QStringLiteral("group-members %1 u1001,u1002,u1003 1").arg(group));
        }

        // The group's history starts with the invitation each member got (its tip's place),
        // and its events (the removal below) take numbers of it as the messages do.
        alice.say(QStringLiteral("send %1 group-1 hello group").arg(group));
        QCOMPARE(alice.waitFor("sent group-1"), QStringLiteral("sent group-1 0 2"));
        QCOMPARE(bob.received("group-1"), QStringLiteral("u1001 2 hello group"));
        QCOMPARE(cleo.received("group-1"), QStringLiteral("u1001 2 hello group"));
        cleo.say(QStringLiteral("send %1 group-2 hi from C").arg(group));
        QCOMPARE(cleo.waitFor("sent group-2"), QStringLiteral("sent group-2 0 3"));
        QCOMPARE(alice.received("group-2"), QStringLiteral("u1003 3 hi from C"));
        QCOMPARE(bob.received("group-2"), QStringLiteral("u1003 3 hi from C"));

        alice.say(QStringLiteral("kick %1 u1003").arg(group));
        QCOMPARE(alice.waitFor("kicked"), QStringLiteral("kicked 0"));
        alice.say(QStringLiteral("send %1 group-3 without C").arg(group));
        QCOMPARE(alice.waitFor("sent group-3"), QStringLiteral("sent group-3 0 5"));
        QCOMPARE(bob.received("group-3"), QStringLiteral("u1001 5 without C"));
        // C's messages stop with the removal: B's answer after it reaches A and B only.
        bob.say(QStringLiteral("send %1 group-4 after").arg(group));
        QCOMPARE(alice.received("group-4"), QStringLiteral("u1002 6 after"));
        QVERIFY(cleo.all("received group-3").isEmpty() && cleo.all("received group-4").isEmpty());
        // Nor has C the group's bundle for the asking any more.
        wire::MucroomE2EKeyBundleQueryRequest bundleQuery;
        bundleQuery.set_mucroom(group.toStdString());
        for (Client *c : {&bob, &cleo})
            c->say(QStringLiteral("iq mucroomkeysbundlequery mucroomkeysbundlequery ") +
                   base64Of(bundleQuery));
        wire::MucroomE2EKeyBundleQueryResponse bobs, cleos;
        QVERIFY(bobs.ParseFromString(
            QByteArray::fromBase64(iqReply(bob.waitFor("iq mucroomkeysbundlequery")).second)
                .toStdString()));
        QVERIFY(cleos.ParsePartialFromString(
            QByteArray::fromBase64(iqReply(cleo.waitFor("iq mucroomkeysbundlequery")).second)
                .toStdString()));
        QCOMPARE(bobs.result().return_code(), 0u);
        QCOMPARE(bobs.keybundle().onetimeprekeys_size(), 100);
        QVERIFY(cleos.result().return_code() != 0);
        QVERIFY(!cleos.has_keybundle());
        // Nor may C write to it any more: the room refuses the message.
        cleo.say(QStringLiteral("send %1 group-5 still here?").arg(group));
        QCOMPARE(cleo.waitFor("stanza group-5 "),
                 QStringLiteral("stanza group-5 %1@conference.localhost -").arg(group));

        // A destroys its first message in the group: B's client carries it out, from the
        // room in A's name; A may not destroy B's message there.
        alice.say(QStringLiteral("destroy %1 group-1").arg(group));
        QCOMPARE(alice.waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
        QCOMPARE(bob.waitFor("destroyed " + group),
                 QStringLiteral("destroyed %1 group-1").arg(group));
        int refusals = alice.lines.size();
        alice.say(QStringLiteral("destroy %1 group-4").arg(group));
        // None of the ids is its own there: the service refuses the command (an error from
        // the destroy service), and B hears nothing of it.
        QString refusal;
        do {
            refusal = alice.waitFor(QStringLiteral("stanza "), &refusals);
        } while (!refusal.isNull() &&
                 !refusal.contains(QStringLiteral(" gremotedestroy.localhost")));
        QVERIFY(!refusal.isNull());
        // Gone from B's history of the group too; B's own message is still there.
        QCOMPARE(historyIds(bob, QStringLiteral("u1002_") + group),
                 (QStringList{"group-2", "group-3", "group-4"}));

        // A, the owner, invites C back (and B, who is a member, is left out): every member
        // reads the three again.
        alice.say(QStringLiteral("invite %1 u1003,u1002").arg(group));
        QCOMPARE(alice.waitFor("invite-sent"), QStringLiteral("invite-sent 1"));
        QCOMPARE(cleo.waitFor("tip " + group, &tips[2]), QStringLiteral("tip %1 30").arg(group));
        for (Client *c : {&alice, &bob}) {
            QString members;
            QDeadlineTimer deadline(kWait);
            do {
                c->say(QStringLiteral("group-members ") + group);
                members = c->waitFor("group-members");
            } while (!members.contains(QStringLiteral(" u1001,u1002,u1003 ")) &&
                     !deadline.hasExpired() && (QTest::qWait(100), true));
            QVERIFY2(members.contains(QStringLiteral(" u1001,u1002,u1003 ")), qPrintable(members));
        }
        // The refused destroy never reached B.
        QCOMPARE(bob.all("destroyed " + group).size(), 1);
    }

    // A group message the account sends from one client reaches its other client as its own
    // (from the room in its name), a client of the account that signs in later pulls it from
    // the history the same way, and the group's files name its sender on every client.
    void ownGroupMessageOnAnotherClient() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        const Account &a = m_lines.accounts.value(0);
        Client other; // A's second client
        QVERIFY(other.start(m_deployment, folder(QStringLiteral("client-0-own"))));
        other.say(QStringLiteral("password %1 %2 desktop-8").arg(a.user, a.password));
        QCOMPARE(other.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        alice.say(QStringLiteral("group %1 u1002 Own copies").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        const QString members = QStringLiteral("group-members %1 u1001,u1002 1").arg(group);
        for (Client *c : {&bob, &other})
            QCOMPARE(c->askUntil("group-members " + group, "group-members",
                                 [&](const QString &l) { return l == members; }),
                     members);

        alice.say(QStringLiteral("send %1 own-g1 written on the first client").arg(group));
        const QString sent = alice.waitFor("sent own-g1");
        QVERIFY2(sent.startsWith(QStringLiteral("sent own-g1 0 ")), qPrintable(sent));
        const QString seq = sent.section(' ', 3);
        const QString copy = QStringLiteral("u1001 %1 written on the first client").arg(seq);
        QCOMPARE(bob.received("own-g1"), copy);
        QCOMPARE(other.received("own-g1"), copy);
        alice.say(QStringLiteral("send-file %1 own-g2 plan.pdf").arg(group));
        QVERIFY(alice.waitFor("sent own-g2").startsWith(QStringLiteral("sent own-g2 0 ")));
        QVERIFY(other.received("own-g2").startsWith(QStringLiteral("u1001 ")));
        for (Client *c : {&alice, &other, &bob}) {
            const QString files = c->askUntil("room-files " + group, "room-files",
                                              [](const QString &l) { return l != "room-files -"; });
            QCOMPARE(files, QStringLiteral("room-files own-g2:u1001"));
        }

        Client later; // a client of A signed in after the messages, in a folder of its own
        QVERIFY(later.start(m_deployment, folder(QStringLiteral("client-0-later"))));
        later.say(QStringLiteral("password %1 %2 desktop-9").arg(a.user, a.password));
        QCOMPARE(later.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        QCOMPARE(later.received("own-g1"), copy);
    }

    // A remote destroy one to one: A's command reaches B from the service that acts for A,
    // B's client removes the message and confirms, the confirmation reaches A; the message
    // is gone from both accounts' history on the service, the other messages stay.
    void remoteDestroy() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        alice.say(QStringLiteral("send u1002 keep-1 this one stays"));
        QCOMPARE(bob.received("keep-1").section(' ', 2), QStringLiteral("this one stays"));
        alice.say(QStringLiteral("send u1002 gone-1 this one goes"));
        QCOMPARE(bob.received("gone-1").section(' ', 2), QStringLiteral("this one goes"));

        alice.say(QStringLiteral("destroy u1002 gone-1"));
        QCOMPARE(alice.waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
        QCOMPARE(bob.waitFor("destroyed u1001"), QStringLiteral("destroyed u1001 gone-1"));
        const QStringList command = bob.all(QStringLiteral("stanza ")).filter(" remote_destroy");
        QCOMPARE(command.size(), 1);
        QVERIFY2(command[0].contains(QStringLiteral(" u1001@remotedestroy.localhost ")),
                 qPrintable(command[0]));
        QCOMPARE(alice.waitFor("destroyed u1002"), QStringLiteral("destroyed u1002 gone-1"));

        for (const QString &session :
             {QStringLiteral("u1001_u1002"), QStringLiteral("u1002_u1001")}) {
            Client &owner = session.startsWith(QLatin1String("u1001")) ? alice : bob;
            const QStringList ids = historyIds(owner, session);
            QVERIFY2(ids.contains("keep-1") && !ids.contains("gone-1"), qPrintable(ids.join(',')));
        }
    }

    // A message that burns after reading, burnt by its reader, and one its writer destroyed
    // remotely stay gone: the pull and the status query of each side's history list them as
    // burnt (Destroyed) and deleted (Deleted), and a client of either side that pulls the
    // chat afresh (as after Sync Data) brings back the messages around them but not them.
    void burntAndDestroyedStayGone() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        const auto send = [&](const char *uid, const char *text) {
            alice.say(
                QStringLiteral("send u1002 %1 %2").arg(QLatin1String(uid), QLatin1String(text)));
            return bob.received(QLatin1String(uid)).section(' ', 2) == QLatin1String(text);
        };
        QVERIFY(send("ash-before", "before"));
        alice.say(QStringLiteral("burn-mode on"));
        QVERIFY(send("ash-burn", "once only"));
        alice.say(QStringLiteral("burn-mode off"));
        QVERIFY(send("ash-destroy", "for a while"));
        QVERIFY(send("ash-mid", "in between"));
        QVERIFY(send("ash-last", "the newest"));

        int from = alice.lines.size();
        bob.say(QStringLiteral("burn u1001 ash-burn"));
        QCOMPARE(bob.waitFor("burn-sent"), QStringLiteral("burn-sent 1"));
        QString receipt;
        do {
            receipt = alice.waitFor(QStringLiteral("stanza "), &from);
        } while (!receipt.isNull() && !receipt.endsWith(QStringLiteral(" destroy_receipts")));
        QVERIFY(!receipt.isNull());
        alice.say(QStringLiteral("destroy u1002 ash-destroy"));
        QCOMPARE(alice.waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
        QCOMPARE(bob.waitFor("destroyed u1001"), QStringLiteral("destroyed u1001 ash-destroy"));
        QCOMPARE(alice.waitFor("destroyed u1002"), QStringLiteral("destroyed u1002 ash-destroy"));

        const QMap<QString, int> gone = {{QStringLiteral("ash-burn"), wire::Destroyed},
                                         {QStringLiteral("ash-destroy"), wire::Deleted}};
        for (Client *owner : {&alice, &bob}) {
            const QString session =
                owner == &alice ? QStringLiteral("u1001_u1002") : QStringLiteral("u1002_u1001");
            for (bool pull : {true, false}) {
                QMap<QString, int> listed = listedStates(*owner, session, "ash-", pull);
                for (const char *kept : {"ash-before", "ash-mid", "ash-last"}) {
                    QVERIFY2(listed.contains(kept) && !listedAsGone(listed.value(kept)),
                             qPrintable(session + ' ' + kept));
                    listed.remove(kept);
                }
                QCOMPARE(listed, gone);
            }
        }

        // Sync Data on either side: a client in a fresh folder pulls the chat again, its newest
        // message first, then the page before it in order, so that once the message after the
        // two is in, the two were passed over.
        for (int index : {0, 1}) {
            Client fresh;
            QVERIFY(
                fresh.start(m_deployment, folder(QStringLiteral("client-%1-fresh").arg(index))));
            fresh.say(QStringLiteral("password %1 %2 desktop-8")
                          .arg(m_lines.accounts[index].user, m_lines.accounts[index].password));
            QCOMPARE(fresh.waitFor(QStringLiteral("online")), QStringLiteral("online"));
            QVERIFY(!fresh.waitFor(QStringLiteral("received ash-mid ")).isNull());
            QStringList brought;
            for (const QString &line : fresh.all(QStringLiteral("received ash-")))
                brought << line.section(' ', 1, 1);
            QCOMPARE(brought, (QStringList{"ash-last", "ash-before", "ash-mid"}));
        }
    }

    // A remote destroy the service cannot carry out (no such account, a group of which the
    // sender is no member) is answered with an error, on which the client stops sending it
    // at once rather than for its minute of tries.
    void refusedRemoteDestroy() {
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        QCOMPARE(alice.settledTasks(0), 0);
        for (const QString &command :
             {QStringLiteral("destroy u1999 gone-x"), QStringLiteral("destroy u1999_1 g-1")}) {
            alice.say(command);
            QCOMPARE(alice.waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
            // Within half the minute its tries would take: the error ended it.
            QCOMPARE(alice.settledTasks(0), 0);
        }
    }

    // B's phone (a client of B's own, signed in as "phone") destroys messages B wrote in a
    // group from the desktop: the service passes the destroy on to B's desktop from the phone's
    // address, and the desktop carries it out as A's client does, live at once and, while the
    // desktop is away, at its next sign-in from the offline store.
    void groupDestroyFromOwnPhone() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice;
        const Account &b = m_lines.accounts.value(1);
        Client phone;
        QVERIFY(phone.start(m_deployment, folder(QStringLiteral("client-1-phone"))));
        QVERIFY(phone.signIn(b, QStringLiteral("phone")));
        const QString group = newGroup("Phone destroys", "u1002", {&alice, m_bob.get(), &phone});
        QVERIFY(!group.isEmpty());
        for (int i = 1; i <= 4; ++i) {
            const QString uid = QStringLiteral("pd-g%1").arg(i);
            m_bob->say(QStringLiteral("send %1 %2 from the desktop").arg(group, uid));
            QVERIFY(
                m_bob->waitFor("sent " + uid).startsWith(QStringLiteral("sent %1 0 ").arg(uid)));
            QVERIFY(!alice.received(uid).isNull());
            QVERIFY(!phone.waitFor("reflection " + uid).isNull());
        }
        const QString destroyed = QStringLiteral("destroyed %1 ").arg(group);
        int aliceFrom = alice.lines.size(), bobFrom = m_bob->lines.size();
        phone.say(QStringLiteral("destroy %1 pd-g1").arg(group));
        QCOMPARE(phone.waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
        QCOMPARE(alice.waitFor(destroyed, &aliceFrom), destroyed + "pd-g1");
        QCOMPARE(m_bob->waitFor(destroyed, &bobFrom), destroyed + "pd-g1");

        // The desktop away: the copy waits for it.
        m_bob->say(QStringLiteral("logout"));
        QCOMPARE(m_bob->waitFor("signed-out"), QStringLiteral("signed-out"));
        m_bob.reset();
        phone.say(QStringLiteral("destroy %1 pd-g2,pd-g3").arg(group));
        QCOMPARE(phone.waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
        QCOMPARE(alice.waitFor(destroyed, &aliceFrom), destroyed + "pd-g2,pd-g3");
        QVERIFY(signedIn(m_bob, 1));
        bobFrom = 0;
        QCOMPARE(m_bob->waitFor(destroyed, &bobFrom), destroyed + "pd-g2,pd-g3");
    }

    // Clean File in a group, the owner's and the managers': A, the owner, cleans B's file, and
    // it goes from B's client and from every member's history on the service (the group's
    // files list it no more, Sync Data does not bring it back). B, a plain member, may not
    // clean A's file, nor may A clean a text: the service refuses and says why, and nothing
    // goes anywhere.
    void groupFilesCleaned() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        const QString group = newGroup("Clean files", "u1002", {&alice, &bob});
        QVERIFY(!group.isEmpty());
        bob.say(QStringLiteral("send-file %1 cf-b1 notes.pdf").arg(group));
        QVERIFY(bob.waitFor("sent cf-b1").startsWith(QStringLiteral("sent cf-b1 0 ")));
        QVERIFY(!alice.received("cf-b1").isNull());
        alice.say(QStringLiteral("send-file %1 cf-a1 plan.pdf").arg(group));
        QVERIFY(alice.waitFor("sent cf-a1").startsWith(QStringLiteral("sent cf-a1 0 ")));
        QVERIFY(!bob.received("cf-a1").isNull());
        bob.say(QStringLiteral("send %1 cf-t1 a text").arg(group));
        QVERIFY(bob.waitFor("sent cf-t1").startsWith(QStringLiteral("sent cf-t1 0 ")));
        QVERIFY(!alice.received("cf-t1").isNull());
        const QString both = QStringLiteral("room-files cf-a1:u1001,cf-b1:u1002");
        for (Client *c : {&alice, &bob})
            QCOMPARE(c->askUntil("room-files " + group, "room-files",
                                 [&](const QString &l) { return l == both; }),
                     both);

        const QString cleaned = QStringLiteral("files-cleaned %1 ").arg(group);
        const auto refusal = [&](Client &by, const QString &uid) {
            by.say(QStringLiteral("clean-files %1 %2").arg(group, uid));
            if (by.waitFor("clean-sent") != QLatin1String("clean-sent 1")) return QString();
            const QStringList w = by.waitFor(cleaned).split(' ');
            if (w.value(2) != QLatin1String("1") || w.value(3) != uid) return w.join(' ');
            return QString::fromUtf8(QByteArray::fromBase64(w.value(4).toLatin1()));
        };
        QVERIFY2(refusal(bob, "cf-a1").contains("owner"), "a plain member's clean");
        QVERIFY2(refusal(alice, "cf-t1").contains("no file"), "a text");

        int bobFrom = bob.lines.size();
        alice.say(QStringLiteral("clean-files %1 cf-b1").arg(group));
        QCOMPARE(alice.waitFor("clean-sent"), QStringLiteral("clean-sent 1"));
        QCOMPARE(alice.waitFor(cleaned), cleaned + "0 cf-b1 -");
        const QString destroyed = QStringLiteral("destroyed %1 cf-b1").arg(group);
        QCOMPARE(bob.waitFor("destroyed " + group, &bobFrom), destroyed);
        QVERIFY(!alice.all(destroyed).isEmpty());
        // Nothing else went anywhere: the refused ones reached nobody.
        QCOMPARE(bob.all("destroyed " + group), QStringList{destroyed});
        QCOMPARE(alice.all("destroyed " + group), QStringList{destroyed});
        const QString left = QStringLiteral("room-files cf-a1:u1001");
        for (Client *c : {&alice, &bob}) {
            QCOMPARE(c->askUntil("room-files " + group, "room-files",
                                 [&](const QString &l) { return l == left; }),
                     left);
            const QStringList ids =
                historyIds(*c, QStringLiteral("%1_%2").arg(c == &alice ? "u1001" : "u1002", group));
            QVERIFY2(!ids.contains("cf-b1") && ids.contains("cf-a1") && ids.contains("cf-t1"),
                     qPrintable(ids.join(',')));
        }
        // Sync Data on either side: a client in a fresh folder pulls the group again, its
        // newest message first and then the page before in order, so that once A's file after
        // B's is in, B's was passed over.
        for (int index : {0, 1}) {
            Client fresh;
            QVERIFY(fresh.start(m_deployment,
                                folder(QStringLiteral("client-%1-fresh-files").arg(index))));
            QVERIFY(fresh.signIn(m_lines.accounts.value(index), QStringLiteral("desktop-8")));
            QVERIFY(!fresh.waitFor(QStringLiteral("received cf-a1 ")).isNull());
            QVERIFY(fresh.all(QStringLiteral("received cf-b1 ")).isEmpty());
        }
    }

    // With the relaying switch on, the destroy hosts carry what they would refuse, stamped as
    // ever, and leave the history alone: the clients alone judge it. B, a plain member, cleans
    // A's file of their group and destroys A's message of their chat; each reaches A's client,
    // which refuses it: A's file and message stay, there and on the service.
    void destroyHostsRelayUnderTheSwitch() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString deployment =
            dir.filePath(QStringLiteral("Tessaly.app/Contents/Resources/deployment.ini"));
        LineProcess service;
        QVERIFY(service.start(QStringLiteral(TESSALY_SERVICE_PROGRAM),
                              {QStringLiteral("--deployment"), deployment,
                               QStringLiteral("--allow-plain"), QStringLiteral("--relay-anything"),
                               QStringLiteral("--until-stdin-closes")}));
        QVERIFY2(!service.waitFor(QStringLiteral("ready")).isNull(), qPrintable(service.errors()));
        const ServiceLines ready = readyLines(service);
        Client alice, bob;
        QVERIFY(alice.start(deployment, dir.filePath("a")) &&
                alice.signIn(ready.accounts.value(0)));
        QVERIFY(bob.start(deployment, dir.filePath("b")) && bob.signIn(ready.accounts.value(1)));
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        alice.say(QStringLiteral("group %1 u1002 Relayed").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        const QString members = QStringLiteral("group-members %1 u1001,u1002 1").arg(group);
        for (Client *c : {&alice, &bob})
            QCOMPARE(c->askUntil("group-members " + group, "group-members",
                                 [&](const QString &l) { return l == members; }),
                     members);
        alice.say(QStringLiteral("send-file %1 rl-a1 plan.pdf").arg(group));
        QVERIFY(alice.waitFor("sent rl-a1").startsWith(QStringLiteral("sent rl-a1 0 ")));
        QVERIFY(!bob.received("rl-a1").isNull());
        alice.say(QStringLiteral("send u1002 rl-a2 a text of A's"));
        QVERIFY(alice.waitFor("sent rl-a2").startsWith(QStringLiteral("sent rl-a2 0 ")));
        QVERIFY(!bob.received("rl-a2").isNull());

        // The next stanza A's client saw from that address with that control word.
        const auto arrived = [&alice](const QString &fromAndKind) {
            int from = 0;
            for (QString line = alice.waitFor(QStringLiteral("stanza "), &from); !line.isNull();
                 line = alice.waitFor(QStringLiteral("stanza "), &from))
                if (line.section(' ', 2) == fromAndKind) return true;
            return false;
        };
        bob.say(QStringLiteral("clean-files %1 rl-a1").arg(group));
        QCOMPARE(bob.waitFor("clean-sent"), QStringLiteral("clean-sent 1"));
        QVERIFY(arrived(
            QStringLiteral("%1@conference.localhost/u1002 bulk_remote_destroy").arg(group)));
        bob.say(QStringLiteral("destroy u1001 rl-a2"));
        QCOMPARE(bob.waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
        QVERIFY(arrived(QStringLiteral("u1002@remotedestroy.localhost remote_destroy")));
        // Both were taken and refused by the time a message after them arrives.
        bob.say(QStringLiteral("send u1001 rl-b1 after both"));
        QVERIFY(!alice.received("rl-b1").isNull());
        QVERIFY(alice.all(QStringLiteral("destroyed ")).isEmpty());
        const QString files = alice.askUntil("room-files " + group, "room-files",
                                             [](const QString &) { return true; });
        QCOMPARE(files, QStringLiteral("room-files rl-a1:u1001"));
        QVERIFY(alice
                    .askUntil("history u1002", "history u1002",
                              [](const QString &l) { return l.contains("rl-b1:"); })
                    .contains(QLatin1String("rl-a2:")));
        QVERIFY(historyIds(alice, "u1001_" + group).contains("rl-a1"));
        QVERIFY(historyIds(alice, QStringLiteral("u1001_u1002")).contains("rl-a2"));
    }

    // Deleting messages on the service, from the own copy of a chat: one to one, A's second
    // client hears of it and drops the message too, A's history no longer holds it and B's
    // copy keeps it; in a group, a member's delete leaves the other members' copies alone.
    // A delete the service refuses (a chat the account does not have) reaches the client
    // as a failure with the service's text, and so does a whole-session delete of one.
    // A group's property change: the owner names a manager and the name; a plain member's
    // rename is refused and changes nothing; the others read the new record from the service.
    void groupProperties() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        alice.say(QStringLiteral("group %1 u1002,u1003 Props").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        const auto change = [&group](Client &client, const char *name, const char *manager) {
            wire::MucRoomSetPropertiesRequest request;
            request.set_mucroommname(group.toStdString());
            if (name) request.set_subject(name);
            if (manager) request.add_mucroommanagers(manager);
            client.say(QStringLiteral("iq mucroom mucroom#updatenew ") + base64Of(request));
            wire::MucRoomSetPropertiesResponse response;
            const QPair<int, QByteArray> reply = iqReply(client.waitFor("iq mucroom#updatenew"));
            if (reply.first != 0 ||
                !response.ParseFromString(QByteArray::fromBase64(reply.second).toStdString()))
                return -1;
            return int(response.result().return_code());
        };
        QCOMPARE(change(cleo, "Cleo's", nullptr), 403);
        QCOMPARE(change(alice, "Renamed", "u1002"), 0);
        QCOMPARE(change(bob, "", nullptr), 400);
        QCOMPARE(change(bob, "By the manager", nullptr), 0);
        // A manager names no managers.
        QCOMPARE(change(bob, nullptr, "u1003"), 403);
        const QString expected =
            QStringLiteral("group-info %1 %2 u1002")
                .arg(group, QString::fromLatin1(QByteArray("By the manager").toBase64()));
        for (Client *c : {&alice, &bob, &cleo}) {
            QString info;
            QDeadlineTimer deadline(kWait);
            do {
                c->say(QStringLiteral("group-info ") + group);
                info = c->waitFor("group-info");
            } while (info != expected && !deadline.hasExpired() && (QTest::qWait(100), true));
            QCOMPARE(info, expected);
        }
        // The group's photo is kept and carried in its record to the members.
        wire::MucRoomSetPropertiesRequest photo;
        photo.set_mucroommname(group.toStdString());
        photo.set_avatarurl("group-photo-key");
        alice.say(QStringLiteral("iq mucroom mucroom#updatenew ") + base64Of(photo));
        QCOMPARE(iqReply(alice.waitFor("iq mucroom#updatenew")).first, 0);
        wire::AllSyncRequest groups;
        groups.mutable_mucrooms_sync_request()->set_versioncode(0);
        cleo.say(QStringLiteral("iq allinfosync allinfosync ") + base64Of(groups));
        wire::AllSyncResponse all;
        QVERIFY(all.ParseFromString(
            QByteArray::fromBase64(iqReply(cleo.waitFor("iq allinfosync")).second).toStdString()));
        QStringList avatars;
        for (const wire::MucRoomInfo &room : all.mucroomsyncresponse().addmucrooms())
            if (room.mucroommname() == group.toStdString())
                avatars << QString::fromStdString(room.avatarurl());
        QCOMPARE(avatars, QStringList{QStringLiteral("group-photo-key")});
    }

    void deletes() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        Client other;
        QVERIFY(other.start(m_deployment, folder(QStringLiteral("client-0-other"))));
        other.say(QStringLiteral("password %1 %2 desktop-2")
                      .arg(m_lines.accounts.value(0).user, m_lines.accounts.value(0).password));
        QCOMPARE(other.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        // The number A's session gave each message: "sent <uid> 0 <seq>".
        const auto sent = [&alice](const QString &uid, const QString &text) {
            alice.say(QStringLiteral("send u1002 %1 %2").arg(uid, text));
            return alice.waitFor(QStringLiteral("sent %1 0 ").arg(uid)).section(' ', 3).toInt();
        };
        const int first = sent(QStringLiteral("del-1"), QStringLiteral("to be deleted"));
        const int second = sent(QStringLiteral("del-2"), QStringLiteral("to be kept"));
        QVERIFY(first > 0 && second > first);
        QCOMPARE(bob.received("del-2").section(' ', 2), QStringLiteral("to be kept"));
        QVERIFY(!other.waitFor(QStringLiteral("received del-2 ")).isNull());

        alice.say(QStringLiteral("delete u1002 %1").arg(first));
        QCOMPARE(alice.waitFor("delete-sent"), QStringLiteral("delete-sent 1"));
        QCOMPARE(other.waitFor("deleted "), QStringLiteral("deleted u1002 del-1"));
        const QStringList mine = historyIds(alice, QStringLiteral("u1001_u1002"));
        QVERIFY2(!mine.contains("del-1") && mine.contains("del-2"), qPrintable(mine.join(',')));
        QVERIFY(historyIds(bob, QStringLiteral("u1002_u1001")).contains("del-1"));
        QVERIFY(alice.all("delete-failed").isEmpty());

        // In a group: B deletes A's message from B's copy.
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        alice.say(QStringLiteral("group %1 u1002 Deleting").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        QString members;
        QDeadlineTimer deadline(kWait);
        do {
            alice.say(QStringLiteral("group-members ") + group);
            members = alice.waitFor("group-members");
        } while (!members.endsWith(QStringLiteral(" 1")) && !deadline.hasExpired() &&
                 (QTest::qWait(100), true));
        alice.say(QStringLiteral("send %1 gdel-1 in the group").arg(group));
        const QStringList got = bob.waitFor(QStringLiteral("received gdel-1 ")).split(' ');
        QCOMPARE(got.value(2), QStringLiteral("u1001"));
        bob.say(QStringLiteral("delete %1 %2").arg(group, got.value(3)));
        QCOMPARE(bob.waitFor("delete-sent"), QStringLiteral("delete-sent 1"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !historyIds(bob, QStringLiteral("u1002_") + group).contains("gdel-1"), kWait);
        QVERIFY(historyIds(alice, QStringLiteral("u1001_") + group).contains("gdel-1"));
        QVERIFY(bob.all("delete-failed").isEmpty());

        // A chat with a contact that holds nothing on the service (deleting a contact deletes
        // its chat) is deleted without a word: the answers come in order, and only the missing
        // account's chat below is refused.
        alice.say(QStringLiteral("delete-session u1003"));
        QCOMPARE(alice.waitFor("delete-sent"), QStringLiteral("delete-sent 1"));
        QCOMPARE(other.waitFor("session-deleted "), QStringLiteral("session-deleted u1003"));
        // Refused: no chat with an account that does not exist.
        alice.say(QStringLiteral("delete u1999 1"));
        QCOMPARE(alice.waitFor("delete-sent"), QStringLiteral("delete-sent 1"));
        const QStringList refused = alice.waitFor("delete-failed ").split(' ');
        QCOMPARE(refused.value(1), QStringLiteral("u1999"));
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(refused.value(2).toLatin1())),
                 QStringLiteral("No such chat."));
        alice.say(QStringLiteral("delete-session u1999"));
        QCOMPARE(alice.waitFor("delete-sent"), QStringLiteral("delete-sent 1"));
        QCOMPARE(alice.waitFor("delete-session-failed ").section(' ', 1, 1),
                 QStringLiteral("u1999"));
        QVERIFY(alice.all("delete-session-failed u1003").isEmpty());
        // The whole chat with B: A's other client drops it, A's history of it is empty.
        alice.say(QStringLiteral("delete-session u1002"));
        QCOMPARE(other.waitFor("session-deleted "), QStringLiteral("session-deleted u1002"));
        QCOMPARE(historyIds(alice, QStringLiteral("u1001_u1002")), QStringList());
        QVERIFY(alice.all("delete-session-failed u1002").isEmpty());
    }

    // The unread count of a session: each message from the other side counts, the sessions
    // are listed with it (as changed to a client that holds another count, not to one that
    // holds the same), and the account's clearing sets it back to none, which the account's
    // other clients hear of at once.
    void unreadCounts() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        const QString session = QStringLiteral("u1002_u1001");
        const auto listed = [&bob, &session](int held) { return listedUnread(bob, session, held); };
        const int before = listed(-1);
        QVERIFY(before >= 0);
        alice.say(QStringLiteral("send u1002 unread-1 one more to read"));
        QCOMPARE(bob.received("unread-1").section(' ', 2), QStringLiteral("one more to read"));
        QCOMPARE(listed(-1), before + 1);
        QCOMPARE(listed(before + 1), -1);

        Client other;
        QVERIFY(other.start(m_deployment, folder(QStringLiteral("client-1-other"))));
        other.say(QStringLiteral("password %1 %2 desktop-2")
                      .arg(m_lines.accounts.value(1).user, m_lines.accounts.value(1).password));
        QCOMPARE(other.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        wire::ChatSessionCleanUnreadRequest clean;
        clean.set_sessionid(session.toStdString());
        bob.say(QStringLiteral("iq session session#cleanunread ") + base64Of(clean));
        QCOMPARE(iqReply(bob.waitFor("iq session#cleanunread")).first, 0);
        QCOMPARE(other.waitFor("unread-cleared"), QStringLiteral("unread-cleared u1001"));
        QCOMPARE(listed(-1), 0);
        QCOMPARE(listed(0), -1);
        QCOMPARE(listed(before + 1), 0);
    }

    // C writes A one message that A holds unread, then twice while A is signed out, and
    // destroys the first two: at A's sign-in the chat counts what there is to read, the
    // session list's count (which leaves the destroyed ones out) and no second count of the
    // messages kept for A while it was away, whichever comes first of their live copies and
    // the sign-in's pull; the destroy kept for A lowers nothing as it takes the one held
    // unread; the destroyed ones are not held. A message after them counts once.
    void destroyedWhileAwayNotCounted() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_cleo, 2));
        Client &cleo = *m_cleo;
        wire::ChatSessionCleanUnreadRequest clean;
        clean.set_sessionid("u1001_u1003");
        m_alice->say(QStringLiteral("iq session session#cleanunread ") + base64Of(clean));
        QCOMPARE(iqReply(m_alice->waitFor("iq session#cleanunread")).first, 0);
        const auto send = [&cleo](const QString &uid) {
            cleo.say(QStringLiteral("send u1001 %1 text of %1").arg(uid));
            return !cleo.waitFor(QStringLiteral("sent %1 0 ").arg(uid)).isNull();
        };
        QVERIFY(send(QStringLiteral("awd-0")));
        QVERIFY(!m_alice->waitFor(QStringLiteral("received awd-0 ")).isNull());
        m_alice->say(QStringLiteral("logout"));
        QCOMPARE(m_alice->waitFor("signed-out"), QStringLiteral("signed-out"));
        m_alice.reset();
        QVERIFY(send(QStringLiteral("awd-1")) && send(QStringLiteral("awd-2")));
        cleo.say(QStringLiteral("destroy u1001 awd-0,awd-1"));
        QCOMPARE(cleo.waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        QVERIFY(!alice.waitFor(QStringLiteral("received awd-2 ")).isNull());
        // After everything kept for A: a new message, counted once.
        QVERIFY(send(QStringLiteral("awd-3")));
        QVERIFY(!alice.waitFor(QStringLiteral("received awd-3 ")).isNull());
        QCOMPARE(alice.askUntil(QStringLiteral("unread u1003"), QStringLiteral("unread "),
                                [](const QString &l) { return l == "unread u1003 2"; }),
                 QStringLiteral("unread u1003 2"));
        alice.say(QStringLiteral("history u1003"));
        const QString held = alice.waitFor(QStringLiteral("history u1003 "));
        QVERIFY2(held.contains(QLatin1String("awd-2")) && held.contains(QLatin1String("awd-3")),
                 qPrintable(held));
        // The destroyed one is left out, or (its live copy came first) held until the views
        // hear it is gone.
        for (const QString &gone : {QStringLiteral("awd-0"), QStringLiteral("awd-1")})
            QVERIFY2(!held.contains(gone) ||
                         alice.all(QStringLiteral("destroyed u1003")).join(' ').contains(gone),
                     qPrintable(held));
        // The one held from before goes, and was no longer unread as it went.
        QTRY_VERIFY_WITH_TIMEOUT(
            alice.all(QStringLiteral("destroyed u1003")).join(' ').contains("awd-0"), 20000);
        QVERIFY2(alice.all(QStringLiteral("destroyed-unread u1003")).isEmpty(),
                 qPrintable(alice.all(QStringLiteral("destroyed-unread u1003")).join(' ')));
    }

    // A delay tells the client that the offline store kept a message for it while it was
    // away, so a destroy with one lowers no unread count: one that C's own connection writes
    // into a live destroy of her message that A holds unread is removed by the service, and
    // the destroy lowers A's count as a live one does.
    void writtenDelayLeavesADestroyLive() {
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &cleo = *m_cleo;
        cleo.say(QStringLiteral("send u1001 wdl-1 read me later"));
        QVERIFY(!alice.received(QStringLiteral("wdl-1")).isNull());
        LineProcess peer; // C's own connection
        QVERIFY2(startPeer(peer, 2), qPrintable(peer.errors()));
        QVERIFY(
            sendAll(peer, {QStringLiteral("<message to='u1001@remotedestroy.localhost' "
                                          "id='wdl-d' type='chat'><body>wdl-1</body>"
                                          "<delay xmlns='urn:xmpp:delay' "
                                          "stamp='2020-01-01T00:00:00Z'/><x "
                                          "xmlns='jabber:x:delay' stamp='20200101T00:00:00'/>") +
                           controlProperties(QStringLiteral("remote_destroy")) +
                           QStringLiteral("</message>")}));
        QVERIFY(!answeredWithError(peer, QStringLiteral("wdl-d")));
        QCOMPARE(alice.waitFor(QStringLiteral("destroyed u1003 wdl-1")),
                 QStringLiteral("destroyed u1003 wdl-1"));
        QCOMPARE(alice.all(QStringLiteral("destroyed-unread u1003 ")).filter("wdl-1"),
                 QStringList{QStringLiteral("destroyed-unread u1003 wdl-1")});
        peer.say(QStringLiteral("{\"quit\": true}"));
    }

    // B writes 30 messages, then 25 that B destroys remotely, then one more. A pulls the chat
    // afresh (as after Sync Data, a client in a folder of its own) and finds the newest alone,
    // with the count of what there is to read (the 25 destroyed counted no more); asking for
    // older history from the oldest held message reaches all 30 in order, past the page of
    // nothing but destroyed entries, in that sign-in and in one after a restart before it.
    void olderHistoryBehindDestroyedEntries() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        wire::ChatSessionCleanUnreadRequest clean;
        clean.set_sessionid("u1001_u1002");
        alice.say(QStringLiteral("iq session session#cleanunread ") + base64Of(clean));
        QCOMPARE(iqReply(alice.waitFor("iq session#cleanunread")).first, 0);
        QStringList kept, destroyed;
        const auto send = [&bob](const QString &uid) {
            bob.say(QStringLiteral("send u1001 %1 text of %1").arg(uid));
            return !bob.waitFor(QStringLiteral("sent %1 0 ").arg(uid)).isNull();
        };
        for (int i = 1; i <= 30; ++i) {
            kept << QStringLiteral("obd-%1").arg(i);
            QVERIFY(send(kept.last()));
        }
        for (int i = 1; i <= 25; ++i) {
            destroyed << QStringLiteral("obd-x%1").arg(i);
            QVERIFY(send(destroyed.last()));
        }
        bob.say(QStringLiteral("destroy u1001 ") + destroyed.join(','));
        QCOMPARE(bob.waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
        QVERIFY(!bob.waitFor(QStringLiteral("destroyed u1001 ")).isNull());
        kept << QStringLiteral("obd-last");
        QVERIFY(send(kept.last()));
        const QStringList served = historyIds(alice, QStringLiteral("u1001_u1002"));
        for (const QString &uid : destroyed) QVERIFY2(!served.contains(uid), qPrintable(uid));

        // The chat's uids with prefix "obd-" as the client holds it, oldest first.
        const auto held = [](Client &c) {
            QStringList out;
            for (const QString &entry : c.waitFor(QStringLiteral("history u1002 "))
                                            .section(' ', 3)
                                            .split(',', Qt::SkipEmptyParts))
                if (entry.startsWith(QLatin1String("obd-"))) out << entry.section(':', 0, 0);
            return out;
        };
        // Older history asked for as the list asks at its top, until the 30 are held.
        const auto scrollToThe30 = [&](Client &c) {
            for (int i = 0; i < 30; ++i) {
                c.say(QStringLiteral("history u1002"));
                if (held(c).contains(kept.first())) return true;
                c.say(QStringLiteral("older u1002 20"));
                if (c.waitFor("older-sent") != QLatin1String("older-sent 1") ||
                    c.waitFor(QStringLiteral("history-pulled u1002")).isNull())
                    return false;
            }
            return false;
        };
        // A resource of its own: the shared client of A stays signed in.
        const auto signIn = [this](Client &c) {
            c.say(QStringLiteral("password %1 %2 desktop-older")
                      .arg(m_lines.accounts[0].user, m_lines.accounts[0].password));
            return c.waitFor(QStringLiteral("online")) == QLatin1String("online");
        };
        for (bool restarted : {false, true}) {
            const QString name = QStringLiteral("client-0-older-%1").arg(restarted ? 2 : 1);
            auto afresh = std::make_unique<Client>();
            QVERIFY(afresh->start(m_deployment, folder(name)));
            QVERIFY(signIn(*afresh));
            QVERIFY(!afresh->waitFor(QStringLiteral("received obd-last ")).isNull());
            QCOMPARE(afresh->askUntil(QStringLiteral("unread u1002"), QStringLiteral("unread "),
                                      [](const QString &l) { return l == "unread u1002 31"; }),
                     QStringLiteral("unread u1002 31"));
            if (restarted) {
                afresh = std::make_unique<Client>();
                QVERIFY(afresh->start(m_deployment, folder(name)));
                QVERIFY(signIn(*afresh));
            }
            QVERIFY2(scrollToThe30(*afresh), qPrintable(name));
            afresh->say(QStringLiteral("history u1002"));
            QCOMPARE(held(*afresh), kept);
        }
    }

    // The cloud files' requests: an upload token for a file to a peer (refused without a
    // receiver), the categories of the own cloud folder with one made and a file filed under
    // it, and the clearing of an unread count (of the own sessions only).
    void cloudRequests() {
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        const auto ask = [&alice](const QString &path, const QString &element,
                                  const google::protobuf::MessageLite *request) {
            alice.say(QStringLiteral("iq %1 %2 %3")
                          .arg(element, path, request ? base64Of(*request) : QStringLiteral("-")));
            const auto reply = iqReply(alice.waitFor(QStringLiteral("iq %1 ").arg(path)));
            return qMakePair(reply.first, QByteArray::fromBase64(reply.second).toStdString());
        };

        wire::GetUploadTokeRequest token;
        token.set_policy("{}");
        token.set_duration(43200);
        token.set_receiver("u1002");
        token.set_type(wire::SingleChat);
        token.set_size(300000);
        wire::GetUploadToketResponse tokenReply;
        const auto given = ask("uploadtoken", "uploadtoken", &token);
        QCOMPARE(given.first, 0);
        QVERIFY(tokenReply.ParseFromString(given.second));
        QCOMPARE(tokenReply.result().return_code(), 0u);
        QVERIFY(tokenReply.uploadtoken().size() >= 16);
        token.clear_receiver();
        QCOMPARE(ask("uploadtoken", "uploadtoken", &token).first, 1);

        const auto categories = [&] {
            wire::TavokDirectoryQueryResponse reply;
            const auto got = ask("tavokdirectoryquery", "tavokdirectoryquery", nullptr);
            QStringList out;
            if (got.first != 0 || !reply.ParseFromString(got.second)) return out;
            for (const wire::TavokDirectory &d : reply.tavokdirectory())
                out << QStringLiteral("%1=%2:%3")
                           .arg(d.directoryid())
                           .arg(QString::fromStdString(d.name()))
                           .arg(d.count());
            return out;
        };
        QCOMPARE(categories(), (QStringList{"0=Default:0", "1=Favorites:0", "100=Work:0"}));
        wire::TavokDirectoryCreateRequest create;
        create.set_name("Trips");
        create.set_parentdirectoryid(0);
        wire::TavokDirectoryCreateResponse created;
        QVERIFY(created.ParseFromString(
            ask("tavokdirectorycreate", "tavokdirectorycreate", &create).second));
        QCOMPARE(created.result().return_code(), 0u);
        QCOMPARE(created.directoryid(), 101u);
        wire::TavokMessageSetRequest file;
        file.set_directoryid(101);
        file.add_seqnos(4);
        file.add_seqnos(9);
        QCOMPARE(ask("tavokmessageset", "tavokmessageset", &file).first, 0);
        QCOMPARE(categories(),
                 (QStringList{"0=Default:0", "1=Favorites:0", "100=Work:0", "101=Trips:2"}));

        wire::ChatSessionCleanUnreadRequest clean;
        wire::ChatSessionCleanUnreadResponse cleaned;
        clean.set_sessionid("u1001_u1002");
        QVERIFY(cleaned.ParseFromString(ask("session#cleanunread", "session", &clean).second));
        QCOMPARE(cleaned.result().return_code(), 0u);
        clean.set_sessionid("u1002_u1001");
        QVERIFY(
            cleaned.ParsePartialFromString(ask("session#cleanunread", "session", &clean).second));
        QVERIFY(cleaned.result().return_code() != 0);
    }

    // The categories of the own cloud folder through the client's own requests: one made, a
    // file of the folder filed under it and listed there, renamed and deleted; a name that
    // exists is refused. (After the requests' own test, which counts on the first records.)
    void cloudCategoriesOfTheClient() {
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        alice.say(QStringLiteral("send u1001 cloud-1 a file of my own"));
        const QStringList sent = alice.waitFor("sent cloud-1 ").split(' ');
        QCOMPARE(sent.value(2), QStringLiteral("0"));
        alice.say(QStringLiteral("category-create Receipts"));
        const QStringList created = alice.waitFor("category-created ").split(' ');
        QCOMPARE(created.value(1), QStringLiteral("1"));
        const QString id = created.value(2);
        // The overview offers deletion only above 99 (the lower ids are the service's own):
        // a category the person made must be one they can delete again.
        QVERIFY2(id.toULongLong() > 99, qPrintable(id));
        alice.say(QStringLiteral("category-file %1 %2").arg(id, sent.value(3)));
        QCOMPARE(alice.waitFor("category-filed "), QStringLiteral("category-filed 1"));
        alice.say(QStringLiteral("categories"));
        const QString listed = alice.waitFor("categories 1 ");
        QVERIFY2(listed.contains(' ' + id + "=Receipts:1") ||
                     listed.contains(',' + id + "=Receipts:1"),
                 qPrintable(listed));
        alice.say(QStringLiteral("category-files ") + id);
        QCOMPARE(alice.waitFor("category-files "), QStringLiteral("category-files 1 1 cloud-1"));
        alice.say(QStringLiteral("category-rename %1 Bills").arg(id));
        QCOMPARE(alice.waitFor("category-renamed "), QStringLiteral("category-renamed 1"));
        alice.say(QStringLiteral("category-create Bills"));
        QCOMPARE(alice.waitFor("category-created ").section(' ', 1, 1), QStringLiteral("0"));
        alice.say(QStringLiteral("category-delete ") + id);
        QCOMPARE(alice.waitFor("category-deleted "), QStringLiteral("category-deleted 1"));
        alice.say(QStringLiteral("categories"));
        const QString left = alice.waitFor("categories 1 ");
        QVERIFY2(!left.contains(id + "=") && left.contains("0=Default:"), qPrintable(left));
    }

    // Files travel as control messages by their type, yet the service numbers and keeps them
    // like texts: a file sent to the own chat is in the default category until it is filed
    // into another (where the category's page lists it), and a file sent to a peer is on the
    // chat's file page. Without a number the message menu cannot file it at all.
    void filesAreNumberedAndFiled() {
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        const auto numbered = [&alice](const QString &peer, const QString &uid) {
            alice.say(QStringLiteral("send-file %1 %2 %2.pdf").arg(peer, uid));
            const QString line = alice.waitFor(QStringLiteral("sent %1 ").arg(uid));
            const QStringList sent = line.split(' ');
            if (sent.value(2) != QLatin1String("0")) qWarning("%s", qPrintable(line));
            return sent.value(2) == QLatin1String("0") ? sent.value(3).toLongLong() : -1;
        };
        const qint64 seq = numbered(QStringLiteral("u1001"), QStringLiteral("own-file-1"));
        QVERIFY2(seq > 0, qPrintable(QString::number(seq)));
        const auto filesOf = [&alice](int category) {
            alice.say(QStringLiteral("category-files %1").arg(category));
            const QStringList answer = alice.waitFor("category-files ").split(' ');
            return answer.value(1) == QLatin1String("1")
                       ? answer.value(3).split(QLatin1Char(','), Qt::SkipEmptyParts)
                       : QStringList{QStringLiteral("failed")};
        };
        QVERIFY(filesOf(0).contains(QStringLiteral("own-file-1")));
        QVERIFY(!filesOf(100).contains(QStringLiteral("own-file-1")));

        alice.say(QStringLiteral("category-file 100 %1").arg(seq));
        QCOMPARE(alice.waitFor("category-filed "), QStringLiteral("category-filed 1"));
        QCOMPARE(filesOf(100), QStringList{QStringLiteral("own-file-1")});
        QVERIFY(!filesOf(0).contains(QStringLiteral("own-file-1")));
        alice.say(QStringLiteral("categories"));
        const QString listed = alice.waitFor("categories 1 ");
        QVERIFY2(listed.contains(QStringLiteral("100=Work:1")), qPrintable(listed));

        QVERIFY(numbered(QStringLiteral("u1002"), QStringLiteral("peer-file-1")) > 0);
        wire::MessageManagementGetRequest page;
        page.set_sessionid("u1001_u1002");
        page.set_index(0);
        page.set_len(24);
        page.set_msgtype(wire::File);
        alice.say(QStringLiteral("iq messagemanagement messagemanagement ") + base64Of(page));
        const auto reply = iqReply(alice.waitFor("iq messagemanagement "));
        QCOMPARE(reply.first, 0);
        wire::MessageManagementGetResponse files;
        QVERIFY(files.ParseFromString(QByteArray::fromBase64(reply.second).toStdString()));
        bool onPage = false;
        for (const std::string &stanza : files.msgcontent())
            onPage = onPage || QString::fromStdString(stanza).contains("peer-file-1");
        QVERIFY(onPage);
        QCOMPARE(files.totalcount(), quint64(files.msgcontent_size()));

        // The single-chat files, the list by size, are asked for from entry 1: that page
        // starts with the newest file, and the next one is asked for past the first page.
        const auto singleChatFiles = [&alice](quint64 index) {
            wire::CapacityManagementGetRequest request;
            request.set_name("u1001");
            request.set_index(index);
            request.set_len(1);
            request.set_type(wire::SingleChat);
            request.set_sorttype(wire::SortBySizeDesc);
            alice.say(QStringLiteral("iq capacitymanagement capacitymanagement ") +
                      base64Of(request));
            const auto reply = iqReply(alice.waitFor("iq capacitymanagement "));
            wire::CapacityManagementGetResponse page;
            if (reply.first != 0 ||
                !page.ParseFromString(QByteArray::fromBase64(reply.second).toStdString()))
                return QStringList{QStringLiteral("failed")};
            QStringList stanzas;
            for (const std::string &stanza : page.msgcontent())
                stanzas << QString::fromStdString(stanza);
            return stanzas;
        };
        const QStringList first = singleChatFiles(1);
        QCOMPARE(first.size(), 1);
        QVERIFY(first.first().contains("peer-file-1"));
        const QStringList second = singleChatFiles(2);
        QCOMPARE(second.size(), 1);
        QVERIFY(!second.first().contains("peer-file-1"));
    }

    // A file the other side sent goes from the account's own history by the delete that
    // Clean File sends for it (the other side's file cannot be destroyed at this account's
    // word): the account's single-chat files list it no more, also when they load again, and
    // the sender's copy keeps it.
    void othersFileCleanedFromOwnHistory() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        bob.say(QStringLiteral("send-file u1001 cl-file-1 cleaned.pdf"));
        QCOMPARE(bob.waitFor(QStringLiteral("sent cl-file-1 ")).section(' ', 2, 2),
                 QStringLiteral("0"));
        const QString seq = alice.received(QStringLiteral("cl-file-1")).section(' ', 1, 1);
        QVERIFY2(seq.toLongLong() > 0, qPrintable(seq));
        const auto listed = [](Client &c, const QString &session) {
            wire::MessageManagementGetRequest page;
            page.set_sessionid(session.toStdString());
            page.set_index(0);
            page.set_len(200);
            page.set_msgtype(wire::File);
            c.say(QStringLiteral("iq messagemanagement messagemanagement ") + base64Of(page));
            const auto reply = iqReply(c.waitFor("iq messagemanagement "));
            wire::MessageManagementGetResponse files;
            if (reply.first != 0 ||
                !files.ParseFromString(QByteArray::fromBase64(reply.second).toStdString()))
                return -1;
            int found = 0;
            for (const std::string &stanza : files.msgcontent())
                found += QString::fromStdString(stanza).contains("cl-file-1") ? 1 : 0;
            return found;
        };
        const auto singleChatFiles = [&alice]() {
            wire::CapacityManagementGetRequest request;
            request.set_name("u1001");
            request.set_index(1);
            request.set_len(200);
            request.set_type(wire::SingleChat);
            request.set_sorttype(wire::SortBySizeDesc);
            alice.say(QStringLiteral("iq capacitymanagement capacitymanagement ") +
                      base64Of(request));
            const auto reply = iqReply(alice.waitFor("iq capacitymanagement "));
            wire::CapacityManagementGetResponse page;
            if (reply.first != 0 ||
                !page.ParseFromString(QByteArray::fromBase64(reply.second).toStdString()))
                return -1;
            int found = 0;
            for (const std::string &stanza : page.msgcontent())
                found += QString::fromStdString(stanza).contains("cl-file-1") ? 1 : 0;
            return found;
        };
        QCOMPARE(singleChatFiles(), 1);
        alice.say(QStringLiteral("delete u1002 ") + seq);
        QCOMPARE(alice.waitFor("delete-sent "), QStringLiteral("delete-sent 1"));
        QCOMPARE(singleChatFiles(), 0);
        QCOMPARE(listed(alice, QStringLiteral("u1001_u1002")), 0);
        QCOMPARE(listed(bob, QStringLiteral("u1002_u1001")), 1);
    }

    // The capacity a store uses is what its files take, as each file message describes its
    // upload: the own cloud folder grows by a file's bytes and gives them back when the file
    // is deleted; the single chats count the files the account sent in any of them; another
    // account's folder is refused.
    void cloudCapacityFollowsTheFiles() {
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        // The bytes used, or -1 when the request failed.
        const auto used = [&alice](const QString &session) -> qint64 {
            wire::GetSeaweedfsCapacityRequest request;
            request.set_sessionid(session.toStdString());
            alice.say(QStringLiteral("iq seaweedfscapacity seaweedfscapacity ") +
                      base64Of(request));
            const auto reply = iqReply(alice.waitFor("iq seaweedfscapacity "));
            wire::GetSeaweedfsCapacityResponse answer;
            if (reply.first != 0 ||
                !answer.ParseFromString(QByteArray::fromBase64(reply.second).toStdString()) ||
                answer.result().return_code() != 0 || !answer.has_currentcapacity())
                return -1;
            return qint64(answer.currentcapacity());
        };
        const auto sendFile = [&alice](const QString &peer, const QString &uid, quint64 bytes) {
            alice.say(QStringLiteral("send-file %1 %2 %2.txt %3").arg(peer, uid).arg(bytes));
            return alice.waitFor(QStringLiteral("sent %1 0 ").arg(uid)).section(' ', 3).toInt();
        };
        const qint64 folder = used(QStringLiteral("u1001_u1001"));
        const qint64 single = used(QStringLiteral("u1001"));
        QVERIFY(folder >= 0 && single >= folder);

        const int kept = sendFile(QStringLiteral("u1001"), QStringLiteral("cap-1"), 66454);
        const int dropped = sendFile(QStringLiteral("u1001"), QStringLiteral("cap-2"), 1000);
        QVERIFY(kept > 0 && dropped > kept);
        QCOMPARE(used(QStringLiteral("u1001_u1001")), folder + 67454);
        QVERIFY(sendFile(QStringLiteral("u1002"), QStringLiteral("cap-3"), 500) > 0);
        QCOMPARE(used(QStringLiteral("u1001")), single + 67954);

        alice.say(QStringLiteral("delete u1001 %1").arg(dropped));
        QCOMPARE(alice.waitFor("delete-sent"), QStringLiteral("delete-sent 1"));
        QCOMPARE(used(QStringLiteral("u1001_u1001")), folder + 66454);
        QCOMPARE(used(QStringLiteral("u1002_u1002")), qint64(-1));
    }

    // The demo channel and bot, which open the browser helper and which the channel and bot
    // windows use: the account follows the channel and has subscribed the bot (whose menu
    // entry is the page server's demo page, not sent again to a client that holds the bot's
    // version); its history holds the channel's article and the bot's share of that page;
    // searches find both; the page server serves the page over plain HTTP and the
    // application server the article's page over HTTPS with the service's authority.
    void demoChannelAndBot() {
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        const QString pages = m_service.all(QStringLiteral("pages ")).value(0).mid(6);
        QVERIFY2(pages.startsWith(QStringLiteral("http://127.0.0.1:")), qPrintable(pages));

        alice.say(QStringLiteral("iq allinfosync allinfosync -"));
        wire::AllSyncResponse all;
        QVERIFY(all.ParseFromString(
            QByteArray::fromBase64(iqReply(alice.waitFor("iq allinfosync")).second).toStdString()));
        QCOMPARE(all.channelssyncresponse().addchannels_size(), 1);
        const wire::ChannelInfo &channel = all.channelssyncresponse().addchannels(0);
        QCOMPARE(QString::fromStdString(channel.inner_id()), QStringLiteral("tessalynews"));
        QCOMPARE(QString::fromStdString(channel.name()), QStringLiteral("Tessaly News"));

        const auto bots = [&alice](quint64 heldVersion) {
            wire::AllBotsInfoSyncRequest request;
            if (heldVersion) {
                wire::BotSyncInfo *held = request.add_mybot();
                held->set_inner_id("bot_demo");
                held->set_versioncode(heldVersion);
            }
            const QString payload = base64Of(request);
            alice.say(QStringLiteral("iq allbotsinfosync allbotsinfosync ") +
                      (payload.isEmpty() ? QStringLiteral("-") : payload));
            wire::AllBotsInfoSyncResponse reply;
            if (!reply.ParseFromString(
                    QByteArray::fromBase64(iqReply(alice.waitFor("iq allbotsinfosync")).second)
                        .toStdString()))
                reply.Clear();
            return reply;
        };
        const wire::AllBotsInfoSyncResponse fresh = bots(0);
        QCOMPARE(fresh.result().return_code(), 0u);
        QCOMPARE(fresh.addbots_size(), 3);
        const wire::BotInfo &bot = fresh.addbots(0);
        QCOMPARE(QString::fromStdString(bot.inner_id()), QStringLiteral("bot_demo"));
        QCOMPARE(bot.menu_size(), 1);
        QCOMPARE(int(bot.menu(0).type()), int(wire::BotMenuTypeURL));
        const QString page = QString::fromStdString(bot.menu(0).content());
        QCOMPARE(page, pages + QStringLiteral("/demo/bot.html"));
        // The bot held at its version is left out, the other two are not.
        QCOMPARE(bots(bot.versioncode()).addbots_size(), 2);
        QCOMPARE(bots(bot.versioncode() + 1).addbots_size(), 3);

        // The article and the share, each the first of its session.
        const QString user = m_lines.accounts[0].user;
        QCOMPARE(historyIds(alice, user + QStringLiteral("_tessalynews")),
                 QStringList{QStringLiteral("demo-article-") + user});
        QCOMPARE(historyIds(alice, user + QStringLiteral("_bot_demo")),
                 QStringList{QStringLiteral("demo-share-") + user});

        // Searches find the channel and the bot; the channel's article list and the top
        // articles hold the article, a page past it and another channel's list hold none.
        const auto ask = [&alice](const QString &path, const google::protobuf::MessageLite &request,
                                  google::protobuf::MessageLite *reply) {
            const QString payload = base64Of(request);
            alice.say(QStringLiteral("iq %1 %1 %2").arg(path, payload.isEmpty() ? "-" : payload));
            return reply->ParseFromString(
                QByteArray::fromBase64(iqReply(alice.waitFor("iq " + path)).second).toStdString());
        };
        wire::ChannelQueryRequest channelSearch;
        channelSearch.set_filter("news");
        wire::ChannelQueryResponse channels;
        QVERIFY(ask(QStringLiteral("querychannel"), channelSearch, &channels));
        QCOMPARE(channels.channels_size(), 1);
        QCOMPARE(QString::fromStdString(channels.channels(0).inner_id()),
                 QStringLiteral("tessalynews"));
        channelSearch.set_filter("nothing like it");
        QVERIFY(ask(QStringLiteral("querychannel"), channelSearch, &channels));
        QCOMPARE(channels.channels_size(), 0);
        wire::BotQueryRequest botSearch;
        botSearch.set_filter("bot_demo");
        wire::BotQueryResponse found;
        QVERIFY(ask(QStringLiteral("querybot"), botSearch, &found));
        QCOMPARE(found.bots_size(), 1);
        QCOMPARE(found.bots(0).menu(0).content(), bot.menu(0).content());
        // A part of the name or the public id: the weather bot and the week planner.
        botSearch.set_filter("we");
        QVERIFY(ask(QStringLiteral("querybot"), botSearch, &found));
        QStringList foundBots;
        for (const wire::BotInfo &b : found.bots())
            foundBots << QString::fromStdString(b.inner_id());
        QCOMPARE(foundBots, (QStringList{"bot_weather", "bot_week"}));
        const auto articles = [&ask](const std::string &channel, quint64 index) {
            wire::ChannelArticleHistoryQueryRequest request;
            request.set_channel_inner_id(channel);
            request.set_index(index);
            request.set_len(10);
            wire::ChannelArticleHistoryQueryResponse reply;
            if (!ask(QStringLiteral("channelarticlehistory"), request, &reply))
                return QStringList{"unreadable"};
            QStringList ids{QString::number(reply.totalcount())};
            for (const wire::Article &a : reply.articles())
                ids << QString::fromStdString(a.article_id());
            return ids;
        };
        QCOMPARE(articles("tessalynews", 0), (QStringList{"1", "welcome"}));
        // Pages count from 1 as the shared-files screen asks them; 0 reads the first as well.
        QCOMPARE(articles("tessalynews", 1), (QStringList{"1", "welcome"}));
        QCOMPARE(articles("tessalynews", 2), QStringList{"1"});
        QCOMPARE(articles("another", 0), QStringList{"0"});
        // The article carries its cover, the object of the store its top article names too.
        wire::ChannelArticleHistoryQueryRequest coverRequest;
        coverRequest.set_channel_inner_id("tessalynews");
        coverRequest.set_index(1);
        coverRequest.set_len(10);
        wire::ChannelArticleHistoryQueryResponse covered;
        QVERIFY(ask(QStringLiteral("channelarticlehistory"), coverRequest, &covered));
        QCOMPARE(covered.articles_size(), 1);
        QCOMPARE(covered.articles(0).title_img_key(), std::string("demo-cover-welcome.png"));
        // The top articles count from index 1: three in all, a page past them holds none.
        const auto topPage = [&ask](quint64 index, quint64 len) {
            wire::TopArticleQueryRequest request;
            request.set_index(index);
            request.set_len(len);
            wire::TopArticleQueryResponse reply;
            if (!ask(QStringLiteral("toparticle"), request, &reply))
                return QStringList{"unreadable"};
            QStringList ids{QString::number(reply.totalcount())};
            for (const wire::Article &a : reply.articles())
                ids << QString::fromStdString(a.article_id()) + '@' +
                           QString::fromStdString(a.channel_inner_id());
            return ids;
        };
        QCOMPARE(topPage(1, 60),
                 (QStringList{"3", "welcome@tessalynews", "release-notes@tessalynews",
                              "security-tips@tessalynews"}));
        QCOMPARE(topPage(2, 1), (QStringList{"3", "release-notes@tessalynews"}));
        QCOMPARE(topPage(4, 60), QStringList{"3"});

        // The workspace: two categories (sent against their priority), the mobile-only
        // application among them; the account data switches the workspace on.
        wire::ExternalApplicationsRequest workspaceRequest;
        workspaceRequest.set_app_plt(wire::OSX);
        wire::ExternalApplicationsResponse workspace;
        QVERIFY(ask(QStringLiteral("externalapplications"), workspaceRequest, &workspace));
        QCOMPARE(workspace.result().return_code(), 0u);
        QStringList catalogue;
        for (const wire::ExternalAppTypeWithApps &type : workspace.externalapptypewithapps()) {
            QString line =
                QString::fromStdString(type.name()) + ':' + QString::number(type.priority());
            for (const wire::ExternalApplication &app : type.externalapplications())
                line += ' ' + QString::fromStdString(app.name()) + '/' +
                        QString::number(int(app.externalapplicationplatform()));
            catalogue << line;
        }
        QCOMPARE(catalogue, (QStringList{"Tools:2 Expenses/2 Mobile Check-in/1",
                                         "Office:1 Calendar/0 Directory/2"}));
        QVERIFY(all.has_globalparamssyncresponse());
        QVERIFY(all.globalparamssyncresponse().workspace().func_open());

        // The same through the session manager's own requests, as the windows ask: the bot
        // search for "we", the top-article pages from index 1 (a short page ends them), the
        // workspace catalogue.
        alice.say(QStringLiteral("search-bot we"));
        QCOMPARE(alice.waitFor("search-bot "),
                 QStringLiteral("search-bot we 0 bot_weather,bot_week"));
        alice.say(QStringLiteral("top-articles 1 60"));
        QCOMPARE(alice.waitFor("top-articles "),
                 QStringLiteral("top-articles 0 3 welcome,release-notes,security-tips"));
        alice.say(QStringLiteral("top-articles 4 60"));
        QCOMPARE(alice.waitFor("top-articles ").trimmed(), QStringLiteral("top-articles 0 3"));
        alice.say(QStringLiteral("workspace"));
        QCOMPARE(alice.waitFor("workspace "),
                 QStringLiteral("workspace 0 Tools:2/Expenses.2/Mobile Check-in.1|"
                                "Office:1/Calendar.0/Directory.2"));

        const TestSupport::PythonResult fetched = TestSupport::runPython(
            QStringLiteral("import ssl,sys,urllib.request\n"
                           "print(urllib.request.urlopen(sys.argv[1]).read().decode())\n"
                           "c=ssl.create_default_context(cafile=sys.argv[3])\n"
                           "print(urllib.request.urlopen(sys.argv[2],context=c).read().decode())"),
            {page,
             QStringLiteral("https://127.0.0.1:%1/app/show_article?article_id=welcome")
                 .arg(m_service.all(QStringLiteral("discovery ")).value(0).section(':', 1)),
             m_lines.ca});
        QVERIFY2(fetched.ok, qPrintable(fetched.error));
        QVERIFY(fetched.output.contains("<title>The demo page</title>"));
        QVERIFY(fetched.output.contains("<title>Welcome to Tessaly</title>"));
    }

    // A text to a bot is taken as any chat message: reflected with the next number of the bot
    // chat and confirmed by the server's receipt. The bot answers it from its own address in
    // that chat, numbered right after it: the demo bot by the word the text begins with
    // ("help" lists its words, "page" shares its page, a word it does not know is named back
    // with the list), the other two bots with their one line.
    void botAnswers_data() {
        QTest::addColumn<QString>("bot");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer"); // "share": the share of the demo page
        const QString words = QStringLiteral("The words I know: hello, help, page.");
        QTest::newRow("greeting")
            << "bot_demo"
            << "hello bot"
            << "Hello, I am Demo Bot of the local service. Write \"help\" for the words I know.";
        QTest::newRow("help") << "bot_demo"
                              << "help"
                              << "The words I know: hello (a greeting), help (this list), "
                                 "page (the demo page).";
        QTest::newRow("unknown word") << "bot_demo"
                                      << "Weather, please"
                                      << "I do not know the word \"weather\". " + words;
        QTest::newRow("page") << "bot_demo"
                              << "Page!"
                              << "share";
        QTest::newRow("weather bot") << "bot_weather"
                                     << "help"
                                     << "I am Weather Bot: I tell the weather at the office, and "
                                        "the local service has none to tell.";
        QTest::newRow("week planner") << "bot_week"
                                      << "what is on today"
                                      << "I am Week Planner: I list the meetings of the week, and "
                                         "the local service has none planned.";
    }
    void botAnswers() {
        QFETCH(QString, bot);
        QFETCH(QString, text);
        QFETCH(QString, answer);
        QVERIFY(signedIn(m_cleo, 2));
        Client &cleo = *m_cleo;
        const QString uid = QStringLiteral("to-bot-%1")
                                .arg(QString::fromLatin1(QTest::currentDataTag()))
                                .replace(' ', '-');
        const int start = cleo.lines.size();
        cleo.say(QStringLiteral("send %1 %2 %3").arg(bot, uid, text));
        const QString sent = cleo.waitFor(QStringLiteral("sent %1 ").arg(uid));
        QCOMPARE(sent.section(' ', 2, 2), QStringLiteral("0"));
        const int seq = sent.section(' ', 3, 3).toInt();
        QVERIFY2(seq > 0, qPrintable(sent));
        int from = start;
        QCOMPARE(cleo.waitFor(QStringLiteral("reflection %1 ").arg(uid), &from),
                 QStringLiteral("reflection %1 %2").arg(uid).arg(seq));
        from = start;
        QCOMPARE(cleo.waitFor(QStringLiteral("receipt %1").arg(uid), &from),
                 QStringLiteral("receipt ") + uid);
        // The answer: from the bot, in its chat, the next number (its share of the first
        // sign-in may come in just now, before it).
        from = start;
        QString line;
        do {
            line = cleo.waitFor(QStringLiteral("received "), &from);
        } while (!line.isNull() &&
                 (line.section(' ', 2, 2) != bot || line.section(' ', 3, 3).toInt() <= seq));
        QVERIFY2(!line.isNull(), qPrintable(cleo.lines.mid(start).join('\n')));
        QCOMPARE(line.section(' ', 3, 3).toInt(), seq + 1);
        const QString content =
            QString::fromUtf8(QByteArray::fromBase64(line.section(' ', 4).toLatin1()));
        if (answer != QLatin1String("share")) {
            QCOMPARE(content, answer);
            return;
        }
        const QJsonObject share = QJsonDocument::fromJson(content.toUtf8()).object();
        QCOMPARE(share.value(QStringLiteral("ov_share_web_url")).toString(),
                 m_service.all(QStringLiteral("pages ")).value(0).mid(6) +
                     QStringLiteral("/demo/bot.html"));
        QCOMPARE(share.value(QStringLiteral("ov_share_app_id")).toString(), bot);
    }

    // A text to a bot sent again (as a client does while no reflection came) keeps its number
    // and is answered once; the account's other clients get the text and the answer too.
    void botAnswersOnce() {
        QVERIFY(signedIn(m_cleo, 2));
        Client &cleo = *m_cleo;
        LineProcess peer; // another device of C's
        QVERIFY(LocalService::startPeer(peer, m_lines, m_lines.accounts.value(2), true));
        const QString text =
            QStringLiteral("<message xmlns='jabber:client' to='bot_demo@bot.localhost' "
                           "id='bot-again' type='chat'><body>help</body>%1</message>")
                .arg(botTextProperties(QStringLiteral("bot-again"), QStringLiteral("bot_demo")));
        peer.say(rawCommand(text));
        peer.say(rawCommand(text));
        const QString reflected = QStringLiteral("{\"message\": \"bot-again\"");
        int from = 0;
        QVERIFY(!peer.waitFor(reflected, &from).isNull());
        QVERIFY(!peer.waitFor(reflected, &from).isNull());
        const QRegularExpression number(
            QStringLiteral("message.prop.seqNo</name><value[^>]*>(\\d+)<"));
        QStringList numbers, answers;
        for (const QString &line : peer.lines) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            const QString xml = o.value(QStringLiteral("xml")).toString();
            if (o.value(QStringLiteral("message")).toString() == QLatin1String("bot-again"))
                numbers << number.match(xml).captured(1);
            else if (o.value(QStringLiteral("from")).toString() ==
                     QLatin1String("bot_demo@bot.localhost"))
                answers << number.match(xml).captured(1);
        }
        QCOMPARE(numbers.size(), 2);
        QCOMPARE(numbers.value(1), numbers.value(0));
        QCOMPARE(answers, QStringList{QString::number(numbers.value(0).toInt() + 1)});
        // C's client: the text from its other device, then the one answer.
        const QString held =
            cleo.askUntil(QStringLiteral("history bot_demo"), QStringLiteral("history bot_demo "),
                          [&](const QString &l) {
                              return l.section(' ', 3).split(',').constLast().section(':', 2, 2) ==
                                     answers.value(0);
                          });
        const QStringList entries = held.section(' ', 3).split(',');
        QVERIFY2(entries.size() >= 2 &&
                     entries.value(entries.size() - 2) ==
                         QStringLiteral("bot-again:1:%1:0").arg(numbers.value(0)),
                 qPrintable(held));
    }

    // The bot chat after Sync Data: a client that pulls the history afresh holds the texts to
    // the bot and its answers in their order, as the live client does, and counts as unread
    // what the bot wrote (its share of the first sign-in and each answer) and none of the own
    // texts, as the live client and the service's session list count them.
    void botChatAfterSyncData() {
        QVERIFY(signedIn(m_cleo, 2));
        Client &cleo = *m_cleo;
        cleo.say(QStringLiteral("history bot_demo"));
        const QString held = cleo.waitFor(QStringLiteral("history bot_demo "));
        cleo.say(QStringLiteral("dump bot_demo"));
        const QString dump = cleo.waitFor(QStringLiteral("dump bot_demo "));
        int fromBot = 0, own = 0;
        for (const QString &entry : dump.section(' ', 3).split(',')) {
            const QString src =
                QString::fromUtf8(QByteArray::fromBase64(entry.section(':', 4, 4).toLatin1()));
            if (src == QLatin1String("bot_demo")) ++fromBot;
            else if (src == m_lines.accounts.value(2).user) ++own;
        }
        // The share, and the texts of botAnswers with their answers.
        QVERIFY2(fromBot >= 5 && own >= 4, qPrintable(dump));
        QCOMPARE(dump.section(' ', 2, 2).toInt(), fromBot);
        // Each answer after the text it answers, by the numbers of the one session.
        int last = 0;
        for (const QString &entry : held.section(' ', 3).split(',')) {
            QVERIFY2(entry.section(':', 2, 2).toInt() > last, qPrintable(held));
            last = entry.section(':', 2, 2).toInt();
        }
        QCOMPARE(listedUnread(cleo, QStringLiteral("u1003_bot_demo")), fromBot);

        Client afresh; // C's client after Sync Data
        QVERIFY(afresh.start(m_deployment, folder(QStringLiteral("client-2-bots"))));
        afresh.say(QStringLiteral("password %1 %2 desktop-7")
                       .arg(m_lines.accounts.value(2).user, m_lines.accounts.value(2).password));
        QCOMPARE(afresh.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        QCOMPARE(afresh.askUntil(QStringLiteral("history bot_demo"),
                                 QStringLiteral("history bot_demo "),
                                 [&](const QString &l) { return l == held; }),
                 held);
        afresh.say(QStringLiteral("unread bot_demo"));
        QCOMPARE(afresh.waitFor(QStringLiteral("unread bot_demo")),
                 QStringLiteral("unread bot_demo %1").arg(fromBot));
    }

    // A text to a bot the service does not serve, to one the account unsubscribed, or naming
    // another chat than the bot's, is refused with its error and kept nowhere; the client
    // hears of the refusal at once, as of any other.
    void botRefusals_data() {
        QTest::addColumn<QString>("bot");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("client"); // the client sends it too
        QTest::newRow("unknown bot") << "bot_nobody"
                                     << "bot_nobody"
                                     << "item-not-found" << true;
        QTest::newRow("an account's name") << "u1002"
                                           << "u1002"
                                           << "item-not-found" << false;
        QTest::newRow("unsubscribed") << "bot_week"
                                      << "bot_week"
                                      << "forbidden" << true;
        QTest::newRow("another chat named") << "bot_demo"
                                            << "bot_weather"
                                            << "not-acceptable" << false;
    }
    void botRefusals() {
        QFETCH(QString, bot);
        QFETCH(QString, with);
        QFETCH(QString, condition);
        QFETCH(bool, client);
        QVERIFY(signedIn(m_cleo, 2));
        Client &cleo = *m_cleo;
        const auto subscription = [&cleo](const char *path, const char *name) {
            wire::UnSubscribeBotRequest request; // SubscribeBotRequest has the same field
            request.set_inner_id(name);
            cleo.say(QStringLiteral("iq %1 %1 %2").arg(QLatin1String(path), base64Of(request)));
            return iqReply(cleo.waitFor(QStringLiteral("iq ") + QLatin1String(path))).first;
        };
        const bool unsubscribes = QLatin1String(QTest::currentDataTag()) == "unsubscribed";
        if (unsubscribes) QCOMPARE(subscription("unsubscribebot", "bot_week"), 0);
        const auto subscribeAgain = qScopeGuard([&] {
            if (unsubscribes) (void)subscription("subscribebot", "bot_week");
        });
        const QString uid = QStringLiteral("refused-bot-%1")
                                .arg(QString::fromLatin1(QTest::currentDataTag()))
                                .replace(QRegularExpression(QStringLiteral("\\W")), "-");
        LineProcess peer;
        QVERIFY(LocalService::startPeer(peer, m_lines, m_lines.accounts.value(2), true));
        const QString to = bot + QStringLiteral("@bot.localhost");
        peer.say(
            rawCommand(QStringLiteral("<message xmlns='jabber:client' to='%1' id='%2' type='chat'>"
                                      "<body>help</body>%3</message>")
                           .arg(to, uid, botTextProperties(uid, with))));
        QVERIFY(!peer.waitFor(QStringLiteral("{\"message\": \"%1\"").arg(uid)).isNull());
        const QJsonObject answer = peer.messages(uid).value(0);
        QCOMPARE(answer.value(QStringLiteral("type")).toString(), QStringLiteral("error"));
        const QString xml = answer.value(QStringLiteral("xml")).toString();
        QVERIFY2(xml.contains('<' + condition + ' '), qPrintable(xml));
        for (const QString &chat : {bot, with})
            QVERIFY(!historyIds(cleo, QStringLiteral("u1003_") + chat).contains(uid));
        if (!client) return;
        cleo.say(QStringLiteral("send %1 %2-client help").arg(bot, uid));
        QCOMPARE(cleo.waitFor(QStringLiteral("sent %1-client ").arg(uid)).section(' ', 2, 2),
                 QStringLiteral("1"));
    }

    // The chat wallpapers: the deployment file names the list, which the application server
    // answers over HTTPS with a few wallpapers whose thumbnails and pictures the store serves
    // as PNG files, all on the loopback address.
    void chatWallpapers() {
        const TestSupport::PythonResult fetched = TestSupport::runPython(
            QStringLiteral("import configparser,json,ssl,sys,urllib.request\n"
                           "c=ssl.create_default_context(cafile=sys.argv[2])\n"
                           "ini=configparser.ConfigParser()\n"
                           "ini.read(sys.argv[1])\n"
                           "url=ini['fileServer']['wallpaperList']\n"
                           "print('list', url.startswith('https://127.0.0.1:'))\n"
                           "for e in json.load(urllib.request.urlopen(url,context=c))['desktop']:\n"
                           "  for k in ('thumb','full'):\n"
                           "    u=e[k]['url']\n"
                           "    b=urllib.request.urlopen(u,context=c).read()\n"
                           "    print(e['id'],k,u.startswith('https://127.0.0.1:'),"
                           "b[:8]==b'\\x89PNG\\r\\n\\x1a\\n')\n"),
            {m_deployment, m_lines.ca});
        QVERIFY2(fetched.ok, qPrintable(fetched.error));
        QCOMPARE(fetched.output.trimmed(),
                 QStringLiteral("list True\n101 thumb True True\n101 full True True\n"
                                "102 thumb True True\n102 full True True\n"
                                "103 thumb True True\n103 full True True"));
    }

    // The account data lists the own account as public, which opens the address book; the
    // directory holds the demo departments, the accounts in name order taking its two leaf
    // departments in turn, the whole organisation as one public list.
    void directory() {
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        alice.say(QStringLiteral("settings"));
        QCOMPARE(alice.waitFor("settings "), QStringLiteral("settings public 1"));
        const QString tree =
            QStringLiteral("100/0/3/Tessaly Demo|110/100/2/Engineering|120/100/1/Sales");
        alice.say(QStringLiteral("directory 0"));
        QCOMPARE(alice.waitFor("directory "), QStringLiteral("directory 1 0  ") + tree);
        alice.say(QStringLiteral("directory 110"));
        QCOMPARE(alice.waitFor("directory "),
                 QStringLiteral("directory 1 110 u1001,u1003 ") + tree);
        alice.say(QStringLiteral("public"));
        QCOMPARE(alice.waitFor("public "),
                 QStringLiteral("public 3 u1001:110,u1002:120,u1003:110"));
        // The contacts' public records place them in the same departments, with the duty of
        // their department, in the order the contact tree shows them.
        alice.say(QStringLiteral("organisation"));
        QCOMPARE(alice.waitFor("organisation "),
                 QStringLiteral("organisation u1002:120:Account manager,u1003:110:Engineer"));
    }

    // The switches of the settings page are kept by the service: a second client of the same
    // account reads them from its bootstrap; untouched ones keep the client's defaults.
    void ownSettingsKept() {
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        alice.say(QStringLiteral("own-setting sendRecvReadReceipts off"));
        alice.say(QStringLiteral("own-setting secModeSwitchHidden on"));
        alice.say(QStringLiteral("own-search phonesearch off"));
        // The service answers in order: once the directory is back the settings are stored.
        alice.say(QStringLiteral("public"));
        QVERIFY(!alice.waitFor("public ").isNull());
        Client second;
        QVERIFY(second.start(m_deployment, folder(QStringLiteral("client-settings"))));
        second.say(QStringLiteral("password %1 %2 desktop-3")
                       .arg(m_lines.accounts.value(0).user, m_lines.accounts.value(0).password));
        QCOMPARE(second.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        second.say(QStringLiteral("own-settings"));
        QCOMPARE(second.waitFor("own-settings "),
                 QStringLiteral("own-settings receipts 0 destroy 1 label 1 hidden 1 public 1 "
                                "phone 0 id 1 showphone 1 punish 0"));
        // Back as they were, for the other cases.
        alice.say(QStringLiteral("own-setting sendRecvReadReceipts on"));
        alice.say(QStringLiteral("own-setting secModeSwitchHidden off"));
        alice.say(QStringLiteral("own-search phonesearch on"));
        alice.say(QStringLiteral("public"));
        QVERIFY(!alice.waitFor("public ").isNull());
    }

    // Each switch of the settings page, and the own nickname and photo, reach the page as the
    // service kept them: the service pushes the change to the account's clients (the one
    // that asked among them) and, for the public record, to the friends' clients; a new
    // sign-in reads them again.
    void ownChangesReachTheClients() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        const Account &own = m_lines.accounts[0];
        const QString nickname =
            m_service.all(QStringLiteral("account %1 ").arg(own.user)).value(0).section(' ', 3);
        struct Switch {
            const char *change, *undo, *shown, *undone;
        };
        const Switch switches[] = {
            {"own-setting sendRecvReadReceipts off", "own-setting sendRecvReadReceipts on",
             "receipts 0", "receipts 1"},
            {"own-setting sendDestroyReceipts off", "own-setting sendDestroyReceipts on",
             "destroy 0", "destroy 1"},
            {"own-setting showReceiptsLabel off", "own-setting showReceiptsLabel on", "label 0",
             "label 1"},
            {"own-setting secModeSwitchHidden on", "own-setting secModeSwitchHidden off",
             "hidden 1", "hidden 0"},
            {"own-setting publicSwitch off", "own-setting publicSwitch on", "public 0", "public 1"},
            {"own-search phonesearch off", "own-search phonesearch on", "phone 0", "phone 1"},
            {"own-search orvoidsearch off", "own-search orvoidsearch on", "id 0", "id 1"},
            {"show-phone off", "show-phone on", "showphone 0", "showphone 1"},
            {"screenshot-punish on", "screenshot-punish off", "punish 1", "punish 0"},
        };
        const auto shows = [](const QString &line, const char *setting) {
            return QString(line + ' ').contains(QString(' ' + QLatin1String(setting) + ' '));
        };
        // Before any change a friend sees what the own settings page starts with: the phone
        // shown to contacts, no screenshot punishment.
        bob.say("profile " + own.user);
        QCOMPARE(bob.waitFor("profile ").section(' ', 6), QStringLiteral("0 1"));
        const auto settle = [&shows](Client &client, const char *command, const char *shown) {
            if (command) client.say(QLatin1String(command));
            const QString line =
                client.askUntil(QStringLiteral("own-settings"), QStringLiteral("own-settings "),
                                [&](const QString &answer) { return shows(answer, shown); });
            return shows(line, shown) ? QString()
                                      : QLatin1String(shown) + QStringLiteral(": ") + line;
        };
        for (const Switch &s : switches) {
            const QString failed = settle(alice, s.change, s.shown);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        // The nickname and the photo: the own client and a friend's show them, the
        // friend's also as her name in a group they share.
        const QString shared = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        alice.say(QStringLiteral("group %1 %2 Names").arg(shared, m_lines.accounts.value(1).user));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        const auto memberName = [&](Client &client) {
            return QString::fromUtf8(
                QByteArray::fromBase64(client.waitFor("member-name ").section(' ', 3).toLatin1()));
        };
        QVERIFY(bob.askUntil("group-members " + shared, "group-members",
                             [](const QString &l) { return l.endsWith(QLatin1String(" 1")); })
                    .endsWith(QLatin1String(" 1")));
        bob.say(QStringLiteral("member-name %1 %2").arg(shared, own.user));
        QVERIFY(memberName(bob).endsWith(nickname));
        alice.say(QStringLiteral("nickname Ada Prime"));
        QCOMPARE(alice.waitFor("nickname-sent"), QStringLiteral("nickname-sent 1"));
        alice.say(QStringLiteral("avatar thumb-key full-key"));
        QCOMPARE(alice.waitFor("avatar-sent"), QStringLiteral("avatar-sent 1"));
        const QString prime = QString::fromLatin1(QByteArray("Ada Prime").toBase64());
        // "profile <user> <nickname> <id> <thumbnail> <full> <punish> <show phone>"
        const auto changed = [&prime](const QString &line) {
            const QStringList w = line.split(' ');
            return w.value(2) == prime && w.value(4) == QLatin1String("thumb-key") &&
                   w.value(5) == QLatin1String("full-key") && w.value(6) == QLatin1String("1") &&
                   w.value(7) == QLatin1String("0");
        };
        for (Client *c : {&alice, &bob}) {
            const QString line =
                c->askUntil("profile " + own.user, QStringLiteral("profile "), changed);
            QVERIFY2(changed(line), qPrintable(line));
        }
        {
            const QString asked = QStringLiteral("member-name %1 %2").arg(shared, own.user);
            const auto renamed = [](const QString &line) {
                return QString::fromUtf8(QByteArray::fromBase64(line.section(' ', 3).toLatin1()))
                    .endsWith(QLatin1String("Ada Prime"));
            };
            const QString line = bob.askUntil(asked, QStringLiteral("member-name "), renamed);
            QVERIFY2(renamed(line), qPrintable(line));
        }
        // So does the record a stranger sees: a person of the directory, a stranger's profile.
        {
            wire::PublicUserGetRequest directory;
            directory.set_index(0);
            directory.set_len(300);
            directory.set_filter(own.user.toStdString());
            bob.say(QStringLiteral("iq publicuser publicuser ") + base64Of(directory));
            wire::PublicUserGetResponse people;
            QVERIFY(people.ParseFromString(
                QByteArray::fromBase64(iqReply(bob.waitFor("iq publicuser")).second)
                    .toStdString()));
            QCOMPARE(people.publicuserlist_size(), 1);
            QCOMPARE(people.publicuserlist(0).photo_thumb_url(), std::string("thumb-key"));
            QCOMPARE(people.publicuserlist(0).photo_original_url(), std::string("full-key"));
            wire::UserBasicGetRequest basic;
            basic.set_filter(own.user.toStdString());
            bob.say(QStringLiteral("iq userbasic userbasic ") + base64Of(basic));
            wire::UserBasicGetResponse found;
            QVERIFY(found.ParseFromString(
                QByteArray::fromBase64(iqReply(bob.waitFor("iq userbasic")).second).toStdString()));
            QCOMPARE(found.users_size(), 1);
            QCOMPARE(found.users(0).user().photo_thumb_url(), std::string("thumb-key"));
            QCOMPARE(found.users(0).user().photo_original_url(), std::string("full-key"));
        }

        // A new sign-in reads every change back.
        {
            Client second;
            QVERIFY(second.start(m_deployment, folder(QStringLiteral("client-own-changes"))));
            second.say(QStringLiteral("password %1 %2 desktop-6").arg(own.user, own.password));
            QCOMPARE(second.waitFor(QStringLiteral("online")), QStringLiteral("online"));
            // The last two travel in the public record: the program's peer environment copies
            // them into the settings at sign-in, this client shows them on the own user.
            for (const Switch &s : switches) {
                if (&s - switches >= 7) break;
                const QString failed = settle(second, nullptr, s.shown);
                QVERIFY2(failed.isEmpty(), qPrintable(failed));
            }
            second.say("profile " + own.user);
            const QString line = second.waitFor("profile ");
            QVERIFY2(changed(line), qPrintable(line));
        }

        // Back as they were, for the other cases.
        for (const Switch &s : switches) {
            const QString failed = settle(alice, s.undo, s.undone);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        alice.say(QStringLiteral("nickname ") + nickname);
        QCOMPARE(alice.waitFor("nickname-sent"), QStringLiteral("nickname-sent 1"));
        const QString back = QString::fromLatin1(nickname.toUtf8().toBase64());
        for (Client *c : {&alice, &bob})
            QVERIFY(c->askUntil(
                         "profile " + own.user, QStringLiteral("profile "),
                         [&back](const QString &line) { return line.section(' ', 2, 2) == back; })
                        .section(' ', 2, 2) == back);
    }

    // A deletes C: A's clients and C's drop the friendship at once, and a client signed out
    // meanwhile drops it when it signs in again on its stored versions; a new sign-in of A
    // keeps it dropped. C's request then reaches A's running client, and A's acceptance
    // makes them friends again on every client of both.
    void friendsEndedAndMadeAgain() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_cleo, 2));
        const Account &a = m_lines.accounts[0];
        const QString b = m_lines.accounts[1].user, c = m_lines.accounts[2].user;
        QVERIFY(m_alice->names(QStringLiteral("contacts")).contains(c));
        QVERIFY(m_cleo->names(QStringLiteral("contacts")).contains(a.user));
        // C signs out; A has a second client beside the first.
        m_cleo.reset();
        Client second;
        QVERIFY(second.start(m_deployment, folder(QStringLiteral("client-friends"))));
        second.say(QStringLiteral("password %1 %2 desktop-7").arg(a.user, a.password));
        QCOMPARE(second.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        QVERIFY(second.names(QStringLiteral("contacts")).contains(c));

        const auto without = [](const QString &name) {
            return [name](const QStringList &names) { return !names.contains(name); };
        };
        const auto with = [](const QString &name) {
            return [name](const QStringList &names) { return names.contains(name); };
        };
        m_alice->say(QStringLiteral("unsubscribe ") + c);
        QCOMPARE(m_alice->waitForNames(QStringLiteral("contacts"), without(c)), QStringList{b});
        QCOMPARE(second.waitForNames(QStringLiteral("contacts"), without(c)), QStringList{b});
        QVERIFY(signedIn(m_cleo, 2));
        Client &cleo = *m_cleo;
        QCOMPARE(cleo.waitForNames(QStringLiteral("contacts"), without(a.user)), QStringList{b});
        m_alice.reset();
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        QCOMPARE(alice.names(QStringLiteral("contacts")), QStringList{b});

        // C asks again; A's client, running all along, lists the request.
        cleo.say(QStringLiteral("subscribe %1 hello again").arg(a.user));
        QCOMPARE(alice.waitForNames(QStringLiteral("requests"), with(c)), QStringList{c});
        int tip = alice.lines.size();
        alice.say(QStringLiteral("accept ") + c);
        QCOMPARE(alice.waitForNames(QStringLiteral("contacts"), with(c)), (QStringList{b, c}));
        QCOMPARE(alice.waitFor("tip " + c, &tip), QStringLiteral("tip %1 20").arg(c));
        QCOMPARE(second.waitForNames(QStringLiteral("contacts"), with(c)), (QStringList{b, c}));
        QCOMPARE(cleo.waitForNames(QStringLiteral("contacts"), with(a.user)),
                 (QStringList{a.user, b}));
        QCOMPARE(alice.names(QStringLiteral("requests")), QStringList());
    }

    // The own public id and labels are kept by the service and read by a new sign-in: A's id
    // the one the service made her with, B's the one he chooses, pushed to his client at once
    // and found by the directory login from then on. A public id another account holds is
    // refused with the service's description (case aside), and a second one is refused too.
    // Unsubscribing the demo channel lasts until the account subscribes again.
    void ownPublicRecordAndSubscriptions() {
        QVERIFY(signedIn(m_alice, 0));
        QVERIFY(signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        alice.say(QStringLiteral("labels [\"chess\",\"go,baduk\"]"));
        QCOMPARE(alice.waitFor("labels-sent "), QStringLiteral("labels-sent 1"));
        QVERIFY(alice
                    .askUntil(QStringLiteral("own-public"), QStringLiteral("own-public "),
                              [](const QString &line) {
                                  return line.startsWith(QLatin1String("own-public ada1001 "));
                              })
                    .startsWith(QLatin1String("own-public ada1001 ")));
        alice.say(QStringLiteral("orvoid other1"));
        QCOMPARE(alice.waitFor("orvoid-set "),
                 QStringLiteral("orvoid-set 2 The Orvo ID can be set only once."));
        bob.say(QStringLiteral("orvoid ADA1001"));
        QCOMPARE(bob.waitFor("orvoid-set "), QStringLiteral("orvoid-set 3 This Orvo ID is taken."));
        const QString id = QStringLiteral("bn%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
        bob.say(QStringLiteral("orvoid ") + id);
        QCOMPARE(bob.waitFor("orvoid-set "), QStringLiteral("orvoid-set 0"));
        // The service pushes the id it kept: the own client shows it without a new sign-in.
        const QString shown =
            bob.askUntil(QStringLiteral("own-public"), QStringLiteral("own-public "),
                         [&id](const QString &line) { return line.section(' ', 1, 1) == id; });
        QCOMPARE(shown.section(' ', 1, 1), id);
        bob.say(QStringLiteral("orvoid other2"));
        QCOMPARE(bob.waitFor("orvoid-set "),
                 QStringLiteral("orvoid-set 2 The Orvo ID can be set only once."));
        const QJsonObject found = appServer(QStringLiteral("/app/get_user"),
                                            {{"type", "orvoid"},
                                             {"key", id.toUpper()},
                                             {"passwd", m_lines.accounts.value(1).password}});
        QCOMPARE(found.value(QStringLiteral("user_name")).toString(),
                 m_lines.accounts.value(1).user);

        alice.say(QStringLiteral("unsubscribe-channel tessalynews"));
        QCOMPARE(alice.waitFor("channel-unsubscribe "),
                 QStringLiteral("channel-unsubscribe tessalynews 0"));

        Client second;
        QVERIFY(second.start(m_deployment, folder(QStringLiteral("client-public"))));
        second.say(QStringLiteral("password %1 %2 desktop-4")
                       .arg(m_lines.accounts.value(0).user, m_lines.accounts.value(0).password));
        QCOMPARE(second.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        second.say(QStringLiteral("own-public"));
        QCOMPARE(second.waitFor("own-public "),
                 QStringLiteral("own-public ada1001 chess|go,baduk"));
        second.say(QStringLiteral("channel-subscribed tessalynews"));
        QCOMPARE(second.waitFor("channel-subscribed "),
                 QStringLiteral("channel-subscribed tessalynews 0"));

        alice.say(QStringLiteral("subscribe-channel tessalynews"));
        QCOMPARE(alice.waitFor("channel-subscribe "),
                 QStringLiteral("channel-subscribe tessalynews 0"));
        alice.say(QStringLiteral("channel-subscribed tessalynews"));
        QCOMPARE(alice.waitFor("channel-subscribed "),
                 QStringLiteral("channel-subscribed tessalynews 1"));
    }

    // The directory login's lookup ("Orvo ID login"): the account behind the Orvo ID the
    // service holds, whatever its case, proved by its password; an unknown ID, an account
    // without one and a wrong password get one answer, another kind of lookup another.
    void directoryLookup_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("password"); // the password of the account at that index
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("user");
        QTest::newRow("the ID") << "orvoid"
                                << "ada1001" << 0 << 0 << "u1001";
        QTest::newRow("in capitals") << "orvoid"
                                     << "ADA1001" << 0 << 0 << "u1001";
        QTest::newRow("a wrong password") << "orvoid"
                                          << "ada1001" << 1 << 401 << "";
        QTest::newRow("an unknown ID") << "orvoid"
                                       << "nobody42" << 0 << 401 << "";
        QTest::newRow("an account without one") << "orvoid"
                                                << "ben1002" << 1 << 401 << "";
        QTest::newRow("the account's name") << "orvoid"
                                            << "u1001" << 0 << 401 << "";
        QTest::newRow("another kind") << "phone"
                                      << "ada1001" << 0 << 400 << "";
    }
    void directoryLookup() {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(int, password);
        QFETCH(int, code);
        QFETCH(QString, user);
        const QJsonObject answer = appServer(
            QStringLiteral("/app/get_user"),
            {{"type", type}, {"key", key}, {"passwd", m_lines.accounts.value(password).password}});
        QCOMPARE(answer.value(QStringLiteral("return_code")).toInt(-1), code);
        QCOMPARE(answer.value(QStringLiteral("user_name")).toString(), user);
        if (code != 0) QVERIFY(!answer.value(QStringLiteral("description")).toString().isEmpty());
    }

    // The account step's password reset: a request id, then the code "sent to the phone" of
    // an account named with it; a wrong code is refused with the code the reset step knows
    // (65541), the right one sets the new password, which signs in while the old one no longer
    // does, and the request is spent. An unknown request or account gets its refusal.
    void passwordReset() {
        Account &cleo = m_lines.accounts[2];
        const auto code = [](const QJsonObject &answer) {
            return answer.value(QStringLiteral("return_code")).toInt(-1);
        };
        const QString path = QStringLiteral("/app/reset_pwd_req");
        const QJsonObject opened = appServer(path, {}, false);
        QCOMPARE(code(opened), 0);
        const QString request = opened.value(QStringLiteral("reqid")).toString();
        QVERIFY(!request.isEmpty());
        QCOMPARE(code(appServer(path, {{"reqid", "unknown"}, {"username", cleo.user}})), 404);
        QCOMPARE(code(appServer(path, {{"reqid", request}, {"username", "u1999"}})), 131473);
        QCOMPARE(code(appServer(path, {{"reqid", request}, {"username", cleo.user}})), 0);
        const QString sent = m_service.waitFor(QStringLiteral("code %1 ").arg(cleo.user));
        QVERIFY2(QRegularExpression(QStringLiteral("^code u1003 \\d{5}$")).match(sent).hasMatch(),
                 qPrintable(sent));
        const QString right = sent.section(' ', 2);
        const QString wrong = right == QLatin1String("00000") ? "11111" : "00000";
        const QString fresh = QStringLiteral("Reset2027pw");
        const QString submit = QStringLiteral("/app/reset_pwd_submit");
        QCOMPARE(
            code(appServer(submit, {{"reqid", request}, {"smscode", wrong}, {"password", fresh}})),
            65541);
        QCOMPARE(
            code(appServer(submit, {{"reqid", request}, {"smscode", right}, {"password", fresh}})),
            0);
        QCOMPARE(
            code(appServer(submit, {{"reqid", request}, {"smscode", right}, {"password", "x"}})),
            404);

        const Account before = cleo;
        cleo.password = fresh; // what the other cases sign in with from here on
        // The shared client signs in anew when a case needs it: these take its resource.
        m_cleo.reset();
        QCOMPARE(signInAs(QStringLiteral("reset-old"), before), QStringLiteral("login-refused"));
        QCOMPARE(signInAs(QStringLiteral("reset-new"), cleo), QStringLiteral("online"));
    }

    // The alias A gives a friend and A's notification switch of that chat are kept by the
    // service: a second client of A, signed in afterwards, reads both from its account data.
    // A stranger gets no alias.
    void peerSettings() {
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        const QString friendName = m_lines.accounts[1].user;
        alice.say(QStringLiteral("alias %1 Bobby").arg(friendName));
        QCOMPARE(alice.waitFor("alias-set "), QStringLiteral("alias-set 1 ") + friendName);
        alice.say(QStringLiteral("push %1 0").arg(friendName));
        QCOMPARE(alice.waitFor("push-set "), QStringLiteral("push-set 1 %1 0").arg(friendName));
        alice.say(QStringLiteral("alias u1999 Nobody"));
        QCOMPARE(alice.waitFor("alias-set 0"), QStringLiteral("alias-set 0 u1999"));

        Client other;
        QVERIFY(other.start(m_deployment, folder(QStringLiteral("client-0-other"))));
        other.say(QStringLiteral("password %1 %2 desktop-2")
                      .arg(m_lines.accounts.value(0).user, m_lines.accounts.value(0).password));
        QCOMPARE(other.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        other.say(QStringLiteral("peer-settings ") + friendName);
        QCOMPARE(other.waitFor("peer-settings "),
                 QStringLiteral("peer-settings %1 0 %2")
                     .arg(friendName, QString::fromLatin1(QByteArray("Bobby").toBase64())));

        // Back on: a client signed in later reads the push as on again.
        alice.say(QStringLiteral("push %1 1").arg(friendName));
        QCOMPARE(alice.waitFor("push-set 1 " + friendName + " 1"),
                 QStringLiteral("push-set 1 %1 1").arg(friendName));
    }

    // A request the service does not know gets an IQ error, one whose payload cannot be read
    // gets an IQ error, and the service answers the next request as before; an account's
    // history is refused to another account.
    void unknownAndMalformedRequests() {
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        wire::FriendE2EKeyBundleQueryRequest friendQuery;
        friendQuery.set_username(m_lines.accounts[1].user.toStdString());
        wire::ChatSessionMessageGetRequest othersHistory;
        othersHistory.set_sessionid("u1002_u1001");
        othersHistory.set_messageseqno(0);
        othersHistory.set_len(10);

        alice.say(QStringLiteral("iq nosuchrequest nosuchrequest AAAA"));
        QCOMPARE(iqReply(alice.waitFor("iq nosuchrequest")).first, 1);
        // A length past the end of the payload.
        alice.say(QStringLiteral("iq friendkeysbundlequery friendkeysbundlequery ChBhYmM="));
        QCOMPARE(iqReply(alice.waitFor("iq friendkeysbundlequery")).first, 1);
        alice.say(QStringLiteral("iq friendkeysbundlequery friendkeysbundlequery ") +
                  base64Of(friendQuery));
        const auto ok = iqReply(alice.waitFor("iq friendkeysbundlequery"));
        QCOMPARE(ok.first, 0);
        wire::FriendE2EKeyBundleQueryResponse bundle;
        QVERIFY(bundle.ParseFromString(QByteArray::fromBase64(ok.second).toStdString()));
        QCOMPARE(bundle.result().return_code(), 0u);
        QCOMPARE(bundle.keybundle().onetimeprekeys_size(), 100);
        QCOMPARE(bundle.keybundle().identitykey().publickey().size(), size_t(64));

        alice.say(QStringLiteral("iq sessionmessage sessionmessage ") + base64Of(othersHistory));
        const auto refused = iqReply(alice.waitFor("iq sessionmessage"));
        wire::ChatSessionMessageGetResponse history;
        QVERIFY(
            history.ParsePartialFromString(QByteArray::fromBase64(refused.second).toStdString()));
        QVERIFY(history.result().return_code() != 0);
        QCOMPARE(history.msgs_size(), 0);
    }

    // A third account of an ordinary XMPP client (slixmpp) on the same service: it sees its
    // friend A come online, the group A makes with it and A's message there; and a message
    // it writes in B's name reaches A from its own stream.
    void ordinaryClientPeer() {
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        LineProcess peer;
        QVERIFY2(startPeer(peer, 2), qPrintable(peer.errors()));

        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        // A, its friend, is available (asked, since it may have come online before).
        peer.say(QStringLiteral("{\"presence\": \"probe\", \"to\": \"u1001@localhost\"}"));
        QVERIFY(!peer.waitFor(QStringLiteral(
                                  "{\"presence\": \"available\", \"from\": \"u1001@localhost/"))
                     .isNull());

        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        const QString room = group + QStringLiteral("@conference.localhost");
        alice.say(QStringLiteral("group %1 u1003 With a peer").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        // The group's announcement, from the room.
        QVERIFY(peer.waitFor(QStringLiteral("{\"message\": \"group-")).contains(room));
        QString members;
        QDeadlineTimer deadline(kWait);
        do {
            alice.say(QStringLiteral("group-members ") + group);
            members = alice.waitFor("group-members");
        } while (!members.endsWith(QStringLiteral(" 1")) && !deadline.hasExpired() &&
                 (QTest::qWait(100), true));
        alice.say(QStringLiteral("send %1 peer-1 to the group").arg(group));
        QCOMPARE(alice.waitFor("sent peer-1"), QStringLiteral("sent peer-1 0 2"));
        // Sealed for the group's key: slixmpp sees the message, not the text.
        const QString seen = peer.waitFor(QStringLiteral("{\"message\": \"peer-1\""));
        QVERIFY2(seen.contains(room + QStringLiteral("/u1001")), qPrintable(seen));
        QVERIFY(!seen.contains(QStringLiteral("to the group")));

        peer.say(QStringLiteral(
            "{\"raw\": \"<message to='u1001@localhost' from='u1002@localhost/desktop-1' "
            "id='forged-1' type='chat'><body>hi</body><properties xmlns='"
            "http://www.jivesoftware.com/xmlns/xmpp/properties'><property><name>"
            "message.prop.type</name><value type='string'>message.prop.type.chat</value>"
            "</property><property><name>message.prop.chattype</name><value type='string'>"
            "single</value></property><property><name>message.prop.id</name><value "
            "type='string'>forged-1</value></property></properties></message>\"}"));
        const QString got = alice.waitFor(QStringLiteral("stanza forged-1 "));
        QVERIFY2(got.startsWith(QStringLiteral("stanza forged-1 u1003@localhost/")),
                 qPrintable(got));
        peer.say(QStringLiteral("{\"quit\": true}"));
    }

    // The public groups page: the service's groups in name order from the client's start 1,
    // each with its owner, member count and whether the asking account is a member, without
    // the group's key bundle; a filter keeps the groups whose name or subject holds it.
    void publicGroupsPage() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &cleo = *m_cleo;
        const QString group =
            QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch() + 7);
        alice.say(QStringLiteral("group %1 u1002 Lantern crew").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        // The directory's page asks for the public groups only, the search for any group.
        auto page = [](Client &client, quint64 index, const char *filter, bool publicOnly = true) {
            wire::PublicMucGetRequest request;
            request.set_index(index);
            request.set_len(30);
            request.set_filter(filter);
            request.set_checkpublicswitch(publicOnly);
            client.say(QStringLiteral("iq publicmuc publicmuc ") + base64Of(request));
            wire::PublicMucGetResponse answer;
            const auto reply = iqReply(client.waitFor("iq publicmuc"));
            if (reply.first != 0 ||
                !answer.ParseFromString(QByteArray::fromBase64(reply.second).toStdString()))
                answer.mutable_result()->set_return_code(99);
            return answer;
        };
        const wire::PublicMucGetResponse all = page(cleo, 1, "");
        QCOMPARE(all.result().return_code(), 0u);
        QVERIFY(all.totalcount() >= 1);
        QStringList names;
        for (const wire::MucroomBasicSearchInfo &found : all.publicmuclist()) {
            names << QString::fromStdString(found.mucroom().mucroommname());
            QVERIFY(!found.mucroom().has_privatekeybundle());
        }
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(names, sorted);
        const int at = names.indexOf(group);
        QVERIFY(at >= 0);
        const wire::MucroomBasicSearchInfo &mine = all.publicmuclist(at);
        QCOMPARE(mine.mucroom().membercount(), 2u);
        QCOMPARE(QString::fromStdString(mine.owner().username()), QStringLiteral("u1001"));
        QVERIFY(!mine.ismember()); // cleo is not in it
        QVERIFY(page(alice, 1, "").publicmuclist(at).ismember());

        const wire::PublicMucGetResponse filtered = page(cleo, 1, "LANTERN");
        QCOMPARE(filtered.publicmuclist_size(), 1);
        QCOMPARE(QString::fromStdString(filtered.publicmuclist(0).mucroom().mucroommname()), group);
        QCOMPARE(page(cleo, 30, "").publicmuclist_size(), qMax(0, int(all.totalcount()) - 30));

        // Its owner turns "Open group to public" off: the page lists it no more, the search
        // still finds it; turned on again, the page lists it again.
        const auto listed = [](const wire::PublicMucGetResponse &answer) {
            QStringList out;
            for (const wire::MucroomBasicSearchInfo &found : answer.publicmuclist())
                out << QString::fromStdString(found.mucroom().mucroommname());
            return out;
        };
        alice.say(QStringLiteral("group-set %1 public off").arg(group));
        QCOMPARE(alice.waitFor("group-public"), QStringLiteral("group-public 0"));
        const wire::PublicMucGetResponse hidden = page(cleo, 1, "lantern");
        QCOMPARE(hidden.result().return_code(), 0u);
        QCOMPARE(hidden.totalcount(), 0u);
        QVERIFY(!listed(page(cleo, 1, "")).contains(group));
        QCOMPARE(listed(page(cleo, 1, "lantern", false)), QStringList{group});
        alice.say(QStringLiteral("group-set %1 public on").arg(group));
        QCOMPARE(alice.waitFor("group-public"), QStringLiteral("group-public 1"));
        QCOMPARE(listed(page(cleo, 1, "lantern")), QStringList{group});
    }

    // The own department and department group set by one client are kept by the service: a
    // second client of the account reads them in its own public record.
    void ownDepartmentKept() {
        QVERIFY(signedIn(m_alice, 0));
        Client &alice = *m_alice;
        wire::UserPublicSetRequest set;
        set.set_departmentid(120);
        set.set_group("North desk");
        alice.say(QStringLiteral("iq userpublicinfo userpublicinfo ") + base64Of(set));
        QCOMPARE(iqReply(alice.waitFor("iq userpublicinfo")).first, 0);

        Client second;
        QVERIFY(second.start(m_deployment, folder(QStringLiteral("client-0-second"))));
        QVERIFY(second.signIn(m_lines.accounts.value(0)));
        second.say(QStringLiteral("iq allinfosync allinfosync -"));
        wire::AllSyncResponse all;
        QVERIFY(all.ParseFromString(
            QByteArray::fromBase64(iqReply(second.waitFor("iq allinfosync")).second)
                .toStdString()));
        QCOMPARE(all.userpublicsyncresponse().departmentid(), quint64(120));
        QCOMPARE(QString::fromStdString(all.userpublicsyncresponse().group()),
                 QStringLiteral("North desk"));
        QCOMPARE(QString::fromStdString(all.userpublicsyncresponse().username()),
                 m_lines.accounts.value(0).user);
        second.stop();
        // A desktop login by a verification code keeps them too.
        const QString user = m_lines.accounts.value(0).user;
        Client third;
        QVERIFY(third.start(m_deployment, folder(QStringLiteral("client-0-code"))));
        third.say(QStringLiteral("request-code %1").arg(user));
        const QString session = third.waitFor(QStringLiteral("session "));
        const QString code = m_service.waitFor(QStringLiteral("code %1 ").arg(user));
        QVERIFY2(!session.isEmpty() && !code.isEmpty(), qPrintable(third.lines.join('\n')));
        third.say(QStringLiteral("code %1 %2 %3")
                      .arg(user, session.section(' ', 1), code.section(' ', 2)));
        QCOMPARE(third.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        third.say(QStringLiteral("iq allinfosync allinfosync -"));
        wire::AllSyncResponse again;
        QVERIFY(again.ParseFromString(
            QByteArray::fromBase64(iqReply(third.waitFor("iq allinfosync")).second).toStdString()));
        QCOMPARE(again.userpublicsyncresponse().departmentid(), quint64(120));
        QCOMPARE(QString::fromStdString(again.userpublicsyncresponse().group()),
                 QStringLiteral("North desk"));
        third.stop();
        // The second sign-in of the account took the first one's place: later tests sign in
        // again.
        m_alice.reset();
    }

    // The group boxes' requests: a group message's read status from the members' read
    // receipts (each report confirmed by the server's receipt), the group search (groups the
    // asker is not in), and the owner transfer, by the owner only.
    void groupBoxes() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        alice.say(QStringLiteral("group %1 u1002,u1003 Boxes team").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        for (Client *c : {&alice, &bob, &cleo}) {
            QString members;
            QDeadlineTimer deadline(kWait);
            do {
                c->say(QStringLiteral("group-members ") + group);
                members = c->waitFor("group-members");
            } while (!members.endsWith(QStringLiteral(" 1")) && !deadline.hasExpired() &&
                     (QTest::qWait(100), true));
        }
        alice.say(QStringLiteral("send %1 boxes-1 read me").arg(group));
        QCOMPARE(alice.waitFor("sent boxes-1").section(QLatin1Char(' '), 0, 2),
                 QStringLiteral("sent boxes-1 0"));
        QVERIFY(!bob.received("boxes-1").isEmpty());
        QVERIFY(!cleo.received("boxes-1").isEmpty());
        const QString none = QStringLiteral("read-status %1 u1002,u1003 -").arg(group);
        alice.say(QStringLiteral("read-status %1 boxes-1").arg(group));
        QCOMPARE(alice.waitFor("read-status"), none);
        QCOMPARE(bob.settledTasks(0), 0);
        bob.say(QStringLiteral("read-group %1 boxes-1").arg(group));
        QCOMPARE(bob.waitFor("read-sent"), QStringLiteral("read-sent 1"));
        // The service confirmed the report with its receipt before it answers a later
        // request: the client tracks it no more, and never sends it again.
        bob.say(QStringLiteral("read-status %1 boxes-1").arg(group));
        QVERIFY(!bob.waitFor("read-status").isNull());
        bob.say(QStringLiteral("tasks"));
        QCOMPARE(bob.waitFor("tasks "), QStringLiteral("tasks 0"));
        // The receipt is a message: asked until it was counted.
        const QString expected = QStringLiteral("read-status %1 u1003 u1002").arg(group);
        QString status;
        QDeadlineTimer deadline(kWait);
        int from = 0;
        do {
            alice.say(QStringLiteral("read-status %1 boxes-1").arg(group));
            status = alice.waitFor("read-status", &from);
        } while (status != expected && !deadline.hasExpired() && (QTest::qWait(100), true));
        QCOMPARE(status, expected);
        // Someone who is not a member is told nothing.
        const QString hidden = QStringLiteral("u1002_%1").arg(QDateTime::currentMSecsSinceEpoch());
        bob.say(QStringLiteral("group %1 u1001 Hidden boxes").arg(hidden));
        QCOMPARE(bob.waitFor("group-created"), QStringLiteral("group-created 0"));
        cleo.say(QStringLiteral("search-groups boxes"));
        // C is in the first group: only the one without C is found.
        QCOMPARE(cleo.waitFor("groups-found"), QStringLiteral("groups-found 0 %1").arg(hidden));

        alice.say(QStringLiteral("transfer %1 u1002").arg(group));
        QCOMPARE(alice.waitFor("transferred"), QStringLiteral("transferred 0"));
        QString owner;
        deadline.setRemainingTime(kWait);
        do {
            bob.say(QStringLiteral("group-owner ") + group);
            owner = bob.waitFor("group-owner");
        } while (!owner.endsWith(QStringLiteral(" u1002")) && !deadline.hasExpired() &&
                 (QTest::qWait(100), true));
        QCOMPARE(owner, QStringLiteral("group-owner %1 u1002").arg(group));
        // A is no longer the owner: a second transfer is refused.
        alice.say(QStringLiteral("transfer %1 u1003").arg(group));
        QVERIFY(alice.waitFor("transferred") != QStringLiteral("transferred 0"));
    }

    // What a member does to a group reaches the other members' running clients at once, and
    // the acting account's other client: each tells it with its tip and changes its record of
    // the group, without a new sign-in. A invites C, changes the name and three switches,
    // makes B a manager and removes C; C applies and A lets C in; C leaves; A hands the group
    // to B, who disbands it.
    void groupEventsReachTheMembers() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        Client other; // A's second client
        QVERIFY(other.start(m_deployment, folder(QStringLiteral("client-0-events"))));
        other.say(QStringLiteral("password %1 %2 desktop-3")
                      .arg(m_lines.accounts.value(0).user, m_lines.accounts.value(0).password));
        QCOMPARE(other.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        alice.say(QStringLiteral("group %1 u1002 Events").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        const auto members = [&group](const char *names) {
            return QStringLiteral("group-members %1 %2").arg(group, QLatin1String(names));
        };
        const auto joined = [&group](int yes) {
            return QStringLiteral("joined %1 %2").arg(group).arg(yes);
        };
        QVERIFY(
            bob.askUntil("group-members " + group, "group-members",
                         [&](const QString &l) { return l.startsWith(members("u1001,u1002 1")); })
                .startsWith(members("u1001,u1002 1")));
        QVERIFY(
            other
                .askUntil("group-members " + group, "group-members",
                          [&](const QString &l) { return l.startsWith(members("u1001,u1002 1")); })
                .startsWith(members("u1001,u1002 1")));

        struct Seen {
            Client *client;
            int tip;      // the kind of tip it shows
            QString text; // the tip's sentence (sentenceMatches); empty: not compared
        };
        struct Check {
            Client *client;
            QString command, expected; // the answer starts with `expected`
        };
        struct Event {
            const char *what;
            Client *actor;
            QString command, answer; // the actor's answer to wait for; empty: none
            QList<Seen> seen;
            QList<Check> checks;
        };
        const QString name64 = QString::fromLatin1(QByteArray("Renamed").toBase64());
        const auto cmd = [&group](const char *verb, const char *rest = "") {
            return QStringLiteral("%1 %2 %3")
                .arg(QLatin1String(verb), group, QLatin1String(rest))
                .trimmed();
        };
        const QString switches = QStringLiteral("group-switches ") + group;
        const QList<Event> events{
            {"invited",
             &alice,
             cmd("invite", "u1003"),
             "invite-sent 1",
             {{&bob, 32, "{Ada} invited {Cleo} to join this group"},
              {&other, 32, "You invited {Cleo} to join this group"},
              {&cleo, 30, {}}},
             {{&bob, "group-members " + group, members("u1001,u1002,u1003 1")},
              {&cleo, "group-members " + group, members("u1001,u1002,u1003 1")}}},
            {"name",
             &alice,
             cmd("group-set", "name Renamed"),
             {},
             {{&bob, 41, "{Ada} changed the group name"},
              {&cleo, 41, "{Ada} changed the group name"},
              {&other, 41, {}}},
             {{&cleo, "group-info " + group, QStringLiteral("group-info %1 %2").arg(group, name64)},
              {&other, "group-info " + group,
               QStringLiteral("group-info %1 %2").arg(group, name64)}}},
            {"screenshot punishment",
             &alice,
             cmd("group-set", "punish on"),
             {},
             {{&bob, 45, "{Ada} opened the group screenshot punish"},
              {&other, 45, "You opened the group screenshot punish"}},
             {{&bob, switches, switches + " punish 1"}}},
            {"attention messages",
             &alice,
             cmd("group-set", "attention off"),
             {},
             {{&cleo, 50, "{Ada} closed group member sends attention message"}},
             {{&cleo, switches, switches + " punish 1 attention 0"}}},
            {"automatic approval",
             &alice,
             cmd("group-set", "autoagree on"),
             {},
             {{&bob, 56, "{Ada} opened the group auto request agree"}},
             {{&bob, switches, switches + " punish 1 attention 0 autoagree 1"}}},
            {"manager",
             &alice,
             cmd("managers", "u1002"),
             "managers-sent 1",
             {{&cleo, 55, "{Ben} was hired as manager"},
              {&bob, 55, "{Ada} hired you as manager"},
              {&other, 55, "You hired {Ben|Bobby} as manager"}},
             {{&cleo, "group-info " + group,
               QStringLiteral("group-info %1 %2 u1002").arg(group, name64)}}},
            {"removed",
             &alice,
             cmd("kick", "u1003"),
             "kicked 0",
             {{&bob, 35, "{Cleo} was kicked out of this group"},
              {&other, 35, "{Cleo} was kicked out of this group"}},
             {{&bob, "group-members " + group, members("u1001,u1002 1")},
              {&cleo, "joined " + group, joined(0)}}},
            {"applied",
             &cleo,
             cmd("apply", "let me back"),
             "applied 0",
             {},
             {{&bob, "applicants " + group, QStringLiteral("applicants %1 u1003").arg(group)}}},
            {"approved",
             &alice,
             cmd("approve", "u1003"),
             "approved 0",
             {{&bob, 33, "{Ada} approved {Cleo} to join this group"}, {&cleo, 31, {}}},
             {{&bob, "group-members " + group, members("u1001,u1002,u1003 1")},
              {&cleo, "joined " + group, joined(1)}}},
            {"left",
             &cleo,
             cmd("leave"),
             "left 0",
             {{&alice, 34, "{Cleo} left this group"}, {&bob, 34, "{Cleo} left this group"}},
             {{&alice, "group-members " + group, members("u1001,u1002 1")},
              {&cleo, "joined " + group, joined(0)}}},
            {"ownership",
             &alice,
             cmd("transfer", "u1002"),
             "transferred 0",
             {{&bob, 40, "{Ada} migrated this group owner to you"},
              {&other, 40, "You migrated this group owner to {Ben|Bobby}"}},
             {{&bob, "group-owner " + group, QStringLiteral("group-owner %1 u1002").arg(group)},
              {&other, "group-owner " + group, QStringLiteral("group-owner %1 u1002").arg(group)}}},
            {"disbanded",
             &bob,
             cmd("disband"),
             "disbanded 0",
             {},
             {{&alice, "joined " + group, joined(0)}, {&other, "joined " + group, joined(0)}}},
        };
        // Each client's tips are read on from where the last event left them.
        QHash<Client *, int> from;
        for (Client *c : {&alice, &bob, &cleo, &other}) from[c] = c->lines.size();
        for (const Event &event : events) {
            event.actor->say(event.command);
            if (!event.answer.isEmpty())
                QVERIFY2(event.actor->waitFor(event.answer.section(' ', 0, 0)) == event.answer,
                         event.what);
            for (const Seen &seen : event.seen) {
                const QString tip = QStringLiteral("tip %1 %2").arg(group).arg(seen.tip);
                const int start = from[seen.client];
                QVERIFY2(seen.client->waitFor(tip, &from[seen.client]) == tip,
                         qPrintable(
                             QStringLiteral("%1: no \"%2\" after: %3")
                                 .arg(event.what, tip, seen.client->lines.mid(start).join(" | "))));
                const QString line = seen.client->waitFor("tip-text " + group, &from[seen.client]);
                const QString text =
                    QString::fromUtf8(QByteArray::fromBase64(line.section(' ', 2).toLatin1()));
                QVERIFY2(seen.text.isEmpty() || sentenceMatches(text, seen.text),
                         qPrintable(QStringLiteral("%1: %2").arg(event.what, text)));
            }
            for (const Check &check : event.checks) {
                const QString prefix = check.command.section(' ', 0, 0);
                const QString answer =
                    check.client->askUntil(check.command, prefix, [&check](const QString &l) {
                        return l.startsWith(check.expected);
                    });
                QVERIFY2(
                    answer.startsWith(check.expected),
                    qPrintable(QStringLiteral("%1: %2 after: %3")
                                   .arg(event.what, answer,
                                        check.client->lines.mid(from[check.client]).join(" | "))));
            }
        }
    }

    // A group's tips name a member who is no friend as they name a friend: the groups section
    // carries the public records of the account's fellow members who are no friends of it,
    // known to the client before it tells what the section brings. Once A and C are no
    // friends, a client of C's that holds nothing of A (a new one, as after Sync Data) is
    // invited by A and sees A mute the group; then one more, afresh, pulls those tips from the
    // history. Each names A.
    void tipsNameMembersWhoAreNoFriends() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &cleo = *m_cleo;
        const Account &a = m_lines.accounts[0], &c = m_lines.accounts[2];
        const auto without = [](const QString &name) {
            return [name](const QStringList &names) { return !names.contains(name); };
        };
        const auto with = [](const QString &name) {
            return [name](const QStringList &names) { return names.contains(name); };
        };
        alice.say(QStringLiteral("unsubscribe ") + c.user);
        // Friends again however the test ends, as the later ones expect.
        const auto friendsAgain = qScopeGuard([&] {
            cleo.say(QStringLiteral("subscribe %1 hello again").arg(a.user));
            (void)alice.waitForNames(QStringLiteral("requests"), with(c.user));
            alice.say(QStringLiteral("accept ") + c.user);
            (void)alice.waitForNames(QStringLiteral("contacts"), with(c.user));
            (void)cleo.waitForNames(QStringLiteral("contacts"), with(a.user));
        });
        QVERIFY(!alice.waitForNames(QStringLiteral("contacts"), without(c.user)).contains(c.user));
        QVERIFY(!cleo.waitForNames(QStringLiteral("contacts"), without(a.user)).contains(a.user));

        const auto start = [&](Client &client, const char *name, const char *device) {
            if (!client.start(m_deployment, folder(QLatin1String(name)))) return false;
            client.say(
                QStringLiteral("password %1 %2 %3").arg(c.user, c.password, QLatin1String(device)));
            return client.waitFor(QStringLiteral("online")) == QLatin1String("online");
        };
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        // The sentence of the next tip of that kind in the group.
        const auto told = [&group](Client &client, int kind, int *from) {
            const QString tip = QStringLiteral("tip %1 %2").arg(group).arg(kind);
            if (client.waitFor(tip, from) != tip) return QStringLiteral("(no tip %1)").arg(kind);
            const QString line = client.waitFor("tip-text " + group, from);
            return QString::fromUtf8(QByteArray::fromBase64(line.section(' ', 2).toLatin1()));
        };
        const QString invited =
            QStringLiteral("You are invited to join this group by {Ada}, there are: {Ada}");
        const QString muted = QStringLiteral("{Ada} opened the group forbidden mode");

        Client fresh;
        QVERIFY(start(fresh, "client-2-no-friend", "desktop-5"));
        QVERIFY(!fresh.names(QStringLiteral("contacts")).contains(a.user));
        int from = fresh.lines.size();
        alice.say(QStringLiteral("group %1 %2 Strangers").arg(group, c.user));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        QString text = told(fresh, 30, &from);
        QVERIFY2(sentenceMatches(text, invited), qPrintable(text));
        fresh.say(QStringLiteral("member-name %1 %2").arg(group, a.user));
        const QString name = fresh.waitFor(QStringLiteral("member-name ") + group);
        QVERIFY2(sentenceMatches(
                     QString::fromUtf8(QByteArray::fromBase64(name.section(' ', 3).toLatin1())),
                     QStringLiteral("{Ada}")),
                 qPrintable(name));
        alice.say(QStringLiteral("group-set %1 muted on").arg(group));
        text = told(fresh, 46, &from);
        QVERIFY2(sentenceMatches(text, muted), qPrintable(text));

        Client afresh;
        QVERIFY(start(afresh, "client-2-no-friend-afresh", "desktop-6"));
        int pulled = 0;
        text = told(afresh, 46, &pulled);
        QVERIFY2(sentenceMatches(text, muted), qPrintable(text));
    }

    // A group's attention messages: a page holds those sent as attention messages and those a
    // member marked later (the mark reaches the other member as a push), older than the
    // number asked; the confirmation is answered; a stranger gets neither.
    void groupAttention() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        alice.say(QStringLiteral("group %1 u1002 Attention").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        QString members;
        QDeadlineTimer deadline(kWait);
        do {
            bob.say(QStringLiteral("group-members ") + group);
            members = bob.waitFor("group-members");
        } while (!members.endsWith(QStringLiteral(" u1001,u1002 1")) && !deadline.hasExpired() &&
                 (QTest::qWait(100), true));
        // (Number 1 of each session is the group's invitation.)
        bob.say(QStringLiteral("send-attention %1 att-a look here").arg(group));
        QCOMPARE(bob.waitFor("sent att-a"), QStringLiteral("sent att-a 0 2"));
        bob.say(QStringLiteral("send %1 plain-b just chat").arg(group));
        QCOMPARE(bob.waitFor("sent plain-b"), QStringLiteral("sent plain-b 0 3"));
        bob.say(QStringLiteral("send-attention %1 att-c and here").arg(group));
        QCOMPARE(bob.waitFor("sent att-c"), QStringLiteral("sent att-c 0 4"));
        QCOMPARE(alice.received("att-c"), QStringLiteral("u1002 4 and here"));

        const QString own = QStringLiteral("u1001_") + group;
        auto page = [&](Client &c, const QString &session, quint64 before) {
            wire::GroupAttentionMessageGetRequest request;
            request.set_sessionid(session.toStdString());
            request.set_messageseqno(before);
            request.set_len(-30);
            c.say(QStringLiteral("iq sessiongroupattentionmessage sessiongroupattentionmessage ") +
                  base64Of(request));
            wire::GroupAttentionMessageGetResponse response;
            (void)response.ParsePartialFromString(
                QByteArray::fromBase64(iqReply(c.waitFor("iq sessiongroupattentionmessage")).second)
                    .toStdString());
            return response;
        };
        auto ids = [](const wire::GroupAttentionMessageGetResponse &r) {
            QStringList out;
            for (const auto &m : r.msgs())
                out << QString::fromStdString(m.id()) + QLatin1Char(':') +
                           QString::number(m.seqno());
            return out;
        };
        wire::GroupAttentionMessageGetResponse first = page(alice, own, 100);
        QCOMPARE(first.result().return_code(), 0u);
        QCOMPARE(ids(first), (QStringList{QStringLiteral("att-c:4"), QStringLiteral("att-a:2")}));
        QCOMPARE(ids(page(alice, own, 4)), QStringList{QStringLiteral("att-a:2")});

        // B marks its plain message (its own number 3): A hears of it in A's numbers.
        wire::AttentionMessageManagementRequest mark;
        mark.set_sessionid(QString(QStringLiteral("u1002_") + group).toStdString());
        mark.add_seqnos(3);
        mark.set_cancel(false);
        bob.say(QStringLiteral("iq attentionmessagemanagement attentionmessagemanagement ") +
                base64Of(mark));
        QCOMPARE(iqReply(bob.waitFor("iq attentionmessagemanagement")).first, 0);
        QCOMPARE(ids(page(alice, own, 100)),
                 (QStringList{QStringLiteral("att-c:4"), QStringLiteral("plain-b:3"),
                              QStringLiteral("att-a:2")}));

        wire::GroupTopMessageConfirmRequest confirm;
        confirm.set_sessionid(own.toStdString());
        confirm.add_seqnos(4);
        alice.say(
            QStringLiteral("iq sessiongrouptopmessageconfirm sessiongrouptopmessageconfirm ") +
            base64Of(confirm));
        wire::GroupTopMessageConfirmResponse confirmed;
        QVERIFY(confirmed.ParsePartialFromString(
            QByteArray::fromBase64(
                iqReply(alice.waitFor("iq sessiongrouptopmessageconfirm")).second)
                .toStdString()));
        QCOMPARE(confirmed.result().return_code(), 0u);

        // A's pinned messages: B's that concern A (sent or marked as attention messages),
        // newest first, the one A confirmed as such; none of A's own, none for a stranger.
        alice.say(QStringLiteral("send-attention %1 att-own mine").arg(group));
        QVERIFY(alice.waitFor("sent att-own").startsWith(QStringLiteral("sent att-own 0 ")));
        auto pinned = [&](Client &c, const QString &session) {
            wire::GroupUnconfirmedTopMessageGetRequest request;
            request.set_sessionid(session.toStdString());
            request.set_messageseqno(100);
            request.set_len(-4);
            c.say(QStringLiteral("iq sessiongrouptopmessagequery sessiongrouptopmessagequery ") +
                  base64Of(request));
            const QPair<int, QByteArray> reply =
                iqReply(c.waitFor("iq sessiongrouptopmessagequery"));
            wire::GroupUnconfirmedTopMessageGetResponse response;
            QStringList out;
            if (reply.first != 0 || !response.ParsePartialFromString(
                                        QByteArray::fromBase64(reply.second).toStdString()))
                return QStringList{QStringLiteral("failed %1").arg(reply.first)};
            if (response.result().return_code() != 0)
                return QStringList{
                    QStringLiteral("refused %1").arg(response.result().return_code())};
            for (const auto &m : response.msgs())
                out << QStringLiteral("%1:%2:%3:%4")
                           .arg(QString::fromStdString(m.id()))
                           .arg(m.seqno())
                           .arg(int(m.status()))
                           .arg(m.istop() ? 1 : 0);
            return out;
        };
        QCOMPARE(pinned(alice, own).join(' '),
                 (QStringList{QStringLiteral("att-c:4:9:1"), QStringLiteral("plain-b:3:0:1"),
                              QStringLiteral("att-a:2:0:1")})
                     .join(' '));
        QCOMPARE(pinned(cleo, QStringLiteral("u1003_") + group),
                 QStringList{QStringLiteral("refused 403")});

        // C is no member: refused, nothing listed.
        wire::GroupAttentionMessageGetResponse stranger =
            page(cleo, QStringLiteral("u1003_") + group, 100);
        QCOMPARE(stranger.result().return_code(), 403u);
        QCOMPARE(stranger.msgs_size(), 0);
    }

    // The owner A marks B's plain message by the marking request: the attention page, the
    // pinned page and a pull of the history name her as its marker with the place of the mark
    // in the reader's own session (C joined later: her numbers are not A's), a message sent as
    // an attention message names nobody, and once A unmarks it the pull names nobody either.
    // B's reply quoting A's message concerns A: on her pinned page and her newest pinned one,
    // not on C's; his reply quoting C's is on C's page, not on A's.
    void pagesOfMarksAndReplies() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        const QString group = newGroup("Marks", QStringLiteral("u1002"), {&alice, &bob});
        QVERIFY(!group.isEmpty());
        const auto sent = [](Client &c, const QString &command, const QString &uid) {
            c.say(command);
            return c.waitFor(QStringLiteral("sent %1 ").arg(uid))
                .startsWith(QStringLiteral("sent %1 0 ").arg(uid));
        };
        QVERIFY(sent(bob, QStringLiteral("send %1 pm-b0 before C").arg(group), "pm-b0"));
        alice.say(QStringLiteral("invite %1 u1003").arg(group));
        QCOMPARE(alice.waitFor("invite-sent"), QStringLiteral("invite-sent 1"));
        const QString all = QStringLiteral("group-members %1 u1001,u1002,u1003 1").arg(group);
        QCOMPARE(cleo.askUntil("group-members " + group, "group-members",
                               [&](const QString &l) { return l == all; }),
                 all);
        QVERIFY(sent(bob, QStringLiteral("send-attention %1 pm-att look").arg(group), "pm-att"));
        QVERIFY(sent(bob, QStringLiteral("send %1 pm-b1 plain").arg(group), "pm-b1"));
        QVERIFY(sent(alice, QStringLiteral("send %1 pm-a1 hers").arg(group), "pm-a1"));
        QVERIFY(sent(cleo, QStringLiteral("send %1 pm-c1 hers").arg(group), "pm-c1"));
        for (const char *uid : {"pm-a1", "pm-c1"})
            QVERIFY(!bob.waitFor(QStringLiteral("received %1 ").arg(QLatin1String(uid))).isNull());
        QVERIFY(sent(bob, QStringLiteral("send-reply %1 pm-ra pm-a1 to A").arg(group), "pm-ra"));
        QVERIFY(sent(bob, QStringLiteral("send-reply %1 pm-rc pm-c1 to C").arg(group), "pm-rc"));

        const QString ownA = QStringLiteral("u1001_") + group;
        const QString ownC = QStringLiteral("u1003_") + group;
        // Where each reader's session stands before the mark, and A's number of B's message.
        const auto lastSeq = [](const wire::ChatSessionMessageGetResponse &page) {
            quint64 last = 0;
            for (const auto &m : page.msgs()) last = qMax(last, quint64(m.seqno()));
            return last;
        };
        const wire::ChatSessionMessageGetResponse pulledA = historyPage(alice, ownA);
        const quint64 placeA = lastSeq(pulledA), placeC = lastSeq(historyPage(cleo, ownC));
        QVERIFY2(placeA != placeC, "C's numbers of the group are A's");
        quint64 markedSeq = 0;
        for (const auto &m : pulledA.msgs())
            if (m.id() == "pm-b1") markedSeq = m.seqno();
        QVERIFY(markedSeq > 0);
        const auto mark = [&](bool cancel) {
            wire::AttentionMessageManagementRequest request;
            request.set_sessionid(ownA.toStdString());
            request.add_seqnos(markedSeq);
            request.set_cancel(cancel);
            alice.say(QStringLiteral("iq attentionmessagemanagement attentionmessagemanagement ") +
                      base64Of(request));
            return iqReply(alice.waitFor("iq attentionmessagemanagement")).first;
        };
        QCOMPARE(mark(false), 0);

        // Each entry as "<uid>", with "=<marker>@<place>" when it names a marker.
        const auto listed = [](const auto &msgs, bool markedOnly) {
            QStringList out;
            for (const wire::IMMessage &m : msgs) {
                if (markedOnly && !m.has_attentionmarker()) continue;
                QString item = QString::fromStdString(m.id());
                if (m.has_attentionmarker() || m.has_attentionmarkplace())
                    item += QStringLiteral("=%1@%2")
                                .arg(QString::fromStdString(m.attentionmarker()))
                                .arg(m.attentionmarkplace());
                out << item;
            }
            return out;
        };
        const auto page = [&](Client &c, const char *path, const QString &session) {
            wire::GroupAttentionMessageGetRequest request; // the pinned page's has the same fields
            request.set_sessionid(session.toStdString());
            request.set_messageseqno(100000);
            request.set_len(-30);
            c.say(QStringLiteral("iq %1 %1 ").arg(QLatin1String(path)) + base64Of(request));
            wire::GroupAttentionMessageGetResponse response;
            if (!response.ParsePartialFromString(
                    QByteArray::fromBase64(
                        iqReply(c.waitFor(QStringLiteral("iq ") + QLatin1String(path))).second)
                        .toStdString()) ||
                response.result().return_code() != 0)
                return QStringList{QStringLiteral("failed")};
            return listed(response.msgs(), false);
        };
        const QString byA = QStringLiteral("pm-b1=u1001@");
        QCOMPARE(page(alice, "sessiongroupattentionmessage", ownA),
                 (QStringList{byA + QString::number(placeA), "pm-att"}));
        QCOMPARE(page(cleo, "sessiongroupattentionmessage", ownC),
                 (QStringList{byA + QString::number(placeC), "pm-att"}));
        QCOMPARE(page(alice, "sessiongrouptopmessagequery", ownA),
                 (QStringList{"pm-ra", byA + QString::number(placeA), "pm-att"}));
        QCOMPARE(page(cleo, "sessiongrouptopmessagequery", ownC),
                 (QStringList{"pm-rc", byA + QString::number(placeC), "pm-att"}));
        QCOMPARE(listed(historyPage(alice, ownA).msgs(), true),
                 QStringList{byA + QString::number(placeA)});
        QCOMPARE(listed(historyPage(cleo, ownC).msgs(), true),
                 QStringList{byA + QString::number(placeC)});
        // A's newest pinned message, as the session list names it.
        alice.say(QStringLiteral("iq changedmessagesync changedmessagesync -"));
        wire::ChangedMessageSyncResponse sessions;
        QVERIFY(sessions.ParseFromString(
            QByteArray::fromBase64(iqReply(alice.waitFor("iq changedmessagesync")).second)
                .toStdString()));
        QString top = QStringLiteral("not listed");
        for (const wire::ChatSessionInfo &info : sessions.addedsessionlist())
            if (QString::fromStdString(info.sessionid()) == ownA)
                top = QString::fromStdString(info.lasttopmessage());
        QVERIFY2(top.contains(QLatin1String("pm-ra")), qPrintable(top));

        // Unmarked: off the attention page, and no entry names a marker.
        QCOMPARE(mark(true), 0);
        QCOMPARE(page(alice, "sessiongroupattentionmessage", ownA), QStringList{"pm-att"});
        QCOMPARE(listed(historyPage(alice, ownA).msgs(), true), QStringList());
        QCOMPARE(listed(historyPage(cleo, ownC).msgs(), true), QStringList());
    }

    // Group burn receipts go to the message-status service, which tells the writer of a
    // message that burns after reading of its first burner and, once every other member
    // burnt it, that all did; an ordinary message is only read.
    void groupBurns() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        alice.say(QStringLiteral("group %1 u1002,u1003 Burns").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        for (Client *member : {&bob, &cleo}) {
            QString members;
            QDeadlineTimer deadline(kWait);
            do {
                member->say(QStringLiteral("group-members ") + group);
                members = member->waitFor("group-members");
            } while (!members.endsWith(QStringLiteral(" u1001,u1002,u1003 1")) &&
                     !deadline.hasExpired() && (QTest::qWait(100), true));
        }
        int from = alice.lines.size();
        const int bobFrom = bob.lines.size(), cleoFrom = cleo.lines.size();
        alice.say(QStringLiteral("burn-mode on"));
        alice.say(QStringLiteral("send %1 gburn-1 once only").arg(group));
        QVERIFY(alice.waitFor("sent gburn-1").startsWith(QStringLiteral("sent gburn-1 0 ")));
        alice.say(QStringLiteral("burn-mode off"));
        alice.say(QStringLiteral("send %1 gkeep-1 for ever").arg(group));
        QVERIFY(alice.waitFor("sent gkeep-1").startsWith(QStringLiteral("sent gkeep-1 0 ")));
        for (Client *member : {&bob, &cleo}) {
            for (const char *uid : {"gburn-1", "gkeep-1"}) {
                int at = member == &bob ? bobFrom : cleoFrom;
                QVERIFY2(
                    !member->waitFor(QStringLiteral("received %1 ").arg(QLatin1String(uid)), &at)
                         .isNull(),
                    uid);
            }
        }
        // The status service's reports on one message, as "<kind>" lines in arrival order.
        const QString status = QStringLiteral(" mucmessagestatus.");
        auto reports = [&](const QString &uid, int count) {
            QStringList out;
            while (out.size() < count) {
                const QString line = alice.waitFor(QStringLiteral("stanza status-"), &from);
                if (line.isNull()) break;
                const QStringList w = line.split(' ');
                if (w.value(1).endsWith(QLatin1Char('-') + uid) &&
                    w.value(2).contains(status.trimmed()))
                    out << w.value(3);
            }
            return out;
        };
        const int start = from;
        bob.say(QStringLiteral("burn-group %1 gburn-1,gkeep-1").arg(group));
        QCOMPARE(bob.waitFor("burn-sent"), QStringLiteral("burn-sent 1"));
        QCOMPARE(reports("gburn-1", 2),
                 (QStringList{QStringLiteral("muc_someone_read_receipts"),
                              QStringLiteral("muc_someone_destroy_receipts")}));
        from = start;
        QCOMPARE(reports("gkeep-1", 1), QStringList{QStringLiteral("muc_someone_read_receipts")});
        // Each member's copy in its state, as a pull and the status query list it: gone from
        // the burner's, burnt by someone in the writer's, untouched in the others'.
        const auto listed = [&group](Client &client, const char *user) {
            const QString session = QLatin1String(user) + QLatin1Char('_') + group;
            // The group's own events (its "group-" invitation among them) are no messages.
            const auto messages = [](QMap<QString, int> states) {
                for (auto it = states.begin(); it != states.end();)
                    it = it.key().startsWith(QLatin1String("group-")) ? states.erase(it) : it + 1;
                return states;
            };
            const QMap<QString, int> pulled = messages(listedStates(client, session, "g", true));
            const QMap<QString, int> queried = messages(listedStates(client, session, "g", false));
            return pulled == queried ? pulled : QMap<QString, int>{{"differ", 0}};
        };
        using States = QMap<QString, int>;
        QCOMPARE(listed(alice, "u1001"),
                 (States{{"gburn-1", wire::SomeDestroyed}, {"gkeep-1", wire::SomeReaded}}));
        QCOMPARE(listed(bob, "u1002"), (States{{"gburn-1", wire::Destroyed}, {"gkeep-1", 0}}));
        QCOMPARE(listed(cleo, "u1003"), (States{{"gburn-1", 0}, {"gkeep-1", 0}}));
        cleo.say(QStringLiteral("burn-group %1 gburn-1").arg(group));
        QCOMPARE(cleo.waitFor("burn-sent"), QStringLiteral("burn-sent 1"));
        from = start;
        QCOMPARE(reports("gburn-1", 4), (QStringList{QStringLiteral("muc_someone_read_receipts"),
                                                     QStringLiteral("muc_someone_destroy_receipts"),
                                                     QStringLiteral("muc_all_read_receipts"),
                                                     QStringLiteral("muc_all_destroy_receipts")}));
        // Burnt by every other member: gone from the writer's copy as well.
        QCOMPARE(listed(alice, "u1001"),
                 (States{{"gburn-1", wire::AllDestroyed}, {"gkeep-1", wire::SomeReaded}}));
        QCOMPARE(listed(cleo, "u1003"), (States{{"gburn-1", wire::Destroyed}, {"gkeep-1", 0}}));
    }

    // The delivery states of a range of the own session: an own message as far as the other
    // side's receipts went (received once its client confirmed it), another's as sent; the
    // session of another account is refused.
    // A message is its chat and its uid: a third account (an ordinary client writing raw
    // stanzas) sends texts carrying the uids of others' messages, one of A's in a group it
    // is in, one of A's in a group it is not in, and those of A's chat with B. A copy in her
    // own chat with A of a uid A holds in another chat is refused (nothing of it stands in
    // her chat), and nothing of the chats whose uids it copies changes: live, after Sync Data
    // (a fresh store that pulls every chat at once) and after a new sign-in.
    void copiedUidsChangeNothing() {
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
        const QString g = QStringLiteral("u1001_%1").arg(stamp + QLatin1Char('1'));
        const QString h = QStringLiteral("u1001_%1").arg(stamp + QLatin1Char('2'));
        alice.say(QStringLiteral("group %1 u1002,u1003 Copies").arg(g));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        alice.say(QStringLiteral("group %1 u1002 Kept").arg(h));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        for (const QString &group : {g, h}) {
            QVERIFY(alice
                        .askUntil("group-members " + group, "group-members",
                                  [](const QString &l) { return l.endsWith(QStringLiteral(" 1")); })
                        .endsWith(QStringLiteral(" 1")));
        }
        // The real ones: A's in each group and to B, B's to A.
        const QMap<QString, QString> real{{"copied-g-" + stamp, g},
                                          {"copied-h-" + stamp, h},
                                          {"copied-ab-" + stamp, QStringLiteral("u1002")}};
        for (auto it = real.cbegin(); it != real.cend(); ++it) {
            alice.say(QStringLiteral("send %1 %2 the real one").arg(it.value(), it.key()));
            QVERIFY(alice.waitFor("sent " + it.key()).startsWith("sent " + it.key() + " 0 "));
        }
        const QString ba = "copied-ba-" + stamp;
        bob.say(QStringLiteral("send u1001 %1 the real one").arg(ba));
        QVERIFY(bob.waitFor("sent " + ba).startsWith("sent " + ba + " 0 "));
        QVERIFY(!alice.received(ba).isNull());

        LineProcess cleo;
        QVERIFY(cleo.start(
            TestSupport::systemPython(),
            {TestServers::ProsodyServer::contactPeerScript(), QString::number(m_lines.xmppPort),
             m_lines.accounts[2].user + "@localhost", m_lines.accounts[2].password, m_lines.ca}));
        QVERIFY2(!cleo.waitFor(QStringLiteral("{\"ready\"")).isNull(), qPrintable(cleo.errors()));
        // A member writes to the group's room without entering it: the service relays what
        // a member sends there.
        const QString room = g + QStringLiteral("@conference.localhost");
        const auto raw = [&cleo](const QString &xml) {
            cleo.say(rawCommand(xml));
            QVERIFY(!cleo.waitFor(QStringLiteral("{\"sent\"")).isNull());
        };
        // Each copy's stanza id is its uid, as an ordinary client's is.
        for (const QString &uid : real.keys() + QStringList{ba}) {
            const bool inGroup = real.value(uid) == g;
            raw(plainText(inGroup ? room : QStringLiteral("u1001@localhost"), uid, uid, inGroup,
                          QStringLiteral("a copy")));
        }
        // Her own text after them: once A has it, A has had the copies before it.
        const QString last = "copied-last-" + stamp;
        raw(plainText(QStringLiteral("u1001@localhost"), last, last, false, "the last"));
        QVERIFY(!alice.received(last).isNull());

        // The chat's message of the uid, its sender and its text: kept under the uid, or under
        // its chat's key (as a store written before copies were refused may hold it).
        const auto holdsText = [&](Client &client, const QString &chat, const QString &uid,
                                   const QString &src, const QString &text) {
            const QRegularExpression want(
                QStringLiteral("^message %1 %2 %2(%3%1)? %4 %5$")
                    .arg(
                        QRegularExpression::escape(chat), QRegularExpression::escape(uid),
                        QString(QChar(0x00A7)), src,
                        QRegularExpression::escape(QString::fromLatin1(text.toUtf8().toBase64()))));
            const QString line =
                client.askUntil("message " + chat + ' ' + uid, "message " + chat,
                                [&](const QString &l) { return want.match(l).hasMatch(); });
            QVERIFY2(want.match(line).hasMatch(), qPrintable(line));
        };
        const auto holds = [&](Client &client) {
            for (auto it = real.cbegin(); it != real.cend(); ++it)
                holdsText(client, it.value(), it.key(), QStringLiteral("u1001"), "the real one");
            holdsText(client, QStringLiteral("u1002"), ba, QStringLiteral("u1002"), "the real one");
            // The copies written in one-to-one are refused: her chat, which holds her last
            // text, holds none of them.
            holdsText(client, QStringLiteral("u1003"), last, QStringLiteral("u1003"), "the last");
            for (const QString &uid : QStringList{"copied-h-" + stamp, "copied-ab-" + stamp, ba}) {
                client.say(QStringLiteral("message u1003 ") + uid);
                QCOMPARE(client.waitFor("message u1003 " + uid),
                         QStringLiteral("message u1003 %1 -").arg(uid));
            }
        };
        holds(alice);

        // Sync Data: a fresh store that pulls every chat afresh, then a new sign-in on it.
        for (int signIn = 0; signIn < 2; ++signIn) {
            Client afresh;
            QVERIFY(afresh.start(m_deployment, folder(QStringLiteral("client-0-copies"))));
            afresh.say(
                QStringLiteral("password %1 %2 desktop-8")
                    .arg(m_lines.accounts.value(0).user, m_lines.accounts.value(0).password));
            QCOMPARE(afresh.waitFor(QStringLiteral("online")), QStringLiteral("online"));
            holds(afresh);
        }
        cleo.say(QStringLiteral("{\"quit\": true}"));
    }

    void messageStates() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        alice.say(QStringLiteral("bundle u1002"));
        QCOMPARE(alice.waitFor("bundle"), QStringLiteral("bundle u1002 1"));
        int from = alice.lines.size();
        alice.say(QStringLiteral("send u1002 state-1 how are you"));
        QVERIFY(alice.waitFor("sent state-1").startsWith(QStringLiteral("sent state-1 0 ")));
        QVERIFY(bob.received("state-1").endsWith(QStringLiteral(" how are you")));
        QString ack;
        do {
            ack = alice.waitFor(QStringLiteral("stanza "), &from);
        } while (!ack.isNull() && !ack.endsWith(QStringLiteral(" recv_receipts")));
        QVERIFY(!ack.isNull());
        bob.say(QStringLiteral("bundle u1001"));
        QCOMPARE(bob.waitFor("bundle"), QStringLiteral("bundle u1001 1"));
        bob.say(QStringLiteral("send u1001 state-2 fine"));
        QVERIFY(bob.waitFor("sent state-2").startsWith(QStringLiteral("sent state-2 0 ")));
        QVERIFY(alice.received("state-2").endsWith(QStringLiteral(" fine")));

        auto states = [](Client &c, const QString &session) {
            return listedStates(c, session, QStringLiteral("state-"), false);
        };
        const QMap<QString, int> mine = {{QStringLiteral("state-1"), 1},
                                         {QStringLiteral("state-2"), 0}};
        QCOMPARE(states(alice, QStringLiteral("u1001_u1002")), mine);
        QCOMPARE(states(cleo, QStringLiteral("u1001_u1002")),
                 (QMap<QString, int>{{QStringLiteral("refused"), 403}}));

        // Bob reads it. A pull of the session (what a client that synchronises afresh
        // brings back) carries each message's state as far as the receipts went, the same
        // as the status query: the client asks no status of what a pull brought.
        bob.say(QStringLiteral("read u1001 state-1"));
        QCOMPARE(bob.waitFor("read-sent"), QStringLiteral("read-sent 1"));
        do {
            ack = alice.waitFor(QStringLiteral("stanza "), &from);
        } while (!ack.isNull() && !ack.endsWith(QStringLiteral(" read_receipts")));
        QVERIFY(!ack.isNull());
        const QMap<QString, int> read = {{QStringLiteral("state-1"), 2},
                                         {QStringLiteral("state-2"), 0}};
        QCOMPARE(states(alice, QStringLiteral("u1001_u1002")), read);
        QCOMPARE(listedStates(alice, QStringLiteral("u1001_u1002"), QStringLiteral("state-"), true),
                 read);
    }

    // ---- group polls and reviews: kept per group for its members, listed in the order made,
    // each answered with the asker's own vote.
    void groupPollsAndReviews() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        alice.say(QStringLiteral("group %1 u1002 Polls").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        const auto ask = [](Client &client, const char *element, const char *path,
                            const google::protobuf::MessageLite &request,
                            google::protobuf::MessageLite *response) {
            client.say(QStringLiteral("iq %1 %2 ").arg(element, path) + base64Of(request));
            const QPair<int, QByteArray> reply =
                iqReply(client.waitFor(QStringLiteral("iq ") + path));
            return reply.first == 0 &&
                   response->ParseFromString(QByteArray::fromBase64(reply.second).toStdString());
        };
        for (const char *subject : {"Lunch?", "Venue", "Date"}) {
            wire::MucVoteCreateRequest create;
            create.set_mucroomname(group.toStdString());
            create.set_subject(subject);
            create.add_option_list("A");
            create.add_option_list("B");
            create.set_max_user_option_count(1);
            create.add_option_list("C");
            wire::AttachmentInfo *file = create.add_attachment_list();
            file->set_attachment_url("https://store/f");
            file->set_attachment_name("f.txt");
            wire::MucVoteCreateResponse created;
            QVERIFY(ask(alice, "mucvote", "mucvote#create", create, &created));
            QCOMPARE(created.result().return_code(), 0u);
        }
        wire::MucVoteInfoListRequest list;
        list.set_mucroomname(group.toStdString());
        wire::MucVoteInfoListResponse polls;
        QVERIFY(ask(bob, "mucvote", "mucvote#list", list, &polls));
        QCOMPARE(polls.muc_vote_list_size(), 3);
        QCOMPARE(polls.muc_vote_list(0).subject(), std::string("Lunch?"));
        QCOMPARE(polls.muc_vote_list(2).subject(), std::string("Date"));
        QCOMPARE(polls.muc_vote_list(1).originator(), std::string("u1001"));
        QCOMPARE(polls.muc_vote_list(1).option_list_size(), 3);
        QCOMPARE(polls.muc_vote_list(1).attachment_list(0).attachment_name(), std::string("f.txt"));
        QCOMPARE(polls.muc_vote_list(1).result().option_count_size(), 3);
        wire::MucVoteInfoListResponse refused;
        QVERIFY(ask(cleo, "mucvote", "mucvote#list", list, &refused));
        QCOMPARE(refused.result().return_code(), 403u);
        QCOMPARE(refused.muc_vote_list_size(), 0);

        // A member votes within the maximum; the counts follow, a second vote replaces it.
        const quint64 firstPoll = polls.muc_vote_list(0).muc_vote_id();
        const auto vote = [&](Client &client, const char *voter, QList<unsigned> indexes) {
            wire::MucVoteRequest request;
            request.set_mucroomname(group.toStdString());
            request.set_muc_vote_id(firstPoll);
            request.mutable_my_voted_result()->set_voter(voter);
            for (unsigned index : indexes)
                request.mutable_my_voted_result()->add_option_index(index);
            wire::MucVoteResponse response;
            return ask(client, "mucvote", "mucvote#vote", request, &response)
                       ? int(response.result().return_code())
                       : -1;
        };
        QCOMPARE(vote(bob, "u1002", {0, 1, 1}), 400);
        QCOMPARE(vote(bob, "u1002", {0, 1, 2}), 400); // above the maximum of 1
        QCOMPARE(vote(bob, "u1002", {1}), 0);
        QCOMPARE(vote(alice, "u1001", {1}), 0);
        QCOMPARE(vote(alice, "u1001", {0}), 0);
        wire::MucVoteInfoQueryRequest query;
        query.set_mucroomname(group.toStdString());
        query.set_muc_vote_id(firstPoll);
        wire::MucVoteInfoQueryResponse counted;
        QVERIFY(ask(alice, "mucvote", "mucvote#query", query, &counted));
        QCOMPARE(counted.muc_vote_info().result().total_count(), 2u);
        QCOMPARE(counted.muc_vote_info().result().option_count(0), 1u);
        QCOMPARE(counted.muc_vote_info().result().option_count(1), 1u);
        QCOMPARE(counted.muc_vote_info().result().my_voted_result().option_index(0), 0u);
        // Only the originator (or the owner) closes; a closed poll takes no vote.
        wire::MucVoteCloseRequest close;
        close.set_mucroomname(group.toStdString());
        close.set_muc_vote_id(firstPoll);
        wire::MucVoteCloseResponse closed;
        QVERIFY(ask(bob, "mucvote", "mucvote#close", close, &closed));
        QCOMPARE(closed.result().return_code(), 403u);
        QVERIFY(ask(alice, "mucvote", "mucvote#close", close, &closed));
        QCOMPARE(closed.result().return_code(), 0u);
        QCOMPARE(vote(bob, "u1002", {0}), 403);

        wire::MucReviewCreateRequest review;
        review.set_mucroomname(group.toStdString());
        review.set_subject("Design");
        wire::MucReviewItem *item = review.add_muc_review_item_list();
        item->set_item_id(0);
        item->set_name("Speed");
        item->set_max_score("1-10");
        wire::MucReviewCreateResponse reviewed;
        QVERIFY(ask(bob, "mucreview", "mucreview#create", review, &reviewed));
        QCOMPARE(reviewed.result().return_code(), 0u);
        wire::MucReviewInfoQueryRequest one;
        one.set_mucroomname(group.toStdString());
        one.set_muc_review_id(reviewed.muc_review_id());
        wire::MucReviewInfoQueryResponse got;
        QVERIFY(ask(alice, "mucreview", "mucreview#query", one, &got));
        QCOMPARE(got.muc_review_info().subject(), std::string("Design"));
        QCOMPARE(got.muc_review_info().muc_review_item_list(0).max_score(), std::string("1-10"));
        // A member's first scores stay, within the index's range.
        const auto score = [&](const char *value, const char *feedback) {
            wire::MucReviewRequest request;
            request.set_mucroomname(group.toStdString());
            request.set_muc_review_id(reviewed.muc_review_id());
            wire::UserMucReviewResult *mine = request.mutable_my_reviewed_result();
            mine->set_reviewer("u1001");
            mine->set_feedback(feedback);
            wire::MucReviewItem *given = mine->add_muc_review_item_list();
            given->set_item_id(0);
            given->set_current_score(value);
            wire::MucReviewResponse response;
            return ask(alice, "mucreview", "mucreview#review", request, &response)
                       ? int(response.result().return_code())
                       : -1;
        };
        QCOMPARE(score("11", "ok"), 400);
        QCOMPARE(score("8", "ok"), 0);
        QCOMPARE(score("9", "again"), 403);
        QCOMPARE(score("8", "better"), 0);
        wire::MucReviewInfoQueryResponse scored;
        QVERIFY(ask(bob, "mucreview", "mucreview#query", one, &scored));
        QCOMPARE(scored.muc_review_info().result().user_review_result_list_size(), 1);
        QCOMPARE(scored.muc_review_info().result().user_review_result_list(0).feedback(),
                 std::string("better"));
        wire::MucReviewInfoQueryResponse none;
        QVERIFY(ask(cleo, "mucreview", "mucreview#query", one, &none));
        QCOMPARE(none.result().return_code(), 403u);

        // A poll's and a review's cards in the chat are content: numbered and kept in the
        // history like a text, so that a client pulling it afresh finds them again.
        for (const char *kind : {"poll", "review"}) {
            const QString uid = QStringLiteral("%1-card").arg(QLatin1String(kind));
            alice.say(QStringLiteral("send-attention-content %1 %2 %3 {\"vote_id\":1,"
                                     "\"review_id\":1,\"vote_subject\":\"Lunch?\","
                                     "\"review_subject\":\"Talk\",\"options\":[\"A\",\"B\"]}")
                          .arg(group, uid, QLatin1String(kind)));
            const QString sent = alice.waitFor("sent " + uid);
            QVERIFY2(sent.startsWith("sent " + uid + " 0 ") && sent.section(' ', 3).toInt() > 0,
                     qPrintable(sent));
        }
        wire::ChatSessionMessageGetRequest pull;
        pull.set_sessionid(QString(QStringLiteral("u1002_") + group).toStdString());
        pull.set_messageseqno(100);
        pull.set_len(-100);
        wire::ChatSessionMessageGetResponse history;
        QVERIFY(ask(bob, "sessionmessage", "sessionmessage", pull, &history));
        QStringList kept;
        for (const auto &m : history.msgs()) kept << QString::fromStdString(m.id());
        // After the group's invitation (the service's own id), its first entry.
        QVERIFY2(kept.value(0).startsWith(QStringLiteral("group-")) &&
                     kept.value(0).contains(QStringLiteral("-invite-u1002-")),
                 qPrintable(kept.value(0)));
        QCOMPARE(kept.mid(1),
                 (QStringList{QStringLiteral("poll-card"), QStringLiteral("review-card")}));
    }

    // A client that pulls its history afresh, as after Sync Data (a data folder of its own:
    // no databases, every version 0), gets a group back as the account's first client holds
    // it: the tips of the group's events at their places (made, renamed, a manager named,
    // muted, the public switch), a member's attention messages and a message marked later
    // with their marks as they stand (one unmarked since), the newest of them pinned over the
    // chat, and the newest entry, a tip, as the chat's last.
    void historyAfreshKeepsTipsAndMarks() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        int from = alice.lines.size();
        alice.say(QStringLiteral("group %1 u1002 Afresh").arg(group));
        QCOMPARE(alice.waitFor("group-created"), QStringLiteral("group-created 0"));
        const QString both = QStringLiteral("group-members %1 u1001,u1002 1").arg(group);
        QCOMPARE(bob.askUntil("group-members " + group, "group-members",
                              [&](const QString &l) { return l == both; }),
                 both);
        const auto told = [&](int kind) {
            const QString tip = QStringLiteral("tip %1 %2").arg(group).arg(kind);
            return alice.waitFor(tip, &from) == tip;
        };
        QVERIFY(told(36));
        alice.say(QStringLiteral("group-set %1 name Afresh2").arg(group));
        QVERIFY(told(41));
        alice.say(QStringLiteral("managers %1 u1002").arg(group));
        QCOMPARE(alice.waitFor("managers-sent"), QStringLiteral("managers-sent 1"));
        QVERIFY(told(55));
        for (const char *uid : {"afresh-unmarked", "afresh-att"}) {
            bob.say(QStringLiteral("send-attention %1 %2 look here").arg(group, uid));
            QVERIFY(bob.waitFor(QStringLiteral("sent ") + uid)
                        .startsWith(QStringLiteral("sent %1 0 ").arg(uid)));
        }
        bob.say(QStringLiteral("send %1 afresh-plain just chat").arg(group));
        const QString plain = bob.waitFor("sent afresh-plain");
        QVERIFY(plain.startsWith(QStringLiteral("sent afresh-plain 0 ")));
        QVERIFY(!alice.received("afresh-plain").isNull());
        // B marks its plain message for attention and unmarks its first attention message (in
        // its own numbers, just before); A's client follows both.
        const auto mark = [&](quint64 seqNo, bool cancel) {
            wire::AttentionMessageManagementRequest request;
            request.set_sessionid(QString(QStringLiteral("u1002_") + group).toStdString());
            request.add_seqnos(seqNo);
            request.set_cancel(cancel);
            bob.say(QStringLiteral("iq attentionmessagemanagement attentionmessagemanagement ") +
                    base64Of(request));
            return iqReply(bob.waitFor("iq attentionmessagemanagement")).first;
        };
        const quint64 plainSeqNo = plain.section(' ', 3).toULongLong();
        QCOMPARE(mark(plainSeqNo, false), 0);
        QCOMPARE(mark(plainSeqNo - 2, true), 0);
        const QRegularExpression marks(
            QStringLiteral("afresh-unmarked:1:\\d+:0,afresh-att:1:\\d+:1,afresh-plain:1:\\d+:1"));
        QVERIFY(alice
                    .askUntil("history " + group, "history " + group,
                              [&](const QString &l) { return l.contains(marks); })
                    .contains(marks));
        alice.say(QStringLiteral("group-set %1 muted on").arg(group));
        QVERIFY(told(46));
        alice.say(QStringLiteral("group-set %1 public off").arg(group));
        QCOMPARE(alice.waitFor("group-public"), QStringLiteral("group-public 0"));
        QVERIFY(told(48));
        // What the first client holds, once the last tip is its chat's last entry.
        const QString held =
            alice.askUntil("history " + group, "history " + group, [](const QString &l) {
                return l.section(' ', 3).split(',').constLast().contains(":6.48:");
            });
        const QStringList entries = held.section(' ', 3).split(',');
        QStringList kinds;
        for (const QString &entry : entries) kinds << entry.section(':', 1, 1);
        QCOMPARE(kinds, (QStringList{"6.36", "6.41", "6.55", "1", "1", "1", "6.46", "6.48"}));
        alice.say(QStringLiteral("pinned ") + group);
        const QString pinned = alice.waitFor("pinned " + group);
        QCOMPARE(pinned, QStringLiteral("pinned %1 afresh-plain").arg(group));

        Client afresh; // A's client after Sync Data
        QVERIFY(afresh.start(m_deployment, folder(QStringLiteral("client-0-afresh"))));
        afresh.say(QStringLiteral("password %1 %2 desktop-9")
                       .arg(m_lines.accounts.value(0).user, m_lines.accounts.value(0).password));
        QCOMPARE(afresh.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        // The newest entry comes first, as a tip that tells the public switch again.
        QCOMPARE(afresh.waitFor("tip " + group), QStringLiteral("tip %1 48").arg(group));
        QCOMPARE(afresh.askUntil("pinned " + group, "pinned " + group,
                                 [&](const QString &l) { return l == pinned; }),
                 pinned);
        // Older history, unless the newest page brought it all already (then nothing is older
        // than the chat's first number, and the client asks for nothing).
        afresh.say(QStringLiteral("older %1 30").arg(group));
        if (afresh.waitFor("older-sent") == QLatin1String("older-sent 1"))
            QCOMPARE(afresh.waitFor("history-pulled " + group),
                     QStringLiteral("history-pulled ") + group);
        QCOMPARE(afresh.askUntil("history " + group, "history " + group,
                                 [&](const QString &l) { return l == held; }),
                 held);
    }

    // A former manager's honest change keeps its tip for a client that pulls the history
    // afresh in a program of its own (Sync Data after a new start): A makes B a manager, more
    // than a page of messages later B mutes the group, then leaves. The fresh client pulls the
    // newest entry and the page before it, where B's switch stands with no role change to date
    // it (B is no manager now, and going does not say it was one); the page of older history
    // that holds B's making then lets it count: its tip stands at its place, the chat as the
    // first client holds it.
    void formerManagersTipAfresh() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        const QString group = newGroup("Roles", QStringLiteral("u1002"), {&alice, &bob});
        QVERIFY(!group.isEmpty());
        int from = alice.lines.size();
        const auto told = [&](int kind) {
            const QString tip = QStringLiteral("tip %1 %2").arg(group).arg(kind);
            return alice.waitFor(tip, &from) == tip;
        };
        alice.say(QStringLiteral("managers %1 u1002").arg(group));
        QCOMPARE(alice.waitFor("managers-sent"), QStringLiteral("managers-sent 1"));
        QVERIFY(told(55));
        for (int i = 0; i < 22; ++i) {
            const QString uid = QStringLiteral("roles-%1").arg(i);
            alice.say(QStringLiteral("send %1 %2 between").arg(group, uid));
            QVERIFY(alice.waitFor("sent " + uid).startsWith(QStringLiteral("sent %1 0 ").arg(uid)));
        }
        bob.say(QStringLiteral("group-set %1 muted on").arg(group));
        QVERIFY(told(46));
        bob.say(QStringLiteral("leave ") + group);
        QCOMPARE(bob.waitFor("left"), QStringLiteral("left 0"));
        QVERIFY(told(34));
        const QString held =
            alice.askUntil("history " + group, "history " + group, [](const QString &l) {
                return l.section(' ', 3).split(',').constLast().contains(":6.34:");
            });
        QStringList kinds;
        for (const QString &entry : held.section(' ', 3).split(','))
            kinds << entry.section(':', 1, 1);
        QCOMPARE(kinds.filter(QStringLiteral("6.")), (QStringList{"6.36", "6.55", "6.46", "6.34"}));

        Client afresh; // A's client after Sync Data, in a program started again
        QVERIFY(afresh.start(m_deployment, folder(QStringLiteral("client-0-roles"))));
        afresh.say(QStringLiteral("password %1 %2 desktop-8")
                       .arg(m_lines.accounts.value(0).user, m_lines.accounts.value(0).password));
        QCOMPARE(afresh.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        QCOMPARE(afresh.waitFor("tip " + group), QStringLiteral("tip %1 34").arg(group));
        // The page before the newest entry (stored whole), then the older one.
        const auto pageBefore = [](const QString &l) { return l.contains("roles-21:"); };
        QVERIFY(pageBefore(afresh.askUntil("history " + group, "history " + group, pageBefore)));
        afresh.say(QStringLiteral("older %1 30").arg(group));
        QCOMPARE(afresh.waitFor("older-sent"), QStringLiteral("older-sent 1"));
        QCOMPARE(afresh.waitFor("history-pulled " + group),
                 QStringLiteral("history-pulled ") + group);
        QCOMPARE(afresh.askUntil("history " + group, "history " + group,
                                 [&](const QString &l) { return l == held; }),
                 held);
    }

    // A member's stanzas that carry a group push's children reach nobody: the service relays
    // from a member only messages of the chat types, keeps none of the others, and lets
    // nothing through to the multi-user chat's rooms of its groups (an occupant's message
    // there, an invitation through the room or a presence would reach the members from the
    // group's address, as the service's own pushes do). Each form, sent on a connection of a
    // member's own, is refused with an error, and the group stays as it was: in the members'
    // clients, in its history on the service and for a client that signs in afresh.
    void groupPushesFromMembersRefused() {
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        const QString group =
            newGroup("Pushed", QStringLiteral("u1002,u1003"), {&alice, &bob, &cleo});
        QVERIFY(!group.isEmpty());
        const QString room = group + QStringLiteral("@conference.localhost");
        cleo.say(QStringLiteral("send %1 push-own mine").arg(group));
        QVERIFY(cleo.waitFor("sent push-own").startsWith(QStringLiteral("sent push-own 0 ")));
        QVERIFY(!bob.received("push-own").isNull());
        bob.say(QStringLiteral("member-name %1 u1002").arg(group));
        const QString benName = bob.waitFor("member-name");
        const int since[] = {alice.lines.size(), bob.lines.size()};

        LineProcess peer; // C's own connection
        QVERIFY2(startPeer(peer, 2), qPrintable(peer.errors()));
        const auto roomUpdate = [&group](const char *name) {
            wire::MucRoomUpdatePresenceMessage update;
            update.mutable_update_fields()->set_mucroommname(group.toStdString());
            update.mutable_update_fields()->set_subject(name);
            update.mutable_update_fields()->set_only_owner_voice(true);
            update.set_owner("u1003");
            update.set_versioncode(1);
            update.set_listversioncode(1);
            const QString info = QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("name"), group},
                                          {QStringLiteral("protoinfo"), base64Of(update)}})
                    .toJson(QJsonDocument::Compact));
            return QStringLiteral("<x xmlns='http://jabber.org/protocol/muc#roomupdate'>"
                                  "<roominfo>%1</roominfo></x>")
                .arg(info.toHtmlEscaped());
        };
        const QString kickBen = QStringLiteral(
            "<x xmlns='http://jabber.org/protocol/muc#user'><item jid='u1002@localhost' "
            "role='none' affiliation='none' nickname='Ben'><actor jid='u1001@localhost'/>"
            "<reason>kick</reason></item></x>");
        const auto groupText = [](const char *id) {
            return textProperties(QStringLiteral("group"), QLatin1String(id));
        };
        const QList<QPair<QString, QString>> forms{
            // Untyped, with a text's properties: relayed and kept by the room's relay before.
            {"push-1", QStringLiteral("<message to='%1' id='push-1'>%2%3</message>")
                           .arg(room, roomUpdate("Renamed1"), groupText("push-1"))},
            // A group text carrying a removal.
            {"push-2", QStringLiteral("<message to='%1' id='push-2' type='groupchat'>"
                                      "<body>x</body>%2%3</message>")
                           .arg(room, kickBen, groupText("push-2"))},
            // No properties: the multi-user chat's own relay to its occupants.
            {"push-3", QStringLiteral("<message to='%1' id='push-3' type='groupchat'><body>x</body>"
                                      "%2</message>")
                           .arg(room, roomUpdate("Renamed3"))},
            // An invitation through the room, which comes from the group's own address.
            {"push-4", QStringLiteral("<message to='%1' id='push-4'><x "
                                      "xmlns='http://jabber.org/protocol/muc#user'><invite "
                                      "to='u1002@localhost'><reason/></invite></x></message>")
                           .arg(room)},
            // A member's new name in the group.
            {"push-5", QStringLiteral("<message to='%1' id='push-5' type='groupchat'><x "
                                      "xmlns='http://jabber.org/protocol/muc#memberinfoupdate'>"
                                      "<memberinfoupdate>{&quot;nickname&quot;:&quot;Mallory&quot;,"
                                      "&quot;username&quot;:&quot;u1002&quot;}</memberinfoupdate>"
                                      "</x>%2</message>")
                           .arg(room, groupText("push-5"))},
            // A join application's notice.
            {"push-6", QStringLiteral("<message to='%1' id='push-6'><body>{&quot;mucroomname&quot;"
                                      ":&quot;%2&quot;,&quot;reason&quot;:&quot;x&quot;,"
                                      "&quot;requester&quot;:&quot;u1003&quot;}</body>%3</message>")
                           .arg(room, group, groupText("push-6"))},
            // A remote destroy of C's own message carrying a settings push.
            {"push-7", QStringLiteral("<message to='gremotedestroy.localhost' id='push-7' "
                                      "type='chat'><body>{&quot;messageidlist&quot;:[&quot;"
                                      "push-own&quot;],&quot;mucroom&quot;:&quot;%1&quot;}</body>"
                                      "%2%3</message>")
                           .arg(group, controlProperties(QStringLiteral("bulk_remote_destroy")),
                                roomUpdate("Renamed7"))},
            // The disband form.
            {"push-8", QStringLiteral("<message to='%1' id='push-8' type='groupchat'><x "
                                      "xmlns='http://jabber.org/protocol/muc#user'><item "
                                      "affiliation='none' role='none'><reason>{&quot;reason&quot;:"
                                      "&quot;destory&quot;}</reason></item></x>%2</message>")
                           .arg(room, groupText("push-8"))},
        };
        // First into the room (which made C an occupant of the multi-user chat's room before),
        // with a removal in the presence.
        QStringList stanzas{
            QStringLiteral("<presence to='%1/u1003'><x xmlns='http://jabber.org/protocol/muc'/>"
                           "%2</presence>")
                .arg(room, kickBen)};
        for (const auto &form : forms) stanzas << form.second;
        QVERIFY(sendAll(peer, stanzas));
        for (const auto &form : forms)
            QVERIFY2(answeredWithError(peer, form.first), qPrintable(form.first));

        // What the members' clients got before C's next message: none of them, nothing told.
        cleo.say(QStringLiteral("send %1 push-mark after them").arg(group));
        QVERIFY(!alice.received("push-mark").isNull() && !bob.received("push-mark").isNull());
        for (Client *c : {&alice, &bob}) {
            const QStringList lines = c->lines.mid(since[c == &bob ? 1 : 0]);
            for (const auto &form : forms)
                QVERIFY2(lines.filter(QStringLiteral("stanza %1 ").arg(form.first)).isEmpty(),
                         qPrintable(form.first));
            QVERIFY2(
                lines.filter(QRegularExpression(QStringLiteral("^tip %1 ").arg(group))).isEmpty(),
                qPrintable(lines.join(" | ")));
        }
        const QString name = QStringLiteral("group-info %1 %2").arg(group, base64Text("Pushed"));
        const QString members = QStringLiteral("group-members %1 u1001,u1002,u1003 1").arg(group);
        for (Client *c : {&alice, &bob}) {
            c->say("group-info " + group);
            QCOMPARE(c->waitFor("group-info"), name);
            c->say("group-members " + group);
            QCOMPARE(c->waitFor("group-members"), members);
        }
        bob.say(QStringLiteral("member-name %1 u1002").arg(group));
        QCOMPARE(bob.waitFor("member-name"), benName);
        // Nor does the group's history keep any of them: C's message stands, and the events
        // are the service's own (the invitations).
        for (Client *c : {&alice, &bob}) {
            const QString session =
                (c == &alice ? QStringLiteral("u1001_") : QStringLiteral("u1002_")) + group;
            const wire::ChatSessionMessageGetResponse page = historyPage(*c, session);
            QStringList ids;
            for (const wire::IMMessage &m : page.msgs()) {
                const QString content = QString::fromStdString(m.content());
                QVERIFY2(!content.contains(QStringLiteral("Renamed")) &&
                             !content.contains(QStringLiteral("Mallory")) &&
                             !content.contains(QStringLiteral("destory")),
                         qPrintable(content));
                if (m.id().rfind("group-", 0) != 0) // the service's own events aside
                    ids << QString::fromStdString(m.id()) + ':' + QString::number(int(m.status()));
            }
            QCOMPARE(ids,
                     (QStringList{QStringLiteral("push-own:0"), QStringLiteral("push-mark:0")}));
        }

        // B signs in afresh (Sync Data): the pull tells the group as it is.
        Client afresh;
        QVERIFY(afresh.start(m_deployment, folder(QStringLiteral("client-1-pushes"))));
        afresh.say(QStringLiteral("password %1 %2 desktop-7")
                       .arg(m_lines.accounts.value(1).user, m_lines.accounts.value(1).password));
        QCOMPARE(afresh.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        QVERIFY(!afresh.waitFor(QStringLiteral("received push-mark ")).isNull());
        QCOMPARE(afresh.askUntil("group-info " + group, "group-info",
                                 [&](const QString &l) { return l == name; }),
                 name);
        QCOMPARE(afresh.askUntil("group-members " + group, "group-members",
                                 [&](const QString &l) { return l == members; }),
                 members);
        const QString held =
            afresh.askUntil("history " + group, "history " + group, [](const QString &l) {
                return l.contains(QStringLiteral("push-own:"));
            });
        QStringList kinds;
        for (const QString &entry : held.section(' ', 3).split(','))
            kinds << entry.section(':', 0, 0) + ':' + entry.section(':', 1, 1);
        QCOMPARE(kinds.filter(QRegularExpression(QStringLiteral(":6\\.(?!30$)"))), QStringList());
        QVERIFY2(kinds.filter(QRegularExpression(QStringLiteral("^push-\\d"))).isEmpty(),
                 qPrintable(held));
        peer.say(QStringLiteral("{\"quit\": true}"));
    }

    // A group text names its own group's room as its chat, by which every member's client
    // takes it: one that a member (on a connection of C's own) writes to the room naming
    // another group, an account or no chat at all is refused with an error, kept for nobody
    // and counted unread for nobody, in that group or the one it names; her honest text
    // beside them is kept and counted.
    void groupTextNamingAnotherChat() {
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        const QString g = newGroup("Named", QStringLiteral("u1002,u1003"), {&alice, &bob, &cleo});
        QVERIFY(!g.isEmpty());
        const QString h = newGroup("Elsewhere", QStringLiteral("u1003"), {&alice, &cleo});
        QVERIFY(!h.isEmpty());
        const QString room = g + QStringLiteral("@conference.localhost");
        const QString other = h + QStringLiteral("@conference.localhost");
        // A session not listed yet counts none.
        const auto unread = [](Client &c, const QString &session) {
            return qMax(0, listedUnread(c, session));
        };
        const QMap<QString, int> before{{"u1001_" + g, unread(alice, "u1001_" + g)},
                                        {"u1002_" + g, unread(bob, "u1002_" + g)},
                                        {"u1001_" + h, unread(alice, "u1001_" + h)}};

        LineProcess peer; // C's own connection
        QVERIFY2(startPeer(peer, 2), qPrintable(peer.errors()));
        const auto text = [&room](const QString &id, const QString &with) {
            return QStringLiteral("<message to='%1' id='%2' type='groupchat'><body>elsewhere</body>"
                                  "%3</message>")
                .arg(room, id, textProperties(QStringLiteral("group"), id, with));
        };
        const QMap<QString, QString> refused{
            {"nw-group", text("nw-group", other)},
            {"nw-account", text("nw-account", QStringLiteral("u1001@localhost"))},
            {"nw-resource", text("nw-resource", room + QStringLiteral("/u1003"))},
            {"nw-none", text("nw-none", QString())}};
        QVERIFY(sendAll(peer, refused.values() + QStringList{text("nw-own", room)}));
        for (const QString &id : refused.keys())
            QVERIFY2(answeredWithError(peer, id), qPrintable(id));
        QVERIFY(!answeredWithError(peer, QStringLiteral("nw-own")));
        QVERIFY(!alice.received(QStringLiteral("nw-own")).isNull());

        QCOMPARE(historyIds(alice, "u1001_" + g).filter("nw-"), QStringList{"nw-own"});
        QCOMPARE(historyIds(bob, "u1002_" + g).filter("nw-"), QStringList{"nw-own"});
        QVERIFY(historyIds(alice, "u1001_" + h).filter("nw-").isEmpty());
        QCOMPARE(unread(alice, "u1001_" + g), before.value("u1001_" + g) + 1);
        QCOMPARE(unread(bob, "u1002_" + g), before.value("u1002_" + g) + 1);
        QCOMPARE(unread(alice, "u1001_" + h), before.value("u1001_" + h));
        peer.say(QStringLiteral("{\"quit\": true}"));
    }

    // An id names one message of one chat: the service gives no message of a member an id
    // that names another sender's message of its chat, nor a text one that its addressees keep
    // in another chat (a copied uid is refused), and its destroys, burns and receipts act on
    // the sender's own messages of that chat (a receipt on the other side's) and on nothing of
    // any other chat. Each forged form, sent on a connection of C's own, is refused with an
    // error; what another chat holds under a copied id stays as it is, in the statuses, the
    // pulls and a client that signs in afresh; and the honest forms still act: C destroys her
    // own messages, one by one and the whole chat, and B's read receipt counts.
    void copiedIdsNameNoOtherMessage() {
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        const QString group =
            newGroup("Copies", QStringLiteral("u1002,u1003"), {&alice, &bob, &cleo});
        QVERIFY(!group.isEmpty());
        const QString room = group + QStringLiteral("@conference.localhost");
        const auto send = [](Client &from, const QString &to, const char *uid, Client &reader) {
            from.say(QStringLiteral("send %1 %2 words").arg(to, QLatin1String(uid)));
            return !reader.received(QLatin1String(uid)).isNull();
        };
        QVERIFY(send(alice, QStringLiteral("u1002"), "cp-ab", bob));  // A's to B
        QVERIFY(send(alice, QStringLiteral("u1003"), "cp-ac", cleo)); // A's to C
        QVERIFY(send(cleo, QStringLiteral("u1001"), "cp-ca", alice)); // C's to A
        QVERIFY(send(bob, group, "cp-g", alice));                     // B's in the group
        QVERIFY(send(cleo, group, "cp-own", bob));                    // C's in the group
        const int bobSince = bob.lines.size();

        LineProcess peer; // C's own connection
        QVERIFY2(startPeer(peer, 2), qPrintable(peer.errors()));
        const QString toA = QStringLiteral("u1001@localhost");
        const QString destroyA = QStringLiteral("u1001@remotedestroy.localhost");
        const auto message = [](const QString &to, const QString &id, const QString &type,
                                const QString &body, const QString &props) {
            return QStringLiteral("<message to='%1' id='%2' type='%3'><body>%4</body>%5</message>")
                .arg(to, id, type, body.toHtmlEscaped(), props);
        };
        const QString single = QStringLiteral("single"), chat = QStringLiteral("chat");
        const QList<QPair<QString, QString>> refused{
            // A's message of their chat, by its id.
            {"cp-ac", message(toA, "cp-ac", chat, "mine now", textProperties(single, "cp-ac"))},
            // B's message of the group, by its id.
            {"cp-g",
             message(room, "cp-g", "groupchat", "mine now", textProperties("group", "cp-g", room))},
            // A new id that carries B's uid.
            {"cp-r3", message(room, "cp-r3", "groupchat", "mine now",
                              textProperties("group", "cp-g", room))},
            // Destroys of A's message of their chat, one and in a list with one of A's chat
            // with B.
            {"cp-r4",
             message(destroyA, "cp-r4", chat, "cp-ac", controlProperties("remote_destroy"))},
            {"cp-r5", message(destroyA, "cp-r5", chat,
                              "{\"destroy_msgs_id_list_key\":[\"cp-ac\",\"cp-ab\"]}",
                              controlProperties("bulk_remote_destroy"))},
            // A destroy of B's message of the group.
            {"cp-r6",
             message("gremotedestroy.localhost", "cp-r6", chat,
                     QStringLiteral("{\"messageidlist\":[\"cp-g\"],\"mucroom\":\"%1\"}").arg(group),
                     controlProperties("bulk_remote_destroy"))},
            // Receipts of A's message to B: read, burnt.
            {"cp-r7", message(toA, "cp-r7", chat, "cp-ab", controlProperties("read_receipts"))},
            {"cp-r8", message(toA, "cp-r8", chat, "cp-ab", controlProperties("destroy_receipts"))},
            // A mark for attention of B's message, which a member may not set.
            {"cp-r9",
             message(room, "cp-r9", "groupchat", "cp-g", controlProperties("translate_atten_msg"))},
            // A text to A under the uid of B's message of the group, which A keeps there.
            {"cp-g", message(toA, "cp-g", chat, "copied", textProperties(single, "cp-g"))},
            // A destroy on the road of C's chat with A naming B's message of the group.
            {"cp-r10",
             message(destroyA, "cp-r10", chat, "cp-g", controlProperties("remote_destroy"))},
        };
        const QList<QPair<QString, QString>> honest{
            // The destroy of C's own messages of the chat with A.
            {"cp-h3", message(destroyA, "cp-h3", chat, "u1003@localhost",
                              controlProperties("jid_remote_destroy"))},
        };
        QStringList stanzas;
        for (const auto &form : refused + honest) stanzas << form.second;
        QVERIFY(sendAll(peer, stanzas));
        for (const auto &form : refused)
            QVERIFY2(answeredWithError(peer, form.first), qPrintable(form.first));
        QVERIFY(!answeredWithError(peer, QStringLiteral("cp-h3")));
        // Both texts under B's uid (the group's and the one to A) were refused.
        QCOMPARE(peer.all(QStringLiteral("{\"message\": \"cp-g\""))
                     .filter(QStringLiteral("\"type\": \"error\""))
                     .size(),
                 2);

        // A's chat with C: A's message stands once; C's own are gone, and nothing of hers
        // took the group's id.
        const auto entries = [](Client &c, const QString &session) {
            QStringList out;
            const wire::ChatSessionMessageGetResponse page = historyPage(c, session);
            for (const wire::IMMessage &m : page.msgs())
                if (m.id().rfind("cp-", 0) == 0)
                    out << QString::fromStdString(m.id()) + (listedAsGone(m.status())
                                                                 ? QStringLiteral(":gone")
                                                                 : QStringLiteral(":kept"));
            return out;
        };
        QCOMPARE(entries(alice, QStringLiteral("u1001_u1003")),
                 (QStringList{"cp-ac:kept", "cp-ca:gone"}));
        // A's message to B is not read, whatever C's receipt said.
        const auto stateOfAB = [&] {
            return listedStates(alice, QStringLiteral("u1001_u1002"), QStringLiteral("cp-ab"),
                                false)
                .value(QStringLiteral("cp-ab"), -1);
        };
        QVERIFY(stateOfAB() < int(wire::Readed));
        // The group holds B's message once, from B, and nothing under its uid from C; B heard
        // of no destroy.
        for (Client *c : {&alice, &bob}) {
            const QString session =
                (c == &alice ? QStringLiteral("u1001_") : QStringLiteral("u1002_")) + group;
            QCOMPARE(entries(*c, session), (QStringList{"cp-g:kept", "cp-own:kept"}));
            const wire::ChatSessionMessageGetResponse page = historyPage(*c, session);
            for (const wire::IMMessage &m : page.msgs())
                if (m.id() == "cp-g")
                    QVERIFY(QString::fromStdString(m.content())
                                .contains(room + QStringLiteral("/u1002")));
        }
        QVERIFY(bob.lines.mid(bobSince).filter(QStringLiteral("destroyed ") + group).isEmpty());

        // The honest forms through the clients: C destroys her message of the group, B reads
        // A's message.
        cleo.say(QStringLiteral("destroy %1 cp-own").arg(group));
        QCOMPARE(bob.waitFor("destroyed " + group),
                 QStringLiteral("destroyed %1 cp-own").arg(group));
        bob.say(QStringLiteral("read u1001 cp-ab"));
        QCOMPARE(bob.waitFor("read-sent"), QStringLiteral("read-sent 1"));
        QDeadlineTimer deadline(kWait);
        while (stateOfAB() != int(wire::Readed) && !deadline.hasExpired()) QTest::qWait(50);
        QCOMPARE(stateOfAB(), int(wire::Readed));

        // A signs in afresh (Sync Data): every chat is pulled as the service keeps it.
        Client afresh;
        QVERIFY(afresh.start(m_deployment, folder(QStringLiteral("client-0-copies"))));
        afresh.say(QStringLiteral("password %1 %2 desktop-6")
                       .arg(m_lines.accounts.value(0).user, m_lines.accounts.value(0).password));
        QCOMPARE(afresh.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        const auto holds = [&afresh](const QString &peer, const QStringList &uids) {
            const QString line =
                afresh.askUntil("history " + peer, "history " + peer, [&](const QString &l) {
                    for (const QString &uid : uids)
                        if (!l.contains(' ' + uid + ':') && !l.contains(',' + uid + ':'))
                            return false;
                    return true;
                });
            QStringList held;
            for (const QString &entry : line.section(' ', 3).split(','))
                if (entry.startsWith(QStringLiteral("cp-"))) held << entry.section(':', 0, 0);
            return held;
        };
        QCOMPARE(holds(QStringLiteral("u1002"), {"cp-ab"}), QStringList{"cp-ab"});
        QCOMPARE(holds(QStringLiteral("u1003"), {"cp-ac"}), QStringList{"cp-ac"});
        QCOMPARE(holds(group, {"cp-g"}), QStringList{"cp-g"});
        peer.say(QStringLiteral("{\"quit\": true}"));
    }

    // The other side of a chat reaches only what it may touch: C's destroys her own messages
    // of her chat with A, her receipts only A's messages whose destroy A asked of her. Each
    // forged form, written on a connection of C's own straight to A and through the destroy
    // service, in A's name or naming A's messages (one, a list, the whole chat), is refused
    // with an error and changes nothing: A's client hears of no destroy, live and after a new
    // sign-in, A's messages stay in the service's history and so come back to a client that
    // pulls the chat afresh (Sync Data), and a receipt forged before the message it names
    // exists changes nothing once that message comes. The honest forms still act: C destroys
    // her own message straight, A destroys hers and C's receipt removes it, also when A's
    // client restarted before the receipt came, and C destroys her side of the whole chat.
    void peerWordsReachOnlyWhatItMayTouch() {
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_cleo, 2));
        const auto send = [](Client &from, const QString &to, const char *uid, Client &reader) {
            from.say(QStringLiteral("send %1 %2 words").arg(to, QLatin1String(uid)));
            return !reader.received(QLatin1String(uid)).isNull();
        };
        QVERIFY(send(*m_alice, QStringLiteral("u1003"), "pw-a1", *m_cleo));
        QVERIFY(send(*m_alice, QStringLiteral("u1003"), "pw-a2", *m_cleo));
        QVERIFY(send(*m_cleo, QStringLiteral("u1001"), "pw-c1", *m_alice));
        QVERIFY(send(*m_cleo, QStringLiteral("u1001"), "pw-c2", *m_alice));

        const QString toA = QStringLiteral("u1001@localhost");
        const QString destroyA = QStringLiteral("u1001@remotedestroy.localhost");
        // The forms of C's naming A's messages, on both roads.
        const auto forged = [&](const QString &tag, const QStringList &named) {
            QStringList quoted;
            for (const QString &id : named) quoted << '"' + id + '"';
            const QString list =
                QStringLiteral("{\"destroy_msgs_id_list_key\":[%1]}").arg(quoted.join(','));
            const QList<QPair<QString, QString>> kinds{
                {"remote_destroy", named.first()},
                {"remote_destroy_receipts", named.first()},
                {"bulk_remote_destroy", list},
                {"bulk_remote_destroy_receipts", list},
                {"bulk_remote_destroy_receipts", "{\"destroy_msgs_id_list_key\":[]}"},
                {"jid_destroy_all_receipts", "u1003@localhost"},
                {"jid_remote_destroy", "u1001@localhost"},
            };
            QList<QPair<QString, QString>> out; // stanza id, stanza
            for (const QString &to : {toA, destroyA}) {
                for (const auto &kind : kinds) {
                    const QString id = QStringLiteral("pw-%1-%2").arg(tag).arg(out.size());
                    out << qMakePair(
                        id, QStringLiteral("<message to='%1' id='%2' type='chat'><body>%3</body>"
                                           "%4</message>")
                                .arg(to, id, kind.second.toHtmlEscaped(),
                                     controlProperties(kind.first)));
                }
            }
            return out;
        };
        const auto refusedAll = [](LineProcess &peer, const QList<QPair<QString, QString>> &forms,
                                   const QStringList &more) {
            QStringList stanzas;
            for (const auto &form : forms) stanzas << form.second;
            if (!sendAll(peer, stanzas + more)) return QStringLiteral("not handled");
            for (const auto &form : forms)
                if (!answeredWithError(peer, form.first)) return form.first;
            return QString();
        };
        // A's messages as A's client and the service hold them.
        const auto held = [](Client &c) {
            QStringList out;
            c.say(QStringLiteral("history u1003"));
            for (const QString &entry : c.waitFor("history u1003").section(' ', 3).split(','))
                if (entry.startsWith(QStringLiteral("pw-"))) out << entry.section(':', 0, 0);
            return out;
        };
        const auto kept = [](Client &c) {
            QStringList out;
            const QMap<QString, int> states =
                listedStates(c, QStringLiteral("u1001_u1003"), QStringLiteral("pw-"), true);
            for (auto it = states.cbegin(); it != states.cend(); ++it)
                if (!listedAsGone(it.value())) out << it.key();
            return out;
        };

        LineProcess peer; // C's own connection
        QVERIFY2(startPeer(peer, 2), qPrintable(peer.errors()));
        const int aliceStart = m_alice->lines.size();
        int aliceSince = aliceStart;
        // Live, a receipt naming A's message that is not written yet among them; then C's
        // honest destroy of her own message, straight.
        const QString honest =
            QStringLiteral("<message to='%1' id='pw-honest' type='chat'><body>pw-c2</body>"
                           "%2</message>")
                .arg(toA, controlProperties(QStringLiteral("remote_destroy")));
        QCOMPARE(refusedAll(peer, forged("live", {"pw-a1", "pw-a2"}) + forged("early", {"pw-a3"}),
                            {honest}),
                 QString());
        QVERIFY(!answeredWithError(peer, QStringLiteral("pw-honest")));
        QCOMPARE(m_alice->waitFor("destroyed u1003", &aliceSince),
                 QStringLiteral("destroyed u1003 pw-c2"));
        QVERIFY(send(*m_alice, QStringLiteral("u1003"), "pw-a3", *m_cleo));
        QCOMPARE(refusedAll(peer, forged("late", {"pw-a3", "pw-a1"}), {}), QString());
        QCOMPARE(m_alice->lines.mid(aliceStart).filter(QStringLiteral("destroyed u1003")),
                 QStringList{"destroyed u1003 pw-c2"});
        const QStringList mine{"pw-a1", "pw-a2", "pw-a3"};
        // In the order of their times; the service's list in the order of their ids.
        const QStringList chat{"pw-a1", "pw-a2", "pw-c1", "pw-c2", "pw-a3"};
        QCOMPARE(held(*m_alice), chat);
        QCOMPARE(kept(*m_alice), mine + QStringList{"pw-c1"});

        // Signed out meanwhile: A signs in again to find nothing destroyed.
        m_alice->say(QStringLiteral("logout"));
        QCOMPARE(m_alice->waitFor("signed-out"), QStringLiteral("signed-out"));
        m_alice.reset();
        QCOMPARE(refusedAll(peer, forged("away", {"pw-a1", "pw-a3"}), {}), QString());
        QVERIFY(signedIn(m_alice, 0));
        QCOMPARE(held(*m_alice), chat);
        QCOMPARE(refusedAll(peer, forged("again", {"pw-a2"}), {}), QString());
        peer.say(QStringLiteral("{\"quit\": true}"));
        peer.stop();

        // A's honest destroy, and its receipt from C's client.
        m_alice->say(QStringLiteral("destroy u1003 pw-a2"));
        QCOMPARE(m_alice->waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
        QCOMPARE(m_cleo->waitFor("destroyed u1001"), QStringLiteral("destroyed u1001 pw-a2"));
        QCOMPARE(m_alice->waitFor("destroyed u1003"), QStringLiteral("destroyed u1003 pw-a2"));
        // Nothing but the honest destroys reached A.
        QCOMPARE(m_alice->all(QStringLiteral("destroyed u1003")),
                 QStringList{"destroyed u1003 pw-a2"});

        // A's request outlives a restart of A's client: C is signed out, so the receipt comes
        // only once A's client runs again.
        m_cleo->say(QStringLiteral("logout"));
        QCOMPARE(m_cleo->waitFor("signed-out"), QStringLiteral("signed-out"));
        m_cleo.reset();
        m_alice->say(QStringLiteral("destroy u1003 pw-a3"));
        QCOMPARE(m_alice->waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
        m_alice.reset();
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_cleo, 2));
        QCOMPARE(m_cleo->waitFor("destroyed u1001"), QStringLiteral("destroyed u1001 pw-a3"));
        // (A's restarted client may first hear its own earlier request again: the service
        // keeps a destroy for the account's devices that were signed out when it was asked.)
        QCOMPARE(m_alice->waitFor("destroyed u1003 pw-a3"),
                 QStringLiteral("destroyed u1003 pw-a3"));

        // Sync Data: a client in a fresh folder pulls what the service kept.
        {
            Client afresh;
            QVERIFY(afresh.start(m_deployment, folder(QStringLiteral("client-0-words"))));
            afresh.say(
                QStringLiteral("password %1 %2 desktop-7")
                    .arg(m_lines.accounts.value(0).user, m_lines.accounts.value(0).password));
            QCOMPARE(afresh.waitFor(QStringLiteral("online")), QStringLiteral("online"));
            QVERIFY(!afresh.waitFor(QStringLiteral("received pw-a1 ")).isNull());
            QVERIFY(afresh
                        .askUntil("history u1003", "history u1003",
                                  [](const QString &l) { return l.contains(",pw-c1:"); })
                        .contains(QStringLiteral(",pw-c1:")));
            QCOMPARE(held(afresh), (QStringList{"pw-a1", "pw-c1"}));
            QVERIFY(afresh.all(QStringLiteral("destroyed ")).isEmpty());
        }

        // C destroys her side of the whole chat: A confirms it, and C's client hears the
        // receipt for her own messages; A's stay.
        m_cleo->say(QStringLiteral("destroy u1001 -"));
        QCOMPARE(m_cleo->waitFor("destroy-sent"), QStringLiteral("destroy-sent 1"));
        const QStringList confirmed =
            m_cleo->waitFor("destroyed u1001").section(' ', 2).split(QLatin1Char(','));
        QVERIFY2(confirmed.contains(QStringLiteral("pw-c1")) &&
                     confirmed.filter(QRegularExpression(QStringLiteral("^pw-a"))).isEmpty(),
                 qPrintable(confirmed.join(',')));
        QCOMPARE(kept(*m_alice), QStringList{"pw-a1"});
    }

    // Every request that changes a group is checked against the group's roles and switches
    // as the group's pages give them, and a refused one changes nothing: the managers and
    // the owner's own settings (screenshot punishment) are the owner's; the other settings,
    // invitations and the removal of plain members the owner's and the managers'; a plain
    // member marks only its own messages for attention, and only while the group lets members
    // send attention messages and is not muted, and destroys its messages remotely only while
    // the group allows it; the owner alone hands the group over and disbands it.
    void groupRequestsFollowRolesAndSwitches() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1) && signedIn(m_cleo, 2));
        Client &alice = *m_alice, &bob = *m_bob, &cleo = *m_cleo;
        const QString group =
            newGroup("Roles", QStringLiteral("u1002,u1003"), {&alice, &bob, &cleo});
        QVERIFY(!group.isEmpty());
        // A settings request with `fill` as its fields: the return code (-1 without one).
        const auto set = [](Client &c, const QString &g,
                            const std::function<void(wire::MucRoomSetPropertiesRequest &)> &fill) {
            wire::MucRoomSetPropertiesRequest request;
            request.set_mucroommname(g.toStdString());
            fill(request);
            c.say(QStringLiteral("iq mucroom mucroom#updatenew ") + base64Of(request));
            const QPair<int, QByteArray> reply = iqReply(c.waitFor("iq mucroom#updatenew"));
            wire::MucRoomSetPropertiesResponse response;
            if (reply.first != 0 ||
                !response.ParseFromString(QByteArray::fromBase64(reply.second).toStdString()))
                return -1;
            return int(response.result().return_code());
        };
        const auto managers = [](const QStringList &names) {
            return [names](wire::MucRoomSetPropertiesRequest &r) {
                r.set_emptymucroommanagers(names.isEmpty());
                for (const QString &name : names) r.add_mucroommanagers(name.toStdString());
            };
        };
        // A mark (or unmark) for attention of the message numbered `seq` in the member's own
        // session: the return code.
        const auto mark = [&group](Client &c, const QString &self, const QString &seq,
                                   bool cancel) {
            wire::AttentionMessageManagementRequest request;
            request.set_sessionid(QString(self + '_' + group).toStdString());
            request.add_seqnos(seq.toULongLong());
            request.set_cancel(cancel);
            c.say(QStringLiteral("iq attentionmessagemanagement attentionmessagemanagement ") +
                  base64Of(request));
            const QPair<int, QByteArray> reply =
                iqReply(c.waitFor("iq attentionmessagemanagement"));
            wire::AttentionMessageManagementResponse response;
            if (reply.first != 0 || !response.ParsePartialFromString(
                                        QByteArray::fromBase64(reply.second).toStdString()))
                return -1;
            return int(response.result().return_code());
        };
        const auto answer = [](Client &c, const QString &command, const char *reply) {
            c.say(command);
            return c.waitFor(QLatin1String(reply));
        };
        // The group as the service keeps it, from the account data of A's: "subject owner
        // members managers punish attention", or "-" when A holds no such group.
        const auto record = [&alice](const QString &g) {
            wire::AllSyncRequest request;
            request.mutable_mucrooms_sync_request()->set_versioncode(0);
            alice.say(QStringLiteral("iq allinfosync allinfosync ") + base64Of(request));
            wire::AllSyncResponse all;
            if (!all.ParseFromString(
                    QByteArray::fromBase64(iqReply(alice.waitFor("iq allinfosync")).second)
                        .toStdString()))
                return QStringLiteral("unreadable");
            for (const wire::MucRoomInfo &room : all.mucroomsyncresponse().addmucrooms()) {
                if (room.mucroommname() != g.toStdString()) continue;
                QStringList members, managers;
                for (const auto &m : room.memberinfolist())
                    members << QString::fromStdString(m.username());
                for (const auto &m : room.mucroommanagers()) managers << QString::fromStdString(m);
                members.sort();
                return QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(QString::fromStdString(room.subject()),
                         QString::fromStdString(room.owner()), members.join(','),
                         managers.join(','))
                    .arg(room.has_screenshot_punish() ? int(room.screenshot_punish()) : -1)
                    .arg(room.has_membersendtopmessage() ? int(room.membersendtopmessage()) : -1);
            }
            return QStringLiteral("-");
        };

        // Managers: the owner's.
        QCOMPARE(set(cleo, group, managers({"u1003"})), 403);
        QCOMPARE(set(alice, group, managers({"u1002"})), 0);
        QCOMPARE(set(bob, group, managers({"u1002", "u1003"})), 403);
        // The name and the switches: the owner's and the managers', screenshot punishment the
        // owner's alone (also beside a change the manager may make: nothing changes).
        QCOMPARE(set(cleo, group, [](auto &r) { r.set_subject("Cleo's"); }), 403);
        QCOMPARE(set(bob, group, [](auto &r) { r.set_subject("By Ben"); }), 0);
        QCOMPARE(set(bob, group,
                     [](auto &r) {
                         r.set_subject("Punished");
                         r.set_screenshot_punish(true);
                     }),
                 403);
        QCOMPARE(set(cleo, group, [](auto &r) { r.set_membersendtopmessage(false); }), 403);
        QCOMPARE(set(bob, group, [](auto &r) { r.set_membersendtopmessage(false); }), 0);
        QCOMPARE(record(group), QStringLiteral("By Ben u1001 u1001,u1002,u1003 u1002 -1 0"));

        // Attention marks, in each member's own numbers.
        cleo.say(QStringLiteral("send %1 role-c mine").arg(group));
        const QString cleoOwn = cleo.waitFor("sent role-c").section(' ', 3);
        const QString bobOfCleo = bob.received("role-c").section(' ', 1, 1);
        bob.say(QStringLiteral("send %1 role-b his").arg(group));
        QVERIFY(!bob.waitFor("sent role-b").isNull());
        const QString cleoOfBob = cleo.received("role-b").section(' ', 1, 1);
        QVERIFY(!cleoOwn.isEmpty() && !bobOfCleo.isEmpty() && !cleoOfBob.isEmpty());
        QCOMPARE(mark(cleo, "u1003", cleoOwn, false), 403); // members may not, now
        QCOMPARE(mark(bob, "u1002", bobOfCleo, false), 0);  // a manager marks any message
        QCOMPARE(mark(bob, "u1002", bobOfCleo, true), 0);
        QCOMPARE(set(bob, group, [](auto &r) { r.set_membersendtopmessage(true); }), 0);
        QCOMPARE(mark(cleo, "u1003", cleoOwn, false), 0);     // its own
        QCOMPARE(mark(cleo, "u1003", cleoOfBob, false), 403); // not another's
        QCOMPARE(set(alice, group, [](auto &r) { r.set_only_owner_voice(true); }), 0);
        QCOMPARE(mark(cleo, "u1003", cleoOwn, true), 403); // nor in a muted group
        QCOMPARE(set(alice, group, [](auto &r) { r.set_only_owner_voice(false); }), 0);

        // Remote destroy in a group that allows none: the owner's and the managers' only.
        QCOMPARE(set(alice, group, [](auto &r) { r.set_remotedestroyallowed(false); }), 0);
        int errors = cleo.lines.size();
        cleo.say(QStringLiteral("destroy %1 role-c").arg(group));
        QString refusal;
        do {
            refusal = cleo.waitFor(QStringLiteral("stanza "), &errors);
        } while (!refusal.isNull() &&
                 !refusal.contains(QStringLiteral(" gremotedestroy.localhost")));
        QVERIFY(!refusal.isNull());
        bob.say(QStringLiteral("destroy %1 role-b").arg(group));
        QCOMPARE(cleo.waitFor("destroyed " + group),
                 QStringLiteral("destroyed %1 role-b").arg(group));
        QVERIFY(alice.all("destroyed " + group + " role-c").isEmpty());

        // Removing members: the owner's and the managers', a manager's of plain members only.
        QCOMPARE(answer(cleo, QStringLiteral("kick %1 u1002").arg(group), "kicked"),
                 QStringLiteral("kicked 1"));
        QCOMPARE(answer(bob, QStringLiteral("kick %1 u1001").arg(group), "kicked"),
                 QStringLiteral("kicked 1"));
        QCOMPARE(answer(bob, QStringLiteral("kick %1 u1003").arg(group), "kicked"),
                 QStringLiteral("kicked 0"));
        // C, no member now, neither changes the group nor removes anybody.
        QCOMPARE(set(cleo, group, [](auto &r) { r.set_subject("Outside"); }), 403);
        QCOMPARE(answer(cleo, QStringLiteral("kick %1 u1002").arg(group), "kicked"),
                 QStringLiteral("kicked 1"));
        // Inviting: neither a non-member nor a plain member.
        const QString invite = QStringLiteral("iq-set invitemember mucroom#invitemember "
                                              "{\"members\":[\"u1003\"],\"name\":\"%1\"}");
        QCOMPARE(answer(cleo, invite.arg(group), "iq mucroom#invitemember").section(' ', 0, 2),
                 QStringLiteral("iq mucroom#invitemember 1"));
        const QString other = newGroup("Invites", QStringLiteral("u1002"), {&alice, &bob});
        QVERIFY(!other.isEmpty());
        QCOMPARE(answer(bob, invite.arg(other), "iq mucroom#invitemember").section(' ', 0, 2),
                 QStringLiteral("iq mucroom#invitemember 1"));
        QCOMPARE(record(other), QStringLiteral("Invites u1001 u1001,u1002  -1 -1"));
        QCOMPARE(set(alice, other, managers({"u1002"})), 0);
        QCOMPARE(answer(bob, invite.arg(other), "iq mucroom#invitemember").section(' ', 0, 2),
                 QStringLiteral("iq mucroom#invitemember 0"));
        QCOMPARE(set(alice, other, managers({"u1002", "u1003"})), 0);
        QCOMPARE(answer(bob, QStringLiteral("kick %1 u1003").arg(other), "kicked"),
                 QStringLiteral("kicked 1"));
        QCOMPARE(answer(alice, QStringLiteral("kick %1 u1002").arg(other), "kicked"),
                 QStringLiteral("kicked 0"));
        QCOMPARE(record(other), QStringLiteral("Invites u1001 u1001,u1003 u1003 -1 -1"));

        // Handing over and disbanding: the owner's.
        QCOMPARE(record(group), QStringLiteral("By Ben u1001 u1001,u1002 u1002 -1 1"));
        QCOMPARE(answer(bob, QStringLiteral("transfer %1 u1002").arg(group), "transferred"),
                 QStringLiteral("transferred 1"));
        QCOMPARE(answer(bob, QStringLiteral("disband ") + group, "disbanded"),
                 QStringLiteral("disbanded 1"));
        QCOMPARE(record(group), QStringLiteral("By Ben u1001 u1001,u1002 u1002 -1 1"));
        QCOMPARE(answer(alice, QStringLiteral("transfer %1 u1002").arg(group), "transferred"),
                 QStringLiteral("transferred 0"));
        QCOMPARE(answer(alice, QStringLiteral("disband ") + group, "disbanded"),
                 QStringLiteral("disbanded 1"));
        QCOMPARE(answer(bob, QStringLiteral("disband ") + group, "disbanded"),
                 QStringLiteral("disbanded 0"));
    }

    // A group made by another account: its answer comes once the maker's client knows the
    // group and its key, so the first message, sent right after it, reaches the invited
    // member, who knows the group from the membership push.
    void groupFromAnotherAccount() {
        QVERIFY(signedIn(m_alice, 0) && signedIn(m_bob, 1));
        Client &alice = *m_alice, &bob = *m_bob;
        const QString group = QStringLiteral("u1002_%1").arg(QDateTime::currentMSecsSinceEpoch());
        bob.say(QStringLiteral("group %1 u1001 From Ben").arg(group));
        QCOMPARE(bob.waitFor("group-created"), QStringLiteral("group-created 0"));
        bob.say(QStringLiteral("send %1 first-1 the first words").arg(group));
        QCOMPARE(bob.waitFor("sent first-1"), QStringLiteral("sent first-1 0 2"));
        QCOMPARE(alice.received("first-1"), QStringLiteral("u1002 2 the first words"));
        alice.say(QStringLiteral("group-members ") + group);
        QCOMPARE(alice.waitFor("group-members"),
                 QStringLiteral("group-members %1 u1001,u1002 1").arg(group));
    }

    // A signed-in account changes its password: from then on the old one is refused and the
    // new one signs in. The account gets its first password back at the end (the other
    // tests sign in with it), and its shared client signs in anew when a test needs it.
    void passwordChange() {
        const Account before = m_lines.accounts.value(2);
        const Account after{before.user, before.password + QStringLiteral("-2nd")};
        m_cleo.reset();
        {
            Client changer;
            QVERIFY(changer.start(m_deployment, folder(QStringLiteral("pw-changer"))));
            QVERIFY(changer.signIn(before));
            changer.say(QStringLiteral("change-password ") + after.password);
            QCOMPARE(changer.waitFor(QStringLiteral("password-changed")),
                     QStringLiteral("password-changed 1"));
        }
        QCOMPARE(signInAs(QStringLiteral("pw-old"), before), QStringLiteral("login-refused"));
        QCOMPARE(signInAs(QStringLiteral("pw-new"), after), QStringLiteral("online"));

        Client restorer;
        QVERIFY(restorer.start(m_deployment, folder(QStringLiteral("pw-restorer"))));
        QVERIFY(restorer.signIn(after));
        restorer.say(QStringLiteral("change-password ") + before.password);
        QCOMPARE(restorer.waitFor(QStringLiteral("password-changed")),
                 QStringLiteral("password-changed 1"));
    }

    // The account data honours the versions the client holds: friends and groups it holds
    // are answered with their versions alone, a stale version brings them whole again, and a
    // client signing in again on its stored versions keeps its friends.
    void accountDataVersions() {
        QVERIFY(signedIn(m_alice, 0));
        const auto sync = [this](quint64 friends, quint64 groups, wire::AllSyncResponse *all) {
            wire::AllSyncRequest request;
            request.mutable_friends_sync_request()->set_versioncode(friends);
            request.mutable_mucrooms_sync_request()->set_versioncode(groups);
            m_alice->say(QStringLiteral("iq allinfosync allinfosync ") + base64Of(request));
            const QByteArray bytes =
                QByteArray::fromBase64(iqReply(m_alice->waitFor("iq allinfosync")).second);
            return all->ParseFromString(bytes.toStdString()) ? bytes.size() : -1;
        };
        wire::AllSyncResponse whole;
        const int wholeSize = sync(0, 0, &whole);
        QVERIFY(wholeSize > 0);
        QCOMPARE(whole.friendssyncresponse().updatefriends_size(), 2);
        const quint64 friends = whole.friendssyncresponse().versioncode();
        const quint64 groups = whole.mucroomsyncresponse().versioncode();
        QVERIFY(friends != 0 && groups != 0);

        wire::AllSyncResponse held;
        const int heldSize = sync(friends, groups, &held);
        QVERIFY(heldSize > 0);
        QCOMPARE(held.friendssyncresponse().versioncode(), friends);
        QCOMPARE(held.friendssyncresponse().updatefriends_size(), 0);
        QCOMPARE(held.mucroomsyncresponse().versioncode(), groups);
        QCOMPARE(held.mucroomsyncresponse().addmucrooms_size(), 0);
        QCOMPARE(held.mucroomsyncresponse().deletemucrooms_size(), 0);
        // The friends carry their public bundles: without them the answer is a fraction.
        QVERIFY2(heldSize * 2 < wholeSize,
                 qPrintable(QStringLiteral("%1 of %2").arg(heldSize).arg(wholeSize)));

        wire::AllSyncResponse stale;
        QVERIFY(sync(friends + 1, groups + 1, &stale) > 0);
        QCOMPARE(stale.friendssyncresponse().updatefriends_size(), 2);
        QCOMPARE(stale.mucroomsyncresponse().addmucrooms_size(),
                 whole.mucroomsyncresponse().addmucrooms_size());

        // A request of one section (the groups sync after sign-in) is answered with that
        // section alone: the friends are not carried again.
        {
            wire::AllSyncRequest request;
            request.mutable_mucrooms_sync_request()->set_versioncode(0);
            m_alice->say(QStringLiteral("iq allinfosync allinfosync ") + base64Of(request));
            const QByteArray bytes =
                QByteArray::fromBase64(iqReply(m_alice->waitFor("iq allinfosync")).second);
            wire::AllSyncResponse single;
            QVERIFY(single.ParseFromString(bytes.toStdString()));
            QVERIFY(single.has_result());
            QVERIFY(single.has_mucroomsyncresponse());
            QCOMPARE(single.mucroomsyncresponse().addmucrooms_size(),
                     whole.mucroomsyncresponse().addmucrooms_size());
            QVERIFY(!single.has_friendssyncresponse());
            QVERIFY(!single.has_userpublicsyncresponse());
            QVERIFY(!single.has_userprivatesyncresponse());
            QVERIFY(!single.has_channelssyncresponse());
            QVERIFY(!single.has_globalparamssyncresponse());
        }

        // A new group changes the groups section, not the friends.
        const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
        m_alice->say(QStringLiteral("group %1 u1002 Versions").arg(group));
        QCOMPARE(m_alice->waitFor("group-created"), QStringLiteral("group-created 0"));
        wire::AllSyncResponse grown;
        QVERIFY(sync(friends, groups, &grown) > 0);
        QCOMPARE(grown.friendssyncresponse().updatefriends_size(), 0);
        QCOMPARE(grown.mucroomsyncresponse().addmucrooms_size(),
                 whole.mucroomsyncresponse().addmucrooms_size() + 1);
        QVERIFY(grown.mucroomsyncresponse().versioncode() != groups);

        // A friend's changed public record is a change of the friends section.
        Client *bob = signedIn(m_bob, 1);
        QVERIFY(bob);
        wire::UserPublicSetRequest set;
        set.set_group("South desk");
        bob->say(QStringLiteral("iq userpublicinfo userpublicinfo ") + base64Of(set));
        QCOMPARE(iqReply(bob->waitFor("iq userpublicinfo")).first, 0);
        wire::AllSyncResponse changed;
        QVERIFY(sync(friends, groups, &changed) > 0);
        QCOMPARE(changed.friendssyncresponse().updatefriends_size(), 2);
        QVERIFY(changed.friendssyncresponse().versioncode() != friends);

        // An account of a few hundred seeded contacts: its account data (megabytes of Base64,
        // written out around its frame) reaches the client whole, and it signs in with them.
        // Seeded chats and a seeded group too: the service writes their histories first.
        {
            LineProcess seeded;
            QVERIFY(seeded.start(QStringLiteral(TESSALY_SERVICE_PROGRAM),
                                 {QStringLiteral("--deployment"), folder("seeded/deployment.ini"),
                                  QStringLiteral("--contacts"), QStringLiteral("200"),
                                  QStringLiteral("--chats"), QStringLiteral("2"),
                                  QStringLiteral("--groups"), QStringLiteral("1"),
                                  QStringLiteral("--messages"), QStringLiteral("2"),
                                  QStringLiteral("--until-stdin-closes")}));
            QVERIFY2(!seeded.waitFor(QStringLiteral("ready")).isNull(),
                     qPrintable(seeded.errors()));
            Client owner;
            QVERIFY(owner.start(folder("seeded/deployment.ini"), folder("seeded-client")));
            QVERIFY(owner.signIn(readyLines(seeded).accounts.value(0)));
            owner.say(QStringLiteral("iq allinfosync allinfosync -"));
            const QByteArray text = iqReply(owner.waitFor("iq allinfosync")).second;
            QVERIFY2(text.size() > 1024 * 1024, qPrintable(QString::number(text.size())));
            wire::AllSyncResponse all;
            QVERIFY(all.ParseFromString(QByteArray::fromBase64(text).toStdString()));
            QCOMPARE(all.friendssyncresponse().updatefriends_size(), 202);
            for (const wire::UserPublicSyncResponse &f : all.friendssyncresponse().updatefriends())
                QVERIFY(f.has_publickeybundle());
            owner.say(QStringLiteral("contacts"));
            const QString contacts = owner.waitFor("contacts");
            QCOMPARE(contacts.section(' ', 1).split(',').size(), 202);
            QVERIFY(contacts.contains(QStringLiteral("u200200")));
        }

        // Signing in again on the stored versions (the first time after the change above, the
        // second on unchanged sections) leaves the stored friends in place.
        m_alice.reset();
        QVERIFY(signedIn(m_alice, 0));
        m_alice->say(QStringLiteral("contacts"));
        QCOMPARE(m_alice->waitFor("contacts"), QStringLiteral("contacts u1002,u1003"));
        m_alice.reset();
        QVERIFY(signedIn(m_alice, 0));
        m_alice->say(QStringLiteral("contacts"));
        QCOMPARE(m_alice->waitFor("contacts"), QStringLiteral("contacts u1002,u1003"));
    }
};

QTEST_GUILESS_MAIN(TestLocalService)
#include "tst_localservice.moc"
