// The chat screen on a window of its own with the group "u1_9" open, whose pinned message is a
// text of several lines by Annie that mentions the user: the pinned bar shows above the empty
// message list. For a person, and for tst_xpinner on an X server. The first argument is the
// account folder. It reads commands from its standard input: "state" prints the bar's parts,
// "quit" ends. It prints "geometry bar|accent|toggle|close x y width height" (global
// coordinates), "toggled <state>" and "title <text>", then "ready" once shown and
// "state done" after each state.

#include "../history/HistoryWorld.h"

#include "GalleryRun.h"

#include "chat/HistoryWidget.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/DataTaskServices.h"
#include "files/SessionDataTaskServices.h"
#include "history/HistoryMessageFactory.h"
#include "history/PinnerWidget.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

using Gallery::report;
using Gallery::reportGeometry;

void reportState(HistoryWidget *screen) {
    if (PinnerWidget *bar = screen->pinnerWidget()) {
        reportGeometry("bar", bar);
        reportGeometry("accent", bar->accentBar());
        reportGeometry("toggle", bar->toggleButton());
        reportGeometry("close", bar->closeButton());
        report(QStringLiteral("toggled %1").arg(bar->toggleButton()->toggled()));
        report(QStringLiteral("title ") + bar->titleLabel()->text());
    }
    report(QStringLiteral("state done"));
}

using ScopedStore = TestSupport::ScopedInstall<DataTaskServices, &setDataTaskServices>;

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: chat_pinnergallery <account folder>\n");
        return 2;
    }
    Gallery::AccountRun run(argv[1]);
    cSetSecurityMode(true);
    Xmpp::setSelf(QStringLiteral("u100"));
    GroupTopManager::shareInstance()->setDeferral([](std::function<void()>) {});
    int result = 0;
    {
        HistoryWorld::World world;
        HistoryMessageFactory factory;
        HistoryWorld::ScopedFactory useFactory(&factory);
        SessionDataTaskServices store;
        ScopedStore useStore(&store);
        Xmpp::User sender(QStringLiteral("u7"));
        sender.setAutoSave(false);
        sender.setNickname(QStringLiteral("Annie"));
        Xmpp::peerData()->addUser(&sender, false);
        Xmpp::Group group(QStringLiteral("u1_9"));
        group.setAutoSave(false);
        group.setNickname(QStringLiteral("Team"));
        Xmpp::peerData()->addGroup(&group, false);

        auto *pinned = new Xmpp::Message(QStringLiteral("pinned"));
        pinned->setAutoSave(false);
        pinned->setWith(QStringLiteral("u1_9"));
        pinned->setSrc(QStringLiteral("u7"));
        pinned->setType(Xmpp::Message::Text);
        pinned->setContent(QStringLiteral("Release at noon\nThe build is green\nPlease test"));
        pinned->setTimestamp(QStringLiteral("1000"));
        pinned->setChatType(Xmpp::Message::GroupChat);
        pinned->setDir(Xmpp::Message::Recv);
        pinned->setAtNames({QStringLiteral("u100")});
        Xmpp::messageData()->addMessage(QStringLiteral("u1_9"), pinned);
        GroupTopManager::shareInstance()->receiveGroupTopMsg(QStringLiteral("u1_9"),
                                                             QStringLiteral("pinned"));

        HistoryWidget screen(nullptr);
        screen.resize(640, 480);
        screen.setWindowTitle(QStringLiteral("pinned bar"));
        screen.show();
        screen.showPeerHistory(QStringLiteral("u1_9"), QString());

        Gallery::InputLines input([&](const QString &line) {
            if (line == QLatin1String("state")) {
                reportState(&screen);
            } else if (line == QLatin1String("quit")) {
                app.quit();
            }
        });
        QTimer::singleShot(300, &screen, [&screen] {
            reportState(&screen);
            report(QStringLiteral("ready"));
        });
        result = app.exec();
        screen.showPeerHistory(QString(), QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        world.histories.reset();
        Xmpp::messageData()->clear();
        GroupTopManager::shareInstance()->reset();
    }
    return result;
}
