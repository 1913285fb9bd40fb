// The settings page on a shown main window: which rows show under which conditions, the label
// chips' flow, the reload of its values, the mouse and keyboard, and the host's slide.

#include "SettingsWorld.h"

#include "app/AppBackground.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "protocol/wire/files.pb.h"
#include "protocol/xmppHeader.h"
#include "session/registry/AccountManager.h"
#include "session/sync/UserSettings.h"
#include "support/fakes/FakeWindowViewer.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"
#include "ui/widgets/scrollarea.h"

#include <QDir>
#include <QtTest>

#include <cmath>

using namespace TestSupport;

namespace {

// Every control of the page, by name.
const char *const kControls[] = {
    "changePasswordButton", "cancelPhotoLink",     "setPhotoButton",
    "orvoIdLink",           "editLabelsLink",      "capacityLink",
    "appLockBox",           "screenshotPunishBox", "secModeHiddenBox",
    "readReceiptsBox",      "burnReceiptsBox",     "receiptsLabelBox",
    "showPhoneBox",         "phoneSearchableBox",  "orvoIdSearchableBox",
    "publicSwitchBox",      "changeLangLink",      "autoUpdateBox",
    "checkNowLink",         "restartNowLink",      "passwordNeverBox",
    "password7DaysBox",     "password30DaysBox",   "passwordForeverBox",
    "autoStartBox",         "sendToMenuBox",       "dontAskDownloadPathBox",
    "downloadPathLink",     "clearDownloadsLink",  "newMsgRingBox",
    "backFromGalleryLink",  "backFromFileLink",    "backResetLink",
    "syncDataButton",       "logoutButton",        "logoutAndQuitButton"};

// Searches the page's whole child tree by object name and gives null when there is none.
// shownControls() checks for that, while most cases use the result at once, so a renamed control
// crashes them rather than failing a comparison.
QWidget *control(SettingsInner *page, const char *name) {
    return page->findChild<QWidget *>(QLatin1String(name));
}

// The names of the controls the page does not hide.
QStringList shownControls(SettingsInner *page) {
    // The result follows the order of kControls, not the layout on the page. An unknown name is
    // skipped just like a hidden control, so it shows up only as a word missing from a row's
    // expected list.
    QStringList shown;
    for (const char *name : kControls) {
        QWidget *w = control(page, name);
        // isHidden() tells whether the control itself was hidden. isVisible() would also depend on
        // its parents being shown, which is not what the rows ask about.
        if (w && !w->isHidden()) shown << QLatin1String(name);
    }
    return shown;
}

// Records the open dialog that a photo change asks and cancels it.
class RecordingOpenDialog : public FileDialogBackend {
public:
    QStringList getOpenFileNames(QWidget *, const QString &, const QString &,
                                 const QString &) override {
        return {};
    }
    QString getOpenFileName(QWidget *, const QString &caption, const QString &,
                            const QString &filter) override {
        // Caption and filter go into one string, so a case can compare the whole request at once.
        // The empty path returned next is what a cancelled dialog gives, so the photo change stops
        // there.
        shown << caption + " | " + filter;
        return {};
    }
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getExistingDirectory(QWidget *, const QString &, const QString &) override {
        return {};
    }
    void writeUserSettings() override {}
    // One entry per single-file open dialog, in the order asked. The other dialog methods record
    // nothing, so an empty list means only that no single-file dialog was opened.
    QStringList shown;
};

QString repeated(int n) { return QString(n, QLatin1Char('r')); }

// A move without a button straight to the page, wherever the point is on the screen.
void moveTo(QWidget *page, const QPoint &at) {
    // The event is built by hand with no button held, so the page takes it as hovering.
    // sendEvent() delivers it before returning, which lets callers check the cursor, the button
    // and the overlay right after the call.
    QMouseEvent move(QEvent::MouseMove, at, page->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(page, &move);
}

} // namespace

// The cases share one WidgetTestEnv, made before the first and released after the last, while
// those that need a page build their own SettingsWorld. The cSet values and Xmpp::server() outlive
// a world, so init() puts them back before each case and each data row. A case that changes other
// shared state has to restore it itself, as reload() does with the user settings and the photo
// cases do with the dialog backend.
class PageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

    // The settings every case starts from.
    static void defaults() {
        cSetAccessToken(QString());
        cSetNoFile(false);
        cSetAskDownloadPath(true);
        cSetDownloadPath(QString());
        cSetPlatform(1);
        cSetLang(0);
        cSetWideMode(true);
        cSetAutoUpdate(true);
        Xmpp::server().functionInfo = Xmpp::ServerFunctionInfo{true, true, false};
        // pressName() ends on a row that sets this flag. Without the reset here the cases after it
        // would run with editing of the basic info forbidden.
        Xmpp::server().dynamicFunctionInfo.forbiddenEditUserBasicinfo = false;
    }

private slots:
    void initTestCase() { env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { env.reset(); }
    // Qt Test calls init() before every data row too, not just once per function, so a row never
    // sees the settings of the row before it.
    void init() { defaults(); }

    void visibility_data() {
        QTest::addColumn<bool>("withSelf");
        QTest::addColumn<bool>("token");
        QTest::addColumn<QString>("loginType");
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("noFile");
        QTest::addColumn<bool>("askPath");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("tempExists");
        QTest::addColumn<bool>("network");
        QTest::addColumn<int>("backgroundId");
        // The expected names stand in one string, separated by single spaces and in the order of
        // kControls. The comparison is on the joined text, so a wrong order or a doubled space
        // fails as much as a wrong control does.
        QTest::addColumn<QString>("shown");

        // The names that the rows with an own user have in common. They come first in kControls
        // apart from the hidden ones between them, so a row can append its own names and then the
        // three buttons without breaking the order.
        const QString account = "changePasswordButton orvoIdLink editLabelsLink capacityLink "
                                "screenshotPunishBox secModeHiddenBox readReceiptsBox "
                                "burnReceiptsBox receiptsLabelBox showPhoneBox phoneSearchableBox "
                                "orvoIdSearchableBox publicSwitchBox changeLangLink";
        const QString buttons = "syncDataButton logoutButton logoutAndQuitButton";
        const QString password = Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOPSIGNATUREPWD;
        QTest::newRow("own user, asking for a path")
            << true << false << QString() << 1 << false << true << QString() << false << true << 21
            << account +
                   " dontAskDownloadPathBox newMsgRingBox backFromGalleryLink "
                   "backFromFileLink " +
                   buttons;
        // Without an own user the rows about the person, the chat options and the logout buttons
        // go, but the validity boxes stay because the login type is still the password one.
        // askPath is false here, and even so no path row shows.
        QTest::newRow("no own user")
            << false << false << password << 1 << false << false << QString() << false << true << 3
            << "changePasswordButton capacityLink screenshotPunishBox changeLangLink "
               "passwordNeverBox password7DaysBox password30DaysBox passwordForeverBox";
        // The removed text includes the space after the name, so the list then starts cleanly with
        // orvoIdLink. Removing the name alone would leave a leading space and fail the comparison.
        QTest::newRow("token login: no password button")
            << true << true << QString() << 1 << false << true << QString() << false << true << 21
            << QString(account).remove("changePasswordButton ") +
                   " dontAskDownloadPathBox newMsgRingBox backFromGalleryLink "
                   "backFromFileLink " +
                   buttons;
        QTest::newRow("password login: the four validity boxes")
            << true << false << password << 1 << false << true << QString() << false << true << 21
            << account +
                   " passwordNeverBox password7DaysBox password30DaysBox "
                   "passwordForeverBox dontAskDownloadPathBox newMsgRingBox "
                   "backFromGalleryLink backFromFileLink " +
                   buttons;
        QTest::newRow("the desktop signature login: no validity boxes")
            << true << false << "ZIRA-DESKTOP" << 1 << false << true << QString() << false << true
            << 21
            << account +
                   " dontAskDownloadPathBox newMsgRingBox backFromGalleryLink "
                   "backFromFileLink " +
                   buttons;
        // Launch at start and the send-to menu act on no platform of this build.
        QTest::newRow("platform code 0")
            << true << false << QString() << 0 << false << true << QString() << false << true << 21
            << account +
                   " dontAskDownloadPathBox newMsgRingBox backFromGalleryLink "
                   "backFromFileLink " +
                   buttons;
        // askPath is false, which in the next row brings up downloadPathLink. Here noFile wins:
        // neither that link nor the box that governs it shows, and the capacity link goes as well.
        QTest::newRow("no files: no path rows, no capacity")
            << true << false << QString() << 1 << true << false << QString() << false << true << 21
            << QString(account).remove("capacityLink ") +
                   " newMsgRingBox backFromGalleryLink backFromFileLink " + buttons;
        QTest::newRow("a folder chosen once")
            << true << false << QString() << 1 << false << false << QString() << false << true << 21
            << account +
                   " dontAskDownloadPathBox downloadPathLink newMsgRingBox "
                   "backFromGalleryLink backFromFileLink " +
                   buttons;
        // The clear link needs both a path of "tmp" and the folder on disk. The row after this one
        // differs just in the missing folder and loses only clearDownloadsLink.
        QTest::newRow("the temporary folder, present")
            << true << false << QString() << 1 << false << false << "tmp" << true << true << 21
            << account +
                   " dontAskDownloadPathBox downloadPathLink clearDownloadsLink "
                   "newMsgRingBox backFromGalleryLink backFromFileLink " +
                   buttons;
        QTest::newRow("the temporary folder, absent")
            << true << false << QString() << 1 << false << false << "tmp" << false << true << 21
            << account +
                   " dontAskDownloadPathBox downloadPathLink newMsgRingBox "
                   "backFromGalleryLink backFromFileLink " +
                   buttons;
        // Two conditions in one row: the missing network takes away backFromGalleryLink, and
        // background 3 instead of 21 brings backResetLink. The rows with background 21 show no
        // reset link.
        QTest::newRow("no network, a wallpaper of the server")
            << true << false << QString() << 1 << false << true << QString() << false << false << 3
            << account +
                   " dontAskDownloadPathBox newMsgRingBox backFromFileLink "
                   "backResetLink " +
                   buttons;
    }
    void visibility() {
        QFETCH(bool, withSelf);
        QFETCH(bool, token);
        QFETCH(QString, loginType);
        QFETCH(int, platform);
        QFETCH(bool, noFile);
        QFETCH(bool, askPath);
        QFETCH(QString, path);
        QFETCH(bool, tempExists);
        QFETCH(bool, network);
        QFETCH(int, backgroundId);
        QFETCH(QString, shown);

        SettingsWorld world;
        // The world has already stored an own user, so the row without one takes it out again.
        // This has to happen before the page opens, since the page is built from what is stored
        // then.
        if (!withSelf) Xmpp::peerData()->clear();
        if (token) cSetAccessToken(QStringLiteral("token-1"));
        // The account is added first so that the login type has a record to go to. Both come
        // before the page opens, because the validity boxes depend on the type.
        XmppStorage::AccountManager::shareInstance()->addAcount(QLatin1String(kSessionSelf), 0);
        XmppStorage::AccountManager::shareInstance()->updateUserLoginType(
            QLatin1String(kSessionSelf), loginType);
        cSetPlatform(platform);
        cSetNoFile(noFile);
        cSetAskDownloadPath(askPath);
        cSetDownloadPath(path);
        // Clears what an earlier row may have left. A failed QCOMPARE returns from the function at
        // once and skips the removal at the end, so the start of a row cannot rely on it; from
        // here on tempExists alone decides whether the folder is there.
        QDir(cTempDir()).removeRecursively();
        if (tempExists) QVERIFY(QDir().mkpath(cTempDir()));
        world.updates.internet = network;
        // Background 21 gets a null image and other ids a small one. The pixels of that image are
        // never filled in, which does not matter here: the row compares which controls are hidden,
        // not what is painted.
        App::initBackground(
            backgroundId, backgroundId == 21 ? QImage() : QImage(8, 8, QImage::Format_RGB32), true);

        SettingsInner *page = world.open(*env)->inner();
        QCOMPARE(shownControls(page).join(' '), shown);
        QDir(cTempDir()).removeRecursively();
    }

    // The chips flow to the right and wrap where the next would pass the limit: each row
    // gives the line of every chip (0 the first line under the caption).
    void labelChips_data() {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("lines");
        QTest::newRow("fit on a line") << QStringList{"a", "b", "c"} << "0 0 0";
        QTest::newRow("wrap") << QStringList{repeated(20), repeated(20), repeated(20)} << "0 0 1";
        QTest::newRow("a first chip wider than the limit")
            << QStringList{QString(80, 'W'), "b"} << "1 2";
        QTest::newRow("seven labels: five shown")
            << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "0 0 0 0 0";
        QTest::newRow("none") << QStringList() << "";
    }
    void labelChips() {
        QFETCH(QStringList, labels);
        QFETCH(QString, lines);
        SettingsWorld world;
        world.self()->setLabels(labels);
        SettingsInner *page = world.open(*env)->inner();

        // One line of chips is the link font's height plus the small skip, and the first line lies
        // one such step below the edit link. A chip two steps below the link gives (2 * step -
        // step) / step = 1, the second line.
        const int step = st::linkFont->height + int(st::setLittleSkip);
        const int first = control(page, "editLabelsLink")->y() + step;
        QStringList got;
        for (int top : page->labelTops()) got << QString::number((top - first) / step);
        QCOMPARE(got.join(' '), lines);
        // mid(0, 5) copes with shorter lists: three labels come back as three, none as none, and
        // seven are cut to the first five.
        QCOMPARE(page->labels(), labels.mid(0, 5));
        // A chip starts at the chips' left edge or right after the previous one.
        const int chipsLeft = page->columnLeft() + 2 * int(st::setContactInfoLeft);
        // A chip whose top differs from the one before starts a new line and must sit on the left
        // edge; on the same line it must lie further right. The test for i == 0 comes first, so
        // index i - 1 is never read for the first chip.
        for (int i = 0; i < page->labelLefts().size(); ++i) {
            if (i == 0 || page->labelTops()[i] != page->labelTops()[i - 1]) {
                QCOMPARE(page->labelLefts()[i], chipsLeft);
            } else {
                QVERIFY(page->labelLefts()[i] > page->labelLefts()[i - 1]);
            }
        }
    }

    void texts_data() {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("orvoId");
        QTest::addColumn<QString>("shownRemark");
        QTest::addColumn<QString>("orvoIdText");
        QTest::addColumn<bool>("idLink");
        // 125 and 126 are the two sides of the limit. The longer text is cut to 120 characters,
        // not 125, and with the three dots it ends up 123 long, shorter than the longest remark
        // that is kept whole.
        QTest::newRow("125 kept whole, no id")
            << repeated(125) << QString() << repeated(125) << "Choose Orvo ID" << true;
        QTest::newRow("126 cut to 120 and dots, an id set")
            << repeated(126) << "ann42" << repeated(120) + "..."
            << "Orvo ID: ann42" << false;
        QTest::newRow("none") << QString() << QString() << QString() << "Choose Orvo ID" << true;
    }
    void texts() {
        QFETCH(QString, remark);
        QFETCH(QString, orvoId);
        QFETCH(QString, shownRemark);
        QFETCH(QString, orvoIdText);
        QFETCH(bool, idLink);
        SettingsWorld world;
        world.self()->setRemark(remark);
        world.self()->setOrvoId(orvoId);
        SettingsInner *page = world.open(*env)->inner();
        QCOMPARE(page->remark(), shownRemark);
        QCOMPARE(page->orvoIdText(), orvoIdText);
        // The link carries the text even when an id is set and the link itself is hidden, so text
        // and visibility are checked apart. For "ann42" the text is "Orvo ID: ann42" and the link
        // is not shown.
        QCOMPARE(static_cast<LinkButton *>(control(page, "orvoIdLink"))->text(), orvoIdText);
        QCOMPARE(!control(page, "orvoIdLink")->isHidden(), idLink);
        QCOMPARE(page->phone(), QStringLiteral("100"));
    }

    // English puts the capacity after its caption; every other language at the values' column.
    void capacityLink_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("afterCaption");
        QTest::newRow("English") << 0 << true;
        QTest::newRow("Chinese") << 1 << false;
    }
    void capacityLink() {
        QFETCH(int, language);
        QFETCH(bool, afterCaption);
        // The language has to be set before the page opens, since the page places the link while
        // laying out. The expected position below looks up the caption in the same language.
        cSetLang(language);
        SettingsWorld world;
        SettingsInner *page = world.open(*env)->inner();
        const int left = page->columnLeft();
        const int expected =
            afterCaption ? left + st::linkFont->width(lang(lng_settings_single_cloud_capacity)) +
                               int(st::setContactInfoLeft)
                         : left + 2 * int(st::setContactInfoLeft);
        QCOMPARE(control(page, "capacityLink")->x(), expected);
        // Nothing stored yet: zero of zero, not an empty link.
        QCOMPARE(page->capacityText(),
                 formatSizeTextEx(0) + QStringLiteral(" / ") + formatSizeTextEx(0));
        cSetLang(0);
    }

    // The page asks for the own capacity once, while connected, and shows the answer.
    void capacityAnswer() {
        SettingsWorld world;
        // Set before the page opens, because the page sends its question while opening and does so
        // only when connected.
        world.session.clientState = 2;
        SettingsInner *page = world.open(*env)->inner();
        QList<SentStanza> asked;
        for (const SentStanza &iq : world.session.iqs())
            if (iq.element == QLatin1String("seaweedfscapacity")) asked << iq;
        QCOMPARE(asked.size(), 1);
        wire::GetSeaweedfsCapacityResponse answer;
        answer.mutable_result()->set_return_code(0);
        // 1572864 is 1.5 * 1048576. The maximum, 2147483648, is one more than a signed 32-bit
        // number can hold, so a page that squeezed the answer into an int would show a different
        // text.
        answer.set_currentcapacity(1572864);
        answer.set_maxcapacity(2147483648ULL);
        // The answer is tied to the very stanza the page sent. That is why the case first collects
        // the requests and insists on exactly one.
        QVERIFY(world.session.answerResult(asked[0], answer));
        QCOMPARE(page->capacityText(), formatSizeTextEx(1572864) + QStringLiteral(" / ") +
                                           formatSizeTextEx(2147483648LL));
        QCOMPARE(static_cast<LinkButton *>(control(page, "capacityLink"))->text(),
                 page->capacityText());
    }

    // The window and the page number the same three states in opposite directions, so the page's
    // value is 3 minus the window's: 0 becomes 3, 1 stays in the middle as 2, and 2 becomes 1.
    void tempDirMapping_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("page");
        QTest::newRow("being cleared") << 0 << 3;
        QTest::newRow("exists") << 1 << 2;
        QTest::newRow("absent") << 2 << 1;
    }
    void tempDirMapping() {
        QFETCH(int, window);
        QFETCH(int, page);
        QCOMPARE(SettingsInner::tempDirStateFromWindow(window), page);
    }

    void updateStateAtStart_data() {
        QTest::addColumn<int>("application");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("progress");
        // The application's states 0, 1 and 2 map to 0, 3 and 5 on the page, so the numbers cannot
        // be passed through unchanged.
        QTest::newRow("nothing") << 0 << 0 << QString();
        QTest::newRow("downloading") << 1 << 3 << "Downloading update 1.5 / 10.0 MB...";
        QTest::newRow("ready") << 2 << 5 << QString();
    }
    void updateStateAtStart() {
        QFETCH(int, application);
        QFETCH(int, page);
        QFETCH(QString, progress);
        SettingsWorld world;
        world.updates.state = application;
        // The sizes are set in every row, so an empty progress text comes from the state and not
        // from missing numbers. Divided by 1048576 they give 1.5 and 10.0, the figures in the
        // downloading row.
        world.updates.ready = 1572864;
        world.updates.size = 10485760;
        SettingsInner *inner = world.open(*env)->inner();
        QCOMPARE(int(inner->updatingState()), page);
        QCOMPARE(inner->downloadProgressText(), progress);
        // The update rows never show on this page.
        QVERIFY(control(inner, "checkNowLink")->isHidden());
        QVERIFY(control(inner, "restartNowLink")->isHidden());
    }

    // What the session manager announces reaches the page; other users change nothing.
    void reload() {
        SettingsWorld world;
        SettingsInner *page = world.open(*env)->inner();
        Xmpp::XmppManager *manager = Xmpp::manager();
        auto *receipts = static_cast<FlatCheckbox *>(control(page, "readReceiptsBox"));
        auto *appLock = static_cast<FlatCheckbox *>(control(page, "appLockBox"));
        QVERIFY(receipts->checked());
        QVERIFY(!appLock->checked());

        Xmpp::User other{QStringLiteral("u200")};
        other.setNickname(QStringLiteral("Bob"));
        Xmpp::User *stored = Xmpp::peerData()->addUser(&other, false);
        Xmpp::User *self = world.self();
        self->setNickname(QStringLiteral("Anna"));
        self->setRemark(repeated(126));
        self->setLabels({"1", "2", "3", "4", "5", "6", "7"});
        self->setOrvoId(QStringLiteral("anna1"));
        // A reference to the stored settings, not a copy: what is written here is what the page
        // reads at its next reload. Writing alone does not move a checkbox, a signal has to
        // follow.
        Xmpp::UserSettings &settings = Xmpp::userSettings(Xmpp::userSettingsName(), false);
        settings.sendRecvReadReceipts = false;
        settings.security.appLock = Xmpp::AppLockTypeDorsk;

        // The own user's data has already changed at this point. If the page reloaded for any user
        // it would show "Anna" now, so the old "Ann" proves that it looked at whom the signal is
        // about.
        emit manager->peersUserUpdated(stored);
        QCOMPARE(page->shownNickname(), QStringLiteral("Ann"));
        QVERIFY(receipts->checked());

        emit manager->peersUserUpdated(self);
        QCOMPARE(page->shownNickname(), QStringLiteral("Anna"));
        QCOMPARE(page->remark(), repeated(120) + "...");
        QCOMPARE(page->labels(), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(page->orvoIdText(), QStringLiteral("Orvo ID: anna1"));
        QVERIFY(control(page, "orvoIdLink")->isHidden());
        QVERIFY(!receipts->checked());
        QVERIFY(appLock->checked());

        // The forbid-edit flag reloads whichever way it turns; so does the own settings' sync.
        settings.sendRecvReadReceipts = true;
        // Before each signal the stored value is flipped, so the checkbox can change only if that
        // signal really caused a reload.
        emit manager->serverForbiddenEditUserBasicinfoChange(false);
        QVERIFY(receipts->checked());
        settings.sendRecvReadReceipts = false;
        emit manager->peersSelfUpdated();
        QVERIFY(!receipts->checked());
        // These settings are kept outside the world and defaults() does not touch them, so they
        // are put back for the cases that follow.
        settings = Xmpp::UserSettings();
    }

    // The gallery link goes with the network, and the rows below it move up.
    void networkLink() {
        SettingsWorld world;
        SettingsInner *page = world.open(*env)->inner();
        QWidget *gallery = control(page, "backFromGalleryLink");
        QWidget *file = control(page, "backFromFileLink");
        QVERIFY(!gallery->isHidden());
        const int fileTop = file->y();
        world.updates.setInternet(false);
        QVERIFY(gallery->isHidden());
        // The hidden link still has a position, and the file link has moved up to it. Once the
        // network is back the file link must return to exactly the top it had at the start.
        QCOMPARE(file->y(), gallery->y());
        world.updates.setInternet(true);
        QVERIFY(!gallery->isHidden());
        QCOMPARE(file->y(), fileTop);
    }

    void pressName_data() {
        QTest::addColumn<bool>("forbidden");
        QTest::addColumn<QString>("calls");
        QTest::newRow("editable") << false << "nicknameBox u100 Ann";
        QTest::newRow("forbidden") << true << "";
    }
    void pressName() {
        QFETCH(bool, forbidden);
        QFETCH(QString, calls);
        SettingsWorld world;
        SettingsInner *page = world.open(*env)->inner();
        // Set after the page is open, so the page has to look at the flag when the mouse moves and
        // clicks; a value remembered from opening would fail the forbidden row.
        Xmpp::server().dynamicFunctionInfo.forbiddenEditUserBasicinfo = forbidden;
        const QRect name = page->nameArea();
        QVERIFY(!name.isEmpty());
        moveTo(page, name.center());
        QCOMPARE(page->cursor().shape(), forbidden ? Qt::ArrowCursor : Qt::PointingHandCursor);
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, name.center());
        QCOMPARE(world.log.calls("nicknameBox").join(','), calls);
    }

    // Beside the photo the name, the public id link and the change-password button's text
    // start on one column, as the picture shows them (the button centres its text).
    void profileColumn() {
        SettingsWorld world;
        world.self()->setOrvoId(QString());
        SettingsInner *page = world.open(*env)->inner();
        QWidget *id = control(page, "orvoIdLink");
        QWidget *button = control(page, "changePasswordButton");
        QVERIFY(!id->isHidden() && !button->isHidden());
        const QImage shot = page->grab().toImage();
        // The first column from the photo on that holds a pixel of text in the rows.
        const auto textLeft = [&](const QRect &rows) {
            for (int x = page->photoArea().right() + 1; x < shot.width(); ++x) {
                for (int y = rows.top(); y <= rows.bottom(); ++y) {
                    if (shot.pixelColor(x, y).lightness() < 200) return x;
                }
            }
            return -1;
        };
        const int name = textLeft(page->nameArea());
        const int link = textLeft(id->geometry());
        const int change = textLeft(button->geometry());
        QVERIFY(name > page->photoArea().right());
        // One pixel of difference is allowed, because glyphs differ in the blank space before
        // their first stroke. A missing text gives -1, which is far from the name's column and
        // fails here too.
        QVERIFY2(qAbs(link - name) <= 1 && qAbs(change - name) <= 1,
                 qPrintable(QStringLiteral("name %1, id %2, change password %3")
                                .arg(name)
                                .arg(link)
                                .arg(change)));
    }

    // The action rows (Sync Data, Log Out, Log Out and Quit) start their texts on the column
    // of the headings above them, as the picture shows them (each button centres its text).
    void actionColumn() {
        SettingsWorld world;
        SettingsInner *page = world.open(*env)->inner();
        const QImage shot = page->grab().toImage();
        // The area may start left of the picture or reach past its right edge, so the columns are
        // clamped to the picture before a pixel is read.
        const auto inkLeft = [&](const QRect &area) {
            for (int x = qMax(0, area.left()); x <= area.right() && x < shot.width(); ++x) {
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    if (shot.pixelColor(x, y).lightness() < 200) return x;
                }
            }
            return -1;
        };
        QVERIFY(!page->headers().isEmpty());
        const SettingsInner::Header &last = page->headers().last();
        // The last heading is the one nearest above the action rows. Its whole row across the page
        // is searched, so the column is found from the painted text rather than from the layout's
        // numbers.
        const int heading = inkLeft(QRect(0, last.top, page->width(), int(st::setHeaderSkip)));
        QVERIFY(heading >= 0);
        for (const char *name : {"syncDataButton", "logoutButton", "logoutAndQuitButton"}) {
            QWidget *button = control(page, name);
            QVERIFY(button && !button->isHidden());
            const int text = inkLeft(button->geometry());
            QVERIFY2(text >= 0 && qAbs(text - heading) <= 1,
                     qPrintable(QStringLiteral("%1 at %2, the heading at %3")
                                    .arg(QLatin1String(name))
                                    .arg(text)
                                    .arg(heading)));
        }
    }

    // Without a photo link a press on the photo starts the photo change (the picture dialog);
    // hovering fades the overlay in over st::setPhotoDuration and out again.
    void pressPhoto() {
        SettingsWorld world;
        RecordingOpenDialog dialog;
        // The call returns the backend that was set before. It has to go back at the end, because
        // the recording one lives on this function's stack.
        FileDialogBackend *before = setFileDialogBackend(&dialog);
        SettingsInner *page = world.open(*env)->inner();
        QVERIFY(!page->hasPhotoLink());
        const QPoint photo = page->photoArea().center();
        moveTo(page, photo);
        QVERIFY(!control(page, "setPhotoButton")->isHidden());
        double last = page->photoOverOpacity();
        QCOMPARE(last, 0.);
        // Three steps of a quarter each reach at most three quarters of the fade, so the opacity
        // can grow at every step without being complete. The full duration after the loop then
        // takes it to exactly 1.
        for (int i = 0; i < 3; ++i) {
            env->step(int(st::setPhotoDuration) / 4);
            QVERIFY(page->photoOverOpacity() > last);
            last = page->photoOverOpacity();
        }
        env->step(int(st::setPhotoDuration));
        QCOMPARE(page->photoOverOpacity(), 1.);
        // A point at the page's bottom left, away from the photo. The button hides at once, while
        // the overlay still needs its fade, so the button is checked before time moves on.
        moveTo(page, QPoint(1, page->height() - 2));
        QVERIFY(control(page, "setPhotoButton")->isHidden());
        env->step(int(st::setPhotoDuration) + 1);
        QCOMPARE(page->photoOverOpacity(), 0.);

        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, photo);
        QCOMPARE(
            dialog.shown,
            QStringList{"Choose images | Image files (*.jpg *.jpeg *.png *.gif);;All files (*)"});
        setFileDialogBackend(before);
    }

    // A user with both pictures gets a photo link; with only one of them none.
    void photoLink_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<bool>("link");
        QTest::newRow("both") << "src-key"
                              << "thumb-key" << true;
        QTest::newRow("no thumbnail") << "src-key" << QString() << false;
        QTest::newRow("no source") << QString() << "thumb-key" << false;
    }
    void photoLink() {
        QFETCH(QString, source);
        QFETCH(QString, thumb);
        QFETCH(bool, link);
        SettingsWorld world;
        world.self()->setAvatarSrc(source);
        world.self()->setAvatarThumb(thumb);
        FakeWindowViewer viewer(&world.log);
        // Declared after the viewer, so it is destroyed first and the viewer is no longer in use
        // when it goes.
        ScopedWindowViewer useViewer(&viewer);
        RecordingOpenDialog dialog;
        FileDialogBackend *before = setFileDialogBackend(&dialog);
        SettingsInner *page = world.open(*env)->inner();
        QCOMPARE(page->hasPhotoLink(), link);
        // A press on the photo opens it in the viewer, or starts the photo change.
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, page->photoArea().center());
        // Exactly one of the two must happen: the viewer is asked once and no dialog opens, or the
        // other way round. Checking both counts catches a press that does both.
        QCOMPARE(world.log.calls("viewer1.showPhoto peer").size(), link ? 1 : 0);
        QCOMPARE(dialog.shown.size(), link ? 0 : 1);
        setFileDialogBackend(before);
    }

    void escapeCloses() {
        SettingsWorld world;
        SettingsInner *page = world.open(*env)->inner();
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(!world.window()->settingsWidget());
    }

    // The slide: the previous content moves left by ⌊slideShift × width⌋ while the page comes
    // in from the right; at the end the live page shows and has the focus.
    void slide() {
        SettingsWorld world;
        TWindow *window = world.window();
        window->activateWindow();
        // Opened through the window and without advancing the clock, so the host can be seen at
        // the very start of its slide: the live page hidden and the incoming picture a full width
        // to the right.
        window->showSettings();
        SettingsWidget *host = world.host();
        QVERIFY(host);
        const int width = host->width();
        QVERIFY(host->sliding());
        QVERIFY(host->scrollArea()->isHidden());
        QCOMPARE(host->slide().overOffset(), width);
        env->step(int(st::slideDuration) / 2);
        QVERIFY(host->slide().overOffset() > 0 && host->slide().overOffset() < width);
        QVERIFY(host->slide().underOffset() < 0);
        env->step(int(st::slideDuration));
        QVERIFY(!host->sliding());
        // The floor is taken before the sign is changed. With a shift of 0.3 and a width of 801,
        // for instance, 240.3 becomes 240 and the offset -240; negating first would give -241.
        QCOMPARE(host->slide().underOffset(), -int(std::floor(st::slideShift * width)));
        QCOMPARE(host->slide().overOffset(), 0);
        QVERIFY(!host->slide().hasPictures());
        QVERIFY(!host->scrollArea()->isHidden());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(host->inner()));

        // The lock screen's going: the page comes back from the left.
        host->animShow(QPixmap(host->size()), true);
        // The way back begins with the offsets the way in ended on and runs until the page's
        // picture has left by a full width. After that the live page shows again.
        QCOMPARE(host->slide().underOffset(), -int(std::floor(st::slideShift * width)));
        QCOMPARE(host->slide().overOffset(), 0);
        env->step(int(st::slideDuration) + 1);
        QCOMPARE(host->slide().overOffset(), width);
        QVERIFY(!host->scrollArea()->isHidden());
    }

    void hostFollowsWindow() {
        SettingsWorld world;
        SettingsWidget *host = world.open(*env);
        QVERIFY(!host->closeButton()->isHidden());
        // The signal is sent by hand, without resizing the window, so the case checks that the
        // host follows the announced size. The scroll area and the page inside must take it over
        // as well.
        emit world.window()->resized(QSize(800, 500));
        QCOMPARE(host->size(), QSize(800, 500));
        QCOMPARE(host->scrollArea()->size(), QSize(800, 500));
        QCOMPARE(host->inner()->width(), 800);
        // The column is centred in the new width: a column 600 wide, for instance, would start at
        // (800 - 600) / 2 = 100.
        QCOMPARE(host->inner()->columnLeft(), int((800 - st::setWidth) / 2));
        cSetWideMode(false);
        // Changing the setting does not reach the host by itself, so it is told after each change.
        // The close button belongs to the wide mode only.
        host->updateWideMode();
        QVERIFY(host->closeButton()->isHidden());
        cSetWideMode(true);
        host->updateWideMode();
        QVERIFY(!host->closeButton()->isHidden());
    }

    // Records without photo, labels or remark, labels that hold markup, and nothing stored:
    // the page paints them all, the chips as the text they are.
    void badInput() {
        SettingsWorld world;
        world.self()->setLabels({"<b>x</b>", "[a href=\"http://e.test\"]y[/a]"});
        world.self()->setPhoto(Xmpp::PeerImagePtr());
        SettingsInner *page = world.open(*env)->inner();
        QCOMPARE(page->labels(), (QStringList{"<b>x</b>", "[a href=\"http://e.test\"]y[/a]"}));
        QPixmap canvas(page->size());
        page->render(&canvas);
        QVERIFY(!canvas.isNull());
        // Without an own user the page lays out and paints nothing, and the mouse does nothing.
        Xmpp::peerData()->clear();
        // The user was removed behind the page's back, so this call makes it lay itself out again.
        // The empty list of headers shows that nothing of the old layout is left to paint or to
        // click.
        page->updateOnlineDisplay();
        QVERIFY(page->headers().isEmpty());
        page->render(&canvas);
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, page->nameArea().center());
        QVERIFY(world.log.calls("nicknameBox").isEmpty());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the code moc makes for it has to be
// included below; without it the program does not link.
QTEST_MAIN(PageTest)
#include "tst_page.moc"
