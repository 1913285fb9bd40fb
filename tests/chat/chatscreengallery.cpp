// The chat screen on a window of its own over two users' chats and a group ("u1_5") of the own
// account ("u13800138000", Ann the chief), with the real local storage in the folder given as
// the first argument (a new account folder at the first start, the same one read again at the
// next). For a person, and for tst_xchatscreen on an X server. It reads commands from its
// standard input: "open <peer>" opens that chat (an empty peer closes it), "fill <peer> <n>"
// gives the chat n received messages (rows of grey symbols in white bubbles, 60 pixels
// high), "watermark <0|1>" switches the server's group water mark, "state" only reports,
// "quit" closes the chat (saving its draft, as the main content does when it goes), writes
// the map and ends. It prints "ready" once shown, and after each command "text <composer
// text>", "cursor <position>", "reply <uid>", "scroll <top> <max>", "toend <0|1>", then
// "geometry toend ...", "geometry composer ..." and last "geometry field x y width height"
// for the composer's text field (global coordinates); "areas" prints
// "area document|photo <shown 0 or 1> x y width height" for the two drop areas (global) and
// "drag <state>". "reply <uid>" replies to that message as its menu does; "row <peer>" paints
// the chat's chat-list row as the chat list does before a chat is opened (it reads the stored
// draft first) and reports "row <peer> <draft text>".

#include "../history/HistoryWorld.h"
#include "../history/ListWorld.h"

#include "GalleryRun.h"

#include "app/ItemRegistry.h"
#include "chat/HistoryWidget.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/DataTaskServices.h"
#include "files/SessionDataTaskServices.h"
#include "history/HistoryListContent.h"
#include "lang/lang.h"
#include "main/dialogs/dialogrow.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QApplication>

#include <cstdio>

namespace {

using Gallery::report;
using Gallery::reportGeometry;

void reportState(HistoryWidget *screen) {
    report(QStringLiteral("text ") + screen->composer()->getFieldLastText());
    report(QStringLiteral("cursor %1").arg(screen->composer()->fieldTextCursor().position()));
    report(QStringLiteral("reply ") + screen->replyToUid());
    report(QStringLiteral("scroll %1 %2")
               .arg(screen->scrollArea()->scrollTop())
               .arg(screen->scrollArea()->scrollTopMax()));
    report(QStringLiteral("toend %1").arg(screen->toEndButton()->isVisible() ? 1 : 0));
    reportGeometry(QStringLiteral("toend"), screen->toEndButton());
    reportGeometry(QStringLiteral("composer"), screen->composer());
    reportGeometry(QStringLiteral("field"), screen->composer()->textBar()->field());
}

// Received messages as rows of the list world: bubbles with symbols a person can see.
struct RowFactory : HistoryWorld::TestFactory {
    HistoryItem *createMessage(History *h, HistoryBlock *b, Xmpp::Message *m) override {
        return new ListWorld::RowItem(h, b, m, HistoryItemMessage, m->content());
    }
};

void fill(HistoryWorld::World &world, const QString &peer, int count) {
    for (int i = 0; i < count; ++i) {
        auto *m = new Xmpp::Message(QStringLiteral("%1-%2").arg(peer).arg(i));
        m->setType(Xmpp::Message::Text);
        m->setContent(QStringLiteral("message %1 of the chat").arg(i));
        m->setWith(peer);
        m->setSrc(peer);
        m->setTimestamp(QString::number(HistoryWorld::dayMs(0) + i));
        m->setChatType(Xmpp::Message::SingleChat);
        m->setDir(Xmpp::Message::Recv);
        m->setReadState(Xmpp::Message::Read);
        m->setState(Xmpp::Message::Success);
        Xmpp::messageData()->cacheMessage(peer, m);
        world.histories->addNewMessage(m, NewMessageLast);
    }
}

using ScopedStore = TestSupport::ScopedInstall<DataTaskServices, &setDataTaskServices>;

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: chat_chatscreengallery <account folder>\n");
        return 2;
    }
    Gallery::AccountRun run(argv[1]);
    cSetSecurityMode(true);
    int result = 0;
    {
        HistoryWorld::World world;
        SessionDataTaskServices store;
        ScopedStore useStore(&store);
        RowFactory rows;
        HistoryWorld::ScopedFactory useRows(&rows);
        world.addUser(QStringLiteral("u1"));
        world.addUser(QStringLiteral("u2"));
        Xmpp::peerData()->setContacts({QStringLiteral("u1"), QStringLiteral("u2")}, false);
        Xmpp::User *own = world.addUser(QStringLiteral("u13800138000"));
        own->setNickname(QStringLiteral("Ann"));
        own->setDuty(QStringLiteral("Chief"));
        Xmpp::setSelf(own->name());
        {
            Xmpp::Group group(QStringLiteral("u1_5"));
            group.setNickname(QStringLiteral("Team"));
            group.setMembers({QStringLiteral("u1"), QStringLiteral("u2"), own->name()});
            Xmpp::peerData()->addGroup(&group, false);
        }

        HistoryWidget screen(nullptr);
        screen.resize(640, 480);
        screen.setWindowTitle(QStringLiteral("chat screen"));
        screen.show();

        Gallery::InputLines input([&](const QString &line) {
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.value(0) == QLatin1String("fill") && words.size() == 3) {
                fill(world, words[1], words[2].toInt());
                reportState(&screen);
            } else if (words.value(0) == QLatin1String("watermark")) {
                Xmpp::server().dynamicFunctionInfo.supportGroupWaterMark =
                    words.value(1) == QLatin1String("1");
                screen.onSupportGroupWaterMarkChanged();
                reportState(&screen);
            } else if (words.value(0) == QLatin1String("reply") && words.size() == 2) {
                App::setContextItem(words[1]);
                screen.onReplyToMessage();
                reportState(&screen);
            } else if (words.value(0) == QLatin1String("row") && words.size() == 2) {
                History *history = world.histories->findOrInsert(words[1], 0);
                QPixmap picture(350, int(st::dlgHeight));
                picture.fill(Qt::white);
                {
                    Painter p(&picture);
                    DialogRow(history).paint(p, picture.width(), false, false, false);
                }
                report(QStringLiteral("row %1 %2").arg(words[1], history->getDraft()));
            } else if (line == QLatin1String("state")) {
                reportState(&screen);
            } else if (line.startsWith(QLatin1String("open"))) {
                screen.showPeerHistory(line.mid(4).trimmed(), QString());
                QApplication::setActiveWindow(&screen);
                screen.setInnerFocus();
                reportState(&screen);
            } else if (line == QLatin1String("areas")) {
                const auto area = [](const char *name, DragArea *a) {
                    const QPoint at = a->mapToGlobal(QPoint());
                    report(QStringLiteral("area %1 %2 %3 %4 %5 %6")
                               .arg(QLatin1String(name))
                               .arg(!a->isHidden() && !a->hidingNow() ? 1 : 0)
                               .arg(at.x())
                               .arg(at.y())
                               .arg(a->width())
                               .arg(a->height()));
                };
                area("document", screen.documentDropArea());
                area("photo", screen.photoDropArea());
                report(QStringLiteral("drag %1").arg(screen.dragState()));
            } else if (line == QLatin1String("quit")) {
                screen.showPeerHistory(QString(), QString());
                Local::_writeMap(Local::WriteMapNow);
                reportState(&screen);
                app.quit();
            }
        });
        QTimer::singleShot(300, &screen, [&screen] {
            reportState(&screen);
            report(QStringLiteral("ready"));
        });
        result = app.exec();
        Xmpp::setSelf(QString());
        world.histories.reset();
        Xmpp::messageData()->clear();
    }
    return result;
}
