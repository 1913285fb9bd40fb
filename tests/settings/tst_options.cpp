// What the settings page's rows do: the switches send the opposite of the stored value, the
// saved-password boxes act as one choice, the local options are stored, the chat background
// is cut and reset, the download folder rows follow the folder and its clearing, and the
// language link asks before it restarts.

#include "SettingsWorld.h"
#include "support/RecordingPaintDevice.h"

#include "app/AppBackground.h"
#include "app/BackgroundWidget.h"
#include "app/WindowBoxLayer.h"
#include "boxes/LabelChosenBox.h"
#include "lang/lang.h"
#include "session/registry/AccountManager.h"
#include "session/sync/UserSettings.h"
#include "storage/localstorage.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/LayeredWidget.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"

#include <QDir>
#include <QPointer>
#include <QtTest>

using namespace TestSupport;

namespace {

template <typename T = QWidget>
T *control(SettingsInner *page, const char *name) {
    return page->findChild<T *>(QLatin1String(name));
}

// A click as the button reports it: the box toggles itself first, then the page's slot runs.
void click(QWidget *w) { emit static_cast<Button *>(w)->clicked(); }

// Records the boxes the page shows.
class RecordingLayer : public Ui::BoxLayer {
public:
    ~RecordingLayer() override { qDeleteAll(boxes); }
    int windowHeight() const override { return 700; }
    void showLayer(LayeredWidget *box, bool, bool hold, bool) override {
        boxes << box;
        held << hold;
    }
    void replaceLayer(LayeredWidget *box, bool, bool hold, bool) override {
        boxes << box;
        held << hold;
    }
    void hideLayer(bool) override { ++hides; }
    QList<LayeredWidget *> boxes;
    QList<bool> held;
    int hides = 0;
};

} // namespace

class OptionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    void initTestCase() { env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { env.reset(); }
    void init() {
        cSetAccessToken(QString());
        cSetNoFile(false);
        cSetAskDownloadPath(false);
        cSetDownloadPath(QString());
        cSetLang(0);
        cSetWideMode(true);
        Xmpp::userSettings(Xmpp::userSettingsName(), false) = Xmpp::UserSettings();
    }

    // Each box says what it changes and sends its key with the opposite of the stored value,
    // whatever the box shows; a second click before the server's answer sends the same again.
    void switches_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("stored");
        QTest::newRow("read receipts") << "readReceiptsBox"
                                       << "Send message received and read receipts"
                                       << "sendRecvReadReceipts" << true;
        QTest::newRow("destroy receipts") << "burnReceiptsBox"
                                          << "Send message destroyed receipts"
                                          << "sendDestroyReceipts" << false;
        QTest::newRow("receipts label") << "receiptsLabelBox"
                                        << "Show receipts label in chat"
                                        << "showReceiptsLabel" << true;
        QTest::newRow("public switch off") << "publicSwitchBox"
                                           << "Allow discover self"
                                           << "publicSwitch" << false;
        QTest::newRow("public switch on") << "publicSwitchBox"
                                          << "Allow discover self"
                                          << "publicSwitch" << true;
        QTest::newRow("security mode hidden") << "secModeHiddenBox"
                                              << "Security Mode Switch Hidden"
                                              << "secModeSwitchHidden" << false;
        QTest::newRow("searchable by phone") << "phoneSearchableBox"
                                             << "Searchable by cellphone number"
                                             << "phonesearch" << true;
        QTest::newRow("searchable by id") << "orvoIdSearchableBox"
                                          << "Searchable by Orvo ID"
                                          << "orvoidsearch" << false;
    }
    void switches() {
        QFETCH(QString, box);
        QFETCH(QString, label);
        QFETCH(QString, key);
        QFETCH(bool, stored);
        SettingsWorld world;
        world.session.clientState = 2;
        Xmpp::UserSettings &settings = Xmpp::userSettings(Xmpp::userSettingsName(), false);
        settings.sendRecvReadReceipts = settings.sendDestroyReceipts = settings.showReceiptsLabel =
            settings.publicSwitch = settings.security.secModeSwitchHidden =
                settings.phoneSearchable = settings.orvoIdSearchable = stored;
        SettingsInner *page = world.open(*env)->inner();
        auto *checkbox = control<FlatCheckbox>(page, box.toLatin1().constData());
        QVERIFY(checkbox);
        // The label the box paints.
        RecordingPaintDevice device(checkbox->size());
        checkbox->render(&device);
        QStringList painted;
        for (const RecordedText &text : device.engine.texts) painted << text.text;
        QCOMPARE(painted, QStringList{label});
        const int before = world.session.iqs().size();
        click(checkbox);
        QCOMPARE(checkbox->checked(), !stored);
        click(checkbox);
        const QList<SentStanza> iqs = world.session.iqs().mid(before);
        QCOMPARE(iqs.size(), 2);
        QCOMPARE(iqs[0].type, QStringLiteral("set"));
        QCOMPARE(iqs[0].req, iqs[1].req);
        const QString word = stored ? QStringLiteral("off") : QStringLiteral("on");
        QString expected = QStringLiteral("{\"%1\":\"%2\"}").arg(key, word);
        if (key == QLatin1String("orvoidsearch"))
            expected = QStringLiteral("{\"orvoidsearch\":\"%1\",\"phonesearch\":\"\"}").arg(word);
        if (key == QLatin1String("phonesearch"))
            expected = QStringLiteral("{\"orvoidsearch\":\"\",\"phonesearch\":\"%1\"}").arg(word);
        QCOMPARE(iqs[0].req, expected);
        // No other box moved.
        QCOMPARE(control<FlatCheckbox>(page, "newMsgRingBox")->checked(), cNewMsgRing());
        settings = Xmpp::UserSettings();
    }

    // The four saved-password boxes store their validity and act as one choice.
    void savedPassword_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<qint64>("validity");
        QTest::newRow("never") << "passwordNeverBox" << qint64(0);
        QTest::newRow("7 days") << "password7DaysBox" << qint64(604800000);
        QTest::newRow("30 days") << "password30DaysBox" << qint64(2592000000LL);
        QTest::newRow("forever") << "passwordForeverBox" << qint64(3153600000000LL);
    }
    void savedPassword() {
        QFETCH(QString, box);
        QFETCH(qint64, validity);
        SettingsWorld world;
        auto *accounts = XmppStorage::AccountManager::shareInstance();
        const QString self = QLatin1String(kSessionSelf);
        accounts->addAcount(self, 0);
        // One day stored: none of the four.
        accounts->updateUserPasswordDuration(self, 86400000);
        SettingsInner *page = world.open(*env)->inner();
        const char *names[] = {"passwordNeverBox", "password7DaysBox", "password30DaysBox",
                               "passwordForeverBox"};
        for (const char *name : names) QVERIFY(!control<FlatCheckbox>(page, name)->checked());
        auto *chosen = control<FlatCheckbox>(page, box.toLatin1().constData());
        click(chosen);
        QCOMPARE(accounts->userPasswordDuration(self), validity);
        for (const char *name : names)
            QCOMPARE(control<FlatCheckbox>(page, name)->checked(), box == QLatin1String(name));
        // A click on the checked box keeps it checked and stores nothing new.
        accounts->updateUserPasswordDuration(self, validity);
        click(chosen);
        QVERIFY(chosen->checked());
        QCOMPARE(accounts->userPasswordDuration(self), validity);
    }

    void newMessageRing() {
        SettingsWorld world;
        cSetNewMsgRing(true);
        SettingsInner *page = world.open(*env)->inner();
        click(control(page, "newMsgRingBox"));
        QVERIFY(!cNewMsgRing());
        click(control(page, "newMsgRingBox"));
        QVERIFY(cNewMsgRing());
    }

    void wallpaperCut_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("kept");
        QTest::newRow("wide beyond 4096:1") << QSize(9000, 2) << QRect(404, 0, 8192, 2);
        QTest::newRow("exactly 4096:1") << QSize(8192, 2) << QRect(0, 0, 8192, 2);
        QTest::newRow("tall beyond") << QSize(1, 5000) << QRect(0, 452, 1, 4096);
        QTest::newRow("ordinary") << QSize(300, 200) << QRect(0, 0, 300, 200);
    }
    void wallpaperCut() {
        QFETCH(QSize, picture);
        QFETCH(QRect, kept);
        QImage image(picture, QImage::Format_RGB32);
        // Columns (or rows) numbered by colour, to see which part was kept.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(0, 0, 0) + x + y);
        const QImage cut = SettingsInner::cutToWallpaper(image);
        QCOMPARE(cut.size(), kept.size());
        QCOMPARE(cut.pixel(0, 0), image.pixel(kept.topLeft()));
    }

    // The preview is the wallpaper's centred square; a reset hides the reset link.
    void backgroundPreviewAndReset() {
        SettingsWorld world;
        QImage paper(300, 200, QImage::Format_RGB32);
        paper.fill(Qt::red);
        for (int y = 0; y < 200; ++y)
            for (int x = 50; x < 250; ++x) paper.setPixel(x, y, qRgb(0, 0, 255));
        App::initBackground(App::kFileBackground, paper, true);
        SettingsInner *page = world.open(*env)->inner();
        QVERIFY(!control(page, "backResetLink")->isHidden());
        const QImage preview = page->backgroundPreview().toImage();
        QCOMPARE(preview.width(), int(st::setBackgroundSize) * cIntRetinaFactor());
        QCOMPARE(QColor(preview.pixel(0, 0)), QColor(Qt::blue));
        QCOMPARE(QColor(preview.pixel(preview.width() - 1, preview.height() / 2)),
                 QColor(Qt::blue));
        click(control(page, "backResetLink"));
        QCOMPARE(cChatBackgroundId(), App::kDefaultBackground);
        QVERIFY(control(page, "backResetLink")->isHidden());
    }

    // The folder link's text, and the rows the "don't ask" box shows and hides.
    void downloadFolder_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << QString() << "default folder";
        QTest::newRow("temporary") << "tmp"
                                   << "temp folder";
        QTest::newRow("a folder") << "/home/ann/Downloads"
                                  << "/home/ann/Downloads";
    }
    void downloadFolder() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        SettingsWorld world;
        cSetDownloadPath(path);
        SettingsInner *page = world.open(*env)->inner();
        QCOMPARE(control<LinkButton>(page, "downloadPathLink")->text(), text);
        QVERIFY(!control(page, "downloadPathLink")->isHidden());
        click(control(page, "dontAskDownloadPathBox"));
        QVERIFY(cAskDownloadPath());
        QVERIFY(control(page, "downloadPathLink")->isHidden());
        click(control(page, "dontAskDownloadPathBox"));
        QVERIFY(!cAskDownloadPath());
        QVERIFY(!control(page, "downloadPathLink")->isHidden());
    }

    // A long folder ends with an ellipsis within the room after the caption.
    void longFolderElided() {
        SettingsWorld world;
        cSetDownloadPath(QStringLiteral("/home/ann/") + QString(200, QLatin1Char('d')));
        SettingsInner *page = world.open(*env)->inner();
        const QString text = control<LinkButton>(page, "downloadPathLink")->text();
        QVERIFY(text.endsWith(QChar(0x2026)));
        const int room =
            int(st::setWidth) - int(st::setVersionLeft) -
            (st::linkFont->width(lang(lng_download_path_label)) + st::linkFont->spaceWidth);
        QVERIFY(st::linkFont->width(text) <= room);
    }

    // Clearing the temporary folder: 2 → 3 on confirmation, then 4 or 0 by the worker's
    // report; reports of other tasks change no state.
    void clearing_data() {
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("end");
        QTest::newRow("cleared") << true << 4;
        QTest::newRow("failed") << false << 0;
    }
    void clearing() {
        QFETCH(bool, succeeds);
        QFETCH(int, end);
        SettingsWorld world;
        RecordingLayer layer;
        Ui::BoxLayer *before = Ui::setBoxLayer(&layer);
        cSetDownloadPath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(cTempDir()));
        SettingsInner *page = world.open(*env)->inner();
        QCOMPARE(page->tempDirState(), 2);
        QVERIFY(!control(page, "clearDownloadsLink")->isHidden());
        click(control(page, "clearDownloadsLink"));
        QCOMPARE(layer.boxes.size(), 1);
        auto *confirm = qobject_cast<ConfirmBox *>(layer.boxes.last());
        QVERIFY(confirm);
        emit confirm->confirmed();
        QCOMPARE(page->tempDirState(), 3);
        QVERIFY(control(page, "clearDownloadsLink")->isHidden());
        TWindow *window = world.window();
        if (succeeds) {
            emit window->tempDirCleared(2);
            QCOMPARE(page->tempDirState(), 3);
            emit window->tempDirCleared(1);
        } else {
            emit window->tempDirClearFailed(0xFFFE);
            QCOMPARE(page->tempDirState(), 3);
            emit window->tempDirClearFailed(0xFFFF);
        }
        QCOMPARE(page->tempDirState(), end);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Ui::setBoxLayer(before);
        QDir(cTempDir()).removeRecursively();
    }

    // The change-password box holds the layer; a token login has no such button at all.
    void changePassword() {
        SettingsWorld world;
        RecordingLayer layer;
        Ui::BoxLayer *before = Ui::setBoxLayer(&layer);
        SettingsInner *page = world.open(*env)->inner();
        click(control(page, "changePasswordButton"));
        QCOMPARE(layer.held, QList<bool>{true});
        Ui::setBoxLayer(before);
    }

    // "Edit Label" opens the labels editor over the page's list; a change sent there gives
    // the page and the own record the new chips.
    void editLabels() {
        SettingsWorld world;
        world.session.clientState = 2;
        world.self()->setLabels({"a", "b"});
        RecordingLayer layer;
        Ui::BoxLayer *before = Ui::setBoxLayer(&layer);
        SettingsInner *page = world.open(*env)->inner();
        QCOMPARE(page->labels(), QStringList({"a", "b"}));
        click(control(page, "editLabelsLink"));
        QCOMPARE(layer.boxes.size(), 1);
        auto *box = qobject_cast<LabelChosenBox *>(layer.boxes.last());
        QVERIFY(box);
        QString error;
        QVERIFY(box->submitLabel(-1, QStringLiteral("c"), &error));
        QCOMPARE(page->labels(), QStringList({"a", "b", "c"}));
        QCOMPARE(world.self()->labels(), QStringList({"a", "b", "c"}));
        QCOMPARE(page->labelLefts().size(), 3);
        Ui::setBoxLayer(before);
    }

    // The editor keeps its own list: the page going while the editor is open (another start
    // handing over files hides the settings page and leaves the layer up) leaves the box
    // painting the labels it was given, not the page's gone list (the sanitized build
    // reports a read of it), and a change sent afterwards reaches no page.
    void labelsEditorOutlivesThePage() {
        SettingsWorld world;
        world.session.clientState = 2;
        world.self()->setLabels({"Mathematics", "Physics"});
        WindowBoxLayer windowLayer; // the boxes on the window's layer, as the program has it
        Ui::BoxLayer *before = Ui::setBoxLayer(&windowLayer);
        SettingsInner *page = world.open(*env)->inner();
        click(control(page, "editLabelsLink"));
        env->step(300);
        BackgroundWidget *host = world.window()->layerHost();
        QVERIFY(host);
        QPointer<LabelChosenBox> box = qobject_cast<LabelChosenBox *>(host->currentBox());
        QVERIFY(box);
        QPointer<SettingsInner> gone(page);
        world.window()->sendPaths();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);
        QVERIFY(box);
        (void)box->inner()->grab();
        QCOMPARE(box->inner()->labels(), QStringList({"Mathematics", "Physics"}));
        QString error;
        QVERIFY(box->submitLabel(-1, QStringLiteral("Music"), &error));
        QCOMPARE(box->inner()->labels(), QStringList({"Mathematics", "Physics", "Music"}));
        env->step(300);
        Ui::setBoxLayer(before);
    }

    void orvoIdProblem_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("problem");
        const QString length = "Orvo ID should be 4 - 20 characters!";
        const QString content = "Orvo ID should be number or words only!";
        QTest::newRow("3 characters") << "ab1" << length;
        QTest::newRow("4 characters") << "ab12" << QString();
        QTest::newRow("20 characters") << QString(20, 'x') << QString();
        QTest::newRow("21 characters") << QString(21, 'x') << length;
        QTest::newRow("an underscore") << "ann_1" << content;
        QTest::newRow("letters outside ASCII") << QString::fromUtf8("annä1") << content;
        QTest::newRow("length first") << "a_b" << length;
    }
    void orvoIdProblem() {
        QFETCH(QString, id);
        QFETCH(QString, problem);
        QCOMPARE(SettingsInner::orvoIdProblem(id), problem);
    }

    // The public-id link opens the one-field editor, whose submit checks the id before it is
    // sent; a refusal shows the server's description on a line after the fixed text.
    void orvoId() {
        SettingsWorld world;
        world.session.clientState = 2;
        RecordingLayer layer;
        Ui::BoxLayer *before = Ui::setBoxLayer(&layer);
        QStringList opened;
        PropertySubmit submit;
        PropertyBoxMaker previous =
            setPropertyBoxMaker([&](const QString &title, const QString &placeholder,
                                    const QString &value, PropertySubmit given) -> LayeredWidget * {
                opened << title + " | " + placeholder + " | " + value;
                submit = given;
                return nullptr;
            });
        SettingsInner *page = world.open(*env)->inner();
        click(control(page, "orvoIdLink"));
        QCOMPARE(opened, QStringList{"Set Orvo ID | input your Orvo ID | "});
        QString error;
        const auto showError = [&error](const QString &text) { error = text; };
        QVERIFY(!submit("ab1", showError));
        QCOMPARE(error, QStringLiteral("Orvo ID should be 4 - 20 characters!"));
        const int sentBefore = world.session.iqs().size();
        QVERIFY(submit("ann4", showError));
        QCOMPARE(world.session.iqs().size(), sentBefore + 1);

        emit Xmpp::manager()->setOrvoIDResult(0, QString());
        QVERIFY(layer.boxes.isEmpty());
        emit Xmpp::manager()->setOrvoIDResult(409, QStringLiteral("The id is taken."));
        QCOMPARE(layer.boxes.size(), 1);
        auto *inform = qobject_cast<ConfirmBox *>(layer.boxes.last());
        QVERIFY(inform);
        QCOMPARE(inform->message().text().original(),
                 QStringLiteral("Set Orvo ID failed!\nThe id is taken."));
        // Without a description the fixed text stands alone, no empty line after it.
        emit Xmpp::manager()->setOrvoIDResult(500, QString());
        QCOMPARE(layer.boxes.size(), 2);
        inform = qobject_cast<ConfirmBox *>(layer.boxes.last());
        QVERIFY(inform);
        QCOMPARE(inform->message().text().original(), QStringLiteral("Set Orvo ID failed!"));

        // With an id set the link is hidden, and its slot opens nothing.
        world.self()->setOrvoId(QStringLiteral("ann4"));
        page->onOrvoID();
        QCOMPARE(opened.size(), 1);
        setPropertyBoxMaker(previous);
        Ui::setBoxLayer(before);
    }

    // The language link asks in Chinese before switching to it; cancelling changes nothing.
    void languageAsksFirst() {
        SettingsWorld world;
        RecordingLayer layer;
        Ui::BoxLayer *before = Ui::setBoxLayer(&layer);
        SettingsInner *page = world.open(*env)->inner();
        QCOMPARE(control<LinkButton>(page, "changeLangLink")->text(), QStringLiteral("中文"));
        click(control(page, "changeLangLink"));
        QCOMPARE(layer.boxes.size(), 1);
        auto *confirm = qobject_cast<ConfirmBox *>(layer.boxes.last());
        QVERIFY(confirm);
        QVERIFY(confirm->message().text().original() !=
                QString(langOriginal(lng_sure_save_language)));
        QVERIFY(!confirm->message().text().original().isEmpty());
        emit confirm->cancelled();
        QCOMPARE(cLang(), 0);
        QVERIFY(!cRestarting());
        Ui::setBoxLayer(before);
    }
};

QTEST_MAIN(OptionsTest)
#include "tst_options.moc"
