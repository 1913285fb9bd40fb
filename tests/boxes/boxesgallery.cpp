// The boxes of this layer on the real main window's layer, one by name, for a person to look
// at and for the check on a real X server. Real media (icons, the emoji sheets), a temporary
// working folder, a 1000 × 700 window.
//
//   boxes_gallery <name> [--picture <file>] [--save <file.png>] [--shot <file.png> [--after <ms>]]
//                 [--log]
//
// Names: crop, create, create-error (submitted without a session), rename, select, contacts
// (the contacts box over the small organisation of the organisation fixture),
// language, emoji, about, about-check (Check for updates pressed once faded in), upgrade,
// force-upgrade, code (its request refused: the error line under the field), password,
// passcode, server ("acme.example" searched, found a second later), change-password, qr (the
// code of "https://example.org/g/42"), download (a custom folder), call (an incoming video
// conference of three), join (the application to "Design", @design), join-long (its comment
// of 16 characters refused), subscribe (the request to Gus), alias, nickname, conference (the
// conference member chooser over a group with Chinese names), readstatus (the read status of a
// group message with 2 unread and 3 read members), directory (the organisation directory box,
// waiting for its first page: no session here), department (the department choice box over
// the organisation fixture's folded tree), department-group, department-peers (the department
// public peer box on that tree), wallpaper (the
// built-in wallpaper and four drawn ones, the third in use; the list is the one a first box of the
// run would have fetched). The sign-in boxes follow the gallery's session stand-in. The About and
// upgrade boxes follow the gallery's update stand-in: a check reports checking, a second later a
// download at 1.5 of 10.0 MB, a second after that the package ready; the test-mode switch logs
// "switch testmode to <0|1>" and shows a tips box, as the application does. The crop box shows the
// picture of
// --picture (else a drawn 1200 × 800 one); its ready() writes the photo to --save and reports
// "saved <width> <height>". The category chooser is filled from the test rows (the stand-in of
// the shared-files screen's rows). With --shot it waits (400 ms by default), saves a picture of
// the window and quits; without it, once shown, it reports "geometry window|box x y w h" on
// the screen, for the crop box "geometry picture ..." and "geometry crop ..." and
// "geometry save ...", then "ready", and runs until it is ended.

#include "app/AppResources.h"
#include "app/PlaceholderScreens.h"
#include "app/WindowBoxLayer.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/AboutBox.h"
#include "boxes/BackgroundBox.h"
#include "boxes/BoxSession.h"
#include "boxes/BoxUpdates.h"
#include "boxes/ChangePasswordBox.h"
#include "boxes/ChangeSelfNicknameBox.h"
#include "boxes/ContactsBox.h"
#include "boxes/CreateOrvoCloudCategoryBox.h"
#include "boxes/DownloadPathBox.h"
#include "boxes/EmojiBox.h"
#include "boxes/EnterpriseBox.h"
#include "boxes/JoinGroupBox.h"
#include "boxes/LanguageBox.h"
#include "boxes/MembersReadGroupMessageBox.h"
#include "boxes/OrganizationContactBox.h"
#include "boxes/OrganizationListBox.h"
#include "boxes/OrganizationPeerBox.h"
#include "boxes/OrganizationPublicPeerBox.h"
#include "boxes/PasscodeBox.h"
#include "boxes/PhotoCropBox.h"
#include "boxes/QRCodeBox.h"
#include "boxes/ReloginBoxes.h"
#include "boxes/RenameOrvoCloudCategoryBox.h"
#include "boxes/SelectCategoryBox.h"
#include "boxes/SelectCategoryInner.h"
#include "boxes/SetDepartmentGroupBox.h"
#include "boxes/SetUserAliasBox.h"
#include "boxes/SubscribeUserBox.h"
#include "boxes/UpgradeBox.h"
#include "boxes/VoipInCallBox.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/langresources.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeCloudCategoryRows.h"
#include "support/fakes/FakeMediaServices.h"
#include "support/fakes/OrganizationFixture.h"
#include "ui/animation/animation.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

using namespace TestSupport;

namespace {

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString placeOnScreen(QWidget *widget, const QRect &inside) {
    const QRect r(widget->mapToGlobal(inside.topLeft()), inside.size());
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QImage drawnPicture() {
    QImage image(1200, 800, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 1200, 800);
    sky.setColorAt(0, QColor(90, 150, 220));
    sky.setColorAt(1, QColor(240, 200, 140));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(60, 120, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(600, 900), 700, 300);
    return image;
}

// The update road of the gallery: scripted, online, connected.
class GalleryUpdates : public BoxUpdates {
public:
    int updatingState() const override { return _state; }
    void startUpdateCheck(bool, bool) override {
        emit updateChecking();
        QTimer::singleShot(1000, this, [this] {
            _state = 1;
            emit updateDownloading(1572864, 10485760);
        });
        QTimer::singleShot(2000, this, [this] {
            _state = 2;
            emit updateReady();
        });
    }
    void unpackLocalPackage(const QString &path) override {
        report(QStringLiteral("unpack ") + path);
    }
    void changeTestMode() override {
        cSetTestMode(!cTestMode());
        LOG_I(QStringLiteral("switch testmode to %1").arg(cTestMode() ? 1 : 0));
        report(QStringLiteral("testmode %1").arg(cTestMode() ? 1 : 0));
        Ui::replaceLayer(new TipsMessageBox(cTestMode() ? QStringLiteral("open test mode")
                                                        : QStringLiteral("close test mode"),
                                            QString()));
    }
    void quit() override { report(QStringLiteral("quit")); }
    bool internetAvailable() const override { return true; }
    bool connected() const override { return true; }
    QString providerName() const override { return QStringLiteral("Acme Hosting"); }
    QString guideAddress() const override { return QString(); }
    void openAddress(const QString &url, std::function<void(bool)> done) override {
        report(QStringLiteral("open ") + url);
        if (done) done(true);
    }

private:
    int _state = 0;
};

// The session of the gallery: the code request is refused with a server text, a search finds
// "Acme" a second later, the old password is "Old12345" and the connection is up.
class GallerySession : public BoxSession {
public:
    QString currentUser() const override { return QStringLiteral("u100"); }
    void saveAccount(const QString &) override {}
    void setCurrentUser(const QString &) override {}
    void updateUserLoginType(const QString &, const QString &) override {}
    void updateUserPasswordDuration(const QString &, qint64) override {}
    QString resource() const override { return QStringLiteral("gallery"); }
    void sendLoginRequest(const QMap<QString, QString> &) override {
        QTimer::singleShot(0, this, [this] { emit desktopLoginRequest(131474, QString()); });
    }
    void login(const QString &, const QString &, const QString &, const QString &) override {
        report(QStringLiteral("login"));
    }
    void passwordLogin(const QString &, const QString &, const QString &) override {
        report(QStringLiteral("passwordLogin"));
    }
    void logOut() override { report(QStringLiteral("logout")); }
    QString authenticatePasscode(const QString &) override { return QStringLiteral("q1"); }
    void refreshTitleButtons() override {}
    void clearServerChoice() override {}
    void discoverServer(const QString &) override {
        QTimer::singleShot(1000, this, [this] { emit serverDiscoverSucceed(); });
    }
    QString serverName() const override { return QStringLiteral("Acme"); }
    QString serverDescription() const override {
        return QStringLiteral("The servers of Acme Corporation");
    }
    int state() const override { return 2; }
    bool checkOldPassword(const QString &text) const override {
        return text == QLatin1String("Old12345");
    }
    void changePassword(const QString &) override { report(QStringLiteral("change")); }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: boxes_gallery <name> [--picture <file>] [--save <file>] "
                             "[--shot <file.png> [--after <ms>]]\n");
        return 2;
    }
    const auto option = [&args](const char *name) {
        const int at = args.indexOf(QLatin1String(name));
        return (at > 0 && at + 1 < args.size()) ? args.at(at + 1) : QString();
    };
    const QString name = args.at(1);
    const QString shot = option("--shot");
    const QString save = option("--save");
    const QString picturePath = option("--picture");
    const int after = option("--after").isEmpty() ? 400 : option("--after").toInt();

    // --log: the debug log opens in the working folder, which is reported as "workdir <path>".
    const bool withLog = args.contains(QStringLiteral("--log"));
    TempWorkingDir dir(withLog);
    if (withLog) report(QStringLiteral("workdir ") + cWorkingDir());
    style::startManager();
    anim::startManager();
    langInitResources();
    cSetLang(0);
    int result = 0;
    {
        // The real media (icons, emoji sheets) take seconds to load under the sanitizers: the
        // crop box, which paints none of them, makes do with the widgets' stand-in.
        App::BuiltInMedia media;
        FakeMediaServices fakeMedia;
        std::unique_ptr<ScopedMediaServices> useFakeMedia;
        const bool realMedia = (name != "crop");
        if (realMedia) media.initMedia();
        else useFakeMedia = std::make_unique<ScopedMediaServices>(&fakeMedia);
        PlaceholderScreens screens;
        setWindowScreens(&screens);
        GalleryUpdates updates;
        BoxUpdates *updatesBefore = setBoxUpdates(&updates);
        GallerySession session;
        BoxSession *sessionBefore = setBoxSession(&session);
        WindowBoxLayer boxLayer;
        Ui::BoxLayer *before = Ui::setBoxLayer(&boxLayer);
        FakeCloudCategoryRows rows;
        ScopedCloudCategoryRows useRows(&rows);
        TWindow window;
        App::setWnd(&window);
        window.createWinId();
        window.init();
        window.setupMain(false);
        window.resize(1000, 700);
        window.firstShow();

        // The stand-in category list: the default, the favourites and three of the user's.
        QMap<quint64, CloudCategoryRow *> categories;
        const QList<QPair<quint64, QString>> made = {{0, "Default"},
                                                     {1, "Favourites"},
                                                     {5, "Invoices 2026"},
                                                     {8, "Trips"},
                                                     {12, "A category with a very long name"}};
        for (const auto &row : made) {
            const QPixmap *icon = row.first == 0   ? App::overviewDefaultIcon()
                                  : row.first == 1 ? App::overviewFavorIcon()
                                                   : App::overviewCustomerIcon();
            CloudCategoryRow *made = rows.makeRow(*icon, row.second, row.first, row.first * 7);
            made->setHeight(st::overviewTypeInnerHeight);
            categories.insert(row.first, made);
        }

        QPointer<LayeredWidget> box;
        PhotoCropBox *crop = nullptr;
        std::unique_ptr<OrganizationFixture> organization;
        const auto noCheck = [](QString) { return true; };
        const auto noDone = [](QMap<QString, QString>) {};
        if (name == "crop") {
            QImage picture = picturePath.isEmpty() ? drawnPicture() : QImage(picturePath);
            if (picture.isNull()) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(picturePath));
            } else {
                crop = new PhotoCropBox(picture, QStringLiteral("u100"), false);
                QObject::connect(crop, &PhotoCropBox::ready, [save](const QImage &photo) {
                    if (!save.isEmpty() && !photo.save(save)) {
                        report(QStringLiteral("not saved"));
                        return;
                    }
                    report(QStringLiteral("saved %1 %2").arg(photo.width()).arg(photo.height()));
                });
                box = crop;
            }
        } else if (name == "create" || name == "create-error") {
            auto *create = new CreateOrvoCloudCategoryBox(noCheck, noDone);
            // Without a session the submit shows the connection's error line.
            if (name == "create-error")
                QTimer::singleShot(300, create, [create] { create->onSubmit(); });
            box = create;
        } else if (name == "contacts") {
            Xmpp::setSelf(QStringLiteral("u100"));
            organization = std::make_unique<OrganizationFixture>();
            box = new OrganizationContactBox(int(st::boxWideWidth));
        } else if (name == "directory") {
            Xmpp::setSelf(QStringLiteral("u100"));
            organization = std::make_unique<OrganizationFixture>();
            box = new OrganizationPublicPeerBox(int(st::boxWideWidth));
        } else if (name == "department" || name == "department-peers") {
            Xmpp::setSelf(QStringLiteral("u100"));
            organization = std::make_unique<OrganizationFixture>();
            if (name == "department") {
                box = new OrganizationListBox([](quint64, QString, QString) {},
                                              OrganizationListBox::SubmitLocal,
                                              int(st::boxWideWidth));
            } else {
                box = new organizationPeerBox(0);
            }
            emit DepartmentManager::shareInstance()->loadedDepartments();
        } else if (name == "department-group") {
            box = new SetDepartmentGroupBox(QStringLiteral("Core"), [](QString) {});
        } else if (name == "rename") {
            box = new RenameOrvoCloudCategoryBox(QStringLiteral("Trips"), 8, noCheck, noDone);
        } else if (name == "select") {
            auto *select = new SelectCategoryBox(categories, [](quint64) {});
            box = select;
        } else if (name == "language") {
            box = new LanguageBox();
        } else if (name == "emoji") {
            box = new EmojiBox();
        } else if (name == "about" || name == "about-check") {
            auto *about = new AboutBox();
            if (name == "about-check")
                QTimer::singleShot(300, about, [about] { about->onCheckUpdate(); });
            box = about;
        } else if (name == "upgrade") {
            box = new UpgradeBox([] { report(QStringLiteral("upgrade")); },
                                 QStringLiteral("What is new:\n- Faster start\n- Calmer "
                                                "notifications\n- Fixes in file sending"));
        } else if (name == "force-upgrade") {
            box = new ForceUpgradeBox(QString());
        } else if (name == "code") {
            box = new loginCodeVerifyBox();
        } else if (name == "password") {
            box = new loginPasswordBox();
        } else if (name == "passcode") {
            box = new PasscodeBox();
        } else if (name == "server") {
            auto *server = new EnterpriseBox();
            QTimer::singleShot(300, server, [server] {
                server->field()->setText(QStringLiteral("acme.example"));
                server->onSearch();
            });
            box = server;
        } else if (name == "change-password") {
            box = new ChangePasswordBox();
        } else if (name == "download") {
            cSetDownloadPath(QStringLiteral("/home/ann/Documents/Projects/2026/Reports/"));
            box = new DownloadPathBox();
        } else if (name == "call") {
            const auto callee = [](const char *name, const char *nick) {
                return QVariant(QVariantMap{{"name", name}, {"nick", nick}});
            };
            box = new VoipInCallBox(
                true, QStringLiteral("call-1"), QStringLiteral("Plans"), QStringLiteral("a1"),
                {callee("a1", "Ann Lee"), callee("b2", "Bo Chen"), callee("c3", "Carla Diaz")},
                true, true);
        } else if (name == "wallpaper") {
            QList<App::WallPaper> papers{
                {App::kDefaultBackground, ImagePtr(st::msgBG0), ImagePtr(st::msgBG0)}};
            const QList<QColor> tones = {QColor(90, 150, 220), QColor(240, 200, 140),
                                         QColor(120, 190, 130), QColor(200, 120, 160)};
            for (int i = 0; i < tones.size(); ++i) {
                QPixmap tone(st::backgroundSize);
                tone.fill(tones.at(i));
                const ImagePtr image(tone, "PNG");
                papers.push_back({i + 1, image, image});
            }
            App::cSetServerBackgrounds(papers);
            cSetChatBackgroundId(2);
            box = new BackgroundBox();
        } else if (name == "join" || name == "join-long") {
            Xmpp::Group made(QStringLiteral("u100_7"));
            made.setAutoSave(false);
            made.setNickname(QStringLiteral("Design"));
            made.setOrvoId(QStringLiteral("design"));
            auto *join = new JoinGroupBox(Xmpp::peerData()->addGroup(&made, false));
            if (name == "join-long") {
                join->field()->setText(QStringLiteral("abcdefghijklmnop"));
                join->onSubmit();
            }
            box = join;
        } else if (name == "subscribe") {
            Xmpp::User made(QStringLiteral("u7"));
            made.setAutoSave(false);
            made.setNickname(QStringLiteral("Gus"));
            made.setRemark(QStringLiteral("Sales, Berlin"));
            box = new SubscribeUserBox(Xmpp::peerData()->addUser(&made, false));
        } else if (name == "alias") {
            box = new SetUserAliasBox(QStringLiteral("u7"), QStringLiteral("Gus"));
        } else if (name == "nickname") {
            box = new ChangeSelfNicknameBox(QStringLiteral("u100"), QStringLiteral("Ann"));
        } else if (name == "qr") {
            box = new QRCodeBox(nullptr, QStringLiteral("https://example.org/g/42"), false);
        } else if (name == "readstatus") {
            // A message two members of the group have not read and three have.
            Xmpp::setSelf(QStringLiteral("u100"));
            organization = std::make_unique<OrganizationFixture>();
            QStringList members{QStringLiteral("u100")};
            for (const OrganizationPerson &p : organizationPeople())
                members << QString::fromLatin1(p.name);
            Xmpp::Group made(QStringLiteral("u100_6"));
            made.setAutoSave(false);
            made.setNickname(QStringLiteral("Weekly"));
            made.setMembers(members);
            Xmpp::peerData()->addGroup(&made, false);
            box = new MembersReadGroupMessageBox(QStringLiteral("u100_6"), 0, members.mid(1, 2),
                                                 members.mid(3, 3));
        } else if (name == "conference") {
            // The members of a group of the small organisation and three with Chinese names,
            // two of them starting with 张 (pinyin "zhang").
            Xmpp::setSelf(QStringLiteral("u100"));
            organization = std::make_unique<OrganizationFixture>();
            QStringList members{QStringLiteral("u100")};
            for (const OrganizationPerson &p : organizationPeople())
                members << QString::fromLatin1(p.name);
            const char *chinese[][2] = {{"u301", "张三"}, {"u302", "张伟"}, {"u303", "李四"}};
            for (const auto &person : chinese) {
                OrganizationFixture::user(QString::fromLatin1(person[0]), person[1],
                                          Xmpp::User::Male, 0, "", "");
                members << QString::fromLatin1(person[0]);
            }
            Xmpp::Group made(QStringLiteral("u100_8"));
            made.setAutoSave(false);
            made.setNickname(QStringLiteral("Weekly"));
            made.setMembers(members);
            box =
                new ContactsBox(QStringLiteral("u100_9"), QString(), QImage(),
                                CreatingVideoConference, Xmpp::peerData()->addGroup(&made, false));
        }
        qDeleteAll(categories);
        if (!box) {
            std::fprintf(stderr, "no box named %s\n", qPrintable(name));
            result = 2;
        } else {
            const bool held = name == "force-upgrade" || name == "code" || name == "password" ||
                              name == "change-password" || name == "call";
            Ui::showLayer(box, false, held);
            if (!shot.isEmpty()) {
                QTimer::singleShot(after, &window, [&window, shot] {
                    window.grab().save(shot);
                    QCoreApplication::quit();
                });
            } else {
                auto *poll = new QTimer(&window);
                QObject::connect(poll, &QTimer::timeout, [&window, poll, box, crop] {
                    if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
                    // Once faded in: the buttons show only then.
                    const auto *faded = qobject_cast<AbstractBox *>(box.data());
                    if (faded && faded->hasPicture()) return;
                    poll->stop();
                    report(QStringLiteral("geometry window ") +
                           placeOnScreen(&window, window.rect()));
                    if (box)
                        report(QStringLiteral("geometry box ") + placeOnScreen(box, box->rect()));
                    if (crop) {
                        report(QStringLiteral("geometry picture ") +
                               placeOnScreen(crop, crop->pictureRect()));
                        report(QStringLiteral("geometry crop ") +
                               placeOnScreen(crop, crop->cropRect().translated(
                                                       crop->pictureRect().topLeft())));
                        report(QStringLiteral("geometry save ") +
                               placeOnScreen(crop->saveButton(), crop->saveButton()->rect()));
                    }
                    report(QStringLiteral("ready"));
                });
                poll->start(50);
            }
            result = app.exec();
        }
        window.hideLayer(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        App::setWnd(nullptr);
        Ui::setBoxLayer(before);
        setBoxUpdates(updatesBefore);
        setBoxSession(sessionBefore);
        setWindowScreens(nullptr);
        if (realMedia) media.deinitMedia(true);
    }
    anim::stopManager();
    return result;
}
