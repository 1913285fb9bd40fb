// The title bar for a person to look at, and for tst_xtitle on an X server of its own: the
// main window of recording fakes (TitleWorld) with the real title bar and the test art.
//
// "--save DIR" puts the bar into each state of its visibility table (and the badge, the
// overlay, the update and inform buttons, security and test mode), saves a picture of each
// as DIR/<nn>-<state>.png and ends. Run with QT_SCALE_FACTOR=2 for the pictures at 200 %.
//
// Otherwise the window stays up in wide mode with the name strip and the lock button
// ("--test-mode": with the test-mode strip) and reports on standard output, a line each:
// "window <id>", "title x y w h" and "button <name> x y w h" (minimize, maximize, close, lock;
// within the window) once shown, then "ready"; "state maximized" or "state normal" when the
// window's state changes.

#include "TitleWorld.h"
#include "app/application.h"
#include "app/sysbuttons.h"
#include "app/title.h"
#include "core/settings.h"
#include "session/login/XmppManager.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeMediaServices.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

using namespace TestSupport;

namespace {

void galleryReport(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString rectText(const QRect &r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

struct GalleryState {
    const char *name;
    std::function<void(TitleWorld &, Xmpp::XmppManager &)> enter;
};

// Every state starts from a wide window without switches, passcode, requests or counts.
void resetWorld(TitleWorld &world, Xmpp::XmppManager &manager) {
    TitleWorld::setSwitches(false, false, false);
    cSetHasPasscode(false);
    cSetSecurityMode(false);
    cSetTestMode(false);
    cSetConfigScale(cRealScale());
    manager.clear();
    world.histories.unread = world.histories.unreadMutedCount = 0;
    world.histories.ringing = false;
    world.main()->selecting = false;
    world.title()->setHideLevel(0);
    world.title()->setNameText(QStringLiteral(" -    Anna Lindqvist"));
    world.enter(TitleState::Wide);
}

const GalleryState kStates[] = {
    {"wide", [](TitleWorld &world, Xmpp::XmppManager &) { world.enter(TitleState::Wide); }},
    {"wide-token-switches",
     [](TitleWorld &world, Xmpp::XmppManager &) {
         TitleWorld::setSwitches(true, true, true);
         world.enter(TitleState::Wide);
     }},
    {"wide-lock",
     [](TitleWorld &world, Xmpp::XmppManager &) {
         cSetHasPasscode(true);
         world.enter(TitleState::Wide);
     }},
    {"wide-restart-lock-over1",
     [](TitleWorld &world, Xmpp::XmppManager &) {
         cSetHasPasscode(true);
         cSetConfigScale(cRealScale() == dbisTwo ? dbisOne : dbisTwo);
         world.enter(TitleState::Wide);
         // The blink held at its brightest.
         anim::stop(world.title());
         world.title()->animStep(st::updateBlinkDuration);
     }},
    {"wide-inform-lock",
     [](TitleWorld &world, Xmpp::XmppManager &manager) {
         cSetHasPasscode(true);
         manager.addUserSubscription(QStringLiteral("anna"), QStringLiteral("hello"));
         world.enter(TitleState::Wide);
         anim::stop(world.title());
         world.title()->animStep(0);
     }},
    {"wide-choosing-overlay",
     [](TitleWorld &world, Xmpp::XmppManager &) {
         world.main()->selecting = true;
         world.main()->dialogsWidth = 260;
         world.enter(TitleState::Wide);
         world.title()->setHideLevel(1);
     }},
    {"narrow-badge-5",
     [](TitleWorld &world, Xmpp::XmppManager &) {
         world.histories.unread = 5;
         world.enter(TitleState::Narrow);
         world.title()->updateCounter();
     }},
    {"narrow-badge-1234-muted",
     [](TitleWorld &world, Xmpp::XmppManager &) {
         world.histories.unread = world.histories.unreadMutedCount = 1234;
         world.enter(TitleState::Narrow);
         world.title()->updateCounter();
     }},
    {"narrow-settings",
     [](TitleWorld &world, Xmpp::XmppManager &) { world.enter(TitleState::NarrowSettings); }},
    {"narrow-choosing",
     [](TitleWorld &world, Xmpp::XmppManager &) {
         cSetHasPasscode(true);
         world.enter(TitleState::NarrowChoosing);
     }},
    {"locked",
     [](TitleWorld &world, Xmpp::XmppManager &) {
         cSetHasPasscode(true);
         world.enter(TitleState::Locked);
     }},
    {"security-mode",
     [](TitleWorld &world, Xmpp::XmppManager &) {
         cSetSecurityMode(true);
         world.enter(TitleState::Wide);
     }},
    {"test-mode",
     [](TitleWorld &world, Xmpp::XmppManager &) {
         cSetTestMode(true);
         world.enter(TitleState::Wide);
     }},
};

int saveStates(TitleWorld &world, Xmpp::XmppManager &manager, const QString &dir) {
    QDir().mkpath(dir);
    int index = 0;
    for (const GalleryState &state : kStates) {
        // A fresh window for the states that lock it or open the settings page.
        world.shown.reset();
        world.shown = std::make_unique<ShownWindow>(true);
        world.window = world.shown->window.get();
        resetWorld(world, manager);
        state.enter(world, manager);
        QCoreApplication::processEvents();
        const QString path = QStringLiteral("%1/%2-%3.png")
                                 .arg(dir)
                                 .arg(++index, 2, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(state.name));
        if (!world.title()->grab().save(path)) return 1;
        galleryReport(path);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    Application::applyDevicePixelRatio(app.devicePixelRatio());
    const QStringList args = app.arguments();
    TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    FakeMediaServices media;
    ScopedMediaServices useMedia(&media);
    int result = 0;
    {
        Xmpp::XmppManager manager;
        TitleWorld world;
        const int save = args.indexOf(QStringLiteral("--save"));
        if (save >= 0 && save + 1 < args.size()) {
            result = saveStates(world, manager, args.at(save + 1));
        } else {
            resetWorld(world, manager);
            cSetHasPasscode(true);
            cSetTestMode(args.contains(QStringLiteral("--test-mode")));
            world.enter(TitleState::Wide);
            TWindow *window = world.window;
            TitleWidget *title = world.title();
            QObject::connect(
                window->windowHandle(), &QWindow::windowStateChanged, [](Qt::WindowState state) {
                    galleryReport(state == Qt::WindowMaximized ? QStringLiteral("state maximized")
                                                               : QStringLiteral("state normal"));
                });
            auto *poll = new QTimer(window);
            QObject::connect(poll, &QTimer::timeout, [window, title, poll] {
                if (!window->windowHandle() || !window->windowHandle()->isExposed()) return;
                poll->stop();
                const auto inWindow = [window](QWidget *widget) {
                    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
                };
                galleryReport(QStringLiteral("window %1").arg(window->winId()));
                galleryReport(QStringLiteral("title ") + rectText(inWindow(title)));
                const QPair<const char *, QWidget *> buttons[] = {
                    {"minimize", title->minimizeButton()},
                    {"maximize", title->maximizeButton()},
                    {"close", title->closeButton()},
                    {"lock", title->lockButton()},
                };
                for (const auto &button : buttons) {
                    galleryReport(QStringLiteral("button %1 ").arg(QLatin1String(button.first)) +
                                  rectText(inWindow(button.second)));
                }
                galleryReport(QStringLiteral("ready"));
            });
            poll->start(20);
            result = app.exec();
        }
    }
    anim::stopManager();
    return result;
}
