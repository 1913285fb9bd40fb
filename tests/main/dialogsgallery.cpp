// The chat list in a 350-pixel column, filled from a session of its own, for a person to
// look at and for the check on a real X server: the own chat, a pinned chat and four more,
// with contacts and groups. Up, Down, Page Up and Page Down move the highlight as the
// chat-list column hands them on; the pointer moves it too; Return or a click chooses.
//
//   main_dialogsgallery [--shot <file.png>]
//
// It reports on standard output, a line each: "geometry list x y w h" (the list on the
// screen), "geometry header x y w h" (a strip above the list where the pointer rests without
// touching it), "ready", and "chosen <peer> <message uid>" for each choice. With --shot it
// saves a picture of the column once shown and quits.

#include "main/dialogs/dialogsinner.h"
#include "support/ChatListWorld.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeDialogsHost.h"
#include "support/fakes/FakeMediaServices.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <cstdio>

using namespace TestSupport;

namespace {

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void reportGeometry(const QString &name, QWidget *w) {
    const QPoint global = w->mapToGlobal(QPoint());
    report(QStringLiteral("geometry %1 %2 %3 %4 %5")
               .arg(name)
               .arg(global.x())
               .arg(global.y())
               .arg(w->width())
               .arg(w->height()));
}

// The main content's part the gallery plays: a choice is reported.
class GalleryHost : public FakeDialogsHost {
public:
    using FakeDialogsHost::FakeDialogsHost;
    void choosePeer(const QString &peerName, const QString &msgUid) override {
        FakeDialogsHost::choosePeer(peerName, msgUid);
        report(QStringLiteral("chosen %1 %2").arg(peerName, msgUid).trimmed());
    }
};

class Header : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(230, 230, 230));
    }
};

// The column: a header strip over the scrolling list; keys go to the list as the chat-list
// column hands them on (the highlight leaves the pointer first).
class Column : public QWidget {
public:
    explicit Column(DialogsHost *host) : header(this), area(this, st::dlgScroll, false) {
        list = new DialogsInner(&area, host);
        area.setWidget(list);
        QObject::connect(&area, &ScrollArea::scrolled, list, [this] { list->onUpdateSelected(); });
        QObject::connect(&area, &ScrollArea::geometryChanged, list,
                         &DialogsInner::onParentGeometryChanged);
        QObject::connect(list, &DialogsInner::mustScrollTo, &area, &ScrollArea::scrollToY);
        setFocusPolicy(Qt::StrongFocus);
    }

    void resizeEvent(QResizeEvent *) override {
        header.setGeometry(0, 0, width(), 40);
        area.setGeometry(0, 40, width(), height() - 40);
        list->resize(area.width(), list->height());
    }

    void keyPressEvent(QKeyEvent *e) override {
        switch (e->key()) {
        case Qt::Key_Down:
            list->setMouseSel(false);
            list->selectSkip(1);
            break;
        case Qt::Key_Up:
            list->setMouseSel(false);
            list->selectSkip(-1);
            break;
        case Qt::Key_PageDown:
            list->setMouseSel(false);
            list->selectSkipPage(area.height(), 1);
            break;
        case Qt::Key_PageUp:
            list->setMouseSel(false);
            list->selectSkipPage(area.height(), -1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: list->choosePeer(); break;
        default: QWidget::keyPressEvent(e);
        }
    }

    Header header;
    ScrollArea area;
    DialogsInner *list = nullptr;
};

// The session: the own chat, a pinned chat and four more (newest first after those two),
// contacts and groups, as the stored chat list and the synchronisation give them.
void fill(ChatListWorld &world, DialogsInner *list) {
    world.addUser(kChatListSelf, QStringLiteral("My cloud"));
    const QStringList nicks = {"Anna Berg", "Carl Dunn", "Eva Fisk", "Gus Holm", "Ida Jung"};
    for (int i = 0; i < nicks.size(); ++i) {
        world.addUser(QStringLiteral("u%1").arg(i + 1), nicks[i]);
    }
    world.addUser(QStringLiteral("u9"), QStringLiteral("Kim Lund")); // a contact, no chat
    world.addGroup(QStringLiteral("u1_1"), QStringLiteral("Design team"),
                   {QString::fromLatin1(kChatListSelf), QStringLiteral("u1")});
    world.addGroup(QStringLiteral("u1_2"), QStringLiteral("Old project"), {QStringLiteral("u2")});
    world.pin(QStringLiteral("u4"));

    world.place(kChatListSelf, 1700000000);
    world.place(QStringLiteral("u4"), 1700000100);
    world.place(QStringLiteral("u1_1"), 1700005000);
    for (int i = 1; i <= 3; ++i) world.place(QStringLiteral("u%1").arg(i), 1700004000 - i * 60);

    QVector<Xmpp::Peer *> peers;
    for (const char *name : {"u1", "u2", "u3", "u4", "u5", "u9", "u1_1", "u1_2"}) {
        peers << Xmpp::peerData()->peer(QString::fromLatin1(name));
    }
    list->multiPeersReceived(peers);
    list->setMouseSel(false, true);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shotAt = args.indexOf(QStringLiteral("--shot"));
    const QString shot = (shotAt > 0 && shotAt + 1 < args.size()) ? args.at(shotAt + 1) : QString();

    TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    int result = 0;
    {
        FakeMediaServices media;
        ScopedMediaServices useMedia(&media);
        ChatListWorld world;
        GalleryHost host(&world.log);
        ScopedDialogsHost useHost(&host);
        Column column(&host);
        world.host.list = column.list;
        column.setWindowTitle(QStringLiteral("Chat list"));
        column.move(0, 0);
        column.resize(350, 480);
        fill(world, column.list);
        column.show();
        column.activateWindow();
        column.setFocus();

        QTimer::singleShot(300, &column, [&column, shot] {
            if (!shot.isEmpty()) {
                column.grab().save(shot);
                QApplication::quit();
                return;
            }
            reportGeometry(QStringLiteral("header"), &column.header);
            reportGeometry(QStringLiteral("list"), column.list);
            report(QStringLiteral("ready"));
        });
        result = app.exec();
        world.host.list = nullptr;
    }
    anim::stopManager();
    style::stopManager();
    return result;
}
