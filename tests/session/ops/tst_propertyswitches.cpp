// The property switches of groups and of the own user: each request as protoc reads it
// (the group name and exactly the one field), who may be switched, and what the answers
// to a public-id change tell the user.

#include "protocol/protobufLayer.h"
#include "protocol/wire/configSync.pb.h"
#include "session/login/XmppManager.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"
#include "support/SessionFixture.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;
using namespace TestSupport;

using Switch = std::function<bool(XmppManager &)>;
Q_DECLARE_METATYPE(Switch)

namespace {

const QString kGroup = QStringLiteral("u7_3");
const QString kSelf = QLatin1String(kSessionSelf);

} // namespace

class TestPropertySwitches : public QObject {
    Q_OBJECT

private slots:
    // `decoded` is protoc's reading of the Base64 payload against `schema`; an empty
    // schema compares the payload text itself (JSON) or, for an empty one, the XML.
    void requests_data() {
        QTest::addColumn<Switch>("op");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("tries");
        const QString muc = QStringLiteral("MucRoomSetPropertiesRequest");
        const QString own = QStringLiteral("UserPublicSetRequest");
        QTest::newRow("voice-only off is sent as false")
            << Switch([](XmppManager &m) { return m.setGroupVoiceOnlyMode(kGroup, false); })
            << "set"
            << ""
            << "mucroom"
            << "mucroom#updatenew" << muc << "mucroommname: \"u7_3\"\nonly_audio: false\n"
            << 10 << 6;
        QTest::newRow("members muted")
            << Switch([](XmppManager &m) { return m.setMembersMutedMode(kGroup, true); }) << "set"
            << ""
            << "mucroom"
            << "mucroom#updatenew" << muc << "mucroommname: \"u7_3\"\nonly_owner_voice: true\n"
            << 10 << 6;
        QTest::newRow("members pin messages")
            << Switch([](XmppManager &m) { return m.setGroupMemberSendTopMessage(kGroup, true); })
            << "set"
            << ""
            << "mucroom"
            << "mucroom#updatenew" << muc << "mucroommname: \"u7_3\"\nmemberSendTopMessage: true\n"
            << 10 << 6;
        QTest::newRow("join requests accepted")
            << Switch([](XmppManager &m) { return m.setGroupAutoRequestAgree(kGroup, true); })
            << "set"
            << ""
            << "mucroom"
            << "mucroom#updatenew" << muc << "mucroommname: \"u7_3\"\nautoRequestAgree: true\n"
            << 10 << 6;
        QTest::newRow("members hidden off")
            << Switch([](XmppManager &m) { return m.setGroupMemberHide(kGroup, false); }) << "set"
            << ""
            << "mucroom"
            << "mucroom#updatenew" << muc << "mucroommname: \"u7_3\"\nmemberHide: false\n"
            << 10 << 6;
        QTest::newRow("group name")
            << Switch([](XmppManager &m) { return m.setGroupName(kGroup, QStringLiteral("Team")); })
            << "set"
            << ""
            << "mucroom"
            << "mucroom#updatenew" << muc << "mucroommname: \"u7_3\"\nsubject: \"Team\"\n"
            << 10 << 6;
        QTest::newRow("screenshot punish, own user")
            << Switch([](XmppManager &m) { return m.setScreenshotPunish(kSelf, true); }) << "set"
            << ""
            << "userpublicinfo"
            << "userpublicinfo" << own << "screenshot_punish: true\n"
            << 10 << 3;
        QTest::newRow("screenshot punish, group")
            << Switch([](XmppManager &m) { return m.setScreenshotPunish(kGroup, false); }) << "set"
            << ""
            << "mucroom"
            << "mucroom#updatenew" << muc << "mucroommname: \"u7_3\"\nscreenshot_punish: false\n"
            << 10 << 6;
        QTest::newRow("public id, own user")
            << Switch([](XmppManager &m) { return m.setOrvoID(kSelf, QStringLiteral("abc123")); })
            << "set"
            << ""
            << "userpublicinfo"
            << "userpublicinfo" << own << "orvoid: \"abc123\"\n"
            << 10 << 6;
        QTest::newRow("public id, group")
            << Switch([](XmppManager &m) { return m.setOrvoID(kGroup, QStringLiteral("Team42")); })
            << "set"
            << ""
            << "mucroom"
            << "mucroom#updatenew" << muc << "mucroommname: \"u7_3\"\norvoid: \"Team42\"\n"
            << 10 << 6;
        QTest::newRow("own public switch")
            << Switch([](XmppManager &m) { return m.setPublicSwitch(QStringLiteral("off")); })
            << "set"
            << ""
            << "userpropertise"
            << "userpropertiesset"
            << "" << j("{'publicSwitch':'off'}") << 10 << 6;
        QTest::newRow("last activity")
            << Switch([](XmppManager &m) { return m.lastActivity(QStringLiteral("u5")); }) << "get"
            << "u5@im.test"
            << "query"
            << ""
            << ""
            << "" << 10 << 6;
    }
    void requests() {
        QFETCH(Switch, op);
        QFETCH(QString, type);
        QFETCH(QString, to);
        QFETCH(QString, element);
        QFETCH(QString, path);
        QFETCH(QString, schema);
        QFETCH(QString, decoded);
        QFETCH(int, wait);
        QFETCH(int, tries);
        SessionFixture f;
        f.clientState = 2;
        QVERIFY(op(*f.manager));
        QCOMPARE(f.sent.size(), 1);
        const SentStanza s = f.sent.first();
        QCOMPARE(s.kind, QStringLiteral("iq"));
        QCOMPARE(s.type, type);
        QCOMPARE(s.to, to);
        QCOMPARE(s.element, element);
        QCOMPARE(s.xmlns, path.isEmpty() ? QStringLiteral("jabber:iq:last") : iqNamespace(path));
        if (!schema.isEmpty())
            QCOMPARE(protocDecode(schema.toLatin1().constData(),
                                  QByteArray::fromBase64(s.req.toLatin1())),
                     decoded);
        else QCOMPARE(s.req, decoded);
        f.tick(wait * tries - 1);
        QCOMPARE(f.sent.size(), tries);
        QVERIFY(f.manager->iqManager()->hasTask(s.id));
        f.tick();
        QVERIFY(!f.manager->iqManager()->hasTask(s.id));
    }

    // Refused before anything is built.
    void refused_data() {
        QTest::addColumn<Switch>("op");
        QTest::addColumn<int>("state");
        QTest::newRow("screenshot punish of another user") << Switch([](XmppManager &m) {
            return m.setScreenshotPunish(QStringLiteral("u5"), true);
        }) << 2;
        QTest::newRow("public id of another user") << Switch([](XmppManager &m) {
            return m.setOrvoID(QStringLiteral("u5"), QStringLiteral("abcd"));
        }) << 2;
        QTest::newRow("public id while disconnected")
            << Switch([](XmppManager &m) { return m.setOrvoID(kSelf, QStringLiteral("abcd")); })
            << 0;
        QTest::newRow("group name while connecting")
            << Switch([](XmppManager &m) { return m.setGroupName(kGroup, QStringLiteral("x")); })
            << 1;
    }
    void refused() {
        QFETCH(Switch, op);
        QFETCH(int, state);
        SessionFixture f;
        f.clientState = state;
        QVERIFY(!op(*f.manager));
        QVERIFY(f.sent.isEmpty());
        QCOMPARE(f.manager->iqManager()->taskCount(), 0);
    }

    // What the answer to a public-id change tells the user (own user and group alike): a
    // time-out, an unexplained error and an unreadable answer tell nothing.
    void orvoIdResults_data() {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("answer"); // "timeout", "error", "result", "text"
        QTest::addColumn<QString>("inner");  // error inner XML or result text
        QTest::addColumn<int>("code");       // -100: no signal
        QTest::addColumn<QString>("text");
        const QString explained =
            QStringLiteral("<error type='cancel'><text>%1</text></error>")
                .arg(j("{'return_code':7,'description':'id taken'}").toHtmlEscaped());
        const QString unexplained = QStringLiteral("<error type='cancel'><text>%1</text></error>")
                                        .arg(j("{'return_code':7}").toHtmlEscaped());
        for (bool group : {false, true}) {
            const char *who = group ? "group, " : "own, ";
            QTest::newRow(QByteArray(who).append("time-out").constData()) << group << "timeout"
                                                                          << "" << -100 << "";
            QTest::newRow(QByteArray(who).append("error without description").constData())
                << group << "error" << unexplained << -100 << "";
            QTest::newRow(QByteArray(who).append("error with description").constData())
                << group << "error" << explained << 7 << "id taken";
            QTest::newRow(QByteArray(who).append("accepted").constData()) << group << "result"
                                                                          << "0" << 0 << "";
            QTest::newRow(QByteArray(who).append("refused").constData()) << group << "result"
                                                                         << "5" << 5 << "too short";
            QTest::newRow(QByteArray(who).append("no result").constData()) << group << "text"
                                                                           << "" << -100 << "";
        }
    }
    void orvoIdResults() {
        QFETCH(bool, group);
        QFETCH(QString, answer);
        QFETCH(QString, inner);
        QFETCH(int, code);
        QFETCH(QString, text);
        SessionFixture f;
        f.clientState = 2;
        LogCapture log;
        QSignalSpy own(f.manager.get(), &XmppManager::setOrvoIDResult);
        QSignalSpy ofGroup(f.manager.get(), &XmppManager::setGroupOrvoIDResult);
        QVERIFY(f.manager->setOrvoID(group ? kGroup : kSelf, QStringLiteral("Secret9")));
        const SentStanza s = f.sent.first();
        if (answer == QLatin1String("timeout")) {
            f.tick(60);
            QVERIFY(!f.manager->iqManager()->hasTask(s.id));
        } else if (answer == QLatin1String("error")) {
            QVERIFY(f.answerError(s, inner));
        } else if (answer == QLatin1String("text")) {
            QVERIFY(f.answerText(s, QString()));
        } else if (group) {
            wire::MucRoomSetPropertiesResponse response;
            response.mutable_result()->set_return_code(inner.toUInt());
            response.mutable_result()->set_description(text.toStdString());
            QVERIFY(f.answerResult(s, response));
        } else {
            wire::UserPublicSetResponse response;
            response.mutable_result()->set_return_code(inner.toUInt());
            response.mutable_result()->set_description(text.toStdString());
            QVERIFY(f.answerResult(s, response));
        }
        QSignalSpy &heard = group ? ofGroup : own;
        QCOMPARE((group ? own : ofGroup).count(), 0);
        if (code == -100) {
            QCOMPARE(heard.count(), 0);
        } else {
            QCOMPARE(heard.count(), 1);
            QCOMPARE(heard.first().at(0).toInt(), code);
            QCOMPARE(heard.first().at(1).toString(), text);
        }
        // The new id is the user's profile: it stays out of the log.
        QVERIFY(!log.contains(QStringLiteral("Secret9")));
    }
};

QTEST_GUILESS_MAIN(TestPropertySwitches)
#include "tst_propertyswitches.moc"
