// The profile frame and the user page on a shown main window with the recording chat screen:
// the slide forward and back, the stored scroll, a resize while sliding, the shadows, the way
// back to the chat; the user page's relation table, its texts and label rows, the copy menu,
// Send Message to a stranger, accepting a request, the alias result, the guide button, the
// notifications switch against the session's answers, and records that lack fields.

#include "app/MediaRegistries.h"
#include "app/apputils.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/History.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "main/profile/profileuserinner.h"
#include "main/profile/profilewidget.h"
#include "mainframeworld.h"
#include "protocol/DeploymentSettings.h"
#include "protocol/wire/peers.pb.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/NetworkMonitoring.h"
#include "session/registry/Peers.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QClipboard>
#include <QHostInfo>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

using namespace TestSupport;

namespace {

// The content's pages with the real profile frame.
class ProfilePages : public Pages {
public:
    using Pages::Pages;
    MainProfile *createProfile(MainWidget *parent, Xmpp::Peer *peer, bool fromRequest) override {
        return new ProfileWidget(parent, peer, fromRequest);
    }
};

struct ProfileWorld {
    explicit ProfileWorld(bool wide = true) : frame(wide) {}

    MainWidget *main() const { return frame.main(); }
    ProfileWidget *profile() const {
        return qobject_cast<ProfileWidget *>(main()->profileWidget());
    }
    ProfileUserInner *page() const {
        ProfileWidget *shown = profile();
        return shown ? qobject_cast<ProfileUserInner *>(shown->inner()) : nullptr;
    }
    // Opens the profile and lets its slide end.
    ProfileUserInner *open(const char *name, bool fromRequest = false) {
        main()->showPeerProfile(frame.peer(name), false, -1, fromRequest);
        if (!profile()) return nullptr;
        profile()->animStep_show(st::slideDuration);
        return page();
    }
    Xmpp::User *user(const char *name) const {
        return Xmpp::peerData()->user(QString::fromLatin1(name));
    }

    Frame frame;
    ProfilePages pages{&frame.log};
    ScopedInstall<MainPages, &setMainPages> usePages{&pages};
};

// The visible ones of the page's buttons, switches and links, in a fixed order.
QString shownParts(ProfileUserInner *page) {
    QStringList out;
    auto add = [&out](QWidget *w, const char *name) {
        if (!w->isHidden()) out << QString::fromLatin1(name);
    };
    add(page->sendButton(), "send");
    add(page->videoButton(), "video");
    add(page->shareButton(), "share");
    add(page->addButton(), "add");
    add(page->ignoreButton(), "ignore");
    add(page->guideButton(), "guide");
    add(page->aliasLink(), "alias");
    add(page->notificationsBox(), "notify");
    add(page->screenshotBox(), "punish");
    add(page->searchLink(), "search");
    add(page->clearLink(), "clear");
    return out.join(' ');
}

bool enabled(FlatCheckbox *box) { return !(box->getState() & Button::FlagDisabled); }

// The slide's values at ms as the easing gives them.
int eased(int from, int to, double ms) {
    const double dt = qMin(1.0, ms / st::slideDuration);
    return int(std::floor(from + (to - from) * std::sqrt(1 - (dt - 1) * (dt - 1)) + 0.5));
}

void setInternet(bool available) {
    QHostInfo info; // the look-up id of none started
    if (!available) info.setError(QHostInfo::HostNotFound);
    NetworkMonitoring::shareInstance()->onInternetlookedUp(info);
}

} // namespace

class ProfileUserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    void initTestCase() {
        qunsetenv("DISPLAY");
        qRegisterMetaType<Xmpp::PeerName>("Xmpp::PeerName");
        env = std::make_unique<WidgetTestEnv>();
        NetworkMonitoring::shareInstance()->setRetryTimer([](int, std::function<void()>) {});
    }
    void cleanupTestCase() { env.reset(); }
    // The pages' photo records belong to the media registry.
    void cleanup() { (void)App::clearMediaRegistries(); }
    void init() {
        cSetRetinaFactor(1);
        cSetIntRetinaFactor(1);
        cSetLang(0);
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = false;
        Xmpp::server().functionInfo.clear();
        Xmpp::server().productInfo.clear();
        Xmpp::setCustomerServer(QString());
        setInternet(false);
    }

    // ---- the frame ----

    void slideValues_data() {
        QTest::addColumn<bool>("back");
        QTest::addColumn<int>("ms");
        QTest::newRow("forward start") << false << 0;
        QTest::newRow("forward half") << false << 120;
        QTest::newRow("forward end") << false << 240;
        QTest::newRow("back start") << true << 0;
        QTest::newRow("back half") << true << 120;
        QTest::newRow("back end") << true << 240;
    }
    // Forward the page comes in from the right over the old one, which moves 0.3 of the width
    // left and darkens; back the other way round. At the end the page is shown and the
    // pictures are gone.
    void slideValues() {
        QFETCH(bool, back);
        QFETCH(int, ms);
        ProfileWorld world;
        world.main()->showPeerProfile(world.frame.peer("u2"));
        ProfileWidget *profile = world.profile();
        QVERIFY(profile);
        QVERIFY(world.page());
        if (back) profile->animShow(QPixmap(), QPixmap(), true, -1);
        const int width = profile->width();
        const int shift = int(std::floor(0.3 * width));
        QVERIFY(profile->scrollArea()->isHidden());
        QVERIFY(profile->topShadow()->isHidden());

        const bool running = profile->animStep_show(ms);
        const ContentSlide &slide = profile->slide();
        QCOMPARE(running, ms < 240);
        if (!back) {
            QCOMPARE(slide.underOffset(), eased(0, -shift, ms));
            QCOMPARE(slide.overOffset(), eased(width, 0, ms));
        } else {
            QCOMPARE(slide.underOffset(), eased(-shift, 0, ms));
            QCOMPARE(slide.overOffset(), eased(0, width, ms));
        }
        QCOMPARE(profile->scrollArea()->isHidden(), running);
        QCOMPARE(profile->topShadow()->isHidden(), running);
        QCOMPARE(slide.hasPictures(), running);
    }

    // The stored position is applied before the page's picture is taken; a negative one keeps
    // the top. A resize while sliding keeps the scroll area hidden.
    void storedScrollAndResize() {
        ProfileWorld world;
        Xmpp::User *u2 = world.user("u2");
        u2->setRemark(
            QString(4000, QLatin1Char('w')).replace(QRegularExpression("(w{20})"), "\\1 "));
        ProfileUserInner *page = world.open("u2");
        QVERIFY(page);
        ProfileWidget *profile = world.profile();
        QVERIFY(page->height() > profile->height() + 60);

        profile->animShow(QPixmap(), QPixmap(), true, 60);
        QCOMPARE(profile->lastScrollTop(), 60);
        profile->resize(profile->width() - 20, profile->height());
        QVERIFY(profile->scrollArea()->isHidden());
        profile->animStep_show(240);
        QCOMPARE(profile->lastScrollTop(), 60);

        profile->animShow(QPixmap(), QPixmap(), false, -1);
        QCOMPARE(profile->lastScrollTop(), 60);
    }

    void sideShadow_data() {
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << true;
        QTest::newRow("narrow") << false;
    }
    // The side line only in the wide layout: at the end of the slide and after a picture.
    void sideShadow() {
        QFETCH(bool, wide);
        ProfileWorld world(wide);
        QVERIFY(world.open("u2"));
        ProfileWidget *profile = world.profile();
        QCOMPARE(profile->sideShadow()->isHidden(), !wide);
        profile->grabStart();
        QVERIFY(profile->sideShadow()->isHidden());
        QCOMPARE(profile->topShadow()->x(), 0);
        profile->grabFinish();
        QCOMPARE(profile->sideShadow()->isHidden(), !wide);
        QCOMPARE(profile->topShadow()->x(), wide ? 1 : 0);
    }

    // The chat, its profile, Escape: the same chat again; the top bar names the page.
    void chatProfileAndBack() {
        ProfileWorld world;
        MainWidget *m = world.main();
        m->showPeerHistory("u2", QString(), false);
        ProfileUserInner *page = world.open("u2");
        QVERIFY(page);
        QCOMPARE(world.profile()->peer(), world.frame.peer("u2"));

        QImage bar(400, int(st::topBarHeight), QImage::Format_ARGB32_Premultiplied);
        bar.fill(Qt::white);
        {
            QPainter p(&bar);
            world.profile()->paintTopBar(p, 0, 0);
        }
        QImage blank(bar.size(), bar.format());
        blank.fill(Qt::white);
        QVERIFY(bar != blank);

        world.frame.log.clear();
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY2(world.frame.log.calls().contains("history.show u2"),
                 qPrintable(world.frame.log.calls().join('|')));
        QVERIFY(!m->profileWidget());
    }

    // ---- the user page ----

    void relations_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("autoAdd");
        QTest::addColumn<bool>("fromRequest");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<bool>("notifyEnabled");
        QTest::newRow("contact") << "u2" << false << false << false << false
                                 << "send share alias notify punish search clear" << true;
        QTest::newRow("customer service")
            << "u1" << true << false << false << false << "send" << false;
        QTest::newRow("contact, video meetings")
            << "u2" << false << true << false << false
            << "send video share alias notify punish search clear" << true;
        QTest::newRow("stranger, automatic add")
            << "u5" << false << false << true << false << "send share" << false;
        QTest::newRow("stranger from a request")
            << "u5" << false << false << false << true << "add ignore" << false;
        QTest::newRow("stranger") << "u5" << false << false << false << false << "add" << false;
    }
    // Which buttons, switches and links each relation gets; the screenshot switch is never
    // enabled.
    void relations() {
        QFETCH(QString, name);
        QFETCH(bool, customer);
        QFETCH(bool, video);
        QFETCH(bool, autoAdd);
        QFETCH(bool, fromRequest);
        QFETCH(QString, parts);
        QFETCH(bool, notifyEnabled);
        ProfileWorld world;
        if (customer) Xmpp::setCustomerServer(name);
        Xmpp::server().functionInfo.videoMcu = video;
        Xmpp::server().functionInfo.openMcu = video;
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = autoAdd;
        ProfileUserInner *page = world.open(name.toLatin1().constData(), fromRequest);
        QVERIFY(page);
        QCOMPARE(shownParts(page), parts);
        QCOMPARE(enabled(page->notificationsBox()), notifyEnabled);
        QVERIFY(!enabled(page->screenshotBox()));
        if (fromRequest) {
            QCOMPARE(page->addButton()->text(), lang(lng_profile_accept_user_subscription));
        }
        if (video) {
            // Three in a row with two gaps of 10.
            QCOMPARE(page->videoButton()->y(), page->sendButton()->y());
            QCOMPARE(page->shareButton()->x() + page->shareButton()->width(),
                     page->columnLeft() + page->contentWidth());
        }
        // Strangers are looked up on the server.
        const QList<SentStanza> iqs = world.frame.session.iqs();
        const bool searched = std::any_of(iqs.cbegin(), iqs.cend(), [](const SentStanza &s) {
            return s.element == QLatin1String("userbasic");
        });
        QCOMPARE(searched, name == "u5");
    }

    void phoneAndTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("showPhone");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("phone");
        QTest::newRow("contact shows it") << "u2" << int(Xmpp::Peer::On) << ""
                                          << "2";
        QTest::newRow("contact hides it") << "u2" << int(Xmpp::Peer::Off) << ""
                                          << "";
        QTest::newRow("contact never set") << "u2" << int(Xmpp::Peer::NoSet) << ""
                                           << "";
        QTest::newRow("partner platform") << "u2" << int(Xmpp::Peer::On) << "viverorevedezaded"
                                          << "";
        QTest::newRow("stranger") << "u5" << int(Xmpp::Peer::On) << ""
                                  << "";
    }
    // The phone line only for a contact who shows it on a server without a partner platform;
    // the copy menu offers it only then.
    void phoneAndTexts() {
        QFETCH(QString, name);
        QFETCH(int, showPhone);
        QFETCH(QString, token);
        QFETCH(QString, phone);
        ProfileWorld world;
        Xmpp::server().functionInfo.tokenLogin = token;
        Xmpp::User *user = Xmpp::peerData()->user(name);
        user->setNickname("Person");
        user->setShowPhone(Xmpp::Peer::Switch(showPhone));
        ProfileUserInner *page = world.open(name.toLatin1().constData());
        QVERIFY(page);
        QCOMPARE(page->phone(), phone);

        const QPoint inHeader(page->columnLeft() + 120 + 30, 60);
        QContextMenuEvent press(QContextMenuEvent::Mouse, inHeader, page->mapToGlobal(inHeader));
        QCoreApplication::sendEvent(page, &press);
        QVERIFY(page->menu());
        QStringList entries;
        for (QAction *action : page->menu()->actions()) entries << action->text();
        QStringList expected;
        if (!phone.isEmpty()) expected << lang(lng_profile_copy_phone);
        expected << lang(lng_context_copy_mention);
        QCOMPARE(entries, expected);
        page->onCopyUsername();
        QCOMPARE(QApplication::clipboard()->text(), user->displayName());
        if (!phone.isEmpty()) {
            page->onCopyPhone();
            QCOMPARE(QApplication::clipboard()->text(), phone);
        }
        // The menu deletes itself once an entry is chosen: the page forgets it.
        delete page->menu();
        QVERIFY(!page->menu());

        // Outside the header no menu opens.
        const QPoint below(page->columnLeft() + 200, 400);
        QContextMenuEvent outside(QContextMenuEvent::Mouse, below, page->mapToGlobal(below));
        QCoreApplication::sendEvent(page, &outside);
        QVERIFY(!page->menu());
    }

    // The contact information shows a row only for a value the contact has: no empty
    // "Cellphone" or "Location" row, and no section at all without either; the switches
    // below follow the rows shown.
    void contactInfoRows_data() {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("rows");
        QTest::newRow("both") << true << "Lyon" << 2;
        QTest::newRow("phone only") << true << "" << 1;
        QTest::newRow("location only") << false << "Lyon" << 1;
        QTest::newRow("neither") << false << "" << 0;
    }
    void contactInfoRows() {
        QFETCH(bool, phone);
        QFETCH(QString, location);
        QFETCH(int, rows);
        ProfileWorld world;
        Xmpp::User *u2 = world.user("u2");
        u2->setShowPhone(phone ? Xmpp::Peer::On : Xmpp::Peer::Off);
        u2->setLocation(location);
        ProfileUserInner *page = world.open("u2");
        QVERIFY(page);
        const QImage shot = page->grab().toImage();
        const auto sections = page->paintedSections();
        int info = -1, settings = -1;
        for (const auto &section : sections) {
            if (section.first == lang(lng_profile_info)) info = section.second;
            if (section.first == lang(lng_profile_settings_section)) settings = section.second;
        }
        QVERIFY(settings >= 0);
        QCOMPARE(info >= 0, rows > 0);
        if (!rows) return;
        // The inked lines between the section's header and the next section.
        int lines = 0;
        bool inLine = false;
        for (int y = info + int(st::profileHeaderSkip); y < settings; ++y) {
            bool ink = false;
            for (int x = page->columnLeft(); x < page->columnLeft() + page->contentWidth(); ++x) {
                if (shot.pixelColor(x, y).lightness() < 200) {
                    ink = true;
                    break;
                }
            }
            if (ink && !inLine) ++lines;
            inLine = ink;
        }
        QCOMPARE(lines, rows);
        // The switches start one header below the last row, as the page is measured.
        const int rowsHeight = rows * st::linkFont->height + (rows - 1) * int(st::setLittleSkip);
        QCOMPARE(settings, info + int(st::profileHeaderSkip) + rowsHeight);
        QCOMPARE(page->notificationsBox()->y(), settings + int(st::profileHeaderSkip));
    }

    // Orvo ID, alias and labels: "No Orvo ID" or "@id", nothing for the customer service; the
    // alias link; labels in angle brackets 14 px apart, a row too full wrapping to the left
    // edge one line and 9 px lower; the English value column 30 px further right.
    void textsAndLabels() {
        ProfileWorld world;
        Xmpp::User *u2 = world.user("u2");
        u2->setAlias("Bob");
        u2->setLocation("Lyon");
        u2->setLabels({"a", "bb", "c", QString(60, QLatin1Char('x'))});
        ProfileUserInner *page = world.open("u2");
        QVERIFY(page);
        QCOMPARE(page->orvoIdLine(), lang(lng_profile_no_orvoid));
        QCOMPARE(page->aliasLink()->text(), QString(lang(lng_profile_alias)) + ": Bob");

        const QList<int> xs = page->labelXs(), ys = page->labelYs();
        QCOMPARE(xs.size(), 4);
        const int left = page->columnLeft();
        const style::Font &font = st::linkFont;
        QCOMPARE(xs.at(0), left);
        QCOMPARE(xs.at(1), left + App::stringWidthByFont("<a>", font) + 14);
        QCOMPARE(xs.at(2), xs.at(1) + App::stringWidthByFont("<bb>", font) + 14);
        QCOMPARE(ys.at(1), ys.at(0));
        QCOMPARE(ys.at(2), ys.at(0));
        QCOMPARE(xs.at(3), left);
        QCOMPARE(ys.at(3), ys.at(0) + font->height + 9);

        const int english = page->valueColumnLeft();
        cSetLang(-1);
        QCOMPARE(page->valueColumnLeft(), english - 30);
        cSetLang(3);
        QCOMPARE(page->valueColumnLeft(), english - 30);

        u2->setOrvoId("bob42");
        u2->setAlias(QString());
        page->onUserUpdated(u2);
        QCOMPARE(page->orvoIdLine(), QString("@bob42"));
        QCOMPARE(page->aliasLink()->text(), lang(lng_profile_set_alias));
    }

    // The page paints its section titles top-down, and for the customer service none of the
    // settings.
    void sectionOrder() {
        ProfileWorld world;
        Xmpp::User *u2 = world.user("u2");
        u2->setLabels({"team"});
        u2->setRemark("hello");
        u2->setLocation("Lyon");
        ProfileUserInner *page = world.open("u2");
        QVERIFY(page);
        page->grab();
        QStringList titles;
        int lastY = -1;
        for (const auto &section : page->paintedSections()) {
            titles << section.first;
            QVERIFY(section.second > lastY);
            lastY = section.second;
        }
        QCOMPARE(titles,
                 QStringList({lang(lng_profile_label_section), lang(lng_profile_signature_section),
                              lang(lng_profile_info), lang(lng_profile_settings_section),
                              lang(lng_profile_actions_section)}));
        QVERIFY(page->notificationsBox()->y() > page->paintedSections().at(3).second);
        QVERIFY(page->searchLink()->y() > page->paintedSections().at(4).second);
    }

    // Send Message to a stranger where the server adds contacts at once: the request goes out
    // and the chat opens once the contact has been added, not before.
    void sendMessageToStranger() {
        ProfileWorld world;
        world.frame.session.clientState = 2;
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = true;
        ProfileUserInner *page = world.open("u5");
        QVERIFY(page);
        const int before = world.frame.session.iqs().size();
        QTest::mouseClick(page->sendButton(), Qt::LeftButton);
        QVERIFY(page->openChatWhenAdded());
        QCOMPARE(world.frame.session.iqs().size(), before + 1);
        world.frame.log.clear();
        emit world.frame.session.manager->newPeerAdded("u9");
        QVERIFY(!world.frame.log.calls().contains("history.show u9"));
        emit world.frame.session.manager->newPeerAdded("u5");
        QVERIFY2(world.frame.log.calls().contains("history.show u5"),
                 qPrintable(world.frame.log.calls().join('|')));
    }

    // Accepting a request answers it and goes back; a stranger who becomes a contact while
    // the page is open gets a Notifications switch that works.
    void acceptAndBecomeContact() {
        ProfileWorld world;
        world.frame.session.clientState = 2;
        MainWidget *m = world.main();
        m->showPeerHistory("u2", QString(), false);
        ProfileUserInner *page = world.open("u5", true);
        QVERIFY(page);
        world.frame.log.clear();
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        QVERIFY2(world.frame.log.calls().contains("history.show u2"),
                 qPrintable(world.frame.log.calls().join('|')));

        page = world.open("u5");
        QVERIFY(page);
        QVERIFY(!enabled(page->notificationsBox()));
        Xmpp::peerData()->setContacts({"u1", "u2", "u5"}, false);
        page->onNewContactAdded("u5");
        QVERIFY(enabled(page->notificationsBox()));
        QCOMPARE(shownParts(page), QString("send share alias notify punish search clear"));
    }

    // A stranger's page asks the server for the public record and shows it when it comes.
    void strangerFromSearch() {
        ProfileWorld world;
        SessionFixture &session = world.frame.session;
        ProfileUserInner *page = world.open("u5");
        QVERIFY(page);
        const QList<SentStanza> iqs = session.iqs();
        QVERIFY(!iqs.isEmpty());
        const SentStanza request = iqs.constLast();
        QCOMPARE(request.element, QString("userbasic"));
        wire::UserBasicGetResponse response;
        response.mutable_result()->set_return_code(0);
        response.mutable_result()->set_description("");
        wire::UserBasicSearchInfo *found = response.add_users();
        found->set_isfriend(false);
        found->mutable_user()->set_username("u5");
        found->mutable_user()->set_nickname("Stranger Sue");
        found->mutable_user()->set_remark("hello there");
        QVERIFY(session.answerResult(request, response));
        QCOMPARE(page->nameWithDuty(), QString("Stranger Sue"));
        QCOMPARE(page->signature(), QString("hello there"));
        QVERIFY(page->signatureTop() > 0);
    }

    // The alias link follows only this user's result.
    void aliasResult() {
        ProfileWorld world;
        ProfileUserInner *page = world.open("u2");
        QVERIFY(page);
        world.user("u1")->setAlias("Other");
        emit world.frame.session.manager->setUserAliasResult(true, "u1", "Other");
        QCOMPARE(page->aliasLink()->text(), lang(lng_profile_set_alias));
        world.user("u2")->setAlias("Mine");
        emit world.frame.session.manager->setUserAliasResult(true, "u2", "Mine");
        QCOMPARE(page->aliasLink()->text(), QString(lang(lng_profile_alias)) + ": Mine");
        // A failure leaves the stored alias, and so the link.
        emit world.frame.session.manager->setUserAliasResult(false, "u2", "Refused");
        QCOMPARE(page->aliasLink()->text(), QString(lang(lng_profile_alias)) + ": Mine");
    }

    // The guide button follows the internet only on the customer service's page; it opens only
    // an https address, else the guide path on the deployment's host.
    void guideButton() {
        ProfileWorld world;
        ProfileUserInner *page = world.open("u2");
        QVERIFY(page);
        setInternet(true);
        QVERIFY(page->guideButton()->isHidden());

        Xmpp::setCustomerServer("u1");
        page = world.open("u1");
        QVERIFY(page);
        QVERIFY(!page->guideButton()->isHidden());
        setInternet(false);
        QVERIFY(page->guideButton()->isHidden());
        setInternet(true);
        QVERIFY(!page->guideButton()->isHidden());

        Xmpp::server().productInfo.desktopHowToUseUrl = "http://guide.example/start";
        QCOMPARE(ProfileUserInner::guideAddress(), QString());
        Xmpp::server().productInfo.desktopHowToUseUrl = "javascript:alert(1)";
        QCOMPARE(ProfileUserInner::guideAddress(), QString());
        Xmpp::server().productInfo.desktopHowToUseUrl = "https://guide.example/start";
        QCOMPARE(ProfileUserInner::guideAddress(), QString("https://guide.example/start"));
        Xmpp::server().productInfo.desktopHowToUseUrl.clear();
        QCOMPARE(ProfileUserInner::guideAddress(),
                 QString("https://im.ops.test/guide/tessaly-pc.html"));
        Xmpp::DeploymentSettings::setNamespaceBase("http://plain.example");
        QCOMPARE(ProfileUserInner::guideAddress(), QString());
        Xmpp::DeploymentSettings::setNamespaceBase(kSessionBase);
    }

    void notifications_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("stored");
        // The user's push is on: the switch shows checked, and a click asks to turn it off.
        QTest::newRow("accepted") << "result" << false << false;
        QTest::newRow("refused") << "error" << true << true;
        QTest::newRow("no answer") << "silence" << true << true;
    }
    // The switch says whether the chat's messages are notified (a muted chat shows it
    // unchecked); it toggles at once, then shows what the server keeps.
    void notifications() {
        QFETCH(QString, answer);
        QFETCH(bool, checked);
        QFETCH(bool, stored);
        ProfileWorld world;
        SessionFixture &session = world.frame.session;
        session.clientState = 2;
        ProfileUserInner *page = world.open("u2");
        QVERIFY(page);
        FlatCheckbox *box = page->notificationsBox();
        QVERIFY(box->checked());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->checked());
        const SentStanza request = session.iqs().constLast();
        QCOMPARE(request.element, QString("pushstatus"));
        if (answer == "result") {
            QVERIFY(session.answer(request.id, "result"));
        } else if (answer == "error") {
            QVERIFY(session.answer(request.id, "error"));
        } else {
            session.tick(40);
        }
        QCOMPARE(box->checked(), checked);
        QCOMPARE(world.user("u2")->pushState(), stored);
    }

    // A record without nickname, labels or photo, and a user the registry drops while the page
    // is open, show and act without failing.
    void sparseRecords() {
        ProfileWorld world;
        ProfileUserInner *page = world.open("u9");
        QVERIFY(page);
        QVERIFY(page->labels().isEmpty());
        page->grab();
        Xmpp::peerData()->clear();
        page->onSendMessage();
        page->onAlias();
        page->onCopyUsername();
        page->onStartVideo();
        page->reloadData();
        page->grab();
        QCOMPARE(page->orvoIdLine(), QString());
        QCOMPARE(page->aliasLink()->text(), lang(lng_profile_set_alias));
    }
};

QTEST_MAIN(ProfileUserTest)
#include "tst_profileuser.moc"
