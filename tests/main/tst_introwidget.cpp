// The login container with step doubles: the step each stage gets, the moves, the frames of
// the slide, the keys, the inner rectangle, the held notice of a database upgrade, the
// language change and the hand-over to the main screen; the error line of the steps.

#include "app/BackgroundWidget.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "main/intro/introstage.h"
#include "main/intro/introwidget.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/FakeWindowTray.h"
#include "support/fakes/FakeWindowViewer.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// Drives IntroWidget through its own moves while recording steps stand in for the real ones. A
// step maker installed for the whole test class builds StepDouble objects, and these append to
// this one shared list, so tests clear it before the part they compare. intro() gives each test a
// fresh container, reach() walks it to a stage, and endSlide() finishes a slide by calling the
// animation step directly instead of waiting. Tests that need a layer or the main screen build a
// WindowWorld around a real window.
QStringList calls;

QString kindName(IntroWidget::Step kind) {
    switch (kind) {
    case IntroWidget::Step::Account: return QStringLiteral("account");
    case IntroWidget::Step::Password: return QStringLiteral("password");
    case IntroWidget::Step::Code: return QStringLiteral("code");
    case IntroWidget::Step::Ldap: return QStringLiteral("ldap");
    case IntroWidget::Step::SignupRequest: return QStringLiteral("signuprequest");
    case IntroWidget::Step::Signup: return QStringLiteral("signup");
    case IntroWidget::Step::PasswordReset: return QStringLiteral("reset");
    // Leaves the switch for the return below, which also answers a value outside the enum.
    case IntroWidget::Step::Start: break;
    }
    return QStringLiteral("start");
}

// Records every operation the container calls as "<kind>.<operation>".
class StepDouble : public IntroStage {
public:
    // A double starts hidden and is shown only by activate(), so its visibility tells whether the
    // container has activated it.
    StepDouble(IntroWidget *intro, const QString &name) : IntroStage(intro), name(name) { hide(); }

    void activate() override { record("activate"), show(); }
    void prepareShow() override { record("prepareShow"); }
    void deactivate() override { record("deactivate"), hide(); }
    void onNext() override { record("onNext"); }
    void onBack() override { record("onBack"); }
    // Each double claims a way back, so the back button can be expected on the stages they fill.
    bool hasBack() const override { return true; }
    void clean() override { record("clean"); }

    const QString name;

private:
    void record(const char *what) { calls << name + QLatin1Char('.') + QLatin1String(what); }
};

IntroStage *makeDouble(IntroWidget::Step kind, IntroWidget *intro) {
    return new StepDouble(intro, kindName(kind));
}

// The cast gives null both for an empty stage and for a step that is not a double. The second
// lookup tells them apart: an empty stage gives a null string, any other step "start".
QString nameAt(IntroWidget &intro, int stage) {
    auto *step = dynamic_cast<StepDouble *>(intro.stage(stage));
    return step ? step->name : (intro.stage(stage) ? QStringLiteral("start") : QString());
}

void endSlide(IntroWidget &intro) {
    // A slide is over at 200 ms, so 10000 ends it in one call. The check keeps a container at rest
    // from being stepped.
    if (intro.stepAnimating()) intro.animStep_stage(10000);
}

// Brings a container to a stage through the user's own moves.
void reach(IntroWidget &intro, int stage) {
    switch (stage) {
    case 0: break;
    case 1: intro.onIntroNext(); break;
    // The first slide is ended before the second move, so that move starts from a settled stage 1.
    // The walk assumes a container still at stage 0.
    case 2: intro.onIntroNext(), endSlide(intro), intro.onIntroNext(); break;
    case 3: intro.onIntroSignup(); break;
    case 4: intro.onIntroSignup(), endSlide(intro), intro.onIntroNext(); break;
    case 5: intro.onIntroResetPwd(); break;
    }
    // Callers get a settled container, with current() at the requested stage.
    endSlide(intro);
}

// Leaves the step operations empty so that only the error line's text and fading are exercised.
// Tests build it directly, not through the step maker.
class ErrorDouble : public IntroErrorStage {
public:
    explicit ErrorDouble(IntroWidget *intro) : IntroErrorStage(intro) {}
    void activate() override {}
    void deactivate() override {}
    void onNext() override {}
    void onBack() override {}

protected:
    QRect errorRect() const override { return QRect(0, 0, 100, int(st::introErrHeight)); }
};

// The real window with recording parts, registered as App::wnd() for its life.
struct WindowWorld {
    // The order of these members matters. The log comes before the fakes that keep its address,
    // and each fake before the scope that installs it. Destruction runs in reverse, so a scope
    // ends while its fake still exists.
    TempWorkingDir dir;
    CallLog log;
    FakeWindowScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    FakeWindowLayer layer{&log};
    ScopedWindowLayer useLayer{&layer};
    FakeWindowTray tray{&log};
    ScopedWindowTray useTray{&tray};
    FakeWindowViewer viewer{&log};
    ScopedWindowViewer useViewer{&viewer};
    std::unique_ptr<TWindow> window;
    TWindow *previous = nullptr;

    WindowWorld() {
        window = std::make_unique<TWindow>();
        // Registered before init() and firstShow(), so App::wnd() already answers with this window
        // while they run.
        previous = App::setWnd(window.get());
        window->createWinId();
        window->init();
        window->firstShow();
        window->resize(800, 600);
    }
    ~WindowWorld() {
        // The former window is put back before this one is destroyed, so App::wnd() is not left
        // pointing at a deleted object. Deferred deletions are then carried out while the fakes
        // are still installed, since members go only after this body.
        App::setWnd(previous);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

class IntroWidgetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    IntroStepMaker _before = nullptr;
    std::unique_ptr<IntroWidget> _intro;

    // The list is cleared last, after the new container is built and the old one destroyed, so it
    // starts with the test's first move. The reference holds until cleanup() or the next call.
    IntroWidget &intro() {
        _intro = std::make_unique<IntroWidget>(nullptr, nullptr);
        _intro->resize(800, 561);
        calls.clear();
        return *_intro;
    }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        // Keeps the maker that was installed before, so that cleanupTestCase() can put it back.
        _before = setIntroStepMaker(&makeDouble);
    }
    void cleanupTestCase() {
        setIntroStepMaker(_before);
        _env.reset();
    }
    void cleanup() {
        _intro.reset();
        cSetAccessToken(QString());
        // Steps given up with deleteLater() would otherwise wait for an event loop and could
        // outlive the row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void stageTwoByLoginType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("step");
        QTest::newRow("password") << 0 << "password";
        QTest::newRow("code") << 1 << "code";
        QTest::newRow("directory") << 2 << "ldap";
        // Type 3 gets the same step as type 1.
        QTest::newRow("other") << 3 << "code";
    }
    void stageTwoByLoginType() {
        QFETCH(int, type);
        QFETCH(QString, step);
        IntroWidget &w = intro();
        // Chosen before the walk, because stage 2 is built on the way there.
        emit w.loginTypeChanged(IntroWidget::LoginType(type));
        reach(w, 2);
        QCOMPARE(w.current(), 2);
        QCOMPARE(nameAt(w, 1), QStringLiteral("account"));
        QCOMPARE(nameAt(w, 2), step);
        // Stage 2 is built again on every pass, even for the same type.
        QPointer<IntroStage> first = w.stage(2);
        w.onIntroBack();
        endSlide(w);
        QCOMPARE(w.current(), 1);
        w.onIntroNext();
        // Compared before the deferred deletions run. Once the old step is deleted the QPointer is
        // null, and differing from null would prove nothing about a rebuild.
        QVERIFY(w.stage(2) != first.data());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        endSlide(w);
        QCOMPARE(nameAt(w, 2), step);
    }

    void backMoves_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("start page stays") << 0 << 0;
        QTest::newRow("account") << 1 << 0;
        QTest::newRow("login step") << 2 << 1;
        QTest::newRow("sign-up request to the start page") << 3 << 0;
        QTest::newRow("sign-up data") << 4 << 3;
        QTest::newRow("reset to the account step") << 5 << 1;
    }
    void backMoves() {
        QFETCH(int, from);
        QFETCH(int, to);
        IntroWidget &w = intro();
        reach(w, from);
        QCOMPARE(w.current(), from);
        w.onIntroBack();
        // Only the start page row has equal stages, and there no slide may begin.
        QCOMPARE(w.stepAnimating(), from != to);
        endSlide(w);
        QCOMPARE(w.current(), to);
        QCOMPARE(w.backButton()->isVisibleTo(&w), to != 0);
    }

    void walks() {
        IntroWidget &w = intro();
        w.onIntroSignup();
        // The distance to the target, 3 - 0. The stages passed over are built as well, but stage 4
        // beyond the target is not.
        QCOMPARE(w.moving(), 3);
        QCOMPARE(nameAt(w, 1), QStringLiteral("account"));
        QCOMPARE(nameAt(w, 2), QStringLiteral("password"));
        QCOMPARE(nameAt(w, 3), QStringLiteral("signuprequest"));
        QVERIFY(!w.stage(4));
        endSlide(w);
        QCOMPARE(w.current(), 3);
        QVERIFY(calls.contains("signuprequest.prepareShow"));
        QVERIFY(calls.endsWith("signuprequest.activate"));

        // From 3 the reset walk builds the sign-up data and reset steps.
        w.onIntroResetPwd();
        // From stage 3 to stage 5 the distance is 2.
        QCOMPARE(w.moving(), 2);
        endSlide(w);
        QCOMPARE(w.current(), 5);
        QCOMPARE(nameAt(w, 4), QStringLiteral("signup"));
        QCOMPARE(nameAt(w, 5), QStringLiteral("reset"));
        // Past the last stage nothing moves.
        QVERIFY(!w.createNext());
        w.onIntroNext();
        QVERIFY(!w.stepAnimating());
    }

    void signupRefusedWithToken() {
        cSetAccessToken(QStringLiteral("partner-token"));
        IntroWidget &w = intro();
        w.onIntroSignup();
        QVERIFY(!w.stepAnimating());
        QCOMPARE(w.current(), 0);
        // The refusal comes before any step is built, so stage 1 is still empty.
        QVERIFY(!w.stage(1));
    }

    // After a registration (4) or a reset (5) stage 2 becomes a password step, whatever type
    // was chosen before.
    void passwordAfterRegistrationOrReset_data() {
        QTest::addColumn<int>("from");
        QTest::newRow("registration") << 4;
        QTest::newRow("reset") << 5;
    }
    void passwordAfterRegistrationOrReset() {
        QFETCH(int, from);
        IntroWidget &w = intro();
        // Another type is chosen first, so the password step found at the end can only come from
        // onIntroPwd().
        emit w.loginTypeChanged(IntroWidget::VerificationCodeLogin);
        reach(w, from);
        w.onIntroPwd();
        // Going back gives a negative distance: -2 from stage 4 and -3 from stage 5.
        QCOMPARE(w.moving(), 2 - from);
        endSlide(w);
        QCOMPARE(w.current(), 2);
        QCOMPARE(nameAt(w, 2), QStringLiteral("password"));
        QCOMPARE(w.loginType(), IntroWidget::PasswordLogin);
    }

    // Switching login kind on stage 2 rebuilds it in place, sliding backwards.
    void distanceZeroRunsBackwards() {
        IntroWidget &w = intro();
        emit w.loginTypeChanged(IntroWidget::VerificationCodeLogin);
        reach(w, 2);
        QPointer<IntroStage> old = w.stage(2);
        emit w.loginTypeChanged(IntroWidget::verificationLdapLogin);
        w.onIntroCodeOrOrvoidLogin();
        // Start and target are the same stage, so the distance is 0 as it is at rest. Only
        // stepAnimating() shows that a slide is running.
        QCOMPARE(w.moving(), 0);
        QVERIFY(w.stepAnimating());
        QCOMPARE(w.hideOffset(), 0);
        // The new step starts one shift to the left, where a forward slide starts it to the right.
        QCOMPARE(w.showOffset(), -int(st::introSlideShift));
        QVERIFY(old.data() && old->isHidden()); // gone from the event loop, not under its caller
        endSlide(w);
        QCOMPARE(w.current(), 2);
        QCOMPARE(nameAt(w, 2), QStringLiteral("ldap"));
        QVERIFY(calls.endsWith("ldap.activate"));
    }

    void slideFrames_data() {
        QTest::addColumn<double>("ms");
        QTest::newRow("0") << 0.;
        QTest::newRow("100") << 100.;
        QTest::newRow("150") << 150.;
    }
    void slideFrames() {
        QFETCH(double, ms);
        IntroWidget &w = intro();
        w.onIntroNext();
        // True means that the slide goes on, so the rows stay below 200 ms.
        QVERIFY(w.animStep_stage(ms));
        // dt is the elapsed share of the slide: 100 ms gives 0.5. The leaving step moves from 0
        // towards -shift, the arriving one from shift towards 0.
        const double shift = st::introSlideShift, dt = ms / 200.;
        QCOMPARE(w.hideOffset(), qRound(anim::easeInCirc(-shift, dt)));
        QCOMPARE(w.showOffset(), qRound(shift + anim::easeOutCirc(-shift, dt)));
        QCOMPARE(w.hideOpacity(), 1 + anim::easeOutCirc(-1, dt));
        QCOMPARE(w.showOpacity(), anim::easeInCirc(1, dt));
        // The start page has no back button: it fades in with the arriving step.
        QCOMPARE(w.backOpacity(), w.showOpacity());
        QVERIFY(w.backButton()->isVisibleTo(&w));
        // Neither step is visible as a widget during the slide. The arriving double is shown by
        // activate(), which comes at the end.
        QVERIFY(w.stage(0)->isHidden() && w.stage(1)->isHidden());
    }
    void slideEnds() {
        IntroWidget &w = intro();
        w.onIntroNext();
        // 200 ms is already the end: the step returns false and the offsets and opacities are at
        // their resting values.
        QVERIFY(!w.animStep_stage(200));
        QCOMPARE(w.current(), 1);
        QCOMPARE(w.moving(), 0);
        QCOMPARE(w.showOffset(), 0);
        QCOMPARE(w.showOpacity(), 1.);
        QCOMPARE(w.backOpacity(), 1.);
        QCOMPARE(calls, QStringList({"account.prepareShow", "account.activate"}));
    }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("call");
        QTest::newRow("escape") << int(Qt::Key_Escape) << "account.onBack";
        QTest::newRow("return") << int(Qt::Key_Return) << "account.onNext";
        QTest::newRow("enter") << int(Qt::Key_Enter) << "account.onNext";
        QTest::newRow("space") << int(Qt::Key_Space) << "account.onNext";
        QTest::newRow("other") << int(Qt::Key_A) << "";
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(QString, call);
        IntroWidget &w = intro();
        w.onIntroNext();
        QTest::keyClick(&w, Qt::Key(key)); // ignored while the slide runs
        // prepareShow() belongs to the start of the slide and activate() to its end, so during the
        // slide the list holds just this entry.
        QCOMPARE(calls, QStringList({"account.prepareShow"}));
        endSlide(w);
        // Drops the "account.activate" that the end of the slide recorded.
        calls.clear();
        QTest::keyClick(&w, Qt::Key(key));
        QCOMPARE(calls, call.isEmpty() ? QStringList() : QStringList({call}));
    }

    void innerRect_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("rect");
        // The width stays 1400 and is centred: (800 - 1400) / 2 = -300. For 1001 the half is
        // -199.5, which comes out as -199. Top and height together end one pixel short of the
        // container: 80 + 480 = 560 of 561.
        QTest::newRow("800x561") << QSize(800, 561) << QRect(-300, 80, 1400, 480);
        QTest::newRow("odd") << QSize(1001, 601) << QRect(-199, 100, 1400, 500);
    }
    void innerRect() {
        QFETCH(QSize, size);
        QFETCH(QRect, rect);
        IntroWidget &w = intro();
        w.resize(size);
        QCOMPARE(w.innerRect(), rect);
        // The current step follows the inner rectangle when the container is resized.
        QCOMPARE(w.stage(0)->geometry(), rect);
    }

    void errorLine() {
        IntroWidget &w = intro();
        ErrorDouble step(&w);
        step.showError(QStringLiteral("Wrong"));
        QVERIFY(step.animating());
        QVERIFY(step.animStep(st::introErrDuration / 2));
        // The fade is linear, so half the duration gives exactly half the opacity.
        QCOMPARE(step.errorOpacity(), 0.5);
        QVERIFY(!step.animStep(st::introErrDuration));
        anim::stop(&step); // as the manager does on a false step
        QCOMPARE(step.errorOpacity(), 1.);
        // The same text again starts nothing.
        step.showError(QStringLiteral("Wrong"));
        QVERIFY(!step.animating());
        // Fading out keeps the old text on screen until the end.
        step.showError(QString());
        QVERIFY(step.animating());
        step.animStep(st::introErrDuration / 2);
        QCOMPARE(step.errorText(), QStringLiteral("Wrong"));
        QVERIFY(!step.animStep(st::introErrDuration));
        QCOMPARE(step.errorOpacity(), 0.);
        // The old text is dropped only with the last step of the fade.
        QCOMPARE(step.errorText(), QString());
    }

    void upgradeNoticeHeld() {
        WindowWorld world;
        auto *w = new IntroWidget(world.window->body(), world.window.get());
        w->onUpgradingDB();
        QVERIFY(world.window->layerShown());
        _env->step(500);
        QTest::keyClick(world.window->layerHost(), Qt::Key_Escape);
        // A click near the corner of the layer, together with Escape above, tries the usual ways
        // to dismiss a box. Neither may close this one.
        QTest::mouseClick(world.window->layerHost(), Qt::LeftButton, {}, QPoint(2, 2));
        _env->step(500);
        QCoreApplication::processEvents();
        QVERIFY(world.window->layerShown());
        // Only the end of the upgrade releases the notice.
        w->onUpgradedDB();
        _env->step(500);
        _env->step(500);
        QTRY_VERIFY(!world.window->layerShown());
    }

    void finishHandsOver() {
        WindowWorld world;
        world.window->setupIntro(false, false);
        auto *w = new IntroWidget(world.window->body(), world.window.get());
        // The test does not rely on whether finish() destroys the container. If it does, the guard
        // turns null and the delete at the end does nothing.
        QPointer<IntroWidget> guard(w);
        w->onIntroSignup();
        endSlide(*w);
        // Both records are cleared after the slide, so what follows comes from finish() alone.
        calls.clear();
        world.log.clear();
        w->finish();
        // Only the current step is cleaned. Stages 1 and 2 were built on the way to 3 but get no
        // call.
        QCOMPARE(calls, QStringList({"signuprequest.clean"}));
        QVERIFY(world.log.calls().contains(QStringLiteral("create main")));
        delete guard.data();
    }

    // Last: it asks the application to quit.
    void changeLanguage() {
        TempWorkingDir dir;
        IntroWidget &w = intro();
        // The starting values differ from the expected ones, so the checks below cannot pass on
        // leftovers.
        cSetLang(-2);
        cSetRestarting(false);
        // Names the language to switch to, and onChangeLang() then carries the switch out, so the
        // order matters.
        w.langChangeTo(1);
        w.onChangeLang();
        QCOMPARE(cLang(), 1);
        QVERIFY(cRestarting());
        QVERIFY(!cRestartingToSettings());
        QVERIFY(App::quiting());
    }
};

QTEST_MAIN(IntroWidgetTest)
#include "tst_introwidget.moc"
