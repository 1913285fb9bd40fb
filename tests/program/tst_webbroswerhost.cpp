// The browser helper's host as the program installs it: the helper's downloads get a real
// path in the download folder (a free name, never one that would overwrite a file), stored
// pages are queued for the cloud folder, and without the signed-in content nothing is sent,
// forwarded or opened. With the signed-in content a page stored from the helper becomes a
// text message to the own account in its history.

#include "HistoryWorld.h"
#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "app/apputils.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/History.h"
#include "main/mainscreens.h"
#include "program/ContentWebBroswerHost.h"
#include "session/login/sessionstate.h"
#include "support/ShownWindow.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeWindowScreens.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace HistoryWorld;

class TestContentWebBroswerHost : public QObject {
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

    // A page download is saved in the download folder under its own name; a name that is
    // taken gets a number, an empty one the prefix's default name. No save dialog opens while
    // the settings do not ask for one.
    void downloadPath_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own name") << "report.bin"
                                  << "report.bin";
        QTest::newRow("taken name") << "taken.bin"
                                    << "taken (2).bin";
    }
    void downloadPath() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile taken(folder.filePath("taken.bin"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        const bool ask = cAskDownloadPath();
        const QString path = cDownloadPath();
        cSetAskDownloadPath(false);
        cSetDownloadPath(folder.path() + QLatin1Char('/'));
        ContentWebBroswerHost host;
        const QString saved =
            host.saveFileName("Save file", QString(), "doc", name, false, QString());
        cSetAskDownloadPath(ask);
        cSetDownloadPath(path);
        QCOMPARE(QFileInfo(saved).absoluteFilePath(),
                 QFileInfo(folder.filePath(expected)).absoluteFilePath());
    }

    // Stored pages wait in the cloud folder's queue under their category.
    void storeQueue() {
        ContentWebBroswerHost host;
        host.pushUidToStoreOrvoCloud("web-1", 1);
        QCOMPARE(App::cateogryOfUidToStoreOrvoCloud("web-1", true), qint64(1));
    }

    // Without the signed-in content the helper's actions reach nothing.
    void withoutContent() {
        World world;
        world.addUser("u1");
        ContentWebBroswerHost host;
        QVERIFY(!host.hasMainContent());
        QCOMPARE(host.sendTextMessage("u1", "http://127.0.0.1/page"), QString());
        QCOMPARE(host.forwardArticlesFromWebbroswer("u1", "[{\"article_id\":\"a1\"}]"),
                 QStringList());
        host.shareUrlLayer("http://127.0.0.1/page", QString());
        host.forwardArticleLayer("[]");
        host.showPeerProfile(nullptr);
    }

    // With the signed-in content, the address of a page stored from the helper goes to the
    // own account as a text message, shown in that chat's history.
    void signedInContentSends() {
        World world;
        world.addUser("u1");
        Xmpp::setSelf("u1");
        TestSupport::CallLog log;
        TestSupport::FakeWindowScreens screens(&log);
        MainScreens mainScreens(&screens);
        TestSupport::ScopedInstall<WindowScreens, &setWindowScreens> useScreens(&mainScreens);
        TestSupport::ShownWindow shown;
        ContentWebBroswerHost host;
        QVERIFY(host.hasMainContent());
        const QString id = host.sendTextMessage("u1", "http://127.0.0.1/page");
        QVERIFY(!id.isEmpty());
        History *history = App::history("u1");
        QVERIFY(history);
        HistoryItem *last = history->getLastMsg();
        QVERIFY(last);
        QCOMPARE(last->uuid(), id);
        Xmpp::setSelf(QString());
    }

private:
    std::unique_ptr<TestSupport::WidgetTestEnv> env;
    std::unique_ptr<App::BuiltInMedia> media;
};

QTEST_MAIN(TestContentWebBroswerHost)
#include "tst_webbroswerhost.moc"
