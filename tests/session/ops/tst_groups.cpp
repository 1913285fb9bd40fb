// Group life cycle and membership as the session manager runs them: who is sent in a
// creation and an invitation, the manager list, the join-application records as
// applications are decided, entering one room, and the join-all chain with its pauses.

#include "core/types.h"
#include "protocol/GroupManagementIqs.h"
#include "protocol/XmppIqManager.h"
#include "session/login/XmppManager.h"
#include "session/ops/RetryBackoff.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "support/SchemaDecode.h"
#include "support/SessionFixture.h"

#include <QDateTime>
#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

using namespace Xmpp;
using TestSupport::j;
using Fixture = TestSupport::SessionFixture;

namespace {

// The records fixture: the own user manages u1_2 (applicant u6 after u5) and u1_3
// (applicant u7), and has applied to u7_3.
const char *kRecords = "[{'mucroomname':'u1_2','requester':'u5','reason':'r5','direction':'from'},"
                       "{'mucroomname':'u1_2','requester':'u6','reason':'r6','direction':'from'},"
                       "{'mucroomname':'u1_3','requester':'u7','reason':'r7','direction':'from'},"
                       "{'mucroomname':'u9_9','requester':'u8','direction':'from'},"
                       "{'mucroomname':'u7_3','requester':'u100','reason':'me','direction':'to',"
                       "'owner':'u7','subject':'Seven'}]";

QString recordsReply(const char *json) {
    return QStringLiteral("<mucroom><result>%1</result></mucroom>").arg(j(json).toHtmlEscaped());
}

QStringList jsonList(const QString &req, const char *key) {
    QStringList out;
    const QJsonArray array = QJsonDocument::fromJson(req.toUtf8()).object().value(key).toArray();
    for (const QJsonValue &v : array) out << v.toString();
    return out;
}

// What a caller's handler heard.
class Heard : public XmppCallBack {
public:
    QList<XmppResult> results;
    void onResult(XmppResult result, JxStanza *) { results << result; }
    XmppResultHandlerPtr handler() { return resultCallback(&Heard::onResult); }
};

} // namespace

class TestGroups : public QObject {
    Q_OBJECT

    InitOpenSSL m_openssl;
    std::unique_ptr<Fixture> m_f;

    void fetchRecords() {
        const QString id = m_f->manager->fetchGroupApplicationRecords();
        QVERIFY(m_f->answer(id, QStringLiteral("result"), recordsReply(kRecords)));
        m_f->sent.clear();
    }

private slots:
    void init() {
        m_f = std::make_unique<Fixture>(true, Fixture::Storage::AccountDatabases);
        QVERIFY(m_f->databasesOpen);
        for (const char *name : {"u1_2", "u1_3"}) {
            Group g{QString::fromLatin1(name)};
            g.setNickname(QStringLiteral("room"));
            g.setOwner(QStringLiteral("u100"));
            g.setMembers({QStringLiteral("u100"), QStringLiteral("u5")});
        }
    }
    void cleanup() { m_f.reset(); }

    // The own name is in a new group's member list once, at the end, only when it was
    // given more than once; otherwise the list goes as it is.
    void createMembers_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("twice") << QStringList{"u100", "u5", "u100"} << QStringList{"u5", "u100"};
        QTest::newRow("three times, others kept in order")
            << QStringList{"u100", "u6", "u100", "u5", "u100"} << QStringList{"u6", "u5", "u100"};
        QTest::newRow("once, first") << QStringList{"u100", "u5"} << QStringList{"u100", "u5"};
        QTest::newRow("absent") << QStringList{"u5"} << QStringList{"u5"};
    }
    void createMembers() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, sent);
        m_f->manager->createGroup(QStringLiteral("u100_1"), given, QStringLiteral("T"), QString(),
                                  true);
        QCOMPARE(jsonList(m_f->sent[0].req, "members"), sent);
    }

    // An invitation leaves out the own user and the members; an unknown group, or nobody
    // left, sends nothing.
    void invite_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QStringList>("invited"); // empty: nothing sent
        QTest::newRow("own name and members left out")
            << "u1_2" << QStringList{"u7", "u100", "u5", "u8"} << QStringList{"u7", "u8"};
        QTest::newRow("members only") << "u1_2" << QStringList{"u5", "u100"} << QStringList{};
        QTest::newRow("unknown group") << "u4_4" << QStringList{"u7"} << QStringList{};
    }
    void invite() {
        QFETCH(QString, group);
        QFETCH(QStringList, users);
        QFETCH(QStringList, invited);
        const QString id = m_f->manager->inviteMembersToGroup(group, users);
        QCOMPARE(id.isEmpty(), invited.isEmpty());
        QCOMPARE(m_f->sent.size(), invited.isEmpty() ? 0 : 1);
        if (!invited.isEmpty()) QCOMPARE(jsonList(m_f->sent[0].req, "members"), invited);
    }

    // The manager list replaces the group's: an empty one says so and names nobody. The
    // caller's handler hears the answer.
    void managers_data() {
        QTest::addColumn<QStringList>("managers");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("none") << QStringList{}
                              << "mucroommname: \"u1_2\"\nemptyMucroomManagers: true";
        QTest::newRow("two, in order") << QStringList{"u6", "u5"}
                                       << "mucroommname: \"u1_2\"\nemptyMucroomManagers: false\n"
                                          "mucroomManagers: \"u6\"\nmucroomManagers: \"u5\"";
    }
    void managers() {
        QFETCH(QStringList, managers);
        QFETCH(QString, decoded);
        Heard heard;
        const QString id =
            m_f->manager->manageManagersForGroup(QStringLiteral("u1_2"), managers, heard.handler());
        QVERIFY(!id.isEmpty());
        QCOMPARE(m_f->sent.size(), 1);
        const TestSupport::SentStanza &s = m_f->sent[0];
        QCOMPARE(s.type, QStringLiteral("set"));
        QCOMPARE(s.to, QString());
        QCOMPARE(s.element, QStringLiteral("mucroom"));
        QCOMPARE(s.xmlns, TestSupport::iqNamespace("mucroom#updatenew"));
        const QString read =
            WireTest::decodeWithSchema(QByteArray::fromBase64(s.req.toLatin1()),
                                       QStringLiteral("wire.MucRoomSetPropertiesRequest"));
        if (!read.isNull()) QCOMPARE(read, decoded);
        QVERIFY(m_f->answer(id, QStringLiteral("error")));
        QCOMPARE(heard.results, QList<XmppResult>{XmppResultFailure});
    }

    // The records of a fetch, read through the accessors: the own application makes the
    // group's application state; asking for a group without records adds nothing.
    void recordAccessors() {
        fetchRecords();
        XmppManager *m = m_f->manager.get();
        QCOMPARE(m->groupApprovalRecordsCount(), 2);
        QCOMPARE(m->groupApprovalRecords(QStringLiteral("u1_2")),
                 (QMap<QString, QVariant>{{QStringLiteral("u6"), QStringLiteral("r6")}}));
        QCOMPARE(m->usersRequestToJoinGroup().value(QStringLiteral("u1_2")).keys(),
                 (QStringList{"u5", "u6"}));
        QCOMPARE(m->groupRequestedCount().value(QStringLiteral("u1_2")), 2);
        QVERIFY(!m->groupRequestedCount().contains(QStringLiteral("u9_9")));
        QVERIFY(m->groupApplicationState(QStringLiteral("u7_3")));
        QVERIFY(peerData()->group(QStringLiteral("u7_3")));
        QVERIFY(!m->groupApplicationState(QStringLiteral("u1_2")));
        QVERIFY(m->groupApprovalRecords(QStringLiteral("u4_4")).isEmpty());
        QCOMPARE(m->groupApprovalRecordsCount(), 2);
        m->resetApprovingGroupRecords(QStringLiteral("u1_3"));
        QCOMPARE(m->groupApprovalRecords().keys(), QStringList{QStringLiteral("u1_2")});
        m->clearGroupApplicationRecords();
        QCOMPARE(m->groupApprovalRecordsCount(), 0);
        QVERIFY(!m->groupApplicationState(QStringLiteral("u7_3")));
        QCOMPARE(m->groupRequestedCount().value(QStringLiteral("u1_2")), 2);
    }

    // Decided applications leave the approving records; a group without applicants goes;
    // each group held is told once, a group not held not at all.
    void clearApproval_data() {
        QTest::addColumn<GroupApplications>("decided");
        QTest::addColumn<QStringList>("left"); // group:applicants
        QTest::addColumn<int>("informs");
        const QString g2 = QStringLiteral("u1_2"), g3 = QStringLiteral("u1_3");
        QTest::newRow("only applicant")
            << GroupApplications{{g3, QStringLiteral("u7")}} << QStringList{"u1_2:u6"} << 1;
        QTest::newRow("not the held applicant") << GroupApplications{{g2, QStringLiteral("u5")}}
                                                << QStringList{"u1_2:u6", "u1_3:u7"} << 1;
        QTest::newRow("group not held")
            << GroupApplications{{QStringLiteral("u4_4"), QStringLiteral("u6")}}
            << QStringList{"u1_2:u6", "u1_3:u7"} << 0;
        QTest::newRow("two groups, one told each") << GroupApplications{{g3, QStringLiteral("u7")},
                                                                        {g2, QStringLiteral("u5")},
                                                                        {g2, QStringLiteral("u6")}}
                                                   << QStringList{} << 2;
    }
    void clearApproval() {
        QFETCH(GroupApplications, decided);
        QFETCH(QStringList, left);
        QFETCH(int, informs);
        fetchRecords();
        QSignalSpy inform(m_f->manager.get(), &XmppManager::userAndGroupInform);
        m_f->manager->clearGroupApprovalRecord(decided);
        QStringList held;
        const auto records = m_f->manager->groupApprovalRecords();
        for (auto it = records.cbegin(); it != records.cend(); ++it)
            held << it.key() + QLatin1Char(':') + it->keys().join(QLatin1Char(','));
        QCOMPARE(held, left);
        QCOMPARE(m_f->manager->groupApprovalRecordsCount(), left.size());
        QCOMPARE(inform.count(), informs);
        QCOMPARE(m_f->manager->groupRequestedCount().value(QStringLiteral("u1_2")), 2);
    }

    // A refusal drops the applicant before the server answers; an acceptance waits for
    // the server's word.
    void rejectClearsAcceptWaits() {
        fetchRecords();
        XmppManager *m = m_f->manager.get();
        m->acceptJoinGroupApplicationsNoCB({{QStringLiteral("u1_3"), QStringLiteral("u7")}});
        QCOMPARE(m_f->sent.size(), 1);
        QCOMPARE(m->groupApprovalRecords(QStringLiteral("u1_3")).keys(),
                 QStringList{QStringLiteral("u7")});
        m->rejectJoinGroupApplicationsNoCB({{QStringLiteral("u1_2"), QStringLiteral("u6")}});
        QCOMPARE(m_f->sent.size(), 2);
        QVERIFY(m_f->sent[1].req.contains(QStringLiteral("reject")));
        QVERIFY(m->groupApprovalRecords(QStringLiteral("u1_2")).isEmpty());
        QCOMPARE(m->groupApprovalRecordsCount(), 1);
    }

    // Entering one room: an available presence to room/own name with the history since
    // the given time, and true at once.
    void joinOneRoom() {
        const QDateTime since(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
        QVERIFY(m_f->manager->joinGroup(QStringLiteral("u1_2"), since));
        const QList<TestSupport::SentStanza> presences = m_f->presences();
        QCOMPARE(presences.size(), 1);
        QDomDocument doc;
        QVERIFY(doc.setContent(presences[0].xml, true));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.attribute(QStringLiteral("to")),
                 QStringLiteral("u1_2@conference.im.test/u100"));
        QVERIFY(!root.hasAttribute(QStringLiteral("type")));
        const QDomElement x = root.firstChildElement(QStringLiteral("x"));
        QCOMPARE(x.namespaceURI(), QStringLiteral("http://jabber.org/protocol/muc"));
        QCOMPARE(x.firstChildElement(QStringLiteral("history")).attribute(QStringLiteral("since")),
                 QStringLiteral("2024-05-06T07:08:09Z"));
    }

    // Join-all: an error or a time-out asks again after a pause of 5 s that doubles up to
    // 5 min, never at once; a result ends the chain.
    void joinAllBacksOff() {
        XmppManager *m = m_f->manager.get();
        QVERIFY(m->joinAllGroups());
        RetryBackoff *retry = m->joinAllGroupsRetry();
        QVERIFY(retry);
        const QList<int> pauses{5, 10, 20, 40, 80, 160, 300, 300};
        for (int i = 0; i < pauses.size(); ++i) {
            const QString id = m_f->sent.last().id;
            QCOMPARE(m_f->sent.last().element, QStringLiteral("joinallmucroom"));
            if (i == 2) m_f->tick(180); // three tries of 60 s
            else QVERIFY(m_f->answer(id, QStringLiteral("error")));
            QCOMPARE(m_f->sent.last().id, id); // nothing new before the pause is over
            QCOMPARE(retry->pendingMs(), pauses[i] * 1000);
            retry->fire();
            QVERIFY(m_f->sent.last().id != id);
        }
        QVERIFY(m_f->answer(m_f->sent.last().id, QStringLiteral("result")));
        QVERIFY(!retry->isPending());
        const int sent = m_f->sent.size();
        m_f->tick(600);
        QCOMPARE(m_f->sent.size(), sent);
        QCOMPARE(m->iqManager()->taskCount(), 0);

        // A new login starts with the short pause again.
        QVERIFY(m->joinAllGroups());
        QVERIFY(m_f->answer(m_f->sent.last().id, QStringLiteral("error")));
        QCOMPARE(retry->pendingMs(), 5000);
    }

    // One chain per login: a new start ends the old chain (its answer changes nothing),
    // and logout ends the chain with its pause and its request.
    void joinAllOneChain() {
        XmppManager *m = m_f->manager.get();
        QVERIFY(m->joinAllGroups());
        const QString first = m_f->sent.last().id;
        QVERIFY(m->joinAllGroups());
        QVERIFY(!m->iqManager()->hasTask(first));
        QCOMPARE(m->iqManager()->taskCount(), 1);
        QVERIFY(m_f->answer(m_f->sent.last().id, QStringLiteral("error")));
        QVERIFY(m->joinAllGroupsRetry()->isPending());

        m->logout(true);
        QVERIFY(!m->joinAllGroupsRetry()->isPending());
        const int sent = m_f->sent.size();
        m->joinAllGroupsRetry()->fire();
        QCOMPARE(m_f->sent.size(), sent);

        QVERIFY(m->joinAllGroups());
        m->logout(true);
        QCOMPARE(m->iqManager()->taskCount(), 0);
        QVERIFY(!m->joinAllGroupsRetry()->isPending());
    }
};

QTEST_GUILESS_MAIN(TestGroups)
#include "tst_groups.moc"
