// The top bar over the main content with recording pages: which buttons show for a profile, a
// chat and a selection (one table of cases), their texts, the shrinking of the selection
// group on a narrow bar, clicks, the actions and confirmations they lead to, the group owner
// change, the slide, and an offscreen picture of an 800-pixel bar read by ImageMagick.

#include "history/HistoryWorld.h"
#include "mainframeworld.h"

#include "app/BackgroundWidget.h"
#include "app/ItemRegistry.h"
#include "chat/Dropdown.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/registry/Messages.h"
#include "support/MagickCompare.h"
#include "support/MagickPixel.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"

#include <QtTest/QtTest>

#include <algorithm>
#include <vector>

using namespace TestSupport;

namespace {

const QString kSelf = QLatin1String(kSessionSelf);
const QString kGroup = QStringLiteral("u1_7");

// The frame with the real top bar and a history layer; u1 and u2 are contacts, u5 is not,
// the customer-service account is a contact; the group u1_7 (members u1, u2, u100, owner u1),
// the channel c1 and the bots bot_1 (public) and bot_2 (not public), all subscribed.
struct Bar {
    CallLog historyLog;
    HistoryWorld::ContentHistories histories{&historyLog};
    Frame frame;
    int seq = 0;

    explicit Bar(bool wide = true) : frame(wide, true) {
        frame.session.clientState = 2;
        Xmpp::User service{Xmpp::customerServer()};
        Xmpp::peerData()->addUser(&service, false);
        Xmpp::peerData()->setContacts({"u1", "u2", Xmpp::customerServer()}, false);
        Xmpp::Group *g = group();
        g->setAutoSave(false);
        g->setNickname("Team");
        g->setOwner("u1");
        g->setMembers({"u1", "u2", kSelf});
        g->setRemoteDestoryState(false);
        Xmpp::Channel channel{QStringLiteral("c1")};
        Xmpp::peerData()->addChannel(&channel, false);
        Xmpp::Bot b1{QStringLiteral("bot_1")}, b2{QStringLiteral("bot_2")};
        b2.setIsPublic(false);
        Xmpp::peerData()->addBot(&b1, false);
        Xmpp::peerData()->addBot(&b2, false);
        Xmpp::peerData()->user("u1")->setNickname("Ann");
        Xmpp::peerData()->channel("c1")->setNickname("News");
        Xmpp::peerData()->bot("bot_1")->setNickname("Helper");
        Xmpp::peerData()->setSubscribedChannels({"c1"}, false);
        Xmpp::peerData()->setSubscribedBots({"bot_1", "bot_2"}, false);
        cSetNoFile(false);
    }
    ~Bar() {
        cSetNoFile(false);
        Xmpp::messageData()->clear();
    }

    MainWidget *main() { return frame.main(); }
    TopBarWidget *bar() { return static_cast<TopBarWidget *>(main()->topBar()); }
    ChatScreen *chat() { return static_cast<ChatScreen *>(main()->historyWidget()); }
    Xmpp::Group *group() { return Xmpp::peerData()->group(kGroup); }
    Xmpp::Peer *peer(const QString &name) { return Xmpp::peerData()->peer(name); }

    // The buttons in declaration order, with their names.
    std::vector<std::pair<QWidget *, const char *>> buttons() {
        TopBarWidget *b = bar();
        return {
            {b->clearSelectionButton(), "cancel"},
            {b->remoteDestroyButton(), "remoteDestroy"},
            {b->forwardButton(), "forward"},
            {b->deleteButton(), "delete"},
            {b->moveToCategoryButton(), "moveToCategory"},
            {b->cleanFileButton(), "cleanFile"},
            {b->membersButton(), "members"},
            {b->infoButton(), "info"},
            {b->leaveButton(), "leave"},
            {b->disbandButton(), "disband"},
            {b->deleteContactButton(), "deleteContact"},
            {b->unsubscribeChannelButton(), "unsubscribeChannel"},
            {b->unsubscribeBotButton(), "unsubscribeBot"},
            {b->transferOwnerButton(), "transferOwner"},
            {b->attentionButton(), "attention"},
            {b->attentionOpenButton(), "attentionOpen"},
            {b->groupVoteButton(), "groupVote"},
            {b->reviewButton(), "review"},
            {b->filesButton(), "files"},
            {b->scanTypeButton(), "scanType"},
            {b->storeFileButton(), "storeFile"},
        };
    }
    // The visible buttons in declaration order.
    QString visible() {
        QStringList names;
        for (const auto &[w, name] : buttons()) {
            if (!w->isHidden()) names << name;
        }
        return names.join(' ');
    }
    // A stored message of the chat shown in its history: from the own account (outgoing) or
    // a peer, of a type.
    HistoryItem *message(const QString &chat, const QString &uid, const QString &from,
                         Xmpp::Message::ChatMessageType type = Xmpp::Message::Text) {
        auto *m = new Xmpp::Message(uid);
        m->setType(type);
        m->setWith(chat);
        m->setChatType(Xmpp::Peer::checkNameIsGroup(chat)     ? Xmpp::Message::GroupChat
                       : Xmpp::Peer::checkNameIsBot(chat)     ? Xmpp::Message::BotChat
                       : Xmpp::Peer::checkNameIsChannel(chat) ? Xmpp::Message::ChannelChat
                                                              : Xmpp::Message::SingleChat);
        m->setSrc(from);
        m->setTimestamp(QString::number(HistoryWorld::dayMs(0) + ++seq));
        m->setDir(from == kSelf ? Xmpp::Message::Send : Xmpp::Message::Recv);
        m->setSeqNo(seq);
        Xmpp::messageData()->cacheMessage(chat, m);
        return histories.histories->addNewMessage(m, NewMessageLast);
    }
    // The chat screen's selection of these messages, reported to the bar.
    void select(const QString &chat, const QStringList &uids) {
        chat_selected(chat, uids);
        bar()->showSelected(unsigned(uids.size()), true, true);
    }
    void chat_selected(const QString &chat, const QStringList &uids) {
        this->chat()->selected.clear();
        for (const QString &uid : uids)
            this->chat()->selected.insert(uid, App::histItemById(chat, uid));
    }
    ConfirmBox *asked() {
        return qobject_cast<ConfirmBox *>(frame.window()->layerHost()->currentBox());
    }
    QStringList requests() {
        QStringList out;
        for (const SentStanza &s : frame.session.sent) {
            out << (s.kind == "iq" ? s.element : s.kind + " " + s.to.section('@', 0, 0));
        }
        return out;
    }
};

struct InkBox {
    int left, right;
};

// The words ImageMagick finds in a picture: its dark pixels as connected parts, joined into
// one box where less than `gap` pixels lie between them, left to right.
std::optional<QList<InkBox>> inkWords(const QString &file, int gap) {
    const QString out = runTool(
        QStringLiteral("convert"),
        {file, QStringLiteral("-background"), QStringLiteral("white"), QStringLiteral("-alpha"),
         QStringLiteral("remove"), QStringLiteral("-colorspace"), QStringLiteral("gray"),
         QStringLiteral("-threshold"), QStringLiteral("75%"), QStringLiteral("-negate"),
         QStringLiteral("-define"), QStringLiteral("connected-components:verbose=true"),
         QStringLiteral("-connected-components"), QStringLiteral("8"), QStringLiteral("null:")});
    if (out.isEmpty()) return std::nullopt;
    static const QRegularExpression line(
        QStringLiteral("^\\s*\\d+: (\\d+)x(\\d+)\\+(\\d+)\\+(\\d+) \\S+ \\d+ (\\S+)"));
    QList<InkBox> parts;
    for (const QString &row : out.split('\n')) {
        const QRegularExpressionMatch m = line.match(row);
        if (!m.hasMatch()) continue;
        const QString colour = m.captured(5);
        if (!colour.startsWith("gray(255") && !colour.startsWith("graya(255") &&
            !colour.startsWith("srgb(255,255,255") && !colour.startsWith("srgba(255,255,255") &&
            colour != "white") {
            continue;
        }
        const int x = m.captured(3).toInt(), w = m.captured(1).toInt();
        parts << InkBox{x, x + w - 1};
    }
    std::sort(parts.begin(), parts.end(),
              [](const InkBox &a, const InkBox &b) { return a.left < b.left; });
    QList<InkBox> words;
    for (const InkBox &part : parts) {
        if (!words.isEmpty() && part.left - words.last().right < gap) {
            words.last().right = qMax(words.last().right, part.right);
        } else {
            words << part;
        }
    }
    return words;
}

} // namespace

class TopBarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // Which buttons show, as one table: the page shown (a profile, a chat, an overview), the
    // peer, the own role, the settings and the selection.
    void visibility_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("visible");
        const QString service = Xmpp::customerServer();
        // Profiles.
        QTest::newRow("profile of a contact") << "profile u1"
                                              << "deleteContact";
        QTest::newRow("profile of customer service") << "profile " + service << "";
        QTest::newRow("profile of a non-contact") << "profile u5"
                                                  << "";
        QTest::newRow("profile of own group") << "profile group owner"
                                              << "disband transferOwner";
        QTest::newRow("profile of a group as member") << "profile group"
                                                      << "leave";
        QTest::newRow("profile of a group as manager") << "profile group manager"
                                                       << "leave";
        QTest::newRow("profile of a group not joined") << "profile group outside"
                                                       << "";
        QTest::newRow("profile of a subscribed channel") << "profile c1"
                                                         << "unsubscribeChannel";
        QTest::newRow("profile of a public bot") << "profile bot_1"
                                                 << "unsubscribeBot";
        QTest::newRow("profile of a private bot") << "profile bot_2"
                                                  << "";
        QTest::newRow("profile while selected") << "profile u1 selected"
                                                << "deleteContact";
        // Chats.
        QTest::newRow("user chat") << "chat u1"
                                   << "info files";
        QTest::newRow("own chat") << "chat " + kSelf << "scanType";
        QTest::newRow("group chat") << "chat group"
                                    << "members info attention files";
        QTest::newRow("group chat, attention open") << "chat group attention"
                                                    << "members info attentionOpen files";
        QTest::newRow("group chat, hidden members") << "chat group hidden"
                                                    << "info attention files";
        QTest::newRow("group chat, hidden members, manager") << "chat group hidden manager"
                                                             << "members info attention files";
        QTest::newRow("group chat, hidden members, owner") << "chat group hidden owner"
                                                           << "members info attention files";
        QTest::newRow("channel chat") << "chat c1"
                                      << "info files";
        QTest::newRow("bot chat") << "chat bot_1"
                                  << "info";
        QTest::newRow("customer-service chat") << "chat " + service << "info";
        QTest::newRow("user chat, no files") << "chat u1 nofile"
                                             << "info";
        QTest::newRow("group chat, no files") << "chat group nofile"
                                              << "members info attention";
        QTest::newRow("channel chat, no files") << "chat c1 nofile"
                                                << "info files";
        QTest::newRow("nothing open") << ""
                                      << "";
        // Overviews without a selection: the files button stays (the media-type chooser
        // opens from it), as it shows over the chat.
        QTest::newRow("overview of a user") << "browse u1 -2"
                                            << "files";
        QTest::newRow("overview of own chat") << "browse " + kSelf + " -2"
                                              << "scanType";
        QTest::newRow("overview of own chat, all single chats") << "browse " + kSelf + " -3"
                                                                << "scanType";
        QTest::newRow("overview of a group") << "browse group -2"
                                             << "files";
        QTest::newRow("overview of a channel") << "browse c1 -4"
                                               << "files";
        QTest::newRow("overview of a group, no files") << "browse group nofile -2"
                                                       << "";
        QTest::newRow("overview of a bot") << "browse bot_1 -2"
                                           << "";
        // Selections.
        const QString plain = "cancel forward delete";
        QTest::newRow("own messages, owner") << "select group owner"
                                             << "cancel remoteDestroy forward delete";
        QTest::newRow("own messages, manager") << "select group manager"
                                               << "cancel remoteDestroy forward delete";
        QTest::newRow("own messages, member") << "select group" << plain;
        QTest::newRow("own messages, member, switch on") << "select group switch"
                                                         << "cancel remoteDestroy forward delete";
        QTest::newRow("another's message, owner") << "select group owner other" << plain;
        QTest::newRow("a poll, owner") << "select group owner poll" << plain;
        QTest::newRow("a review, owner") << "select group owner review" << plain;
        QTest::newRow("own messages to a user") << "select u1"
                                                << "cancel remoteDestroy forward delete";
        QTest::newRow("own chat") << "select " + kSelf << "cancel forward delete moveToCategory";
        QTest::newRow("channel") << "select c1" << plain;
        QTest::newRow("bot") << "select bot_1" << plain;
        QTest::newRow("customer service") << "select " + service << plain;
        QTest::newRow("cannot delete or forward") << "select u1 locked"
                                                  << "cancel remoteDestroy";
        QTest::newRow("overview of own chat, all single chats")
            << "overview " + kSelf + " -3"
            << "cancel forward delete cleanFile";
        QTest::newRow("overview of own chat, a category") << "overview " + kSelf + " -2"
                                                          << "cancel forward delete moveToCategory";
        QTest::newRow("overview of an owned group") << "overview group owner -2"
                                                    << "cancel forward delete cleanFile";
        QTest::newRow("overview of a group") << "overview group -2" << plain;
        QTest::newRow("overview of a channel") << "overview c1 -4" << plain;
        QTest::newRow("sliding") << "select u1 sliding"
                                 << "";
    }
    void visibility() {
        QFETCH(QString, setup);
        QFETCH(QString, visible);
        Bar b;
        const QStringList words = setup.split(' ', Qt::SkipEmptyParts);
        const QString kind = words.value(0);
        QString target = words.value(1);
        const auto has = [&words](const char *w) { return words.contains(QLatin1String(w)); };
        if (target == "group") target = kGroup;
        Xmpp::Group *g = b.group();
        if (has("owner")) g->setOwner(kSelf);
        if (has("manager")) g->addManager(kSelf);
        if (has("outside")) g->setMembers({"u1", "u2"});
        if (has("hidden")) g->setMemberHide(true);
        if (has("switch")) g->setRemoteDestoryState(true);
        if (has("nofile")) cSetNoFile(true);
        if (has("attention")) b.chat()->attention = true;
        MainWidget *m = b.main();
        if (kind == "profile") {
            m->showPeerProfile(b.peer(target));
            if (has("selected")) b.bar()->showSelected(2, true, true);
        } else if (kind == "chat") {
            m->showPeerHistory(target, QString(), false);
        } else if (kind == "select") {
            m->showPeerHistory(target, QString(), false);
            b.message(target, "s1", kSelf);
            HistoryItem *second = b.message(target, "s2", has("other") ? "u2" : kSelf,
                                            has("poll")     ? Xmpp::Message::GroupVote
                                            : has("review") ? Xmpp::Message::GroupReview
                                                            : Xmpp::Message::Text);
            Q_UNUSED(second);
            if (has("sliding")) b.bar()->startAnim();
            b.chat_selected(target, {"s1", "s2"});
            b.bar()->showSelected(2, !has("locked"), !has("locked"));
        } else if (kind == "overview" || kind == "browse") {
            m->showMediaOverview(b.peer(target), OverviewFiles, words.last().toLongLong());
            if (kind == "overview") b.bar()->showSelected(3, true, true);
        }
        b.bar()->showAll();
        QCOMPARE(b.visible(), visible);
        // Every button shown lies whole inside the bar, and the bar inside the window.
        QWidget *window = b.bar()->window();
        const QRect bar(b.bar()->mapTo(window, QPoint()), b.bar()->size());
        QVERIFY2(window->rect().contains(bar), qPrintable(QString("bar %1,%2 %3x%4 in %5 px")
                                                              .arg(bar.x())
                                                              .arg(bar.y())
                                                              .arg(bar.width())
                                                              .arg(bar.height())
                                                              .arg(window->width())));
        // Over a chat in the wide layout the column at the right is the title's arrow.
        const bool arrow = kind == "chat" && !target.isEmpty() && cWideMode();
        const QRect free =
            arrow ? b.bar()->rect().adjusted(0, 0, -st::topBarForwardPadding.right(), 0)
                  : b.bar()->rect();
        for (const auto &[button, name] : b.buttons()) {
            if (button->isHidden()) continue;
            QVERIFY2(free.contains(button->geometry()),
                     qPrintable(QString("%1 at %2..%3 of %4")
                                    .arg(name)
                                    .arg(button->x())
                                    .arg(button->geometry().right())
                                    .arg(b.bar()->width())));
        }
    }

    // The texts follow the peer: the info and files texts of each kind, the group's member
    // count in its counted forms (zero included), the selection's counted text of messages
    // or of files.
    void texts_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("files");
        QTest::newRow("group") << kGroup << QString(lang(lng_info_goup))
                               << QString(lang(lng_media_type_group));
        QTest::newRow("user") << "u1" << QString(lang(lng_info_uer))
                              << QString(lang(lng_media_type_user));
        QTest::newRow("channel") << "c1" << QString(lang(lng_info_channel))
                                 << QString(lang(lng_media_type_channel_history));
        QTest::newRow("bot") << "bot_1" << QString(lang(lng_info_bot)) << QString();
        QTest::newRow("customer service")
            << Xmpp::customerServer() << QString(lang(lng_info_uer)) << QString();
    }
    void texts() {
        QFETCH(QString, chat);
        QFETCH(QString, info);
        QFETCH(QString, files);
        Bar b;
        MainWidget *m = b.main();
        TopBarWidget *bar = b.bar();
        m->showPeerHistory(chat, QString(), false);
        QCOMPARE(bar->infoButton()->text(), info);
        QCOMPARE(bar->infoButton()->width(), bar->infoButton()->textWidth() + 10);
        QCOMPARE(bar->filesButton()->isHidden(), files.isEmpty());
        if (!files.isEmpty()) QCOMPARE(bar->filesButton()->text(), files);
    }

    void countedTexts() {
        Bar b;
        MainWidget *m = b.main();
        TopBarWidget *bar = b.bar();
        m->showPeerHistory(kGroup, QString(), false);
        QCOMPARE(bar->membersButton()->text(), QString("3 members"));
        b.group()->setMembers({kSelf});
        bar->showAll();
        QCOMPARE(bar->membersButton()->text(), QString("1 member"));
        b.group()->setMembers({});
        bar->showAll();
        QCOMPARE(bar->membersButton()->text(), QString("no members"));
        bar->showSelected(2, true, true);
        QCOMPARE(bar->selectionText(), QString("2 messages"));
        m->showMediaOverview(b.peer("u1"), OverviewFiles, -2);
        bar->showSelected(1, true, true);
        QCOMPARE(bar->selectionText(), QString("1 file"));
        bar->showSelected(0, false, true);
        QVERIFY(bar->selectionText().isEmpty());
    }

    // One pass: the cancel inset and the action inset by 2 (4 gained each) down to twice the
    // minimum, the gap by 1 down to the minimum; it stops as soon as nothing is missing, or
    // after a pass with all three at their minimum.
    void shrink_data() {
        QTest::addColumn<QList<int>>("start"); // shortfall, cancel, action, gap
        QTest::addColumn<QList<int>>("end");   // the same, then the passes
        QTest::newRow("nothing missing")
            << QList<int>{0, -30, 40, 10} << QList<int>{0, -30, 40, 10, 0};
        QTest::newRow("cancel alone")
            << QList<int>{-4, -30, 40, 12} << QList<int>{0, -28, 40, 12, 1};
        QTest::newRow("one full pass")
            << QList<int>{-9, -30, 40, 12} << QList<int>{0, -28, 38, 11, 1};
        QTest::newRow("two passes")
            << QList<int>{-10, -30, 40, 12} << QList<int>{3, -26, 38, 11, 2};
        QTest::newRow("last steps to the minimum")
            << QList<int>{-20, -21, 21, 10} << QList<int>{-16, -20, 20, 10, 2};
        QTest::newRow("all at the minimum")
            << QList<int>{-100, -20, 20, 10} << QList<int>{-100, -20, 20, 10, 1};
    }
    void shrink() {
        QFETCH(QList<int>, start);
        QFETCH(QList<int>, end);
        TopBarWidget::SelectionInsets in{start[0], start[1], start[2], start[3]};
        TopBarWidget::shrinkSelectionInsets(in, 10);
        QCOMPARE((QList<int>{in.shortfall, in.cancel, in.action, in.gap, in.passes}), end);
    }

    // A narrow bar with a selection: the buttons shrink to their minimum insets, stay in
    // order and inside the bar, the cancel button at its right edge.
    void narrowSelectionLayout() {
        Bar b;
        MainWidget *m = b.main();
        m->showPeerHistory("u1", QString(), false);
        b.message("u1", "s1", kSelf);
        b.select("u1", {"s1"});
        TopBarWidget *bar = b.bar();
        const int wide = bar->forwardButton()->width();
        bar->resize(300, bar->height());
        const int min = int(st::topBarMinPadding);
        QVERIFY(bar->forwardButton()->width() < wide);
        // The action inset at twice the minimum: the wider of Forward and Delete fits exactly.
        const int fd = qMax(bar->forwardButton()->textWidth(), bar->deleteButton()->textWidth());
        QCOMPARE(bar->forwardButton()->width(), fd + 2 * min);
        QCOMPARE(bar->remoteDestroyButton()->width(), fd + 2 * min);
        QCOMPARE(bar->clearSelectionButton()->width(),
                 bar->clearSelectionButton()->textWidth() + 2 * min);
        QCOMPARE(bar->clearSelectionButton()->geometry().right(), 299);
        QVERIFY(bar->forwardButton()->x() < bar->deleteButton()->x());
        QVERIFY(bar->deleteButton()->x() < bar->remoteDestroyButton()->x());
        QCOMPARE(bar->deleteButton()->x() - bar->forwardButton()->geometry().right() - 1, min);
    }

    // A left click on the bar is handed on outside selection mode, and always on a profile.
    void clicks_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("chat") << "chat" << int(Qt::LeftButton) << true;
        QTest::newRow("right button") << "chat" << int(Qt::RightButton) << false;
        QTest::newRow("selection") << "selection" << int(Qt::LeftButton) << false;
        QTest::newRow("profile while selected") << "profile" << int(Qt::LeftButton) << true;
    }
    void clicks() {
        QFETCH(QString, setup);
        QFETCH(int, button);
        QFETCH(bool, emitted);
        Bar b;
        MainWidget *m = b.main();
        if (setup == "profile") {
            m->showPeerProfile(b.peer("u1"));
        } else {
            m->showPeerHistory("u1", QString(), false);
        }
        if (setup != "chat") b.bar()->showSelected(2, true, true);
        QCOMPARE(b.bar()->cursor().shape(),
                 setup == "selection" ? Qt::ArrowCursor : Qt::PointingHandCursor);
        QSignalSpy spy(b.bar(), &MainTopBar::clicked);
        QTest::mouseClick(b.bar(), Qt::MouseButton(button), Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(spy.count(), emitted ? 1 : 0);
    }

    // Each profile button asks with its box; the confirmation sends the request after leaving
    // the page; the unsubscribe confirmations close the layer and go back even when the peer
    // changed kind meanwhile.
    void confirmations_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("toDialogs");
        QTest::newRow("delete contact") << "u1"
                                        << "deleteContact"
                                        << QString(lng_sure_delete_contact(lt_contact, "Ann")) +
                                               "|" + QString(lang(lng_box_delete)).toUpper()
                                        << QStringList{} << true;
        QTest::newRow("leave") << kGroup << "leave"
                               << QString(lng_sure_delete_and_exit(lt_group, "Team")) + "|" +
                                      QString(lang(lng_box_leave)).toUpper()
                               << QStringList{"quit"} << true;
        QTest::newRow("disband") << kGroup << "disband"
                                 << QString(lng_sure_disband_group(lt_group, "Team")) + "|" +
                                        QString(lang(lng_box_disband)).toUpper()
                                 << QStringList{"roomdestroy"} << true;
        QTest::newRow("unsubscribe channel")
            << "c1"
            << "unsubscribeChannel"
            << QString(lng_channel_sure_unsubscribe(lt_channel, "News")) + "|" +
                   QString(lang(lng_channel_unsubscribe_btn)).toUpper()
            << QStringList{"unsubscribechannel"} << false;
        QTest::newRow("unsubscribe bot")
            << "bot_1"
            << "unsubscribeBot"
            << QString(lng_bot_sure_unsubscribe(lt_bot, "Helper")) + "|" +
                   QString(lang(lng_bot_unsubscribe_btn)).toUpper()
            << QStringList{"unsubscribebot"} << false;
    }
    void confirmations() {
        QFETCH(QString, peer);
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(QStringList, requests);
        QFETCH(bool, toDialogs);
        Bar b;
        if (peer == kGroup && button == "disband") b.group()->setOwner(kSelf);
        MainWidget *m = b.main();
        m->showPeerHistory("u2", QString(), false);
        m->showPeerProfile(b.peer(peer));
        TopBarWidget *bar = b.bar();
        FlatButton *clicked = button == "deleteContact"        ? bar->deleteContactButton()
                              : button == "leave"              ? bar->leaveButton()
                              : button == "disband"            ? bar->disbandButton()
                              : button == "unsubscribeChannel" ? bar->unsubscribeChannelButton()
                                                               : bar->unsubscribeBotButton();
        QVERIFY(!clicked->isHidden());
        QTest::mouseClick(clicked, Qt::LeftButton);
        ConfirmBox *asked = b.asked();
        QVERIFY(asked);
        QCOMPARE(asked->message().text().original() + "|" + asked->confirmButton()->fullText(),
                 box);
        b.frame.session.sent.clear();
        QTest::mouseClick(asked->confirmButton(), Qt::LeftButton);
        QVERIFY(!m->profilePeer());
        QCOMPARE(b.requests(), requests);
        QCOMPARE(m->historyPeer() ? m->historyPeer()->name() : QString(),
                 toDialogs ? QString() : QString("u2"));
    }

    // A question that quotes a name of two words breaks its line before the name, never
    // inside it: whatever the first word's length, no line of the disband box starts
    // within «…».
    void questionKeepsNameWhole() {
        for (int n = 1; n <= 14; ++n) {
            Bar b;
            b.group()->setOwner(kSelf);
            b.group()->setNickname(QString(n, QLatin1Char('O')) + QStringLiteral(" Ring"));
            b.main()->showPeerProfile(b.peer(kGroup));
            QTest::mouseClick(b.bar()->disbandButton(), Qt::LeftButton);
            ConfirmBox *asked = b.asked();
            QVERIFY(asked);
            const BoxMessageText &message = asked->message();
            const QString &shown = message.text().plainText();
            const int open = shown.indexOf(QChar(0x00AB)), close = shown.indexOf(QChar(0x00BB));
            QVERIFY(open >= 0 && close > open);
            textstyleSet(&st::boxTextStyle);
            for (int y = 0; y < message.height(); ++y) {
                uint16 symbol = 0;
                bool after = false, upon = false;
                message.text().getSymbol(symbol, after, upon, 0, y, message.width());
                QVERIFY2(
                    symbol <= open || symbol > close,
                    qPrintable(
                        QStringLiteral("a line starts inside «%1»").arg(b.group()->displayName())));
            }
            textstyleRestore();
        }
    }

    // A confirmation that finds the peer changed asks nothing of the server; the unsubscribe
    // ones still close the layer and go back.
    void unsubscribeGoesBackAnyway() {
        Bar b;
        MainWidget *m = b.main();
        m->showPeerHistory("u2", QString(), false);
        m->showPeerProfile(b.peer("u1"));
        b.frame.session.sent.clear();
        for (auto sure :
             {&TopBarWidget::onUnsubscribeChannelSure, &TopBarWidget::onUnsubscribeBotSure}) {
            m->showPeerHistory("u2", QString(), false);
            m->showPeerProfile(b.peer("u1"));
            (b.bar()->*sure)();
            QVERIFY(!m->profilePeer());
            QCOMPARE(m->historyPeer() ? m->historyPeer()->name() : QString(), QString("u2"));
        }
        QVERIFY(b.requests().isEmpty());
        m->showPeerProfile(b.peer("u1"));
        b.bar()->onDisbandGroupSure();
        b.bar()->onDeleteAndExitSure();
        QVERIFY(b.requests().isEmpty());
        QCOMPARE(m->profilePeer(), b.peer("u1"));
    }

    // The chat and selection buttons reach the content and the chat screen.
    void chatButtons() {
        Bar b;
        MainWidget *m = b.main();
        TopBarWidget *bar = b.bar();
        m->showPeerHistory(kGroup, QString(), false);
        b.frame.log.clear();
        QTest::mouseClick(bar->attentionButton(), Qt::LeftButton);
        QTest::mouseClick(bar->membersButton(), Qt::LeftButton);
        QCOMPARE(b.frame.log.calls(),
                 (QStringList{"history.showAttention", "history.groupMembers"}));
        b.chat()->attention = true;
        bar->updateAttentionBtn(false);
        b.frame.log.clear();
        QTest::mouseClick(bar->attentionOpenButton(), Qt::LeftButton);
        QCOMPARE(b.frame.log.calls(), QStringList{"history.hideAttention 0"});
        b.message(kGroup, "s1", kSelf);
        b.group()->setOwner(kSelf);
        b.select(kGroup, {"s1"});
        b.frame.log.clear();
        for (FlatButton *button : {bar->forwardButton(), bar->deleteButton(),
                                   bar->remoteDestroyButton(), bar->clearSelectionButton()}) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(b.frame.log.calls(),
                 (QStringList{"history.forwardSelected", "history.deleteSelected",
                              "history.remoteDestroySelected", "history.clearSelected"}));
        bar->showSelected(0, false, true);
        QTest::mouseClick(bar->filesButton(), Qt::LeftButton);
        QCOMPARE(m->overviewPeer(), b.peer(kGroup));
        QCOMPARE(m->overviewCategory(), -2);
    }

    // The overview's media-type chooser with the real overview: it hangs on the bar's files
    // button (Scan type in the own chat) only while an overview is shown; the pointer resting
    // there or a press shows it at the content's right edge under the bar, over the overview;
    // a row switches the overview's kind and its title and fades the chooser out.
    void mediaTypeChooser_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<qlonglong>("category");
        QTest::addColumn<bool>("scanType"); // the owner: Scan type, else Files
        QTest::addColumn<QString>("ownerText");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("before"); // the overview's title before and after the row
        QTest::addColumn<QString>("after");
        QTest::newRow("user, photos") << "u1" << -2LL << false << "Files" << 0 << "Files overview"
                                      << "Photos overview";
        QTest::newRow("group, links")
            << kGroup << -2LL << false << "Room files" << 5 << "Files overview"
            << "Shared links overview";
        QTest::newRow("own cloud, videos")
            << kSelf << -2LL << true << "Scan Type" << 1 << "Scan Type"
            << "Scan Type";
    }
    void mediaTypeChooser() {
        QFETCH(QString, peer);
        QFETCH(qlonglong, category);
        QFETCH(bool, scanType);
        QFETCH(QString, ownerText);
        QFETCH(int, row);
        QFETCH(QString, before);
        QFETCH(QString, after);
        Bar b;
        b.frame.pages.realOverview = true;
        MainWidget *m = b.main();
        TopBarWidget *bar = b.bar();
        Dropdown *chooser = m->mediaTypeDropdown();
        FlatButton *owner = scanType ? bar->scanTypeButton() : bar->filesButton();
        const auto enter = [](QWidget *w) {
            QEvent e(QEvent::Enter);
            QApplication::sendEvent(w, &e);
        };
        const auto settle = [this] { _env->step(200); };
        QVERIFY(chooser->isHidden());
        QCOMPARE(chooser->buttons().size(), 6);

        // Over the chat the button only opens the overview: nothing pops up on it.
        m->showPeerHistory(peer, QString(), false);
        QVERIFY(!owner->isHidden());
        enter(owner);
        QVERIFY(chooser->isHidden());
        QVERIFY(!m->mediaTypeOwner());

        m->showMediaOverview(b.peer(peer), OverviewFiles, category);
        auto *overview = static_cast<OverviewWidget *>(m->overviewWidget());
        overview->animStep_show(1e6);
        QCOMPARE(b.visible(), QString(scanType ? "scanType" : "files"));
        QCOMPARE(owner->text(), ownerText);
        QCOMPARE(m->mediaTypeOwner(), owner);
        QVERIFY2(overview->title().startsWith(before), qPrintable(overview->title()));

        // The pointer resting on the button shows it at the right edge under the bar, above
        // the overview.
        enter(owner);
        QVERIFY(!chooser->isHidden());
        settle();
        QCOMPARE(chooser->pos(), QPoint(m->width() - chooser->width(), int(st::topBarHeight)));
        QWidget *onTop = m->childAt(chooser->geometry().center());
        QVERIFY(onTop == chooser || chooser->isAncestorOf(onTop));
        QVERIFY(m->contentOverlapped(QRect(chooser->mapToGlobal(QPoint(20, 20)), QSize(4, 4))));

        // A press toggles it (the fade out begins on the next turn of the event loop); the
        // click itself opens nothing over an overview.
        QTest::mouseClick(owner, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(chooser->hidingNow());
        settle();
        QVERIFY(chooser->isHidden());
        QTest::mouseClick(owner, Qt::LeftButton);
        QVERIFY(!chooser->isHidden() && !chooser->hidingNow());
        settle();
        QCOMPARE(m->overviewWidget(), overview);

        // A row: the overview's kind and title follow, and the chooser fades out.
        QTest::mouseClick(chooser->buttons().at(row), Qt::LeftButton);
        QCOMPARE(int(overview->type()), row);
        QVERIFY2(overview->title().startsWith(after), qPrintable(overview->title()));
        QVERIFY(chooser->hidingNow());
        settle();
        QVERIFY(chooser->isHidden());

        // Back in the chat the button lets go of it.
        m->showPeerHistory(peer, QString(), false);
        QVERIFY(!m->mediaTypeOwner());
        enter(owner);
        QVERIFY(chooser->isHidden());
    }

    // An owner change pushed for the group shown switches the buttons at once; another
    // group's changes nothing.
    void ownerChange() {
        Bar b;
        MainWidget *m = b.main();
        m->showPeerProfile(b.group());
        QCOMPARE(b.visible(), QString("leave"));
        Xmpp::Group other{QStringLiteral("u2_9")};
        b.group()->setOwner(kSelf);
        emit b.frame.session.manager->peersGroupUpdated(&other);
        QCOMPARE(b.visible(), QString("leave"));
        emit b.frame.session.manager->peersGroupUpdated(b.group());
        QCOMPARE(b.visible(), QString("disband transferOwner"));
    }

    // While a page slides every button stays hidden; what was reported meanwhile shows when
    // the slide ends.
    void slide() {
        Bar b;
        MainWidget *m = b.main();
        m->showPeerHistory("u1", QString(), false);
        TopBarWidget *bar = b.bar();
        bar->startAnim();
        QCOMPARE(b.visible(), QString());
        bar->showSelected(1, true, true);
        bar->updateWideMode();
        QCOMPARE(b.visible(), QString());
        bar->stopAnim();
        // Nothing the chat screen holds is someone else's: the remote destroy shows too.
        QCOMPARE(b.visible(), QString("cancel remoteDestroy forward delete"));
    }

    // An owner's three own group messages selected on an 800-pixel bar, taken offscreen and
    // read by ImageMagick: the count at the left, then Forward, Delete and Remote destroy, and
    // the cancel button at the right edge, each word inside its button.
    void pictureOfTheBar() {
        if (!haveMagick()) QSKIP("ImageMagick's convert is not installed");
        TempWorkingDir dir;
        Bar b;
        MainWidget *m = b.main();
        b.group()->setOwner(kSelf);
        m->showPeerHistory(kGroup, QString(), false);
        for (const char *uid : {"s1", "s2", "s3"}) b.message(kGroup, uid, kSelf);
        b.select(kGroup, {"s1", "s2", "s3"});
        TopBarWidget *bar = b.bar();
        bar->resize(800, int(st::topBarHeight));
        QCOMPARE(b.visible(), QString("cancel remoteDestroy forward delete"));
        const QString file = dir.path() + "/bar.png";
        QVERIFY(bar->grab().toImage().save(file));
        if (qEnvironmentVariableIsSet("TESSALY_KEEP_SHOT")) bar->grab().save("/tmp/topbar.png");
        const auto words = inkWords(file, 12);
        QVERIFY(words);
        const QList<QWidget *> order = {bar->forwardButton(), bar->deleteButton(),
                                        bar->remoteDestroyButton(), bar->clearSelectionButton()};
        QCOMPARE(words->size(), 1 + order.size());
        QVERIFY(words->first().right < bar->forwardButton()->x());
        for (int i = 0; i < order.size(); ++i) {
            const InkBox word = words->at(i + 1);
            const QRect button = order[i]->geometry();
            QVERIFY2(word.left >= button.left() && word.right <= button.right(),
                     qPrintable(QString("word %1: %2..%3 outside %4..%5")
                                    .arg(i)
                                    .arg(word.left)
                                    .arg(word.right)
                                    .arg(button.left())
                                    .arg(button.right())));
        }
        QCOMPARE(bar->clearSelectionButton()->geometry().right(), 799);
    }
};

QTEST_MAIN(TopBarTest)
#include "tst_topbar.moc"
