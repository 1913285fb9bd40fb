/*
 * Runs User and the static helpers of Peer through their setters, loads and record merges, and
 * compares getters, stored keys, announced events and log text. A fake environment collects events
 * and settings, and Recorded<User> lists the storage keys written and can share a QHash with a
 * second user, so one object stores and another loads. Key bundles go through a KeyBundleManager
 * put in place for a scope, which has to happen before the setter or load whose hand-over is
 * checked. The last two tests work on an opened Local::DB instead of the hash. Own name, assistant
 * name, events and settings outlive a single test, so they are reset before each one.
 */
#include "peerTestHelpers.h"

#include "core/types.h"
#include "crypto/keybundle.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/configSync.pb.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "storage/localdb.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakePeerEnvironment.h"

#include <QThread>

#include <memory>

using namespace Xmpp;
using PeerTest::Recorded;
using TestSupport::FakePeerEnvironment;

// Lets the enumeration travel in a QVariant, which the test data table needs: orvo_data() has a
// column of this type and orvo() fetches it back.
Q_DECLARE_METATYPE(Xmpp::User::OrvoType)

namespace {

// Serializes a public bundle and returns it as base64, the text form that setKeyBundle() takes. An
// empty list gives a bundle with identity and signed key but no one-time keys.
QByteArray publicBundle(const QList<QByteArray> &onetime, const QByteArray &identity = "I",
                        const QByteArray &sign = "S") {
    wire::E2EKeysPublicBundle b;
    b.mutable_identitykey()->set_publickey(identity.toStdString());
    b.mutable_signedkey()->set_publickey(sign.toStdString());
    // An empty key still adds an entry, so the keys after it keep their positions; keyHandOver()
    // depends on that.
    for (const QByteArray &k : onetime) b.add_onetimeprekeys()->set_publickey(k.toStdString());
    return protobuf::base64ByteArrayFrom(&b);
}

} // namespace

// Qt Test calls the private slots by name; a slot ending in _data supplies the rows for the slot
// it is named after, which then runs once per row.
class TestUser : public QObject {
    Q_OBJECT

    InitOpenSSL openssl;
    // Has to stay above useEnv: members are built in declaration order and destroyed in reverse,
    // so the environment exists for as long as it is installed.
    FakePeerEnvironment env;
    TestSupport::ScopedPeerEnvironment useEnv{&env};

private slots:
    // Runs before each test function and before each data row. Without it a row that calls
    // setSelf("u1") would make "u1" the own user in the rows after it, and events would pile up
    // across tests.
    void init() {
        env.events.clear();
        env.settings.clear();
        setSelf(QString());
        setCustomerServer(QString());
    }

    // Each name belongs to one kind at most. The near misses matter most: a capital letter, a
    // trailing letter or a third number part turns a would-be user or group into a channel, and
    // "bot" without its underscore is a channel too.
    void namesAndKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("u alone") << "u"
                                 << "user";
        QTest::newRow("u12") << "u12"
                             << "user";
        QTest::newRow("u_") << "u_"
                            << "group";
        QTest::newRow("u12_") << "u12_"
                              << "group";
        QTest::newRow("u12_34") << "u12_34"
                                << "group";
        QTest::newRow("capital U12") << "U12"
                                     << "channel";
        QTest::newRow("u12x") << "u12x"
                              << "channel";
        QTest::newRow("u12_34_5") << "u12_34_5"
                                  << "channel";
        QTest::newRow("bot_") << "bot_"
                              << "bot";
        QTest::newRow("bot_weather") << "bot_weather"
                                     << "bot";
        QTest::newRow("bot") << "bot"
                             << "channel";
        QTest::newRow("Bot_x") << "Bot_x"
                               << "channel";
        // With no assistant name configured, as init() leaves it, "customerservice" counts as the
        // assistant and none of the four checks accepts it.
        QTest::newRow("default assistant") << "customerservice"
                                           << "none";
        // In a regular expression "$" also matches just before a final newline, so a pattern ended
        // that way would take this name for a user.
        QTest::newRow("newline after digits") << "u12\n"
                                              << "channel";
        // These are Arabic-Indic digits, which Unicode-aware digit tests accept. Only 0 to 9 may
        // count in a user or group name.
        QTest::newRow("other digits") << QString::fromUtf8("u\u0661\u0662") << "channel";
        QTest::newRow("other digits after _") << QString::fromUtf8("u1_\u0662") << "channel";
    }
    void namesAndKinds() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        // Asks all four checks rather than only the expected one, so a name claimed by two kinds
        // fails as well. For "u12_" the list is "", "group", "", "", which shrinks to just
        // "group".
        const QStringList kinds = {Peer::checkNameIsUser(name) ? "user" : "",
                                   Peer::checkNameIsGroup(name) ? "group" : "",
                                   Peer::checkNameIsBot(name) ? "bot" : "",
                                   Peer::checkNameIsChannel(name) ? "channel" : ""};
        QStringList found = kinds;
        found.removeAll("");
        QCOMPARE(found, kind == "none" ? QStringList() : QStringList{kind});
    }

    // The assistant is recognised by comparing with the configured name, not by a pattern:
    // "helpdesk" has no user-like form, yet it is no channel and asUser() returns it. Once another
    // name is configured, "customerservice" is an ordinary channel name.
    void assistantAndCasts() {
        setCustomerServer("helpdesk");
        QVERIFY(!Peer::checkNameIsChannel("helpdesk"));
        QVERIFY(Peer::checkNameIsChannel("customerservice")); // only the configured name
        User assistant("helpdesk");
        QCOMPARE(assistant.asUser(), &assistant);
        QVERIFY(assistant.isCustomerServer());
        User user("u1");
        QVERIFY(user.asUser() && !user.asGroup() && !user.asChannel() && !user.asBot());
        setSelf("u1");
        QVERIFY(user.isSelf() && !assistant.isSelf());
    }

    void switchesAndCounter() {
        QCOMPARE(Peer::switchEnumByVCardString("on"), Peer::On);
        QCOMPARE(Peer::switchEnumByVCardString("off"), Peer::Off);
        // The text is matched with case, and anything but the two known words reads as NoSet. The
        // way back turns NoSet into an empty string.
        QCOMPARE(Peer::switchEnumByVCardString("ON"), Peer::NoSet);
        QCOMPARE(Peer::switchVCardStringByEnum(Peer::NoSet), QString());
        QCOMPARE(Peer::switchVCardStringByEnum(Peer::Off), QString("off"));
        QCOMPARE(Peer::switchEnumByBool(false), Peer::Off);
        User u("u1");
        // The counter is unsigned, so a decrease at 0 has to stop there or it would wrap to a huge
        // number. Below, 5 less 6 decreases gives 0, and the next increase gives 1, which shows
        // that no debt is carried.
        u.decreaseUnreadNumber();
        QCOMPARE(u.unreadNumber(), 0u);
        u.setUnreadNumber(5);
        for (int i = 0; i < 6; ++i) u.decreaseUnreadNumber();
        QCOMPARE(u.unreadNumber(), 0u);
        u.increaseUnreadNumber();
        QCOMPARE(u.unreadNumber(), 1u);
        u.setRequestOldHistory(true);
        // The flag is set on this thread and cleared on another. wait() returns only after the
        // worker has ended, so the check below must see the cleared value.
        QThread *clearer = QThread::create([&u] { u.setRequestOldHistory(false); });
        clearer->start();
        clearer->wait();
        delete clearer;
        QVERIFY(!u.isRequestOldHistory());
    }

    // Initial values before any setter ran. The merge tests lean on them: a field that still holds
    // its initial value differs from one that was given the same value.
    void defaults() {
        User u("u1");
        QCOMPARE(u.type(), User::Stranger);
        QVERIFY(u.pushState() && u.publicSwitch() && !u.passcode());
        QCOMPARE(u.gender(), User::Unknown);
        QCOMPARE(u.appPlt(), User::iOS);
        QCOMPARE(u.showPhone(), Peer::NoSet);
        QCOMPARE(u.screenshotPunish(), Peer::NoSet);
        QCOMPARE(u.departmentID(), quint64(0));
        QCOMPARE(u.sortNumber(), 0.0f);
        QCOMPARE(u.firstSeqNo(), 0);
        QCOMPARE(u.orvo(), User::None);
    }

    // One write per effective setter, under "user:<name>:<property>"; none while loading,
    // and a load rebuilds the search keys.
    void writeThroughAndLoad() {
        QHash<QString, QVariant> db;
        // Both users of this test share the hash, so what the first one writes is what the second
        // one loads.
        Recorded<User> u("u1001", &db);
        u.setNickname(QString::fromUtf8("张三"));
        u.setShowPhone(Peer::On);
        u.setDepartmentID(7);
        u.setLabels({"a", "b"});
        // The name is part of every storage key, so it is set back at once; otherwise the next
        // write would land under "user:u9:".
        u.setName("u9"); // memory only
        u.setName("u1001");
        u.setBindingId("orvo.sw_1");
        // The id is trimmed before it is compared, so the blanks make no difference and the key
        // appears once in the list of writes.
        u.setBindingId(" orvo.sw_1 "); // the same id: nothing
        QCOMPARE(u.writes, (QStringList{"user:u1001:nickname", "user:u1001:showPhone",
                                        "user:u1001:departmentID", "user:u1001:labels",
                                        "user:u1001:bindingId"}));
        // Peer::On is number 0, so a stored 0 means switched on, not off or missing.
        QCOMPARE(db.value("user:u1001:showPhone"), QVariant(0)); // an enumeration as its number

        Recorded<User> loaded("u1001", &db);
        QVERIFY(loaded.load());
        QVERIFY(loaded.writes.isEmpty());
        QCOMPARE(loaded.nickname(), QString::fromUtf8("张三"));
        // No search key is among the writes above, so this one can only come from the nickname
        // that was loaded.
        QCOMPARE(loaded.nickNameChars(), QString("zhangsan"));
        QCOMPARE(loaded.displayNameChars(), QString("zhangsan"));
        QCOMPARE(loaded.showPhone(), Peer::On);
        QCOMPARE(loaded.labels(), (QStringList{"a", "b"}));
        // Loading writes nothing, yet the user must save again afterwards, or later changes would
        // stay in memory only.
        QVERIFY(loaded.autoSave());

        // The hash holds entries, but none under "user:u5:", and load() reports that by returning
        // false.
        Recorded<User> never("u5", &db);
        QVERIFY(!never.load());
    }

    // A change of the binding id costs one write and one log line, and both depend on a real
    // difference after trimming and on auto-save.
    void bindingId() {
        TestSupport::TempWorkingDir dir;
        Recorded<User> u("u1");
        TestSupport::LogCapture log;
        u.setBindingId("  orvo.usb_77 ");
        QCOMPARE(u.bindingId(), QString("orvo.usb_77"));
        QCOMPARE(u.orvo(), User::Wemsk);
        u.setBindingId("orvo.usb_77 ");
        QCOMPARE(u.writes.size(), 1);
        QCOMPARE(log.text().count("user binding id changed:"), 1);
        // With auto-save off the new id is held in memory, but neither a write nor a log line is
        // added, so both counts stay at 1.
        u.setAutoSave(false);
        u.setBindingId("orvo.bt_1");
        QCOMPARE(u.writes.size(), 1);
        QCOMPARE(log.text().count("user binding id changed:"), 1);
        QCOMPARE(u.bindingId(), QString("orvo.bt_1"));
    }

    // The part before the first underscore decides, compared with case: "orvo.usb_123" is cut to
    // "orvo.usb". With a leading underscore that part is empty, so the text after it does not
    // count. An unrecognised id gives the same value as "orvo.sw", and only an empty id gives
    // None.
    void orvo_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<User::OrvoType>("kind");
        QTest::newRow("empty") << "" << User::None;
        QTest::newRow("no underscore, unknown word") << "abc" << User::Velsk;
        QTest::newRow("usb") << "orvo.usb_123" << User::Wemsk;
        QTest::newRow("bt") << "orvo.bt_9" << User::Dorsk;
        QTest::newRow("tf") << "orvo.tf_9" << User::Jorsk;
        QTest::newRow("sw") << "orvo.sw_9" << User::Velsk;
        QTest::newRow("leading underscore") << "_orvo.usb" << User::Velsk;
        QTest::newRow("case matters") << "ORVO.USB_1" << User::Velsk;
    }
    void orvo() {
        QFETCH(QString, id);
        QFETCH(User::OrvoType, kind);
        User u("u1");
        u.setAutoSave(false);
        u.setBindingId(id);
        QCOMPARE(u.orvo(), kind);
    }

    // Five texts are built from the same fields. The display name prefers the alias while the real
    // names use the nickname; the name alone takes the alias and falls back to the nickname. Parts
    // that are empty drop out together with their separator.
    void displayNames_data() {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("group");
        QTest::addColumn<quint64>("department");
        QTest::addColumn<QString>("duty");
        QTest::addColumn<QStringList>("names"); // display, real, withDuty, only, prefixReal
        QTest::newRow("alias, group, department")
            << "Ann"
            << "East" << quint64(1) << ""
            << QStringList{"Sales - East - Ann", "Sales - East - Anna", "Sales - East - Anna",
                           "Ann", "Sales - East"};
        QTest::newRow("nothing but the nickname")
            << ""
            << "" << quint64(0) << "" << QStringList{"Anna", "Anna", "Anna", "Anna", ""};
        // Only id 1 is in the department list, so 99 resolves to no name and adds nothing, not
        // even a separator.
        QTest::newRow("unknown department id: group only")
            << ""
            << "East" << quint64(99) << ""
            << QStringList{"East - Anna", "East - Anna", "East - Anna", "Anna", "East"};
        QTest::newRow("duty only")
            << ""
            << "" << quint64(0) << "Lead" << QStringList{"Anna", "Anna", "Lead - Anna", "Anna", ""};
        // Fixes the full order: department, duty, group, name. The duty shows up in the withDuty
        // form only.
        QTest::newRow("department, duty, group")
            << "Ann"
            << "East" << quint64(1) << "Lead"
            << QStringList{"Sales - East - Ann", "Sales - East - Anna",
                           "Sales - Lead - East - Anna", "Ann", "Sales - East"};
    }
    void displayNames() {
        QFETCH(QString, alias);
        QFETCH(QString, group);
        QFETCH(quint64, department);
        QFETCH(QString, duty);
        QFETCH(QStringList, names);
        // The manager is shared by the whole process, so the list has to be parsed before the
        // names are read; it turns id 1 into "Sales".
        DepartmentManager::shareInstance()->parseDepartmentFromJsonString(
            R"([{"department_id":1,"name":"Sales"}])");
        User u("u1");
        u.setAutoSave(false);
        u.setNickname("Anna");
        u.setAlias(alias);
        u.setDepartmentGroup(group);
        u.setDepartmentID(department);
        u.setDuty(duty);
        QCOMPARE(u.displayName(), names.at(0));
        QCOMPARE(u.dispalyRealName(), names.at(1));
        QCOMPARE(u.dispalyRealNameWithDuty(), names.at(2));
        QCOMPARE(u.dispalyNameOnly(), names.at(3));
        QCOMPARE(u.organizationPrefixReal(), names.at(4));
        // The pattern "." keeps the strings with at least one character. "Lead" and "East" give
        // "Lead - East", "Lead" alone stays "Lead", and two empty parts give an empty text.
        QCOMPARE(u.dutyAndGroupPrefix(),
                 QStringList({duty, group}).filter(QRegularExpression(".")).join(" - "));
    }

    // Search keys are lower-case Latin text, with Chinese turned into pinyin. The last part of a
    // name event is the display-name key that held before the change, so a listener can find the
    // entry under its old key.
    void searchKeys() {
        User u("u1");
        u.setAutoSave(false);
        u.setNickname(QString::fromUtf8("李四"));
        QCOMPARE(u.nickNameChars(), QString("lisi"));
        // There was no key before the first nickname, hence the empty last part.
        QCOMPARE(env.events, QStringList{"name:u1::"});
        // A blank nickname keeps its key; the display-name key falls back to the text.
        u.setNickname("   ");
        QCOMPARE(u.nickNameChars(), QString("lisi"));
        QCOMPARE(u.displayNameChars(), QString("   "));
        QCOMPARE(env.events.last(), QString("name:u1::lisi"));
        // Mixed text gives one key, "Boss" plus "li" in lower case. The display-name key follows
        // the alias as soon as there is one.
        u.setAlias(QString::fromUtf8("Boss李"));
        QCOMPARE(u.aliasChars(), QString("bossli"));
        QCOMPARE(u.displayNameChars(), QString("bossli"));
        // The same nickname again: written, but no key work and no signal.
        const int before = env.events.size();
        u.setNickname("   ");
        QCOMPARE(env.events.size(), before);
        // These four fields each keep a key of their own, built the same way: Chinese as pinyin,
        // Latin text in lower case.
        u.setRemark(QString::fromUtf8("你好"));
        u.setLocation("Berlin");
        u.setDepartment(QString::fromUtf8("东四"));
        u.setDepartmentGroup("East");
        QCOMPARE(u.remarkChars(), QString("nihao"));
        QCOMPARE(u.locationChars(), QString("berlin"));
        QCOMPARE(u.departmentChars(), QString("dongsi"));
        QCOMPARE(u.departmentGroupChars(), QString("east"));
    }

    // A load on another thread reaches the main window only through the event loop.
    void signalsFromAnotherThreadAreQueued() {
        User u("u1");
        u.setAutoSave(false);
        // The user belongs to the main thread while its setter runs on the worker. The signal is
        // therefore posted to the main thread, where wait() does not deliver it; the list stays
        // empty until processEvents() runs.
        QThread *worker = QThread::create([&u] { u.setNickname("Zed"); });
        worker->start();
        worker->wait();
        delete worker;
        QVERIFY(env.events.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(env.events, QStringList{"name:u1::"});
    }

    // A stored user read on a worker (the chat list reads ten thousand so) tells the main
    // window nothing while it is filled: it is listed nowhere yet, and the window's reading
    // would meet the worker's writing. Its keys are there once read.
    void loadOnAnotherThreadAnnouncesNoName() {
        QHash<QString, QVariant> db;
        {
            Recorded<User> stored("u7", &db);
            stored.setNickname(QString::fromUtf8("张三"));
            stored.setAlias("Boss");
        }
        // Filling the stored user on this thread announced its names at once. Those events have to
        // go, or the emptiness check after the load would fail.
        env.events.clear();
        Recorded<User> loaded("u7", &db);
        bool read = false;
        QThread *worker = QThread::create([&] { read = loaded.load(); });
        worker->start();
        worker->wait();
        delete worker;
        // Delivers whatever the worker may have posted. Without this step the check for no events
        // would pass even if the load had announced something.
        QCoreApplication::processEvents();
        QVERIFY(read);
        QVERIFY(env.events.isEmpty());
        QCOMPARE(loaded.displayNameChars(), QString("boss"));
        QCOMPARE(loaded.nickNameChars(), QString("zhangsan"));
        // Once read, a change is told as before.
        loaded.setAlias("Chief");
        // The alias is changed on the main thread, so the event is there without processEvents().
        // It carries "boss", the key built during the silent load.
        QCOMPARE(env.events, QStringList{"name:u7::boss"});
    }

    void strangerRecord() {
        Recorded<User> u("u7");
        // Starts from the other gender, so that Female below can only have come from the record.
        // The write made here is cleared before the record is applied.
        u.setGender(User::Male);
        u.writes.clear();
        // The department id is 2^64 - 1, the largest quint64. A detour through a signed or
        // floating-point type would not bring it back unchanged.
        const auto info = PeerTest::decoded<wire::StrangerInfo>("StrangerInfo", R"(
            username: "u7" nickname: "Neo" sex: Female region: "Zion" photo_original_url: "k1"
            departmentId: 18446744073709551615 sortNumber: 2.5 duty: "Lead")");
        QVERIFY(u.parse(info));
        QCOMPARE(u.gender(), User::Female);
        QCOMPARE(u.nickname(), QString("Neo"));
        QCOMPARE(u.location(), QString("Zion"));
        QCOMPARE(u.avatarSrc(), QString("k1"));
        QCOMPARE(u.departmentID(), Q_UINT64_C(18446744073709551615));
        QCOMPARE(u.sortNumber(), 2.5f);
        QCOMPARE(u.duty(), QString("Lead"));
        QVERIFY(!u.writes.contains("user:u7:remark")); // absent fields are not applied
        QCOMPARE(FakePeerEnvironment::photoId(&u), QString("cloud:u7:k1"));
        QCOMPARE(env.photoEvents(), QStringList{"photo:u7"});

        // A record without the sex field must leave the gender alone: it stays Female from the
        // record before, rather than going back to Unknown.
        const auto sexless = PeerTest::decoded<wire::StrangerInfo>(
            "StrangerInfo", "username: \"u7\" nickname: \"Neo\"");
        u.parse(sexless);
        QCOMPARE(u.gender(), User::Female);
    }

    void publicProfileRecord_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("self");
        QTest::addColumn<QStringList>("expect"); // property=value after the fill
        // The two avatar fields do not act alike. A thumbnail on its own replaces "oldthumb" and
        // empties the full avatar, while a full avatar on its own leaves both old values in place.
        QTest::newRow("thumbnail alone clears the full avatar")
            << QByteArray(R"(username: "u1" versioncode: 1 photo_thumb_url: "t")") << false
            << QStringList{"avatarThumb=t", "avatarSrc=", "photo=default:male"};
        QTest::newRow("full avatar alone changes nothing")
            << QByteArray(R"(username: "u1" versioncode: 1 photo_original_url: "x")") << false
            << QStringList{"avatarThumb=oldthumb", "avatarSrc=old"};
        // The wire and the class number these two platforms the other way round: wire 0 becomes 1
        // and wire 1 becomes 0. Copying the number across would swap them.
        QTest::newRow("wire platform 0 is Android")
            << QByteArray(R"(username: "u1" versioncode: 1 app_plt: Android)") << false
            << QStringList{"appPlt=1"};
        QTest::newRow("wire platform 1 is iOS")
            << QByteArray(R"(username: "u1" versioncode: 1 app_plt: iOS)") << false
            << QStringList{"appPlt=0"};
        // A wire true becomes On, number 0, and false becomes Off, number 1, while the settings
        // get the plain truth value. That is why showPhone appears as 0 in the user and as 1 in
        // the settings.
        QTest::newRow("own switches reach the user settings")
            << QByteArray(
                   R"(username: "u1" versioncode: 1 show_phone_switch: true screenshot_punish: false)")
            << true
            << QStringList{"showPhone=0", "screenshotPunish=1",
                           "settings=showPhone=1,screenshotPunish=0"};
        QTest::newRow("another user's switches stay with the user")
            << QByteArray(R"(username: "u1" versioncode: 1 show_phone_switch: false)") << false
            << QStringList{"showPhone=1", "settings="};
        // The labels arrive as the text of a JSON array inside a string field, here ["a","b"], and
        // the binding id is trimmed on this way in too.
        QTest::newRow("sex 1, labels, binding id")
            << QByteArray("username: 'u1' versioncode: 1 sex: Female label: "
                          "'[\\\"a\\\",\\\"b\\\"]' binding_id: ' orvo.tf_2 '")
            << false << QStringList{"gender=1", "labels=a|b", "bindingId=orvo.tf_2"};
    }
    void publicProfileRecord() {
        QFETCH(QByteArray, record);
        QFETCH(bool, self);
        QFETCH(QStringList, expect);
        User u("u1");
        u.setAutoSave(false);
        // Starting values that differ from the initial ones make "cleared" and "left alone"
        // visible. Linux matters for the iOS row: a fresh user is on iOS already, so that row
        // would pass without the record being read.
        u.setAvatarThumb("oldthumb");
        u.setAvatarSrc("old");
        u.setAppPlt(User::Linux);
        if (self) setSelf("u1");
        const auto r =
            PeerTest::decoded<wire::UserPublicSyncResponse>("UserPublicSyncResponse", record);
        QVERIFY(u.parse(&r));
        for (const QString &e : expect) {
            // Splits at the first "=" only, so "settings=showPhone=1,screenshotPunish=0" gives the
            // key "settings" and keeps the rest whole.
            const QString key = e.section('=', 0, 0), value = e.section('=', 1);
            QString actual;
            if (key == "photo") actual = FakePeerEnvironment::photoId(&u);
            else if (key == "settings") actual = env.settings.join(',');
            else if (key == "labels") actual = u.labels().join('|');
            else actual = u.property(key.toLatin1().constData()).toString();
            QCOMPARE(key + "=" + actual, e);
        }
        // A null record counts as handled and returns true. The cast picks the overload, since
        // parse() also takes a pointer to another User.
        QVERIFY(u.parse(static_cast<const wire::UserPublicSyncResponse *>(nullptr)));
    }

    // Field values under their vCard keys. Values that are not set, such as an unknown sex or a
    // switch at NoSet, come out as empty text, and so does a key whose case is wrong.
    void vCard_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("NICKNAME") << "NICKNAME"
                                  << "Neo";
        QTest::newRow("ADR") << "ADR"
                             << "Zion";
        QTest::newRow("sex unknown") << "sex"
                                     << "";
        QTest::newRow("passcode") << "passcode"
                                  << "on";
        QTest::newRow("app_plt") << "app_plt"
                                 << "OSX";
        QTest::newRow("show_phone_switch") << "show_phone_switch"
                                           << "off";
        QTest::newRow("screenshot_punish not set") << "screenshot_punish"
                                                   << "";
        QTest::newRow("binding_ID") << "binding_ID"
                                    << "b";
        QTest::newRow("keys are exact") << "nickname"
                                        << "";
    }
    void vCard() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        User u("u1");
        u.setAutoSave(false);
        u.setNickname("Neo");
        u.setLocation("Zion");
        u.setPasscode(true);
        u.setAppPlt(User::OSX);
        u.setShowPhone(Peer::Off);
        u.setBindingId("b");
        QCOMPARE(u.vCardValue(key), value);
    }

    // Conversions from text or number never fail but fall back: platform 9 and the text "ios" both
    // end at Android, although a fresh user starts with iOS, and "friend" ends at Stranger.
    void conversionsAndDebugText() {
        QCOMPARE(User::platformStringByEnum(User::Platform(9)), QString("Android"));
        QCOMPARE(User::platformEnumByString("ios"), User::Android);
        QCOMPARE(User::platformEnumByString("Linux"), User::Linux);
        QCOMPARE(User::userTypeEnumByString("friend"), User::Stranger);
        QCOMPARE(User::genderEnumByVCardString("female"), User::Female);
        QCOMPARE(User::genderStringByEnum(User::Unknown), QString());
        User u("u1");
        u.setAutoSave(false);
        u.setUnreadNumber(12);
        u.setSortNumber(1.5f);
        QVERIFY(u.toString().startsWith("User: name u1, type Stranger,"));
        QVERIFY(u.toString().contains(", unreadNumber 12, sortNumber:1.5, _firstSeqNo:0"));
        u.changeToStranger();
        QCOMPARE(u.alias(), QString(""));
        // An empty and a null QString compare equal, so the line above cannot tell them apart; the
        // alias has to be empty but not null.
        QVERIFY(!u.alias().isNull());
    }

    // Merge: which fields are taken, the auto-save flag of the source, the photo.
    void mergeFromUser() {
        Recorded<User> target("u1");
        target.setNickname("Old");
        target.setAlias("Mine");
        target.setDepartment("Sales");
        target.setFirstSeqNo(40);
        target.setLastMessage("m1");
        target.writes.clear();
        User source("u1");
        // The merge takes over this flag, and it must do so before it sets any field: the target
        // was saving until now, yet its list of writes stays empty.
        source.setAutoSave(false);
        // An empty nickname or department and a first sequence number of 0 carry no information,
        // so "Old", "Sales" and 40 survive the merge. The alias and the last message, which the
        // source never got, survive as well.
        source.setNickname("");
        source.setDepartment("");
        source.setRemark("");
        source.setFirstSeqNo(0);
        source.setGender(User::Female);
        source.setType(User::Friend);
        target.parse(&source);
        QVERIFY(!target.autoSave()); // taken from the source: nothing written
        QVERIFY(target.writes.isEmpty());
        QCOMPARE(target.nickname(), QString("Old"));
        QCOMPARE(target.alias(), QString("Mine"));
        QCOMPARE(target.department(), QString("Sales"));
        QCOMPARE(target.remark(), QString(""));
        QCOMPARE(target.firstSeqNo(), 40);
        QCOMPARE(target.lastMessage(), QString("m1"));
        QCOMPARE(target.gender(), User::Female);
        // The source is a Friend, but the type is not part of the merge.
        QCOMPARE(target.type(), User::Stranger);
    }

    // The switches, labels, duty and the like that the other user never got are kept (a
    // search answer carries none of them); those it got are taken, initial values too.
    void mergeTakesWhatTheOtherHolds() {
        // Each value differs from its initial one, so a merge that resets a field cannot go
        // unnoticed. The user is handed out by pointer because a QObject cannot be copied.
        const auto known = [] {
            auto u = std::make_unique<User>("u2");
            u->setAutoSave(false);
            u->setShowPhone(Peer::On);
            u->setScreenshotPunish(Peer::On);
            u->setLabels({"Mentor"});
            u->setDuty("Lead");
            u->setGender(User::Female);
            u->setPasscode(true);
            u->setAppPlt(User::Linux);
            u->setPublicSwitch(false);
            u->setSortNumber(3);
            return u;
        };
        auto kept = known();
        // Only the nickname is set on this user. Its other fields hold initial values nobody gave
        // it, and the merge must not mistake them for data.
        User answer("u2");
        answer.setAutoSave(false);
        answer.setNickname("Found");
        kept->parse(&answer);
        QCOMPARE(kept->nickname(), QString("Found"));
        QCOMPARE(kept->showPhone(), Peer::On);
        QCOMPARE(kept->screenshotPunish(), Peer::On);
        QCOMPARE(kept->labels(), QStringList({"Mentor"}));
        QCOMPARE(kept->duty(), QString("Lead"));
        QCOMPARE(kept->gender(), User::Female);
        QVERIFY(kept->passcode());
        QCOMPARE(kept->appPlt(), User::Linux);
        QVERIFY(!kept->publicSwitch());
        QCOMPARE(kept->sortNumber(), 3.0f);

        auto taken = known();
        User record("u2");
        record.setAutoSave(false);
        // Setting NoSet on a fresh user changes no value, yet it has to be remembered as given:
        // after the merge showPhone goes from On to NoSet. The empty duty and the sort number 0
        // replace "Lead" and 3 for the same reason, unlike an empty nickname.
        record.setShowPhone(Peer::NoSet);
        record.setScreenshotPunish(Peer::Off);
        record.setLabels({});
        record.setDuty("");
        record.setGender(User::Unknown);
        record.setPasscode(false);
        record.setAppPlt(User::iOS);
        record.setPublicSwitch(true);
        record.setSortNumber(0);
        taken->parse(&record);
        QCOMPARE(taken->showPhone(), Peer::NoSet);
        QCOMPARE(taken->screenshotPunish(), Peer::Off);
        QVERIFY(taken->labels().isEmpty());
        QCOMPARE(taken->duty(), QString(""));
        QCOMPARE(taken->gender(), User::Unknown);
        QVERIFY(!taken->passcode());
        QCOMPARE(taken->appPlt(), User::iOS);
        QVERIFY(taken->publicSwitch());
        QCOMPARE(taken->sortNumber(), 0.0f);
        // A merged value counts as given: merged on, it is taken again.
        User further("u2");
        further.setAutoSave(false);
        // Off travelled from record to taken and now to a third user whose initial value is NoSet,
        // so the mark of being given must be passed on along with the value.
        further.parse(taken.get());
        QCOMPARE(further.screenshotPunish(), Peer::Off);
    }

    // An empty one-time key is skipped and the others keep their numbers; a changed
    // identity key is logged by user name only.
    void keyHandOver() {
        TestSupport::TempWorkingDir dir;
        KeyBundleManager keys;
        // Makes this manager the one that setKeyBundle() hands keys to. It is declared after the
        // manager, so it is undone before the manager is destroyed.
        TestSupport::ScopedKeyBundleManager useKeys(&keys);
        const TestSupport::E2EKeyBundle real = TestSupport::E2EKeyBundle::generate("u3");
        QList<QByteArray> onetime;
        for (const SMKeyPair &p : real.onetime) onetime << p.second;
        // Only the content is cleared; the entry stays in the list, so the next key is still
        // number 1.
        onetime[0].clear();
        User u("u3");
        u.setAutoSave(false);
        u.setKeyBundle(publicBundle(onetime, real.identity.second, real.sign.second));
        QVERIFY(!keys.checkPublicKeyBundle("u3"));
        // Filling number 0 alone completes the bundle, which proves that the other keys sit at
        // their own numbers. Had they moved up by one, number 0 would be taken already and the
        // last number would be missing.
        keys.setOTPublicKey("u3", 0, real.onetime.at(0).second);
        QVERIFY(keys.checkPublicKeyBundle("u3"));

        TestSupport::LogCapture log;
        // The identity differs from the one set above, which triggers the log line. The line names
        // the user and must not contain the key itself.
        u.setKeyBundle(publicBundle({}, "other-identity"));
        QVERIFY(log.contains("identity key of user u3 changed"));
        QVERIFY(!log.contains("other-identity"));
    }

    void keyHandOverDetails() {
        // The key store is checked through a bundle it holds: the public halves set.
        KeyBundleManager keys;
        TestSupport::ScopedKeyBundleManager useKeys(&keys);
        TestSupport::E2EKeyBundle real = TestSupport::E2EKeyBundle::generate("u4");
        wire::E2EKeysPublicBundle b;
        b.mutable_identitykey()->set_publickey(real.identity.second.toStdString());
        b.mutable_signedkey()->set_publickey(real.sign.second.toStdString());
        for (const SMKeyPair &p : real.onetime)
            b.add_onetimeprekeys()->set_publickey(p.second.toStdString());
        User u("u4");
        u.setAutoSave(false);
        u.setKeyBundle(protobuf::base64ByteArrayFrom(&b));
        QVERIFY(keys.checkPublicKeyBundle("u4"));
        // The same bundle again after the store lost a key: not handed over again.
        KeyBundleManager fresh;
        TestSupport::ScopedKeyBundleManager useFresh(&fresh);
        // The setter compares with the bundle the user already holds, so an equal one stops there
        // and the newly installed manager receives nothing.
        u.setKeyBundle(protobuf::base64ByteArrayFrom(&b));
        QVERIFY(!fresh.checkPublicKeyBundle("u4"));
        // Loading a stored user hands its keys over.
        QHash<QString, QVariant> db;
        Recorded<User> stored("u4", &db);
        stored.setNickname("x");
        stored.setKeyBundle(protobuf::base64ByteArrayFrom(&b));
        KeyBundleManager afterLoad;
        // Installed only after the stored user was filled, so the keys found in this manager can
        // come from load() alone.
        TestSupport::ScopedKeyBundleManager useAfterLoad(&afterLoad);
        Recorded<User> loaded("u4", &db);
        QVERIFY(loaded.load());
        QVERIFY(afterLoad.checkPublicKeyBundle("u4"));
        // Whether kept in memory (no store) or read back from the store, the bundle is the
        // one last set, and a changed one reaches the key store.
        QCOMPARE(u.keyBundle(), protobuf::base64ByteArrayFrom(&b));
        QCOMPARE(loaded.keyBundle(), protobuf::base64ByteArrayFrom(&b));
        // A second set of keys for the same user name, so the next hand-over is a change of keys
        // and not a new user.
        const TestSupport::E2EKeyBundle next = TestSupport::E2EKeyBundle::generate("u4");
        wire::E2EKeysPublicBundle c;
        c.mutable_identitykey()->set_publickey(next.identity.second.toStdString());
        c.mutable_signedkey()->set_publickey(next.sign.second.toStdString());
        for (const SMKeyPair &p : next.onetime)
            c.add_onetimeprekeys()->set_publickey(p.second.toStdString());
        KeyBundleManager afterChange;
        TestSupport::ScopedKeyBundleManager useAfterChange(&afterChange);
        loaded.setKeyBundle(protobuf::base64ByteArrayFrom(&c));
        QVERIFY(afterChange.checkPublicKeyBundle("u4"));
        QCOMPARE(loaded.keyBundle(), protobuf::base64ByteArrayFrom(&c));
        // The store holds the base64 text as it was given, not the decoded bundle.
        QCOMPARE(db.value("user:u4:keyBundle").toByteArray(), protobuf::base64ByteArrayFrom(&c));
        Recorded<User> copy("u4", &db);
        QVERIFY(copy.load());
        QCOMPARE(copy.keyBundle(), protobuf::base64ByteArrayFrom(&c));
        // An empty bundle replaces the one held in memory instead of being ignored.
        u.setKeyBundle(QByteArray());
        QVERIFY(u.keyBundle().isEmpty());
    }

    // A stored user's bundle is left unread when the user loads (a cold start loads thousands
    // of contacts): its keys still reach the key store through the stored bundle, the bundle
    // reads back as stored, the same bundle arriving again is told apart as unchanged (not
    // written, not handed over again), and a changed one is stored and handed over, with the
    // changed identity logged. A stored empty bundle loads as empty.
    void storedBundleReadWhenNeeded() {
        TestSupport::TempWorkingDir dir;
        // These are plain User objects, which write to Local::DB, so the database has to be open
        // before the first setter runs.
        QVERIFY(Local::DB::initDB(QStringLiteral("u9@x"), QByteArray(32, '\x5a')));
        const auto bundleOf = [](const TestSupport::E2EKeyBundle &keys) {
            wire::E2EKeysPublicBundle b;
            b.mutable_identitykey()->set_publickey(keys.identity.second.toStdString());
            b.mutable_signedkey()->set_publickey(keys.sign.second.toStdString());
            for (const SMKeyPair &p : keys.onetime)
                b.add_onetimeprekeys()->set_publickey(p.second.toStdString());
            return protobuf::base64ByteArrayFrom(&b);
        };
        const QByteArray first = bundleOf(TestSupport::E2EKeyBundle::generate("u5"));
        const QByteArray second = bundleOf(TestSupport::E2EKeyBundle::generate("u5"));
        {
            // Both users are gone before the load, so the values below come from the database and
            // not from a living object.
            User stored("u5");
            stored.setNickname("Five");
            stored.setKeyBundle(first);
            User empty("u6");
            empty.setNickname("Six");
            empty.setKeyBundle(QByteArray());
        }
        KeyBundleManager afterLoad;
        TestSupport::ScopedKeyBundleManager useAfterLoad(&afterLoad);
        User loaded("u5");
        QVERIFY(loaded.load());
        QCOMPARE(loaded.nickname(), QString("Five"));
        // Asked before keyBundle() is called, so the keys must have reached the manager without
        // anyone reading the bundle through the user.
        QVERIFY(afterLoad.checkPublicKeyBundle("u5"));
        QCOMPARE(loaded.keyBundle(), first);
        {
            // This manager is in place for this block only and starts without keys, so a repeated
            // hand-over of the unchanged bundle would show up in it.
            KeyBundleManager fresh;
            TestSupport::ScopedKeyBundleManager useFresh(&fresh);
            loaded.setKeyBundle(first);
            QVERIFY(!fresh.checkPublicKeyBundle("u5"));
        }
        KeyBundleManager afterChange;
        TestSupport::ScopedKeyBundleManager useAfterChange(&afterChange);
        TestSupport::LogCapture log;
        loaded.setKeyBundle(second);
        // Noticing the change needs the old identity, which here comes from the stored bundle and
        // not from a setter called on this object.
        QVERIFY(log.contains("identity key of user u5 changed"));
        QVERIFY(afterChange.checkPublicKeyBundle("u5"));
        QCOMPARE(Local::DB::valueForKey("user:u5:keyBundle").toByteArray(), second);
        User again("u5");
        QVERIFY(again.load());
        QCOMPARE(again.keyBundle(), second);
        User empty("u6");
        QVERIFY(empty.load());
        QVERIFY(empty.keyBundle().isEmpty());
        // Closes the database while the temporary directory still exists; that goes away at the
        // end of the function.
        Local::DB::closeDB();
    }

    // The key check of a stored bundle answers as reading the bundle back does: when the
    // user stored it from the bundle at hand (its text, or a profile record's parsed
    // bundle), and after a load, which leaves it unread. A changed bundle changes the answer.
    void storedBundleCheckedAsRead_data() {
        // Builds the serialized bundle with a chosen count of one-time keys. An emptyAt of -1
        // matches no index, so no key is empty. The partial serializer skips the check for
        // required fields, which lets the row without an identity key be built.
        const auto bytesOf = [](int onetime, int emptyAt = -1, bool identity = true) {
            wire::E2EKeysPublicBundle b;
            if (identity) b.mutable_identitykey()->set_publickey(std::string(64, 'i'));
            b.mutable_signedkey()->set_publickey(std::string(64, 's'));
            for (int i = 0; i < onetime; ++i)
                b.add_onetimeprekeys()->set_publickey(i == emptyAt ? std::string()
                                                                   : std::string(64, 'o'));
            const std::string out = b.SerializePartialAsString();
            return QByteArray(out.data(), int(out.size()));
        };
        QByteArray corrupt = bytesOf(100);
        // The one-time keys are all of one length, so the size of a bundle with 40 of them is the
        // offset where the next entry begins. 0xFF ends in the bits 111, which is wire type 7, and
        // the 40 keys before it are too few for a complete bundle.
        corrupt[bytesOf(40).size()] = char(0xFF); // a field of wire type 7: the parse stops
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        QTest::newRow("complete") << bytesOf(100) << true;
        // The bounds of the check: 100 one-time keys pass, 99 do not, and one empty key among 100
        // is enough to fail, just like a missing identity key.
        QTest::newRow("99 one-time keys") << bytesOf(99) << false;
        QTest::newRow("one-time key 57 empty") << bytesOf(100, 57) << false;
        QTest::newRow("no identity key") << bytesOf(100, -1, false) << false;
        QTest::newRow("corrupt") << corrupt << false;
        // An entry takes at least 68 bytes, 64 of key plus two tags and two lengths, so 3000 bytes
        // hold no more than 44 whole entries.
        QTest::newRow("cut off") << bytesOf(100).left(3000) << false;
    }
    void storedBundleCheckedAsRead() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        TestSupport::TempWorkingDir dir;
        QVERIFY(Local::DB::initDB(QStringLiteral("u9@x"), QByteArray(32, '\x5a')));
        // Encodes the raw bytes directly. Going through a message object would drop the damage
        // that the corrupt and cut-off rows are about.
        const QByteArray text = bytes.toBase64();
        // Holds whatever could be parsed. The result of the parse is dropped, because the damaged
        // rows are expected to fail there.
        wire::E2EKeysPublicBundle parsed;
        (void)parsed.ParsePartialFromArray(bytes.constData(), bytes.size());
        wire::UserPublicSyncResponse record;
        record.set_username("u8");
        *record.mutable_publickeybundle() = parsed;
        {
            KeyBundleManager written;
            TestSupport::ScopedKeyBundleManager useWritten(&written);
            // The same bundle arrives on two ways, as text for u7 and as a parsed message inside a
            // profile record for u8, and both must get the same answer.
            User fromText("u7");
            fromText.setNickname("Seven");
            fromText.setKeyBundle(text);
            QCOMPARE(written.checkPublicKeyBundle("u7"), complete);
            User fromRecord("u8");
            fromRecord.setNickname("Eight");
            QVERIFY(fromRecord.parse(&record));
            QCOMPARE(written.checkPublicKeyBundle("u8"), complete);

            // Another bundle, complete where this one is not and the other way round.
            KeyBundleManager changed;
            TestSupport::ScopedKeyBundleManager useChanged(&changed);
            wire::E2EKeysPublicBundle other;
            other.mutable_identitykey()->set_publickey(std::string(64, 'I'));
            other.mutable_signedkey()->set_publickey(std::string(64, 'S'));
            // Turns the answer round: 3 keys where the row's bundle is complete, 100 where it is
            // not. An answer left over from the bundle before would therefore be caught.
            for (int i = 0; i < (complete ? 3 : 100); ++i)
                other.add_onetimeprekeys()->set_publickey(std::string(64, 'O'));
            fromText.setKeyBundle(protobuf::base64ByteArrayFrom(&other));
            QCOMPARE(changed.checkPublicKeyBundle("u7"), !complete);
            // Puts the row's bundle back into the store. Without it the load below would find the
            // other bundle under u7 and give the opposite answer.
            fromText.setKeyBundle(text);
        }
        KeyBundleManager afterLoad;
        // A manager without keys, installed after the writers are gone, so both answers below rest
        // on what the two loads hand over.
        TestSupport::ScopedKeyBundleManager useAfterLoad(&afterLoad);
        User loaded("u7"), loadedRecord("u8");
        QVERIFY(loaded.load());
        QVERIFY(loadedRecord.load());
        QCOMPARE(afterLoad.checkPublicKeyBundle("u7"), complete);
        QCOMPARE(afterLoad.checkPublicKeyBundle("u8"), complete);
        Local::DB::closeDB();
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop that processEvents()
// needs without any window system. The moc output is included after it because the class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestUser)
#include "tst_user.moc"
