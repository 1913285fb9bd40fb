// The version-coded synchronisation: the stored version record (its bytes read back by
// Python's struct outside the program), the format marker and what it does to the stored
// versions, the requests (read back by protoc: unrequested sections absent), and the
// applying of replies written by protoc: a first login rebuilding the lists, the removal
// keyed on the stored version, every section of a single-section reply in the fixed
// order, missing versions, failures that change nothing and error codes applied.

#include "SyncTestSupport.h"

#include "protocol/wire/configSync.pb.h"
#include "session/peer/Channel.h"

#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;
using namespace SyncTest;

namespace {

const QString kVersionsKey = QStringLiteral("sync:version:") + ownJid();
const QString kMarkerKey = QStringLiteral("sync:db:version:") + ownJid();

// Seven big-endian versions, as the record holds them.
QByteArray record(std::initializer_list<quint64> versions) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (quint64 v : versions) stream << v;
    return bytes;
}

bool storeRecord(const QByteArray &bytes, const QVariant &marker) {
    bool ok = Local::DB::setValueForKey(kVersionsKey, bytes);
    if (marker.isValid()) ok = Local::DB::setValueForKey(kMarkerKey, marker) && ok;
    return ok;
}

QString versionsOf(ConfigVersions &r) {
    QStringList out;
    for (int item = 0; item < 7; ++item) out << QString::number(*r.slot(item));
    return out.join(' ');
}

bool reopen() {
    Local::DB::closeDB();
    return Local::DB::initDB(ownJid(), QByteArray(32, '\x5a'));
}

// A user stored under its name and held by the registry.
void storedUser(const QString &name) {
    User(name).setNickname(name.toUpper());
    (void)peerData()->user(name);
}

// A group with the own account among its members, joined.
void joinedGroup(const QString &name) {
    Group g(name);
    g.setAutoSave(false);
    g.setOwner(QLatin1String(TestSupport::kSessionSelf));
    g.setMembers({QLatin1String(TestSupport::kSessionSelf), QStringLiteral("u6")});
    peerData()->addGroup(&g, false);
}

void subscribedChannel(const QString &name) {
    Channel c(name);
    c.setNickname(name);
    peerData()->addChannel(&c, false);
    peerData()->addSubscribedChannel(name, false);
}

using Call = std::function<bool(XmppManager *)>;

const char kAllSections[] = R"(
result { return_code: 0 description: "" }
userPublicSyncResponse { username: "u100" versioncode: 11 nickname: "Me" }
userPrivateSyncResponse { username: "u100" versioncode: 12 }
orvoPondraSyncResponse { username: "pondra1" versioncode: 13 nickname: "Helper" }
friendsSyncResponse { versioncode: 14
  addFriends { username: "u6" versioncode: 1 nickname: "Six" }
  addFriends { username: "u7" versioncode: 1 nickname: "Seven" } }
mucRoomSyncResponse { versioncode: 15
  addMucRooms { mucroommname: "u100_2" versioncode: 1 subject: "Two" owner: "u100"
                memberinfolist { username: "u100" } memberinfolist { username: "u6" } } }
channelsSyncResponse { versioncode: 16
  addChannels { versioncode: 1 inner_id: "chB" name: "B" organization: "o" manager: "m"
                create_time: 1 update_time: 2 }
  addChannels { versioncode: 1 inner_id: "chC" name: "C" organization: "o" manager: "m"
                create_time: 1 update_time: 2 } }
globalParamsSyncResponse { versioncode: 18446744073709551614 auto_add_friend: true }
)";

// What the store holds of a user, property by property ("absent" for a key not there), the
// key bundle shown only as whether it is the given Base64 text.
QStringList storedImage(const QString &name, const QByteArray &bundleText) {
    QStringList image;
    const QMetaObject &meta = User::staticMetaObject;
    for (int i = 2; i < meta.propertyCount(); ++i) {
        const QString property = QLatin1String(meta.property(i).name());
        const QVariant v = Local::DB::valueForKey(QStringLiteral("user:%1:%2").arg(name, property));
        QString shown = QStringLiteral("absent");
        if (property == QLatin1String("keyBundle") && v.isValid())
            shown = QLatin1String(v.toByteArray() == bundleText ? "the bundle" : "another");
        else if (v.userType() == QMetaType::QStringList)
            shown = "list " + v.toStringList().join('|');
        else if (v.userType() == QMetaType::QString)
            shown = v.toString().isNull() ? QStringLiteral("null text") : "text " + v.toString();
        else if (v.isValid()) shown = QLatin1String(v.typeName()) + ' ' + v.toString();
        image << property + '=' + shown;
    }
    return image;
}

// A friend of a first sign-in, with a key bundle of its own: every profile field where
// `rich`, only a nickname otherwise.
wire::UserPublicSyncResponse friendEntry(int i, bool rich) {
    wire::UserPublicSyncResponse f;
    f.set_username(QStringLiteral("u%1").arg(5000 + i).toStdString());
    f.set_versioncode(1);
    f.set_nickname(QStringLiteral("Friend %1").arg(i).toStdString());
    wire::E2EKeysPublicBundle *bundle = f.mutable_publickeybundle();
    bundle->mutable_identitykey()->set_publickey(std::string(65, char('a' + i % 26)));
    bundle->mutable_signedkey()->set_publickey(std::string(65, char('b' + i % 20)));
    for (int k = 0; k < 3; ++k)
        bundle->add_onetimeprekeys()->set_publickey(std::string(65, char('c' + k + i % 10)));
    if (!rich) return f;
    f.set_sex(wire::Female);
    f.set_remark("remark");
    f.set_region("region");
    f.set_photo_thumb_url("thumb");
    f.set_photo_original_url("original");
    f.set_binding_id(" bind ");
    f.set_public_key("pk");
    f.set_app_plt(wire::Linux);
    f.set_app_ver("1.2");
    f.set_show_phone_switch(true);
    f.set_orvoid("orvo");
    f.set_passcode(true);
    f.set_screenshot_punish(false);
    f.set_departmentid(42);
    f.set_group("group");
    f.set_sortnumber(2.5f);
    f.set_duty("duty");
    f.set_label(R"(["x","y"])");
    return f;
}

QByteArray bundleText(const wire::UserPublicSyncResponse &f) {
    return QByteArray::fromStdString(f.publickeybundle().SerializeAsString()).toBase64();
}

} // namespace

Q_DECLARE_METATYPE(Call)

class TestVersionSync : public QObject {
    Q_OBJECT

private slots:
    // Saved and loaded again: the bytes are seven big-endian 64-bit values and the marker
    // 20218; loading zeroes the assistant and the global parameters, so the next request
    // asks for those two whole and sends the others as stored.
    void recordSurvivesSaveAndLoad() {
        Session s;
        ConfigVersions &r = userConfigVersion(ownJid());
        const quint64 big = 0x0102030405060708ULL;
        for (int item = 0; item < 7; ++item) *r.slot(item) = item + 1;
        r.publicVersion = big;
        QVERIFY(saveConfigVersion(ownJid()));
        Local::DB::closeDB();
        QCOMPARE(storedVersions(ownJid()), QStringLiteral("%1 2 3 4 5 6 7 20218").arg(big));
        QVERIFY(reopen());

        releaseConfigVersion(ownJid());
        ConfigVersions &loaded = userConfigVersion(ownJid());
        QCOMPARE(versionsOf(loaded), QStringLiteral("%1 2 0 4 5 6 0").arg(big));
        QCOMPARE(loaded.dbVersion, 20218);
        QVERIFY(!isLastDBOld(ownJid()));

        QVERIFY(s.m()->allSyncWithVersion());
        const SentStanza request = s.last("allinfosync");
        QCOMPARE(request.type, QStringLiteral("get"));
        QCOMPARE(request.xmlns, TestSupport::iqNamespace("allinfosync"));
        QCOMPARE(decode("AllSyncRequest", request),
                 QStringLiteral("my_public_sync { versioncode: %1 } my_private_sync { versioncode: "
                                "2 } orvo_pondra_sync { versioncode: 0 } friends_sync_request { "
                                "versioncode: 4 } mucrooms_sync_request { versioncode: 5 } "
                                "channels_sync { versioncode: 6 } global_params_sync { "
                                "versioncode: 0 }")
                     .arg(big));
    }

    // Versions without the current marker are not trusted: removed, every section whole.
    // A short record gives 0 for what it lacks.
    void storedRecordRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariant>("marker");
        QTest::addColumn<QString>("versions");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no marker")
            << record({1, 2, 3, 4, 5, 6, 7}) << QVariant() << "0 0 0 0 0 0 0" << false;
        QTest::newRow("older marker")
            << record({1, 2, 3, 4, 5, 6, 7}) << QVariant(20217) << "0 0 0 0 0 0 0" << false;
        QTest::newRow("short record") << record({9, 8}) + QByteArray("\0\0\0\1", 4)
                                      << QVariant(20218) << "9 8 0 0 0 0 0" << true;
        QTest::newRow("empty record") << QByteArray() << QVariant(20218) << "0 0 0 0 0 0 0" << true;
    }
    void storedRecordRead() {
        QFETCH(QByteArray, bytes);
        QFETCH(QVariant, marker);
        QFETCH(QString, versions);
        QFETCH(bool, kept);
        Session s;
        QVERIFY(storeRecord(bytes, marker));
        ConfigVersions &r = userConfigVersion(ownJid());
        QCOMPARE(versionsOf(r), versions);
        QCOMPARE(isLastDBOld(ownJid()), !kept);
        QCOMPARE(Local::DB::valueForKey(kVersionsKey).isValid(), kept);
    }

    // Each single section asks for its own slot only; all bits set stands for the stored
    // version; the group name plays no part.
    void singleSectionRequest_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("request");
        const quint64 stored = ~quint64(0);
        QTest::newRow("public, stored")
            << Call([=](XmppManager *m) { return m->syncPublicInfoWithVersion(stored); })
            << "my_public_sync { versioncode: 1 }";
        QTest::newRow("private, given")
            << Call([](XmppManager *m) { return m->syncPrivateInfoWithVersion(77); })
            << "my_private_sync { versioncode: 77 }";
        QTest::newRow("assistant, zeroed at load")
            << Call([=](XmppManager *m) { return m->syncPondraInfoWithVersion(stored); })
            << "orvo_pondra_sync { versioncode: 0 }";
        QTest::newRow("friends, stored")
            << Call([=](XmppManager *m) { return m->syncFriendInfoWithVersion(stored); })
            << "friends_sync_request { versioncode: 4 }";
        QTest::newRow("groups, a group named")
            << Call([=](XmppManager *m) { return m->syncGroupInfoWithVersion("u100_9", stored); })
            << "mucrooms_sync_request { versioncode: 5 }";
        QTest::newRow("groups, no group named")
            << Call([=](XmppManager *m) { return m->syncGroupInfoWithVersion(QString(), stored); })
            << "mucrooms_sync_request { versioncode: 5 }";
        QTest::newRow("channels, stored")
            << Call([=](XmppManager *m) { return m->syncChannelInfoWithVersion(stored); })
            << "channels_sync { versioncode: 6 }";
        QTest::newRow("global parameters, 0")
            << Call([](XmppManager *m) { return m->syncGlobalParamWithVersion(0); })
            << "global_params_sync { versioncode: 0 }";
    }
    void singleSectionRequest() {
        QFETCH(Call, call);
        QFETCH(QString, request);
        Session s;
        QVERIFY(storeRecord(record({1, 2, 3, 4, 5, 6, 7}), 20218));
        QVERIFY(call(s.m()));
        QCOMPARE(s.f.iqs().size(), 1);
        QCOMPARE(decode("AllSyncRequest", s.last("allinfosync")), request);
    }

    // The first login: every section whole; the lists emptied and rebuilt, so what the
    // server no longer lists goes (channels only by signal: the list was emptied); the
    // versions stored with the marker; the bots asked next. The record stays "old" until
    // logout releases it.
    void firstLoginRebuildsTheLists() {
        Session s;
        Journal journal(s.m());
        for (const char *name : {"u5", "u6"}) storedUser(name);
        peerData()->setContacts({"u5", "u6"}, false);
        joinedGroup("u100_1");
        joinedGroup("u100_2");
        subscribedChannel("chA");
        subscribedChannel("chB");

        QVERIFY(s.m()->allSyncWithVersion());
        const SentStanza request = s.last("allinfosync");
        QCOMPARE(decode("AllSyncRequest", request),
                 QStringLiteral("my_public_sync { versioncode: 0 } my_private_sync { versioncode: "
                                "0 } orvo_pondra_sync { versioncode: 0 } friends_sync_request { "
                                "versioncode: 0 } mucrooms_sync_request { versioncode: 0 } "
                                "channels_sync { versioncode: 0 } global_params_sync { "
                                "versioncode: 0 }"));
        QVERIFY(s.f.answerText(request, encode("AllSyncResponse", kAllSections)));

        QCOMPARE(peerData()->contacts(), (QStringList{"u6", "u7", "pondra1"}));
        QCOMPARE(peerData()->joinedGroups(), QStringList{"u100_2"});
        QCOMPARE(peerData()->subsribedChannels(), (QStringList{"chB", "chC"}));
        QCOMPARE(journal.starting("peer removed"),
                 (QStringList{"peer removed u5", "peer removed u100_1"}));
        QCOMPARE(journal.starting("channel unsubscribed"), QStringList{"channel unsubscribed chA"});
        QCOMPARE(journal.starting("allSyncFetched"), QStringList{"allSyncFetched"});
        QCOMPARE(s.count("allbotsinfosync"), 1);
        QCOMPARE(customerServer(), QStringLiteral("pondra1"));

        QVERIFY(isLastDBOld(ownJid()));
        Local::DB::closeDB();
        QCOMPARE(storedVersions(ownJid()),
                 QStringLiteral("11 12 13 14 15 16 18446744073709551614 20218"));
        QVERIFY(reopen());
        QVERIFY(isLastDBOld(ownJid()));
        s.m()->releaseSyncVersion();
        QVERIFY(!isLastDBOld(ownJid()));
    }

    // Only a stored version of 0 empties the list and removes what vanished; a request
    // that sends 0 while another version is stored removes nothing.
    void removalFollowsTheStoredVersion_data() {
        QTest::addColumn<quint64>("stored");
        QTest::addColumn<QStringList>("contacts");
        QTest::newRow("stored 9, sent 0") << quint64(9) << QStringList{"u5", "u7"};
        QTest::newRow("stored 0, sent 0") << quint64(0) << QStringList{"u7"};
    }
    void removalFollowsTheStoredVersion() {
        QFETCH(quint64, stored);
        QFETCH(QStringList, contacts);
        Session s;
        storedUser("u5");
        peerData()->setContacts({"u5"}, false);
        userConfigVersion(ownJid()).friendsVersion = stored;
        QVERIFY(s.m()->syncFriendInfoWithVersion(0));
        const SentStanza request = s.last("allinfosync");
        QCOMPARE(decode("AllSyncRequest", request),
                 QStringLiteral("friends_sync_request { versioncode: 0 }"));
        QVERIFY(s.f.answerText(request, encode("AllSyncResponse", R"(
            result { return_code: 0 description: "" }
            friendsSyncResponse { versioncode: 10 addFriends { username: "u7" versioncode: 1 } })")));
        QCOMPARE(peerData()->contacts(), contacts);
        QCOMPARE(userConfigVersion(ownJid()).friendsVersion, quint64(10));
    }

    // A reply to one section that carries all of them applies each, in the fixed order,
    // and stores every version; only a request of all sections goes on to the bots.
    void singleSectionReplyAppliesEverySection() {
        Session s;
        Journal journal(s.m());
        QSignalSpy contacts(s.m(), &XmppManager::contactsFetched);
        QSignalSpy groups(s.m(), &XmppManager::groupsFetched);
        QVERIFY(s.m()->syncPublicInfoWithVersion(~quint64(0)));
        QVERIFY(s.f.answerText(s.last("allinfosync"), encode("AllSyncResponse", R"(
            result { return_code: 0 description: "" }
            globalParamsSyncResponse { versioncode: 7 auto_add_friend: true }
            channelsSyncResponse { versioncode: 6
              addChannels { versioncode: 1 inner_id: "chC" name: "C" organization: "o"
                            manager: "m" create_time: 1 update_time: 2 } }
            orvoPondraSyncResponse { username: "pondra1" versioncode: 3 nickname: "Helper" }
            userPrivateSyncResponse { username: "u100" versioncode: 2 }
            userPublicSyncResponse { username: "u100" versioncode: 1 nickname: "Me" }
            mucRoomSyncResponse { versioncode: 5
              addMucRooms { mucroommname: "u100_3" versioncode: 1 subject: "Three"
                            owner: "u100" memberinfolist { username: "u100" } } }
            friendsSyncResponse { versioncode: 4 addFriends { username: "u7" versioncode: 1 } })")));
        QCOMPARE(journal.lines,
                 (QStringList{"user added u7", "user added u7", "group added u100_3",
                              "user added u100", "self updated", "user added pondra1",
                              "channel subscribed chC", "autoAddFriend 1"}));
        QCOMPARE(versionsOf(userConfigVersion(ownJid())), QStringLiteral("1 2 3 4 5 6 7"));
        QCOMPARE(s.count("allbotsinfosync"), 0);
        QVERIFY(Local::DB::valueForKey(kVersionsKey).isValid());
        // The friends and the groups sections were applied: told once each.
        QCOMPARE(contacts.size(), 1);
        QCOMPARE(groups.size(), 1);
    }

    // A section without its version stores 0: the next request asks for it whole.
    void missingVersionStoresZero() {
        Session s;
        QSignalSpy contacts(s.m(), &XmppManager::contactsFetched);
        userConfigVersion(ownJid()).channelsVersion = 6;
        QVERIFY(s.m()->syncChannelInfoWithVersion(~quint64(0)));
        wire::AllSyncResponse reply;
        reply.mutable_result()->set_return_code(0);
        reply.mutable_channelssyncresponse()->add_deletechannels("chA");
        QVERIFY(s.f.answerText(s.last("allinfosync"), partial(reply)));
        QCOMPARE(userConfigVersion(ownJid()).channelsVersion, quint64(0));
        QVERIFY(contacts.isEmpty()); // no friends section, nothing told of contacts
        QVERIFY(s.m()->syncChannelInfoWithVersion(~quint64(0)));
        QCOMPARE(decode("AllSyncRequest", s.last("allinfosync")),
                 QStringLiteral("channels_sync { versioncode: 0 }"));
    }

    // An error reply, a time-out or a reply without result: nothing applied or saved, no
    // allSyncFetched, so the bootstrap stops there.
    void failureChangesNothing_data() {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("line");
        QTest::newRow("error") << "error"
                               << "E   config sync fetched %1 failed(1)";
        QTest::newRow("time-out") << "timeout"
                                  << "E   config sync fetched %1 failed(2)";
        QTest::newRow("no result") << "noresult"
                                   << "I   config sync result. no result";
    }
    void failureChangesNothing() {
        QFETCH(QString, outcome);
        QFETCH(QString, line);
        Session s;
        Journal journal(s.m());
        storedUser("u5");
        peerData()->setContacts({"u5"}, false);
        TestSupport::LogCapture log;
        QVERIFY(s.m()->allSyncWithVersion());
        const SentStanza request = s.last("allinfosync");
        if (outcome == "error") {
            QVERIFY(s.f.answerError(request));
        } else if (outcome == "timeout") {
            s.f.tick(200);
        } else {
            wire::AllSyncResponse reply;
            reply.mutable_friendssyncresponse()->set_versioncode(3);
            QVERIFY(s.f.answerText(request, partial(reply)));
        }
        QVERIFY2(log.contains("] " + line.arg(request.id) + " ("), qPrintable(log.text()));
        QCOMPARE(peerData()->contacts(), QStringList{"u5"});
        QVERIFY(journal.lines.isEmpty());
        QCOMPARE(s.count("allbotsinfosync"), 0);
        QVERIFY(!Local::DB::valueForKey(kVersionsKey).isValid());
        QVERIFY(!Local::DB::valueForKey(kMarkerKey).isValid());
    }

    // A first sign-in's friends, more than the store takes in one write: listed in the
    // answer's order, each stored property by property as the answer gives it (what it
    // lacks is not written: it reads back at its initial value), its key bundle stored as
    // the bundle's Base64 text and serving the key store, and each new friend announced.
    void firstSignInStoresEveryFriend() {
        Session s;
        Journal journal(s.m());
        wire::AllSyncResponse reply;
        reply.mutable_result()->set_return_code(0);
        wire::FriendsSyncResponse *section = reply.mutable_friendssyncresponse();
        section->set_versioncode(9);
        constexpr int kFriends = 700;
        QStringList names;
        for (int i = 0; i < kFriends; ++i) {
            *section->add_addfriends() = friendEntry(i, i % 3 == 0);
            names << QString::fromStdString(section->addfriends(i).username());
        }
        *section->add_updatefriends() = friendEntry(kFriends, true);
        names << QString::fromStdString(section->updatefriends(0).username());
        QVERIFY(s.m()->syncFriendInfoWithVersion(0));
        QVERIFY(s.f.answerText(s.last("allinfosync"), partial(reply)));
        QCOMPARE(peerData()->contacts(), names);
        for (int i = 0; i <= kFriends; ++i) {
            const wire::UserPublicSyncResponse &f =
                i < kFriends ? section->addfriends(i) : section->updatefriends(0);
            QCOMPARE(Local::DB::valueForKey("user:" + names.at(i) + ":keyBundle").toByteArray(),
                     bundleText(f));
            QCOMPARE(peerData()->user(names.at(i))->nickname(),
                     QString::fromStdString(f.nickname()));
        }
        // The properties a friend's entry lacks are not stored.
        const auto image = [](const QString &nickname, const QStringList &given) {
            QStringList all{"nickname=text " + nickname};
            const QStringList defaults{"type=absent",
                                       "orvoId=absent",
                                       "alias=absent",
                                       "pushState=absent",
                                       "gender=absent",
                                       "remark=absent",
                                       "location=absent",
                                       "avatarThumb=absent",
                                       "avatarSrc=absent",
                                       "publicKey=absent",
                                       "bindingId=absent",
                                       "passcode=absent",
                                       "appVer=absent",
                                       "appPlt=absent",
                                       "showPhone=absent",
                                       "lastMessage=absent",
                                       "firstUnreadMessage=absent",
                                       "screenshotPunish=absent",
                                       "publicSwitch=absent",
                                       "department=absent",
                                       "departmentGroup=absent",
                                       "departmentID=absent",
                                       "sortNumber=absent",
                                       "firstSeqNo=absent",
                                       "keyBundle=the bundle",
                                       "duty=absent",
                                       "labels=absent"};
            for (const QString &line : defaults) {
                const QString property = line.section('=', 0, 0) + '=';
                QString shown = line;
                for (const QString &g : given)
                    if (g.startsWith(property)) shown = g;
                all << shown;
            }
            return all;
        };
        const QStringList rich{"orvoId=text orvo",
                               "gender=int 1",
                               "remark=text remark",
                               "location=text region",
                               "avatarThumb=text thumb",
                               "avatarSrc=text original",
                               "publicKey=text pk",
                               "bindingId=text bind",
                               "passcode=bool true",
                               "appVer=text 1.2",
                               "appPlt=int 5",
                               "showPhone=int 0",
                               "screenshotPunish=int 1",
                               "departmentGroup=text group",
                               "departmentID=qulonglong 42",
                               "sortNumber=float 2.5",
                               "duty=text duty",
                               "labels=list x|y"};
        QCOMPARE(storedImage(names.at(1), bundleText(section->addfriends(1))),
                 image("Friend 1", {}));
        QCOMPARE(storedImage(names.at(0), bundleText(section->addfriends(0))),
                 image("Friend 0", rich));
        QCOMPARE(storedImage(names.at(kFriends), bundleText(section->updatefriends(0))),
                 image("Friend 700", rich));
        QCOMPARE(journal.starting("user added").size(), 2 * kFriends + 1);
    }

    // A server error code in the result does not stop the reply: applied, saved, and the
    // bootstrap goes on; the code is logged.
    void errorCodeIsApplied() {
        Session s;
        Journal journal(s.m());
        TestSupport::LogCapture log;
        QVERIFY(s.m()->allSyncWithVersion());
        QVERIFY(s.f.answerText(s.last("allinfosync"), encode("AllSyncResponse", R"(
            result { return_code: 7 description: "busy" }
            friendsSyncResponse { versioncode: 4 addFriends { username: "u7" versioncode: 1 } })")));
        QCOMPARE(peerData()->contacts(), QStringList{"u7"});
        QVERIFY(journal.lines.contains("allSyncFetched"));
        QCOMPARE(userConfigVersion(ownJid()).friendsVersion, quint64(4));
        QCOMPARE(Local::DB::valueForKey(kMarkerKey).toInt(), 20218);
        QVERIFY(log.contains("config sync result. return code 7"));
    }
};

QTEST_GUILESS_MAIN(TestVersionSync)
#include "tst_versionsync.moc"
