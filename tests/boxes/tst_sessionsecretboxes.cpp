// The sign-in and secret boxes on the application's own road to the session (no double):
// the session manager with its real request engine and the process-wide passcode check. The
// passcode box against the security-key record query, with a matching and a wrong digest;
// the session manager's refusals and answers reaching the re-login, server and
// change-password boxes; and nothing typed reaching the log.

#include "boxes/ChangePasswordBox.h"
#include "boxes/EnterpriseBox.h"
#include "boxes/PasscodeBox.h"
#include "boxes/ReloginBoxes.h"
#include "core/settings.h"
#include "protocol/wire/account.pb.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/images/images.h"
#include "ui/inputs/passwordfield.h"
#include "ui/widgets/flatbutton.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const QString kPasscode = QStringLiteral("246810");

// The record query's answer with the stored digest of `passcode`.
wire::OfVelskDataResponse record(const QString &passcode) {
    wire::OfVelskDataResponse response;
    response.mutable_result()->set_return_code(0);
    response.mutable_result()->set_description("ok");
    wire::OfVelskDataRequestForCU *data = response.mutable_velskdata();
    data->set_username("u100@im.test");
    data->set_sn("SN-77");
    data->set_passcode(
        QCryptographicHash::hash(passcode.toUtf8(), QCryptographicHash::Md5).toHex().toStdString());
    data->set_keydata("KEYDATA");
    return response;
}

} // namespace

class TestSessionSecretBoxes : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

    template <typename Box>
    Box *shown(Box *box) {
        Ui::showLayer(box, false, true);
        _env->step(300);
        return box;
    }

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { clearAllImages(); }

    void passcodeAgainstTheRecord_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("matching") << kPasscode << true;
        QTest::newRow("wrong") << QStringLiteral("000000") << false;
    }
    void passcodeAgainstTheRecord() {
        QFETCH(QString, stored);
        QFETCH(bool, accepted);
        SessionFixture f;
        f.clientState = 2;
        LogCapture log;
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        cSetOrvoPasscodeBadTries(0);
        auto *box = shown(new PasscodeBox());
        QSignalSpy authed(box, &PasscodeBox::passcodeAuthed);
        box->field()->setText(kPasscode);
        box->submitButton()->clicked();
        QList<SentStanza> queries;
        for (const SentStanza &s : f.iqs())
            if (s.element == QLatin1String("queryvelskdata")) queries << s;
        QCOMPARE(queries.size(), 1);
        QCOMPARE(queries.first().id, box->requestId());
        QVERIFY(f.answerResult(queries.first(), record(stored)));
        QCOMPARE(authed.size(), accepted ? 1 : 0);
        QCOMPARE(box->errorText(), accepted ? QString() : QStringLiteral("Wrong Orvo passcode"));
        QCOMPARE(cOrvoPasscodeBadTries(), accepted ? 0 : 1);
        QVERIFY(!log.contains(kPasscode));
        QVERIFY(!f.iqs().first().xml.contains(kPasscode));
        cSetOrvoPasscodeBadTries(0);
    }

    // The session manager's own signals reach the boxes through the application's road.
    void sessionAnswersReachTheBoxes() {
        SessionFixture f;
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);

        auto *passwords = shown(new loginPasswordBox());
        emit f.manager->loginFailed(XmppAuthFailNotAuthorized, QString());
        QCOMPARE(passwords->errorText(), QStringLiteral("Invalid password. Please try again."));

        auto *codes = shown(new loginCodeVerifyBox());
        emit f.manager->desktopLoginRequest(0, QStringLiteral("S9"));
        QCOMPARE(codes->sessionId(), QStringLiteral("S9"));
        QSignalSpy codesClosed(codes, &LayeredWidget::closed);
        emit f.manager->reloginSucceed();
        QCOMPARE(codesClosed.size(), 1);

        auto *server = shown(new EnterpriseBox());
        emit f.manager->serverDiscoverFailed();
        QCOMPARE(server->errorText(), QStringLiteral("Invalid IP/domain/ID"));

        auto *change = shown(new ChangePasswordBox());
        emit f.manager->changePasswordResult(false, QStringLiteral("Refused"));
        QCOMPARE(change->errorText(), QStringLiteral("Refused"));
    }
};

QTEST_MAIN(TestSessionSecretBoxes)
#include "tst_sessionsecretboxes.moc"
