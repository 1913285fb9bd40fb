/*
 * Checks how Channel and Bot take in data from their setters, from decoded wire records, from
 * another object of their kind and, for Channel, from a stored copy. A fake peer environment
 * behind both classes records name and photo signals as strings, so a test can compare what was
 * raised and in which order. Where storage matters, the object is wrapped in Recorded and keeps
 * its properties in an in-memory hash; the plain objects whose setters are called switch auto-save
 * off first. The signal list is shared by the tests and emptied before each one.
 */
#include "peerTestHelpers.h"

#include "protocol/wire/botChannel.pb.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "support/fakes/FakePeerEnvironment.h"

using namespace Xmpp;
using PeerTest::Recorded;
using TestSupport::FakePeerEnvironment;

class TestChannelBot : public QObject {
    Q_OBJECT

    FakePeerEnvironment env;
    // Holds a pointer to env, so it has to be declared after it: members are destroyed in reverse
    // order, and the scope ends while the environment still exists.
    TestSupport::ScopedPeerEnvironment useEnv{&env};

private slots:
    void init() { env.events.clear(); }

    void defaults() {
        Channel c("news");
        QVERIFY(c.pushState() && c.isChannel() && c.asChannel() == &c && !c.asBot());
        QCOMPARE(c.screenshotPunish(), Peer::Off);
        QCOMPARE(c.createTime() + c.updateTime(), quint64(0));
        QCOMPARE(c.firstSeqNo(), 0);
        Bot b("bot_a");
        QVERIFY(b.pushState() && b.isPublic() && b.asBot() == &b && !b.asChannel());
        QCOMPARE(b.versioncode() + b.createTime() + b.updateTime(), quint64(0));
        QCOMPARE(b.screenshotPunish(), Peer::Off);
        QCOMPARE(b.firstSeqNo(), 0);
    }

    // A field missing from the record is treated in two ways: the orvo id and the description keep
    // their values, while the title image key is emptied and the photo falls from the cloud
    // picture to the channel default.
    void channelRecordAndPhoto() {
        Recorded<Channel> c("news");
        c.setOrvoId("keep");
        c.setDescription("keep");
        c.setTitleImgKey("old");
        QCOMPARE(FakePeerEnvironment::photoId(&c), QString("cloud:news:old"));
        env.events.clear();
        const auto info = PeerTest::decoded<wire::ChannelInfo>("ChannelInfo", R"(
            versioncode: 1 inner_id: "news" name: "Daily" organization: "ACME" manager: "m"
            create_time: 18446744073709551615 update_time: 2)");
        QVERIFY(c.parse(info));
        QCOMPARE(c.nickname(), QString("Daily"));
        QCOMPARE(c.orvoId(), QString("keep"));
        QCOMPARE(c.description(), QString("keep"));
        QCOMPARE(c.titleImgKey(), QString());
        // The largest unsigned 64-bit value must come through exactly; a detour through double
        // would round it up to 2^64.
        QCOMPARE(c.createTime(), Q_UINT64_C(18446744073709551615));
        QCOMPARE(c.organizationChars(), QString("acme"));
        QCOMPARE(FakePeerEnvironment::photoId(&c), QString("default:channel"));
        QCOMPARE(env.events, (QStringList{"name:news::", "photo:news"}));
        // The same key again: no signal.
        c.setTitleImgKey("");
        QCOMPARE(env.photoEvents().size(), 1);
    }

    void channelLoad() {
        QHash<QString, QVariant> db;
        Recorded<Channel> c("news", &db);
        c.setNickname(QString::fromUtf8("李四"));
        c.setCreateTime(7);
        c.setTitleImgKey("");
        // Reads from the hash the first object wrote to. The empty write list then shows that
        // load() fills the fields without saving them back.
        Recorded<Channel> loaded("news", &db);
        QVERIFY(loaded.load());
        QVERIFY(loaded.writes.isEmpty());
        QCOMPARE(loaded.nicknameChars(), QString("lisi"));
        QCOMPARE(loaded.createTime(), quint64(7));
        // The first load of a channel with an unchanged empty key still gets a picture.
        QCOMPARE(FakePeerEnvironment::photoId(&loaded), QString("default:channel"));
    }

    // A merge from a server-made object keeps the chat's own state.
    void channelMerge() {
        Recorded<Channel> c("news");
        c.setLastMessage("m1");
        c.setFirstUnreadMessage("m0");
        c.setPushState(false);
        c.setJsonData("{}");
        c.setFirstSeqNo(9);
        c.setOrvoId("id");
        Channel fromServer("news");
        fromServer.setAutoSave(false);
        fromServer.setNickname("Daily");
        fromServer.setDescription("");
        QVERIFY(c.parse(&fromServer));
        QCOMPARE(c.lastMessage(), QString("m1"));
        QCOMPARE(c.firstUnreadMessage(), QString("m0"));
        QVERIFY(!c.pushState());
        QCOMPARE(c.jsonData(), QString("{}"));
        QCOMPARE(c.firstSeqNo(), 9);
        QCOMPARE(c.orvoId(), QString("id"));
        QCOMPARE(c.nickname(), QString("Daily"));
        // Both sources hold a push state of true, but in the first it was just the default, and
        // the merge left the chat's false alone. Here the same value was set by a call and is
        // taken, so the merge goes by what was set and not by what differs.
        Channel muted("news");
        muted.setAutoSave(false);
        muted.setPushState(true);
        c.parse(&muted);
        QVERIFY(c.pushState());
    }

    // The expected text is compact JSON: entries keep the record's order and keys are sorted, so
    // content comes before name and type. BotMenuTypeURL becomes 0 and BotMenuTypeText 1.
    void botMenu_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("menu");
        QTest::newRow("two entries")
            << QByteArray(R"(versioncode: 1 inner_id: "bot_a" name: "A"
            create_time: 1 update_time: 1
            menu { name: "a" type: BotMenuTypeURL content: "x" }
            menu { name: "b" type: BotMenuTypeText content: "y" })")
            << R"([{"content":"x","name":"a","type":0},{"content":"y","name":"b","type":1}])";
        QTest::newRow("no type reads as a link")
            << QByteArray(R"(versioncode: 1 inner_id: "bot_a" name: "A"
            create_time: 1 update_time: 1 menu { name: "n" content: "c" })")
            << R"([{"content":"c","name":"n","type":0}])";
        QTest::newRow("no entries")
            << QByteArray(
                   R"(versioncode: 1 inner_id: "bot_a" name: "A" create_time: 1 update_time: 1)")
            << "";
    }
    void botMenu() {
        QFETCH(QByteArray, record);
        QFETCH(QString, menu);
        Bot b("bot_a");
        b.setAutoSave(false);
        // Old values that tell replacing from keeping: the menu is replaced even by a record
        // without entries, where "[old]" turns into empty text, whereas the description and the
        // public flag stay.
        b.setMenuITemsJsonData("[old]");
        b.setDescription("keep");
        b.setIsPublic(false);
        QVERIFY(b.parse(PeerTest::decoded<wire::BotInfo>("BotInfo", record)));
        QCOMPARE(b.menuITemsJsonData(), menu);
        // QString treats null and empty as equal, so the comparison above would accept either; an
        // empty menu has to be non-null.
        QVERIFY(!b.menuITemsJsonData().isNull());
        QCOMPARE(b.description(), QString("keep"));
        QVERIFY(!b.isPublic());
        QCOMPARE(OVBotMenuItem::mapToType(2), int(OVBotMenuItem::Link));
        QCOMPARE(OVBotMenuItem::mapToType(1), int(OVBotMenuItem::Text));
    }

    void menuLinksOpenOnlyWebAddresses_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("target");
        QTest::newRow("https") << "https://example.com/a?b=1" << 0 << "https://example.com/a?b=1";
        QTest::newRow("http") << "http://example.com" << 0 << "http://example.com";
        QTest::newRow("file") << "file:///etc/passwd" << 0 << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << 0 << "";
        QTest::newRow("custom scheme") << "ov://profile/u1" << 0 << "";
        QTest::newRow("no scheme") << "example.com" << 0 << "";
        QTest::newRow("text entry") << "https://example.com" << 1 << "";
    }
    void menuLinksOpenOnlyWebAddresses() {
        QFETCH(QString, content);
        QFETCH(int, type);
        QFETCH(QString, target);
        const QJsonArray menu{QJsonObject{{"name", "n"}, {"content", content}, {"type", type}}};
        const auto items = OVBotMenuItem::fromJson(QString::fromUtf8(QJsonDocument(menu).toJson()));
        // A refused target does not drop the entry: the list still has one item, and just its
        // linkTarget() is empty.
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().linkTarget().toString(), target);
    }

    void botMerge_data() {
        QTest::addColumn<quint64>("own");
        QTest::addColumn<quint64>("other");
        QTest::addColumn<QString>("otherName");
        QTest::addColumn<bool>("merged");
        QTest::newRow("equal") << quint64(5) << quint64(5) << "bot_a" << true;
        QTest::newRow("newer") << quint64(5) << quint64(6) << "bot_a" << true;
        QTest::newRow("older by one") << quint64(5) << quint64(4) << "bot_a" << false;
        // Compared as signed numbers, 2^63 + 1 would be negative and look older than 5. The
        // addition binds tighter than the streaming operator, so the row receives the sum.
        QTest::newRow("above 2^63 is newer")
            << quint64(5) << (quint64(1) << 63) + 1 << "bot_a" << true;
        // The versions differ by one near 2^63, where neighbouring doubles lie 2048 apart:
        // compared as doubles they would be equal and the older one would be merged.
        QTest::newRow("2^63 against above it")
            << (quint64(1) << 63) + 2 << (quint64(1) << 63) + 1 << "bot_a" << false;
        QTest::newRow("another bot") << quint64(5) << quint64(6) << "bot_b" << false;
    }
    void botMerge() {
        QFETCH(quint64, own);
        QFETCH(quint64, other);
        QFETCH(QString, otherName);
        QFETCH(bool, merged);
        Recorded<Bot> b("bot_a");
        b.setVersioncode(own);
        b.setNickname("Old");
        b.setLastMessage("m1");
        b.setFirstSeqNo(4);
        b.setPushState(false);
        // Forgets the setup writes, so that the list shows whether the merge itself saved
        // anything; a refused merge must leave it empty.
        b.writes.clear();
        Bot source(otherName);
        source.setAutoSave(false);
        source.setVersioncode(other);
        source.setNickname("New");
        QCOMPARE(b.parse(&source), merged);
        QCOMPARE(b.nickname(), QString(merged ? "New" : "Old"));
        QCOMPARE(b.versioncode(), merged ? other : own);
        QCOMPARE(b.writes.isEmpty(), !merged);
        QCOMPARE(b.lastMessage(), QString("m1"));
        QCOMPARE(b.firstSeqNo(), 4);
        QVERIFY(!b.pushState());
    }

    void botPhotoAndDebugText() {
        Bot b("bot_a");
        b.setAutoSave(false);
        b.setTitleImgKey("k");
        QCOMPARE(FakePeerEnvironment::photoId(&b), QString("cloud:bot_a:k"));
        b.setTitleImgKey("k");
        QCOMPARE(env.photoEvents(), QStringList{"photo:bot_a"});
        b.setTitleImgKey("");
        QCOMPARE(FakePeerEnvironment::photoId(&b), QString("default:bot"));
        QVERIFY(b.toString().startsWith("bot :bot_a, nickname:,_orvo_id:, _title_img_key:,"));
        // The 1 after _screen_shot_punish belongs to the default Off, so it is not an on/off flag,
        // unlike the 1 for the push state, which is true by default.
        QVERIFY(b.toString().endsWith(
            ", _push_state:1, _lastMsgUid:, _firstUnreadMessage:, _firstSeqNo:0, "
            "_displayNameChars:, _nickNameChars:, _screen_shot_punish:1, "
            "_versionCode:0, _create_time:0, _update_time:0"));
    }
};

QTEST_GUILESS_MAIN(TestChannelBot)
#include "tst_channelbot.moc"
