// The default pictures and colours of peers: one shared image per picture, the pictures'
// sizes, alpha and two tones, the peer colours from the style table, indices outside the
// tables; and the application's peer environment installed under real peers (their default
// pictures, links and name texts, the main content's notices, the own user settings).

#include "app/AppPeerEnvironment.h"
#include "app/DefaultAvatars.h"
#include "app/MessageLinks.h"
#include "session/peer/User.h"
#include "session/sync/UserSettings.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeLinkTargets.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QtTest>

using namespace TestSupport;

namespace {

QColor pixel(const ImagePtr &image, int x, int y) {
    return image->pixData().toImage().pixelColor(x, y);
}

} // namespace

Q_DECLARE_METATYPE(ImagePtr)

class DefaultAvatarsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempWorkingDir> _dir;

private slots:
    void initTestCase() {
        _dir = std::make_unique<TempWorkingDir>();
        style::startManager();
    }
    void cleanupTestCase() {
        Xmpp::setPeerEnvironment(nullptr);
        clearAllImages();
    }

    void sharedImages() {
        const ImagePtr first = userDefAvatar(1);
        QCOMPARE(userDefAvatar(1).get(), first.get());
        QVERIFY(userDefAvatar(0).get() != first.get());
        QCOMPARE(groupDefAvatar().get(), groupDefAvatar().get());
        // The same file image as any other handle made for the resource.
        QCOMPARE(ImagePtr(":/ava/art/avatar_female_150.png", "PNG").get(), first.get());
    }

    // Size, alpha channel and the colour of the field at a corner of every picture.
    void pictures_data() {
        QTest::addColumn<ImagePtr>("image");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QColor>("field");
        QTest::newRow("male") << userDefAvatar(0) << 150 << false << QColor("#d0d3d5");
        QTest::newRow("female") << userDefAvatar(1) << 150 << false << QColor("#fff3e6");
        QTest::newRow("group") << groupDefAvatar() << 150 << true << QColor("#828282");
        QTest::newRow("channel") << channelDefAvatar() << 150 << false << QColor("#98b2c6");
        QTest::newRow("bot") << botDefAvatar() << 150 << false << QColor("#71beff");
        QTest::newRow("user photo 2, the green one")
            << userDefPhoto(1) << 120 << false << QColor("#a8db92");
        QTest::newRow("user photo 8") << userDefPhoto(7) << 120 << false << QColor("#f7b37c");
        QTest::newRow("chat photo 1") << chatDefPhoto(0) << 120 << false << QColor("#ed9482");
        QTest::newRow("chat photo 4") << chatDefPhoto(3) << 120 << false << QColor("#8fbfe9");
        QTest::newRow("channel photo 3") << channelDefPhoto(2) << 120 << false << QColor("#efd289");
    }

    void pictures() {
        QFETCH(ImagePtr, image);
        QFETCH(int, side);
        QFETCH(bool, alpha);
        QFETCH(QColor, field);
        QVERIFY(!image->isNull());
        QCOMPARE(image->width(), side);
        QCOMPARE(image->height(), side);
        QCOMPARE(image->pixData().hasAlphaChannel(), alpha);
        // The group's field is a rounded square: its corner is transparent, its edge grey.
        QCOMPARE(pixel(image, alpha ? side / 2 : 2, 2), field);
        if (alpha) QCOMPARE(pixel(image, 0, 0).alpha(), 0);
    }

    // The coloured photos are two-tone: the figure has the darker tone of its pair.
    void userPhotoFigure() {
        QCOMPARE(pixel(userDefPhoto(1), 60, 110), QColor("#75c057"));
        QCOMPARE(pixel(userDefPhoto(3), 60, 50), QColor("#649fd3"));
    }

    void peerColors_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0 red") << 0 << QColor("#c03d33");
        QTest::newRow("1 green") << 1 << QColor("#4fad2d");
        QTest::newRow("3 blue") << 3 << QColor("#348cd4");
        QTest::newRow("7") << 7 << QColor("#ce671b");
        QTest::newRow("8 outside: the first") << 8 << QColor("#c03d33");
        QTest::newRow("-1 outside: the first") << -1 << QColor("#c03d33");
    }

    void peerColors() {
        QFETCH(int, index);
        QFETCH(QColor, colour);
        const style::Color got = peerColor(index);
        QCOMPARE(got->color, colour);
        QCOMPARE(got->color.alpha(), 255);
        // A copy sharing the style table's own colour.
        if (index <= 0 || index >= 8) QCOMPARE(got.v(), st::color1.v());
    }

    // Outside a table: its first entry, never a read past it.
    void indicesOutside_data() {
        QTest::addColumn<ImagePtr>("got");
        QTest::addColumn<ImagePtr>("first");
        QTest::newRow("user avatar 2") << userDefAvatar(2) << userDefAvatar(0);
        QTest::newRow("user avatar -1") << userDefAvatar(-1) << userDefAvatar(0);
        QTest::newRow("user photo 8") << userDefPhoto(8) << userDefPhoto(0);
        QTest::newRow("chat photo 4") << chatDefPhoto(4) << chatDefPhoto(0);
        QTest::newRow("channel photo 4") << channelDefPhoto(4) << channelDefPhoto(0);
        QTest::newRow("channel photo -7") << channelDefPhoto(-7) << channelDefPhoto(0);
    }

    void indicesOutside() {
        QFETCH(ImagePtr, got);
        QFETCH(ImagePtr, first);
        QCOMPARE(got.get(), first.get());
    }

    // ---- The peer environment ----

    void peersUnderTheEnvironment() {
        App::installPeerEnvironment();
        Xmpp::PeerEnvironment *env = Xmpp::peerEnvironment();
        QVERIFY(env);

        // Default pictures: the very images of the tables, one picture object each.
        const auto imageOf = [](const Xmpp::PeerImagePtr &picture) {
            return static_cast<App::PeerPicture *>(picture.data())->image().get();
        };
        QCOMPARE(imageOf(env->userDefAvatar(1)), userDefAvatar(1).get());
        QCOMPARE(imageOf(env->userDefAvatar(0)), userDefAvatar(0).get());
        QCOMPARE(imageOf(env->userDefAvatar(7)), userDefAvatar(0).get());
        QCOMPARE(env->groupDefAvatar(), env->groupDefAvatar());
        QCOMPARE(imageOf(env->channelDefAvatar()), channelDefAvatar().get());
        QCOMPARE(imageOf(env->botDefAvatar()), botDefAvatar().get());
        QVERIFY(env->userDefAvatar(1)->loaded());
        QCOMPARE(env->userDefAvatar(1)->pixCircled(40, 40).width(), 40);

        // A composed picture holds its pixels; a cloud photo is its own image.
        QPixmap pixmap(10, 10);
        pixmap.fill(Qt::red);
        const Xmpp::PeerImagePtr local = env->localImage(pixmap, "PNG");
        QVERIFY(local->loaded());
        QCOMPARE(imageOf(local)->width(), 10);
        const Xmpp::PeerImagePtr cloud = env->cloudImage("ann", "photo-key");
        QVERIFY(!cloud->isNull());
        QVERIFY(imageOf(cloud) != imageOf(env->cloudImage("ann", "photo-key")));

        // Peers take their default picture and their link from it.
        CallLog log;
        FakeMainContentTargets content(&log);
        ScopedMainContentTargets useContent(&content);
        Xmpp::User user("ann");
        user.setAutoSave(false);
        const TextLinkPtr link = user.link();
        QVERIFY(link);
        QCOMPARE(QString(link->type()), QString("PeerLink"));
        link->onClick(Qt::LeftButton);
        QCOMPARE(log.calls(), QStringList({"content.showPeerProfileSignal ann"}));

        // Name texts lay the name out.
        const QSharedPointer<Xmpp::PeerNameText> name = env->nameText();
        name->setName(QStringLiteral("Ann Lee"));
        QCOMPARE(static_cast<App::PeerName *>(name.data())->text().original(), QString("Ann Lee"));

        // The notices reach the main content while it exists.
        log.clear();
        env->peerNameChanged(&user, "", "ann");
        env->peerPhotoChanged(&user);
        QCOMPARE(log.calls(), QStringList({"content.peerNameChanged ann [] [ann]",
                                           "content.peerPhotoChanged ann"}));
    }

    // Once the main content is gone its notices and link clicks are dropped: a content that
    // was installed and is no more hears nothing of them.
    void noticesWithoutMainContent() {
        App::installPeerEnvironment();
        Xmpp::User user("bob");
        user.setAutoSave(false);
        CallLog log;
        FakeMainContentTargets content(&log);
        {
            ScopedMainContentTargets useContent(&content);
            Xmpp::peerEnvironment()->peerPhotoChanged(&user);
            QCOMPARE(log.calls(), QStringList{"content.peerPhotoChanged bob"});
        }
        QVERIFY(!App::mainContentTargets());
        log.clear();
        Xmpp::peerEnvironment()->peerPhotoChanged(&user);
        Xmpp::peerEnvironment()->peerNameChanged(&user, "", "bob");
        user.link()->onClick(Qt::LeftButton);
        QCOMPARE(log.calls(), QStringList());
    }

    void ownUserSettings() {
        App::installPeerEnvironment();
        Xmpp::UserSettings &own = Xmpp::userSettings(Xmpp::userSettingsName(), false);
        Xmpp::peerEnvironment()->setOwnShowPhone(false);
        Xmpp::peerEnvironment()->setOwnScreenshotPunish(true);
        QCOMPARE(own.showPhoneToContacts, false);
        QCOMPARE(own.security.screenshotPunish, true);
        Xmpp::peerEnvironment()->setOwnShowPhone(true);
        QCOMPARE(own.showPhoneToContacts, true);
    }
};

QTEST_MAIN(DefaultAvatarsTest)
#include "tst_defaultavatars.moc"
