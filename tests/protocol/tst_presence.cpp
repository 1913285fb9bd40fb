/*
 * Tests XmppPresenceManager from both sides without a network: stanza text goes in through
 * handleStanza, while a recording push target and a recording stanza writer show what comes out.
 * The push tests wrap a protobuf payload in a presence and compare the recorded calls. The sending
 * tests answer written presences with receipts carrying the same id, and time passes only when a
 * test calls timeoutHandler. AckMessage and isServerOrigin are tested directly. The tests share
 * the namespace base and the fake session installed in initTestCase, which has to run before
 * stanzas can match.
 */
#include <QDomDocument>
#include <QtTest>

#include "protocol/AckMessage.h"
#include "protocol/DeploymentSettings.h"
#include "protocol/PresencePushTarget.h"
#include "protocol/ServerOrigin.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/botChannel.pb.h"
#include "protocol/wire/messageSync.pb.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeSessionServices.h"
#include "xmpp/JxPresence.h"
#include "xmpp/xmpptestutil.h"

#include <functional>
#include <memory>

using namespace Xmpp;

namespace {

// The fixtures spell their namespaces out from this constant, while the code under test gets the
// base through DeploymentSettings. Keeping the two apart lets a wrong path show up as a mismatch.
const char *const kBase = "https://im.presence.test";

// The session manager's side of the pushes, as one line per call.
class PushLog : public PresencePushTarget {
public:
    // Lines stay in call order, so comparing the whole list checks the sequence and also that
    // nothing extra was called.
    QStringList calls;

    void onCleanSessionUnreadPresence(const QString &sessionId) override {
        calls << QStringLiteral("cleanUnread ") + sessionId;
    }
    void onDeleteSessionPresence(const QString &sessionId) override {
        calls << QStringLiteral("deleteSession ") + sessionId;
    }
    void onDeleteSessionMsgsPresence(const QString &sessionId,
                                     const QVector<quint64> &seqNos) override {
        calls << QStringLiteral("deleteMsgs ") + sessionId + QLatin1Char(' ') +
                     numbers(seqNos.toList());
    }
    void addChannleToSubscribe(const QString &channelInnerId) override {
        calls << QStringLiteral("subscribe ") + channelInnerId;
    }
    bool syncChannelInfoWithVersion(quint64 version) override {
        // Base 16 makes an all-ones version easy to recognise: the largest quint64 is logged as
        // ffffffffffffffff.
        calls << QStringLiteral("syncChannels ") + QString::number(version, 16);
        return true;
    }
    void onDeleteAllMessage() override { calls << QStringLiteral("deleteAll"); }
    // An id without the prefix gives a null string, which the "attention, unmapped session" row
    // relies on. mid(5) drops the five characters of "u100_", so "u100_u1_2" becomes "u1_2".
    QString sessionIdToName(const QString &sessionId) const override {
        // The session manager's mapping is not under test: "u100_<peer>" names the peer.
        return sessionId.startsWith(QLatin1String("u100_")) ? sessionId.mid(5) : QString();
    }
    void groupAttentionMsgsSetByPresence(const QString &peer, const QList<quint64> &seqNos,
                                         bool set) override {
        // The bool is formatted as a number, so set is logged as 1 and cancelled as 0.
        calls << QStringLiteral("attention %1 %2 %3").arg(peer, numbers(seqNos)).arg(set);
    }
    void groupTopMsgsConfrimByPresence(const QString &peer, const QList<quint64> &seqNos) override {
        calls << QStringLiteral("topConfirm %1 %2").arg(peer, numbers(seqNos));
    }

    // Keeps the order it is given and never sorts, so a reordering by the manager would be
    // visible. An empty list gives an empty string.
    static QString numbers(const QList<quint64> &list) {
        QStringList out;
        for (quint64 n : list) out << QString::number(n);
        return out.join(QLatin1Char(','));
    }
};

// Base64 is plain ASCII, so the Latin-1 conversion loses nothing, and its alphabet holds no
// character that XML would need escaped.
QString payloadOf(const google::protobuf::MessageLite &message) {
    return QString::fromLatin1(protobuf::base64ByteArrayFrom(&message));
}

// The element exactly as the client hands it to its extensions.
struct Stanza {
    // Held next to the element so that the tree around it lives as long as the element is used.
    // For a temporary Stanza that is until the end of the full expression, which covers the
    // handleStanza calls below.
    QDomDocument doc;
    QDomElement element;
    explicit Stanza(const QString &xml) {
        // The true turns on namespace processing; without it localName() and namespaceURI() would
        // be empty and no extension could match. Malformed XML aborts the run, because it means a
        // broken fixture and not a failed test.
        if (!doc.setContent(xml, true)) qFatal("bad fixture %s", qPrintable(xml));
        element = doc.documentElement();
    }
};

// An empty from leaves the attribute out altogether, which is a different case from an empty
// attribute. The arguments are inserted without escaping, so they must already be valid inside
// XML.
QString pushPresence(const QString &xmlns, const QString &payload,
                     const QString &from = QString()) {
    const QString fromAttr = from.isEmpty() ? QString() : QStringLiteral(" from='%1'").arg(from);
    // The three-argument arg() fills its markers in one pass, so a percent sign inside one value
    // cannot be taken for the marker of another.
    return QStringLiteral("<presence xmlns='jabber:client'%1><x xmlns='%2'>%3</x></presence>")
        .arg(fromAttr, xmlns, payload);
}

QString receipt(const QString &id, const QString &from = QString(), const QString &ns = QString()) {
    const QString fromAttr = from.isEmpty() ? QString() : QStringLiteral(" from='%1'").arg(from);
    // An empty ns means the server-receipts namespace. The call repeats itself once with that
    // value, which is not empty, so the recursion stops there.
    if (ns.isEmpty())
        return receipt(id, from,
                       QLatin1String(kBase) +
                           QStringLiteral("/protocol/xmpp/extend/server-receipts"));
    return QStringLiteral("<message xmlns='jabber:client'%1><received xmlns='%2' id='%3' "
                          "timestamp='1700000000000'/></message>")
        .arg(fromAttr, ns, id);
}

// Plays the connection for the manager: it records each write and can be switched offline to make
// writes fail.
struct Wire {
    bool online = true;
    // Set by the test loop only to stamp sendTicks. The manager does not see it; its own clock is
    // the number of timeoutHandler calls.
    int tick = 0;
    QStringList ids; // every write attempted
    QStringList sent;
    QList<int> sendTicks;
    void attach(XmppPresenceManager &manager) {
        // The lambda captures this object's address, so a Wire must stay in place after attach and
        // live for as long as the manager may write.
        manager.setStanzaWriter([this](const JxStanza &stanza) {
            // Noted before the online check, so a test can learn the id even of a write that
            // fails.
            ids << stanza.id();
            // False reports the write as failed. The "fire and forget offline" row expects this to
            // become a false return from sendPresence and result 1.
            if (!online) return false;
            sent << XmppTest::write(stanza);
            sendTicks << tick;
            return true;
        });
    }
};

// Collects results through a member callback. A test can hang further work on a result through the
// also hook.
class Recorder : public QObject, public XmppCallBack {
public:
    QList<QPair<int, QString>> calls; // result, presence id
    std::function<void()> also;
    void onResult(XmppResult result, JxStanza *stanza) {
        // Copies only the id and keeps no pointer, so nothing here depends on how long the stanza
        // lives. A result without a stanza is recorded with an empty id.
        calls << qMakePair(int(result), stanza ? stanza->id() : QString());
        // Runs after the result has been recorded, so a hook that triggers a nested result keeps
        // the list in order.
        if (also) also();
    }
    QSharedPointer<XmppAbstractResultHandler> handler() {
        return resultCallback(&Recorder::onResult);
    }
};

// Returns a heap object that a test gives up once the manager accepts it. When the parameters are
// refused it stays with the caller, who must delete it. The id is preset so that a test can show
// it gets replaced.
JxPresence *joinPresence() {
    auto *presence = new JxPresence;
    presence->setTo(QStringLiteral("u1_2@conference.im.test/u100"));
    presence->setId(QStringLiteral("chosen-by-caller"));
    return presence;
}

} // namespace

// QtTest runs the private slots in the order of declaration, and a slot ending in _data supplies
// the rows for the test of the same name.
class TestPresence : public QObject {
    Q_OBJECT

    TestSupport::FakeSessionServices m_session{QStringLiteral("u100"), QStringLiteral("im.test")};
    // A pointer, so that the session is installed and removed at the moments the init and cleanup
    // slots choose, not when the test object is built and destroyed.
    std::unique_ptr<TestSupport::ScopedSessionServices> m_useSession;

    QString presenceNs(const char *name) {
        return QLatin1String(kBase) + QStringLiteral("/protocol/xmpp/presence/") +
               QLatin1String(name);
    }
    // The channel pushes arrive inside a presence but carry a namespace from the iq path, so they
    // need their own helper.
    QString iqNs(const char *name) {
        return QLatin1String(kBase) + QStringLiteral("/protocol/xmpp/iq/") + QLatin1String(name);
    }

private slots:
    void initTestCase() {
        DeploymentSettings::setNamespaceBase(QLatin1String(kBase));
        m_useSession = std::make_unique<TestSupport::ScopedSessionServices>(&m_session);
    }
    void cleanupTestCase() {
        // Undone in the reverse order of initTestCase: the session goes first, then the namespace
        // base.
        m_useSession.reset();
        DeploymentSettings::reset();
    }

    // One row per push namespace: what reaches the session manager. No presence is ever
    // claimed, so every one also reaches the later extensions.
    void pushes_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QStringList>("calls");

        wire::ChatSessionCleanUnreadPresence clean;
        clean.set_sessionid("u100_u5");
        QTest::newRow("clean unread")
            << pushPresence(presenceNs("session#cleanunread"), payloadOf(clean))
            << QStringList{"cleanUnread u100_u5"};
        // The session id goes on as it came, without a lookup through sessionIdToName. The
        // attention rows differ: there an id without a name drops the push.
        wire::ChatSessionCleanUnreadPresence unmapped;
        unmapped.set_sessionid("nonsense");
        QTest::newRow("clean unread, unmapped id still passed on")
            << pushPresence(presenceNs("session#cleanunread"), payloadOf(unmapped))
            << QStringList{"cleanUnread nonsense"};
        // This namespace is shorter than the real one and the next row's is longer, so a prefix
        // comparison in either direction would fail one of the two.
        QTest::newRow("exact match: no '#' suffix")
            << pushPresence(presenceNs("session"), payloadOf(clean)) << QStringList{};
        QTest::newRow("exact match: other operation")
            << pushPresence(presenceNs("session#cleanunread2"), payloadOf(clean)) << QStringList{};

        wire::ChatSessionDeletePresence del;
        del.set_sessionid("u100_u1_2");
        QTest::newRow("delete session")
            << pushPresence(presenceNs("session#delete"), payloadOf(del))
            << QStringList{"deleteSession u100_u1_2"};
        // Here the text itself is bad. refusedPayloads covers the other case, correct base64
        // around damaged protobuf bytes.
        QTest::newRow("undecodable payload: refused")
            << pushPresence(presenceNs("session#delete"), QStringLiteral("!!not base64!!"))
            << QStringList{};

        wire::ChatMessageDeletePresence msgs;
        msgs.set_sessionid("u100_u5");
        msgs.add_seqnos(7);
        // 2^32 + 3 is 4294967299; cut to 32 bits it would show up as 3. The sequence 7,
        // 4294967299, 2 is sorted neither way, so sorting would be noticed too.
        msgs.add_seqnos((quint64(1) << 32) + 3);
        msgs.add_seqnos(2);
        QTest::newRow("delete messages, 64-bit numbers in order")
            << pushPresence(presenceNs("singlechatmessage#delete"), payloadOf(msgs))
            << QStringList{"deleteMsgs u100_u5 7,4294967299,2"};
        // With no numbers the call must not happen at all. A call with an empty list would still
        // leave a "deleteMsgs u100_u5 " line in the log and fail the row.
        wire::ChatMessageDeletePresence none;
        none.set_sessionid("u100_u5");
        QTest::newRow("delete messages, no numbers")
            << pushPresence(presenceNs("singlechatmessage#delete"), payloadOf(none))
            << QStringList{};

        wire::ChannelUnSubscribePrecense channel;
        channel.set_subscriber("u100");
        // This 3 is not what reaches syncChannelInfoWithVersion: the rows expect the all-ones
        // version whatever the payload says.
        channel.set_subscriber_channels_versioncode(3);
        channel.set_channel_inner_id("c42");
        QTest::newRow("channel subscribed")
            << pushPresence(iqNs("subscribechannel"), payloadOf(channel))
            << QStringList{"subscribe c42", "syncChannels ffffffffffffffff"};
        // Setting a field to an empty string still counts as setting it, so the message decodes.
        // Only the subscribe call is left out; the sync still follows.
        channel.set_channel_inner_id("");
        QTest::newRow("channel subscribed, empty id still syncs")
            << pushPresence(iqNs("subscribechannel"), payloadOf(channel))
            << QStringList{"syncChannels ffffffffffffffff"};
        // The sync is expected although the payload is just a word, so nothing in it is needed.
        // That is why refusedPayloads has no entry for this namespace.
        QTest::newRow("channel unsubscribed")
            << pushPresence(iqNs("unsubscribechannel"), QStringLiteral("anything"))
            << QStringList{"syncChannels ffffffffffffffff"};
        QTest::newRow("channel path is an iq path")
            << pushPresence(presenceNs("subscribechannel"), payloadOf(channel)) << QStringList{};

        // The name in the payload has to equal the session's user, u100. An empty name does not
        // mean everybody: it deletes nothing, like a foreign one.
        wire::CleanAllMessageForUserPresenece all;
        all.set_username("u100");
        QTest::newRow("clean all, own name")
            << pushPresence(presenceNs("cleanmessage#cleanallmessageforuser"), payloadOf(all))
            << QStringList{"deleteAll"};
        all.set_username("u101");
        QTest::newRow("clean all, another name")
            << pushPresence(presenceNs("cleanmessage#cleanallmessageforuser"), payloadOf(all))
            << QStringList{};
        all.set_username("");
        QTest::newRow("clean all, empty name")
            << pushPresence(presenceNs("cleanmessage#cleanallmessageforuser"), payloadOf(all))
            << QStringList{};

        wire::AttentionMessageManagementPresence attention;
        attention.set_sessionid("u100_u1_2");
        attention.add_seqnos(5);
        attention.add_seqnos(quint64(1) << 40);
        // The payload says cancel and the target is told set, so the flag is inverted on the way:
        // cancel true is logged as 0, cancel false as 1.
        attention.set_cancel(true);
        QTest::newRow("attention cancelled")
            << pushPresence(presenceNs("attentionmessagemanagement"), payloadOf(attention))
            << QStringList{"attention u1_2 5,1099511627776 0"};
        attention.set_cancel(false);
        QTest::newRow("attention set")
            << pushPresence(presenceNs("attentionmessagemanagement"), payloadOf(attention))
            << QStringList{"attention u1_2 5,1099511627776 1"};
        attention.set_sessionid("unmapped");
        QTest::newRow("attention, unmapped session")
            << pushPresence(presenceNs("attentionmessagemanagement"), payloadOf(attention))
            << QStringList{};

        wire::GroupTopMessageConfirmPresence top;
        top.set_sessionid("u100_u1_2");
        top.add_seqnos(11);
        QTest::newRow("pinned confirmed")
            << pushPresence(presenceNs("sessiongrouptopmessageconfirm"), payloadOf(top))
            << QStringList{"topConfirm u1_2 11"};

        // The push is the "x" of its namespace, wherever it stands; two pushes are none.
        QTest::newRow("the push behind the room's x")
            << QStringLiteral("<presence xmlns='jabber:client'><x "
                              "xmlns='http://jabber.org/protocol/muc#user'/><x xmlns='%1'>%2</x>"
                              "</presence>")
                   .arg(presenceNs("session#delete"), payloadOf(del))
            << QStringList{"deleteSession u100_u1_2"};
        // Both x elements take the same namespace and payload, so even an exact duplicate is
        // dropped and not carried out once.
        QTest::newRow("two pushes")
            << QStringLiteral("<presence xmlns='jabber:client'><x xmlns='%1'>%2</x>"
                              "<x xmlns='%1'>%2</x></presence>")
                   .arg(presenceNs("session#delete"), payloadOf(del))
            << QStringList{};
        QTest::newRow("no x") << QStringLiteral("<presence xmlns='jabber:client'/>")
                              << QStringList{};

        // Only the service speaks for the service.
        QTest::newRow("from the domain")
            << pushPresence(presenceNs("session#delete"), payloadOf(del), "im.test")
            << QStringList{"deleteSession u100_u1_2"};
        QTest::newRow("from the own bare jid")
            << pushPresence(presenceNs("session#delete"), payloadOf(del), "u100@im.test")
            << QStringList{"deleteSession u100_u1_2"};
        QTest::newRow("from a contact")
            << pushPresence(presenceNs("session#delete"), payloadOf(del), "u5@im.test/desk")
            << QStringList{};
        QTest::newRow("from a room occupant")
            << pushPresence(presenceNs("session#delete"), payloadOf(del),
                            "u1_2@conference.im.test/u5")
            << QStringList{};
        QTest::newRow("from another own device")
            << pushPresence(presenceNs("session#delete"), payloadOf(del), "u100@im.test/phone")
            << QStringList{};
    }
    void pushes() {
        QFETCH(QString, xml);
        QFETCH(QStringList, calls);
        XmppPresenceManager manager;
        PushLog log;
        manager.setPushTarget(&log);
        Stanza stanza(xml);
        // False means the stanza was not claimed. It is expected for pushes that were carried out
        // just as for those that were ignored.
        QVERIFY(!manager.handleStanza(stanza.element));
        QCOMPARE(log.calls, calls);
        // Pausing freezes countdowns only: the same push is handled while paused.
        log.calls.clear();
        manager.pause();
        QVERIFY(!manager.handleStanza(stanza.element));
        QCOMPARE(log.calls, calls);
    }

    // A push whose payload does not decode whole changes nothing, whatever it managed to
    // read before the damage, and says so once: namespace and length, never the content.
    // Every namespace whose payload is read, each damaged three ways.
    void refusedPayloads_data() {
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QByteArray>("bytes");

        wire::ChatSessionCleanUnreadPresence clean;
        clean.set_sessionid("u100_u5");
        wire::ChatSessionDeletePresence del;
        del.set_sessionid("u100_u5");
        wire::ChatMessageDeletePresence msgs;
        msgs.set_sessionid("u100_u5");
        msgs.add_seqnos(7);
        wire::ChannelUnSubscribePrecense channel;
        channel.set_subscriber("u100");
        channel.set_subscriber_channels_versioncode(3);
        channel.set_channel_inner_id("c42");
        wire::CleanAllMessageForUserPresenece all;
        all.set_username("u100");
        wire::AttentionMessageManagementPresence attention;
        attention.set_sessionid("u100_u1_2");
        attention.add_seqnos(5);
        attention.set_cancel(false);
        wire::GroupTopMessageConfirmPresence top;
        top.set_sessionid("u100_u1_2");
        top.add_seqnos(11);

        // The pointers refer to the messages above and are used only while the rows are being
        // built, before this function returns.
        struct Push {
            QString ns;
            const google::protobuf::MessageLite *message;
            // The same message without one of its required fields.
            std::function<QByteArray()> lacking;
        };
        // Where lacking returns no bytes, the empty payload itself stands for the message without
        // its required field. The other entries build the message again and leave one field unset.
        const Push pushes[] = {
            {presenceNs("session#cleanunread"), &clean, [] { return QByteArray(); }},
            {presenceNs("session#delete"), &del, [] { return QByteArray(); }},
            {presenceNs("singlechatmessage#delete"), &msgs,
             [] {
                 // The number is present but the session id is not, so there is something to read
                 // before the message proves incomplete.
                 wire::ChatMessageDeletePresence m;
                 m.add_seqnos(7);
                 return protobuf::byteArrayFrom(&m);
             }},
            {iqNs("subscribechannel"), &channel,
             [] {
                 // Leaves out the version code, although the sync does not use its value: a
                 // required field has to be there even so.
                 wire::ChannelUnSubscribePrecense m;
                 m.set_subscriber("u100");
                 m.set_channel_inner_id("c42");
                 return protobuf::byteArrayFrom(&m);
             }},
            {presenceNs("cleanmessage#cleanallmessageforuser"), &all, [] { return QByteArray(); }},
            {presenceNs("attentionmessagemanagement"), &attention,
             [] {
                 // Leaves out cancel. Reading the missing flag as its default, false, would set
                 // the attention mark where nothing was asked for.
                 wire::AttentionMessageManagementPresence m;
                 m.set_sessionid("u100_u1_2");
                 m.add_seqnos(5);
                 return protobuf::byteArrayFrom(&m);
             }},
            {presenceNs("sessiongrouptopmessageconfirm"), &top,
             [] {
                 wire::GroupTopMessageConfirmPresence m;
                 m.add_seqnos(11);
                 return protobuf::byteArrayFrom(&m);
             }},
        };
        for (const Push &push : pushes) {
            const QByteArray whole = protobuf::byteArrayFrom(push.message);
            // Takes the piece after the last slash, for example "session#delete", to keep the row
            // names short and distinct.
            const QString name = push.ns.section(QLatin1Char('/'), -1);
            // Losing the last byte damages the field written last, so in a message with several
            // fields the earlier ones are still readable.
            QTest::newRow(qPrintable(name + QStringLiteral(": truncated")))
                << push.ns << whole.left(whole.size() - 1);
            // The top bit of 0xFF says that another varint byte follows, so four of them after a
            // complete message form a tag that never ends.
            QTest::newRow(qPrintable(name + QStringLiteral(": trailing garbage")))
                << push.ns << whole + QByteArray(4, char(0xFF));
            QTest::newRow(qPrintable(name + QStringLiteral(": required field missing")))
                << push.ns << push.lacking();
        }
    }
    void refusedPayloads() {
        QFETCH(QString, ns);
        QFETCH(QByteArray, bytes);
        TestSupport::TempWorkingDir dir;
        TestSupport::LogCapture log;
        XmppPresenceManager manager;
        PushLog pushes;
        manager.setPushTarget(&pushes);
        const QByteArray text = bytes.toBase64();
        Stanza stanza(pushPresence(ns, QString::fromLatin1(text)));
        QVERIFY(!manager.handleStanza(stanza.element));
        QCOMPARE(pushes.calls, QStringList());
        // The length in the log line is that of the base64 text and not of the decoded bytes: 8
        // bytes are reported as 12, an empty payload as 0.
        const QString line =
            QStringLiteral("push %1 refused: its payload of %2 bytes").arg(ns).arg(text.size());
        // Counting instead of searching also catches a refusal that is logged twice.
        QCOMPARE(log.text().count(line), 1);
    }

    // Who speaks for the service.
    void serverOrigin_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("server");
        QTest::newRow("no from") << "im.test"
                                 << "" << true;
        QTest::newRow("domain") << "im.test"
                                << "im.test" << true;
        QTest::newRow("domain, capitals") << "im.test"
                                          << "IM.Test" << true;
        QTest::newRow("receipt component") << "im.test"
                                           << "serverreceipts.im.test" << true;
        QTest::newRow("own bare jid") << "im.test"
                                      << "u100@im.test" << true;
        QTest::newRow("own other resource") << "im.test"
                                            << "u100@im.test/phone" << false;
        QTest::newRow("contact") << "im.test"
                                 << "u5@im.test" << false;
        QTest::newRow("user of a component") << "im.test"
                                             << "u5@conference.im.test" << false;
        // Ends in the text "im.test" but without a dot before it, so a plain endsWith check would
        // wrongly accept it. The next row has the domain at the front instead.
        QTest::newRow("look-alike") << "im.test"
                                    << "evilim.test" << false;
        QTest::newRow("other server") << "im.test"
                                      << "im.test.evil" << false;
        QTest::newRow("domain unknown, no from") << ""
                                                 << "" << true;
        // Without a known domain there is nothing to compare with, so only a stanza without a from
        // still counts as the server's.
        QTest::newRow("domain unknown, a jid") << ""
                                               << "im.test" << false;
    }
    void serverOrigin() {
        QFETCH(QString, domain);
        QFETCH(QString, from);
        QFETCH(bool, server);
        TestSupport::FakeSessionServices session(QStringLiteral("u100"), domain);
        // Replaces the shared session until the end of this row. ackMessage runs later and expects
        // im.test again, so the scope has to hand the earlier session back.
        TestSupport::ScopedSessionServices use(&session);
        QCOMPARE(isServerOrigin(from), server);
    }

    // A tracked presence always goes out under a new id, and its receipt ends it once.
    void receiptCompletesOnce() {
        XmppPresenceManager manager;
        Wire wire;
        wire.attach(manager);
        Recorder rec;
        JxPresence *presence = joinPresence();
        QVERIFY(manager.sendPresence(presence, rec.handler(), 10, 6));
        const QString id = presence->id();
        QVERIFY(id != QLatin1String("chosen-by-caller"));
        // The length of a UUID in text form without braces: 32 hex digits and 4 hyphens.
        QCOMPARE(id.size(), 36);
        QVERIFY(wire.sent.first().contains(QStringLiteral("id=\"%1\"").arg(id)));

        // Starts from the same preset id as the first, so two different ids show that a new one is
        // made for each send.
        JxPresence *second = joinPresence();
        QVERIFY(manager.sendPresence(second, XmppCallBack::noCallback(), 10, 6));
        QVERIFY(second->id() != id);

        // These two must come before the valid receipt, while the task is still waiting: one has
        // the replaced id, the other the right id from a contact. Neither may be claimed or end
        // the task.
        QVERIFY(!manager.handleStanza(Stanza(receipt(QStringLiteral("chosen-by-caller"))).element));
        QVERIFY(!manager.handleStanza(Stanza(receipt(id, QStringLiteral("u5@im.test"))).element));
        QVERIFY(rec.calls.isEmpty());
        // True means the receipt was claimed and goes no further. It is the only kind of stanza
        // the manager claims in this test.
        QVERIFY(manager.handleStanza(Stanza(receipt(id, QStringLiteral("im.test"))).element));
        QCOMPARE(rec.calls.size(), 1);
        QCOMPARE(rec.calls[0], qMakePair(int(XmppResultSuccess), id));
        QVERIFY(!manager.hasTask(id));
        // The same receipt again belongs to somebody else now (the message manager).
        QVERIFY(!manager.handleStanza(Stanza(receipt(id)).element));
        QCOMPARE(rec.calls.size(), 1);
        // A message without "received" is never a receipt.
        QVERIFY(!manager.handleStanza(
            Stanza(QStringLiteral("<message xmlns='jabber:client'><body>hi</body></message>"))
                .element));
    }

    // The waits and tries of the IQ engine, tick by tick: when the presence is written
    // and what the handler gets when.
    void schedule_data() {
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("tries");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("receiptTick"); // -1: none
        QTest::addColumn<bool>("returned");
        QTest::addColumn<QList<int>>("sendTicks");
        // The number of an XmppResult. In these rows 0 is a receipt or an untracked presence that
        // was written, 1 a failed write, and 2 no receipt after the last try.
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("resultTick");
        // Six writes, ten ticks apart, at 0 to 50. The last one gets its full wait as well, so the
        // failure comes at 10 * 6 = 60 and not at 50.
        QTest::newRow("join: 10s x6 unanswered")
            << 10 << 6 << true << -1 << true << QList<int>{0, 10, 20, 30, 40, 50} << 2 << 60;
        // The receipt at 15 answers the write at 10, so the resend due at 20 must not appear.
        QTest::newRow("receipt after a resend")
            << 10 << 6 << true << 15 << true << QList<int>{0, 10} << 0 << 15;
        QTest::newRow("1s x3") << 1 << 3 << true << -1 << true << QList<int>{0, 1, 2} << 2 << 3;
        // With no wait and no tries there is nothing to track: the result comes before
        // sendPresence returns, hence tick 0.
        QTest::newRow("fire and forget") << 0 << 0 << true << -1 << true << QList<int>{0} << 0 << 0;
        QTest::newRow("fire and forget offline")
            << 0 << 0 << false << -1 << false << QList<int>{} << 1 << 0;
    }
    void schedule() {
        QFETCH(int, wait);
        QFETCH(int, tries);
        QFETCH(bool, online);
        QFETCH(int, receiptTick);
        QFETCH(bool, returned);
        QFETCH(QList<int>, sendTicks);
        QFETCH(int, result);
        QFETCH(int, resultTick);
        XmppPresenceManager manager;
        Wire wire;
        wire.attach(manager);
        wire.online = online;
        Recorder rec;
        QList<int> resultTicks;
        JxPresence *presence = joinPresence();
        QCOMPARE(manager.sendPresence(presence, rec.handler(), quint16(wait), quint16(tries)),
                 returned);
        // A result given during the send itself would be missed by the loop, which starts at tick
        // 1, so it is noted here.
        if (rec.calls.size() == 1) resultTicks << 0;
        // Taken from the writer and not from presence, because the send may already have completed
        // and the pointer is not touched again.
        const QString id = wire.ids.value(0);
        // Runs past tick 60, the latest expected result, so that a late resend or a second result
        // would still be seen.
        for (int t = 1; t <= 80; ++t) {
            wire.tick = t;
            const int before = rec.calls.size();
            // Delivered before the clock moves on in the same tick, so a receipt is handled ahead
            // of that tick's timeout.
            if (t == receiptTick) QVERIFY(manager.handleStanza(Stanza(receipt(id)).element));
            manager.timeoutHandler();
            if (rec.calls.size() > before) resultTicks << t;
        }
        QCOMPARE(wire.sendTicks, sendTicks);
        QCOMPARE(rec.calls.size(), 1);
        QCOMPARE(rec.calls[0].first, result);
        QCOMPARE(resultTicks, QList<int>{resultTick});
        QCOMPARE(manager.taskCount(), 0);
        // A resend repeats the first write exactly, id included, so one receipt can answer
        // whichever copy arrived. Offline the list is empty and the loop body does not run.
        for (const QString &xml : qAsConst(wire.sent)) QCOMPARE(xml, wire.sent.first());
    }

    void refusesWaitZeroWithTries() {
        TestSupport::TempWorkingDir dir;
        TestSupport::LogCapture log;
        XmppPresenceManager manager;
        Wire wire;
        wire.attach(manager);
        JxPresence *presence = joinPresence();
        // Tries without a wait would have no time between them, so 0 with 3 is refused before
        // anything is written. 0 with 0 is accepted as an untracked send.
        QVERIFY(!manager.sendPresence(presence, XmppCallBack::noCallback(), 0, 3));
        QVERIFY(wire.sent.isEmpty());
        QCOMPARE(manager.taskCount(), 0);
        QVERIFY(log.contains(QStringLiteral("presence send timeout and retries params invalid.")));
        delete presence; // still the caller's
    }

    // A receipt delivered inside the write runs the handler there; a handler that sends
    // again must not wait for the manager's lock.
    void receiptInsideWrite() {
        XmppPresenceManager manager;
        Recorder rec;
        int sent = 0;
        manager.setStanzaWriter([&](const JxStanza &stanza) {
            ++sent;
            Stanza answer(receipt(stanza.id()));
            // The receipt arrives before the writer has returned, so the task must already be
            // registered when the write begins, or the id would match nothing.
            manager.handleStanza(answer.element);
            return true;
        });
        rec.also = [&] {
            // The three sends nest: the first write's receipt runs the handler, which sends the
            // second, and that one leads to the third. At sent == 3 the hook stops. A failing
            // QVERIFY leaves only the lambda, but the failure is still recorded.
            if (sent < 3) QVERIFY(manager.sendPresence(joinPresence(), rec.handler(), 10, 6));
        };
        // Returns true although its own task and the two nested ones have ended by then, so the
        // manager has to cope with a task that is gone when the write comes back.
        QVERIFY(manager.sendPresence(joinPresence(), rec.handler(), 10, 6));
        QCOMPARE(sent, 3);
        QCOMPARE(rec.calls.size(), 3);
        QCOMPARE(manager.taskCount(), 0);
    }

    // The server receipt as the client writes it and reads it.
    void ackMessage() {
        AckMessage ack;
        ack.setAckId(QStringLiteral("m-1"));
        QDomDocument a, b;
        // The same object is written twice. Each text gets its own id while ack.id() stays empty,
        // so the id is made during writing and not stored in the message.
        QVERIFY(a.setContent(XmppTest::write(ack), true));
        QVERIFY(b.setContent(XmppTest::write(ack), true));
        const QDomElement first = a.documentElement();
        QVERIFY(first.attribute(QStringLiteral("id")) !=
                b.documentElement().attribute(QStringLiteral("id")));
        QVERIFY(ack.id().isEmpty());
        // The address is "serverreceipts." followed by the domain of the current session.
        QCOMPARE(first.attribute(QStringLiteral("to")), QStringLiteral("serverreceipts.im.test"));
        QVERIFY(!first.hasAttribute(QStringLiteral("type")));
        QVERIFY(!first.hasAttribute(QStringLiteral("from")));
        const QDomElement received = first.firstChildElement();
        QCOMPARE(received.localName(), QStringLiteral("received"));
        QCOMPARE(received.namespaceURI(),
                 QLatin1String(kBase) + QStringLiteral("/protocol/xmpp/extend/server-receipts"));
        QCOMPARE(received.attribute(QStringLiteral("id")), QStringLiteral("m-1"));
        QVERIFY(received.nextSiblingElement().isNull());

        // With an empty domain the to attribute is left out, so that no half address like
        // "serverreceipts." is written.
        TestSupport::FakeSessionServices noDomain(QStringLiteral("u100"), QString());
        TestSupport::ScopedSessionServices use(&noDomain);
        AckMessage empty;
        QDomDocument c;
        QVERIFY(c.setContent(XmppTest::write(empty), true));
        QVERIFY(!c.documentElement().hasAttribute(QStringLiteral("to")));
        // The received element keeps its id attribute even when no ack id was ever set.
        QVERIFY(c.documentElement().firstChildElement().hasAttribute(QStringLiteral("id")));

        // Only a "received" of the server-receipts namespace, wherever it stands, and only
        // one: a peer's of another namespace is no receipt, two are refused.
        const QString ns =
            QLatin1String(kBase) + QStringLiteral("/protocol/xmpp/extend/server-receipts");
        const QString other = QStringLiteral("<received xmlns='urn:xmpp:receipts' id='o-1'/>");
        const QString own = QStringLiteral("<received xmlns='%1' id='p-9' type='ack' "
                                           "timestamp='1700000000123'/>")
                                .arg(ns);
        // The leading x makes sure that received is never the first child, so looking only there
        // would find nothing.
        const auto message = [](const QString &children) -> QString {
            return QStringLiteral("<message xmlns='jabber:client' from='im.test' id='s1'><x/>") +
                   children + QStringLiteral("</message>");
        };
        // The foreign element stands first, so picking by local name alone would yield o-1 instead
        // of p-9.
        Stanza in(message(other + own));
        QVERIFY(AckMessage::isAckMessage(in.element));
        AckMessage parsed;
        parsed.parse(in.element);
        QCOMPARE(parsed.ackId(), QStringLiteral("p-9"));
        QCOMPARE(parsed.timestamp(), QStringLiteral("1700000000123"));
        QCOMPARE(parsed.from(), QStringLiteral("im.test"));
        QVERIFY(parsed.refusal().isEmpty());
        QVERIFY(!AckMessage::isAckMessage(Stanza(message(other)).element));
        QVERIFY(!AckMessage::isAckMessage(
            Stanza(message(QStringLiteral("<received xmlns='urn:whatever' id='p-9'/>"))).element));
        Stanza twice(message(own + QStringLiteral("<received xmlns='%1' id='p-8'/>").arg(ns)));
        // Two elements still count as an ack message here; it is parse that refuses them. The ack
        // id then stays empty, so neither p-9 nor p-8 can be taken as confirmed.
        QVERIFY(AckMessage::isAckMessage(twice.element));
        AckMessage refused;
        refused.parse(twice.element);
        QCOMPARE(refused.refusal(), QStringLiteral("two received elements"));
        QVERIFY(refused.ackId().isEmpty());
        // The word appears only as text inside the body, and text is not an element.
        QVERIFY(!AckMessage::isAckMessage(
            Stanza(QStringLiteral("<message><body>received</body></message>")).element));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPresence)
#include "tst_presence.moc"
