// The channel and bot profile pages on a shown main window: what each state shows, the
// layout that follows the description and the folded organisation introduction, the
// subscription's request and its answers through the session, the searches and updates
// that refresh a page only when they name its peer.

#include "app/BackgroundWidget.h"
#include "app/MediaRegistries.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/History.h"
#include "main/mainwidget.h"
#include "main/profile/profilebotinner.h"
#include "main/profile/profilechannelinner.h"
#include "main/profile/profilewidget.h"
#include "mainframeworld.h"
#include "protocol/wire/botChannel.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/registry/Peers.h"
#include "support/WidgetTestEnv.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// Only the profile factory is overridden, so opening a profile builds a real ProfileWidget, while
// every other page still comes from Pages. The inherited constructors let PublicWorld hand over
// the frame's log.
class PublicPages : public Pages {
public:
    using Pages::Pages;
    MainProfile *createProfile(MainWidget *parent, Xmpp::Peer *peer, bool fromRequest) override {
        return new ProfileWidget(parent, peer, fromRequest);
    }
};

// Must stay long enough to wrap at the page's width: descriptionAndIntro and botRefreshes both
// require a description taller than one line of linkFont.
const char *const kLongDescription =
    "A channel of the local service that writes about everything the service offers, "
    "about the people who run it, the rooms they meet in and the plans for the next year.";

// A fresh world for one test: a main window, the page factory and the helpers that fill the
// registry. Peers are added first and the page opened after, since channelPage and botPage look
// their peer up in the registry.
struct PublicWorld {
    PublicWorld() { frame.session.clientState = 2; }

    // Registers ch1 under the Orvo id "news", which is what the page's id line shows. The Channel
    // is a local that dies on return, so tests must look the channel up by name later and never
    // keep this address.
    void addChannel(bool subscribed, const QString &description = QString(),
                    const QString &organization = QStringLiteral("Tessaly"),
                    const QString &intro = QString()) {
        Xmpp::Channel channel(QStringLiteral("ch1"));
        channel.setNickname(QStringLiteral("News"));
        channel.setOrvoId(QStringLiteral("news"));
        channel.setDescription(description);
        channel.setOrganization(organization);
        channel.setOrganizationDescription(intro);
        Xmpp::peerData()->addChannel(&channel, false);
        // Being subscribed is a registry entry of its own, apart from the channel. Tests use that
        // to change the subscription without the open page being told.
        if (subscribed) Xmpp::peerData()->addSubscribedChannel(QStringLiteral("ch1"), false);
    }
    // Subscribed and public are set independently, which gives the four combinations that
    // botStates walks through.
    void addBot(bool subscribed, bool isPublic, const QString &description = QString()) {
        Xmpp::Bot bot(QStringLiteral("bot1"));
        bot.setNickname(QStringLiteral("Helper"));
        bot.setOrvoId(QStringLiteral("helper"));
        bot.setDescription(description);
        bot.setIsPublic(isPublic);
        Xmpp::peerData()->addBot(&bot, false);
        if (subscribed) Xmpp::peerData()->addSubscribedBot(QStringLiteral("bot1"), false);
    }

    // Opens the profile the way the program does, through the main widget, and returns its inner
    // page. The result is null when the profile or its inner page is of another type, so callers
    // check it before use.
    template <typename Page>
    Page *open(Xmpp::Peer *peer) {
        frame.main()->showPeerProfile(peer, false, -1, false);
        auto *profile = qobject_cast<ProfileWidget *>(frame.main()->profileWidget());
        if (!profile) return nullptr;
        // Passing the whole slide duration takes the show animation to its end in one step, so
        // tests read settled geometry without waiting for a timer.
        profile->animStep_show(st::slideDuration);
        return qobject_cast<Page *>(profile->inner());
    }
    ProfileChannelInner *channelPage() {
        return open<ProfileChannelInner>(Xmpp::peerData()->channel(QStringLiteral("ch1")));
    }
    ProfileBotInner *botPage() {
        return open<ProfileBotInner>(Xmpp::peerData()->bot(QStringLiteral("bot1")));
    }
    // Gives the text of the ConfirmBox on the layer, or "none" when there is no host, no box or a
    // box of another type. "none" therefore says only that no ConfirmBox is up.
    QString box() const {
        BackgroundWidget *host = frame.window()->layerHost();
        auto *shown = qobject_cast<ConfirmBox *>(host ? host->currentBox() : nullptr);
        return shown ? shown->message().text().original() : QStringLiteral("none");
    }
    // Filters by element name and keeps the sending order, so other requests that opening a page
    // may cause do not disturb the counts.
    QList<SentStanza> iqsTo(const QString &element) const {
        QList<SentStanza> out;
        for (const SentStanza &s : frame.session.iqs())
            if (s.element == element) out << s;
        return out;
    }

    // The order of these three members matters: pages takes the address of frame.log, and usePages
    // the address of pages. Destruction runs backwards, so the install ends before the pages it
    // points to, and the pages before the frame.
    Frame frame{true};
    PublicPages pages{&frame.log};
    ScopedInstall<MainPages, &setMainPages> usePages{&pages};
};

// Joins the labels of the parts that are not hidden, in list order, and gives an empty string when
// all are hidden. isHidden looks at the widget's own state, so a part is not dropped merely
// because a parent is invisible.
QString shown(std::initializer_list<std::pair<QWidget *, const char *>> parts) {
    QStringList out;
    for (const auto &part : parts)
        if (!part.first->isHidden()) out << QString::fromLatin1(part.second);
    return out.join(' ');
}

// The order here is the order of words in every expected string, so moving an entry breaks the
// data rows even if the page is unchanged.
QString channelParts(ProfileChannelInner *page) {
    return shown({{page->enterButton(), "enter"},
                  {page->subscribeButton(), "subscribe"},
                  {page->shareButton(), "share"},
                  {page->introLink(), "intro"},
                  {page->historyLink(), "history"},
                  {page->searchLink(), "search"},
                  {page->clearLink(), "clear"},
                  {page->qrCodeLink(), "qr"}});
}

QString botParts(ProfileBotInner *page) {
    return shown({{page->enterButton(), "enter"},
                  {page->subscribeButton(), "subscribe"},
                  {page->shareButton(), "share"},
                  {page->searchLink(), "search"},
                  {page->clearLink(), "clear"},
                  {page->qrCodeLink(), "qr"}});
}

// Works for any response message with a result part. The text is set for code 0 too, so the
// accepted rows also prove that a text alone opens no box.
template <typename Response>
Response answered(int code, const char *text) {
    Response r;
    r.mutable_result()->set_return_code(code);
    r.mutable_result()->set_description(text);
    return r;
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the matching _data slot. The
// environment is shared by all of them, while each test builds its own PublicWorld.
class ProfileChannelBotTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    void initTestCase() {
        // Cleared before the environment is built, so whatever that starts finds no X display.
        // QTEST_MAIN has already created the application by now, so its own start is not affected.
        qunsetenv("DISPLAY");
        env = std::make_unique<WidgetTestEnv>();
    }
    void cleanupTestCase() { env.reset(); }
    // Runs after every row, when the test's local PublicWorld is already gone, so that media
    // registries do not carry over to the next one.
    void cleanup() { (void)App::clearMediaRegistries(); }
    // Runs before every row. The pixel sums count on a scale of 1, and the expected texts on this
    // language, whatever an earlier test left behind.
    void init() {
        cSetRetinaFactor(1);
        cSetIntRetinaFactor(1);
        cSetLang(0);
    }

    // ---- the channel page ----

    void channelStates_data() {
        QTest::addColumn<bool>("subscribed");
        QTest::addColumn<QString>("parts");
        // The introduction's toggle is expected in both rows although addChannel leaves the
        // introduction empty; only search, clear and the left button depend on the subscription.
        QTest::newRow("not subscribed") << false << "subscribe share intro history qr";
        QTest::newRow("subscribed") << true << "enter share intro history search clear qr";
    }
    void channelStates() {
        QFETCH(bool, subscribed);
        QFETCH(QString, parts);
        PublicWorld world;
        world.addChannel(subscribed);
        ProfileChannelInner *page = world.channelPage();
        QVERIFY(page);
        QCOMPARE(channelParts(page), parts);
        QCOMPARE(page->idLine(), QString("Channel ID: news"));
        // Enter and Subscribe share the left slot; Share ends at the column's right edge.
        QCOMPARE(page->enterButton()->geometry(), page->subscribeButton()->geometry());
        QCOMPARE(page->shareButton()->x() + page->shareButton()->width(),
                 page->columnLeft() + page->contentWidth());
        // The QR link is the lowest part, so the page ends one header skip below it.
        QCOMPARE(page->height(), page->qrCodeLink()->y() + page->qrCodeLink()->height() +
                                     int(st::profileHeaderSkip));
    }

    // A channel the registry did not hold is put there by the page, which shows it at once.
    void unknownChannelRegistered() {
        PublicWorld world;
        Xmpp::Channel outside(QStringLiteral("ch9"));
        outside.setNickname(QStringLiteral("Outside"));
        // Without this check the lookup after opening would prove nothing, as the channel could
        // have been there already.
        QVERIFY(!Xmpp::peerData()->channel(QStringLiteral("ch9")));
        auto *page = world.open<ProfileChannelInner>(&outside);
        QVERIFY(page);
        QVERIFY(Xmpp::peerData()->channel(QStringLiteral("ch9")));
        QCOMPARE(channelParts(page), QString("subscribe share intro history qr"));
        QVERIFY(page->height() > 0);
    }

    // The description, measured with the options it is drawn with, pushes the organisation
    // down; the introduction folds out below it only when there is one.
    void descriptionAndIntro() {
        PublicWorld world;
        world.addChannel(false, kLongDescription, QStringLiteral("Tessaly"),
                         QStringLiteral("The company behind the service."));
        ProfileChannelInner *page = world.channelPage();
        QVERIFY(page);
        QVERIFY(page->descriptionHeight() > st::linkFont->height); // wrapped
        const int introTop = page->introLink()->y();
        const int base = page->subscribeButton()->y() + page->subscribeButton()->height();
        // One skip lies above the description and one below it. With the button's bottom at 300, a
        // skip of 20 and a description of 60, the introduction's link sits at 300 + 40 + 60 = 400.
        QCOMPARE(introTop, base + 2 * int(st::profileHeaderSkip) + page->descriptionHeight());
        // Measured while folded: unfolding must add exactly one skip and the text's height, and
        // folding again must give the same number back.
        const int before = page->countMinHeight();
        page->onToggleOrganizationIntro();
        QVERIFY(page->introShown());
        QVERIFY(page->introHeight() > 0);
        QCOMPARE(page->countMinHeight(), before + int(st::profileHeaderSkip) + page->introHeight());
        page->onToggleOrganizationIntro();
        QCOMPARE(page->countMinHeight(), before);
    }

    // With an empty introduction the toggle adds neither text nor the skip that goes with it, so
    // the height stays the same.
    void introWithoutText() {
        PublicWorld world;
        world.addChannel(false);
        ProfileChannelInner *page = world.channelPage();
        QVERIFY(page);
        const int before = page->countMinHeight();
        page->onToggleOrganizationIntro();
        QCOMPARE(page->introHeight(), 0);
        QCOMPARE(page->countMinHeight(), before);
    }

    // A name too long for the room left of the toggle ends in "..." and is cut again at
    // every width.
    void organizationElided() {
        PublicWorld world;
        // Sixty wide letters make sure the name overflows the room it has; a name that fits would
        // not get the dots this test looks for.
        world.addChannel(false, QString(), QString(60, QLatin1Char('W')));
        ProfileChannelInner *page = world.channelPage();
        QVERIFY(page);
        const QString wide = page->shownOrganization();
        QVERIFY(wide.endsWith(QLatin1String("...")));
        // The room for the name is the content width less the toggle and the left inset, and the
        // dots must fit into it as well.
        QVERIFY(st::linkFont->width(wide) <=
                page->contentWidth() - page->introLink()->width() - int(st::profileNameLeft));
        // Resizing the open page has to be enough to cut the name again; 200 pixels less leave
        // fewer letters before the dots.
        page->resize(page->width() - 200, page->height());
        QVERIFY(page->shownOrganization().size() < wide.size());
        QVERIFY(page->shownOrganization().endsWith(QLatin1String("...")));
    }

    // Subscribe goes out; the session's answer moves the page or shows the server's text.
    void channelSubscribe_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("box");
        QTest::newRow("accepted") << 0 << "enter share intro history search clear qr"
                                  << "none";
        QTest::newRow("refused") << 7 << "subscribe share intro history qr"
                                 << "Subscribe channel 「News」 failed:\nclosed to you";
    }
    void channelSubscribe() {
        QFETCH(int, code);
        PublicWorld world;
        world.addChannel(false);
        ProfileChannelInner *page = world.channelPage();
        QVERIFY(page);
        // Emitting the signal tests the button's connection without simulating a mouse press.
        emit page->subscribeButton()->clicked();
        const QList<SentStanza> sent = world.iqsTo(QStringLiteral("subscribechannel"));
        // A failed QCOMPARE leaves the test, so first() below is never called on an empty list.
        QCOMPARE(sent.size(), 1);
        QVERIFY(world.frame.session.answerResult(
            sent.first(), answered<wire::SubscribeChannelResponse>(code, "closed to you")));
        QTEST(channelParts(page), "parts");
        QTEST(world.box(), "box");
    }

    // Failures of the request itself, and answers for another channel, change nothing.
    void channelIgnoredResults_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("request failed") << "ch1" << -1;
        QTest::newRow("timed out") << "ch1" << -2;
        QTest::newRow("another channel") << "ch2" << 0;
        QTest::newRow("another refused") << "ch2" << 5;
    }
    void channelIgnoredResults() {
        QFETCH(QString, name);
        QFETCH(int, code);
        PublicWorld world;
        world.addChannel(false);
        ProfileChannelInner *page = world.channelPage();
        QVERIFY(page);
        // The registry now says subscribed but the page was not told. Should one of the ignored
        // results refresh it, the "enter" set would appear and the comparison would fail.
        Xmpp::peerData()->addSubscribedChannel(QStringLiteral("ch1"), false); // unseen yet
        emit Xmpp::manager()->subscribeChannelResult(name, code, QStringLiteral("no"));
        QCOMPARE(channelParts(page), QString("subscribe share intro history qr"));
        QCOMPARE(world.box(), QString("none"));
    }

    // An unsubscription from the top bar shows here; a search refreshes only when its first
    // hit is this channel.
    void channelUnsubscribeAndSearch() {
        PublicWorld world;
        world.addChannel(true);
        ProfileChannelInner *page = world.channelPage();
        QVERIFY(page);
        // The registry changes before the signal goes out, so a page that reads it again on the
        // signal finds the subscription gone.
        Xmpp::peerData()->removeSubscribedChannel(QStringLiteral("ch1"), false);
        emit Xmpp::manager()->unsubscribeChannelResult(QStringLiteral("ch1"), 0, QString());
        QVERIFY(!page->subscribed());
        QCOMPARE(channelParts(page), QString("subscribe share intro history qr"));

        // The new id is set silently and serves as a probe: the id line turns to "fresh" only when
        // the page refreshes. ch1 as second hit and a search with code 3 must leave "news"; ch1
        // first with code 0 must not.
        Xmpp::peerData()->channel(QStringLiteral("ch1"))->setOrvoId(QStringLiteral("fresh"));
        emit Xmpp::manager()->searchChannelResult("s", "k", {"ch2", "ch1"}, 0, QString());
        QCOMPARE(page->idLine(), QString("Channel ID: news"));
        emit Xmpp::manager()->searchChannelResult("s", "k", {"ch1"}, 3, QString());
        QCOMPARE(page->idLine(), QString("Channel ID: news"));
        emit Xmpp::manager()->searchChannelResult("s", "k", {"ch1"}, 0, QString());
        QCOMPARE(page->idLine(), QString("Channel ID: fresh"));
    }

    void channelHistoryLink() {
        PublicWorld world;
        world.addChannel(true);
        ProfileChannelInner *page = world.channelPage();
        QVERIFY(page);
        emit page->historyLink()->clicked();
        QVERIFY(world.frame.main()->overviewWidget());
        // QCOMPARE wants the same type on both sides, hence the int64.
        QCOMPARE(world.frame.main()->overviewWidget()->category(), int64(-4));
    }

    // ---- the bot page ----

    void botStates_data() {
        QTest::addColumn<bool>("subscribed");
        QTest::addColumn<bool>("isPublic");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<bool>("actions");
        QTest::newRow("public") << false << true << "subscribe share qr" << true;
        QTest::newRow("public, subscribed")
            << true << true << "enter share search clear qr" << true;
        // A private bot without a subscription hides all six parts, so shown() gives an empty
        // string, and this is the one row where the actions are not shown.
        QTest::newRow("private") << false << false << "" << false;
        QTest::newRow("private, subscribed") << true << false << "enter search clear" << true;
    }
    void botStates() {
        QFETCH(bool, subscribed);
        QFETCH(bool, isPublic);
        PublicWorld world;
        world.addBot(subscribed, isPublic, QStringLiteral("Answers questions."));
        ProfileBotInner *page = world.botPage();
        QVERIFY(page);
        QTEST(botParts(page), "parts");
        QTEST(page->actionsShown(), "actions");
        QCOMPARE(page->idLine(), QString("ID: helper"));
        // The hidden QR link's place still counts.
        QCOMPARE(page->countMinHeight(), page->qrCodeLink()->y() + page->qrCodeLink()->height() +
                                             int(st::profileHeaderSkip));
        QVERIFY(page->height() >= page->countMinHeight());
        QCOMPARE(page->shareButton()->x() + page->shareButton()->width(),
                 page->columnLeft() + page->contentWidth());
    }

    // A private bot is not subscribed to even when the slot is called.
    void privateBotNotSent() {
        PublicWorld world;
        world.addBot(false, false);
        ProfileBotInner *page = world.botPage();
        QVERIFY(page);
        // The button is hidden for this bot, so the slot is called directly to prove that the
        // refusal lies in the slot too, not just in the hidden button.
        page->onSubscribeBot();
        QCOMPARE(world.iqsTo(QStringLiteral("subscribebot")).size(), 0);
    }

    void unknownBotRegistered() {
        PublicWorld world;
        Xmpp::Bot outside(QStringLiteral("bot9"));
        outside.setNickname(QStringLiteral("Outside"));
        auto *page = world.open<ProfileBotInner>(&outside);
        QVERIFY(page);
        QVERIFY(Xmpp::peerData()->bot(QStringLiteral("bot9")));
        // setIsPublic is not called here, yet the public set is expected, so a new Bot has to
        // count as public by default.
        QCOMPARE(botParts(page), QString("subscribe share qr"));
    }

    void botSubscribe_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("box");
        QTest::newRow("accepted") << 0 << "enter share search clear qr"
                                  << "none";
        QTest::newRow("refused") << 4 << "subscribe share qr"
                                 << "Subscribe bot 「Helper」 failed:\nbot is full";
    }
    void botSubscribe() {
        QFETCH(int, code);
        PublicWorld world;
        world.addBot(false, true);
        ProfileBotInner *page = world.botPage();
        QVERIFY(page);
        // The counterpart of privateBotNotSent: this bot is public, so the click must send exactly
        // one request.
        emit page->subscribeButton()->clicked();
        const QList<SentStanza> sent = world.iqsTo(QStringLiteral("subscribebot"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(world.frame.session.answerResult(
            sent.first(), answered<wire::SubscribeBotResponse>(code, "bot is full")));
        QTEST(botParts(page), "parts");
        QTEST(world.box(), "box");
    }

    // Unsubscribing, an update and a search refresh the page only for this bot; the
    // description's height moves the links.
    void botRefreshes() {
        PublicWorld world;
        world.addBot(true, true);
        ProfileBotInner *page = world.botPage();
        QVERIFY(page);
        // An empty description takes no height, which the sum at the end of this test relies on.
        QCOMPARE(page->descriptionHeight(), 0);
        Xmpp::peerData()->removeSubscribedBot(QStringLiteral("bot1"), false);
        emit Xmpp::manager()->unsubscribeBotResult(QStringLiteral("bot2"), 0, QString());
        QCOMPARE(botParts(page), QString("enter share search clear qr"));
        // A failure code refreshes the page all the same: the name decides, and the buttons follow
        // the registry, where the subscription is already gone.
        emit Xmpp::manager()->unsubscribeBotResult(QStringLiteral("bot1"), -2, QString());
        QCOMPARE(botParts(page), QString("subscribe share qr"));

        // Taken after the buttons have settled, so that only the description can move the link
        // from here on.
        const int qrTop = page->qrCodeLink()->y();
        Xmpp::peerData()->bot(QStringLiteral("bot1"))->setDescription(kLongDescription);
        emit Xmpp::manager()->peersBotsUpdated(QStringLiteral("bot2"));
        QCOMPARE(page->qrCodeLink()->y(), qrTop);
        // bot1 is a hit, but not the first one, so the page must stay as it was.
        emit Xmpp::manager()->searchBotResult("s", "k", {"bot2", "bot1"}, 0, QString());
        QCOMPARE(page->qrCodeLink()->y(), qrTop);
        emit Xmpp::manager()->peersBotsUpdated(QStringLiteral("bot1"));
        QVERIFY(page->descriptionHeight() > st::linkFont->height);
        // Since the empty description took no skip either, the link moves by one skip plus the
        // text: from 400, with a skip of 20 and a height of 60, to 480.
        QCOMPARE(page->qrCodeLink()->y(),
                 qrTop + int(st::profileHeaderSkip) + page->descriptionHeight());
    }
};

// Creates the application object that widgets need and runs the slots above. The moc output is
// included after it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ProfileChannelBotTest)
#include "tst_profilechannelbot.moc"
