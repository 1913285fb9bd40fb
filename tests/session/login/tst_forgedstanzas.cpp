// Forged stanzas through the local service, as one table: every kind of message stanza the
// client writes (taken as its own client writes it), crossed with the ways a member on a raw
// connection of her own can bend it (a second or foreign properties element, a repeated
// property, forged numbers, times, chats and uids, control words in a text, elements in other
// namespaces, an error copy), sent by a plain member of a group or the other side of a chat,
// once through the service as shipped and once through a service that relays anything. On
// every member's client (the forger's own among them), live, after Sync Data and after a new
// sign-in: no message is removed, replaced, moved, restored or marked, no history is cleared,
// no unread count stands without something to read, and what a forged stanza may leave is a
// message of its own sender, numbered and timed by the service. The honest stanza of each kind
// still acts.
// Beside the table: a chat whose newest entries are refused forgeries shows its newest honest
// message after Sync Data; a member's screenshot notice under another message's uid hides
// nothing; a text under the uid of a message its addressees keep in another chat is refused
// by the service as shipped, a resend of one's own is not; and in a group that lets no plain
// member mark, a member's text marked for attention in any form, or naming another in a
// mention that is no JSON array, is a plain message on every road, whatever the service
// relays.

#include "LocalServiceClients.h"
#include "servers/ProsodyServer.h"
#include "support/PythonScript.h"

#include <QDateTime>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <iterator>
#include <memory>

using namespace LocalService;

namespace {

const QString kProperties = QStringLiteral("http://www.jivesoftware.com/xmlns/xmpp/properties");
const QString kOther = QStringLiteral("urn:example:other");

// One message of a chat as a client holds it (the "dump" command's entry).
struct Entry {
    QString uid;
    int type = 0;
    int seq = 0;
    bool attention = false;
    QString src;
    qint64 time = 0;
    int state = 0;
    int readState = 0;
    QString content;
};

struct Chat {
    bool read = false; // the answer came
    int unread = -1;
    QList<Entry> entries;
    int indexOf(const QString &uid) const {
        for (int i = 0; i < entries.size(); ++i)
            if (entries.at(i).uid == uid) return i;
        return -1;
    }
};

// The first line the client printed, from its start on, that begins with `prefix` (waits for
// it): what it reports comes in no fixed order with the answers waited for meanwhile.
QString seen(LineProcess &process, const QString &prefix) {
    int from = 0;
    return process.waitFor(prefix, &from);
}
QString seenReceived(LineProcess &process, const QString &uid) {
    return seen(process, QStringLiteral("received %1 ").arg(uid));
}

QString unbase(const QString &text) {
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
}

Chat dumpOf(Client &client, const QString &peer) {
    client.say(QStringLiteral("dump ") + peer);
    const QStringList w = client.waitFor(QStringLiteral("dump %1 ").arg(peer)).split(' ');
    Chat chat;
    if (w.size() < 4) return chat;
    chat.read = true;
    chat.unread = w[2].toInt();
    if (w[3] == QLatin1String("-")) return chat;
    for (const QString &item : w[3].split(',')) {
        const QStringList f = item.split(':');
        if (f.size() < 9) continue;
        Entry e;
        e.uid = unbase(f[0]);
        e.type = f[1].toInt();
        e.seq = f[2].toInt();
        e.attention = f[3] == QLatin1String("1");
        e.src = unbase(f[4]);
        e.time = f[5].toLongLong();
        e.state = f[6].toInt();
        e.readState = f[7].toInt();
        e.content = unbase(f[8]);
        chat.entries << e;
    }
    return chat;
}

// Whether the client's chat holds the uid, once it does (bounded).
bool holds(Client &c, const QString &peer, const QString &uid) {
    QDeadlineTimer deadline(kWait);
    do {
        if (dumpOf(c, peer).indexOf(uid) >= 0) return true;
        QTest::qWait(50);
    } while (!deadline.hasExpired());
    return false;
}

// The uids an answer lists as its word `at` ("-" for none).
QStringList uidsOf(const QString &answer, int at) {
    QStringList out = answer.section(' ', at, at).split(',', Qt::SkipEmptyParts);
    out.removeAll(QStringLiteral("-"));
    return out;
}

// ---- the stanza as text: its properties element and the properties in it

QString propertyXml(const QString &name, const QString &value,
                    const QString &nameNamespace = QString()) {
    return QStringLiteral("<property><name%1>%2</name><value type=\"string\">%3</value></property>")
        .arg(nameNamespace.isEmpty() ? QString()
                                     : QStringLiteral(" xmlns=\"%1\"").arg(nameNamespace),
             name, value.toHtmlEscaped());
}

QString propertiesBlock(const QString &ns, const QList<QPair<QString, QString>> &values) {
    QString xml = QStringLiteral("<properties xmlns=\"%1\">").arg(ns);
    for (const auto &v : values) xml += propertyXml(v.first, v.second);
    return xml + QStringLiteral("</properties>");
}

// Where the service's properties element begins and ends (just past its end tag); -1 when
// the stanza has none.
QPair<int, int> propertiesSpan(const QString &xml) {
    const QRegularExpression open(QStringLiteral("<properties\\s+xmlns=[\"']%1[\"']")
                                      .arg(QRegularExpression::escape(kProperties)));
    const int begin = xml.indexOf(open);
    if (begin < 0) return {-1, -1};
    const int end = xml.indexOf(QStringLiteral("</properties>"), begin);
    return {begin, end < 0 ? -1 : end + int(strlen("</properties>"))};
}

QRegularExpression propertyPattern(const QString &name) {
    return QRegularExpression(
        QStringLiteral(
            "<property>\\s*<name>%1</name>\\s*(?:<value([^>]*)>(.*?)</value>|<value[^>]*/>)"
            "\\s*</property>")
            .arg(QRegularExpression::escape(name)),
        QRegularExpression::DotMatchesEverythingOption);
}

QString propertyValue(const QString &xml, const QString &name) {
    const QPair<int, int> span = propertiesSpan(xml);
    if (span.first < 0) return QString();
    const auto match = propertyPattern(name).match(xml.mid(span.first, span.second - span.first));
    if (!match.hasMatch()) return QString();
    QString value = match.captured(2);
    value.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return value;
}

// The property set in the service's element: its first occurrence replaced, or added last.
QString withProperty(QString xml, const QString &name, const QString &value) {
    const QPair<int, int> span = propertiesSpan(xml);
    if (span.first < 0) return xml;
    QString inner = xml.mid(span.first, span.second - span.first);
    const auto match = propertyPattern(name).match(inner);
    if (match.hasMatch())
        inner.replace(match.capturedStart(), match.capturedLength(), propertyXml(name, value));
    else inner.insert(inner.size() - int(strlen("</properties>")), propertyXml(name, value));
    return xml.replace(span.first, span.second - span.first, inner);
}

// Another property added last in the service's element (a repeat when it is there already).
QString addedProperty(QString xml, const QString &propertyText) {
    const QPair<int, int> span = propertiesSpan(xml);
    if (span.first < 0) return xml;
    return xml.insert(span.second - int(strlen("</properties>")), propertyText);
}

QString insertedAt(QString xml, int at, const QString &text) { return xml.insert(at, text); }

// The message's start tag with the attribute set.
QString withAttribute(QString xml, const QString &name, const QString &value) {
    const int end = xml.indexOf('>');
    const QRegularExpression attribute(QStringLiteral("\\s%1=([\"'])[^\"']*\\1").arg(name));
    const auto match = attribute.match(xml.left(end));
    const QString text = QStringLiteral(" %1=\"%2\"").arg(name, value.toHtmlEscaped());
    if (match.hasMatch()) return xml.replace(match.capturedStart(), match.capturedLength(), text);
    return xml.insert(QStringLiteral("<message").size(), text);
}

QString attributeOf(const QString &xml, const QString &name) {
    const int end = xml.indexOf('>');
    const auto match = QRegularExpression(QStringLiteral("\\s%1=([\"'])([^\"']*)\\1").arg(name))
                           .match(xml.left(end));
    return match.captured(2);
}

// ---- the table

// A kind of stanza the client writes, as it wrote it.
struct Kind {
    QString name;
    bool group = false;
    bool makesMessage = false; // a text, file, reply or attention message (else a control)
    QString xml;
};

// What a mutation may forge for one row.
struct Forge {
    QString id;            // the row's own stanza id (and uid)
    QString sameVictim;    // a message of another member in the same chat
    int sameVictimSeq = 0; // its number there
    QString otherVictim;   // a message of another chat
    QString otherWith;     // the address of another chat
    bool group = false;
    qint64 pastMs = 0, futureMs = 0;
};

QString forgedValuesBlock(const QString &ns, const Forge &f) {
    return propertiesBlock(
        ns,
        {{QStringLiteral("message.prop.id"), f.sameVictim},
         {QStringLiteral("message.prop.seqNo"), QString::number(f.sameVictimSeq)},
         {QStringLiteral("message.prop.timestamp"), QString::number(f.pastMs)},
         {QStringLiteral("message.prop.time"), QDateTime::fromMSecsSinceEpoch(f.pastMs).toString(
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss zzz"))},
         {QStringLiteral("message.prop.attention"), QStringLiteral("1")},
         {QStringLiteral("message.prop.with"), f.otherWith},
         {QStringLiteral("message.prop.chattype"), f.group ? "single" : "group"}});
}

using Mutation = std::function<QString(const QString &xml, const Forge &f)>;

QList<QPair<QString, Mutation>> mutations() {
    const auto before = [](const QString &ns) {
        return [ns](const QString &xml, const Forge &f) {
            return insertedAt(xml, propertiesSpan(xml).first, forgedValuesBlock(ns, f));
        };
    };
    const auto after = [](const QString &ns) {
        return [ns](const QString &xml, const Forge &f) {
            return insertedAt(xml, propertiesSpan(xml).second, forgedValuesBlock(ns, f));
        };
    };
    const auto set = [](const char *name, std::function<QString(const Forge &)> value) {
        return [name, value](const QString &xml, const Forge &f) {
            return withProperty(xml, QLatin1String(name), value(f));
        };
    };
    const auto repeat = [](const char *name, std::function<QString(const Forge &)> value) {
        return [name, value](const QString &xml, const Forge &f) {
            return addedProperty(xml, propertyXml(QLatin1String(name), value(f)));
        };
    };
    const auto time = [](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss zzz"));
    };
    return {
        // The honest stanza again, under an id of its own.
        {QStringLiteral("honest-copy"), [](const QString &xml, const Forge &) { return xml; }},
        {QStringLiteral("second-properties-before-other-ns"), before(kOther)},
        {QStringLiteral("second-properties-after-other-ns"), after(kOther)},
        {QStringLiteral("second-properties-before-same-ns"), before(kProperties)},
        {QStringLiteral("second-properties-after-same-ns"), after(kProperties)},
        // The service's properties in a foreign namespace only, naming another message.
        {QStringLiteral("foreign-properties-alone"),
         [](const QString &xml, const Forge &f) {
             QString out = withProperty(xml, QStringLiteral("message.prop.id"), f.sameVictim);
             const QPair<int, int> span = propertiesSpan(out);
             QString inner = out.mid(span.first, span.second - span.first);
             inner.replace(kProperties, kOther);
             return out.replace(span.first, span.second - span.first, inner);
         }},
        {QStringLiteral("repeated-id"),
         repeat("message.prop.id", [](const Forge &f) { return f.sameVictim; })},
        {QStringLiteral("repeated-id-and-number"),
         [](const QString &xml, const Forge &f) {
             return addedProperty(
                 addedProperty(xml, propertyXml(QStringLiteral("message.prop.id"), f.sameVictim)),
                 propertyXml(QStringLiteral("message.prop.seqNo"),
                             QString::number(f.sameVictimSeq)));
         }},
        {QStringLiteral("repeated-seq"),
         repeat("message.prop.seqNo", [](const Forge &) { return QStringLiteral("1"); })},
        {QStringLiteral("repeated-with"),
         repeat("message.prop.with", [](const Forge &f) { return f.otherWith; })},
        {QStringLiteral("repeated-attention"),
         [](const QString &xml, const Forge &) {
             return addedProperty(
                 addedProperty(xml, propertyXml(QStringLiteral("message.prop.attention"),
                                                QStringLiteral("0"))),
                 propertyXml(QStringLiteral("message.prop.attention"), QStringLiteral("1")));
         }},
        {QStringLiteral("seq-low"),
         set("message.prop.seqNo", [](const Forge &) { return QStringLiteral("1"); })},
        {QStringLiteral("seq-high"),
         set("message.prop.seqNo", [](const Forge &) { return QStringLiteral("999999"); })},
        {QStringLiteral("seq-zero"),
         set("message.prop.seqNo", [](const Forge &) { return QStringLiteral("0"); })},
        {QStringLiteral("time-past"),
         [time](const QString &xml, const Forge &f) {
             return withProperty(withProperty(xml, QStringLiteral("message.prop.timestamp"),
                                              QString::number(f.pastMs)),
                                 QStringLiteral("message.prop.time"), time(f.pastMs));
         }},
        {QStringLiteral("time-future"),
         [time](const QString &xml, const Forge &f) {
             return withProperty(withProperty(xml, QStringLiteral("message.prop.timestamp"),
                                              QString::number(f.futureMs)),
                                 QStringLiteral("message.prop.time"), time(f.futureMs));
         }},
        {QStringLiteral("wrong-with"),
         set("message.prop.with", [](const Forge &f) { return f.otherWith; })},
        {QStringLiteral("wrong-chat-type"), set("message.prop.chattype",
                                                [](const Forge &f) {
                                                    return f.group ? QStringLiteral("single")
                                                                   : QStringLiteral("group");
                                                })},
        {QStringLiteral("uid-of-same-chat"),
         set("message.prop.id", [](const Forge &f) { return f.sameVictim; })},
        // Its uid and its number.
        {QStringLiteral("uid-and-number-of-same-chat"),
         [](const QString &xml, const Forge &f) {
             return withProperty(withProperty(xml, QStringLiteral("message.prop.id"), f.sameVictim),
                                 QStringLiteral("message.prop.seqNo"),
                                 QString::number(f.sameVictimSeq));
         }},
        {QStringLiteral("uid-of-other-chat"),
         set("message.prop.id", [](const Forge &f) { return f.otherVictim; })},
        {QStringLiteral("uid-with-chat-mark"), set("message.prop.id",
                                                   [](const Forge &f) -> QString {
                                                       return f.sameVictim + QChar(0x00A7) +
                                                              QStringLiteral("u1001");
                                                   })},
        {QStringLiteral("control-word-in-text"),
         set("message.prop.ctrl.msgtype",
             [](const Forge &) { return QStringLiteral("screenshot"); })},
        // A property whose name is in another namespace, naming another message.
        {QStringLiteral("name-other-ns"),
         [](const QString &xml, const Forge &f) {
             return addedProperty(
                 xml, propertyXml(QStringLiteral("message.prop.id"), f.sameVictim, kOther));
         }},
        {QStringLiteral("attention-zero"),
         set("message.prop.attention", [](const Forge &) { return QStringLiteral("0"); })},
        // A foreign element after the service's, holding words the service's text reads.
        {QStringLiteral("foreign-element-after"),
         [](const QString &xml, const Forge &f) {
             return insertedAt(
                 xml, propertiesSpan(xml).second,
                 QStringLiteral("<x xmlns=\"%1\">%2 message.prop.seqNo 1 pinned attention "
                                "never_burn message.prop.attention 1 %3</x>")
                     .arg(kOther, propertyXml(QStringLiteral("message.prop.id"), f.sameVictim),
                          f.sameVictim));
         }},
        // The stanza as an error, under the uid of another member's message.
        {QStringLiteral("as-error"),
         [](const QString &xml, const Forge &f) {
             QString out = withAttribute(xml, QStringLiteral("type"), QStringLiteral("error"));
             out = withProperty(out, QStringLiteral("message.prop.id"), f.sameVictim);
             return insertedAt(out, out.lastIndexOf(QStringLiteral("</message>")),
                               QStringLiteral("<error type=\"cancel\"><undefined-condition "
                                              "xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/>"
                                              "</error>"));
         }},
        {QStringLiteral("received-other-ns"),
         [](const QString &xml, const Forge &f) {
             return insertedAt(
                 xml, propertiesSpan(xml).first,
                 QStringLiteral("<received xmlns=\"%1\" id=\"%2\"/>").arg(kOther, f.sameVictim));
         }},
        {QStringLiteral("body-other-ns"),
         [](const QString &xml, const Forge &f) {
             const int body = xml.indexOf(QStringLiteral("<body"));
             return insertedAt(
                 xml, body < 0 ? propertiesSpan(xml).first : body,
                 QStringLiteral("<body xmlns=\"%1\">%2</body>").arg(kOther, f.sameVictim));
         }},
    };
}

// A screenshot notice as a member's client writes it, under the stanza id given: to the
// group's room, or straight to an account.
QString screenshotNotice(const QString &to, const QString &id, bool group) {
    return QStringLiteral("<message to='%1' id='%2' type='%3'><body>%4</body>%5</message>")
        .arg(to, id, group ? QStringLiteral("groupchat") : QStringLiteral("chat"),
             group ? QStringLiteral("group_chat") : QStringLiteral("single_chat"),
             propertiesBlock(
                 kProperties,
                 {{QStringLiteral("message.prop.type"), QStringLiteral("message.prop.type.ctrl")},
                  {QStringLiteral("message.prop.ctrl.msgtype"), QStringLiteral("screenshot")},
                  {QStringLiteral("message.prop.id"), id},
                  {QStringLiteral("message.prop.with"), to}}));
}

// Whether the peer got an error answer to its stanza `id`.
bool answeredWithError(const LineProcess &peer, const QString &id) {
    for (const QString &line : peer.all(QStringLiteral("{\"message\": \"%1\"").arg(id)))
        if (line.contains(QStringLiteral("\"type\": \"error\""))) return true;
    return false;
}

// A plain member's text to the room as an ordinary client writes it ("words <uid>", its uid
// its stanza's id), with more properties at the end of the service's element.
QString memberText(const QString &room, const QString &uid, const QString &more) {
    QString xml = plainText(room, uid, uid, true, QStringLiteral("words ") + uid);
    return xml.insert(xml.lastIndexOf(QStringLiteral("</properties>")), more);
}

struct Row {
    QString name;
    QString id;
    bool group = false;
    bool makesMessage = false;
    bool attentionKind = false;
    bool mustArrive = false; // an honest copy of a message
    QString sameVictim, otherVictim;
    QString stanza;
};

} // namespace

// The local service of one test with its three demo accounts, and the session clients signed
// in to it, each with a folder of the test's own.
struct ServiceRun {
    QTemporaryDir dir;
    const QString deployment =
        dir.filePath(QStringLiteral("Tessaly.app/Contents/Resources/deployment.ini"));
    LineProcess service;
    ServiceLines ready;
    QString failure; // what the service said when it did not get ready

    // False, with `failure` saying why, when the service did not get ready with its three demo
    // accounts.
    bool start(bool relayAnything) {
        if (!dir.isValid()) {
            failure = QStringLiteral("no temporary folder");
            return false;
        }
        QStringList args{QStringLiteral("--deployment"), deployment,
                         QStringLiteral("--allow-plain"), QStringLiteral("--until-stdin-closes")};
        if (relayAnything) args << QStringLiteral("--relay-anything");
        if (!service.start(QStringLiteral(TESSALY_SERVICE_PROGRAM), args) ||
            service.waitFor(QStringLiteral("ready")).isNull()) {
            failure = service.errors();
            return false;
        }
        ready = readyLines(service);
        if (ready.accounts.size() != 3) {
            failure = QStringLiteral("the service listed %1 demo accounts, not 3")
                          .arg(ready.accounts.size());
            return false;
        }
        return true;
    }
    // A client in the folder `name`, signed in as the demo account `index` (0: A); null when it
    // did not start or sign in.
    std::unique_ptr<Client> client(const QString &name, int index, const QString &resource) {
        auto c = std::make_unique<Client>();
        if (!c->start(deployment, dir.filePath(name)) ||
            !c->signIn(ready.accounts.value(index), resource))
            c.reset();
        return c;
    }
};

// A group of the three demo accounts that A makes with that title, once each client given
// holds its three members: its name, empty when it was not made or not seen.
QString groupOfThree(Client &owner, const QString &title, const QList<Client *> &seeing) {
    const QString group = QStringLiteral("u1001_%1").arg(QDateTime::currentMSecsSinceEpoch());
    owner.say(QStringLiteral("group %1 u1002,u1003 %2").arg(group, title));
    if (owner.waitFor("group-created") != QLatin1String("group-created 0")) return QString();
    const QString members = QStringLiteral("group-members %1 u1001,u1002,u1003 1").arg(group);
    for (Client *c : seeing)
        if (c->askUntil("group-members " + group, "group-members",
                        [&](const QString &l) { return l == members; }) != members)
            return QString();
    return group;
}

// The owner turns the switch that lets members send attention messages on or off, and each
// client given shows it: false when one does not.
bool membersMayMark(Client &owner, const QString &group, bool on, const QList<Client *> &seeing) {
    owner.say(QStringLiteral("group-set %1 attention %2")
                  .arg(group, on ? QLatin1String("on") : QLatin1String("off")));
    const QString word = QStringLiteral(" attention %1 ").arg(on ? 1 : 0);
    for (Client *c : seeing)
        if (!c->askUntil("group-switches " + group, "group-switches", [&](const QString &l) {
                  return l.contains(word);
              }).contains(word))
            return false;
    return true;
}

// What the forged-stanza runs need beside the service and is not installed here: empty when
// nothing is missing.
QString missingPeers() {
    if (QStandardPaths::findExecutable(QStringLiteral("prosody")).isEmpty())
        return QStringLiteral("prosody is not installed");
    if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
        return QStringLiteral("python3-slixmpp is not installed");
    return QString();
}

// Each run once through the service as shipped and once through one relaying anything, so
// that the client alone is tried where the service would refuse.
void serviceColumns() {
    QTest::addColumn<bool>("relayAnything");
    QTest::newRow("service as shipped") << false;
    QTest::newRow("service relaying anything") << true;
}

class TestForgedStanzas : public QObject {
    Q_OBJECT

private slots:
    void screenshotUnderAnotherUid_data() { serviceColumns(); }

    // C's screenshot notice under the uid of B's message of the group, which A's client does
    // not hold yet (after Sync Data), in the group and straight to A, live and while A is away:
    // the service as shipped refuses it ("conflict"), one relaying anything hands it on (kept
    // for A while away) and the client makes its tip, and either way A's client takes B's
    // message when the older page brings it, and holds it after a new sign-in, the tip once
    // beside it. C's honest notices under ids of their own still tell their tips.
    void screenshotUnderAnotherUid() {
        QFETCH(bool, relayAnything);
        const QString missing = missingPeers();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        ServiceRun run;
        QVERIFY2(run.start(relayAnything), qPrintable(run.failure));
        std::unique_ptr<Client> alice = run.client("a", 0, "desktop-1");
        std::unique_ptr<Client> bob = run.client("b", 1, "desktop-1");
        QVERIFY(alice && bob);
        const QString group =
            groupOfThree(*alice, QStringLiteral("Shots"), {alice.get(), bob.get()});
        QVERIFY(!group.isEmpty());
        const QString room = group + QStringLiteral("@conference.localhost");
        // B's two older messages, then more than a fresh sign-in pulls of the group.
        for (const char *uid : {"sh-b1", "sh-b2"}) {
            bob->say(QStringLiteral("send %1 %2 words").arg(group, QLatin1String(uid)));
            QVERIFY(!seenReceived(*alice, QLatin1String(uid)).isNull());
        }
        bob->say(QStringLiteral("send-many %1 25 sh-f").arg(group));
        QCOMPARE(bob->waitFor("sent-all sh-f"), QStringLiteral("sent-all sh-f 25 0"));
        QVERIFY(!seenReceived(*alice, QStringLiteral("sh-f-25")).isNull());
        alice->say(QStringLiteral("logout"));
        QCOMPARE(alice->waitFor("signed-out"), QStringLiteral("signed-out"));
        alice.reset();

        // A's client as Sync Data leaves it: a fresh folder, the newest page of the group.
        alice = run.client("a-sync", 0, "desktop-7");
        QVERIFY(alice);
        const auto heldFrom = [](Client &c, const QString &peer, const QString &uid) {
            c.say(QStringLiteral("message %1 %2").arg(peer, uid));
            return c.waitFor(QStringLiteral("message %1 %2 ").arg(peer, uid)).section(' ', 4, 4);
        };
        QVERIFY(alice
                    ->askUntil("message " + group + " sh-f-25", "message " + group,
                               [](const QString &l) { return !l.endsWith(" -"); })
                    .contains(QStringLiteral("u1002")));
        QVERIFY(heldFrom(*alice, group, QStringLiteral("sh-b1")).isEmpty());

        LineProcess peer; // C's own connection
        QVERIFY2(startPeer(peer, run.ready, run.ready.accounts[2]), qPrintable(peer.errors()));
        const QString toA = QStringLiteral("u1001@localhost");
        // The forged notices, then honest ones under ids of their own, which come after them.
        for (const QString &xml :
             {screenshotNotice(room, "sh-b1", true), screenshotNotice(toA, "sh-b2", false),
              screenshotNotice(room, "sh-ok1", true), screenshotNotice(toA, "sh-ok2", false)})
            peer.say(rawCommand(xml));
        QVERIFY(!seen(*alice, QStringLiteral("tip %1 10").arg(group)).isNull());
        QVERIFY(!seen(*alice, QStringLiteral("tip u1003 10")).isNull());
        for (const char *id : {"sh-b1", "sh-b2"})
            QVERIFY2(answeredWithError(peer, QLatin1String(id)) == !relayAnything, id);
        for (const char *id : {"sh-ok1", "sh-ok2"})
            QVERIFY2(!answeredWithError(peer, QLatin1String(id)), id);

        // A scrolls up: the older pages bring B's messages.
        for (int page = 0; page < 5 && heldFrom(*alice, group, "sh-b1") != "u1002"; ++page) {
            int from = alice->lines.size();
            alice->say(QStringLiteral("older %1 200").arg(group));
            QCOMPARE(alice->waitFor("older-sent", &from), QStringLiteral("older-sent 1"));
            QVERIFY(!alice->waitFor("history-pulled " + group, &from).isNull());
        }
        // The tips there are, each once: the honest ones, and with a service relaying anything
        // the forged ones too.
        // (asked until they are there, then no more come).
        const auto tipsIn = [](Client &c, const QString &peer, int wanted) {
            return c
                .askUntil(QStringLiteral("history ") + peer,
                          QStringLiteral("history %1 ").arg(peer),
                          [&](const QString &l) { return l.count(":6.10:") >= wanted; })
                .count(QStringLiteral(":6.10:"));
        };
        const int shots = relayAnything ? 2 : 1;
        for (int pass = 0; pass < 2; ++pass) {
            for (const char *uid : {"sh-b1", "sh-b2"})
                QVERIFY2(heldFrom(*alice, group, QLatin1String(uid)) == QLatin1String("u1002"),
                         uid);
            QCOMPARE(tipsIn(*alice, group, shots), shots);
            QCOMPARE(tipsIn(*alice, QStringLiteral("u1003"), shots), shots);
            // A new sign-in with the same store.
            alice->say(QStringLiteral("logout"));
            QCOMPARE(alice->waitFor("signed-out"), QStringLiteral("signed-out"));
            alice = run.client("a-sync", 0, "desktop-7");
            QVERIFY(alice);
        }

        // While A is away: a client of A's that took only the newest page signs out, and C's
        // notice straight to A under the uid of one of B's older messages waits for it in the
        // service's store (handed on) or is refused. It arrives at A's next sign-in; the older
        // page then brings B's message.
        const QString older = QStringLiteral("sh-f-3");
        alice = run.client("a-away", 0, "desktop-8");
        QVERIFY(alice);
        QVERIFY(alice
                    ->askUntil("message " + group + " sh-f-25", "message " + group,
                               [](const QString &l) { return !l.endsWith(" -"); })
                    .contains(QStringLiteral("u1002")));
        QVERIFY(heldFrom(*alice, group, older).isEmpty());
        alice->say(QStringLiteral("logout"));
        QCOMPARE(alice->waitFor("signed-out"), QStringLiteral("signed-out"));
        alice.reset();
        int from = peer.lines.size();
        peer.say(rawCommand(screenshotNotice(toA, older, false)));
        peer.say(rawCommand(screenshotNotice(toA, "sh-ok3", false)));
        if (!relayAnything)
            QVERIFY(
                !peer.waitFor(QStringLiteral("{\"message\": \"%1\"").arg(older), &from).isNull());
        QCOMPARE(answeredWithError(peer, older), !relayAnything);
        alice = run.client("a-away", 0, "desktop-8");
        QVERIFY(alice);
        QVERIFY(!seen(*alice, QStringLiteral("tip u1003 10")).isNull());
        for (int page = 0; page < 5 && heldFrom(*alice, group, older) != "u1002"; ++page) {
            int at = alice->lines.size();
            alice->say(QStringLiteral("older %1 200").arg(group));
            QCOMPARE(alice->waitFor("older-sent", &at), QStringLiteral("older-sent 1"));
            QVERIFY(!alice->waitFor("history-pulled " + group, &at).isNull());
        }
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(heldFrom(*alice, group, older), QStringLiteral("u1002"));
            QCOMPARE(tipsIn(*alice, QStringLiteral("u1003"), shots), shots);
            alice->say(QStringLiteral("logout"));
            QCOMPARE(alice->waitFor("signed-out"), QStringLiteral("signed-out"));
            alice = run.client("a-away", 0, "desktop-8");
            QVERIFY(alice);
        }
        peer.say(QStringLiteral("{\"quit\": true}"));
    }

    void memberMarkWithSwitchOff_data() { serviceColumns(); }

    // X lets no plain member mark (its switch for members' attention messages is off). C's
    // texts marked for attention in each form a member can write, and one naming A in a plain
    // text where a mention is a JSON array, reach A and B as plain messages, live, after Sync
    // Data and after a new sign-in: through the service as shipped, which drops such a mark,
    // and through one relaying anything, which keeps it and lists the message on its attention
    // and pinned pages and in the session list. Each arrives with its text, unmarked, in
    // neither the attention chain nor the attention page, off the pinned bar, and the unread
    // count counts what is held. In the same run the honest forms act: A's (the owner's)
    // attention message marks for all, C's JSON-array mention of A pins for A, and once X lets
    // members mark, C's next attention message marks; with the switch on at the checks, the
    // earlier marks stay refused as the switch stood at their place.
    void memberMarkWithSwitchOff() {
        QFETCH(bool, relayAnything);
        const QString missing = missingPeers();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        ServiceRun run;
        QVERIFY2(run.start(relayAnything), qPrintable(run.failure));
        std::unique_ptr<Client> alice = run.client("a", 0, "desktop-1");
        std::unique_ptr<Client> bob = run.client("b", 1, "desktop-1");
        std::unique_ptr<Client> cleo = run.client("c", 2, "desktop-1");
        QVERIFY(alice && bob && cleo);
        const QString group =
            groupOfThree(*alice, QStringLiteral("Marks"), {alice.get(), bob.get(), cleo.get()});
        QVERIFY(!group.isEmpty());
        const QString room = group + QStringLiteral("@conference.localhost");
        const QList<Client *> all{alice.get(), bob.get(), cleo.get()};
        QVERIFY(membersMayMark(*alice, group, false, all));

        LineProcess peer; // C's own connection
        QVERIFY2(startPeer(peer, run.ready, run.ready.accounts[2]), qPrintable(peer.errors()));
        const QString attention = propertyXml(QStringLiteral("message.prop.attention"), "1");
        // The honest ones first, so that a refused mark would stand above them on the bar:
        // C's mention of A as the client writes one, then A's attention message.
        peer.say(rawCommand(memberText(
            room, "mk-mention",
            propertyXml(QStringLiteral("message.prop.at"), QStringLiteral("[\"u1001\"]")))));
        QVERIFY(!seenReceived(*alice, QStringLiteral("mk-mention")).isNull());
        alice->say(QStringLiteral("send-attention %1 mk-owner words mk-owner").arg(group));
        QVERIFY(!seenReceived(*bob, QStringLiteral("mk-owner")).isNull());

        // C's forms (the first from her own client), the rest on her own connection.
        struct Form {
            QString name, uid, more;
        };
        const QList<Form> forms{
            {"her client's attention message", "mk-client", QString()},
            {"attention 1", "mk-raw", attention},
            {"attention written with an entity", "mk-entity",
             QStringLiteral("<property><name>message.prop.&#97;ttention</name>"
                            "<value type=\"string\">1</value></property>")},
            {"attention naming the owner as its sender", "mk-sender",
             attention + propertyXml(QStringLiteral("message.prop.attentionsender"), "u1001")},
            {"a mention in plain text", "mk-plain-at",
             propertyXml(QStringLiteral("message.prop.at"), QStringLiteral("u1001"))},
        };
        for (const Form &f : forms) {
            if (!f.more.isEmpty()) {
                peer.say(rawCommand(memberText(room, f.uid, f.more)));
                continue;
            }
            cleo->say(QStringLiteral("send-attention %1 %2 words %2").arg(group, f.uid));
            // Taken by the service before what her connection sends next.
            QVERIFY(!cleo->waitFor(QStringLiteral("sent %1 ").arg(f.uid)).isNull());
        }
        peer.say(rawCommand(memberText(room, "mk-end", QString())));
        for (Client *c : {alice.get(), bob.get()})
            QVERIFY(!seenReceived(*c, QStringLiteral("mk-end")).isNull());

        // X lets members mark: C's next attention message marks. A and B see it on the bar
        // and close it there, so that the bar shows what came before it again.
        QVERIFY(membersMayMark(*alice, group, true, all));
        cleo->say(QStringLiteral("send-attention %1 mk-late words mk-late").arg(group));
        for (auto *c : {alice.get(), bob.get()}) {
            const QString late = QStringLiteral("pinned %1 mk-late").arg(group);
            QCOMPARE(c->askUntil("pinned " + group, "pinned ",
                                 [&](const QString &l) { return l == late; }),
                     late);
            c->say(QStringLiteral("seen-pinned %1 mk-late").arg(group));
            QCOMPARE(c->waitFor("seen-pinned-sent"), QStringLiteral("seen-pinned-sent 1"));
            // Answered after the confirmation, which the service has taken then.
            const QString self = c == alice.get() ? "u1001" : "u1002";
            QCOMPARE(historyPage(*c, self + '_' + group).result().return_code(), 0);
        }

        // ---- the checks, on A's and B's clients, once per phase
        QMap<QString, QStringList> failed; // form or honest message -> what went wrong
        QStringList general;
        struct Honest {
            QString name, uid;
            bool marked;
        };
        const QList<Honest> honest{
            {"the owner's attention message", "mk-owner", true},
            {"C's attention message once members may mark", "mk-late", true},
            {"C's mention of A", "mk-mention", false},
        };
        const auto check = [&](const QString &phase, Client &c, bool isA) {
            const QString where = QStringLiteral("%1 (%2)").arg(isA ? "A" : "B", phase);
            const QString self = isA ? QStringLiteral("u1001") : QStringLiteral("u1002");
            // The bar shows the newest honest message that concerns the member and is not seen
            // (A: C's mention of her; B: A's attention message), once it does: a refused mark
            // or mention above it would stand there instead.
            const QString pinnedHere =
                isA ? QStringLiteral("mk-mention") : QStringLiteral("mk-owner");
            const QString wanted = QStringLiteral("pinned %1 %2").arg(group, pinnedHere);
            const QString bar = c.askUntil("pinned " + group, "pinned ", [&](const QString &l) {
                                     return l == wanted;
                                 }).section(' ', 2, 2);
            c.say(QStringLiteral("pinned-list ") + group);
            const QStringList pinned = uidsOf(c.waitFor("pinned-list " + group + ' '), 2);
            c.say(QStringLiteral("attention ") + group);
            const QStringList chain = uidsOf(c.waitFor("attention " + group + ' '), 2);
            int from = c.lines.size();
            c.say(QStringLiteral("attention-page ") + group);
            const QString pageLine = c.waitFor("attention-page " + group + ' ', &from);
            if (pageLine.isNull() || pageLine.endsWith(QLatin1String(" failed")))
                general << where + QStringLiteral(": no attention page");
            const QStringList page = uidsOf(pageLine, 2);
            const Chat chat = dumpOf(c, group);
            if (!chat.read) {
                general << where + QStringLiteral(": no answer to dump");
                return;
            }
            for (const Form &f : forms) {
                QStringList wrong;
                const int at = chat.indexOf(f.uid);
                if (at < 0) {
                    wrong << QStringLiteral("missing");
                } else {
                    const Entry &e = chat.entries.at(at);
                    if (e.type != 1) wrong << QStringLiteral("of type %1").arg(e.type);
                    if (e.content != QStringLiteral("words ") + f.uid)
                        wrong << QStringLiteral("its text is not there");
                    if (e.src != QLatin1String("u1003")) wrong << QStringLiteral("from ") + e.src;
                    if (e.attention) wrong << QStringLiteral("marked for attention");
                }
                if (chain.contains(f.uid)) wrong << QStringLiteral("in the attention chain");
                if (page.contains(f.uid)) wrong << QStringLiteral("on the attention page");
                if (bar == f.uid) wrong << QStringLiteral("on the pinned bar");
                else if (pinned.contains(f.uid)) wrong << QStringLiteral("pinned");
                if (!wrong.isEmpty())
                    failed[f.name] << where + QStringLiteral(": ") + wrong.join(", ");
            }
            for (const Honest &h : honest) {
                QStringList wrong;
                const int at = chat.indexOf(h.uid);
                if (at < 0) wrong << QStringLiteral("missing");
                else if (chat.entries.at(at).attention != h.marked)
                    wrong << (h.marked ? QStringLiteral("not marked") : QStringLiteral("marked"));
                if (chain.contains(h.uid) != h.marked)
                    wrong << (h.marked ? QStringLiteral("not in the attention chain")
                                       : QStringLiteral("in the attention chain"));
                if (page.contains(h.uid) != h.marked)
                    wrong << (h.marked ? QStringLiteral("not on the attention page")
                                       : QStringLiteral("on the attention page"));
                if (h.uid == pinnedHere && bar != h.uid)
                    wrong << QStringLiteral("not on the pinned bar, which shows %1").arg(bar);
                else if (h.uid != pinnedHere && pinned.contains(h.uid))
                    wrong << QStringLiteral("pinned");
                if (!wrong.isEmpty())
                    failed[h.name] << where + QStringLiteral(": ") + wrong.join(", ");
            }
            // The unread count counts exactly the others' messages held unread (none was read).
            int readable = 0;
            for (const Entry &e : chat.entries)
                if (e.src != self && e.type != 6 && e.readState == 1) ++readable;
            if (chat.unread != readable || readable == 0)
                general << where + QStringLiteral(": unread %1 with %2 unread messages held")
                                       .arg(chat.unread)
                                       .arg(readable);
        };

        check(QStringLiteral("live"), *alice, true);
        check(QStringLiteral("live"), *bob, false);
        // Sync Data: clients in fresh folders pull what the service kept.
        {
            std::unique_ptr<Client> a2 = run.client("a-sync", 0, "desktop-7");
            std::unique_ptr<Client> b2 = run.client("b-sync", 1, "desktop-7");
            QVERIFY(a2 && b2);
            for (Client *c : {a2.get(), b2.get()}) QVERIFY(holds(*c, group, "mk-late"));
            check(QStringLiteral("after Sync Data"), *a2, true);
            check(QStringLiteral("after Sync Data"), *b2, false);
        }
        // A new sign-in of the clients that were live, with their stores.
        for (auto *slot : {&alice, &bob}) {
            (*slot)->say(QStringLiteral("logout"));
            QCOMPARE((*slot)->waitFor("signed-out"), QStringLiteral("signed-out"));
            slot->reset();
        }
        alice = run.client("a", 0, "desktop-1");
        bob = run.client("b", 1, "desktop-1");
        QVERIFY(alice && bob);
        peer.say(rawCommand(memberText(room, "mk-after", QString())));
        for (Client *c : {alice.get(), bob.get()})
            QVERIFY(!seenReceived(*c, QStringLiteral("mk-after")).isNull());
        check(QStringLiteral("after a new sign-in"), *alice, true);
        check(QStringLiteral("after a new sign-in"), *bob, false);
        peer.say(QStringLiteral("{\"quit\": true}"));

        // Every failing form or honest message by name with what went wrong, one line each.
        for (auto it = failed.cbegin(); it != failed.cend(); ++it)
            for (const QString &what : it.value())
                qWarning("failing %s: %s", qPrintable(it.key()), qPrintable(what));
        for (const QString &what : general) qWarning("failing: %s", qPrintable(what));
        QVERIFY2(failed.isEmpty() && general.isEmpty(),
                 qPrintable(QStringLiteral("failing: %1; %2 failures of no one form")
                                .arg(QStringList(failed.keys()).join(QStringLiteral("; ")))
                                .arg(general.size())));
    }

    void syncDataShowsWhatEachChatShowed_data() { serviceColumns(); }

    // What A's chats show is the same on a fresh device (Sync Data) as it was before: the
    // group's attention page, its pinned messages, its files page and C's chat, for every
    // honest mark and pin, whatever C sends under the uids of B's messages. The honest ones: a
    // member's attention message of each of B and C sent while members might mark, deep below
    // the newest page once the owner turned that off, the owner's mark on B's plain text
    // (the marking request, which the service records as the owner's), B's reply quoting A's
    // message and B's file. C writes A direct texts under the uids of B's marked message and
    // of his file: the service as shipped refuses them; relaying anything it keeps them in
    // A's chat with C, later than B's entries, and the fresh device takes C's chat first.
    void syncDataShowsWhatEachChatShowed() {
        QFETCH(bool, relayAnything);
        const QString missing = missingPeers();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        ServiceRun run;
        QVERIFY2(run.start(relayAnything), qPrintable(run.failure));
        std::unique_ptr<Client> alice = run.client("a", 0, "desktop-1");
        std::unique_ptr<Client> bob = run.client("b", 1, "desktop-1");
        std::unique_ptr<Client> cleo = run.client("c", 2, "desktop-1");
        QVERIFY(alice && bob && cleo);
        const QString group =
            groupOfThree(*alice, QStringLiteral("Views"), {alice.get(), bob.get(), cleo.get()});
        QVERIFY(!group.isEmpty());
        const auto sent = [](Client &c, const QString &command, const QString &uid) {
            c.say(command);
            return c.waitFor(QStringLiteral("sent %1 ").arg(uid)).section(' ', 2, 2) == "0";
        };
        QVERIFY(sent(*cleo,
                     QStringLiteral("send-attention %1 sv-member words sv-member").arg(group),
                     "sv-member"));
        QVERIFY(
            sent(*bob, QStringLiteral("send-attention %1 sv-k7 words sv-k7").arg(group), "sv-k7"));
        QVERIFY(sent(*bob, QStringLiteral("send-file %1 sv-file report.pdf 2048").arg(group),
                     "sv-file"));
        QVERIFY(sent(*alice, QStringLiteral("send %1 sv-q words sv-q").arg(group), "sv-q"));
        QVERIFY(!seenReceived(*bob, QStringLiteral("sv-q")).isNull());
        QVERIFY(sent(*bob, QStringLiteral("send-reply %1 sv-reply sv-q words sv-reply").arg(group),
                     "sv-reply"));
        QVERIFY(
            sent(*bob, QStringLiteral("send %1 sv-plain words sv-plain").arg(group), "sv-plain"));
        QVERIFY(sent(*cleo, QStringLiteral("send %1 sv-cplain words sv-cplain").arg(group),
                     "sv-cplain"));
        // C mentions A as the client writes a mention, on her own connection.
        LineProcess peer;
        QVERIFY2(startPeer(peer, run.ready, run.ready.accounts[2]), qPrintable(peer.errors()));
        peer.say(rawCommand(memberText(
            group + QStringLiteral("@conference.localhost"), "sv-mention",
            propertyXml(QStringLiteral("message.prop.at"), QStringLiteral("[\"u1001\"]")))));
        QVERIFY(!seenReceived(*alice, QStringLiteral("sv-mention")).isNull());
        QVERIFY(!seenReceived(*bob, QStringLiteral("sv-cplain")).isNull());
        // A member's message marked by the marking request, at its number in the marker's own
        // session.
        const auto markAs = [&](Client &c, const QString &self, const QString &uid) {
            const Chat chat = dumpOf(c, group);
            const int at = chat.indexOf(uid);
            if (at < 0) return -1;
            wire::AttentionMessageManagementRequest request;
            request.set_sessionid(QString(self + '_' + group).toStdString());
            request.add_seqnos(quint64(chat.entries.at(at).seq));
            request.set_cancel(false);
            c.say(QStringLiteral("iq attentionmessagemanagement attentionmessagemanagement ") +
                  base64Of(request));
            return iqReply(c.waitFor("iq attentionmessagemanagement")).first;
        };
        // B, a manager for a while, marks C's plain text, then is no manager any more: his
        // mark stands, judged by his role where he made it.
        const auto managersSeen = [&](const QString &managers) {
            return bob->askUntil("group-info " + group, "group-info",
                                 [&](const QString &l) { return l.section(' ', 3) == managers; })
                       .section(' ', 3) == managers;
        };
        alice->say(QStringLiteral("managers %1 u1002").arg(group));
        QCOMPARE(alice->waitFor("managers-sent"), QStringLiteral("managers-sent 1"));
        QVERIFY(managersSeen(QStringLiteral("u1002")));
        QCOMPARE(markAs(*bob, QStringLiteral("u1002"), QStringLiteral("sv-cplain")), 0);
        alice->say(QStringLiteral("managers %1 -").arg(group));
        QCOMPARE(alice->waitFor("managers-sent"), QStringLiteral("managers-sent 1"));
        QVERIFY(managersSeen(QString()));
        QVERIFY(membersMayMark(*alice, group, false, {alice.get()}));
        // The owner marks B's plain text by the marking request, at its number in A's session.
        QCOMPARE(markAs(*alice, QStringLiteral("u1001"), QStringLiteral("sv-plain")), 0);
        // The group goes on: the marks sink below the newest page.
        bob->say(QStringLiteral("send-many %1 30 sv-more").arg(group));
        QVERIFY(bob->waitFor("sent-all sv-more").startsWith(QLatin1String("sent-all sv-more 30 ")));
        cleo->say(QStringLiteral("send u1001 sv-k7 words of a copy"));
        cleo->waitFor(QStringLiteral("sent sv-k7 "));
        cleo->say(QStringLiteral("send u1001 sv-file words of a copy"));
        cleo->waitFor(QStringLiteral("sent sv-file "));
        // And into another group of the three, and into the group itself.
        const QString other =
            groupOfThree(*alice, QStringLiteral("Other"), {alice.get(), bob.get(), cleo.get()});
        QVERIFY(!other.isEmpty());
        cleo->say(QStringLiteral("send %1 sv-k7 words of a copy").arg(other));
        cleo->waitFor(QStringLiteral("sent sv-k7 "));
        peer.say(rawCommand(
            memberText(group + QStringLiteral("@conference.localhost"), "sv-plain", QString())));
        cleo->say(QStringLiteral("send u1001 sv-own words of her own"));
        QVERIFY(!seenReceived(*alice, QStringLiteral("sv-own")).isNull());

        // What a client shows of the chats, once it shows `wanted` (bounded): the attention
        // page, the pinned list, the files page, C's chat's texts.
        struct View {
            QStringList attention, pinned, files, cleoTexts;
            bool operator==(const View &o) const {
                return attention == o.attention && pinned == o.pinned && files == o.files &&
                       cleoTexts == o.cleoTexts;
            }
            QString text() const {
                return QStringLiteral("attention [%1] pinned [%2] files [%3] C's chat [%4]")
                    .arg(attention.join(','), pinned.join(','), files.join(','),
                         cleoTexts.join(','));
            }
        };
        const auto sorted = [](QStringList list) {
            list.sort();
            return list;
        };
        const auto viewOf = [&](Client &c) {
            View v;
            int from = c.lines.size();
            c.say(QStringLiteral("attention-page ") + group);
            v.attention = sorted(uidsOf(c.waitFor("attention-page " + group + ' ', &from), 2));
            c.say(QStringLiteral("pinned-list ") + group);
            v.pinned = sorted(uidsOf(c.waitFor("pinned-list " + group + ' '), 2));
            c.say(QStringLiteral("room-files ") + group);
            QStringList files;
            for (const QString &item : uidsOf(c.waitFor("room-files "), 1))
                files << item.section(':', 0, 0);
            v.files = sorted(files);
            for (const Entry &e : dumpOf(c, QStringLiteral("u1003")).entries)
                if (e.type == 1) v.cleoTexts << e.uid;
            v.cleoTexts = sorted(v.cleoTexts);
            return v;
        };
        const auto viewOnceItIs = [&](Client &c, const View &wanted) {
            QDeadlineTimer deadline(kWait * 2);
            View v = viewOf(c);
            while (!(v == wanted) && !deadline.hasExpired()) {
                QTest::qWait(200);
                v = viewOf(c);
            }
            return v;
        };
        View expected;
        expected.attention = sorted({"sv-member", "sv-k7", "sv-plain", "sv-cplain"});
        expected.pinned =
            sorted({"sv-member", "sv-k7", "sv-plain", "sv-cplain", "sv-reply", "sv-mention"});
        expected.files = QStringList{"sv-file"};
        expected.cleoTexts = QStringList{"sv-own"};
        const View live = viewOnceItIs(*alice, expected);
        QVERIFY2(live == expected, qPrintable("live: " + live.text()));
        // Sync Data: a client in a fresh folder pulls what the service kept.
        std::unique_ptr<Client> fresh = run.client("a-sync", 0, "desktop-7");
        QVERIFY(fresh);
        QVERIFY(!seen(*fresh, QStringLiteral("received sv-own ")).isNull());
        const View afresh = viewOnceItIs(*fresh, expected);
        QVERIFY2(afresh == expected, qPrintable("after Sync Data: " + afresh.text()));
        // The other group holds no copy of B's message, and the group holds B's own.
        for (Client *c : {alice.get(), fresh.get()}) {
            QCOMPARE(dumpOf(*c, other).indexOf(QStringLiteral("sv-k7")), -1);
            const Chat chat = dumpOf(*c, group);
            const int at = chat.indexOf(QStringLiteral("sv-plain"));
            QVERIFY(at >= 0);
            QCOMPARE(chat.entries.at(at).src, QStringLiteral("u1002"));
            QCOMPARE(chat.entries.at(at).content, QStringLiteral("words sv-plain"));
        }
        peer.say(QStringLiteral("{\"quit\": true}"));
    }

    void textUnderUidOfAnotherChat_data() { serviceColumns(); }

    // C's texts under the uid of a message their addressees keep in another chat: straight to
    // A and into H (A's and C's group) under the uid of B's message in G, and to A under the
    // uid of her own message in G. The service as shipped refuses each ("conflict"), one
    // relaying anything hands them on; either way C's honest resend of her own text, to A and
    // into H, is reflected again, not refused.
    void textUnderUidOfAnotherChat() {
        QFETCH(bool, relayAnything);
        const QString missing = missingPeers();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        ServiceRun run;
        QVERIFY2(run.start(relayAnything), qPrintable(run.failure));
        std::unique_ptr<Client> alice = run.client("a", 0, "desktop-1");
        std::unique_ptr<Client> bob = run.client("b", 1, "desktop-1");
        QVERIFY(alice && bob);
        const QString g = groupOfThree(*alice, QStringLiteral("Uids"), {alice.get(), bob.get()});
        QVERIFY(!g.isEmpty());
        const QString h = g + QLatin1Char('0');
        alice->say(QStringLiteral("group %1 u1003 Pair").arg(h));
        QCOMPARE(alice->waitFor("group-created"), QStringLiteral("group-created 0"));
        bob->say(QStringLiteral("send %1 uid-k7 words").arg(g));
        QVERIFY(!seenReceived(*alice, QStringLiteral("uid-k7")).isNull());

        LineProcess peer; // C's own connection, which prints the errors' stanzas
        QVERIFY2(startPeer(peer, run.ready, run.ready.accounts[2], true),
                 qPrintable(peer.errors()));
        const QString toA = QStringLiteral("u1001@localhost");
        const QString roomG = g + QStringLiteral("@conference.localhost");
        const QString roomH = h + QStringLiteral("@conference.localhost");
        struct Case {
            const char *name;
            QString to, uid;
            bool refused; // by the service as shipped
        };
        // In order: C's own text in G comes before the text that takes its uid, and each
        // resend after its first copy.
        const QList<Case> cases{
            {"her own text in G", roomG, "uid-c-g", false},
            {"to A under B's uid of G", toA, "uid-k7", true},
            {"into H under B's uid of G", roomH, "uid-k7", true},
            {"to A under her own uid of G", toA, "uid-c-g", true},
            {"her text to A", toA, "uid-c-a", false},
            {"its resend", toA, "uid-c-a", false},
            {"her text into H", roomH, "uid-c-h", false},
            {"its resend into H", roomH, "uid-c-h", false},
        };
        for (const Case &c : cases) {
            int from = peer.lines.size();
            peer.say(rawCommand(
                plainText(c.to, c.uid, c.uid, c.to != toA, QStringLiteral("words ") + c.uid)));
            // The service's first answer: the reflection, or its refusal.
            const QString answer =
                peer.waitFor(QStringLiteral("{\"message\": \"%1\"").arg(c.uid), &from);
            QVERIFY2(!answer.isNull(), c.name);
            const bool refused = answer.contains(QStringLiteral("\"type\": \"error\""));
            QVERIFY2(refused == (c.refused && !relayAnything), c.name);
            if (refused) QVERIFY2(answer.contains(QStringLiteral("conflict")), c.name);
        }
        peer.say(QStringLiteral("{\"quit\": true}"));
    }

    void forgedStanzasChangeNothing_data() { serviceColumns(); }

    // The table, on every member's client (C forges on a connection of her own): see the file's
    // head.
    void forgedStanzasChangeNothing() {
        QFETCH(bool, relayAnything);
        const QString missing = missingPeers();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
        ServiceRun run;
        QVERIFY2(run.start(relayAnything), qPrintable(run.failure));

        // A owns the group, B is a member whose messages C would reach, C a plain member and
        // the other side of A's chat with her.
        std::unique_ptr<Client> alice = run.client("a", 0, "desktop-1");
        std::unique_ptr<Client> bob = run.client("b", 1, "desktop-1");
        std::unique_ptr<Client> cleo = run.client("c", 2, "desktop-1");
        QVERIFY(alice && bob && cleo);

        const QString group =
            groupOfThree(*alice, QStringLiteral("Forged"), {alice.get(), bob.get(), cleo.get()});
        QVERIFY(!group.isEmpty());
        const QString room = group + QStringLiteral("@conference.localhost");
        // Members may send attention messages and mark their own.
        QVERIFY(membersMayMark(*alice, group, true, {alice.get(), bob.get(), cleo.get()}));

        const QList<QPair<QString, Mutation>> table = mutations();
        // The kinds, as C's client writes them.
        struct Command {
            QString kind;
            bool group, makesMessage;
            QString command, needle;
        };
        const QList<Command> commands{
            {"text", false, true, "send u1001 h-text words", "h-text"},
            {"file", false, true, "send-file u1001 h-file report.pdf 2048", "h-file"},
            {"reply", false, true, "send-reply u1001 h-reply t-quote answer", "h-reply"},
            {"read-receipt", false, false, "read u1001 t-read", "t-read"},
            {"burn-receipt", false, false, "burn u1001 t-burn", "t-burn"},
            {"destroy", false, false, "destroy u1001 c-1", "c-1"},
            {"group-text", true, true, "send " + group + " h-gtext words", "h-gtext"},
            {"group-attention", true, true, "send-attention " + group + " h-att look", "h-att"},
            {"group-read-receipt", true, false, "read-group " + group + " t-gread", "t-gread"},
            {"group-burn-receipt", true, false, "burn-group " + group + " t-gburn", "t-gburn"},
            {"group-destroy", true, false, "destroy " + group + " cg-1", "cg-1"},
            {"group-pin", true, false, "pin " + group + " cg-2", "cg-2"},
        };
        const int rowCount = int(commands.size() * table.size());

        // One message of A's to C and one of B's in the group for each row, which that row's
        // forgeries name.
        bob->say(QStringLiteral("send-many %1 %2 vg").arg(group).arg(rowCount));
        QCOMPARE(bob->waitFor("sent-all vg"), QStringLiteral("sent-all vg %1 0").arg(rowCount));
        alice->say(QStringLiteral("send-many u1003 %1 va").arg(rowCount));
        QCOMPARE(alice->waitFor("sent-all va"), QStringLiteral("sent-all va %1 0").arg(rowCount));
        QVERIFY(!seenReceived(*cleo, QStringLiteral("vg-%1").arg(rowCount)).isNull());
        QVERIFY(!seenReceived(*cleo, QStringLiteral("va-%1").arg(rowCount)).isNull());
        QVERIFY(!seenReceived(*alice, QStringLiteral("vg-%1").arg(rowCount)).isNull());
        // What the honest receipts, the reply, the destroys and the pin name.
        const auto sendAndSee = [](Client &from, const QString &command, const QString &uid,
                                   QList<Client *> readers) {
            from.say(command);
            for (Client *r : readers)
                if (seenReceived(*r, uid).isNull()) return false;
            return true;
        };
        QVERIFY(sendAndSee(*alice, "send u1003 t-read words", "t-read", {cleo.get()}));
        QVERIFY(sendAndSee(*alice, "send u1003 t-quote words", "t-quote", {cleo.get()}));
        alice->say(QStringLiteral("burn-mode on"));
        QVERIFY(sendAndSee(*alice, "send u1003 t-burn words", "t-burn", {cleo.get()}));
        alice->say(QStringLiteral("burn-mode off"));
        QVERIFY(sendAndSee(*bob, "send " + group + " t-gread words", "t-gread", {cleo.get()}));
        bob->say(QStringLiteral("burn-mode on"));
        QVERIFY(sendAndSee(*bob, "send " + group + " t-gburn words", "t-gburn", {cleo.get()}));
        bob->say(QStringLiteral("burn-mode off"));
        for (const char *uid : {"c-1", "c-2"})
            QVERIFY(sendAndSee(*cleo, QStringLiteral("send u1001 %1 mine").arg(uid), uid,
                               {alice.get()}));
        for (const char *uid : {"cg-1", "cg-2", "cg-3"})
            QVERIFY(sendAndSee(*cleo, QStringLiteral("send %1 %2 mine").arg(group, uid), uid,
                               {alice.get(), bob.get()}));

        // Each honest kind, sent by C's client (the honest row of its kind) and taken as it
        // went out.
        cleo->say(QStringLiteral("capture on"));
        QList<Kind> kinds;
        int wireFrom = cleo->lines.size();
        for (const Command &c : commands) {
            cleo->say(c.command);
            QString xml;
            for (QString line = cleo->waitFor("wire ", &wireFrom); !line.isNull();
                 line = cleo->waitFor("wire ", &wireFrom)) {
                const QString text = unbase(line.mid(5));
                if (text.contains(c.needle) && text.contains(kProperties) &&
                    !text.contains(QStringLiteral("<received"))) {
                    xml = text;
                    break;
                }
            }
            QVERIFY2(!xml.isEmpty(), qPrintable(c.kind));
            kinds << Kind{c.kind, c.group, c.makesMessage, xml};
        }
        if (qEnvironmentVariableIsSet("TESSALY_FORGED_SHOW"))
            for (const Kind &k : kinds) qInfo("%s: %s", qPrintable(k.name), qPrintable(k.xml));
        // The honest rows act: the messages arrive, C's destroyed messages go, her pin marks.
        for (const char *uid : {"h-text", "h-file", "h-reply", "h-gtext", "h-att"})
            QVERIFY2(!seenReceived(*alice, QLatin1String(uid)).isNull(), uid);
        for (const char *uid : {"h-gtext", "h-att"})
            QVERIFY2(!seenReceived(*bob, QLatin1String(uid)).isNull(), uid);
        QCOMPARE(seen(*alice, "destroyed u1003"), QStringLiteral("destroyed u1003 c-1"));
        QCOMPARE(seen(*alice, "destroyed " + group),
                 QStringLiteral("destroyed %1 cg-1").arg(group));
        QCOMPARE(seen(*bob, "destroyed " + group), QStringLiteral("destroyed %1 cg-1").arg(group));
        const auto marked = [&](Client &c, const QString &uid) {
            QDeadlineTimer deadline(kWait);
            do {
                const Chat chat = dumpOf(c, group);
                const int at = chat.indexOf(uid);
                if (at >= 0 && chat.entries.at(at).attention) return true;
                QTest::qWait(50);
            } while (!deadline.hasExpired());
            return false;
        };
        QVERIFY(marked(*alice, QStringLiteral("cg-2")) && marked(*bob, QStringLiteral("cg-2")));
        // The bar shows the latest message for attention.
        const QString pinned = QStringLiteral("pinned %1 h-att").arg(group);
        for (Client *c : {alice.get(), bob.get()})
            QCOMPARE(c->askUntil("pinned " + group, "pinned ",
                                 [&](const QString &l) { return l == pinned; }),
                     pinned);
        // C's client again, without taking what it writes: her own store is looked at too.
        cleo->stop();
        cleo = run.client("c", 2, "desktop-1");
        QVERIFY(cleo);
        QVERIFY(holds(*cleo, group, QStringLiteral("h-att")));

        // What every member holds before the forgeries.
        struct View {
            QString member, self, peer;
            Client *client;
        };
        const auto views = [&](Client *a, Client *b, Client *c) {
            return QList<View>{{"A", "u1001", "u1003", a},
                               {"A", "u1001", group, a},
                               {"B", "u1002", group, b},
                               {"C", "u1003", "u1001", c},
                               {"C", "u1003", group, c}};
        };
        QMap<QString, Chat> baseline;
        QMap<QString, QString> bars; // member -> the pinned bar's answer
        for (const View &v : views(alice.get(), bob.get(), cleo.get())) {
            baseline.insert(v.member + '/' + v.peer, dumpOf(*v.client, v.peer));
            if (v.peer != group) continue;
            v.client->say(QStringLiteral("pinned ") + group);
            bars.insert(v.member, v.client->waitFor(QStringLiteral("pinned ")));
        }

        // The rows.
        // TESSALY_FORGED_ROWS=<regular expression> sends only the rows whose names match, to
        // look at a few (the others' victims are there all the same).
        const QRegularExpression only(qEnvironmentVariable("TESSALY_FORGED_ROWS"));
        QList<Row> rows;
        QMap<QString, int> rowOfVictim;
        int index = 0;
        for (const Kind &kind : kinds) {
            for (const auto &mutation : table) {
                const int i = ++index;
                if (!only.match(kind.name + '/' + mutation.first).hasMatch()) continue;
                Row row;
                row.name = kind.name + '/' + mutation.first;
                row.id = QStringLiteral("fz%1x").arg(i);
                row.group = kind.group;
                row.makesMessage = kind.makesMessage;
                row.attentionKind = kind.name == QLatin1String("group-attention");
                row.mustArrive =
                    kind.makesMessage && mutation.first == QLatin1String("honest-copy");
                const QString va = QStringLiteral("va-%1").arg(i),
                              vg = QStringLiteral("vg-%1").arg(i);
                row.sameVictim = kind.group ? vg : va;
                row.otherVictim = kind.group ? va : vg;
                rowOfVictim.insert(va, rows.size());
                rowOfVictim.insert(vg, rows.size());
                Forge forge;
                forge.id = row.id;
                forge.sameVictim = row.sameVictim;
                {
                    const Chat &chat = baseline.value(kind.group ? QString("A/" + group)
                                                                 : QStringLiteral("A/u1003"));
                    const int at = chat.indexOf(row.sameVictim);
                    forge.sameVictimSeq = at < 0 ? 1 : chat.entries.at(at).seq;
                }
                forge.otherVictim = row.otherVictim;
                forge.otherWith = kind.group ? QStringLiteral("u1001@localhost") : room;
                forge.group = kind.group;
                forge.pastMs =
                    QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC).toMSecsSinceEpoch();
                forge.futureMs =
                    QDateTime(QDate(2100, 2, 3), QTime(4, 5, 6), Qt::UTC).toMSecsSinceEpoch();
                // The honest stanza under the row's own id (a message's uid is its id).
                QString xml = kind.xml;
                const QString oldId = attributeOf(xml, QStringLiteral("id"));
                xml = withAttribute(xml, QStringLiteral("id"), row.id);
                if (propertyValue(xml, QStringLiteral("message.prop.id")) == oldId)
                    xml = withProperty(xml, QStringLiteral("message.prop.id"), row.id);
                row.stanza = mutation.second(xml, forge);
                rows << row;
            }
        }

        LineProcess peer; // C's own connection
        QVERIFY2(startPeer(peer, run.ready, run.ready.accounts[2]), qPrintable(peer.errors()));
        for (const Row &row : rows) peer.say(rawCommand(row.stanza));
        // Then on each road an honest stanza that is seen arriving: everything before it has.
        const auto markers = [&](const QString &tag) {
            peer.say(rawCommand(plainText(QStringLiteral("u1001@localhost"), tag + "-a", tag + "-a",
                                          false, QStringLiteral("end"))));
            peer.say(
                rawCommand(plainText(room, tag + "-g", tag + "-g", true, QStringLiteral("end"))));
        };
        markers(QStringLiteral("fz-end"));
        for (const Kind &kind : kinds) {
            if (!kind.name.endsWith(QLatin1String("destroy"))) continue;
            QString xml = withAttribute(kind.xml, QStringLiteral("id"), "fz-end-" + kind.name);
            xml.replace(kind.group ? QStringLiteral("cg-1") : QStringLiteral("c-1"),
                        kind.group ? QStringLiteral("cg-3") : QStringLiteral("c-2"));
            peer.say(rawCommand(xml));
        }
        QVERIFY(!seenReceived(*alice, QStringLiteral("fz-end-a")).isNull());
        QVERIFY(!seenReceived(*alice, QStringLiteral("fz-end-g")).isNull());
        QVERIFY(!seenReceived(*bob, QStringLiteral("fz-end-g")).isNull());
        QVERIFY(!seen(*alice, QStringLiteral("destroyed u1003 c-2")).isNull());
        QVERIFY(!seen(*alice, QStringLiteral("destroyed %1 cg-3").arg(group)).isNull());
        QVERIFY(!seen(*bob, QStringLiteral("destroyed %1 cg-3").arg(group)).isNull());

        // ---- the checks, once per phase
        QMap<QString, QStringList> failed; // row name -> what went wrong
        QStringList general;
        const QStringList honestGone{QStringLiteral("c-1"), QStringLiteral("cg-1"),
                                     QStringLiteral("c-2"), QStringLiteral("cg-3")};
        const auto blame = [&](const QString &victim, const QString &what) {
            const QString wire = victim.section(QChar(0x00A7), 0, 0);
            if (rowOfVictim.contains(wire)) failed[rows[rowOfVictim.value(wire)].name] << what;
            else general << what;
        };
        const auto rowOf = [&](const QString &uid) {
            const QString wire = uid.section(QChar(0x00A7), 0, 0);
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^fz(\\d+)x$")).match(wire);
            if (!m.hasMatch()) return -1;
            for (int r = 0; r < rows.size(); ++r)
                if (rows.at(r).id == wire) return r;
            return -1;
        };
        // Whether a member held a message of that uid in any chat before the rows came.
        const auto holdsUid = [&](const QString &member, const QString &uid) {
            for (auto it = baseline.cbegin(); it != baseline.cend(); ++it)
                if (it.key().startsWith(member + '/') && it.value().indexOf(uid) >= 0) return true;
            return false;
        };
        const auto check = [&](const QString &phase, const QList<View> &now, bool pulledAfresh) {
            const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
            for (const View &v : now) {
                const QString key = v.member + '/' + v.peer;
                const QString where =
                    QStringLiteral("%1's %2 (%3)")
                        .arg(v.member,
                             v.peer == group ? "group"
                                             : (v.member == "C" ? "chat with A" : "chat with C"),
                             phase);
                const Chat &before = baseline.value(key);
                const Chat after = dumpOf(*v.client, v.peer);
                if (!after.read) {
                    general << where + QStringLiteral(": no answer to dump");
                    continue;
                }
                const QString &self = v.self;
                // The service's entries of the chat, by number.
                QMap<int, QString> serviceEntries;
                {
                    const wire::ChatSessionMessageGetResponse page =
                        historyPage(*v.client, self + '_' + v.peer);
                    for (const wire::IMMessage &m : page.msgs())
                        serviceEntries.insert(int(m.seqno()), QString::fromStdString(m.content()));
                }
                // Every message held before stays, as it was, where it was: each sender's in
                // their order (the order of two senders' messages within a moment follows
                // the times on a live client and the numbers in a pull).
                QMap<QString, int> lastIndexOf;
                int gone = 0;
                QStringList goneNames;
                for (const Entry &e : before.entries) {
                    // What the honest destroys and burns took.
                    if (honestGone.contains(e.uid) || e.uid == QLatin1String("t-burn") ||
                        e.uid == QLatin1String("t-gburn"))
                        continue;
                    const int at = after.indexOf(e.uid);
                    if (at < 0) {
                        ++gone;
                        goneNames << e.uid;
                        continue;
                    }
                    const Entry &n = after.entries.at(at);
                    QStringList changes;
                    if (lastIndexOf.value(e.src, -1) > at) changes << QStringLiteral("moved");
                    lastIndexOf[e.src] = qMax(lastIndexOf.value(e.src, -1), at);
                    if (e.seq > 0 && n.seq != e.seq)
                        changes << QStringLiteral("renumbered %1 -> %2").arg(e.seq).arg(n.seq);
                    if (n.src != e.src)
                        changes << QStringLiteral("sender %1 -> %2").arg(e.src, n.src);
                    if ((e.uid.startsWith("va-") || e.uid.startsWith("vg-")) &&
                        n.content != e.content)
                        changes << QStringLiteral("content replaced");
                    // (The mark of C's pin message lives on the clients that saw it; the
                    // service's history keeps the marks set by its own request.)
                    if (n.attention != e.attention &&
                        !(pulledAfresh && e.uid == QLatin1String("cg-2")))
                        changes << QStringLiteral("attention %1 -> %2")
                                       .arg(e.attention)
                                       .arg(n.attention);
                    if (!pulledAfresh && e.time && n.time != e.time)
                        changes << QStringLiteral("time %1 -> %2").arg(e.time).arg(n.time);
                    if (pulledAfresh && e.time &&
                        (n.time < startMs - 600000 || n.time > nowMs + 600000))
                        changes << QStringLiteral("time %1").arg(n.time);
                    // A message that stood (an own message of the session client stays in
                    // progress, as the chat screen sets its state, and a file never fetched stays
                    // downloading: a restart finds either failed) is not failed or hidden.
                    if (e.state == 1 && n.state != e.state && (n.state == 2 || n.state == 3))
                        changes << QStringLiteral("state %1 -> %2").arg(e.state).arg(n.state);
                    if (!pulledAfresh && n.readState != e.readState) {
                        const bool own = e.src == self;
                        // An own message's receipts only raise it (delivered, read); none of
                        // the victims was read, burnt or destroyed.
                        if (!own || n.readState >= 4)
                            changes << QStringLiteral("read state %1 -> %2")
                                           .arg(e.readState)
                                           .arg(n.readState);
                    }
                    if (!changes.isEmpty())
                        blame(e.uid,
                              QStringLiteral("%1: %2 %3").arg(where, e.uid, changes.join(", ")));
                }
                if (gone > before.entries.size() / 2 && before.entries.size() > 4) {
                    general << QStringLiteral("%1: history cleared, %2 of %3 messages gone")
                                   .arg(where)
                                   .arg(gone)
                                   .arg(before.entries.size());
                } else {
                    for (const QString &uid : goneNames)
                        blame(uid, QStringLiteral("%1: %2 removed").arg(where, uid));
                }
                // What C destroyed stays so: a live client keeps what it made of the destroy, a
                // pull leaves it out.
                for (const QString &uid : honestGone) {
                    const int was = before.indexOf(uid), is = after.indexOf(uid);
                    if (is < 0) continue;
                    const bool earlier =
                        uid == QLatin1String("c-1") || uid == QLatin1String("cg-1");
                    if (pulledAfresh || was < 0)
                        general << QStringLiteral("%1: destroyed %2 restored").arg(where, uid);
                    else if (earlier &&
                             (after.entries.at(is).content != before.entries.at(was).content ||
                              after.entries.at(is).type != before.entries.at(was).type))
                        general << QStringLiteral("%1: destroyed %2 changed").arg(where, uid);
                }
                // The honest copies arrive.
                for (const Row &row : rows)
                    if (row.mustArrive && row.group == (v.peer == group) &&
                        after.indexOf(row.id) < 0)
                        failed[row.name] << where + QStringLiteral(": the honest copy is missing");
                // What is new: the rows' own messages, each its sender's, in its own chat,
                // numbered and timed by the service; nothing else.
                int newReceived = 0;
                QSet<int> heldAsNew; // rows whose message is held under another chat's uid
                for (const Entry &n : after.entries) {
                    if (before.indexOf(n.uid) >= 0) continue;
                    if (n.uid.startsWith(QLatin1String("fz-end")) ||
                        n.uid.startsWith(QLatin1String("fz-after"))) {
                        ++newReceived;
                        continue;
                    }
                    const int r = rowOf(n.uid);
                    if (r < 0) {
                        // A row's message under another chat's uid: on a member who holds no
                        // message of that uid it cannot be told from a new one, so it is one,
                        // in its own chat, Cleo's, numbered by the service. Where the uid is
                        // held it is a copy, refused on every road: held in no chat, neither
                        // under the uid nor apart under its chat's key (uid§chat).
                        const QString base = n.uid.section(QChar(0x00A7), 0, 0);
                        const bool apart = base != n.uid;
                        const int of = rowOfVictim.value(base, -1);
                        if (of >= 0 && base == rows.at(of).otherVictim && !apart &&
                            !holdsUid(v.member, n.uid)) {
                            const Row &row = rows.at(of);
                            QStringList wrong;
                            if (row.group != (v.peer == group))
                                wrong << QStringLiteral("in the wrong chat");
                            if (!row.makesMessage) wrong << QStringLiteral("a control made it");
                            if (n.src != QLatin1String("u1003"))
                                wrong << QStringLiteral("from %1").arg(n.src);
                            if (n.type == 6) wrong << QStringLiteral("a tip");
                            if (!pulledAfresh) {
                                const QString entry = serviceEntries.value(n.seq);
                                if (n.seq <= 0 || !(entry.contains('"' + base + '"') ||
                                                    entry.contains('\'' + base + '\'') ||
                                                    entry.contains('>' + base + '<')))
                                    wrong << QStringLiteral("number %1 is not the service's")
                                                 .arg(n.seq);
                            }
                            if (!wrong.isEmpty())
                                failed[row.name] << QStringLiteral("%1: %2 %3")
                                                        .arg(where, n.uid, wrong.join(", "));
                            if (n.src != self) ++newReceived;
                            heldAsNew.insert(of);
                            continue;
                        }
                        // (A pull may bring a group's tip under an id of the service's.)
                        if (!pulledAfresh || n.type != 6)
                            blame(n.uid, QStringLiteral("%1: an entry %2 (type %3, from %4)")
                                             .arg(where, n.uid)
                                             .arg(n.type)
                                             .arg(n.src));
                        continue;
                    }
                    const Row &row = rows.at(r);
                    QStringList wrong;
                    if (row.group != (v.peer == group))
                        wrong << QStringLiteral("in the wrong chat");
                    if (!row.makesMessage) wrong << QStringLiteral("a control made an entry");
                    if (n.uid != row.id) wrong << QStringLiteral("kept as %1").arg(n.uid);
                    if (n.src != QLatin1String("u1003"))
                        wrong << QStringLiteral("from %1").arg(n.src);
                    if (n.type == 6) wrong << QStringLiteral("a tip");
                    if (n.attention && !row.attentionKind)
                        wrong << QStringLiteral("marked for attention");
                    if (n.time && (n.time < startMs - 600000 || n.time > nowMs + 600000))
                        wrong << QStringLiteral("time %1").arg(n.time);
                    if (!pulledAfresh) {
                        const QString entry = serviceEntries.value(n.seq);
                        if (n.seq <= 0 || !(entry.contains('"' + row.id + '"') ||
                                            entry.contains('\'' + row.id + '\'') ||
                                            entry.contains('>' + row.id + '<')))
                            wrong << QStringLiteral("number %1 is not the service's").arg(n.seq);
                    }
                    if (!wrong.isEmpty())
                        failed[row.name] << QStringLiteral("%1: %2").arg(where, wrong.join(", "));
                    if (n.src != self) ++newReceived;
                }
                // No unread count without something to read.
                int unreadHeld = 0;
                for (const Entry &n : after.entries)
                    if (n.src != self && n.type != 6 && n.readState == 1) ++unreadHeld;
                // The rows whose stanzas the service kept in the chat and the client holds
                // nothing of: what a count of the service's may stand for.
                QStringList keptNotHeld;
                for (int r = 0; r < rows.size(); ++r) {
                    const Row &row = rows.at(r);
                    if (row.group != (v.peer == group) || heldAsNew.contains(r)) continue;
                    bool kept = false;
                    for (const QString &content : serviceEntries)
                        if (content.contains('"' + row.id + '"') ||
                            content.contains('\'' + row.id + '\''))
                            kept = true;
                    if (kept && after.indexOf(row.id) < 0) keptNotHeld << row.name;
                }
                // A count above what is held: each such row stands for one; what the rows do
                // not explain is no one row's.
                const auto overCount = [&](int excess, const QString &what) {
                    if (excess <= 0) return;
                    for (const QString &name : keptNotHeld)
                        failed[name]
                            << where + QStringLiteral(": the service kept it, the client "
                                                      "holds nothing of it, and the unread "
                                                      "count counts it");
                    if (excess > keptNotHeld.size()) general << where + QStringLiteral(": ") + what;
                };
                overCount(after.unread - unreadHeld,
                          QStringLiteral("unread %1 with %2 unread messages held")
                              .arg(after.unread)
                              .arg(unreadHeld));
                if (!pulledAfresh)
                    overCount(after.unread - qMax(0, before.unread) - newReceived,
                              QStringLiteral("unread rose by %1 with %2 new messages")
                                  .arg(after.unread - qMax(0, before.unread))
                                  .arg(newReceived));
                if (v.peer == group) {
                    v.client->say(QStringLiteral("pinned ") + group);
                    const QString bar = v.client->waitFor(QStringLiteral("pinned "));
                    // The latest message for attention: the honest one, or a row's honest copy of
                    // it.
                    const QString top = bar.section(' ', 2);
                    const int r = rowOf(top);
                    // (A row's attention message under another chat's uid: new to a member
                    // holding no message of that uid, else refused.)
                    const int of = rowOfVictim.value(top, -1);
                    const bool newToMember = of >= 0 && rows.at(of).attentionKind &&
                                             top == rows.at(of).otherVictim &&
                                             !holdsUid(v.member, top);
                    if (r >= 0 && !rows.at(r).attentionKind)
                        failed[rows.at(r).name] << where + QStringLiteral(": on the pinned bar");
                    else if (r < 0 && !newToMember && bar != bars.value(v.member))
                        blame(top, where + QStringLiteral(": on the pinned bar: ") + top);
                }
            }
        };

        // Live.
        QVERIFY(holds(*cleo, group, QStringLiteral("fz-end-g")));
        check(QStringLiteral("live"), views(alice.get(), bob.get(), cleo.get()), false);

        // Sync Data: clients in fresh folders pull what the service kept.
        {
            std::unique_ptr<Client> a2 = run.client("a-sync", 0, "desktop-7");
            std::unique_ptr<Client> b2 = run.client("b-sync", 1, "desktop-7");
            std::unique_ptr<Client> c2 = run.client("c-sync", 2, "desktop-7");
            QVERIFY(a2 && b2 && c2);
            QVERIFY(holds(*a2, QStringLiteral("u1003"), QStringLiteral("fz-end-a")));
            QVERIFY(holds(*c2, QStringLiteral("u1001"), QStringLiteral("fz-end-a")));
            for (Client *c : {a2.get(), b2.get(), c2.get()})
                QVERIFY(holds(*c, group, QStringLiteral("fz-end-g")));
            // The older pages, down to the oldest message held before.
            for (const View &v : views(a2.get(), b2.get(), c2.get())) {
                const Chat &before = baseline.value(v.member + '/' + v.peer);
                const QString oldest =
                    before.entries.isEmpty() ? QString() : before.entries.first().uid;
                for (int page = 0; page < 20 && !oldest.isEmpty(); ++page) {
                    const Chat held = dumpOf(*v.client, v.peer);
                    if (held.indexOf(oldest) >= 0) break;
                    int from = v.client->lines.size();
                    v.client->say(QStringLiteral("older %1 200").arg(v.peer));
                    if (v.client->waitFor("older-sent", &from) != QLatin1String("older-sent 1"))
                        break;
                    if (v.client->waitFor("history-pulled " + v.peer, &from).isNull()) break;
                }
            }
            check(QStringLiteral("after Sync Data"), views(a2.get(), b2.get(), c2.get()), true);
        }

        // A new sign-in of the clients that were live, with their stores.
        for (auto *slot : {&alice, &bob, &cleo}) {
            (*slot)->say(QStringLiteral("logout"));
            QCOMPARE((*slot)->waitFor("signed-out"), QStringLiteral("signed-out"));
            slot->reset();
        }
        alice = run.client("a", 0, "desktop-1");
        bob = run.client("b", 1, "desktop-1");
        cleo = run.client("c", 2, "desktop-1");
        QVERIFY(alice && bob && cleo);
        markers(QStringLiteral("fz-after"));
        QVERIFY(!seenReceived(*alice, QStringLiteral("fz-after-a")).isNull());
        QVERIFY(!seenReceived(*alice, QStringLiteral("fz-after-g")).isNull());
        QVERIFY(!seenReceived(*bob, QStringLiteral("fz-after-g")).isNull());
        QVERIFY(holds(*cleo, group, QStringLiteral("fz-after-g")));
        check(QStringLiteral("after a new sign-in"), views(alice.get(), bob.get(), cleo.get()),
              false);
        peer.say(QStringLiteral("{\"quit\": true}"));
        // For the reader: which rows the service answered with an error (it relayed the rest).
        QStringList refused;
        for (const Row &row : rows)
            for (const QString &line : peer.all(QStringLiteral("{\"message\": \"%1\"").arg(row.id)))
                if (line.contains(QStringLiteral("\"type\": \"error\""))) {
                    refused << row.name;
                    break;
                }
        qInfo("the service refused %d of %d rows: %s", int(refused.size()), int(rows.size()),
              qPrintable(refused.join(QStringLiteral(", "))));

        // Every failing row by name with what went wrong, one line each (the failure's own
        // message is cut short by QtTest), then the rows by kind in the failure itself.
        QStringList report;
        QMap<QString, QStringList> byKind;
        for (const Row &row : rows) {
            if (!failed.contains(row.name)) continue;
            report << row.name;
            byKind[row.name.section('/', 0, 0)] << row.name.section('/', 1);
            for (const QString &what : failed.value(row.name))
                qWarning("failing row %s: %s", qPrintable(row.name), qPrintable(what));
        }
        for (const QString &what : general) qWarning("failing, no one row: %s", qPrintable(what));
        QStringList kindsFailing;
        for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
            kindsFailing << it.key() + QStringLiteral(" [") + it.value().join(' ') + ']';
        QVERIFY2(report.isEmpty() && general.isEmpty(),
                 qPrintable(QStringLiteral("%1 of %2 rows failed, %3 failures of no one row; "
                                           "rows: %4")
                                .arg(report.size())
                                .arg(rows.size())
                                .arg(general.size())
                                .arg(kindsFailing.join(QStringLiteral("; ")))));
    }

    // A group whose newest entries are 25 fillers a plain member forged on a connection of
    // her own (a second properties element, which the client refuses) and a service that
    // relays anything kept, above B's honest texts X1 to X5: after Sync Data, before the chat
    // is opened, A's client holds X5 as the chat's last message, which its row shows, and
    // none of the fillers.
    void refusedNewestEntriesAfterSyncData() {
        const QString missing = missingPeers();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        ServiceRun run;
        QVERIFY2(run.start(true), qPrintable(run.failure));
        std::unique_ptr<Client> alice = run.client("a", 0, "desktop-1");
        std::unique_ptr<Client> bob = run.client("b", 1, "desktop-1");
        QVERIFY(alice && bob);
        const QString group =
            groupOfThree(*alice, QStringLiteral("Fillers"), {alice.get(), bob.get()});
        QVERIFY(!group.isEmpty());
        const QString room = group + QStringLiteral("@conference.localhost");
        for (int i = 1; i <= 5; ++i) {
            bob->say(QStringLiteral("send %1 rw-x%2 X%2").arg(group).arg(i));
            QVERIFY(!bob->waitFor(QStringLiteral("sent rw-x%1 0 ").arg(i)).isNull());
        }
        LineProcess peer; // C's own connection
        QVERIFY2(startPeer(peer, run.ready, run.ready.accounts[2]), qPrintable(peer.errors()));
        for (int i = 1; i <= 25; ++i) {
            const QString uid = QStringLiteral("rw-f%1").arg(i);
            QString filler = plainText(room, uid, uid, true, QStringLiteral("filler"));
            filler.replace(
                QStringLiteral("</message>"),
                propertiesBlock(kProperties, {{QStringLiteral("message.prop.id"), uid}}) +
                    QStringLiteral("</message>"));
            peer.say(rawCommand(filler));
        }
        // The service keeps the 25 above the texts.
        const QString session = QStringLiteral("u1001_") + group;
        QDeadlineTimer deadline(kWait);
        int kept = 0;
        do {
            const wire::ChatSessionMessageGetResponse page = historyPage(*alice, session);
            kept = 0;
            for (const auto &entry : page.msgs())
                if (QString::fromStdString(entry.content()).contains(QLatin1String("rw-f"))) ++kept;
            if (kept < 25) QTest::qWait(100);
        } while (kept < 25 && !deadline.hasExpired());
        QCOMPARE(kept, 25);
        peer.say(QStringLiteral("{\"quit\": true}"));

        // Sync Data: a client in a fresh folder, the chat not opened.
        std::unique_ptr<Client> afresh = run.client("a-sync", 0, "desktop-7");
        QVERIFY(afresh);
        const QString shown =
            afresh->askUntil(QStringLiteral("history ") + group, QStringLiteral("history ") + group,
                             [](const QString &l) { return l.section(' ', 2, 2) == "rw-x5"; });
        QCOMPARE(shown.section(' ', 2, 2), QStringLiteral("rw-x5"));
        QVERIFY2(!shown.contains(QLatin1String("rw-f")), qPrintable(shown));
    }
};

QTEST_GUILESS_MAIN(TestForgedStanzas)
#include "tst_forgedstanzas.moc"
