// The boxes that sign in and check secrets against a recording double of the session: the
// re-login boxes (the desktop-login request, its answers, the submits in their order, the
// refusal tables, logout, the stored password's validity), the security key's passcode box
// with its throttle, the organisation server box and the change-password box's checks in
// their order.

#include "BoxLayerWorld.h"
#include "boxes/BoxSession.h"
#include "boxes/ChangePasswordBox.h"
#include "boxes/EnterpriseBox.h"
#include "boxes/PasscodeBox.h"
#include "boxes/ReloginBoxes.h"
#include "boxes/UpgradeBox.h"
#include "boxes/WindowDialogs.h"
#include "core/passcodetries.h"
#include "core/settings.h"
#include "core/version.h"
#include "lang/lang.h"
#include "support/fakes/FakeClock.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/images/images.h"
#include "ui/inputs/inputfield.h"
#include "ui/inputs/passwordfield.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// Stands in for the session behind the boxes. Each command is written to calls as one line, so a
// single list comparison checks which commands were given, with what arguments and in what order.
// Nothing is answered by itself: the tests emit the inherited signals to play the session's part.
class RecordingSession : public BoxSession {
public:
    QString currentUser() const override { return QStringLiteral("u100"); }
    void saveAccount(const QString &name) override { calls << "save " + name; }
    void setCurrentUser(const QString &name) override { calls << "current " + name; }
    void updateUserLoginType(const QString &name, const QString &type) override {
        calls << "type " + name + " " + type;
    }
    // The duration is 64 bits wide because the longest one, 3153600000000 ms, does not fit into
    // 32.
    void updateUserPasswordDuration(const QString &name, qint64 ms) override {
        calls << QStringLiteral("duration %1 %2").arg(name).arg(ms);
    }
    QString resource() const override { return QStringLiteral("mac.r1"); }
    // The full query goes to requests, while calls gets only a marker, so that the order can be
    // compared without repeating the five keys.
    void sendLoginRequest(const QMap<QString, QString> &query) override {
        requests << query;
        calls << QStringLiteral("request");
    }
    void login(const QString &user, const QString &code, const QString &resource,
               const QString &sessionId) override {
        // The brackets make an empty session id visible: without one the line ends in "[]".
        calls << QStringLiteral("login %1 %2 %3 [%4]").arg(user, code, resource, sessionId);
    }
    void passwordLogin(const QString &user, const QString &password,
                       const QString &resource) override {
        calls << QStringLiteral("passwordLogin %1 %2 %3").arg(user, password, resource);
    }
    void logOut() override { calls << QStringLiteral("logout"); }
    // Returns the id that later verdicts must carry. A test sets nextId before the click to tell
    // several checks apart, or clears it to play a check that could not be started.
    QString authenticatePasscode(const QString &passcode) override {
        calls << "authenticate [" + passcode + "]";
        return nextId;
    }
    void refreshTitleButtons() override { calls << QStringLiteral("title"); }
    void clearServerChoice() override { calls << QStringLiteral("clear"); }
    void discoverServer(const QString &identifier) override { calls << "discover " + identifier; }
    QString serverName() const override { return QStringLiteral("Acme"); }
    QString serverDescription() const override { return QStringLiteral("Acme Corp servers"); }
    int state() const override { return connectedState; }
    // Leaves no line in calls, so a refused change can be checked by calls being empty even after
    // the old password was looked at.
    bool checkOldPassword(const QString &text) const override { return text == oldPassword; }
    void changePassword(const QString &newPassword) override { calls << "change " + newPassword; }

    // The tests read and clear these fields directly. Clearing calls after the box has opened
    // leaves only what the next step causes.
    QStringList calls;
    QList<QMap<QString, QString>> requests;
    QString nextId = QStringLiteral("q1");
    QString oldPassword = QStringLiteral("Old12345");
    // With 2 a password change goes through; the disconnected row sets 5 and is refused.
    int connectedState = 2;
};

} // namespace

// Each test and each data row gets a fresh recorder and a freshly entered world, because init()
// and cleanup() run around every row. The tests act as both the user and the session: they press
// the box's buttons, emit the session's signals, and then compare the box's state and the recorded
// calls at once.
class TestSecretBoxes : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;
    // The test class owns the recorder; setBoxSession() is given only the bare pointer, so it has
    // to be withdrawn before the recorder is freed.
    std::unique_ptr<RecordingSession> _session;
    // Whatever session was installed before, possibly none, is put back by cleanup().
    BoxSession *_before = nullptr;

    QString text(LangKey key) { return lang(key); }

private slots:
    void initTestCase() { _world.start(); }
    // The server row's stand-in logo is a process-wide picture.
    void cleanupTestCase() { clearAllImages(); }
    // The recorder is installed before the world is entered, so a box shown later finds it. The
    // try counters are process-wide settings, and both pairs are reset so that a row with twenty
    // bad tries cannot slow the tests after it.
    void init() {
        _session = std::make_unique<RecordingSession>();
        _before = setBoxSession(_session.get());
        _world.enter();
        cSetOrvoPasscodeBadTries(0);
        cSetOrvoPasscodeLastTry(0);
        cSetPasscodeBadTries(0);
        cSetPasscodeLastTry(0);
    }
    // The order is the reverse of init(): the world is left while the session is still installed,
    // then the old pointer goes back, and only then is the recorder destroyed. Freeing it earlier
    // would leave the installed pointer dangling.
    void cleanup() {
        _world.leave();
        setBoxSession(_before);
        _session.reset();
    }

    // ---- the code box ----

    // The request goes out once on opening and again on the button, with exactly the five
    // keys; a development build marks its version.
    void codeBoxRequest_data() {
        QTest::addColumn<bool>("dev");
        QTest::newRow("release") << false;
        QTest::newRow("development") << true;
    }
    void codeBoxRequest() {
        QFETCH(bool, dev);
        // The flag is process-wide, so the old value is kept for the restore below.
        const bool wasDev = cDevVersion();
        cSetDevVersion(dev);
        cSetUpdateDeviceType(QStringLiteral("MacBookPro"));
        cSetUpdatePlatform(QStringLiteral("mac"));
        auto *box = _world.show(new loginCodeVerifyBox(), true);
        // The box sends its request while opening, so the flag can be restored here already. Doing
        // it before the first comparison matters, since a failed QCOMPARE returns from the
        // function at once.
        cSetDevVersion(wasDev);
        QCOMPARE(_session->calls, QStringList{"request"});
        const QMap<QString, QString> expected{
            {"username", "u100"},
            {"deviceName", "MacBookPro"},
            {"platform", "mac"},
            {"appVersion", QString::fromLatin1(appVersionStr()) + (dev ? "dev" : "")},
            {"resource", "mac.r1"}};
        // Comparing whole maps fails on a missing key, on an extra one and on a wrong value alike.
        QCOMPARE(_session->requests.value(0), expected);
        // Calling clicked() emits the signal directly, so the box's handler runs whatever the
        // button's position or enabled state.
        box->requestButton()->clicked();
        QCOMPARE(_session->requests.size(), 2);
        // Only the keys are compared, because the development flag has been restored by now and
        // the second version text may differ from the first.
        QCOMPARE(_session->requests.value(1).keys(), expected.keys());
    }

    // The text column has two meanings, as the signal does: with code 0 it is the session id,
    // otherwise it is an error text that may be empty, in which case the code selects the line.
    void codeBoxAnswers_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("0 stores the session") << 0 << "S1"
                                              << "";
        QTest::newRow("a server text wins") << 131474 << "Ask your admin"
                                            << "Ask your admin";
        QTest::newRow("131474") << 131474 << ""
                                << "User is locked. Please try again later.";
        QTest::newRow("131473") << 131473 << ""
                                << "User does not exist.";
        QTest::newRow("131475") << 131475 << ""
                                << "Maximum login sessions exceeded.";
        QTest::newRow("host not found") << 400001 << ""
                                        << "Internal server error.";
        QTest::newRow("other network failure") << 131476 << ""
                                               << "Internal server error.";
        QTest::newRow("anything else") << 7 << ""
                                       << "Internal server error.";
    }
    void codeBoxAnswers() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, error);
        auto *box = _world.show(new loginCodeVerifyBox(), true);
        // The slots have run when emit returns, so the results are compared with no wait.
        emit _session->desktopLoginRequest(code, text);
        QCOMPARE(box->errorText(), error);
        // The field's error state has to go with the line: set with a text, clear without one.
        QCOMPARE(box->field()->decoration().error(), !error.isEmpty());
        // A refusal's text must not be taken for a session id: after 131474 with "Ask your admin"
        // the id is still empty.
        QCOMPARE(box->sessionId(), code == 0 ? text : QString());
        // The box stays open after every one of these answers. The cast gives both sides the same
        // pointer type, which QCOMPARE requires.
        QCOMPARE(_world.layer->current, static_cast<LayeredWidget *>(box));
    }

    // 1001 from the request or from the sign-in: the held forced upgrade box replaces it.
    void codeBoxMustUpgrade_data() {
        QTest::addColumn<bool>("signIn");
        QTest::newRow("request") << false;
        QTest::newRow("sign-in") << true;
    }
    void codeBoxMustUpgrade() {
        QFETCH(bool, signIn);
        // The returned pointer is not kept, because another box is about to take this one's place.
        _world.show(new loginCodeVerifyBox(), true);
        if (signIn) {
            // The text passed along must not matter: code 1001 alone leads to the upgrade box.
            emit _session->loginFailed(1001, QStringLiteral("ignored"));
        } else {
            emit _session->desktopLoginRequest(1001, QString());
        }
        // The cast gives null for a box of another type as well as for no box, so one check covers
        // both.
        QVERIFY(qobject_cast<ForceUpgradeBox *>(_world.layer->current));
        QVERIFY(_world.layer->held);
    }

    // A blank or space-only code marks the field and starts nothing; a code signs in with
    // the latest session id, empty before any arrived.
    void codeBoxSubmit_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QStringList>("calls");
        // These three calls come before the sign-in in both rows that reach it, so the account is
        // saved, current and typed by the time login() runs.
        const QStringList account{"save u100", "current u100", "type u100 ZIRA-DESKTOP"};
        QTest::newRow("blank") << ""
                               << "S1" << QStringList();
        QTest::newRow("spaces") << "   "
                                << "S1" << QStringList();
        QTest::newRow("with a session")
            << " 4711 "
            << "S2" << account + QStringList{"login u100 4711 mac.r1 [S2]"};
        QTest::newRow("before a session")
            << "4711"
            << "" << account + QStringList{"login u100 4711 mac.r1 []"};
    }
    void codeBoxSubmit() {
        QFETCH(QString, typed);
        QFETCH(QString, session);
        QFETCH(QStringList, calls);
        auto *box = _world.show(new loginCodeVerifyBox(), true);
        emit _session->desktopLoginRequest(0, QStringLiteral("S1"));
        // A second answer replaces the first: the login must carry "S2", not "S1". In the last row
        // the second answer has an empty id, and the login then carries "[]".
        if (session != QLatin1String("S1")) emit _session->desktopLoginRequest(0, session);
        // Drops the request made on opening, so that only the calls of the submit remain.
        _session->calls.clear();
        box->field()->setText(typed);
        box->submitButton()->clicked();
        QCOMPARE(_session->calls, calls);
        // The rows without calls are exactly those with a blank code, so an empty list must go
        // with a marked field.
        QCOMPARE(box->field()->decoration().error(), calls.isEmpty());
        // A blank code is shown by the field's mark alone, with no line of text.
        QVERIFY(box->errorText().isEmpty());
    }

    // ---- both re-login boxes ----

    // Row by row for both boxes; "(prior)" is the line shown before, kept when the code is in
    // neither column.
    void failureTable_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("codeBox");
        QTest::addColumn<QString>("passwordBox");
        // In the code box this is the literal text shown before the failure; in the password box
        // it only stands for the line that an empty submit leaves.
        const QString prior = "(prior)";
        const QString network = "Cannot connect to server. Please try again.";
        QTest::newRow("401") << 401 << ""
                             << "Invalid code. Please try again."
                             << "Invalid password. Please try again.";
        // The two columns differ here: the code box has no line of its own for 403 and keeps the
        // old one, while the password box explains the lock.
        QTest::newRow("403") << 403 << "" << prior << "User is locked. Please try again later.";
        QTest::newRow("409") << 409 << "" << prior << "Login conflict. Please try again later.";
        QTest::newRow("998") << 998 << ""
                             << "Maximum login sessions exceeded."
                             << "Maximum login sessions exceeded.";
        QTest::newRow("1002") << 1002 << ""
                              << "Bad access token"
                              << "Bad access token";
        QTest::newRow("1003") << 1003 << ""
                              << "Bad platform"
                              << "Bad platform";
        QTest::newRow("9999") << 9999 << "" << prior << network;
        QTest::newRow("1000") << 1000 << "" << prior << network;
        QTest::newRow("unknown") << 0 << "" << prior << prior;
        // A text from the server replaces the table's line in both boxes, even for 401, which has
        // one.
        QTest::newRow("a server text") << 401 << "Try later"
                                       << "Try later"
                                       << "Try later";
    }
    void failureTable() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, codeBox);
        QFETCH(QString, passwordBox);

        auto *codes = _world.show(new loginCodeVerifyBox(), true);
        // A refused request leaves its line: the prior one.
        emit _session->desktopLoginRequest(131473, QStringLiteral("(prior)"));
        // With an empty text and a code outside the box's table, the prior line must survive this
        // signal.
        emit _session->loginFailed(code, text);
        QCOMPARE(codes->errorText(), codeBox);
        // The mark set by the refused request stays, or is set again, so it holds for each row,
        // including those that keep the prior line.
        QVERIFY(codes->field()->decoration().error());

        auto *passwords = _world.show(new loginPasswordBox(), true);
        // The line of an empty submit is the prior one here.
        passwords->onSubmit();
        // The line is read from the box and not written out, so the rows marked "(prior)" follow
        // its wording.
        const QString emptyLine = passwords->errorText();
        emit _session->loginFailed(code, text);
        QCOMPARE(passwords->errorText(), passwordBox == "(prior)" ? emptyLine : passwordBox);
        // The empty submit above was only there to produce a line and must not have reached the
        // session. The list is filtered because it also holds the code box's opening request.
        QCOMPARE(_session->calls.filter("passwordLogin").size(), 0);
    }

    // The cross logs the whole account out; it does not merely close the box. Typing clears
    // a shown error line.
    void crossLogsOutAndTypingClears() {
        auto *codes = _world.show(new loginCodeVerifyBox(), true);
        QSignalSpy codesClosed(codes, &LayeredWidget::closed);
        codes->logoutButton()->clicked();
        // Only the last call is compared, since the list already begins with the request made on
        // opening.
        QCOMPARE(_session->calls.last(), QStringLiteral("logout"));
        // Logging out must not emit closed: whoever listens for it would take the logout for a
        // finished box.
        QCOMPARE(codesClosed.size(), 0);
        // Puts up an error line so that the next step has something to clear.
        emit _session->loginFailed(401, QString());
        QVERIFY(!codes->errorText().isEmpty());
        // The field's own signal is emitted in place of key presses.
        emit codes->field()->changed();
        QVERIFY(codes->errorText().isEmpty());

        auto *passwords = _world.show(new loginPasswordBox(), true);
        QSignalSpy passwordsClosed(passwords, &LayeredWidget::closed);
        passwords->logoutButton()->clicked();
        QCOMPARE(_session->calls.last(), QStringLiteral("logout"));
        QCOMPARE(passwordsClosed.size(), 0);
        emit _session->loginFailed(401, QString());
        QVERIFY(!passwords->errorText().isEmpty());
        emit passwords->field()->changed();
        QVERIFY(passwords->errorText().isEmpty());
    }

    // ---- the password box ----

    void passwordBoxEmpty() {
        auto *box = _world.show(new loginPasswordBox(), true);
        // Spaces alone count as empty, although the field does hold text.
        box->field()->setText(QStringLiteral("   "));
        box->loginButton()->clicked();
        QCOMPARE(box->errorText(), QStringLiteral("Empty password. Please input."));
        // Unlike the code box, this one sends nothing on opening, so the list is empty without
        // being cleared first.
        QVERIFY(_session->calls.isEmpty());
    }

    // A sign-in (or the database upgrade that follows one) closes it and stores the saved
    // password's validity: 100 years with "Store Password", else 0.
    void passwordBoxSignsIn_data() {
        QTest::addColumn<bool>("store");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("duration");
        // One hundred years of 365 days, with no leap days: 36500 days of 86400000 ms each make
        // 3153600000000 ms.
        QTest::newRow("stored") << true << "login"
                                << "duration u100 3153600000000";
        QTest::newRow("not stored") << false << "login"
                                    << "duration u100 0";
        QTest::newRow("relogin") << true << "relogin"
                                 << "duration u100 3153600000000";
        QTest::newRow("upgrading") << false << "upgrading"
                                   << "duration u100 0";
        // The session may report one sign-in twice: the box acts and closes once.
        QTest::newRow("login, then relogin") << true << "login relogin"
                                             << "duration u100 3153600000000";
    }
    void passwordBoxSignsIn() {
        QFETCH(bool, store);
        QFETCH(QString, outcome);
        QFETCH(QString, duration);
        auto *box = _world.show(new loginPasswordBox(), true);
        QSignalSpy closed(box, &LayeredWidget::closed);
        box->storeCheckbox()->setChecked(store);
        // The outer spaces are trimmed and the inner one is kept: " pa ss " is sent as "pa ss".
        box->field()->setText(QStringLiteral(" pa ss "));
        box->loginButton()->clicked();
        // The account is saved, made current and given its type before the password goes out, and
        // the resource of the session comes last in the call.
        QCOMPARE(_session->calls,
                 (QStringList{"save u100", "current u100", "type u100 PRIO-JMPWIMO-IMUSTVHLW-HPF",
                              "passwordLogin u100 pa ss mac.r1"}));
        // What follows must be caused by the outcome alone, so the sign-in calls are dropped.
        _session->calls.clear();
        const QStringList steps = outcome.split(' ');
        // The words of the row choose which signals are emitted, in this fixed order. They come
        // from the session and not from the box, so a second one can follow after the box has
        // closed.
        if (steps.contains("login")) emit _session->loginSucceed();
        if (steps.contains("relogin")) emit _session->reloginSucceed();
        if (steps.contains("upgrading")) emit _session->upgradingDB();
        // An exact one-line list also catches a duration stored twice, as could happen in the row
        // with both signals.
        QCOMPARE(_session->calls, QStringList{duration});
        QCOMPARE(closed.size(), 1);
    }

    // ---- the passcode box and its throttle ----

    // n below 3 tries at once; from the third bad try on, 5000 ms per try beyond two, capped
    // at 30000 from eight; "at least": the wait itself is enough.
    void throttle_data() {
        // The wait works out as (tries - 2) * 5000 ms: three tries need 5000, seven need 25000 and
        // eight need 30000. Twenty would give 90000 but are held to the cap. The pairs of rows one
        // millisecond apart pin down that the exact wait is enough.
        QTest::addColumn<int>("badTries");
        QTest::addColumn<int>("waited");
        QTest::addColumn<bool>("sent");
        QTest::newRow("two, at once") << 2 << 0 << true;
        QTest::newRow("three, 4999 ms") << 3 << 4999 << false;
        QTest::newRow("three, 5000 ms") << 3 << 5000 << true;
        QTest::newRow("seven, 24999 ms") << 7 << 24999 << false;
        QTest::newRow("seven, 25000 ms") << 7 << 25000 << true;
        QTest::newRow("eight, 29999 ms") << 8 << 29999 << false;
        QTest::newRow("eight, 30000 ms") << 8 << 30000 << true;
        QTest::newRow("twenty, 30000 ms") << 20 << 30000 << true;
    }
    void throttle() {
        QFETCH(int, badTries);
        QFETCH(int, waited);
        QFETCH(bool, sent);
        // The test's time moves only by advance(). Starting at 100000 puts a last try of 0 further
        // back than the longest wait of 30000, so the reset values from init() do not block
        // anything.
        FakeClock clock(100000);
        ScopedClock useClock(&clock);
        cSetOrvoPasscodeBadTries(badTries);
        // The last try is stamped with the present clock, so the advance below makes the elapsed
        // time exactly the row's value.
        cSetOrvoPasscodeLastTry(getms(true));
        clock.advance(waited);
        auto *box = _world.show(new PasscodeBox());
        box->submitButton()->clicked();
        // A throttled click must stop before the session is asked; the error line alone would not
        // prove that.
        QCOMPARE(_session->calls.filter("authenticate").size(), sent ? 1 : 0);
        QCOMPARE(box->errorText(),
                 sent ? QString() : QStringLiteral("Too many tries. Please try again later."));
        QCOMPARE(box->field()->hasError(), !sent);
    }

    // Three wrong passcodes count on the security key's pair only: the lock screen's stays
    // free, and a throttled lock screen does not slow this box.
    void throttlePairsNeverMix() {
        FakeClock clock(100000);
        ScopedClock useClock(&clock);
        // The same box is used for both halves, so the second one also shows that the counters are
        // read afresh at each click.
        auto *box = _world.show(new PasscodeBox());
        for (int i = 1; i <= 3; ++i) {
            // Each check gets its own id, and the verdict arrives before the next click, so no
            // guess is in flight when the throttle is asked. The third click still passes, as only
            // two bad tries are counted by then.
            _session->nextId = QStringLiteral("q%1").arg(i);
            box->submitButton()->clicked();
            emit _session->passcodeAuthFailed(_session->nextId, 0);
        }
        QCOMPARE(cOrvoPasscodeBadTries(), 3);
        QCOMPARE(cPasscodeBadTries(), 0);
        // The rule itself is asked with each pair: no bad tries allow an attempt at once, while
        // three with no time passed refuse it.
        QVERIFY(passcodeCanTry(cPasscodeBadTries(), cPasscodeLastTry()));
        QVERIFY(!passcodeCanTry(cOrvoPasscodeBadTries(), cOrvoPasscodeLastTry()));

        cSetOrvoPasscodeBadTries(0);
        // Nine bad tries made just now would mean a wait of 30000 ms if the box looked at the lock
        // screen's pair. Its own pair is back at 0, so the check must go out.
        cSetPasscodeBadTries(9);
        cSetPasscodeLastTry(getms(true));
        _session->calls.clear();
        box->submitButton()->clicked();
        QCOMPARE(_session->calls.filter("authenticate").size(), 1);
    }

    // Only the verdicts of the box's own checks count; a wrong passcode counts, a service
    // failure does not; an empty passcode is sent; no check started reads as a service
    // failure.
    void verdicts_data() {
        // The box's own check has the id "q1", the recorder's default; the last two rows carry ids
        // that belong to no check of the box.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("badTries");
        QTest::newRow("wrong") << "q1" << 0 << "Wrong Orvo passcode" << 1;
        QTest::newRow("service") << "q1" << 1 << "Orvo service unavailable, please retry" << 0;
        QTest::newRow("another id") << "q0" << 0 << "" << 0;
        QTest::newRow("empty id") << "" << 0 << "" << 0;
    }
    void verdicts() {
        QFETCH(QString, id);
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(int, badTries);
        auto *box = _world.show(new PasscodeBox());
        box->submitButton()->clicked();
        // The empty brackets show that the passcode went out even though nothing was typed.
        QCOMPARE(_session->calls, QStringList{"authenticate []"});
        emit _session->passcodeAuthFailed(id, code);
        // An acceptance that is not the box's own follows each verdict. It must neither close the
        // box nor undo the count: in the first row the line and the one bad try have to be still
        // there.
        emit _session->passcodeAuthSucceed(id == "q1" ? QString("q0") : QString());
        QCOMPARE(box->errorText(), error);
        QCOMPARE(cOrvoPasscodeBadTries(), badTries);
        QCOMPARE(_world.layer->current, static_cast<LayeredWidget *>(box));
    }

    // Guesses sent quickly, before any verdict: each wrong one counts once, and guesses in
    // flight count toward the throttle, so the fourth waits for the verdicts of the first
    // three; then the throttle's wait holds as for guesses sent one by one.
    void everyGuessCounts() {
        FakeClock clock(100000);
        ScopedClock useClock(&clock);
        auto *box = _world.show(new PasscodeBox());
        // The clock stands still and no verdict arrives in this loop. Clicks one to three find at
        // most two guesses in flight and go out; the fourth finds three, which the throttle treats
        // like three bad tries.
        for (int i = 1; i <= 4; ++i) {
            _session->nextId = QStringLiteral("q%1").arg(i);
            box->submitButton()->clicked();
        }
        QCOMPARE(_session->calls.filter("authenticate").size(), 3);
        QCOMPARE(box->errorText(), QStringLiteral("Too many tries. Please try again later."));
        // The verdicts come out of order, "q2" comes twice, and "q4" was never sent. Of the five
        // signals only three belong to open checks, so the count must end at 3 and not at 5.
        for (const char *id : {"q2", "q1", "q3", "q2", "q4"}) {
            emit _session->passcodeAuthFailed(QString::fromLatin1(id), 0);
        }
        QCOMPARE(cOrvoPasscodeBadTries(), 3);
        QCOMPARE(box->errorText(), QStringLiteral("Wrong Orvo passcode"));
        // Three bad tries with no time passed: this click is refused although no guess is in
        // flight any more.
        box->submitButton()->clicked();
        QCOMPARE(_session->calls.filter("authenticate").size(), 3);
        // Exactly the wait that three bad tries ask for, so the next click is the first to pass.
        clock.advance(5000);
        box->submitButton()->clicked();
        // The recorder still returns "q4", left over from the loop, so the check now in flight
        // carries that id; the earlier verdict for it was ignored and does no harm.
        QCOMPARE(_session->calls.filter("authenticate").size(), 4);
        // One guess at a time from here on, and an earlier check's acceptance still opens.
        box->submitButton()->clicked();
        // The three bad tries and the guess in flight make four, and no time has passed since that
        // guess was sent, so a further click adds nothing.
        QCOMPARE(_session->calls.filter("authenticate").size(), 4);
        // The refused click in between must not have made the box forget the check it is waiting
        // for.
        emit _session->passcodeAuthSucceed(QStringLiteral("q4"));
        QCOMPARE(cOrvoPasscodeBadTries(), 0);
    }

    // An empty id means that there will be no verdict, so the box has to report the failure within
    // the click itself. It is not a wrong guess and leaves the count at 0.
    void noCheckStarted() {
        _session->nextId.clear();
        auto *box = _world.show(new PasscodeBox());
        box->field()->setText(QStringLiteral("1234"));
        box->submitButton()->clicked();
        QCOMPARE(box->errorText(), QStringLiteral("Orvo service unavailable, please retry"));
        QCOMPARE(cOrvoPasscodeBadTries(), 0);
    }

    // Accepted: the count starts again, the title bar refreshes, the box closes, then says so.
    void accepted() {
        // Two bad tries are below the throttle, so the submit goes out at once, and they are not
        // zero, so the reset can be seen.
        cSetOrvoPasscodeBadTries(2);
        auto *box = _world.show(new PasscodeBox());
        // Both signals write to one list, since two separate spies could not tell which came
        // first.
        QStringList order;
        connect(box, &LayeredWidget::closed, this, [&order] { order << "closed"; });
        connect(box, &PasscodeBox::passcodeAuthed, this, [&order] { order << "authed"; });
        box->field()->setText(QStringLiteral("1234"));
        box->submitButton()->clicked();
        emit _session->passcodeAuthSucceed(QStringLiteral("q1"));
        QCOMPARE(order, (QStringList{"closed", "authed"}));
        QCOMPARE(cOrvoPasscodeBadTries(), 0);
        // The title bar is refreshed once, and only after the check was accepted.
        QCOMPARE(_session->calls, (QStringList{"authenticate [1234]", "title"}));
    }

    // ---- the organisation server box ----

    void identifiers_data() {
        // An empty second column means that the text is refused and nothing is searched.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("searched");
        QTest::newRow("IPv4") << "10.0.0.1"
                              << "10.0.0.1";
        // The spaces around the name are trimmed before the check, so they do not count as bad
        // characters.
        QTest::newRow("domain") << " example.org "
                                << "example.org";
        QTest::newRow("ID") << "ACME123"
                            << "ACME123";
        // Dots pass but a hyphen does not, even inside a domain name.
        QTest::newRow("hyphen") << "my-corp.org"
                                << "";
        QTest::newRow("port") << "host:443"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("spaces") << "   "
                                << "";
        QTest::newRow("space inside") << "a b"
                                      << "";
        // In ASCII the characters from 91 to 96, among them the brackets, the caret, the
        // underscore and the backquote, lie between "Z" and "a". A single range from "A" to "z"
        // would let them through, so these rows hold the two letter ranges apart.
        QTest::newRow("underscore") << "a_b"
                                    << "";
        QTest::newRow("bracket") << "[::1]"
                                 << "";
        QTest::newRow("caret") << "a^b"
                               << "";
        QTest::newRow("backquote") << "a`b"
                                   << "";
        // A Unicode letter test would accept the last character, so this row pins the rule to
        // ASCII letters.
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("caf\xc3\xa9") << "";
    }
    void identifiers() {
        QFETCH(QString, typed);
        QFETCH(QString, searched);
        auto *box = _world.show(new EnterpriseBox());
        QSignalSpy searching(box, &EnterpriseBox::eServerSearching);
        box->field()->setText(typed);
        box->searchButton()->clicked();
        if (searched.isEmpty()) {
            // A refused text must not clear the stored server choice either, so the list has to be
            // completely empty.
            QVERIFY(_session->calls.isEmpty());
            // The refusal is shown in a box of its own, which is now the current one, and not in
            // the error line.
            auto *inform = qobject_cast<InformBox *>(_world.layer->current);
            QVERIFY(inform);
            QCOMPARE(inform->message().text().original(), QStringLiteral("Invalid IP/domain/ID"));
        } else {
            // The stored choice goes before the new search.
            QCOMPARE(_session->calls, (QStringList{"clear", "discover " + searched}));
            // The search is announced a single time per click, so a listener can start its waiting
            // state on it.
            QCOMPARE(searching.size(), 1);
        }
    }

    // Found: the row and Select; a new search hides Select until its outcome; failed: the
    // error line, the field's error state, no Select; typing clears the line.
    void serverOutcomes() {
        auto *box = _world.show(new EnterpriseBox());
        QSignalSpy selected(box, &EnterpriseBox::eServerSelected);
        // The height without a server row, against which the found state and the return after a
        // failure are measured.
        const int heightBefore = box->maxHeight();
        box->field()->setText(QStringLiteral("acme"));
        box->searchButton()->clicked();
        emit _session->serverDiscoverSucceed();
        QVERIFY(box->found());
        QVERIFY(!box->selectButton()->isHidden());
        // The server row needs space, so the box must report a greater height once a server is
        // found.
        QVERIFY(box->maxHeight() > heightBefore);

        box->searchButton()->clicked();
        QVERIFY(box->selectButton()->isHidden());
        // Called directly because the button is hidden: a choice must not go through while the new
        // search is still open, even though an earlier one had succeeded.
        box->onSelect();
        QCOMPARE(selected.size(), 0);

        emit _session->serverDiscoverFailed();
        // The failure also discards the server found by the first search; the row goes and the
        // height returns to its starting value.
        QVERIFY(!box->found());
        QVERIFY(box->selectButton()->isHidden());
        QCOMPARE(box->errorText(), QStringLiteral("Invalid IP/domain/ID"));
        QVERIFY(box->field()->decoration().error());
        QCOMPARE(box->maxHeight(), heightBefore);
        // Stands for typing in the field, which takes the old error line away.
        emit box->field()->changed();
        QVERIFY(box->errorText().isEmpty());

        // After a failure the same box can search again and succeed, with the text still in the
        // field.
        box->searchButton()->clicked();
        emit _session->serverDiscoverSucceed();
        QSignalSpy closed(box, &LayeredWidget::closed);
        box->selectButton()->clicked();
        // The direct onSelect() above emitted nothing, so this click accounts for the one signal.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(closed.size(), 1);
    }

    // ---- the change-password box ----

    // The nine checks in their order, each with the field it names; only a change that
    // passes all of them is sent.
    void changePassword_data() {
        // Each numbered row passes the checks before its own, so the error shows which check
        // stopped it. The focus column names the field that must have the focus afterwards, with
        // "unchanged" for the one that had it before the click.
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("focus");
        const QString old = "Old12345";
        // This row breaks several rules at once: the old password is empty, the new one starts
        // with a space and the confirmation differs. Only the first is reported.
        QTest::newRow("1 empty old first") << ""
                                           << " x"
                                           << "y" << 2 << "Invalid old password"
                                           << "old";
        QTest::newRow("2 leading space")
            << old << " New12345"
            << " New12345" << 2 << "Password should not start or end with SPACE"
            << "new";
        QTest::newRow("2 trailing space")
            << old << "New12345 "
            << "New12345" << 2 << "Password should not start or end with SPACE"
            << "new";
        // The tab is inside the text, so the check for spaces at the ends lets it pass and the
        // format check stops it.
        QTest::newRow("3 tab inside") << old << "New\t12345"
                                      << "New\t12345" << 2 << "Invalid password format"
                                      << "new";
        QTest::newRow("3 non-ASCII")
            << old << QString::fromUtf8("N\xc3\xa9w12345") << QString::fromUtf8("N\xc3\xa9w12345")
            << 2 << "Invalid password format"
            << "new";
        const QString caseText = "Password MUST contain Capital Letters And Numbers at least";
        // Seven letters without a digit break both the fourth and the fifth rule, which shows that
        // the kinds of characters are checked before the length.
        QTest::newRow("4 no digit, 7 long wins over length") << old << "abcdefg"
                                                             << "abcdefg" << 2 << caseText << "new";
        // An empty new password has no space at its ends and no bad character, so the fourth check
        // is the first to stop it.
        QTest::newRow("4 empty new") << old << ""
                                     << "" << 2 << caseText << "new";
        const QString length = "New password should be 8 - 30 characters";
        // Letters and digits are both there, so only the seven characters are wrong, one below the
        // lower limit.
        QTest::newRow("5 seven") << old << "abc1234"
                                 << "abc1234" << 2 << length << "new";
        // One letter and thirty digits make 31 characters, one above the upper limit; the passing
        // row below has 30.
        QTest::newRow("5 thirty-one")
            << old << "a" + QString(30, '1') << "a" + QString(30, '1') << 2 << length << "new";
        QTest::newRow("6 confirmation differs") << old << "New12345"
                                                << "New123456" << 2 << "Confirm new password failed"
                                                << "new";
        // The old password is right here, and being the same as the new one is found before it is
        // compared with the session's.
        QTest::newRow("7 same as old")
            << old << old << old << 2 << "New password can not be the same as Old password"
            << "new";
        // The old text is well formed but is not the "Old12345" that the recorder accepts, so the
        // error leads back to the first field.
        QTest::newRow("8 wrong old") << "Other123"
                                     << "New12345"
                                     << "New12345" << 2 << "Incorrect old password"
                                     << "old";
        // All the texts are right and only the state is not 2, so no field is to blame and the
        // focus stays where it was.
        QTest::newRow("9 disconnected")
            << old << "New12345"
            << "New12345" << 5
            << "Change password failed, please check your network and try again later."
            << "unchanged";
        // Lower-case letters and one digit are enough for the fourth check, and eight characters
        // are the lower limit of the fifth.
        QTest::newRow("lower case, eight") << old << "abcdefg1"
                                           << "abcdefg1" << 2 << ""
                                           << "unchanged";
        QTest::newRow("thirty") << old << "a" + QString(29, '1') << "a" + QString(29, '1') << 2
                                << ""
                                << "unchanged";
        // The confirmation is trimmed before it is compared, whereas spaces around the new
        // password itself are refused.
        QTest::newRow("confirmation with surrounding spaces") << old << "New12345"
                                                              << "  New12345 " << 2 << ""
                                                              << "unchanged";
    }
    void changePassword() {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, confirm);
        QFETCH(int, state);
        QFETCH(QString, error);
        QFETCH(QString, focus);
        _session->connectedState = state;
        // The focus moves only in an active window.
        _world.layer->window.show();
        QApplication::setActiveWindow(&_world.layer->window);
        // Until the window is active no widget has the application's focus, and the last
        // comparison would see null.
        QVERIFY(QTest::qWaitForWindowActive(&_world.layer->window));
        auto *box = _world.show(new ChangePasswordBox(), true);
        box->oldField()->setText(oldText);
        box->newField()->setText(newText);
        box->confirmField()->setText(confirm);
        // Puts the focus on a known field, so that a check that moves it can be told from one that
        // does not.
        box->confirmField()->setFocus();
        box->confirmButton()->clicked();
        QCOMPARE(box->errorText(), error);
        if (error.isEmpty()) {
            // The exact list shows that the change was sent once. The accepted rows have no spaces
            // to trim.
            QCOMPARE(_session->calls, QStringList{"change " + newText.trimmed()});
            // The dots show that a change is under way, as the recorder has not answered yet.
            QCOMPARE(box->confirmButtonText(), QStringLiteral("Change Password..."));
        } else {
            QVERIFY(_session->calls.isEmpty());
        }
        // Translates the row's word into the field; "unchanged" falls through to the confirmation
        // field, which was given the focus before the click.
        QWidget *expected = focus == "old"   ? box->oldField()
                            : focus == "new" ? box->newField()
                                             : box->confirmField();
        QCOMPARE(QApplication::focusWidget(), expected);
    }

    // A refusal shows the session's text and the button reads "Change Password", not
    // "Confirm"; a success closes the box.
    void changePasswordAnswers() {
        auto *box = _world.show(new ChangePasswordBox(), true);
        box->oldField()->setText(QStringLiteral("Old12345"));
        box->newField()->setText(QStringLiteral("New12345"));
        box->confirmField()->setText(QStringLiteral("New12345"));
        // Leaves a change under way, since the recorder only notes it; the two results that follow
        // are emitted by hand.
        box->confirmButton()->clicked();
        emit _session->changePasswordResult(false, QStringLiteral("Refused"));
        QCOMPARE(box->errorText(), QStringLiteral("Refused"));
        // The dots have to go with the refusal, so that the button no longer looks busy.
        QCOMPARE(box->confirmButtonText(), QStringLiteral("Change Password"));
        // The spy starts after the refusal, so the one signal it counts belongs to the success.
        QSignalSpy closed(box, &LayeredWidget::closed);
        emit _session->changePasswordResult(true, QString());
        QCOMPARE(closed.size(), 1);
    }

    // The window's session wiring gets the two held credential boxes; closed runs once.
    void registeredCredentialBoxes() {
        // Not used by name below, but it has to stay alive while windowBoxes() is asked for its
        // boxes.
        WindowDialogs dialogs;
        int closedCalls = 0;
        // The callback counts its own runs, and the counter outlives the calls made here because
        // both are in this function.
        QWidget *box = windowBoxes()->showCodeBox([&closedCalls] { ++closedCalls; });
        QVERIFY(qobject_cast<loginCodeVerifyBox *>(box));
        // The box is returned as a plain QWidget, so it is cast to the layer's type before the
        // pointers are compared.
        QCOMPARE(_world.layer->current,
                 static_cast<LayeredWidget *>(qobject_cast<LayeredWidget *>(box)));
        QVERIFY(_world.layer->held);
        emit _session->loginSucceed();
        // After the sign-in, closed is emitted once more by hand. These are two possible triggers
        // for the callback, and the count must still be 1.
        emit qobject_cast<LayeredWidget *>(box)->closed();
        QCOMPARE(closedCalls, 1);
        // A null callback is allowed. The second box takes the place of the first and must be held
        // as well.
        QVERIFY(qobject_cast<loginPasswordBox *>(windowBoxes()->showPasswordBox(nullptr)));
        QVERIFY(_world.layer->held);
    }
};

QTEST_MAIN(TestSecretBoxes)
#include "tst_secretboxes.moc"
