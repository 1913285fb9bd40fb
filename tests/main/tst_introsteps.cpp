// The start page: the buttons with and without a partner token, the language offer for each
// chosen and system language (with its log lines), Return going on to the account step, and
// a relayout only when the width changes.

#include "core/settings.h"
#include "lang/lang.h"
#include "main/intro/introsteps.h"
#include "main/intro/introwidget.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QtTest>

#include <memory>

using namespace TestSupport;

// Checks the start page in two ways: as stage 0 of a real IntroWidget, and through the static
// IntroSteps::languageOffer, which needs no widget. Each widget test builds its own container with
// no parent and no window and sizes it to 800x561 before it looks at the page. The access token is
// shared state outside the widgets, so a test sets it before building the container and cleanup()
// clears it after each row.
class IntroStepsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<TempWorkingDir> _dir;

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _dir = std::make_unique<TempWorkingDir>();
    }
    void cleanupTestCase() {
        _dir.reset();
        _env.reset();
    }
    void cleanup() { cSetAccessToken(QString()); }

    void buttons_data() {
        QTest::addColumn<QString>("token");
        QTest::newRow("no token") << "";
        QTest::newRow("partner token") << "t0k3n";
    }
    void buttons() {
        QFETCH(QString, token);
        // The token has to be in place before the container is built, because the page is only
        // inspected afterwards and nothing tells it of a later change.
        cSetAccessToken(token);
        IntroWidget intro(nullptr, nullptr);
        intro.resize(800, 561);
        auto *page = static_cast<IntroSteps *>(intro.stage(0));
        const bool withToken = !token.isEmpty();
        // The container is not shown here, so isVisible() would be false for both kinds of button.
        // isVisibleTo(page) tells whether a button would appear once its page does.
        QCOMPARE(page->startButton()->isVisibleTo(page), withToken);
        QCOMPARE(page->loginButton()->isVisibleTo(page), !withToken);
        QCOMPARE(page->signupButton()->isVisibleTo(page), !withToken);
        // The pair side by side, centred like the start button's row.
        const int W = page->width();
        // Positions are checked in both rows, for hidden buttons too. The pair spans 196 + 8 + 196
        // = 400, so on a page 1400 wide the buttons start at 500 and 704.
        QCOMPARE(page->loginButton()->x(), (W - 400) / 2);
        QCOMPARE(page->signupButton()->x(), (W - 400) / 2 + 196 + 8);
        QCOMPARE(page->loginButton()->y(), int(st::introBtnTop));
        QCOMPARE(QString(lang(lng_start_msgs_login)), QStringLiteral("LOGIN"));
        QCOMPARE(QString(lang(lng_start_msgs_signup)), QStringLiteral("SIGN UP"));
        QCOMPARE(page->startButton()->x(), (W - 300) / 2);
    }

    void languageOffer_data() {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("offer");
        QTest::addColumn<QString>("text");
        QTest::newRow("none chosen") << -2 << 1 << 0 << "Switch to English";
        QTest::newRow("custom file") << -1 << 0 << 0 << "Switch to English";
        QTest::newRow("zh chosen") << 1 << 1 << 0 << "Switch to English";
        QTest::newRow("en on a zh system") << 0 << 1 << 1 << QString::fromUtf8("切换到中文");
        // An offer of -1 with an empty text means that no switch is offered.
        QTest::newRow("en on an en system") << 0 << 0 << -1 << "";
    }
    void languageOffer() {
        QFETCH(int, chosen);
        QFETCH(int, system);
        QFETCH(int, offer);
        QFETCH(QString, text);
        // The capture must exist before the call, or the log line checked below would be missed.
        LogCapture log;
        QString got;
        QCOMPARE(IntroSteps::languageOffer(chosen, system, &got), offer);
        QCOMPARE(got, text);
        QVERIFY(log.text().contains(QStringLiteral("Lang code: %1").arg(chosen)));
    }

    void returnGoesOn() {
        IntroWidget intro(nullptr, nullptr);
        intro.resize(800, 561);
        QTest::keyClick(&intro, Qt::Key_Escape);
        QVERIFY(!intro.stepAnimating());
        QTest::keyClick(&intro, Qt::Key_Return);
        QVERIFY(intro.stepAnimating());
        QCOMPARE(intro.moving(), 1);
        QVERIFY(intro.stage(1));
    }

    void relayoutOnWidthOnly() {
        IntroWidget intro(nullptr, nullptr);
        intro.resize(800, 561);
        auto *page = static_cast<IntroSteps *>(intro.stage(0));
        // An arbitrary spot that the layout would not choose, so a relayout shows itself by moving
        // the button away.
        page->loginButton()->move(3, 4);
        page->resize(page->width(), page->height() + 37);
        QCOMPARE(page->loginButton()->pos(), QPoint(3, 4));
        // Adding 2 keeps the halving exact: from 1400 to 1402 the button's left edge goes from 500
        // to 501.
        page->resize(page->width() + 2, page->height());
        QCOMPARE(page->loginButton()->pos(),
                 QPoint((page->width() - 400) / 2, int(st::introBtnTop)));
    }
};

QTEST_MAIN(IntroStepsTest)
#include "tst_introsteps.moc"
