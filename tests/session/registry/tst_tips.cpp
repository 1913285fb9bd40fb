#include "FakeTraffic.h"
#include "RegistryFixture.h"

#include "lang/lang.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

using namespace Xmpp;
using RegistryTest::Spec;

class TipsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { _account.open(); }
    void cleanup() { _account.close(); }

    void dumpAndLoad() {
        const Tips tip(Tips::NameChanged, "u2", "", "", "", false, "");
        const QString text = tip.dump();
        QVERIFY(!text.contains(' ') && !text.contains('\n'));
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(o.size(), 7);
        QCOMPARE(o.value("type").toInt(), 41);
        QVERIFY(o.value("sw").isBool());
        Tips back;
        QVERIFY(back.load(text));
        QCOMPARE(back.type, Tips::NameChanged);
        QCOMPARE(back.source, QStringLiteral("u2"));
        QVERIFY(back.load("not json"));
        QCOMPARE(back.type, Tips::None);
        QVERIFY(back.source.isEmpty());
    }

    // A numbered tip ahead of the chat's numbered history pulls what is missing.
    void pulls_data() {
        QTest::addColumn<int>("localSeq"); // 0: no numbered message
        QTest::addColumn<QString>("tipSeq");
        QTest::addColumn<QStringList>("pulls");
        QTest::newRow("gap") << 50 << "57" << QStringList{"u2:50:7"};
        QTest::newRow("next number") << 50 << "51" << QStringList{};
        QTest::newRow("behind") << 50 << "30" << QStringList{};
        QTest::newRow("nothing numbered") << 0 << "57" << QStringList{"u2:57:-20"};
        QTest::newRow("not a number") << 50 << "x" << QStringList{};
        // More missing than a page: the page just before the tip's number.
        QTest::newRow("gap beyond a page") << 50 << "500" << QStringList{"u2:500:-20"};
        QTest::newRow("beyond 32 bits") << 50 << "4294967297" << QStringList{};
    }
    void pulls() {
        QFETCH(int, localSeq);
        QFETCH(QString, tipSeq);
        QFETCH(QStringList, pulls);
        RegistryTest::FakeTraffic traffic;
        Spec s;
        s.uid = "m";
        s.time = 100;
        s.seqNo = localSeq;
        RegistryTest::store(s);
        Message *tip = messageData()->createTipsMessage(QString(), "u2", Tips::Screenshot, "u2", "",
                                                        "", "", false, "200", tipSeq, "");
        QVERIFY(tip);
        QCOMPARE(traffic.pulls, pulls);
        QCOMPARE(tip->type(), Message::Tips);
        QVERIFY(tip->src().isEmpty());
        QCOMPARE(tip->state(), Message::Success);
        QVERIFY(tip->security());
        QCOMPARE(RegistryTest::history("u2").first(), tip->uniqueId());
    }

    void creation() {
        QVERIFY(!messageData()->createTipsMessage("t", "", Tips::Info, "", "", "", "", false, "",
                                                  "", "x"));
        QVERIFY(!messageData()->createTipsMessage("t", "u2", Tips::None, "", "", "", "", false, "",
                                                  "", "x"));
        Message *a = messageData()->createTipsMessage(QString(), "u2", Tips::Info, "", "", "", "",
                                                      false, "", "", "one");
        Message *b = messageData()->createTipsMessage(QString(), "u2", Tips::Info, "", "", "", "",
                                                      false, "", "", "two");
        QVERIFY(a && b && a->uniqueId() != b->uniqueId());
        QVERIFY(!messageData()->createTipsMessage(a->uniqueId(), "u2", Tips::Info, "", "", "", "",
                                                  false, "", "", "dup"));
        QCOMPARE(a->content(), Tips(Tips::Info, "", "", "", "", false, "one").dump());
        // A key no tip takes: a wire uid, another chat's tip key, a key of no tip's shape.
        const QString ofGroup = Messages::tipKey(Messages::TipRoad::Screenshot, "u1_1", "u3", "s");
        for (const QString &key :
             QStringList{"s", ofGroup, QString(Message::kChatKeyMark) + QStringLiteral("s")})
            QVERIFY2(!messageData()->createTipsMessage(key, "u2", Tips::Info, "", "", "", "", false,
                                                       "", "", "x"),
                     qPrintable(key));
        QVERIFY(!Message::cached("s"));
        QCOMPARE(RegistryTest::history("u2").size(), 2);
        // No key from an id a uid could not be, nor from a part holding the mark.
        const QString mark(Message::kChatKeyMark);
        QVERIFY(Messages::tipKey(Messages::TipRoad::GroupPush, "u1_1", "u3", "").isEmpty());
        QVERIFY(Messages::tipKey(Messages::TipRoad::GroupPush, "u1_1", "u3", "s" + mark).isEmpty());
        QVERIFY(Messages::tipKey(Messages::TipRoad::GroupPush, "u1_1", "u3" + mark, "s").isEmpty());
        QVERIFY(Messages::tipKey(Messages::TipRoad::GroupPush, "u1" + mark, "u3", "s").isEmpty());
    }

    // A tip told by a stanza is kept by the sender its origin proves and the stanza's id, under
    // a key no uid reaches: a message of that uid in the chat (here u2's b1, numbered by the
    // service) finds no tip there and is kept out by none, on each of the registry's roads. The
    // same notice or push again is the one tip; another sender's stanza of the same id, or
    // another road's, is a tip of its own, so no forged stanza keeps an honest tip out either.
    void keysNoUidReaches_data() {
        QTest::addColumn<int>("road");
        QTest::newRow("screenshot") << int(Messages::TipRoad::Screenshot);
        QTest::newRow("group push") << int(Messages::TipRoad::GroupPush);
        QTest::newRow("owner change") << int(Messages::TipRoad::OwnerChange);
    }
    void keysNoUidReaches() {
        QFETCH(int, road);
        const auto tip = [&](int r, const QString &chat, const QString &sender) {
            return messageData()->createTipsMessage(
                Messages::tipKey(Messages::TipRoad(r), chat, sender, "b1"), chat, Tips::Screenshot,
                sender, "", "", "", false, "200", "", "");
        };
        Message *made = tip(road, "u1_1", "u3");
        QVERIFY(made);
        QVERIFY(!tip(road, "u1_1", "u3"));
        Message *direct = tip(road, "u3", "u3");
        QVERIFY(direct);
        QVERIFY(!messageData()->messageIn("u1_1", "b1"));
        QVERIFY(!messageData()->heldElsewhere("u1_1", "b1"));
        bool copy = true;
        QVERIFY(!messageData()->heldFor("u1_1", "b1", "u2", 12, &copy));
        QVERIFY(!copy);
        QCOMPARE(messageData()->keyForNew("u1_1", "b1"), QStringLiteral("b1"));
        Spec b1;
        b1.uid = "b1";
        b1.with = "u1_1";
        b1.time = 300;
        b1.seqNo = 12;
        RegistryTest::store(b1);
        QCOMPARE(RegistryTest::history("u1_1"), (QStringList{"b1", made->uniqueId()}));
        QCOMPARE(messageData()->heldTip("u1_1", made->uniqueId()), made);
        Message *other = tip(road, "u1_1", "u2");
        Message *otherRoad = tip((road + 1) % 3, "u1_1", "u3");
        QVERIFY(other && otherRoad);
        QCOMPARE(QSet<QString>({made->uniqueId(), other->uniqueId(), otherRoad->uniqueId()}).size(),
                 3);
        QCOMPARE(messageData()->messageIn("u1_1", "b1")->src(), QStringLiteral("u2"));
        // A tip removed leaves no destroyed mark on the uid of the stanza that told it.
        messageData()->removeMessage("u1_1", made->uniqueId());
        QVERIFY(!messageData()->destoryed("u1_1", "b1"));
    }

    // Tips stored by earlier versions under the id of the stanza that told them (a uid its
    // sender chose), in the message's chat, in another chat, under the chat's key of the uid:
    // they still load and show, and a message of the uid arriving moves such a tip aside,
    // keeping it and its place in its chat's chain (and its number's key), so that the message
    // is kept; where two tips held the one uid, the one met second goes as a copy goes. The tip
    // is still the one the same stanza would tell again.
    void earlierTipsGiveWay_data() {
        QTest::addColumn<QString>("tipChat");
        QTest::addColumn<bool>("underChatKey");
        QTest::addColumn<bool>("twoTips");
        QTest::newRow("in the message's chat") << "u1_1" << false << false;
        QTest::newRow("in another chat") << "u2" << false << false;
        QTest::newRow("under the chat's key") << "u1_1" << true << false;
        QTest::newRow("two under one uid") << "u1_1" << true << true;
    }
    void earlierTipsGiveWay() {
        QFETCH(QString, tipChat);
        QFETCH(bool, underChatKey);
        QFETCH(bool, twoTips);
        const QString shot = Tips(Tips::Screenshot, "u3", "", "", "", false, "").dump();
        const auto stored = [&](const QString &key, quint64 time, int seqNo,
                                Message::ChatMessageType type) {
            Spec s;
            s.uid = key;
            s.with = tipChat;
            s.src = type == Message::Tips ? QString() : QStringLiteral("u2");
            s.received = type != Message::Tips;
            s.type = type;
            s.time = time;
            s.seqNo = seqNo;
            if (type == Message::Tips) s.content = shot;
            return RegistryTest::store(s);
        };
        stored("old", 100, 1, Message::Text);
        stored(underChatKey ? Message::chatKey("b1", tipChat) : QStringLiteral("b1"), 200, 7,
               Message::Tips);
        if (twoTips) stored("b1", 210, 8, Message::Tips);
        stored("new", 300, 9, Message::Text);
        messageData()->clear();
        peerData()->load();

        // The questions the receive roads ask.
        Messages *messages = messageData();
        bool copy = true;
        QVERIFY(!messages->heldFor("u1_1", "b1", "u2", 12, &copy));
        QVERIFY(!copy);
        QVERIFY(!messages->heldElsewhere("u1_1", "b1"));
        const QString key = messages->keyForNew("u1_1", "b1");
        QCOMPARE(key, QStringLiteral("b1"));
        Spec b1;
        b1.uid = key;
        b1.with = "u1_1";
        b1.time = 400;
        b1.seqNo = 12;
        RegistryTest::store(b1);

        const QString told = Messages::tipKey(Messages::TipRoad::Screenshot, tipChat, "u3", "b1");
        for (int pass = 0; pass < 2; ++pass) {
            Message *tip = messages->heldTip(tipChat, told);
            QVERIFY(tip);
            QCOMPARE(tip->content(), shot);
            QCOMPARE(messages->messageBySeqno(tipChat, twoTips ? 8 : 7), tip);
            if (twoTips) QVERIFY(!messages->messageBySeqno(tipChat, 7));
            QStringList chain{"new", tip->uniqueId(), "old"};
            if (tipChat == QLatin1String("u1_1")) chain.prepend("b1");
            QCOMPARE(RegistryTest::history(tipChat), chain);
            const Message *message = messages->messageIn("u1_1", "b1");
            QVERIFY(message);
            QCOMPARE(message->src(), QStringLiteral("u2"));
            QCOMPARE(message->seqNo(), 12);
            // As stored: a new sign-in reads the same.
            messages->clear();
            peerData()->load();
        }
        QVERIFY(!messages->createTipsMessage(told, tipChat, Tips::Screenshot, "u3", "", "", "",
                                             false, "", "", ""));
    }

    // The same while the session holds the objects, as a view keeps them: the tip stands in
    // Cleo's chat (u2) as its newest entry or in the group, and the message of its uid arrives
    // on the pull road or on an older page. The chains and the chats' heads name the tip by its
    // new key and the message by the uid, as a fresh start reads them; a page of the tip's chat
    // asked from the old key (the oldest entry a view shows) brings nothing of another chat;
    // the listener hears the one move; and the old object, which a view may still change,
    // writes nothing under the uid the message holds now.
    void tipMovedWhileHeld_data() {
        QTest::addColumn<QString>("tipChat");
        QTest::addColumn<bool>("underChatKey");
        QTest::addColumn<bool>("pageRoad");
        QTest::addColumn<int>("arriving"); // time and number of the message of the uid
        QTest::addColumn<QStringList>("cleo");
        QTest::addColumn<QStringList>("group"); // "*": the tip's new key
        QTest::newRow("Cleo's newest, the group's newest, pulled")
            << "u2" << false << false << 950 << QStringList{"*", "c1"}
            << QStringList{"b1", "new", "old"};
        QTest::newRow("Cleo's newest, an older message, page")
            << "u2" << false << true << 400 << QStringList{"*", "c1"}
            << QStringList{"new", "b1", "old"};
        QTest::newRow("in the group, an older message, page")
            << "u1_1" << false << true << 400 << QStringList{"c1"}
            << QStringList{"new", "b1", "*", "old"};
        QTest::newRow("in the group, the newest, pulled")
            << "u1_1" << false << false << 950 << QStringList{"c1"}
            << QStringList{"b1", "new", "*", "old"};
        QTest::newRow("under the group's key, page")
            << "u1_1" << true << true << 400 << QStringList{"c1"}
            << QStringList{"new", "b1", "*", "old"};
    }
    void tipMovedWhileHeld() {
        QFETCH(QString, tipChat);
        QFETCH(bool, underChatKey);
        QFETCH(bool, pageRoad);
        QFETCH(int, arriving);
        QFETCH(QStringList, cleo);
        QFETCH(QStringList, group);
        const QString shot = Tips(Tips::Screenshot, "u3", "", "", "", false, "").dump();
        const auto stored = [&](const QString &chat, const QString &key, int at,
                                Message::ChatMessageType type) {
            Spec s;
            s.uid = key;
            s.with = chat;
            s.src = type == Message::Tips ? QString() : QStringLiteral("u2");
            s.received = type != Message::Tips;
            s.type = type;
            s.time = quint64(at);
            s.seqNo = at / 10;
            if (type == Message::Tips) s.content = shot;
            return RegistryTest::store(s);
        };
        stored("u2", "c1", 100, Message::Text);
        stored("u1_1", "old", 110, Message::Text);
        const QString tipKey =
            underChatKey ? Message::chatKey("b1", tipChat) : QStringLiteral("b1");
        Message *oldTip = stored(tipChat, tipKey, 200, Message::Tips);
        stored("u1_1", "new", 900, Message::Text);

        Messages *messages = messageData();
        QList<QStringList> told;
        const Messages::TipMovedListener before = messages->setTipMovedListener(
            [&](const QString &chat, const QString &from, const QString &to) {
                told.append({chat, from, to});
            });
        const int seqNo = arriving / 10;
        bool copy = true;
        QVERIFY(!(pageRoad ? messages->heldGivingWay("u1_1", "b1", "u2", seqNo)
                           : messages->heldFor("u1_1", "b1", "u2", seqNo, &copy)));
        QCOMPARE(messages->keyForNew("u1_1", "b1"), QStringLiteral("b1"));
        stored("u1_1", "b1", arriving, Message::Text);
        messages->setTipMovedListener(before);

        const Message *tip = messages->heldTip(
            tipChat, Messages::tipKey(Messages::TipRoad::Screenshot, tipChat, "u3", "b1"));
        QVERIFY(tip);
        const QString kept = tip->uniqueId();
        QVERIFY(kept != tipKey);
        QCOMPARE(told, (QList<QStringList>{{tipChat, tipKey, kept}}));
        const auto keyed = [&](QStringList chain) {
            chain.replaceInStrings(QRegularExpression("^\\*$"), kept);
            return chain;
        };
        // What a view may still do to the object it shows.
        oldTip->setContent("changed");
        oldTip->setPrev("old");
        oldTip->setReadState(Message::Unread);
        oldTip->setSeqNo(7);
        QVERIFY(!Message::cached(tipKey) || tipKey == QLatin1String("b1"));

        const QStringList unreadCleo = RegistryTest::unreadChain("u2");
        const QStringList unreadGroup = RegistryTest::unreadChain("u1_1");
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(RegistryTest::history("u2"), keyed(cleo));
            QCOMPARE(RegistryTest::history("u1_1"), keyed(group));
            QCOMPARE(RegistryTest::unreadChain("u2"), unreadCleo);
            QCOMPARE(RegistryTest::unreadChain("u1_1"), unreadGroup);
            const Message *message = messages->messageIn("u1_1", "b1");
            QVERIFY(message);
            QCOMPARE(message->uniqueId(), QStringLiteral("b1"));
            QCOMPARE(message->content(), QStringLiteral("text of b1"));
            QCOMPARE(message->seqNo(), seqNo);
            QCOMPARE(messages->messageBySeqno(tipChat, 20), tip);
            const QStringList chain = keyed(tipChat == QLatin1String("u2") ? cleo : group);
            QCOMPARE(QStringList(messages->loadMessages(tipChat, kept, 0, 50, true).toList()),
                     chain.mid(chain.indexOf(kept)));
            if (tipChat == QLatin1String("u2"))
                QVERIFY(messages->loadMessages("u2", tipKey, 0, 50, true).isEmpty());
            // As stored: a new sign-in reads the same.
            messages->clear();
            peerData()->load();
            tip = messages->heldTip(tipChat, kept);
            QVERIFY(tip);
        }
    }

    void texts_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("nick");
        QTest::addColumn<bool>("sw");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("text");
        const QString thirty(30, 'f'), thirtyOne(31, 'f');
        QTest::newRow("screenshot, unknown peer") << "u2" << 10 << "u404"
                                                  << ""
                                                  << "" << false << ""
                                                  << " made a screenshot";
        QTest::newRow("screenshot by me") << "u2" << 10 << "u1"
                                          << ""
                                          << "" << false << ""
                                          << "You made a screenshot";
        QTest::newRow("screenshot in a group") << "u1_1" << 10 << "u2"
                                               << ""
                                               << "" << false << ""
                                               << "Nick u2 made a screenshot";
        QTest::newRow("file name of 30") << "u2" << 54 << ""
                                         << ""
                                         << "" << false << thirty << "file " + thirty + " received";
        QTest::newRow("file name of 31")
            << "u2" << 54 << ""
            << ""
            << "" << false << thirtyOne << "file " + QString(28, 'f') + "... received";
        // Named as he is now, not as the tip was made ("Three").
        QTest::newRow("manager, unrelated") << "u1_1" << 55 << "u2"
                                            << "u3"
                                            << "Three" << false << ""
                                            << "Nick u3 was removed from manager";
        QTest::newRow("created with others") << "u1_1" << 36 << "u1"
                                             << ""
                                             << "" << false << ""
                                             << "You created this new group, there are: "
                                                "Nick u2, Nick u3";
        QTest::newRow("unknown kind") << "u2" << 99 << "u2"
                                      << ""
                                      << "" << false << ""
                                      << "";
    }
    void texts() {
        QFETCH(QString, peer);
        QFETCH(int, type);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, nick);
        QFETCH(bool, sw);
        QFETCH(QString, info);
        QFETCH(QString, text);
        Message *tip = messageData()->createTipsMessage(QString(), peer, Tips::Type(type), source,
                                                        "", target, nick, sw, "", "", info);
        QVERIFY(tip);
        QCOMPARE(messageData()->tipsContent(tip), text);
    }

    // Each group tip when the own account (u1) acted, when it is the one acted on, and when
    // it is neither: the own account is "You" in the member's slot of the same sentence, and
    // the verb reads right with either ("You closed", "Nick u2 closed"); acted on, after the
    // verb, it is "you" ("Nick u2 hired you as manager").
    void groupTips_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("nick"); // as stored with the tip
        QTest::addColumn<bool>("sw");
        QTest::addColumn<QString>("text");
        const auto row = [](const char *name, int type, const char *source, const char *target,
                            const char *nick, bool sw, const char *text) {
            QTest::newRow(name) << type << QString(source) << QString(target) << QString(nick) << sw
                                << QString(text);
        };
        row("invited, by me", 32, "u1", "u3", "", false, "You invited Nick u3 to join this group");
        row("invited, me", 32, "u2", "u1", "", false, "Nick u2 invited Nick u1 to join this group");
        row("invited, others", 32, "u2", "u3", "", false,
            "Nick u2 invited Nick u3 to join this group");
        row("approved, by me", 33, "u1", "u3", "", false,
            "You approved Nick u3 to join this group");
        row("approved, me", 33, "u2", "u1", "", false,
            "Nick u2 approved Nick u1 to join this group");
        row("approved, others", 33, "u2", "u3", "", false,
            "Nick u2 approved Nick u3 to join this group");
        row("left, me", 34, "u1", "", "Nick u1", false, "Nick u1 left this group");
        row("left, other", 34, "u2", "", "Nick u2", false, "Nick u2 left this group");
        row("removed, by me", 35, "u1", "u3", "Nick u3", false,
            "Nick u3 was kicked out of this group");
        row("removed, me", 35, "u2", "u1", "Nick u1", false,
            "Nick u1 was kicked out of this group");
        row("removed, others", 35, "u2", "u3", "Nick u3", false,
            "Nick u3 was kicked out of this group");
        row("owner, by me", 40, "u1", "u2", "", false, "You migrated this group owner to Nick u2");
        row("owner, to me", 40, "u2", "u1", "", false, "Nick u2 migrated this group owner to you");
        row("owner, others", 40, "u2", "u3", "", false,
            "Nick u2 migrated this group owner to Nick u3");
        row("name, by me", 41, "u1", "", "", false, "You changed the group name");
        row("name, other", 41, "u2", "", "", false, "Nick u2 changed the group name");
        row("news, by me", 42, "u1", "", "", false, "You changed the group news");
        row("news, other", 42, "u2", "", "", false, "Nick u2 changed the group news");
        row("photo, by me", 43, "u1", "", "", false, "You changed the group avatar");
        row("photo, other", 43, "u2", "", "", false, "Nick u2 changed the group avatar");
        row("orvo id, by me", 44, "u1", "", "", false, "You changed the group Orvo ID");
        row("orvo id, other", 44, "u2", "", "", false, "Nick u2 changed the group Orvo ID");
        row("punishment on, by me", 45, "u1", "", "", true,
            "You opened the group screenshot punish");
        row("punishment off, by me", 45, "u1", "", "", false,
            "You closed the group screenshot punish");
        row("punishment on, other", 45, "u2", "", "", true,
            "Nick u2 opened the group screenshot punish");
        row("forbidden on, by me", 46, "u1", "", "", true, "You opened the group forbidden mode");
        row("forbidden off, by me", 46, "u1", "", "", false, "You closed the group forbidden mode");
        row("forbidden off, other", 46, "u2", "", "", false,
            "Nick u2 closed the group forbidden mode");
        row("audio on, by me", 47, "u1", "", "", true, "You opened the group audio only mode");
        row("audio off, by me", 47, "u1", "", "", false, "You closed the group audio only mode");
        row("audio on, other", 47, "u2", "", "", true, "Nick u2 opened the group audio only mode");
        row("public on, by me", 48, "u1", "", "", true, "You opened the group public switch");
        row("public off, by me", 48, "u1", "", "", false, "You closed the group public switch");
        row("public on, other", 48, "u2", "", "", true, "Nick u2 opened the group public switch");
        row("search on, by me", 49, "u1", "", "", true,
            "You opened the group Orvo ID or nickname searchable switch");
        row("search off, by me", 49, "u1", "", "", false,
            "You closed the group Orvo ID or nickname searchable switch");
        row("search off, other", 49, "u2", "", "", false,
            "Nick u2 closed the group Orvo ID or nickname searchable switch");
        row("attention on, by me", 50, "u1", "", "", true,
            "You opened group member sends attention message");
        row("attention off, by me", 50, "u1", "", "", false,
            "You closed group member sends attention message");
        row("attention on, other", 50, "u2", "", "", true,
            "Nick u2 opened group member sends attention message");
        row("auto approval on, by me", 56, "u1", "", "", true,
            "You opened the group auto request agree");
        row("auto approval off, by me", 56, "u1", "", "", false,
            "You closed the group auto request agree");
        row("auto approval off, other", 56, "u2", "", "", false,
            "Nick u2 closed the group auto request agree");
        row("remote destroy on, by me", 58, "u1", "", "", true,
            "You opened the group remote destroy");
        row("remote destroy off, by me", 58, "u1", "", "", false,
            "You closed the group remote destroy");
        row("remote destroy on, other", 58, "u2", "", "", true,
            "Nick u2 opened the group remote destroy");
        row("manager made, by me", 55, "u1", "u3", "Nick u3", true, "You hired Nick u3 as manager");
        row("manager removed, by me", 55, "u1", "u3", "Nick u3", false,
            "You removed Nick u3 from manager");
        row("manager made, me", 55, "u2", "u1", "Nick u1", true, "Nick u2 hired you as manager");
        row("manager removed, me", 55, "u2", "u1", "Nick u1", false,
            "Nick u2 removed you from manager");
        row("manager made, others", 55, "u2", "u3", "Nick u3", true,
            "Nick u3 was hired as manager");
        row("manager removed, others", 55, "u2", "u3", "Nick u3", false,
            "Nick u3 was removed from manager");
        // A member the registry holds no user for (no friend of the own account) still has a
        // name: the one the group's record gives him (u5, "Eve"), else the one the tip was
        // made with, else his account (u6); the member's slot is never blank.
        row("not held: muted, by the group's name", 46, "u5", "", "", true,
            "Eve opened the group forbidden mode");
        row("not held: muted, by the tip's name", 46, "u7", "", "Then", false,
            "Then closed the group forbidden mode");
        row("not held: muted, by the account", 46, "u6", "", "", true,
            "u6 opened the group forbidden mode");
        row("not held: the group's name before the tip's", 47, "u5", "", "Then", true,
            "Eve opened the group audio only mode");
        row("not held: remote destroy", 58, "u6", "", "", false,
            "u6 closed the group remote destroy");
        row("not held: name", 41, "u5", "", "", false, "Eve changed the group name");
        row("not held: notice", 42, "u6", "", "", false, "u6 changed the group news");
        row("not held: invited", 30, "u5", "", "", false,
            "You are invited to join this group by Eve, there are: Nick u2, Nick u3, Eve, u6");
        row("not held: invited someone", 32, "u5", "u6", "", false,
            "Eve invited u6 to join this group");
        row("not held: owner", 40, "u5", "u2", "", false,
            "Eve migrated this group owner to Nick u2");
        row("not held: manager, unrelated", 55, "u2", "u6", "", true, "u6 was hired as manager");
        row("not held: screenshot", 10, "u5", "", "", false, "Eve made a screenshot");
    }
    void groupTips() {
        QFETCH(int, type);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, nick);
        QFETCH(bool, sw);
        QFETCH(QString, text);
        Group *group = peerData()->group("u1_1");
        QVERIFY(group);
        group->setMembers({"u1", "u2", "u3", "u5", "u6"});
        group->setMemberNicks({{"u5", "Eve"}, {"u6", ""}});
        QVERIFY(!peerData()->user("u5") && !peerData()->user("u6"));
        Message *tip = messageData()->createTipsMessage(QString(), "u1_1", Tips::Type(type), source,
                                                        nick, target, nick, sw, "", "", "");
        QVERIFY(tip);
        QCOMPARE(messageData()->tipsContent(tip), text);
    }

    // The tips that name the group's others keep who were there when they were made: a
    // member added or removed later changes none of them, a member's new name shows in all.
    void keptMembers() {
        Group *group = peerData()->group("u1_1");
        QVERIFY(group);
        Message *created = messageData()->createTipsMessage(QString(), "u1_1", Tips::GroupCreated,
                                                            "u1", "", "", "", false, "", "", "");
        Message *invited = messageData()->createTipsMessage(
            QString(), "u1_1", Tips::JoinByInvitation, "u2", "", "", "", false, "", "", "");
        QVERIFY(created && invited);
        const QString createdThen = "You created this new group, there are: Nick u2, Nick u3";
        const QString invitedThen = lng_tips_join_group_by_invitation(
            lt_owner, QString("Nick u2"), lt_others, QString("Nick u2, Nick u3"));
        QCOMPARE(messageData()->tipsContent(created), createdThen);
        QCOMPARE(messageData()->tipsContent(invited), invitedThen);
        group->setMembers({"u1", "u2", "u3", "u4"});
        QCOMPARE(messageData()->tipsContent(created), createdThen);
        group->setMembers({"u1", "u2"});
        QCOMPARE(messageData()->tipsContent(created), createdThen);
        QCOMPARE(messageData()->tipsContent(invited), invitedThen);
        peerData()->user("u3")->setNickname("Cleo");
        QCOMPARE(messageData()->tipsContent(created),
                 QString("You created this new group, there are: Nick u2, Cleo"));
        // A tip stored before tips kept their members names the group's members of today.
        Message *older = messageData()->createTipsMessage(QString(), "u1_1", Tips::GroupCreated,
                                                          "u1", "", "", "", false, "", "", "");
        older->setContent(Tips(Tips::GroupCreated, "u1", "", "", "", false, "").dump());
        QCOMPARE(messageData()->tipsContent(older),
                 QString("You created this new group, there are: Nick u2"));
    }

    // A member named in a tip by the name he had then shows by the one he has now; one the
    // registry no longer knows keeps the name the tip was made with.
    void namesAsTheyAreNow_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::newRow("manager made, by me") << 55 << "u1"
                                             << "u3"
                                             << "You hired Nick u3 as manager";
        QTest::newRow("manager made, others") << 55 << "u2"
                                              << "u3"
                                              << "Nick u3 was hired as manager";
        QTest::newRow("left") << 34 << "u3"
                              << ""
                              << "Nick u3 left this group";
        QTest::newRow("removed") << 35 << "u2"
                                 << "u3"
                                 << "Nick u3 was kicked out of this group";
        QTest::newRow("manager made, unknown") << 55 << "u1"
                                               << "u404"
                                               << "You hired Then as manager";
        QTest::newRow("left, unknown") << 34 << "u404"
                                       << ""
                                       << "Then left this group";
    }
    void namesAsTheyAreNow() {
        QFETCH(int, type);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, text);
        Message *tip = messageData()->createTipsMessage(QString(), "u1_1", Tips::Type(type), source,
                                                        "Then", target, "Then", true, "", "", "");
        QVERIFY(tip);
        QCOMPARE(messageData()->tipsContent(tip), text);
    }

    // A group whose only member is the own user.
    void aloneInGroup() {
        {
            Group g("u1_2");
            g.setNickname("Alone");
            g.setOwner("u1");
            g.setMembers({"u1"});
        }
        peerData()->setJoinedGroups({"u1_1", "u1_2"}, false);
        Message *created = messageData()->createTipsMessage(QString(), "u1_2", Tips::GroupCreated,
                                                            "u1", "", "", "", false, "", "", "");
        QCOMPARE(messageData()->tipsContent(created),
                 QString(lang(lng_tips_join_group_by_create_single)));
        for (Tips::Type type : {Tips::JoinByInvitation, Tips::JoinByApplication}) {
            Message *tip = messageData()->createTipsMessage(QString(), "u1_2", type, "u2", "", "",
                                                            "", false, "", "", "");
            QVERIFY(messageData()->tipsContent(tip).isEmpty());
        }
        QVERIFY(messageData()->tipsContent(nullptr).isEmpty());
    }

private:
    RegistryTest::AccountPerTest _account;
};

QTEST_GUILESS_MAIN(TipsTest)
#include "tst_tips.moc"
