// The viewer's chats answered by real histories and the registered main content: the photo
// lists, what an item carries, and the actions, with forwarding and deleting offered only
// where the signed-in content can carry them out.

#include "HistoryWorld.h"
#include "app/AppResources.h"
#include "app/BackgroundWidget.h"
#include "app/window.h"
#include "history/HistoryPhotoMedia.h"
#include "lang/lang.h"
#include "main/mainscreens.h"
#include "media/viewer/MediaView.h"
#include "program/ContentMediaViewChats.h"
#include "support/ShownWindow.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/boxes/ConfirmBox.h"

#include <QtTest>

using namespace HistoryWorld;

class TestContentMediaViewChats : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        env = std::make_unique<TestSupport::WidgetTestEnv>();
        media = std::make_unique<App::BuiltInMedia>();
        media->initMedia();
    }
    void cleanupTestCase() {
        media->deinitMedia(true);
        media.reset();
        env.reset();
    }

    // The photo list of a chat as the history holds it; other kinds, out-of-range indexes and
    // no history give nothing.
    void photoLists() {
        World world;
        world.addUser("u1");
        for (const char *uid : {"p1", "t1", "p2", "p3"}) {
            if (uid[0] == 'p') world.factory.mediaOf.insert(uid, {MediaTypePhoto, false});
        }
        History *h = world.histories->findOrInsert("u1", 0);
        int hour = 8;
        for (const char *uid : {"p1", "t1", "p2", "p3"})
            h->addNewMessage(world.message(uid, "u1", dayMs(0, hour++)), NewMessageLast);
        h->setOverviewCount(MediaViewer::OverviewPhotos, 7);

        ContentMediaViewChats chats;
        QCOMPARE(chats.historyPeer(h), h->getPeer());
        QCOMPARE(chats.historyPeer(h)->name(), QString("u1"));
        QCOMPARE(chats.overviewSize(h, MediaViewer::OverviewPhotos), 3);
        QCOMPARE(chats.overviewCount(h, MediaViewer::OverviewPhotos), 7);
        QStringList ids;
        for (int i = 0; i < 3; ++i) ids << chats.overviewMsgId(h, MediaViewer::OverviewPhotos, i);
        QCOMPARE(ids, QStringList({"p1", "p2", "p3"}));

        QCOMPARE(chats.overviewMsgId(h, MediaViewer::OverviewPhotos, 3), QString());
        QCOMPARE(chats.overviewMsgId(h, MediaViewer::OverviewPhotos, -1), QString());
        QCOMPARE(chats.overviewSize(h, MediaViewer::OverviewNone), 0);
        QCOMPARE(chats.overviewCount(h, MediaViewer::OverviewNone), 0);
        QCOMPARE(chats.overviewMsgId(h, MediaViewer::OverviewNone, 0), QString());
        QCOMPARE(chats.historyPeer(nullptr), nullptr);
        QCOMPARE(chats.overviewSize(nullptr, MediaViewer::OverviewPhotos), 0);
    }

    // An item's sender and photo; media of the photo kind that carry no photo record, and
    // items without media, give none. Without the signed-in content no item is offered for
    // deletion.
    void items() {
        World world;
        world.addUser("u1");
        world.factory.mediaOf.insert("fake", {MediaTypePhoto, false});
        History *h = world.histories->findOrInsert("u1", 0);
        auto *real = static_cast<TestItem *>(
            h->addNewMessage(world.message("real", "u1", dayMs(0, 8)), NewMessageLast));
        HistoryItem *fake =
            h->addNewMessage(world.message("fake", "u1", dayMs(0, 9)), NewMessageLast);
        HistoryItem *plain =
            h->addNewMessage(world.message("plain", "u1", dayMs(0, 10)), NewMessageLast);
        PhotoData photo(QStringLiteral("ph"), 1, ImagePtr(), ImagePtr(), ImagePtr());
        real->media = std::make_unique<HistoryPhoto>(&photo);

        ContentMediaViewChats chats;
        QCOMPARE(chats.itemPhoto(real), &photo);
        QCOMPARE(chats.itemPhoto(fake), nullptr);
        QCOMPARE(chats.itemPhoto(plain), nullptr);
        QCOMPARE(chats.itemPhoto(nullptr), nullptr);
        QCOMPARE(chats.itemDocument(real), nullptr);
        QCOMPARE(chats.itemDocument(fake), nullptr);
        QCOMPARE(chats.itemFrom(real), real->from());
        QCOMPARE(chats.itemFrom(nullptr), nullptr);
        QVERIFY(!chats.itemCanDelete(real));
        QVERIFY(!chats.itemCanDelete(plain));
    }

    // Going to the message and to the profile reach the main content; forwarding without the
    // signed-in content and deleting reach nothing.
    void actions() {
        World world;
        Xmpp::User *user = world.addUser("u1");
        TestSupport::CallLog log;
        TestSupport::FakeMainContentTargets content(&log);
        TestSupport::ScopedMainContentTargets useContent(&content);

        ContentMediaViewChats chats;
        chats.showPeerHistory("u1", "m2");
        chats.showPeerProfile(user);
        chats.showPeerProfile(nullptr);
        chats.forwardContextItem();
        chats.deleteContextItem();
        QCOMPARE(log.calls(), QStringList({"content.showPeerHistory u1 m2 back=0",
                                           "content.showPeerProfileSignal u1"}));
    }

    // With the signed-in content a message may be deleted from the viewer: the content asks
    // about the context message before the chat screen deletes it.
    void deleteAsksTheContent() {
        World world;
        world.addUser("u1");
        History *h = world.histories->findOrInsert("u1", 0);
        HistoryItem *item =
            h->addNewMessage(world.message("m1", "u1", dayMs(0, 8)), NewMessageLast);
        TestSupport::CallLog log;
        TestSupport::FakeWindowScreens screens(&log);
        MainScreens mainScreens(&screens);
        TestSupport::ScopedInstall<WindowScreens, &setWindowScreens> useScreens(&mainScreens);
        TestSupport::ShownWindow shown;
        ContentMediaViewChats chats;
        QVERIFY(chats.itemCanDelete(item));
        QVERIFY(!chats.itemCanDelete(nullptr));
        App::setContextItem("m1");
        chats.deleteContextItem();
        BackgroundWidget *layer = shown.window->layerHost();
        auto *box = qobject_cast<ConfirmBox *>(layer ? layer->currentBox() : nullptr);
        QVERIFY(box);
        QCOMPARE(box->message().text().original(), lang(lng_selected_delete_sure_this));
        App::setContextItem(QString());
    }

    // The viewer on a real chat of three photo messages: it finds the shown one in the
    // history's list, steps to the next photo, goes to the message through the content, and
    // offers no Delete without the signed-in content.
    void viewerOnRealHistory() {
        World world;
        world.addUser("u1");
        std::vector<std::unique_ptr<PhotoData>> photos;
        std::vector<TestItem *> items;
        History *h = world.histories->findOrInsert("u1", 0);
        for (int i = 0; i < 3; ++i) {
            const QString uid = QStringLiteral("p%1").arg(i);
            world.factory.mediaOf.insert(uid, {MediaTypePhoto, false});
            items.push_back(static_cast<TestItem *>(
                h->addNewMessage(world.message(uid, "u1", dayMs(0, 8 + i)), NewMessageLast)));
            QPixmap picture(300, 200);
            picture.fill(QColor::fromHsv(i * 90, 160, 200));
            images.push_back(std::make_unique<LocalImage>(picture, "PNG"));
            photos.push_back(std::make_unique<PhotoData>(uid, 1, ImagePtr(), ImagePtr(),
                                                         handle(images.back().get())));
            items.back()->media = std::make_unique<HistoryPhoto>(photos.back().get());
        }
        TestSupport::CallLog log;
        TestSupport::FakeMainContentTargets content(&log);
        TestSupport::ScopedMainContentTargets useContent(&content);
        ContentMediaViewChats chats;
        MediaViewer::MediaViewChats *before = MediaViewer::setMediaViewChats(&chats);

        {
            MediaViewer::MediaView view;
            view.showPhoto(photos[1].get(), items[1]);
            QCOMPARE(view.index(), 1);
            QCOMPARE(view.headerText(), QStringLiteral("Photo 2 of 3"));
            QVERIFY(!view.visibleActions().contains(MediaViewer::MediaView::Delete));
            view.moveToNext(1);
            QCOMPARE(view.index(), 2);
            QCOMPARE(view.photo(), photos[2].get());
            view.onToMessage();
        }
        QCOMPARE(log.calls(), QStringList({"content.showPeerHistory u1 p2 back=0"}));
        MediaViewer::setMediaViewChats(before);
    }

private:
    struct Handle : ImagePtr {
        explicit Handle(Image *image) { ptr = image; }
    };
    static ImagePtr handle(Image *image) { return Handle(image); }

    std::unique_ptr<TestSupport::WidgetTestEnv> env;
    std::unique_ptr<App::BuiltInMedia> media;
    std::vector<std::unique_ptr<LocalImage>> images;
};

QTEST_MAIN(TestContentMediaViewChats)
#include "tst_mediaviewchats.moc"
