// The main content on an X server of the test's own, as a person sees it: the signed-in window
// at 1000 x 620 with the chat list column (350 pixels) beside the chat, the window narrowed by
// xdotool to the list alone, a frame taken in the middle of the slide-in with its shadow edge,
// and web links from messages reaching the system's browser (a recording BROWSER script behind
// xdg-open) only for web addresses.

#include "app/AppResources.h"
#include "app/MessageLinks.h"
#include "app/window.h"
#include "chat/HistoryHider.h"
#include "core/settings.h"
#include "history/History.h"
#include "lang/lang.h"
#include "main/dialogs/dialogswidget.h"
#include "main/mainpages.h"
#include "main/mainscreens.h"
#include "main/mainwidget.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "support/ShownWindow.h"
#include "support/WidgetTestEnv.h"
#include "support/XvfbDisplay.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

bool run(const QString &program, const QStringList &args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool isWhite(const QColor &c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }

} // namespace

class XMainFrameTest : public QObject {
    Q_OBJECT

public:
    explicit XMainFrameTest(bool xserver) : _xserver(xserver) {}

private:
    bool _xserver;
    std::unique_ptr<WidgetTestEnv> env;
    // The sprites and backgrounds the program paints with.
    std::unique_ptr<App::BuiltInMedia> media;
    QTemporaryDir dir;
    InitOpenSSL openssl;
    std::unique_ptr<SessionFixture> session;
    CallLog log;
    std::unique_ptr<FakeWindowScreens> screens;
    std::unique_ptr<MainScreens> mainScreens;
    std::unique_ptr<ScopedInstall<WindowScreens, &setWindowScreens>> useScreens;
    std::unique_ptr<ShownWindow> shown;

    MainWidget *content() const { return static_cast<MainWidget *>(shown->window->mainWidget()); }
    // The whole screen, with ImageMagick's import as a person's screenshot tool.
    QImage screenshot(const QString &name) {
        QTest::qWait(300);
        const QString path = dir.filePath(name + ".png");
        if (!run("import", {"-window", "root", path})) return QImage();
        return QImage(path);
    }
    // A point of the content in the screen's coordinates.
    QPoint onScreen(int x, int y) const { return content()->mapToGlobal(QPoint(x, y)); }
    // The screen once the window's frame has reached it: the first frame after the window
    // was placed and sized can come late on a busy machine, and until it does the chat area
    // is the server's black. Each case waits for it itself rather than on the cases before.
    QImage paintedScreenshot(const QString &name) {
        QImage shot;
        for (int attempt = 0; attempt < 30; ++attempt) {
            shot = screenshot(name);
            if (!shot.isNull() && shot.pixelColor(onScreen(370, 60)).lightness() > 60) break;
        }
        return shot;
    }

private slots:
    void initTestCase() {
        if (!_xserver) QSKIP("no X server (Xvfb)");
        for (const char *tool : {"import", "xdotool", "xdg-open"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) QSKIP("a tool is missing");
        }
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("TESSALY_KEEP_PICTURES"));
        env = std::make_unique<WidgetTestEnv>();
        media = std::make_unique<App::BuiltInMedia>();
        media->initMedia();
        session = std::make_unique<SessionFixture>();
        for (const char *name : {"u1", "u5"}) {
            Xmpp::User user{QString::fromLatin1(name)};
            Xmpp::peerData()->addUser(&user, false);
        }
        // The program's own stand-in pages: the real chat-list column beside the chat.
        screens = std::make_unique<FakeWindowScreens>(&log);
        mainScreens = std::make_unique<MainScreens>(screens.get());
        useScreens =
            std::make_unique<ScopedInstall<WindowScreens, &setWindowScreens>>(mainScreens.get());
        cSetWideMode(true);
        shown = std::make_unique<ShownWindow>();
        shown->window->move(0, 0);
        shown->window->resize(int(st::wndDefWidth), int(st::wndDefHeight));
        QVERIFY(QTest::qWaitForWindowExposed(shown->window.get()));
    }
    void cleanupTestCase() {
        shown.reset();
        useScreens.reset();
        Xmpp::peerData()->clear();
        session.reset();
        if (media) media->deinitMedia(true);
        media.reset();
        env.reset();
    }

    void wideLayoutOnScreen() {
        MainWidget *m = content();
        QCOMPARE(shown->window->width(), 1000);
        QCOMPARE(m->width(), 1000);
        QCOMPARE(m->dialogsWidget()->geometry(), QRect(0, 0, 350, m->height()));
        QVERIFY(!m->historyWidget()->isHidden());
        QCOMPARE(m->historyWidget()->x(), 350);
        const QImage shot = paintedScreenshot("wide");
        QVERIFY(!shot.isNull());
        // Below the column's filter: the list is white up to its edge, the chat's background
        // starts right after it.
        const int y = m->height() - 40;
        const QPoint lastOfList = onScreen(349, y), firstOfChat = onScreen(350, y);
        QVERIFY2(isWhite(shot.pixelColor(lastOfList)), qPrintable(dir.path()));
        // The chat area has its background: neither the list's white nor the server's black.
        for (const QPoint &chat : {firstOfChat, onScreen(700, y)}) {
            const QColor c = shot.pixelColor(chat);
            QVERIFY2(!isWhite(c) && c.lightness() > 60, qPrintable(c.name() + " " + dir.path()));
        }
    }

    void narrowedByTheWindowManagerTool() {
        MainWidget *m = content();
        const QString id = QString::number(shown->window->winId());
        QVERIFY(
            run("xdotool", {"windowsize", id, "700", QString::number(shown->window->height())}));
        QTRY_COMPARE(shown->window->width(), 700);
        QVERIFY(!cWideMode());
        QTRY_VERIFY(m->historyWidget()->isHidden());
        QCOMPARE(m->dialogsWidget()->width(), 700);
        const QImage shot = screenshot("narrow");
        QVERIFY(isWhite(shot.pixelColor(onScreen(600, m->height() - 40))));
        QVERIFY(
            run("xdotool", {"windowsize", id, "1000", QString::number(shown->window->height())}));
        QTRY_COMPARE(shown->window->width(), 1000);
        QTRY_VERIFY(!m->historyWidget()->isHidden());
    }

    // Halfway through the slide the incoming picture's left edge casts the shadow sprite on
    // the darkened picture under it.
    void midSlideShowsTheShadowEdge() {
        MainWidget *m = content();
        QPixmap previous(m->size());
        previous.fill(QColor(200, 40, 40));
        m->animShow(previous, false);
        env->step(st::slideDuration / 2);
        const int over = m->showSlide().overOffset();
        QVERIFY(over > 100 && over < m->width() - 100);
        m->repaint();
        const QImage shot = screenshot("slide");
        const int y = m->height() / 2;
        const int sw = st::slideShadow.pxWidth();
        const QColor under = shot.pixelColor(onScreen(over - sw - 20, y));
        const QColor besideEdge = shot.pixelColor(onScreen(over - sw - 2, y));
        // The picture under is darkened red up to the sprite's band, which ends where the
        // incoming picture begins.
        QVERIFY2(under.red() > under.green() + 50, qPrintable(under.name()));
        QCOMPARE(besideEdge, under);
        // The band is a shadow: darkest against the incoming picture, fading out away from
        // it.
        const QColor outer = shot.pixelColor(onScreen(over - sw + 2, y));
        const QColor inner = shot.pixelColor(onScreen(over - 2, y));
        QVERIFY2(under.red() - inner.red() > 20,
                 qPrintable(inner.name() + " / " + under.name() + " " + dir.path()));
        QVERIFY2(outer.red() - inner.red() > 15 && qAbs(outer.red() - under.red()) < 12,
                 qPrintable(outer.name() + " / " + inner.name() + " " + dir.path()));
        m->stopAnimation();
    }

    // The target chooser as a person sees it: the area right of the list dimmed with the
    // capsule "Choose recipient..." in the middle; a real click on a group's row asks the card
    // question in a box with its buttons; Escape goes back to the prompt.
    void targetChooserOnScreen() {
        MainWidget *m = content();
        Histories histories;
        ScopedInstall<App::HistoryRegistry, &App::setHistoryRegistry> useHistories(&histories);
        Xmpp::Group group{QStringLiteral("u1_7")};
        group.setAutoSave(false);
        group.setNickname(QStringLiteral("Team"));
        Xmpp::peerData()->addGroup(&group, false)->setAutoSave(false);
        histories.findOrInsert(QStringLiteral("u1_7"), 0)
            ->setPosInDialogsDate(QDateTime::fromSecsSinceEpoch(100000), true);
        auto *column = static_cast<DialogsWidget *>(m->dialogsWidget());

        const QImage before = paintedScreenshot("chooser-before");
        m->shareContactLayer(Xmpp::peerData()->peer(QStringLiteral("u5")));
        HistoryHider *hider = m->hider();
        QVERIFY(hider);
        QCOMPARE(hider->geometry(), QRect(350, 0, m->width() - 350, m->height()));
        env->step(300);
        hider->repaint();
        const QImage prompt = screenshot("chooser-prompt");
        // The chat area is dimmed to half its brightness; in the middle the darker capsule
        // holds the prompt in white letters.
        const QPoint chat = onScreen(370, 60);
        QVERIFY2(before.pixelColor(chat).lightness() > 60, "the chat area was never painted");
        QVERIFY2(prompt.pixelColor(chat).lightness() < before.pixelColor(chat).lightness() * 0.6,
                 qPrintable(dir.path()));
        QVERIFY(isWhite(prompt.pixelColor(onScreen(349, m->height() - 40))));
        const QPoint middle = onScreen(350 + hider->width() / 2, hider->height() / 2);
        const int half =
            (st::forwardMargins.left() + st::forwardFont->width(lang(lng_forward_choose)) +
             st::forwardMargins.right()) /
            2;
        const QColor sheet = prompt.pixelColor(middle - QPoint(half + 12, 0));
        const QColor capsule = prompt.pixelColor(middle - QPoint(half - 3, 0));
        QVERIFY2(capsule.lightness() < sheet.lightness(), qPrintable(dir.path()));
        int letters = 0;
        for (int dx = -half; dx < half; ++dx) {
            for (int dy = -6; dy <= 6; ++dy) {
                if (prompt.pixelColor(middle + QPoint(dx, dy)).lightness() > 200) ++letters;
            }
        }
        QVERIFY2(letters > 30, qPrintable(dir.path()));

        // A real click on the group's row (the first) asks the question.
        const QPoint row =
            onScreen(60, column->scrollArea()->geometry().top() + int(st::dlgHeight) / 2);
        QVERIFY(run("xdotool", {"mousemove", QString::number(row.x()), QString::number(row.y()),
                                "click", "1"}));
        QTRY_VERIFY(hider->wasOffered());
        QCOMPARE(hider->offeredText(), QString("Share contact to group «Team»?"));
        hider->repaint();
        const QImage asked = screenshot("chooser-asked");
        const QRect box = hider->boxRect().translated(hider->mapTo(m, QPoint()));
        QVERIFY(!hider->sendButton()->isHidden() && !hider->cancelButton()->isHidden());
        // The box is white where the capsule's dimmed surroundings were.
        QVERIFY2(isWhite(asked.pixelColor(onScreen(box.left() + 4, box.top() + 4))),
                 qPrintable(dir.path()));
        QVERIFY(!isWhite(prompt.pixelColor(onScreen(box.left() + 4, box.top() + 4))));

        QVERIFY(run("xdotool", {"key", "Escape"}));
        QTRY_VERIFY(!hider->wasOffered());
        hider->repaint();
        const QImage back = screenshot("chooser-back");
        QCOMPARE(back.pixelColor(onScreen(box.left() + 4, box.top() + 4)),
                 prompt.pixelColor(onScreen(box.left() + 4, box.top() + 4)));

        hider->startHide();
        env->step(300);
        QTRY_VERIFY(!m->hider());
        column->destroyData();
    }

    // Links of messages go to the system's browser only as web addresses.
    void linksReachTheBrowserOnlyAsWebAddresses() {
        const QString record = dir.filePath("browser.log");
        const QString script = dir.filePath("browser.sh");
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QString("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(record).toUtf8());
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("BROWSER", script.toUtf8());
        auto recorded = [&record] {
            QFile file(record);
            if (!file.open(QIODevice::ReadOnly)) return QStringList();
            return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        };
        // Refused ones first: a late arrival would show up below.
        for (const QString &url : {QString("file:///etc/passwd"), QString("javascript:alert(1)")}) {
            TextLink(url).onClick(Qt::LeftButton);
            ShareMsgOpenLink(url).onClick(Qt::LeftButton);
        }
        TextLink("https://example.org/a").onClick(Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), QStringList{"https://example.org/a"}, 15000);
        ShareMsgOpenLink("https://example.org/b?x=1").onClick(Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            recorded(), (QStringList{"https://example.org/a", "https://example.org/b?x=1"}), 15000);
        QTest::qWait(1000);
        QCOMPARE(recorded().size(), 2);
        qunsetenv("BROWSER");
    }
};

int main(int argc, char **argv) {
    XvfbDisplay display("1280x800x24");
    QApplication app(argc, argv);
    XMainFrameTest test(display.running());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xmainframe.moc"
