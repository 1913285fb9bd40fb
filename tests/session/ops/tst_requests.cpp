// The session manager's account and group requests as the server receives them, their
// waits and tries, what is refused before anything is built, and what the handlers make
// of the answers.

#include "lang/lang.h"
#include "protocol/DeploymentSettings.h"
#include "protocol/GroupSwitchIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/configSync.pb.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"
#include "support/TempWorkingDir.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QXmlStreamWriter>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

using namespace Xmpp;

using Operation = std::function<QString(XmppManager &)>;
// Makes the std::function type known to Qt's meta-type system, which addColumn<Operation> and
// QFETCH need to carry a callable from a data row to the test.
Q_DECLARE_METATYPE(Operation)

namespace {

using namespace TestSupport;
using Fixture = SessionFixture;

// Builds the answer to a group switch: a serialised response in base64 as the text of the result
// element. mutable_result() creates the nested result, so it is present even when the code is 0,
// and a confirmed answer differs from one with no payload at all.
QString switchReply(qint32 code) {
    wire::MucRoomSetPropertiesResponse response;
    response.mutable_result()->set_return_code(code);
    return QStringLiteral("<mucroom><result>%1</result></mucroom>")
        .arg(QString::fromLatin1(protobuf::base64ByteArrayFrom(&response)));
}

} // namespace

// The tests are mostly table-driven. A row holds a callable that runs one manager operation and
// returns the request id, with an empty string meaning refused. Each run builds its own Fixture,
// whose sent list, tick() and answer() stand in for the stream, the clock and the server. The peer
// registry is reached through peerData() instead, so it outlives a Fixture, and tests that change
// it clean up themselves.
class TestRequests : public QObject {
    Q_OBJECT

private slots:
    // What each operation sends, and how long its request lives: T sends W ticks apart,
    // then the time-out W x T ticks after the first.
    void requests_data() {
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("xmlns");
        QTest::addColumn<QString>("req");
        // wait is the number of ticks between two sends and tries is the number of sends.
        // requests() multiplies them to find the tick on which the task must be gone.
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("tries");
        const QString d = QStringLiteral("im.test");
        // Captured by value in the rows below, because they run after this function has returned
        // and a reference to this local would dangle.
        const auto none = XmppCallBack::noCallback();

        // The boolean travels as a word: false becomes 'off' here and true becomes 'on' in the
        // next row. The empty second column expects a stanza without a to address, unlike the
        // group rows, which go to the domain.
        QTest::newRow("read receipts off") << Operation([](XmppManager &m) {
            return m.setUserProperties(QStringLiteral("sendRecvReadReceipts"), false);
        }) << "set"
                                           << ""
                                           << "userpropertise" << iqNamespace("userpropertiesset")
                                           << j("{'sendRecvReadReceipts':'off'}") << 10 << 6;
        QTest::newRow("hidden security-mode switch on")
            << Operation([](XmppManager &m) {
                   return m.setUserProperties(QStringLiteral("secModeSwitchHidden"), true);
               })
            << "set"
            << ""
            << "userpropertise" << iqNamespace("userpropertiesset")
            << j("{'secModeSwitchHidden':'on'}") << 10 << 6;
        // An unknown property name is not refused. The request still goes out with an empty object
        // and is sent again like the others, whereas an unknown search switch is stopped in
        // refused_data().
        QTest::newRow("unknown setting") << Operation([](XmppManager &m) {
            return m.setUserProperties(QStringLiteral("appLock"), true);
        }) << "set"
                                         << ""
                                         << "userpropertise" << iqNamespace("userpropertiesset")
                                         << "{}" << 10 << 6;
        // Both search keys are in the payload and the one not being changed is an empty string, so
        // a change to one switch doesn't state a value for the other.
        QTest::newRow("public-id search off") << Operation([](XmppManager &m) {
            return m.setUserPropertiesSearchable(false, QStringLiteral("orvoidsearch"));
        }) << "set"
                                              << ""
                                              << "user" << iqNamespace("user#setsearchswitch")
                                              << j("{'orvoidsearch':'off','phonesearch':''}") << 10
                                              << 6;
        QTest::newRow("phone search on") << Operation([](XmppManager &m) {
            return m.setUserPropertiesSearchable(true, QStringLiteral("phonesearch"));
        }) << "set"
                                         << ""
                                         << "user" << iqNamespace("user#setsearchswitch")
                                         << j("{'orvoidsearch':'','phonesearch':'on'}") << 10 << 6;
        // The bare name is completed to a full address. u5 gets the plain domain, while u1_2 in
        // the next row gets the conference host, so a user and a group must not be mixed up here.
        // Push requests have three tries, so they time out after 30 ticks and not 60.
        QTest::newRow("push off for a user")
            << Operation([](XmppManager &m) { return m.setPushState(QStringLiteral("u5"), false); })
            << "set"
            << ""
            << "pushstatus" << iqNamespace("userprop#pushstatus")
            << j("{'jid':'u5@im.test','pushstatus':'close'}") << 10 << 3;
        QTest::newRow("push on for a group")
            << Operation(
                   [](XmppManager &m) { return m.setPushState(QStringLiteral("u1_2"), true); })
            << "set"
            << ""
            << "pushstatus" << iqNamespace("userprop#pushstatus")
            << j("{'jid':'u1_2@conference.im.test','pushstatus':'open'}") << 10 << 3;
        // Six characters is the shortest length shown to be accepted; refused_data() has the
        // five-character case. The result of changePassword is only tested for truth, so it is
        // mapped to a dummy id or an empty string to fit Operation. The req column is empty
        // because this request carries nothing there.
        QTest::newRow("password of six") << Operation([](XmppManager &m) {
            return m.changePassword(QStringLiteral("sixsix")) ? QStringLiteral("x") : QString();
        }) << "set"
                                         << ""
                                         << "query"
                                         << "jabber:iq:register"
                                         << "" << 10 << 3;
        // u100 is the own name and is passed twice around u5. The payload must list it once and at
        // the end, giving u5, u100.
        QTest::newRow("create, own name twice")
            << Operation([](XmppManager &m) {
                   return m.createGroup(
                       QStringLiteral("u100_1"),
                       {QStringLiteral("u100"), QStringLiteral("u5"), QStringLiteral("u100")},
                       QStringLiteral("T"), QString(), false);
               })
            << "set" << d << "create" << iqNamespace("mucroom")
            << j("{'description':{'avatarUrl':'','memberHide':'false','news':'','only_audio':"
                 "'false','only_owner_voice':'false','security':'security_group'},'isPublic':"
                 "'false','members':['u5','u100'],'name':'u100_1','reason':'','subject':'T'}")
            << 10 << 6;
        QTest::newRow("invite without the own name") << Operation([](XmppManager &m) {
            // Invitations go only to groups the registry knows.
            Group known(QStringLiteral("u1_2"));
            known.setAutoSave(false);
            peerData()->addGroup(&known, false);
            // The own name is taken out of the invitation, so of u7 and u100 only u7 is sent.
            return m.inviteMembersToGroup(QStringLiteral("u1_2"),
                                          {QStringLiteral("u7"), QStringLiteral("u100")});
        }) << "set" << d << "invitemember" << iqNamespace("mucroom#invitemember")
                                                     << j("{'members':['u7'],'name':'u1_2'}") << 10
                                                     << 6;
        // Two applications travel as two array entries in one stanza. requests() checks that
        // exactly one stanza was sent, so splitting them into a request each would fail.
        QTest::newRow("reject two of one group")
            << Operation([none](XmppManager &m) {
                   return m.rejectJoinGroupApplications(
                       {{QStringLiteral("u1_2"), QStringLiteral("u5")},
                        {QStringLiteral("u1_2"), QStringLiteral("u6")}},
                       none);
               })
            << "set" << d << "mucroom" << iqNamespace("mucroom#reply")
            << j("[{'mucroomname':'u1_2','reply':'reject','requester':'u5'},"
                 "{'mucroomname':'u1_2','reply':'reject','requester':'u6'}]")
            << 10 << 6;
        // This variant takes no callback, and a single application is still wrapped in an array.
        QTest::newRow("accept, no callback")
            << Operation([](XmppManager &m) {
                   return m.acceptJoinGroupApplicationsNoCB(
                       {{QStringLiteral("u1_2"), QStringLiteral("u5")}});
               })
            << "set" << d << "mucroom" << iqNamespace("mucroom#reply")
            << j("[{'mucroomname':'u1_2','reply':'allow','requester':'u5'}]") << 10 << 6;
        // The key that names the group depends on the request: name for leave, disband and kick,
        // mucroom for a transfer, and mucroomname for an application or a reply to one. The rows
        // pin these spellings, so they can't be unified on the client alone.
        QTest::newRow("leave") << Operation([none](XmppManager &m) {
            return m.leaveGroup(QStringLiteral("g"), none);
        }) << "set" << d << "quit"
                               << iqNamespace("mucroom#quit") << j("{'name':'g'}") << 10 << 6;
        QTest::newRow("disband") << Operation([none](XmppManager &m) {
            return m.disbandGroup(QStringLiteral("g"), none);
        }) << "set" << d << "roomdestroy"
                                 << iqNamespace("mucroom#roomdestroy") << j("{'name':'g'}") << 10
                                 << 6;
        QTest::newRow("transfer") << Operation([none](XmppManager &m) {
            return m.transferGroupOwner(QStringLiteral("g"), QStringLiteral("u5"), none);
        }) << "set" << d << "mucroom"
                                  << iqNamespace("mucroomownerchange")
                                  << j("{'mucroom':'g','owner':'u5'}") << 10 << 6;
        QTest::newRow("kick") << Operation([none](XmppManager &m) {
            return m.kickMembersFromGroup(QStringLiteral("g"), {QStringLiteral("u5")}, none);
        }) << "set" << d << "kickmember"
                              << iqNamespace("mucroom#kickmember")
                              << j("{'membersToRemove':['u5'],'name':'g'}") << 10 << 6;
        QTest::newRow("apply") << Operation([none](XmppManager &m) {
            return m.joinGroupApplication(QStringLiteral("g"), QString(), none);
        }) << "set" << d << "mucroom"
                               << iqNamespace("mucroom#sub") << j("{'mucroomname':'g','reason':''}")
                               << 10 << 6;
        // The length is given explicitly because the data ends in a zero byte. A length taken from
        // the string itself would stop there and encode four bytes instead of five.
        const QString avatarPayload =
            QString::fromLatin1(QByteArray("\x0a\x01g\x2a\x00", 5).toBase64());
        QTest::newRow("group photo") << Operation([none](XmppManager &m) {
            return m.updateGroupPhoto(QStringLiteral("g"), QString(), none);
        }) << "set" << d << "mucroom" << iqNamespace("mucroom#updatenew")
                                     << avatarPayload << 10 << 6;
        // This request has the same element and namespace as the group photo, so only the payload
        // tells the two apart.
        QTest::newRow("public switch")
            << Operation([](XmppManager &m) {
                   return m.setGroupPublicSwitch(QStringLiteral("g"), false);
               })
            << "set" << d << "mucroom" << iqNamespace("mucroom#updatenew")
            << QString::fromLatin1(QByteArray("\x0a\x01g\x58\x00", 5).toBase64()) << 10 << 6;
    }
    // Checks the first stanza field by field, then runs the clock up to the tick before the
    // time-out and one beyond it.
    void requests() {
        QFETCH(Operation, op);
        QFETCH(QString, type);
        QFETCH(QString, to);
        QFETCH(QString, element);
        QFETCH(QString, xmlns);
        QFETCH(QString, req);
        QFETCH(int, wait);
        QFETCH(int, tries);
        Fixture f;
        QVERIFY(!op(*f.manager).isEmpty());
        QCOMPARE(f.sent.size(), 1);
        // A copy, since f.sent grows with the repeated sends while the clock runs and the id is
        // still needed at the end.
        const SentStanza s = f.sent.first();
        QCOMPARE(s.type, type);
        QCOMPARE(s.to, to);
        QCOMPARE(s.element, element);
        QCOMPARE(s.xmlns, xmlns);
        QCOMPARE(s.req, req);
        // With wait 10 and tries 6 this runs to tick 59. Sends have gone out at 0, 10, 20, 30, 40
        // and 50, which makes six, and the task still waits for an answer. With 3 tries it runs to
        // tick 29, after the sends at 0, 10 and 20.
        f.tick(wait * tries - 1);
        QCOMPARE(f.sent.size(), tries);
        QVERIFY(f.manager->iqManager()->hasTask(s.id));
        // The closing tick, 60 or 30, must end the task. Testing both sides of it catches a
        // time-out that comes one tick early or late.
        f.tick();
        QVERIFY(!f.manager->iqManager()->hasTask(s.id));
        // Removes the group that the invite row put into the shared registry, so that later rows
        // start without it.
        peerData()->clear();
    }

    // Refused before anything is built: nothing reaches the stream.
    void refused_data() {
        QTest::addColumn<Operation>("op");
        // One character short of the accepted password in requests_data().
        QTest::newRow("password of five") << Operation([](XmppManager &m) {
            return m.changePassword(QStringLiteral("fivef")) ? QStringLiteral("x") : QString();
        });
        // The Fixture has no live connection, which is what this row and the next three rely on.
        // tst_requests_prosody.cpp runs the same four operations when connected.
        QTest::newRow("away while disconnected")
            << Operation([](XmppManager &m) { return m.sendAway(); });
        QTest::newRow("back while disconnected")
            << Operation([](XmppManager &m) { return m.sendBack(); });
        QTest::newRow("push registration while disconnected")
            << Operation([](XmppManager &m) { return m.registerPlombPush(); });
        QTest::newRow("security key while disconnected")
            << Operation([](XmppManager &m) { return m.queryVelsk(QStringLiteral("u100")); });
        // Only orvoidsearch and phonesearch appear as keys in the search payload, so another name
        // has no place in it and nothing is sent.
        QTest::newRow("unknown search switch") << Operation([](XmppManager &m) {
            return m.setUserPropertiesSearchable(true, QStringLiteral("emailsearch"));
        });
        QTest::newRow("invite only the own user") << Operation([](XmppManager &m) {
            return m.inviteMembersToGroup(QStringLiteral("g"), {QStringLiteral("u100")});
        });
    }
    // An empty id alone would not prove a refusal. The task count must also be zero, because a
    // task left behind could send its stanza on a later tick.
    void refused() {
        QFETCH(Operation, op);
        Fixture f;
        QVERIFY(op(*f.manager).isEmpty());
        QVERIFY(f.sent.isEmpty());
        QCOMPARE(f.manager->iqManager()->taskCount(), 0);
    }

    // The three switches signal the new state only when the server confirmed it.
    void switches_data() {
        QTest::addColumn<QString>("replyType");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("timeout");
        QTest::addColumn<bool>("signalled");
        QTest::newRow("confirmed") << "result" << switchReply(0) << false << true;
        // The stanza type is result, yet the code inside is not 0. A handler that looked only at
        // the stanza type would wrongly signal a change.
        QTest::newRow("refused by code") << "result" << switchReply(5) << false << false;
        // A missing payload must not be read as return code 0, although an unset number would look
        // like one.
        QTest::newRow("no payload") << "result"
                                    << "" << false << false;
        QTest::newRow("error reply") << "error"
                                     << "" << false << false;
        QTest::newRow("time-out") << ""
                                  << "" << true << false;
    }
    // Starts three requests in one session and answers them by id, so the handlers also have to
    // keep them apart.
    void switches() {
        QFETCH(QString, replyType);
        QFETCH(QString, reply);
        QFETCH(bool, timeout);
        QFETCH(bool, signalled);
        Fixture f;
        QSignalSpy orvo(f.manager.get(), &XmppManager::peersGroupOrvoIdSearchableChanged);
        QSignalSpy pub(f.manager.get(), &XmppManager::peersGroupPublicSwitchChanged);
        QSignalSpy destroy(f.manager.get(), &XmppManager::peersRemoteDestorySwitchChanged);
        // The values are true, false, true. Mixing them shows that a signal carries the value that
        // was asked for and not a constant.
        const QStringList ids{f.manager->setGroupOrvoIdSearchable(QStringLiteral("g"), true),
                              f.manager->setGroupPublicSwitch(QStringLiteral("g"), false),
                              f.manager->setRemoteDestroySwitch(QStringLiteral("g"), true)};
        if (timeout) {
            // 60 ticks is 10 x 6, the life of the public switch request in requests_data().
            f.tick(60);
        } else {
            for (const QString &id : ids) QVERIFY(f.answer(id, replyType, reply));
        }
        // Exactly one signal per switch is expected on success, so a handler that raised another
        // switch's signal as well would be caught by a count of 2.
        QCOMPARE(orvo.count(), signalled ? 1 : 0);
        QCOMPARE(pub.count(), signalled ? 1 : 0);
        QCOMPARE(destroy.count(), signalled ? 1 : 0);
        // first() needs a non-empty spy, so the values are read only where a signal is expected.
        if (signalled) {
            QCOMPARE(orvo.first().first().toBool(), true);
            QCOMPARE(pub.first().first().toBool(), false);
            QCOMPARE(destroy.first().first().toBool(), true);
        }
    }

    // Every outcome of a password change reaches the password box with its text; only a
    // success under the password mechanism changes the session's password.
    void passwordOutcomes_data() {
        QTest::addColumn<QString>("mechanism");
        QTest::addColumn<QString>("replyType"); // empty: time-out
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stored");
        const QString pwd = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");
        QTest::newRow("success, password mechanism")
            << pwd << "result" << true << QString(lang(lng_change_password_succ)) << true;
        // The server accepted the change, so the box reports success, but the stored password
        // stays as it was because this login mechanism is not the password one.
        QTest::newRow("success, session mechanism")
            << "ZIRA-DESKTOP"
            << "result" << true << QString(lang(lng_change_password_succ)) << false;
        QTest::newRow("refused") << pwd << "error" << false
                                 << QString(lang(lng_change_password_failed)) << false;
        QTest::newRow("time-out") << pwd << "" << false
                                  << QString(lang(lng_change_password_timeout)) << false;
    }
    // Follows a change from request to answer and compares what the user is told with what the
    // configuration keeps. These can differ, as the session mechanism row shows.
    void passwordOutcomes() {
        QFETCH(QString, mechanism);
        QFETCH(QString, replyType);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        QFETCH(bool, stored);
        Fixture f;
        // Created before the passwords are set, so that it covers the request, its repeats and the
        // handling of the answer.
        TestSupport::LogCapture log;
        JxConfiguration &config = f.manager->client()->configuration();
        config.setSaslAuthMechanism(mechanism);
        config.setPassword(QStringLiteral("old-password"));
        QSignalSpy result(f.manager.get(), &XmppManager::changePasswordResult);
        const QString secret = QStringLiteral("n3w-Passw0rd");
        QVERIFY(f.manager->changePassword(secret));
        QCOMPARE(f.sent.size(), 1);
        // 30 ticks is 10 x 3, the life of the password request in requests_data().
        if (replyType.isEmpty()) f.tick(30);
        else QVERIFY(f.answer(f.sent.first().id, replyType));
        QCOMPARE(result.count(), 1);
        QCOMPARE(result.first().at(0).toBool(), ok);
        QCOMPARE(result.first().at(1).toString(), text);
        QCOMPARE(config.password(), stored ? secret : QStringLiteral("old-password"));
        // checkOldPassword must follow the stored password, so exactly one of the two passwords is
        // accepted in each row.
        QCOMPARE(f.manager->checkOldPassword(secret), stored);
        QCOMPARE(f.manager->checkOldPassword(QStringLiteral("old-password")), !stored);
        QVERIFY(!log.contains(secret));
        QVERIFY(!log.contains(QStringLiteral("old-password")));
    }

    // A creation answer of any kind is reported once with its request id, and the group
    // counts as being created whatever the answer.
    void createReported() {
        Fixture f;
        // Holds the registry's clock still, so the groupIsToCreate checks below don't depend on
        // how long the test takes.
        peerData()->setClock([] { return quint64(1000000); });
        QSignalSpy created(f.manager.get(), &XmppManager::groupCreated);
        const QStringList names{"u100_1", "u100_2", "u100_3"};
        QStringList ids;
        // Only u100_2 passes true as the last argument, so both values of that flag go through the
        // same reporting.
        for (const QString &name : names)
            ids << f.manager->createGroup(name, {}, {}, {}, name.endsWith(QLatin1Char('2')));
        QVERIFY(f.answer(ids[0], QStringLiteral("result")));
        QVERIFY(f.answer(ids[1], QStringLiteral("error")));
        // The first two requests are already answered and only the third can time out. The count
        // of 3 also shows that the answered ones are not reported again when their time would have
        // run out.
        f.tick(60);
        QCOMPARE(created.count(), 3);
        // The order follows the events: the two answers, then the time-out. Signal i therefore
        // belongs to request i.
        const QList<XmppResult> results{XmppResultSuccess, XmppResultFailure, XmppResultTimeout};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(created[i].at(0).toString(), ids[i]);
            QCOMPARE(created[i].at(1).value<XmppResult>(), results[i]);
            QCOMPARE(created[i].at(2).toString(), QString());
            QVERIFY(peerData()->groupIsToCreate(names[i]));
        }
        // The list of groups to create and the clock live in the shared registry, so both are put
        // back for the tests that follow.
        peerData()->clearGroupToCreate();
        peerData()->setClock(nullptr);
    }

    // The manager registers the presence manager right after the IQ engine.
    void presenceManagerRegistered() {
        Fixture f;
        // Ends the test on a null manager before the next line uses the pointer.
        QVERIFY(f.manager->presenceManager());
        QCOMPARE(f.manager->presenceManager()->client(), f.manager->client());
    }
};

// Runs with a core application and no GUI. The class is declared with Q_OBJECT in a .cpp file, so
// its moc output has to be included after the class.
QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
