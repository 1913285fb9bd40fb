// The own-profile requests as the server reads them (the protobuf compiler decodes each
// payload against the schema), the department answers as the settings page sees them,
// what goes out only while connected, and the settings answer applied to the own
// account's settings.

#include "core/settings.h"
#include "core/types.h"
#include "protocol/UserAccountIqs.h"
#include "protocol/tessaly.pb.h"
#include "session/login/XmppManager.h"
#include "session/sync/UserSettings.h"
#include "support/SchemaDecode.h"
#include "support/SessionFixture.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;
using TestSupport::SentStanza;
using TestSupport::SessionFixture;

// Sends one profile request; true when it reports a send.
using ProfileOp = std::function<bool(XmppManager &)>;
Q_DECLARE_METATYPE(ProfileOp)

namespace {

QString decodedProfile(const SentStanza &s) {
    return WireTest::decodeWithSchema(QByteArray::fromBase64(s.req.toLatin1()),
                                      QStringLiteral("wire.UserPublicSetRequest"));
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

private slots:
    // One field per request, in the profile element, 10 s and 3 tries; the avatar's
    // thumbnail is the first argument.
    void profileRequests_data() {
        QTest::addColumn<ProfileOp>("op");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("nickname") << ProfileOp([](XmppManager &m) {
            return m.setNickname(QStringLiteral("Ann Lee"));
        }) << "nickname: \"Ann Lee\"";
        QTest::newRow("avatar, thumbnail first") << ProfileOp([](XmppManager &m) {
            return m.setAvatar(QStringLiteral("thumb-key"), QStringLiteral("full-key"));
        }) << "photo_thumb_url: \"thumb-key\"\nphoto_original_url: \"full-key\"";
        QTest::newRow("phone hidden")
            << ProfileOp([](XmppManager &m) { return m.setShowPhone(false); })
            << "show_phone_switch: false";
        QTest::newRow("screenshot punishment")
            << ProfileOp([](XmppManager &m) { return m.setScreenshotPunishment(true); })
            << "screenshot_punish: true";
        QTest::newRow("department id") << ProfileOp([](XmppManager &m) {
            return !m.setDepartmentID(18446744073709551615ULL).isEmpty();
        }) << "departmentId: 18446744073709551615";
        QTest::newRow("department group") << ProfileOp([](XmppManager &m) {
            return !m.setDepartmentGroup(QStringLiteral("Ops & <Sales>")).isEmpty();
        }) << "group: \"Ops & <Sales>\"";
    }
    void profileRequests() {
        QFETCH(ProfileOp, op);
        QFETCH(QString, decoded);
        SessionFixture f;
        QVERIFY(op(*f.manager));
        QCOMPARE(f.sent.size(), 1);
        const SentStanza s = f.sent.first();
        QCOMPARE(s.type, QStringLiteral("set"));
        QCOMPARE(s.to, QString());
        QCOMPARE(s.element, QStringLiteral("userpublicinfo"));
        QCOMPARE(s.xmlns, TestSupport::iqNamespace("userpublicinfo"));
        const QString got = decodedProfile(s);
        if (got.isNull()) QSKIP("protoc is not installed");
        QCOMPARE(got, decoded);
        f.tick(29);
        QCOMPARE(f.sent.size(), 3);
        QVERIFY(f.manager->iqManager()->hasTask(s.id));
        f.tick();
        QVERIFY(!f.manager->iqManager()->hasTask(s.id));
    }

    // Every answer to a department change reaches the page once: the id or group asked
    // for, and the request id on success or the text to show.
    void departmentAnswers_data() {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("answer"); // error, timeout, empty, garbage, code, ok
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("info"); // empty: the request id
        const QString server = orvoErrorCodeToString(-1);
        const QString timeout = orvoErrorCodeToString(-2);
        struct Row {
            const char *answer;
            bool ok;
            QString info;
        };
        const Row rows[] = {{"error", false, server},
                            {"timeout", false, timeout},
                            {"empty", false, server},
                            {"garbage", false, server},
                            {"code", false, QStringLiteral("Department closed")},
                            {"ok", true, QString()}};
        for (bool group : {false, true}) {
            for (const Row &r : rows) {
                const QString name =
                    QLatin1String(group ? "group, " : "id, ") + QLatin1String(r.answer);
                QTest::newRow(qPrintable(name))
                    << group << QString::fromLatin1(r.answer) << r.ok << r.info;
            }
        }
    }
    void departmentAnswers() {
        QFETCH(bool, group);
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(QString, info);
        SessionFixture f;
        QSignalSpy byId(f.manager.get(), &XmppManager::setDepartmentIDResult);
        QSignalSpy byGroup(f.manager.get(), &XmppManager::setDepartmentGroupResult);
        const QString id = group ? f.manager->setDepartmentGroup(QStringLiteral("Ops"))
                                 : f.manager->setDepartmentID(42);
        QVERIFY(!id.isEmpty());
        const SentStanza request = f.sent.first();
        QCOMPARE(request.id, id);
        wire::UserPublicSetResponse response;
        response.mutable_result()->set_return_code(answer == QLatin1String("code") ? 5 : 0);
        response.mutable_result()->set_description("Department closed");
        if (answer == QLatin1String("error")) QVERIFY(f.answerError(request));
        else if (answer == QLatin1String("timeout")) f.tick(30);
        else if (answer == QLatin1String("empty")) QVERIFY(f.answerText(request, QString()));
        else if (answer == QLatin1String("garbage"))
            QVERIFY(f.answerText(request, QStringLiteral("%%not base64")));
        else QVERIFY(f.answerResult(request, response));
        QCOMPARE(byId.count(), group ? 0 : 1);
        QCOMPARE(byGroup.count(), group ? 1 : 0);
        const QVariantList signal = group ? byGroup.first() : byId.first();
        QCOMPARE(signal.at(0).toBool(), ok);
        if (group) QCOMPARE(signal.at(1).toString(), QStringLiteral("Ops"));
        else QCOMPARE(signal.at(1).toULongLong(), 42ULL);
        QCOMPARE(signal.at(2).toString(), info.isEmpty() ? id : info);
    }

    // Duty and labels go out only while connected; the push registration goes out with
    // an empty device token too.
    void connectedOnly() {
        SessionFixture f;
        QVERIFY(!f.manager->setUserDuty(QStringLiteral("Team lead")));
        QVERIFY(!f.manager->setUserLabel(QStringLiteral("[\"Rust\",\"Qt\"]")));
        QVERIFY(f.manager->registerPlombPush().isEmpty());
        QVERIFY(f.sent.isEmpty());
        f.clientState = 2;
        QVERIFY(f.manager->setUserDuty(QStringLiteral("Team lead")));
        QVERIFY(f.manager->setUserLabel(QStringLiteral("[\"Rust\",\"Qt\"]")));
        QCOMPARE(f.sent.size(), 2);
        const QString duty = decodedProfile(f.sent[0]);
        if (!duty.isNull()) {
            QCOMPARE(duty, QStringLiteral("duty: \"Team lead\""));
            QCOMPARE(decodedProfile(f.sent[1]),
                     QStringLiteral("label: \"[\\\"Rust\\\",\\\"Qt\\\"]\""));
        }
        cSetPlombDeviceToken(QString());
        const QString push = f.manager->registerPlombPush();
        QVERIFY(!push.isEmpty());
        QCOMPARE(f.sent.size(), 3);
        QCOMPARE(f.sent[2].id, push);
        QCOMPARE(f.sent[2].element, QStringLiteral("pondrapush"));
        QCOMPARE(f.sent[2].req,
                 TestSupport::j("{'deviceToken':'','operation':'add','phonetype':'desktop',"
                                "'pushServiceType':'plomb','username':'u100'}"));
    }

    // A settings answer reaches the own account's settings, is stored and announced; a
    // failed answer or one without settings changes nothing.
    void settingsAnswer_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("inner");
        QTest::addColumn<bool>("applied");
        const QString ns = TestSupport::iqNamespace("userpropertiesget");
        const QString settings =
            TestSupport::j("{'sendRecvReadReceipts':'off','publicSwitch':'on','appLock':'pattern',"
                           "'unknownKey':'on'}")
                .toHtmlEscaped();
        QTest::newRow("settings")
            << int(XmppResultSuccess)
            << QStringLiteral("<userproperties xmlns='%1'><result>%2</result></userproperties>")
                   .arg(ns, settings)
            << true;
        QTest::newRow("no settings object")
            << int(XmppResultSuccess)
            << QStringLiteral("<userproperties xmlns='%1'><result>[1,2]</result></userproperties>")
                   .arg(ns)
            << false;
        QTest::newRow("empty result") << int(XmppResultSuccess) << QString() << false;
        QTest::newRow("error") << int(XmppResultFailure) << QString() << false;
        QTest::newRow("time-out") << int(XmppResultTimeout) << QString() << false;
    }
    void settingsAnswer() {
        QFETCH(int, result);
        QFETCH(QString, inner);
        QFETCH(bool, applied);
        InitOpenSSL openssl;
        SessionFixture f(true, SessionFixture::Storage::AccountDatabases);
        QVERIFY(f.databasesOpen);
        QSignalSpy updated(f.manager.get(), &XmppManager::peersSelfUpdated);
        QSignalSpy readReceipts(f.manager.get(), &XmppManager::readReceiveReceiptsSwitchChanged);
        QSignalSpy burnReceipts(f.manager.get(), &XmppManager::burnReceiptsSwitchChanged);
        QSignalSpy publicSwitch(f.manager.get(), &XmppManager::peersPublicSwitchChanged);
        UserSettingsIq iq;
        QDomDocument doc;
        QVERIFY(doc.setContent(QStringLiteral("<iq xmlns='jabber:client' from='im.test' id='%1' "
                                              "type='%2'>%3</iq>")
                                   .arg(iq.id(), QLatin1String(result ? "error" : "result"), inner),
                               true));
        iq.parse(doc.documentElement());
        f.manager->onUserSettingsFetched(XmppResult(result), &iq);
        QCOMPARE(updated.count(), applied ? 1 : 0);
        // The switches the answer turned are told with their new values; the others are not.
        QCOMPARE(readReceipts.count(), applied ? 1 : 0);
        if (applied) QCOMPARE(readReceipts.at(0).at(0).toBool(), false);
        QCOMPARE(publicSwitch.count(), applied ? 1 : 0);
        if (applied) QCOMPARE(publicSwitch.at(0).at(0).toBool(), true);
        QVERIFY(burnReceipts.isEmpty());
        // What the database holds, read again past the cache.
        const UserSettings &stored = userSettings(userSettingsName(), true);
        QCOMPARE(stored.sendRecvReadReceipts, !applied);
        QCOMPARE(stored.publicSwitch, applied);
        QCOMPARE(stored.security.appLock, applied ? AppLockTypePattern : AppLockTypeNone);
        QCOMPARE(stored.sendDestroyReceipts, true);
    }
};

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
