/*
 * Drives Group through its setters, room JSON, wire records, merges and loading, and checks both
 * the resulting properties and the picture it composes from its members' photos. Members come from
 * a fake lookup that is built anew for each test, and the fake environment records signals and
 * keeps the composed images. Members u1, u2 and so on get colours in list order, so the pixel at
 * the centre of a tile tells whose photo was drawn there. Loading on a worker and redrawing
 * through the registry pass through the event loop, so those tests call processEvents() before
 * they look for the signals.
 */
#include "peerTestHelpers.h"

#include "core/types.h"
#include "crypto/keybundle.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/configSync.pb.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakePeerEnvironment.h"

#include <QJsonDocument>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

// The offscreen platform plug-in keeps its screen objects past the application's end.
extern "C" const char *__lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its exact C name and reads suppressions from the
    // returned text, one per line; a leak whose stack matches a pattern is not reported. Without
    // the sanitizer it is an ordinary function that nothing here calls.
    return "leak:libqoffscreen.so\nleak:QScreen::QScreen\nleak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n";
}

using namespace Xmpp;
using PeerTest::Recorded;
using TestSupport::FakePeerEnvironment;
using TestSupport::FakePeerImage;

namespace {

// Seven distinct colours, as many as the largest group drawn here has members, so no two tiles of
// one picture can be mistaken for each other.
const QColor kColours[] = {Qt::red,  Qt::green, Qt::blue, Qt::yellow,
                           Qt::cyan, Qt::black, Qt::white};

// Gives u1 to un, the same names that members(n) stores in the lookup; for n = 0 the list is
// empty.
QStringList memberNames(int n) {
    QStringList names;
    for (int i = 1; i <= n; ++i) names << QString("u%1").arg(i);
    return names;
}

// Text that is not a valid JSON object gives an empty object and no error, so a typo in a test's
// literal shows up as missing properties after parse().
QJsonObject room(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }

// A stored group whose read waits before its last property, the member hiding, until the
// test lets it go on.
class PausedGroup : public Recorded<Group> {
public:
    using Recorded<Group>::Recorded;
    // Both semaphores start at zero and work in opposite directions: the reading thread releases
    // reached and the test waits for it, then the test releases resume and the reader goes on.
    QSemaphore reached;
    QSemaphore resume;

protected:
    // Blocks the calling thread at the member hiding key, so load() has to run on another thread
    // than the one that releases resume. The test releases it once, so a second read of this key
    // would wait forever. The pause also relies on Recorded refusing the bulk read, which sends
    // each property through here.
    QVariant read(const QString &key) override {
        if (key.endsWith(QLatin1String(":memberHide"))) {
            reached.release();
            resume.acquire();
        }
        return Recorded<Group>::read(key);
    }
};

} // namespace

class TestGroup : public QObject {
    Q_OBJECT

    InitOpenSSL openssl;
    FakePeerEnvironment env;
    TestSupport::ScopedPeerEnvironment useEnv{&env};
    std::unique_ptr<TestSupport::FakePeerLookup> lookup;
    // Built on the raw pointer inside lookup, so it must go before the lookup does. The
    // declaration order sees to that on destruction; init() and cleanupTestCase() do it by hand.
    std::unique_ptr<TestSupport::ScopedPeerLookup> useLookup;

    // A group of n stored members, all photos loaded, each in its own colour.
    void members(int n, bool loaded = true) {
        for (int i = 0; i < n; ++i) lookup->add(QString("u%1").arg(i + 1), kColours[i % 7], loaded);
    }

private slots:
    void init() {
        env.events.clear();
        env.composed.clear();
        // The composed picture depends on who is looking when members are hidden, so each test
        // starts as u1, whatever the one before has set.
        setSelf("u1");
        // Ends the old scope before the next line deletes the lookup it points to. Assigning the
        // new scope straight over the old one would also construct the new before the old is
        // destroyed.
        useLookup.reset();
        lookup = std::make_unique<TestSupport::FakePeerLookup>();
        useLookup = std::make_unique<TestSupport::ScopedPeerLookup>(lookup.get());
    }
    void cleanupTestCase() {
        useLookup.reset();
        lookup.reset();
        setSelf(QString());
    }

    void defaultsAndCasts() {
        Group g("u1_2");
        QVERIFY(g.security() && g.pushState() && g.orvoIdSearchable() &&
                g.groupPublicSwitchState() && g.memberSendTopMessage() && g.remoteDestroy());
        QVERIFY(!g.voiceState() && !g.forbiddenState() && !g.autoRequestAgree() && !g.memberHide());
        // A group starts with NoSet, where a channel and a bot start with Off.
        QCOMPARE(g.screenshotPunish(), Peer::NoSet);
        QCOMPARE(g.firstSeqNo(), 0);
        QCOMPARE(g.memberCount(), 0);
        const Peer &peer = g;
        QCOMPARE(peer.asGroup(), &g);
        QVERIFY(!peer.asUser() && !peer.asChannel() && !peer.asBot());
    }

    void writeThroughAndLoad() {
        QHash<QString, QVariant> db;
        Recorded<Group> g("u1_2", &db);
        g.setNickname(QString::fromUtf8("李四"));
        g.setNickname(QString::fromUtf8("李四")); // written again, no key work
        g.setMemberNicks({{"u1", QString::fromUtf8("四")}, {"u2", "Bob"}});
        g.setScreenshotPunish(Peer::On);
        g.setMemberLastMessage("u2", "m9");
        // Every setter call writes one key, in call order, and a value equal to the stored one is
        // written as well: the nickname appears twice.
        QCOMPARE(g.writes, (QStringList{"group:u1_2:nickname", "group:u1_2:nickname",
                                        "group:u1_2:memberNicks", "group:u1_2:screenshotPunish",
                                        "group:u1_2:memberLastMessages"}));
        QCOMPARE(g.memberNickChars("u1"), QString("si"));
        QCOMPARE(g.memberNickChars("u3"), QString());
        // The second, equal nickname was written but raised no further name signal, so saving and
        // signalling follow different conditions.
        QCOMPARE(env.events.count("name:u1_2::"), 1);
        // Shares the hash with the first object. The sort keys checked below, such as "lisi", are
        // therefore available after a load as they are after a setter.
        Recorded<Group> loaded("u1_2", &db);
        QVERIFY(loaded.load());
        QVERIFY(loaded.writes.isEmpty());
        QCOMPARE(loaded.nicknameChars(), QString("lisi"));
        QCOMPARE(loaded.memberNickChars("u2"), QString("bob"));
        QCOMPARE(loaded.memberLastMessage("u2"), QString("m9"));
        QCOMPARE(loaded.screenshotPunish(), Peer::On);
    }

    // A membership change recomposes the picture only when the group has none of its own;
    // a reordering is no change.
    void setMembers_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<bool>("recomposed");
        QTest::newRow("reordered")
            << QStringList{"u1", "u2", "u3"} << QStringList{"u3", "u1", "u2"} << "" << false;
        QTest::newRow("one added")
            << QStringList{"u1", "u2"} << QStringList{"u1", "u2", "u3"} << "" << true;
        QTest::newRow("one removed")
            << QStringList{"u1", "u2", "u3"} << QStringList{"u1", "u3"} << "" << true;
        // The number of members stays at two here, so comparing sizes would miss the change; the
        // names themselves have to be compared.
        QTest::newRow("swapped for another")
            << QStringList{"u1", "u2"} << QStringList{"u1", "u3"} << "" << true;
        QTest::newRow("own picture: never")
            << QStringList{"u1", "u2"} << QStringList{"u1", "u2", "u3"} << "pic" << false;
    }
    void setMembers() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, avatar);
        QFETCH(bool, recomposed);
        members(3);
        Group g("u1_2");
        g.setAutoSave(false);
        g.setAvatar(avatar);
        g.setMembers(before);
        // Draws the picture for the first list, so that the handle and the emptied composition
        // list below measure the second setMembers() alone.
        g.photo();
        const PeerImagePtr shown = g.photoHandle();
        env.composed.clear();
        // No photo() call follows: a real change of membership has to renew the picture from
        // within the setter.
        g.setMembers(after);
        QCOMPARE(!env.composed.isEmpty(), recomposed);
        QCOMPARE(g.photoHandle() != shown, recomposed);
    }

    void roomJson_data() {
        QTest::addColumn<QString>("remoteSwitch");
        QTest::addColumn<bool>("remoteDestroy");
        // The switch reads the other way round from the property: "on" gives remoteDestroy()
        // false, and both "off" and a missing key give true.
        QTest::newRow("on forbids") << R"("remoteDestorySwitch":"on",)" << false;
        QTest::newRow("off allows") << R"("remoteDestorySwitch":"off",)" << true;
        QTest::newRow("missing allows") << "" << true;
    }
    void roomJson() {
        QFETCH(QString, remoteSwitch);
        QFETCH(bool, remoteDestroy);
        // The description and the member info are strings that hold JSON themselves, hence the
        // doubled escapes in the second half. The fragment for the switch brings its own trailing
        // comma, so leaving it empty still gives a valid object.
        const QByteArray json =
            "{" + remoteSwitch.toUtf8() + R"(
            "jid":"u7_1700000000000@conference.example.com","owner":"u7","orvoid":"g1",
            "orvoidsearchswitch":"on","subject":"Team","pushstatus":"close","screenshot_punish":"off",
            "ispublic":"off","memlist":["u7@example.com","u8@example.com"],
            "managerlist":["u8@example.com"],)" +
            QByteArray(
                "\"description\":\"{\\\"only_audio\\\":\\\"true\\\",\\\"only_owner_voice\\\":"
                "\\\"false\\\",\\\"security\\\":\\\"security_group\\\",\\\"news\\\":\\\"Hi\\\"}\","
                "\"memberinfolist\":\"[{\\\"username\\\":\\\"u8\\\",\\\"nickname\\\":\\\"Eight\\\"}"
                "]\"}");
        Group g("");
        g.setAutoSave(false);
        QVERIFY(g.parse(room(json)));
        // The name is the jid up to the @, and the creation time is what follows the underscore in
        // it: "u7_1700000000000" gives "1700000000000". The group was made with an empty name, so
        // the name can come from nowhere but the JSON.
        QCOMPARE(g.name(), QString("u7_1700000000000"));
        QCOMPARE(g.creator(), QString("u7"));
        QCOMPARE(g.createTime(), QString("1700000000000"));
        QCOMPARE(g.nickname(), QString("Team"));
        QVERIFY(g.orvoIdSearchable() && !g.pushState() && !g.groupPublicSwitchState());
        QCOMPARE(g.screenshotPunish(), Peer::Off);
        QCOMPARE(g.remoteDestroy(), remoteDestroy);
        // The nested description supplies these. Of the three, just voiceState() differs from a
        // new group's default, so it is the one that proves the inner text was read.
        QVERIFY(g.voiceState() && !g.forbiddenState() && g.security());
        QCOMPARE(g.news(), QString("Hi"));
        QCOMPARE(g.members(), (QStringList{"u7", "u8"}));
        QCOMPARE(g.memberNicks().value("u8").toString(), QString("Eight"));
        QCOMPARE(g.managers(), (QVariantMap{{"u8", "u8"}}));
    }

    // A readable description without a news entry clears the old news. One that is not JSON
    // changes nothing about security: it stays false from the first parse and does not return to
    // the default true.
    void roomJsonWithoutDescription() {
        Group g("u1_2");
        g.setAutoSave(false);
        g.setNews("old");
        g.parse(room(
            "{\"jid\":\"u1_2@x\",\"description\":\"{\\\"security\\\":\\\"normal_group\\\"}\"}"));
        QVERIFY(!g.security());
        QCOMPARE(g.news(), QString());
        g.parse(room(R"({"jid":"u1_2@x","description":"not json"})"));
        QVERIFY(!g.security() && !g.voiceState());
    }

    void roomInfo() {
        KeyBundleManager keys;
        TestSupport::ScopedKeyBundleManager useKeys(&keys);
        const TestSupport::E2EKeyBundle real = TestSupport::E2EKeyBundle::generate("u7_1");
        wire::E2EKeysPrivateBundle bundle;
        // The key parameter is generic so that one helper can fill the identity, signed and
        // one-time key messages. In each pair the private key comes first and the public key
        // second; swapping them would store a private key as the public one.
        auto pair = [](const SMKeyPair &p, auto *key) {
            key->set_privatekey(p.first.toStdString());
            key->set_publickey(p.second.toStdString());
        };
        pair(real.identity, bundle.mutable_identitykey());
        pair(real.sign, bundle.mutable_signedkey());
        for (const SMKeyPair &p : real.onetime) pair(p, bundle.add_onetimeprekeys());
        QByteArray text = R"(mucroommname: "u7_1" versioncode: 3 subject: "Ops" owner: "u7"
            memberinfolist { username: "" } mucroomManagers: "u9" memberHide: true screenshot_punish: true)";
        auto info = PeerTest::decoded<wire::MucRoomInfo>("MucRoomInfo", text);
        info.mutable_privatekeybundle()->CopyFrom(bundle);
        Group g("u7_1");
        g.setAutoSave(false);
        QVERIFY(g.parse(info));
        QCOMPARE(g.creator(), QString("u7"));
        // The short room name follows the same rule as a long one: "u7_1" gives the creation time
        // "1".
        QCOMPARE(g.createTime(), QString("1"));
        QCOMPARE(g.members(), QStringList{"u7"}); // no user names: the owner alone
        QCOMPARE(g.managers(), (QVariantMap{{"u9", "u9"}}));
        QCOMPARE(g.screenshotPunish(), Peer::On);
        QVERIFY(g.memberHide());
        // Parsing the record has to hand the bundle on to the current key manager, which is the
        // one put in place at the top of this test.
        QVERIFY(keys.checkEntireKeyBundle("u7_1"));
        QVERIFY(!g.toString().contains(QString::fromLatin1(g.keyBundle())));
        QVERIFY(!g.toString().contains("keyBundle"));
        // The same bundle again is not handed over again.
        KeyBundleManager fresh;
        // Makes an empty manager the current one, so a bundle handed over again would show up in
        // it. Declared after fresh, the scope ends before the manager it points to is destroyed.
        TestSupport::ScopedKeyBundleManager useFresh(&fresh);
        g.setKeyBundle(g.keyBundle());
        QVERIFY(!fresh.checkEntireKeyBundle("u7_1"));

        // A repeated protobuf field without entries looks the same as one that was left out, so a
        // flag of its own says that the last manager has gone. The record is applied although its
        // version code is the same 3 as before.
        auto empty = PeerTest::decoded<wire::MucRoomInfo>(
            "MucRoomInfo",
            R"(mucroommname: "u7_1" versioncode: 3 subject: "Ops" owner: "u7" emptyMucroomManagers: true)");
        g.parse(empty);
        QVERIFY(g.managers().isEmpty());
    }

    void roomUpdate() {
        Group g("u7_1");
        g.setAutoSave(false);
        g.setOwner("u7");
        g.setMembers({"u7", "u8"});
        g.setMemberNicks({{"u8", "Eight"}});
        // The first block deletes both members, and the second adds and deletes u9 in one go. The
        // owner u7 is still listed afterwards, while the nicknames of the removed members, "Eight"
        // and "Nine", are gone.
        auto removeAll = PeerTest::decoded<wire::MucRoomUpdateInfo>("MucRoomUpdateInfo", R"(
            mucroommname: "u7_1" versioncode: 4 owner: "u7"
            memberinfolist { deleteMucMembers: "u7" deleteMucMembers: "u8" }
            memberinfolist { addMucMembers { username: "u9" nickname: "Nine" } deleteMucMembers: "u9" })");
        QVERIFY(g.parse(removeAll));
        QCOMPARE(g.members(), QStringList{"u7"});
        QVERIFY(g.memberNicks().isEmpty());

        // Adding without a nickname still makes an entry, with an empty text, for u8. The nickname
        // given for u7 reaches the map although u7 had no entry there before.
        auto add = PeerTest::decoded<wire::MucRoomUpdateInfo>("MucRoomUpdateInfo", R"(
            mucroommname: "u7_1" versioncode: 5 owner: "u7"
            memberinfolist { addMucMembers { username: "u8" } updateMucMembers { username: "u7" nickname: "Boss" } })");
        g.parse(add);
        QCOMPARE(g.members(), (QStringList{"u7", "u8"}));
        QCOMPARE(g.memberNicks(), (QVariantMap{{"u7", "Boss"}, {"u8", ""}}));

        // Clearing managers that are not there changes nothing and redraws nothing.
        g.photo();
        const PeerImagePtr shown = g.photoHandle();
        env.composed.clear();
        auto clear = PeerTest::decoded<wire::MucRoomUpdateInfo>(
            "MucRoomUpdateInfo",
            R"(mucroommname: "u7_1" versioncode: 6 owner: "u7" emptyMucroomManagers: true)");
        g.parse(clear);
        QVERIFY(g.managers().isEmpty());
        QCOMPARE(g.photoHandle(), shown);
        QVERIFY(env.composed.isEmpty());
    }

    // Merging works property by property: the empty nickname and the missing member list of the
    // source leave the target's values alone, news and security are taken over, and sequence
    // number, last message and focus list stay. Unlike in a channel, the push state comes across
    // even though the source never set it.
    void merge() {
        Recorded<Group> target("u1_2");
        target.setNickname("Team");
        target.setMembers({"u1", "u2"});
        target.setMemberNicks({{"u2", "Two"}});
        target.setFirstSeqNo(30);
        target.setLastMessage("m1");
        target.setFocusList({"u2"});
        target.setPushState(false);
        Group source("u1_2");
        source.setAutoSave(false);
        source.setNickname("");
        source.setNews("new");
        source.setSecurity(false);
        target.setAutoSave(true);
        QVERIFY(target.parse(&source));
        // Auto-save was on just before the merge and is off after it, so a caller that wants later
        // setters to save has to switch it on again.
        QVERIFY(!target.autoSave());
        QCOMPARE(target.nickname(), QString("Team"));
        QCOMPARE(target.members(), (QStringList{"u1", "u2"})); // a source without members
        QCOMPARE(target.memberNicks().value("u2").toString(), QString("Two"));
        QCOMPARE(target.firstSeqNo(), 30);
        QCOMPARE(target.lastMessage(), QString("m1"));
        QCOMPARE(target.focusList(), QStringList{"u2"});
        QCOMPARE(target.news(), QString("new"));
        QVERIFY(!target.security());
        QVERIFY(target.pushState()); // always taken
        // A list that is present replaces the old one as a whole: u1 and u2 give way to u3 and are
        // not joined with it.
        source.setMembers({"u3"});
        target.parse(&source);
        QCOMPARE(target.members(), QStringList{"u3"});
    }

    // Tiles by member count: the first five members in list order, each at its place.
    void composedTiles_data() {
        // Side is the diameter of each disc, and corners are the top left points of their squares
        // on a canvas of 150 by 150. The order is that of the member list, not a walk round the
        // ring: with four members the second sits below the first, at 18, 78, and the third at the
        // top right.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("side");
        QTest::addColumn<QList<QPoint>>("corners");
        QTest::newRow("2") << 2 << 66 << QList<QPoint>{{18, 18}, {66, 66}};
        QTest::newRow("3") << 3 << 60 << QList<QPoint>{{45, 6}, {12, 66}, {78, 66}};
        QTest::newRow("4") << 4 << 54 << QList<QPoint>{{18, 18}, {18, 78}, {78, 18}, {78, 78}};
        QTest::newRow("5") << 5 << 48
                           << QList<QPoint>{{6, 36}, {24, 87}, {51, 6}, {78, 87}, {96, 36}};
        QTest::newRow("7 draws 5")
            << 7 << 48 << QList<QPoint>{{6, 36}, {24, 87}, {51, 6}, {78, 87}, {96, 36}};
    }
    void composedTiles() {
        QFETCH(int, count);
        QFETCH(int, side);
        QFETCH(QList<QPoint>, corners);
        members(count);
        Group g("u1_2");
        g.setAutoSave(false);
        g.setMembers(memberNames(count));
        g.photo();
        QCOMPARE(FakePeerEnvironment::photoId(&g), QString("local:PNG"));
        QVERIFY(g.photoComplete());
        const QImage canvas = env.composed.last()->pixels;
        QCOMPARE(canvas.size(), QSize(150, 150));
        // Each drawn member is checked twice: its photo was asked for a circle of the expected
        // size, and its colour is found at the centre of its tile. For two members the first
        // centre is 18 + 33 = 51 in both directions.
        for (int k = 0; k < corners.size(); ++k) {
            auto *photo = static_cast<FakePeerImage *>(
                lookup->users.value(QString("u%1").arg(k + 1))->photoHandle().data());
            QCOMPARE(photo->circledSizes.last(), QSize(side, side));
            const QPoint centre = corners.at(k) + QPoint(side / 2, side / 2);
            QCOMPARE(canvas.pixelColor(centre), kColours[k]);
        }
        // Members from the sixth on must not even be asked for a circled photo, which an unused
        // tile in the picture alone would not reveal.
        for (int k = 5; k < count; ++k) {
            auto *photo = static_cast<FakePeerImage *>(
                lookup->users.value(QString("u%1").arg(k + 1))->photoHandle().data());
            QVERIFY(photo->circledSizes.isEmpty());
        }
        QCOMPARE(g.photoMemberNames(), memberNames(qMin(count, 5)));
    }

    // The picture as a PNG file: opaque discs, transparent corners.
    void composedPng() {
        members(4);
        Group g("u1_2");
        g.setAutoSave(false);
        g.setMembers(memberNames(4));
        g.photo();
        QTemporaryDir dir;
        const QString path = dir.filePath("group.png");
        QVERIFY(env.composed.last()->pixels.save(path, "PNG"));
        const QImage read(path);
        for (QPoint centre : {QPoint(45, 45), QPoint(45, 105), QPoint(105, 45), QPoint(105, 105)})
            QCOMPARE(qAlpha(read.pixel(centre)), 255);
        // Besides the four corners the middle has to be transparent: it lies about 42 pixels from
        // the nearest disc centre, 45, 45, and the radius is 27.
        for (QPoint corner :
             {QPoint(0, 0), QPoint(149, 0), QPoint(0, 149), QPoint(149, 149), QPoint(75, 75)})
            QCOMPARE(qAlpha(read.pixel(corner)), 0);
    }

    void composedSpecialCases() {
        Group none("u1_2");
        none.setAutoSave(false);
        // The comma operator runs photo() first and then yields the group itself, so the id is
        // read after the picture has been settled.
        QCOMPARE(FakePeerEnvironment::photoId(&(none.photo(), none)), QString("default:group"));

        members(1);
        Group one("u1_3");
        one.setAutoSave(false);
        one.setMembers({"u1"});
        one.photo();
        // A single member is not composed into a tile; the group shows that member's own photo.
        QCOMPARE(FakePeerEnvironment::photoId(&one), QString("member:u1"));
        QVERIFY(one.photoComplete());

        // A member that is not stored: drawn with the default picture, never complete.
        Group missing("u1_4");
        missing.setAutoSave(false);
        missing.setMembers({"u1", "u404"});
        missing.photo();
        QVERIFY(!missing.photoComplete());
        // Two tiles of side 66 have their centres 33 from the corner, at 51, 51 and 99, 99. The
        // second has no stored member behind it and shows the blue of the default picture.
        QCOMPARE(env.composed.last()->pixels.pixelColor(18 + 33, 18 + 33), kColours[0]);
        QCOMPARE(env.composed.last()->pixels.pixelColor(66 + 33, 66 + 33),
                 QColor(Qt::blue)); // default:male
        // Asking again recomposes, but the same photos give no new picture.
        const PeerImagePtr shown = missing.photoHandle();
        const int composedBefore = env.composed.size();
        missing.photo();
        QCOMPARE(missing.photoHandle(), shown);
        QCOMPARE(env.composed.size(), composedBefore);
        QVERIFY(missing._groupDefAssambleAvatar().isNull());
    }

    void loadingPhotosComplete() {
        members(2, false);
        Group g("u1_2");
        g.setAutoSave(false);
        g.setMembers(memberNames(2));
        g.photo();
        QVERIFY(!g.photoComplete());
        auto *first = static_cast<FakePeerImage *>(lookup->users.value("u1")->photoHandle().data());
        QVERIFY(first->loadCalls > 0);
        // Loading is finished by hand and nothing tells the group of it; the next photo() call has
        // to notice that one more photo is ready and compose again. A photo that is not loaded is
        // left out of photoMemberNames(), so just u1 is listed.
        first->isLoaded = true;
        const PeerImagePtr before = g.photoHandle();
        g.photo();
        QVERIFY(g.photoHandle() != before);
        QCOMPARE(g.photoMemberNames(), QStringList{"u1"});
        static_cast<FakePeerImage *>(lookup->users.value("u2")->photoHandle().data())->isLoaded =
            true;
        g.photo();
        QVERIFY(g.photoComplete());
        // Three pictures in all, one for each state of loading: none, u1 alone, and both.
        QCOMPARE(env.photoEvents().size(), 3);
    }

    // A group read on a worker (the registry's first fill) asks the window for its picture
    // once it is read whole: the window, free meanwhile, never pictures half of it (here the
    // members without the member hiding that comes last).
    void loadOnAnotherThreadPicturesTheWholeGroup() {
        members(3);
        QHash<QString, QVariant> db;
        {
            // Fills the hash and goes out of scope before the paused group is made; clearing the
            // events afterwards drops the signals raised by this setup.
            Recorded<Group> stored("u1_2", &db);
            stored.setNickname("Hidden");
            stored.setOwner("u9");
            stored.setMembers(memberNames(3));
            stored.setMemberHide(true);
        }
        env.events.clear();
        PausedGroup g("u1_2", &db);
        // Written on the worker and read here only after wait() has returned, so the two threads
        // never touch it at the same time. The hash is left alone in that span for the same
        // reason.
        bool read = false;
        QThread *worker = QThread::create([&] { read = g.load(); });
        worker->start();
        // Bounded only against a read that never gets there (then the test fails).
        const bool paused = g.reached.tryAcquire(1, 60000);
        // Gives a picture request queued too early the chance to run while the load is still
        // halted; the list taken next must then be empty.
        QCoreApplication::processEvents();
        const QStringList midway = env.photoEvents();
        // Released before any check is made: a failing QVERIFY returns from the function at once
        // and would leave the worker blocked on a group and a hash that are being destroyed. It
        // also lets the worker finish if the wait above timed out.
        g.resume.release();
        worker->wait();
        delete worker;
        QCoreApplication::processEvents();
        QVERIFY(paused && read);
        QVERIFY2(midway.isEmpty(), qPrintable(midway.join(' ')));
        // The viewer u1 is neither the owner u9 nor a manager, so hidden members mean the default
        // picture. A group pictured half read would have shown its three members instead.
        QCOMPARE(FakePeerEnvironment::photoId(&g), QString("default:group"));
        QCOMPARE(env.photoEvents().size(), 1);
    }

    void ownPicture() {
        members(2);
        Group g("u1_2");
        g.setAutoSave(false);
        g.setMembers(memberNames(2));
        g.photo();
        g.setAvatar("pic");
        // Setting the avatar key does not stand alone here: updatePhoto() follows with the key
        // held before the change, first the empty one and, when the picture is cleared below,
        // "pic".
        g.updatePhoto("");
        QCOMPARE(FakePeerEnvironment::photoId(&g), QString("cloud:u1_2:pic"));
        g.photo();
        QCOMPARE(FakePeerEnvironment::photoId(&g), QString("cloud:u1_2:pic"));
        // The own picture cleared: the member picture comes back at once, although the same
        // member photos are loaded as in the last composition.
        g.setAvatar("");
        g.updatePhoto("pic");
        QCOMPARE(FakePeerEnvironment::photoId(&g), QString("local:PNG"));
    }

    // A drawn member's new photo: the name is the same, the picture is drawn again with it;
    // a member not drawn or a picture of the group's own changes nothing.
    void memberPhotoChanged_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<bool>("drawnAgain");
        QTest::newRow("drawn member") << "u2" << QString() << true;
        // The picture has five places, so u6 belongs to the group but not to its picture.
        QTest::newRow("sixth member, not drawn") << "u6" << QString() << false;
        QTest::newRow("no member") << "u9" << QString() << false;
        QTest::newRow("own picture") << "u2" << QString("pic") << false;
    }
    void memberPhotoChanged() {
        QFETCH(QString, member);
        QFETCH(QString, avatar);
        QFETCH(bool, drawnAgain);
        members(6);
        Group g("u1_2");
        g.setAutoSave(false);
        g.setMembers(memberNames(6));
        g.setAvatar(avatar);
        g.photo();
        const PeerImagePtr before = g.photoHandle();
        // The member's photo is another picture now, in another colour; the registry hears
        // of it from the user.
        if (User *u = lookup->users.value(member)) {
            u->setAvatarSrc("new");
            u->updatePhoto("old");
            QCOMPARE(lookup->photoChanges, QStringList{member});
            // Magenta is not among the member colours, so finding it in the picture proves that
            // the new photo was drawn. The image counts as loaded from the start, since a photo
            // still loading would not be drawn at once.
            u->setPhoto(PeerImagePtr(new FakePeerImage("member:new", true, Qt::magenta)));
        }
        // Counted after the user's own changes, so that the difference below belongs to the group
        // alone.
        const int events = env.photoEvents().size();
        QCOMPARE(g.memberPhotoChanged(member), drawnAgain);
        QCOMPARE(g.photoHandle() != before, drawnAgain);
        QCOMPARE(env.photoEvents().size(), events + (drawnAgain ? 1 : 0));
        // The second tile starts at 24, 87 and has a side of 48, so its centre is at 48, 111.
        if (drawnAgain) // u2's tile of the five-member ring
            QCOMPARE(env.composed.last()->pixels.pixelColor(QPoint(24, 87) + QPoint(24, 24)),
                     QColor(Qt::magenta));
    }

    // The registry draws again, once the event that told of it is handled, each group whose
    // picture shows a member with a new photo, and no other; photos told of in a row draw
    // each such group once. A redraw queued for a registry gone does nothing.
    void registryRedrawsDrawingGroups() {
        members(7);
        auto peers = std::make_unique<Peers>();
        // Chosen by what each picture shows: u1_1 draws both u2 and u3, u1_2 draws u3 but not u2,
        // and u1_3 draws neither, although it has u2 as a member.
        const QList<QPair<QString, QStringList>> groups = {
            {"u1_1", {"u1", "u2", "u3"}},
            {"u1_2", {"u1", "u4", "u5", "u6", "u3", "u2"}}, // u3 fifth, u2 sixth
            {"u1_3", {"u1", "u4", "u5", "u6", "u7", "u2"}}, // u2 sixth only
        };
        for (const auto &group : groups) {
            Group made(group.first);
            made.setAutoSave(false);
            made.setMembers(group.second);
            Group *registered = peers->addGroup(&made, false);
            QVERIFY(registered);
            // Gives each registered group a drawn picture first, as the redraw below goes by the
            // members that a picture shows.
            QVERIFY(registered->photo());
        }
        env.events.clear();
        peers->userPhotoChanged("u2");
        peers->userPhotoChanged("u3");
        // Nothing may be drawn inside the calls themselves; the work waits for the event loop.
        // Since u1_1 is touched by both changes, gathering them is what keeps it to a single
        // signal.
        QVERIFY(env.photoEvents().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(env.photoEvents(), (QStringList{"photo:u1_1", "photo:u1_2"}));

        env.events.clear();
        peers->userPhotoChanged("u4");
        // Destroys the registry while the redraw for u4, who is drawn in u1_2 and u1_3, is still
        // queued; running the event loop afterwards must not reach it.
        peers.reset();
        QCoreApplication::processEvents();
        QVERIFY(env.photoEvents().isEmpty());
    }

    void memberHide_data() {
        QTest::addColumn<QString>("self");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("photo");
        // u5 is neither owner nor manager, so the hidden members may not show in a composed
        // picture. A picture of the group's own reveals nobody and is still shown, as the next row
        // has it.
        QTest::newRow("member, no own picture") << "u5"
                                                << ""
                                                << "default:group";
        QTest::newRow("member, own picture") << "u5"
                                             << "pic"
                                             << "cloud:u1_2:pic";
        QTest::newRow("owner") << "u1"
                               << ""
                               << "local:PNG";
        QTest::newRow("manager") << "u2"
                                 << ""
                                 << "local:PNG";
    }
    void memberHide() {
        QFETCH(QString, self);
        QFETCH(QString, avatar);
        QFETCH(QString, photo);
        members(3);
        setSelf(self);
        Group g("u1_2");
        g.setAutoSave(false);
        g.setOwner("u1");
        g.setManagers({{"u2", "u2"}});
        g.setAvatar(avatar);
        // Hiding is switched on, and owner and managers are set, before the members arrive, so
        // that a picture made while the list is filled already follows the rule.
        g.setMemberHide(true);
        g.setMembers(memberNames(3));
        g.photo();
        QCOMPARE(FakePeerEnvironment::photoId(&g), photo);
    }
};

// Pictures and the offscreen platform need a GUI application, which this macro creates; it also
// provides the event loop that processEvents() runs.
QTEST_MAIN(TestGroup)
#include "tst_group.moc"
