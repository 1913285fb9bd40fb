// Every case of the shared stanza corpus (tests/servers/fixtures/stanza_readings.json) on every
// road a received message takes: live, kept while away (the offline store's delay), the
// sign-in's pull of missing history, a page of older history, and for a group the session
// list's pinned message, a page of pinned entries and a page of attention messages, each with
// the group letting its plain members mark messages and not. Every road gives a case the same
// verdict and the same stored state: a stanza the corpus refuses, a receipt, an error or a
// control is no message on any road; a message any history road keeps the others keep alike,
// with the same text, sender and attention mark, the mark of a plain member standing only
// while the group lets members mark; a page pins a message exactly when the live road's
// message concerns the user, and lists it as an attention message exactly when its mark
// stands. Beside the corpus: forms it cannot hold (a uid other than the stanza's id), and a
// copy under the uid of a destroyed message.

#include "BundledSession.h"

#include "protocol/DeploymentSettings.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/login/XmppManager.h"
#include "session/message/ChatMessage.h"
#include "session/message/Message.h"
#include "session/message/StanzaReadings.h"
#include "session/message/XmppMessageManager.h"
#include "session/peer/Group.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/traffic/ManagerSessionTraffic.h"
#include "support/ChatMessageFields.h"
#include "support/SessionFixture.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <functional>
#include <map>

using namespace Xmpp;
using namespace TestSupport;

namespace {

constexpr int kWaitMs = 20000; // a bound for waiting only
const QString kGroup = QStringLiteral("u1_1");
const QString kContact = QStringLiteral("u2");
constexpr quint64 kTime = 1700000000000;

// One case as every road takes it: its own uids, so that all cases share one account.
struct Case {
    QString name;
    bool group = false;
    QString stanza;
    QJsonObject reading;
    QString uid;         // the stanza's id, which is its uid
    QString propertyUid; // the uid its properties give instead, where it is another
    QString chat() const { return group ? kGroup : kContact; }
    // What no road may take as a message: refused whole, dropped, a receipt, an error, a
    // control.
    bool noMessage() const {
        const QString kind = reading.value("kind").toString();
        return reading.value("refused").toBool() || reading.contains(QLatin1String("dropped")) ||
               (kind != QLatin1String("text") && kind != QLatin1String("media"));
    }
};

QString stanzaIdOf(const QString &xml) {
    QDomDocument doc;
    if (!doc.setContent(xml, true)) return QString();
    return doc.documentElement().attribute(QStringLiteral("id"));
}

// A form of a corpus case under a stanza id of its own, `uid` of that id standing in its
// properties: refused on every road.
Case withUid(const Case &from, const QString &name, const QString &id, const QString &uid) {
    Case c = from;
    c.name = name;
    c.stanza.replace(from.uid, id);
    c.stanza.replace(QStringLiteral(">%1</value>").arg(id), QStringLiteral(">%1</value>").arg(uid));
    c.uid = id;
    c.propertyUid = uid;
    c.reading = QJsonObject{{"refused", true}};
    return c;
}

QList<Case> cases() {
    QList<Case> out;
    int n = 0;
    for (const MessageTest::StanzaReading &r : MessageTest::stanzaReadings(kSessionDomain)) {
        Case c;
        c.name = r.name;
        c.group = r.road == QLatin1String("groupchat");
        // Each case its own message and its own other message.
        const QString uid = QStringLiteral("c%1").arg(++n);
        c.stanza = QString(r.stanza)
                       .replace(QLatin1String("m-read"), uid)
                       .replace(QLatin1String("m-other"), QStringLiteral("o%1").arg(n));
        c.reading = r.reading;
        c.uid = stanzaIdOf(c.stanza);
        out << c;
    }
    // A uid that is not the stanza's id, under which the service never files the entry.
    for (const Case &base : QList<Case>(out)) {
        if (base.name != QLatin1String("a plain text") &&
            base.name != QLatin1String("a group text with an attention mark"))
            continue;
        QString id = QStringLiteral("f%1").arg(++n);
        out << withUid(base, base.name + QStringLiteral(", its uid in upper case"), id,
                       id.toUpper());
        id = QStringLiteral("f%1").arg(++n);
        out << withUid(base, base.name + QStringLiteral(", its uid in braces"), id,
                       QLatin1Char('{') + id + QLatin1Char('}'));
        id = QStringLiteral("f%1").arg(++n);
        out << withUid(base, base.name + QStringLiteral(", another uid"), id,
                       id + QLatin1Char('x'));
        // The same forms in its stanza's id too: what another client may write, and kept as
        // it is on every road.
        for (const QString &same :
             {QStringLiteral("F%1-ABC").arg(++n), QStringLiteral("{f%1}").arg(++n)}) {
            Case c = base;
            c.name = base.name + QStringLiteral(", its uid ") + same;
            c.stanza.replace(base.uid, same);
            c.uid = same;
            out << c;
        }
    }
    return out;
}

// The live rule of the pinned bar: a received group message that is marked for attention,
// mentions the own account or quotes an own message.
bool concernsTheUser(const Message &m) {
    if (m.chatType() != Message::GroupChat || m.dir() != Message::Recv) return false;
    if (m.attention() || m.AT()) return true;
    return m.getReplyState() && m.attachment().getReplyMsgSrc().section('@', 0, 0) == "u1";
}

// What one road left of a case.
struct Outcome {
    bool taken = false;     // in its chat's history (a page: stored at all)
    bool attention = false; // the stored message's mark
    bool concerns = false;  // the stored message concerns the user
    bool pinned = false;    // on the group's pinned bar
    bool listed = false;    // on the attention page, and in the group's attention chain
    QString content, src;
};
using Outcomes = QHash<QString, Outcome>; // by case name

QString pagesBase64(const google::protobuf::MessageLite &m) {
    return QString::fromLatin1(QByteArray::fromStdString(m.SerializeAsString()).toBase64());
}

void addEntry(google::protobuf::RepeatedPtrField<wire::IMMessage> *msgs, const Case &c, int seq,
              bool top = false) {
    wire::IMMessage *m = msgs->Add();
    m->set_id(c.uid.toStdString());
    m->set_seqno(quint64(seq));
    m->set_timestamp(kTime + quint64(seq));
    m->set_content(c.stanza.toStdString());
    m->set_status(wire::Received);
    m->set_security(false);
    if (top) m->set_istop(true);
}

// A text of the group from `member`, as the service numbered and timed it.
QString groupText(const QString &uid, const QString &member, int seq) {
    return TestSupport::stanza(
        QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=group;id=%1;"
                       "security=plain;destroy=never_burn;with=u1_1@conference.im.test;"
                       "seqNo=%2;timestamp=%3")
            .arg(uid)
            .arg(seq)
            .arg(kTime + quint64(seq)),
        QStringLiteral("words of ") + member,
        QStringLiteral("type='groupchat' id='%1' from='u1_1@conference.im.test/%2' "
                       "to='u1@im.test'")
            .arg(uid, member));
}

// The account u1 (contact u2, group u1_1 of u1, u2 and u3; BundledSession), its group letting
// plain members mark or not.
struct Account : TrafficTest::BundledSession {
    ManagerSessionTraffic traffic;
    SessionTraffic *previousTraffic = setSessionTraffic(&traffic);

    explicit Account(bool membersMark) {
        for (const char *p : {"u2", "u1", "u1_1"}) giveBundle(QString::fromLatin1(p));
        peerData()->group(kGroup)->setMemberSendTopMessage(membersMark);
        GroupTopManager::shareInstance()->reset();
    }
    ~Account() {
        GroupTopManager::shareInstance()->reset();
        setSessionTraffic(previousTraffic);
    }
    XmppMessageManager *messages() { return fx.manager->messageManager(); }

    // The stanza as the stream hands it over; a text after all of them tells they were handled.
    void live(const QList<Case> &all, bool offline) {
        for (const Case &c : all) {
            QString xml = c.stanza;
            if (offline && !xml.contains(QLatin1String("urn:xmpp:delay")))
                xml.insert(xml.lastIndexOf(QLatin1String("</message>")),
                           QStringLiteral("<delay xmlns='urn:xmpp:delay' from='im.test' "
                                          "stamp='2023-11-14T22:13:20Z'/>"));
            QDomDocument doc;
            QVERIFY2(doc.setContent(xml, true), qPrintable(c.name));
            (void)messages()->handleStanza(doc.documentElement());
        }
        QDomDocument end;
        end.setContent(TestSupport::stanza("type=message.prop.type.chat;im.msgtype=text;"
                                           "chattype=single;id=end;security=plain;"
                                           "with=u1@im.test",
                                           "end", "type='chat' id='end' from='u2@im.test/pc'"),
                       true);
        (void)messages()->handleStanza(end.documentElement());
        QTRY_VERIFY_WITH_TIMEOUT(messageData()->messageIn(kContact, QStringLiteral("end")),
                                 kWaitMs);
    }
    // One answer of a pull per chat, of `type` 1 (missing messages) or 2 (older history).
    void pulled(const QList<Case> &all, int type) {
        for (const QString &chat : {kContact, kGroup}) {
            wire::ChatSessionMessageGetResponse answer;
            answer.mutable_result()->set_return_code(0);
            answer.mutable_result()->set_description("");
            int seq = 0;
            for (const Case &c : all)
                if (c.chat() == chat) addEntry(answer.mutable_msgs(), c, ++seq);
            bool handled = false;
            messages()->handleProtoString(pagesBase64(answer), type, chat,
                                          [&handled] { handled = true; });
            QTRY_VERIFY_WITH_TIMEOUT(handled, kWaitMs);
        }
    }
    // The session list naming each group case as the group's pinned message, one answer
    // each; the bar holds what it pinned.
    void listed(const QList<Case> &all, Outcomes &out) {
        for (const Case &c : all) {
            if (!c.group) continue;
            GroupTopManager::shareInstance()->reset();
            QVERIFY(m().fetchSessions());
            SentStanza request;
            for (const SentStanza &s : fx.iqs())
                if (s.element == QLatin1String("changedmessagesync")) request = s;
            wire::ChangedMessageSyncResponse answer;
            answer.mutable_result()->set_return_code(0);
            answer.mutable_result()->set_description("");
            wire::ChatSessionInfo *session = answer.add_updatedsessionlist();
            session->set_sessionid("u1_u1_1");
            session->set_username("u1");
            session->set_peername(kGroup.toStdString());
            session->set_firstmessageseqno(1);
            session->set_lastmessageseqno(0);
            session->set_unreadcount(0);
            session->set_lastmessage("");
            session->set_lasttopmessage(c.stanza.toStdString());
            QVERIFY(fx.answerResult(request, answer));
            out[c.name].pinned = GroupTopManager::shareInstance()
                                     ->getGroupTopMsgs(kGroup, QString(), 1000)
                                     .contains(c.uid);
        }
    }
    // One page of the group's pinned entries.
    void pinnedPage(const QList<Case> &all, Outcomes &out) {
        GroupTopManager *top = GroupTopManager::shareInstance();
        top->preloadTopMsgsBelow(kGroup, 100000);
        wire::GroupUnconfirmedTopMessageGetResponse pinned;
        pinned.mutable_result()->set_return_code(0);
        pinned.mutable_result()->set_description("");
        int seq = 0;
        for (const Case &c : all)
            if (c.group) addEntry(pinned.mutable_msgs(), c, ++seq, true);
        QVERIFY(fx.answerResult(fx.iqs().last(), pinned));
        const QStringList bar = top->getGroupTopMsgs(kGroup, QString(), 1000);
        for (const Case &c : all) {
            if (!c.group) continue;
            Outcome &o = out[c.name];
            o.pinned = bar.contains(c.uid);
            // What the page stored of it, written through.
            const Message *m = messageData()->messageIn(kGroup, c.uid);
            if (!m && !c.propertyUid.isEmpty()) m = messageData()->messageIn(kGroup, c.propertyUid);
            if (m) {
                o.taken = true;
                o.attention = m->attention();
            }
        }
    }
    // One page of the group's attention messages.
    void attentionPage(const QList<Case> &all, Outcomes &out) {
        QSignalSpy received(fx.manager.get(), &XmppManager::getGroupAttentionMsgsReceived);
        QVERIFY(!m().fetchGroupAttentionMsgs(kGroup, 100000, 1000).isEmpty());
        wire::GroupAttentionMessageGetResponse marked;
        marked.mutable_result()->set_return_code(0);
        marked.mutable_result()->set_description("");
        int seq = 0;
        for (const Case &c : all)
            if (c.group) addEntry(marked.mutable_msgs(), c, ++seq);
        QVERIFY(fx.answerResult(fx.iqs().last(), marked));
        QCOMPARE(received.size(), 1);
        const QStringList uids = received.at(0).at(2).toStringList();
        const QStringList chain = RegistryTest::attentionChain(kGroup);
        for (const Case &c : all) {
            if (!c.group) continue;
            Outcome &o = out[c.name];
            o.listed = uids.contains(c.uid);
            // The group's attention chain keeps only what the page lists.
            QVERIFY2(o.listed || !chain.contains(c.uid), qPrintable(c.name));
            const Message *m = messageData()->messageIn(kGroup, c.uid);
            if (!m && !c.propertyUid.isEmpty()) m = messageData()->messageIn(kGroup, c.propertyUid);
            if (m) {
                o.taken = true;
                o.attention = m->attention();
            }
        }
    }
    // What the chats' histories hold of each case.
    void held(const QList<Case> &all, Outcomes &out) {
        const QStringList contact = RegistryTest::history(kContact);
        const QStringList group = RegistryTest::history(kGroup);
        for (const Case &c : all) {
            Outcome &o = out[c.name];
            const Message *m = messageData()->messageIn(c.chat(), c.uid);
            if (!m && !c.propertyUid.isEmpty())
                m = messageData()->messageIn(c.chat(), c.propertyUid);
            // A tip a control leaves is no message of the control's.
            o.taken = m && m->type() != Message::Tips &&
                      (c.group ? group : contact).contains(m->uniqueId());
            if (!o.taken) continue;
            o.attention = m->attention();
            o.concerns = concernsTheUser(*m);
            o.content = m->content();
            o.src = m->src();
        }
    }
};

QString described(const Outcome &o) {
    return QStringLiteral("taken %1 attention %2 concerns %3 pinned %4 listed %5 src %6 '%7'")
        .arg(o.taken)
        .arg(o.attention)
        .arg(o.concerns)
        .arg(o.pinned)
        .arg(o.listed)
        .arg(o.src, o.content);
}

} // namespace

class TestStanzaRoads : public QObject {
    Q_OBJECT

    InitOpenSSL m_openssl;
    QList<Case> m_cases;
    // [members may mark][road] -> outcomes
    std::map<bool, std::map<QString, Outcomes>> m_seen;

    // Every road for every case, the group letting its members mark or not; the rows compare.
    void runRoads(bool membersMark) {
        std::map<QString, Outcomes> &seen = m_seen[membersMark];
        {
            Account a(membersMark);
            a.live(m_cases, false);
            a.held(m_cases, seen["live"]);
            // The session list names a message this account holds, as after the live road.
            a.listed(m_cases, seen["session list"]);
        }
        {
            Account a(membersMark);
            a.live(m_cases, true);
            a.held(m_cases, seen["kept while away"]);
        }
        for (const int type : {1, 2}) {
            Account a(membersMark);
            a.pulled(m_cases, type);
            a.held(m_cases, seen[type == 1 ? "sign-in pull" : "older history"]);
        }
        {
            Account a(membersMark);
            a.pinnedPage(m_cases, seen["pinned page"]);
        }
        {
            Account a(membersMark);
            a.attentionPage(m_cases, seen["attention page"]);
        }
    }

private slots:
    // A message of the group destroyed here, or listed destroyed by a pull, and a message
    // under its uid. The earlier of the two by the service's numbers keeps the uid: another
    // member's later copy is refused on every road, also after the minute in which the
    // destroyed message's own copies are refused, and another member's earlier message, which
    // the destroyed one copied, is taken on every road at once. The destroyed message's own
    // sender's copies under another number stay refused after the minute; after a restart
    // (the registry's memory gone, the account's store kept) all of these are judged alike,
    // and the destroyed entry itself pulled again is read as any pulled entry (listed
    // deleted: gone; listed sent: taken, as its state tells).
    void copyUnderADestroyedUid_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("destroyedFrom");
        QTest::addColumn<int>("destroyedSeq");
        QTest::addColumn<int>("arrivingSeq");
        QTest::addColumn<int>("laterMs"); // the arrival after the destroy
        QTest::addColumn<bool>("here");   // destroyed here (else listed so by the pull)
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("arrivingGone"); // pulled: the arriving entry listed deleted
        QTest::addColumn<bool>("taken");
        const QString u2 = kContact;
        for (const char *road : {"live", "sign-in pull", "older history"}) {
            const bool live = qstrcmp(road, "live") == 0;
            QTest::addRow("%s: a later copy", road)
                << road << "u3" << 5 << 9 << 120000 << live << false << false << false;
            QTest::addRow("%s: the earlier message of a destroyed copy's uid", road)
                << road << "u3" << 9 << 5 << 1000 << live << false << false << true;
            QTest::addRow("%s: the sender's later copy past the minute", road)
                << road << u2 << 5 << 9 << 120000 << true << false << false << false;
            QTest::addRow("%s: a later copy after a restart", road)
                << road << "u3" << 5 << 9 << 1000 << true << true << false << false;
            QTest::addRow("%s: the sender's later copy after a restart", road)
                << road << u2 << 5 << 9 << 1000 << true << true << false << false;
            QTest::addRow("%s: the earlier message of a destroyed copy's uid after a restart", road)
                << road << "u3" << 9 << 5 << 1000 << true << true << false << true;
            QTest::addRow("%s: the destroyed message itself after a restart", road)
                << road << u2 << 5 << 5 << 1000 << true << true << false << !live;
            if (!live)
                QTest::addRow("%s: the destroyed entry itself listed deleted after a restart", road)
                    << road << u2 << 5 << 5 << 1000 << true << true << true << false;
        }
    }
    void copyUnderADestroyedUid() {
        QFETCH(QString, road);
        QFETCH(QString, destroyedFrom);
        QFETCH(int, destroyedSeq);
        QFETCH(int, arrivingSeq);
        QFETCH(int, laterMs);
        QFETCH(bool, here);
        QFETCH(bool, restart);
        QFETCH(bool, arrivingGone);
        QFETCH(bool, taken);
        DeploymentSettings::setNamespaceBase(QLatin1String(kSessionBase));
        Account a(true);
        quint64 now = 1000000;
        messageData()->setClock([&now] { return now; });
        const QString arriving = groupText(QStringLiteral("b1"), kContact, arrivingSeq);
        Case c;
        c.uid = QStringLiteral("b1");
        c.stanza = arriving;
        wire::ChatSessionMessageGetResponse answer;
        answer.mutable_result()->set_return_code(0);
        answer.mutable_result()->set_description("");
        if (here) {
            // Destroyed here: held, then removed.
            RegistryTest::Spec held;
            held.uid = QStringLiteral("b1");
            held.with = kGroup;
            held.src = destroyedFrom;
            held.seqNo = destroyedSeq;
            RegistryTest::store(held);
            messageData()->removeMessage(kGroup, QStringLiteral("b1"));
        } else {
            // Listed destroyed by the pull that brings the other entry.
            Case destroyed;
            destroyed.uid = QStringLiteral("b1");
            destroyed.stanza = groupText(destroyed.uid, destroyedFrom, destroyedSeq);
            addEntry(answer.mutable_msgs(), destroyed, destroyedSeq);
            answer.mutable_msgs()->rbegin()->set_status(wire::Deleted);
        }
        now += quint64(laterMs);
        if (restart) {
            // What a restart forgets; the account's databases stay.
            messageData()->clearCachedDestoryed();
            messageData()->clear();
        }
        if (road == QLatin1String("live")) {
            a.live({c}, false);
        } else {
            addEntry(answer.mutable_msgs(), c, arrivingSeq);
            if (arrivingGone) answer.mutable_msgs()->rbegin()->set_status(wire::Deleted);
            bool handled = false;
            a.messages()->handleProtoString(pagesBase64(answer), road == "sign-in pull" ? 1 : 2,
                                            kGroup, [&handled] { handled = true; });
            QTRY_VERIFY_WITH_TIMEOUT(handled, kWaitMs);
        }
        messageData()->setClock(nullptr);
        const Message *m = messageData()->messageIn(kGroup, QStringLiteral("b1"));
        QCOMPARE(m != nullptr, taken);
        QCOMPARE(RegistryTest::history(kGroup).contains(QStringLiteral("b1")), taken);
        if (m) QCOMPARE(m->src(), kContact);
    }

    void initTestCase() {
        // The namespaces the cases are written in are those of the accounts' service.
        DeploymentSettings::setNamespaceBase(QLatin1String(kSessionBase));
        m_cases = cases();
        for (const bool membersMark : {true, false}) runRoads(membersMark);
    }

    void corpus_data() {
        QTest::addColumn<bool>("membersMark");
        QTest::addColumn<int>("index");
        for (const bool membersMark : {true, false})
            for (int i = 0; i < m_cases.size(); ++i)
                QTest::addRow("%s%s", membersMark ? "" : "members may not mark: ",
                              qPrintable(m_cases.at(i).name))
                    << membersMark << i;
    }
    void corpus() {
        QFETCH(bool, membersMark);
        QFETCH(int, index);
        const Case &c = m_cases.at(index);
        std::map<QString, Outcomes> &seen = m_seen[membersMark];
        const Outcome live = seen["live"].value(c.name);
        if (c.noMessage()) QVERIFY2(!live.taken, qPrintable(described(live)));
        // What the reading takes as a message under its own uid arrives live: roads that all
        // dropped an honest text would agree with one another.
        if (!c.noMessage() && c.propertyUid.isEmpty())
            QVERIFY2(live.taken, qPrintable(described(live)));
        if (live.taken && c.group) {
            // A plain member's mark stands only while the group lets members mark.
            const bool marked = c.reading.value("attention").toBool();
            QCOMPARE(live.attention, marked && membersMark);
        }
        for (const char *road : {"kept while away", "sign-in pull", "older history"}) {
            const Outcome o = seen[road].value(c.name);
            QVERIFY2(o.taken == live.taken && o.attention == live.attention &&
                         o.content == live.content && o.src == live.src,
                     qPrintable(QStringLiteral("%1: %2, live: %3")
                                    .arg(QLatin1String(road), described(o), described(live))));
        }
        if (!c.group) return;
        const Outcome listed = seen["session list"].value(c.name);
        QVERIFY2(listed.pinned == (live.taken && live.concerns),
                 qPrintable(QStringLiteral("session list: %1, live: %2")
                                .arg(described(listed), described(live))));
        const Outcome pinned = seen["pinned page"].value(c.name);
        QVERIFY2(pinned.pinned == (live.taken && live.concerns) && pinned.taken == live.taken &&
                     pinned.attention == live.attention,
                 qPrintable(QStringLiteral("pinned page: %1, live: %2")
                                .arg(described(pinned), described(live))));
        const Outcome marked = seen["attention page"].value(c.name);
        QVERIFY2(marked.listed == (live.taken && live.attention) && marked.taken == live.taken &&
                     marked.attention == live.attention,
                 qPrintable(QStringLiteral("attention page: %1, live: %2")
                                .arg(described(marked), described(live))));
    }
};

QTEST_GUILESS_MAIN(TestStanzaRoads)
#include "tst_stanzaroads.moc"
