// The directory pages, the join-application records and the group rooms over a real TLS
// stream to the scripted server: its answer rows end the requests and reach the session
// manager's signals, a refused join-all is asked again once its pause is over, and the
// room presence leaves with the own name and the history request.

#include "protocol/XmppIqManager.h"
#include "protocol/wire/search.pb.h"
#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "session/login/XmppManager.h"
#include "session/ops/RetryBackoff.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "session/registry/RegistryFixture.h"
#include "session/registry/ScriptedSession.h"
#include "support/IqResultRow.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

using TestServers::FakeXmppServer;
using TestServers::TestCertificates;
using namespace Xmpp;

namespace {

const int kWait = 15000;

using TestSupport::iqResultRow;

} // namespace

class TestScriptedGroups : public QObject {
    Q_OBJECT

    TestCertificates m_certs;
    std::unique_ptr<RegistryTest::ScriptedSession> m_session;
    FakeXmppServer *m_server = nullptr;
    XmppManager *m_manager = nullptr;

private slots:
    void initTestCase() { m_certs = TestCertificates::generate(QStringLiteral("localhost")); }

    // A connected manager for u1 on "localhost", without the login bootstrap.
    void init() {
        m_session = std::make_unique<RegistryTest::ScriptedSession>();
        QVERIFY(m_session->connect(m_certs));
        m_server = &m_session->server;
        m_manager = m_session->manager.get();
    }
    void cleanup() { m_session.reset(); }

    // A page of public groups updates the known group; the department page answers with
    // its users.
    void directoryPages() {
        wire::PublicMucGetResponse groups;
        groups.mutable_result()->set_return_code(0);
        groups.mutable_result()->set_description("");
        wire::MucroomBasicSearchInfo *found = groups.add_publicmuclist();
        found->mutable_mucroom()->set_mucroommname("u1_1");
        found->mutable_mucroom()->set_versioncode(1);
        found->mutable_mucroom()->set_subject("Renamed");
        found->mutable_mucroom()->set_owner("u1");
        found->mutable_mucroom()->set_membercount(9);
        found->set_ismember(true);
        found->mutable_owner()->set_username("u1");
        found->mutable_owner()->set_nickname("Me");
        m_server->addRow("publicmuc", iqResultRow("publicmuc", groups));
        wire::PublicUserDepartmentResponse department;
        department.mutable_result()->set_return_code(0);
        department.mutable_result()->set_description("");
        department.set_totalcount(1);
        department.add_publicuserlist()->set_username("u9");
        department.mutable_publicuserlist(0)->set_nickname("Nine");
        m_server->addRow("publicuserdepartment", iqResultRow("publicuserdepartment", department));

        QStringList pages;
        connect(m_manager, &XmppManager::publicGroupQueryReceived, this,
                [&](const QString &, QVector<Peer *> *list, quint64, const QString &) {
                    for (Peer *p : *list) pages << p->name();
                });
        connect(m_manager, &XmppManager::queryDepartmentPublicUserResult, this,
                [&](bool ok, quint64, const QVector<User *> &users) {
                    pages << QStringLiteral("department %1 %2").arg(ok).arg(users.size());
                });
        QVERIFY(!m_manager->queryPublicGroup(0, 20, QString()).isEmpty());
        QVERIFY(!m_manager->queryDepartmentPublicUser(3, 0, 20, QString()).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(pages, (QStringList{"u1_1", "department 1 1"}), kWait);
        QCOMPARE(peerData()->group(QStringLiteral("u1_1"))->nickname(), QStringLiteral("Renamed"));
        QCOMPARE(peerData()->group(QStringLiteral("u1_1"))->memberCount(), 9);
    }

    // The records reach the manager and their applicant is looked up; a refused join-all
    // is asked again once its pause is over, and a result ends the chain; the room
    // presence goes to room/own name with the history request.
    void recordsAndRooms() {
        m_server->addRow("mucroom#request_new",
                         iqResultRow("mucroom", "[{\"mucroomname\":\"u1_1\",\"requester\":\"u4\","
                                                "\"reason\":\"hi\",\"direction\":\"from\"}]"));
        wire::UserBasicGetResponse applicant;
        applicant.mutable_result()->set_return_code(0);
        applicant.mutable_result()->set_description("");
        m_server->addRow("userbasic", iqResultRow("userbasic", applicant));
        m_server->addRow("joinallmucroom", "<iq type='error' id='{id}'/>", 1);
        m_server->addRow("joinallmucroom", "<iq type='result' id='{id}'/>");

        QSignalSpy fetched(m_manager, &XmppManager::groupApplicationRecordsFetched);
        m_manager->fetchGroupApplicationRecords();
        QVERIFY(fetched.wait(kWait));
        QCOMPARE(m_manager->groupApprovalRecords(QStringLiteral("u1_1")).keys(),
                 QStringList{QStringLiteral("u4")});
        QVERIFY(m_server->waitForReceived("userbasic"));
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->iqManager()->taskCount(), 0, kWait);

        QVERIFY(m_manager->joinAllGroups());
        RetryBackoff *retry = m_manager->joinAllGroupsRetry();
        QTRY_VERIFY_WITH_TIMEOUT(retry->isPending(), kWait);
        QCOMPARE(m_server->countSeen("joinallmucroom"), 1);
        retry->fire();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countSeen("joinallmucroom"), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->iqManager()->taskCount(), 0, kWait);
        QVERIFY(!retry->isPending());
        QCOMPARE(m_server->countSeen("joinallmucroom"), 2);

        m_server->takeReceived();
        QVERIFY(m_manager->joinGroup(QStringLiteral("u1_1"),
                                     QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)));
        QVERIFY(m_server->waitForReceived("u1_1@conference.localhost/u1"));
        QVERIFY(m_server->waitForReceived("since=\"2024-01-02T03:04:05Z\""));
    }
};

QTEST_GUILESS_MAIN(TestScriptedGroups)
#include "tst_scriptedgroups.moc"
