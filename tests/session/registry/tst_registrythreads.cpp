// The user-interface thread, a dialog-loading worker and the pulled-history thread on one
// registry at once, under the sanitizers: every stored message ends up in its chain once.

#include "RegistryFixture.h"

#include "protocol/wire/peers.pb.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/registry/Dialog.h"

#include <QThread>
#include <QtTest/QtTest>

#include <atomic>
#include <functional>
#include <iterator>

using namespace Xmpp;
using RegistryTest::Spec;

namespace {

// One race of the window's thread with a chat list's worker over registered peers.
struct Race {
    int writes = 0;
    std::function<void(int step)> write;    // on the window's thread
    std::function<QString(int round)> read; // on the worker: what it read wrong, if anything
    std::function<QString()> after;         // once the worker is joined: what is wrong
};

// Stores a message of a channel's or a bot's chat, which only its chat type tells apart.
void storeOf(Spec s, Message::ChatType type) {
    Message *m = RegistryTest::make(s);
    m->setChatType(type);
    messageData()->cacheMessage(s.with, m);
}

// The chain heads as messages come, the unread count, and a group's members from a sync
// answer, read as the dialog pages and the message checks read them.
Race chainHeads() {
    Peers *peers = peerData();
    User *contact = peers->user("u2");
    Group *group = peers->group("u1_1");
    if (!contact || !group) return {};
    // In memory only: written through to the database each change would be so slow that
    // the reads seldom meet one.
    contact->setAutoSave(false);
    group->setAutoSave(false);
    constexpr int kWrites = 20000;
    static const QStringList members[] = {{"u1", "u2", "u3"}, {"u1", "u2", "u4"}};
    Race race;
    race.writes = kWrites;
    race.write = [=](int i) {
        contact->setLastMessage(QStringLiteral("m%1").arg(i));
        contact->setFirstUnreadMessage(QStringLiteral("f%1").arg(i));
        group->setLastMessage(QStringLiteral("g%1").arg(i));
        group->setMembers(members[i % 2]);
        contact->setUnreadNumber(quint32(i));
    };
    race.read = [=](int round) -> QString {
        const auto named = [](const QString &uid, QChar kind) {
            return uid.isEmpty() || (uid.startsWith(kind) && uid.size() > 1);
        };
        if (!named(peers->storedLastMessage("u2"), 'm')) return "contact's last message";
        if (!named(peers->peer("u1_1")->lastMessage(), 'g')) return "group's last message";
        if (!named(contact->firstUnreadMessage(), 'f')) return "first unread message";
        if (!peers->hasValidPeer("u1_1", "u2", 1)) return "a member taken for a stranger";
        if (group->members().size() != 3) return "members";
        if (contact->unreadNumber() > quint32(kWrites)) return "unread count";
        if (round % 64 == 0) (void)messageData()->dialogPages(true, 1, 1);
        return QString();
    };
    race.after = [=]() -> QString {
        if (peers->storedLastMessage("u2") != QStringLiteral("m%1").arg(kWrites - 1))
            return "the last message written";
        if (group->members() != members[(kWrites - 1) % 2]) return "the members written";
        return QString();
    };
    return race;
}

// A group's sync answer, applied as the groups section applies it (the answer parsed into
// the registered group, which then merges into itself): it names the group again and
// rewrites its name, owner, managers, member hiding and member nicknames. The worker reads
// them as a history page (whether the group's tips are hidden from the own user), a search
// in the group (a member's nickname there), the dialog rows (the group's name) and the
// attention page do.
Race groupSyncAnswer() {
    Peers *peers = peerData();
    Group *group = peers->group("u1_1");
    if (!group) return {};
    group->setAutoSave(false);
    int seq = 0;
    const auto add = [&seq](const QString &src, bool attention, Message::ChatMessageType type) {
        Spec s;
        s.uid = QStringLiteral("g%1").arg(++seq);
        s.with = "u1_1";
        s.src = src;
        s.time = 1000 + quint64(seq);
        s.seqNo = seq;
        s.attention = attention;
        s.type = type;
        RegistryTest::store(s);
    };
    for (int i = 0; i < 4; ++i) add("u2", false, Message::Text);
    for (int i = 0; i < 2; ++i) add("u3", false, Message::Text);
    for (int i = 0; i < 2; ++i) add("u3", true, Message::Text);
    add(QString(), false, Message::Tips);
    const QString newest = group->lastMessage();
    const int stored = seq;
    constexpr int kWrites = 4000;
    Race race;
    race.writes = kWrites;
    race.write = [=](int i) {
        wire::MucRoomInfo info;
        info.set_mucroommname("u1_1");
        info.set_versioncode(quint64(i));
        info.set_subject(QStringLiteral("Room %1").arg(i).toStdString());
        // The own user u1 sees the members of every other answer only.
        const bool own = i % 2 == 1;
        info.set_owner(own ? "u1" : "u3");
        info.set_memberhide(true);
        info.add_mucroommanagers(own ? "u1" : "u2");
        for (const char *member : {"u1", "u2", "u3"}) {
            wire::MucMemberInfo *m = info.add_memberinfolist();
            m->set_username(member);
            m->set_nickname(QStringLiteral("Ada %1").arg(i).toStdString());
        }
        group->parse(info);
        peers->addGroup(group, false);
    };
    race.read = [=](int) -> QString {
        const QVector<QString> page = messageData()->loadMessages("u1_1", newest, 0, 50, true);
        if (page.size() != stored && page.size() != stored - 1) return "the history page";
        int total = 0;
        // Every member is "Ada" in the group, the tip has no sender.
        const QVector<Message *> found =
            messageData()->searchMessages("ada", "u1_1", QString(), 50, total, true);
        if (found.size() != stored - 1) return "the search by member nickname";
        const QMap<QString, Dialog *> dialogs = messageData()->lastDialogs(true, false);
        const bool listed = dialogs.contains("u1_1");
        qDeleteAll(dialogs);
        if (!listed) return "the group's dialog";
        if (messageData()->loadGroupAttentionMsg("u1_1", QString(), 10).size() != 2)
            return "the attention page";
        return QString();
    };
    race.after = [=]() -> QString {
        const int last = kWrites - 1;
        if (group->nickname() != QStringLiteral("Room %1").arg(last)) return "the name written";
        if (group->owner() != QLatin1String(last % 2 ? "u1" : "u3")) return "the owner written";
        if (group->managers() != QVariantMap{{"u1", "u1"}}) return "the managers written";
        if (group->memberNicks().value("u2") != QStringLiteral("Ada %1").arg(last))
            return "the nicknames written";
        return QString();
    };
    return race;
}

// A contact's new profile (her nickname, alias and department group) while a search over
// all chats matches messages by their senders' display names.
Race contactProfile() {
    Peers *peers = peerData();
    User *contact = peers->user("u2");
    if (!contact) return {};
    contact->setAutoSave(false);
    int seq = 0;
    for (const QString &chat : {QStringLiteral("u2"), QStringLiteral("u1_1")}) {
        for (int i = 0; i < 3; ++i) {
            Spec s;
            s.uid = QStringLiteral("c%1").arg(++seq);
            s.with = chat;
            s.time = 1000 + quint64(seq);
            RegistryTest::store(s);
        }
    }
    const int stored = seq;
    constexpr int kWrites = 6000;
    Race race;
    race.writes = kWrites;
    race.write = [=](int i) {
        contact->setNickname(QStringLiteral("Ada %1").arg(i));
        contact->setAlias(i % 3 ? QString() : QStringLiteral("Ada alias %1").arg(i));
        contact->setDepartmentGroup(QStringLiteral("Team %1").arg(i));
        contact->setDepartmentID(quint64(i % 2));
    };
    race.read = [=](int) -> QString {
        int total = 0;
        const QVector<Message *> found =
            messageData()->searchMessages("ada", QString(), QString(), 50, total, true);
        return found.size() == stored ? QString() : QStringLiteral("the search by sender");
    };
    race.after = [=]() -> QString {
        const QString last = QStringLiteral("Ada %1").arg(kWrites - 1);
        if (contact->nickname() != last) return "the nickname written";
        if (!contact->displayName().endsWith(last)) return "the display name";
        return QString();
    };
    return race;
}

// A channel's and a bot's new names while a search matches their messages by them.
Race channelAndBotProfiles() {
    {
        Channel channel("news");
        channel.setNickname("Bulletin");
        Bot bot("bot_news");
        bot.setNickname("Bulletin bot");
    }
    Peers *peers = peerData();
    peers->setSubscribedChannels({"news"}, false);
    peers->setSubscribedBots({"bot_news"}, false);
    Channel *channel = peers->channel("news");
    Bot *bot = peers->bot("bot_news");
    if (!channel || !bot) return {};
    channel->setAutoSave(false);
    bot->setAutoSave(false);
    int seq = 0;
    for (int i = 0; i < 3; ++i) {
        for (const auto &chat : {std::make_pair(QStringLiteral("news"), Message::ChannelChat),
                                 std::make_pair(QStringLiteral("bot_news"), Message::BotChat)}) {
            Spec s;
            s.uid = QStringLiteral("n%1").arg(++seq);
            s.with = chat.first;
            s.src = chat.first;
            s.time = 1000 + quint64(seq);
            storeOf(s, chat.second);
        }
    }
    const int stored = seq;
    constexpr int kWrites = 30000;
    Race race;
    race.writes = kWrites;
    race.write = [=](int i) {
        channel->setNickname(QStringLiteral("Bulletin %1").arg(i));
        bot->setNickname(QStringLiteral("Bulletin bot %1").arg(i));
    };
    race.read = [=](int) -> QString {
        int total = 0;
        const QVector<Message *> found =
            messageData()->searchMessages("bulletin", QString(), QString(), 50, total, true);
        return found.size() == stored ? QString() : QStringLiteral("the search by sender");
    };
    race.after = [=]() -> QString {
        if (channel->displayName() != QStringLiteral("Bulletin %1").arg(kWrites - 1))
            return "the channel's name written";
        return QString();
    };
    return race;
}

const struct {
    const char *name;
    Race (*make)();
} kRaces[] = {
    {"chain heads, unread count, members", chainHeads},
    {"group sync answer", groupSyncAnswer},
    {"contact's profile", contactProfile},
    {"channel's and bot's names", channelAndBotProfiles},
};

} // namespace

class RegistryThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void threeThreads() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        constexpr int kEach = 150;
        std::atomic<bool> done{false};
        std::atomic<int> reads{0};

        QThread *loader = QThread::create([&] {
            while (!done.load()) {
                qDeleteAll(messageData()->lastDialogs(true));
                const QString newest = peerData()->user("u2")->lastMessage();
                messageData()->loadMessages("u2", newest, 0, 20, true);
                int total = 0;
                messageData()->searchMessages("text", QString(), QString(), 20, total, true);
                peerData()->filterPeerByKey("nick");
                ++reads;
            }
        });
        QThread *pulled = QThread::create([&] {
            for (int i = 0; i < kEach; ++i) {
                Spec s;
                s.uid = QStringLiteral("g%1").arg(i);
                s.with = "u1_1";
                s.time = 1000 + quint64(i);
                s.seqNo = i + 1;
                s.attention = i % 3 == 0;
                RegistryTest::store(s);
                messageData()->message(s.uid);
                peerData()->group("u1_1");
            }
        });
        loader->start();
        pulled->start();
        for (int i = 0; i < kEach; ++i) {
            Spec s;
            s.uid = QStringLiteral("u%1").arg(i);
            s.time = 1000 + quint64(i);
            s.seqNo = i + 1;
            RegistryTest::store(s);
            if (i % 10 == 9) messageData()->messageRead("u2", s.uid);
            if (i % 25 == 24) messageData()->removeMessage("u2", QStringLiteral("u%1").arg(i - 1));
        }
        QVERIFY(pulled->wait(120000));
        while (reads.load() < 3) QThread::msleep(1);
        done = true;
        QVERIFY(loader->wait(120000));
        delete loader;
        delete pulled;

        QCOMPARE(RegistryTest::history("u1_1").size(), kEach);
        QCOMPARE(RegistryTest::attentionChain("u1_1").size(), kEach / 3);
        QCOMPARE(RegistryTest::history("u2").size(), kEach - kEach / 25);
        QCOMPARE(RegistryTest::history("u2").first(), QStringLiteral("u%1").arg(kEach - 1));
    }

    // A cold start: the chat list's worker fills the registry (the lists, then the stored
    // contacts in parts) while the window reads the peers it looks up meanwhile, the own
    // account (for the tray's tip) and a group with its members. Under the sanitizers
    // a peer freed under the window's reading is a report.
    void windowBesideFirstFill() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        peerData()->setContacts({"u2", "u3", "u4"}, false);
        constexpr int kFills = 200;
        std::atomic<bool> done{false};
        QThread *worker = QThread::create([&] {
            for (int i = 0; i < kFills; ++i) {
                peerData()->loadLists();
                while (peerData()->loadStoredUsers({}, 2)) {}
            }
            done = true;
        });
        worker->start();
        // What the window read wrong, if anything; the worker is joined before any check.
        QString wrong;
        int reads = 0;
        while ((!done.load() || reads == 0) && wrong.isEmpty()) {
            const User *own = peerData()->user("u1");
            if (!own || own->nickname() != QLatin1String("Nick u1")) wrong = "own account";
            const Group *group = peerData()->group("u1_1");
            if (!group) wrong = "group";
            for (const QString &member : group ? group->members() : QStringList()) {
                const User *user = peerData()->user(member);
                if (!user || user->nickname() != QLatin1String("Nick ") + member) wrong = member;
            }
            ++reads;
        }
        QVERIFY(worker->wait(120000));
        delete worker;
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(peerData()->user("u1")->nickname(), QStringLiteral("Nick u1"));
    }

    // A start with traffic: the window's thread assigns what new messages, sync answers and
    // pushes change on registered peers, through the real setters, while a chat list's worker
    // reads the same peers through the functions that read them there (the dialog pages and
    // rows, a history page, a message search, the attention page). A Qt string, list or map
    // read while another thread assigns it can take a reference to the buffer the assignment
    // frees: under AddressSanitizer that is a report (on two cores or more, where the threads
    // run at once).
    void windowWritesBesideWorkerReads_data() {
        QTest::addColumn<int>("race");
        for (int i = 0; i < int(std::size(kRaces)); ++i) QTest::newRow(kRaces[i].name) << i;
    }

    void windowWritesBesideWorkerReads() {
        QFETCH(int, race);
        RegistryTest::Account account;
        QVERIFY(account.ok());
        const Race made = kRaces[race].make();
        QVERIFY(made.write && made.read && made.after);
        std::atomic<bool> done{false};
        QString wrong; // the worker's finding, read once it is joined
        QThread *worker = QThread::create([&] {
            for (int round = 0; (!done.load() || round == 0) && wrong.isEmpty(); ++round)
                wrong = made.read(round);
        });
        // The first values are there before the worker reads.
        made.write(0);
        worker->start();
        for (int i = 1; i < made.writes; ++i) made.write(i);
        done = true;
        QVERIFY(worker->wait(120000));
        delete worker;
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const QString after = made.after();
        QVERIFY2(after.isEmpty(), qPrintable(after));
    }
};

QTEST_GUILESS_MAIN(RegistryThreadsTest)
#include "tst_registrythreads.moc"
