// The lock screen in the main window under the offscreen platform, over real local storage
// whose map was given a passcode: the throttle of tries on the test's clock, what Submit does
// with an empty, a wrong and a right passcode signed out and signed in, the three ways to
// submit, presses that stop at the lock screen, the layout, the slide and the picture.

#include "LockScreens.h"
#include "app/PlatformWindow.h"
#include "app/appaccessors.h"
#include "app/passcodewidget.h"
#include "app/sysbuttons.h"
#include "app/window.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowTray.h"
#include "support/fakes/FakeWindowViewer.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const QByteArray kPasscode = "2468";

void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The live copy of the map file.
QString mapPath() {
    const QString base = Local::userBasePath() + QStringLiteral("map");
    return QFile::exists(base + QLatin1Char('1')) ? base + QLatin1Char('1')
                                                  : base + QLatin1Char('0');
}

// Local storage in a fresh folder with a map given the passcode, and the window with the
// real lock screen, registered as App::wnd() for its life.
struct LockWorld {
    TempWorkingDir dir;
    CallLog log;
    LockScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    FakeWindowLayer layer{&log};
    ScopedWindowLayer useLayer{&layer};
    FakeWindowTray tray{&log};
    ScopedWindowTray useTray{&tray};
    FakeWindowViewer viewer{&log};
    ScopedWindowViewer useViewer{&viewer};
    std::unique_ptr<TWindow> window;
    TWindow *previous = nullptr;

    LockWorld() {
        Local::readSettings();
        (void)Local::readMap(QByteArray());
        if (!Local::setPasscode(kPasscode)) qWarning("the passcode was not set");
        cSetPasscodeBadTries(0);
        cSetPasscodeLastTry(0);
        window = std::make_unique<TWindow>();
        previous = App::setWnd(window.get());
        window->createWinId();
        window->init();
        window->setupIntro(false, false);
        window->firstShow();
        window->resize(800, 600);
        QCoreApplication::processEvents();
    }
    ~LockWorld() {
        App::setWnd(previous);
        window.reset();
        flushDeletions();
        Local::reset();
        Local::closeUserFolder();
        cSetHasPasscode(false);
    }
    // Locks at once and returns the lock screen.
    PasscodeWidget *lock() {
        window->setupPasscode(false);
        return qobject_cast<PasscodeWidget *>(window->passcodeWidget());
    }
};

void typeAndSubmit(PasscodeWidget *lock, const QString &text) {
    lock->field()->setText(text);
    lock->onSubmit();
}

} // namespace

class PasscodeTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }
    void cleanup() { flushDeletions(); }

    // Three quick failures are all tried; then each try waits from the last real failure:
    // a refused try is not counted and does not move the time.
    void wrongTriesAreThrottled() {
        LockWorld world;
        PasscodeWidget *lock = world.lock();
        QVERIFY(lock);
        const QString wrong = lang(lng_passcode_wrong), flood = lang(lng_flood_error);
        for (int i = 1; i <= 3; ++i) {
            typeAndSubmit(lock, QStringLiteral("1111"));
            QCOMPARE(cPasscodeBadTries(), i);
            QCOMPARE(lock->error(), wrong);
        }
        const uint64 third = cPasscodeLastTry();
        QCOMPARE(third, getms(true));

        _env->clock.advance(4999);
        typeAndSubmit(lock, QStringLiteral("1111"));
        QCOMPARE(lock->error(), flood);
        QCOMPARE(cPasscodeBadTries(), 3);
        QCOMPARE(cPasscodeLastTry(), third);
        // Even the right passcode is not tried while refused.
        typeAndSubmit(lock, QString::fromUtf8(kPasscode));
        QCOMPARE(world.window->passcodeWidget(), lock);

        _env->clock.advance(1);
        typeAndSubmit(lock, QStringLiteral("1111"));
        QCOMPARE(cPasscodeBadTries(), 4);
        QCOMPARE(lock->error(), wrong);

        _env->clock.advance(9999);
        typeAndSubmit(lock, QStringLiteral("1111"));
        QCOMPARE(lock->error(), flood);
        QCOMPARE(cPasscodeBadTries(), 4);
        _env->clock.advance(1);
        typeAndSubmit(lock, QStringLiteral("1111"));
        QCOMPARE(cPasscodeBadTries(), 5);
    }

    // An empty field flashes and counts nothing; a wrong passcode is counted with its time,
    // says so and selects the text; typing clears the error; no passcode reaches the log.
    void emptyAndWrongSubmits() {
        LockWorld world;
        LogCapture capture;
        PasscodeWidget *lock = world.lock();
        lock->onSubmit();
        QVERIFY(lock->field()->errorState() != 0);
        QCOMPARE(cPasscodeBadTries(), 0);
        QVERIFY(lock->error().isEmpty());

        typeAndSubmit(lock, QStringLiteral("13579"));
        QCOMPARE(cPasscodeBadTries(), 1);
        QCOMPARE(cPasscodeLastTry(), getms(true));
        QCOMPARE(lock->error(), lang(lng_passcode_wrong));
        QCOMPARE(lock->field()->selectedText(), QStringLiteral("13579"));
        // The field takes the focus of the (inactive) window.
        QCOMPARE(world.window->focusWidget(), static_cast<QWidget *>(lock->field()));

        // An empty submit leaves a shown error; typing one character (over the selected
        // text) clears it.
        const QString shown = lock->error();
        lock->field()->blockSignals(true);
        lock->field()->setText(QString());
        lock->field()->blockSignals(false);
        lock->onSubmit();
        QCOMPARE(lock->error(), shown);
        QCOMPARE(cPasscodeBadTries(), 1);
        lock->field()->blockSignals(true);
        lock->field()->setText(QStringLiteral("13579"));
        lock->field()->blockSignals(false);
        lock->field()->selectAll();
        QVERIFY(!lock->error().isEmpty());
        QTest::keyClick(lock->field(), Qt::Key_7);
        QCOMPARE(lock->field()->text(), QStringLiteral("7"));
        QVERIFY(lock->error().isEmpty());
        QVERIFY(!capture.contains(QStringLiteral("13579")));
        QVERIFY(!capture.contains(QString::fromUtf8(kPasscode)));
    }

    // Signed out, a passcode that opens the map (1), or a map that cannot be read at all (0),
    // resets the count, keeps the time of the last failure and brings the sign-in steps.
    void goodReadShowsSignIn_data() {
        QTest::addColumn<bool>("mapGone");
        QTest::newRow("right passcode") << false;
        QTest::newRow("map unreadable") << true;
    }
    void goodReadShowsSignIn() {
        QFETCH(bool, mapGone);
        LockWorld world;
        PasscodeWidget *lock = world.lock();
        typeAndSubmit(lock, QStringLiteral("0000"));
        const uint64 failed = cPasscodeLastTry();
        _env->clock.advance(100);
        if (mapGone) {
            for (const QString &name : QDir(Local::userBasePath()).entryList(QDir::Files))
                QVERIFY(QFile::remove(Local::userBasePath() + name));
        }
        world.log.clear();
        typeAndSubmit(lock, mapGone ? QStringLiteral("anything") : QString::fromUtf8(kPasscode));
        QCOMPARE(cPasscodeBadTries(), 0);
        QCOMPARE(cPasscodeLastTry(), failed);
        QVERIFY(!world.window->passcodeWidget());
        QVERIFY(world.window->introWidget());
        QVERIFY(world.log.calls().contains(QStringLiteral("intro.animShow")));
        QVERIFY(Local::userFilesWritable());
    }

    // Enter in the field, the Submit button and the title bar's lock button all submit.
    void threeWaysToSubmit_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("enter") << 0;
        QTest::newRow("return") << 1;
        QTest::newRow("submit button") << 2;
        QTest::newRow("lock button") << 3;
    }
    void threeWaysToSubmit() {
        QFETCH(int, way);
        LockWorld world;
        PasscodeWidget *lock = world.lock();
        LockBtn lockButton(nullptr, world.window.get());
        lock->field()->setText(QStringLiteral("bad"));
        switch (way) {
        case 0: QTest::keyClick(lock->field(), Qt::Key_Enter); break;
        case 1: QTest::keyClick(lock->field(), Qt::Key_Return); break;
        case 2: QTest::mouseClick(lock->submitButton(), Qt::LeftButton); break;
        case 3: QTest::mouseClick(&lockButton, Qt::LeftButton); break;
        }
        QCOMPARE(cPasscodeBadTries(), 1);
        QCOMPARE(lock->error(), lang(lng_passcode_wrong));
    }

    // Presses on the lock screen's own area are consumed there.
    void pressesEndAtTheLockScreen() {
        LockWorld world;
        PasscodeWidget *lock = world.lock();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(lock, &press);
        QVERIFY(press.isAccepted());
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(lock, &key);
        QVERIFY(key.isAccepted());
    }

    // The field a third of the way down and centred, Submit below it by the skip, the link
    // centred below; a resize of the window follows, less the title bar.
    void layoutFollowsTheWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("1001x777") << QSize(1001, 777);
    }
    void layoutFollowsTheWindow() {
        QFETCH(QSize, size);
        LockWorld world;
        PasscodeWidget *lock = world.lock();
        world.window->resize(size);
        QCoreApplication::processEvents();
        const QSize body = world.window->body()->size();
        QCOMPARE(lock->geometry(), QRect(0, int(st::titleHeight), body.width(),
                                         body.height() - int(st::titleHeight)));
        const QRect field = lock->field()->geometry(), submit = lock->submitButton()->geometry(),
                    link = lock->logoutLink()->geometry();
        QCOMPARE(field.x(), (lock->width() - field.width()) / 2);
        QCOMPARE(field.y(), lock->height() / 3);
        QCOMPARE(submit.topLeft(),
                 QPoint(field.x(), field.y() + field.height() + int(st::passcodeSubmitSkip)));
        QCOMPARE(link.x(), field.x() + (field.width() - link.width()) / 2);
        QCOMPARE(link.y(), submit.y() + submit.height() + st::linkFont->ascent);
        QVERIFY(field.width() > 0 && submit.width() > 0 && link.width() > 0);
    }

    // The slide: the controls hidden while it runs; a step at progress 1 or more ends it,
    // shows them and focuses the field.
    void slideEndsAtProgressOne_data() {
        QTest::addColumn<double>("endMs");
        QTest::newRow("exactly") << double(st::slideDuration);
        QTest::newRow("late") << 5000.;
    }
    void slideEndsAtProgressOne() {
        QFETCH(double, endMs);
        LockWorld world;
        world.window->setupPasscode(true);
        auto *lock = qobject_cast<PasscodeWidget *>(world.window->passcodeWidget());
        QVERIFY(lock && lock->sliding());
        QVERIFY(lock->field()->isHidden() && lock->submitButton()->isHidden() &&
                lock->logoutLink()->isHidden());
        QVERIFY(lock->animStep_show(st::slideDuration / 2));
        QVERIFY(lock->field()->isHidden());
        QVERIFY(!lock->animStep_show(endMs));
        QVERIFY(!lock->sliding());
        QVERIFY(lock->field()->isVisibleTo(lock) && lock->submitButton()->isVisibleTo(lock) &&
                lock->logoutLink()->isVisibleTo(lock));
        QCOMPARE(world.window->focusWidget(), static_cast<QWidget *>(lock->field()));
    }

    // Locked over a signed-in session: a wrong passcode is a counted failure; the right one
    // removes the lock screen and slides the kept content back, without a new map.
    void signedInUnlockKeepsTheMap() {
        LockWorld world;
        world.window->setupMain(false);
        MainScreen *main = world.window->mainWidget();
        QVERIFY(main);
        QTRY_VERIFY(!Local::mapChanged());
        // The automatic lock after the idle limit, with its slide.
        const int32 autoLock = cAutoLock();
        cSetAutoLock(60);
        psUserActionDone();
        world.window->checkAutoLock();
        QVERIFY(!world.window->passcodeWidget());
        _env->clock.advance(60000);
        world.window->checkAutoLock();
        auto *lock = qobject_cast<PasscodeWidget *>(world.window->passcodeWidget());
        QVERIFY(lock && lock->sliding());
        QVERIFY(!lock->animStep_show(st::slideDuration));
        cSetAutoLock(autoLock);
        QVERIFY(main->isHidden());
        const QByteArray before = readFileBytes(mapPath());
        typeAndSubmit(lock, QStringLiteral("8642"));
        QCOMPARE(cPasscodeBadTries(), 1);
        QCOMPARE(lock->error(), lang(lng_passcode_wrong));

        world.log.clear();
        typeAndSubmit(lock, QString::fromUtf8(kPasscode));
        QCOMPARE(cPasscodeBadTries(), 0);
        QVERIFY(!world.window->passcodeWidget());
        QCOMPARE(world.window->mainWidget(), main);
        QVERIFY(world.log.calls().contains(QStringLiteral("main.animShow back")));
        QVERIFY(!main->isHidden());
        QCOMPARE(readFileBytes(mapPath()), before);
        QVERIFY(!Local::mapChanged());
    }

    // The picture: the heading and the field in place, the error text in its colour.
    void lockScreenPicture() {
        LockWorld world;
        PasscodeWidget *lock = world.lock();
        typeAndSubmit(lock, QStringLiteral("1"));
        const QImage shot = lock->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString out = qEnvironmentVariable("TESSALY_SHOTS");
        if (!out.isEmpty()) shot.save(out + QStringLiteral("/lockscreen.png"));
        const QRect field = lock->field()->geometry();
        const QRect errorRect(0, field.bottom() + 1, lock->width(), int(st::passcodeSubmitSkip));
        const QColor error = st::setErrColor->color;
        int errorPixels = 0, otherRed = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                const bool reddish = c.red() > 150 && c.green() < 140 && c.blue() < 130;
                if (!reddish) continue;
                if (errorRect.contains(x, y) && !field.contains(x, y)) {
                    ++errorPixels;
                } else if (!field.contains(x, y)) {
                    ++otherRed;
                }
            }
        }
        QVERIFY(error.red() > 150);
        QVERIFY2(errorPixels > 20, qPrintable(QString::number(errorPixels)));
        QCOMPARE(otherRed, 0);
        // The heading is drawn above the field, in the header's band.
        const QRect heading(0, field.y() - int(st::passcodeHeaderHeight), lock->width(),
                            int(st::passcodeHeaderHeight));
        int dark = 0;
        for (int y = heading.top(); y <= heading.bottom(); ++y) {
            for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 100;
        }
        QVERIFY(dark > 50);
    }
};

int main(int argc, char **argv) {
    // The idle time of the automatic lock follows the test's clock, not an X server.
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    PasscodeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_passcode.moc"
