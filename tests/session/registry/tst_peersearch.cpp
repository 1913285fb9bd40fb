/*
 * Runs the peer search, the ordering of users by number and the byte-level pinyin converter
 * against a database opened in a temporary working directory. Most search tests follow one path:
 * short-lived User, Group, Channel or Bot objects store their properties and go out of scope, the
 * peer names are put into the lists of Peers, and a filter call is compared with the expected
 * names, fields and match positions. The database, the own account name and the department
 * directory are shared state, so they are set up and torn down around each test and each data row.
 * The converter tests at the end work on plain byte buffers and need no stored peers.
 */
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "session/registry/Utf8Pinyin.h"
#include "storage/localdb.h"

#include "support/TempWorkingDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

#include <cstring>

using namespace Xmpp;

namespace {

const QByteArray kKey(32, 'k');

// "label=value[start,end]" of every matched field of every result, in order.
QStringList describe(const QList<QSharedPointer<FilterPeerResult>> &results) {
    QStringList out;
    for (const auto &r : results) {
        QStringList fields;
        // A match on "d cr" in the value "Road crew" under label "L" prints as "L=Road crew[3,7]",
        // so one string comparison covers label, value and both positions.
        for (const auto &f : r->fields)
            fields << QStringLiteral("%1=%2[%3,%4]")
                          .arg(f->label, f->value)
                          .arg(f->matchStart)
                          .arg(f->matchEnd);
        out << r->name + ": " + fields.join(QStringLiteral("; "));
    }
    return out;
}

// Expected labels come from the same language keys as the results, so the tests do not depend on
// the wording of a translation.
QString text(LangKey key) { return lang(key); }

} // namespace

class PeerSearchTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and before each row of a data-driven one, so
    // no row sees peers stored by another. The order matters: the working directory comes first,
    // then the database, and Peers is created once both the database and the own account are set.
    void init() {
        _dir.reset(new TestSupport::TempWorkingDir());
        QVERIFY(Local::DB::initDB(QStringLiteral("u1@example.org"), kKey));
        setSelf(QStringLiteral("u1"));
        _peers.reset(new Peers());
    }
    // Undoes init() in reverse: Peers is destroyed while the database is still open, and the
    // database is closed before its directory object goes. The department directory is a shared
    // instance that outlives a test, so it has to be emptied explicitly or its entries would reach
    // later tests.
    void cleanup() {
        _peers.reset();
        DepartmentManager::shareInstance()->reset();
        Local::DB::closeDB();
        setSelf(QString());
        _dir.reset();
    }

    // The end position is exclusive: "an" in "Zhangan" starts at 2 and ends at 4. A hit found only
    // through the pinyin key has no position in the visible value and is reported as 0,0, which is
    // still a match; -1 marks the rows that expect none.
    void matchField_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("valueKey");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("start"); // -1: no match
        QTest::addColumn<int>("end");
        QTest::newRow("middle of the value") << "an"
                                             << "Zhangan"
                                             << ""
                                             << "L" << 2 << 4;
        QTest::newRow("start") << "Zh"
                               << "Zhangan"
                               << ""
                               << "L" << 0 << 2;
        QTest::newRow("pinyin key only") << "zhang" << QString::fromUtf8("张三") << "zhangsan"
                                         << "L" << 0 << 0;
        // The raw value does not contain "road crew" because of its capital R, and the stored key
        // "roadcrew" has no blank. The row therefore passes only if the blank is ignored when the
        // typed text is compared with the pinyin key.
        QTest::newRow("words of a name in its pinyin key") << "road crew"
                                                           << "Road crew"
                                                           << "roadcrew"
                                                           << "L" << 0 << 0;
        // Here the raw value does contain the text, blank included, so real positions win over
        // 0,0: "d" is at index 3 and the match of four characters ends at 7.
        QTest::newRow("words of a name, raw") << "d cr"
                                              << "Road crew"
                                              << "roadcrew"
                                              << "L" << 3 << 7;
        // The search text is not lowered on the way: "AN" misses "zhangan" both as value and as
        // key.
        QTest::newRow("upper-case key, lower-case value") << "AN"
                                                          << "zhangan"
                                                          << "zhangan"
                                                          << "L" << -1 << -1;
        // The pinyin key alone would match here, yet a field with nothing to show must not produce
        // a hit.
        QTest::newRow("empty value never matches") << "zhang"
                                                   << ""
                                                   << "zhang"
                                                   << "L" << -1 << -1;
        QTest::newRow("empty label") << "an"
                                     << "an"
                                     << ""
                                     << "" << -1 << -1;
        // Every string contains the empty string, so a plain substring test would report a hit
        // here; an empty key has to be refused separately.
        QTest::newRow("empty key") << ""
                                   << "an"
                                   << "an"
                                   << "L" << -1 << -1;
        QTest::newRow("absent") << "xy"
                                << "abc"
                                << "abc"
                                << "L" << -1 << -1;
    }
    void matchField() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, valueKey);
        QFETCH(QString, label);
        QFETCH(int, start);
        QFETCH(int, end);
        QList<QSharedPointer<PeerFilterFieldInfo>> hits;
        // The return value and the list must agree: true goes with exactly one appended entry,
        // false with an untouched list.
        QCOMPARE(matchFiledKey(&hits, key, value, valueKey, label), start >= 0);
        QCOMPARE(hits.size(), start >= 0 ? 1 : 0);
        if (start >= 0) {
            QCOMPARE(hits.at(0)->matchStart, start);
            QCOMPARE(hits.at(0)->matchEnd, end);
            QCOMPARE(hits.at(0)->value, value);
        }
        // Without a list to append to the answer is false, even for the rows that match when a
        // list is given.
        QVERIFY(!matchFiledKey(nullptr, key, value, valueKey, label));
    }

    void userFields() {
        {
            // One key reaches this user in two ways: the nickname matches through its pinyin,
            // giving [0,0], and the remark matches as typed, giving [0,5]. Both fields belong to a
            // single result.
            User u("u2");
            u.setNickname(QString::fromUtf8("张三"));
            u.setRemark(QStringLiteral("zhang's notes"));
        }
        {
            User u("u3");
            u.setNickname(QStringLiteral("Phone off"));
            u.setShowPhone(Peer::Off);
        }
        {
            User u("u456");
            u.setNickname(QStringLiteral("Phone on"));
            u.setShowPhone(Peer::On);
        }
        // "u2" is listed twice and must still be reported once; "u404" has nothing stored and must
        // simply be left out.
        _peers->setContacts({"u2", "u3", "u456", "u2", "u404"}, false);
        const QString nick = text(lng_profile_nickname);
        const QString remark = text(lng_profile_signature_section);
        QCOMPARE(describe(_peers->filterUserByKey(QStringLiteral("zhang"))),
                 QStringList{QStringLiteral("u2: %1=%2[0,0]; %3=zhang's notes[0,5]")
                                 .arg(nick, QString::fromUtf8("张三"), remark)});
        // Digits of the name match as the phone only with show-phone on.
        QCOMPARE(describe(_peers->filterUserByKey(QStringLiteral("45"))),
                 QStringList{"u456: " + text(lng_profile_phoneNumber) + "=u456[1,3]"});
        // The only "3" among these contacts is in the name "u3", whose phone is hidden, so nothing
        // may be found.
        QVERIFY(_peers->filterUserByKey(QStringLiteral("3")).isEmpty());
    }

    // The search keeps its resolved lists between searches: each change between two searches
    // must show in the second one, and objects freed meanwhile must not be read.
    void searchFollowsChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("found");
        // Results keep the order of the contact list, with groups after users. "u404" is a listed
        // contact from the start but has no matching nickname until the "stored" row gives it one.
        QTest::newRow("none") << "none" << QStringList{"u2", "u3", "u2_1"};
        QTest::newRow("contact stored later")
            << "stored" << QStringList{"u2", "u3", "u404", "u2_1"};
        QTest::newRow("contact removed") << "uncontact" << QStringList{"u2", "u2_1"};
        // Only the user drops out; the group "u2_1" still matches through its own nickname "Lee
        // team".
        QTest::newRow("renamed") << "rename" << QStringList{"u3", "u2_1"};
        QTest::newRow("contacts replaced") << "contacts" << QStringList{"u3"};
        QTest::newRow("everything freed") << "clear" << QStringList{};
    }
    void searchFollowsChanges() {
        QFETCH(QString, change);
        QFETCH(QStringList, found);
        for (const char *name : {"u2", "u3"}) {
            User u(QString::fromLatin1(name));
            u.setNickname(QStringLiteral("Lee ") + QString::fromLatin1(name));
        }
        {
            Group g("u2_1");
            g.setNickname(QStringLiteral("Lee team"));
            g.setOwner(QStringLiteral("u2"));
            g.setMembers({"u1", "u2"});
        }
        _peers->setContacts({"u2", "u3", "u404"}, false);
        _peers->setJoinedGroups({"u2_1"}, false);
        // Each call runs a new search and keeps just the names, so the same lambda serves before
        // and after the change.
        const auto names = [&] {
            QStringList out;
            for (const auto &r : _peers->filterPeerByKey(QStringLiteral("Lee"))) out << r->name;
            return out;
        };
        // This first search is part of the setup as well as a check: it fills the lists that the
        // change below must make out of date. Without it the second search would start fresh and
        // prove nothing.
        QCOMPARE(names(), (QStringList{"u2", "u3", "u2_1"}));
        // The nickname is written through a separate User object, not through Peers, so a contact
        // that could not be resolved in the first search has to be looked up again in the second.
        if (change == "stored") {
            User u("u404");
            u.setNickname(QStringLiteral("Lee late"));
        } else if (change == "uncontact") {
            _peers->removeContact("u3", false);
        } else if (change == "rename") {
            // In contrast to the "stored" case, this changes the object handed out by Peers
            // itself.
            _peers->user("u2")->setNickname(QStringLiteral("Two"));
        } else if (change == "contacts") {
            // The repeated "u3" must again give one result, and emptying the groups removes "u2_1"
            // from the second search.
            _peers->setContacts({"u3", "u3"}, false);
            _peers->setJoinedGroups({}, false);
        } else if (change == "clear") {
            _peers->clear();
        }
        QCOMPARE(names(), found);
    }

    // A department known only by id is filled in from the directory during the search.
    void departmentFilledIn() {
        // The directory has to know id 42 before the search runs, because the user below stores
        // just the id and no department name.
        DepartmentManager::shareInstance()->parseDepartmentFromJsonString(
            R"([{"department_id":42,"parent_department_id":0,"name":"Research"}])");
        {
            User u("u2");
            u.setNickname(QStringLiteral("Two"));
            u.setDepartmentID(42);
        }
        _peers->setContacts({"u2"}, false);
        // "Research" contains "search" from index 2 up to its end at 8.
        QCOMPARE(describe(_peers->filterUserByKey(QStringLiteral("search"))),
                 QStringList{"u2: " + text(lng_profile_department) + "=Research[2,8]"});
        // The search also writes: the name it looked up is now stored with the user.
        QCOMPARE(Local::DB::valueForKey("user:u2:department").toString(),
                 QStringLiteral("Research"));
    }

    void groupsChannelsNotBots() {
        {
            // The owner is not a contact, so the search can reach this nickname only by way of the
            // group.
            User owner("u7");
            owner.setNickname(QStringLiteral("Owner Lee"));
        }
        {
            Group g("u7_1");
            g.setNickname(QStringLiteral("Team"));
            g.setOwner(QStringLiteral("u7"));
            g.setMembers({"u1", "u7"});
        }
        {
            Channel c("news");
            c.setNickname(QStringLiteral("Lee daily"));
        }
        {
            Bot b("bot_lee");
            b.setNickname(QStringLiteral("Lee bot"));
        }
        _peers->setJoinedGroups({"u7_1"}, false);
        _peers->setSubscribedChannels({"news"}, false);
        _peers->setSubscribedBots({"bot_lee"}, false);
        // The group's own name "Team" does not contain "Lee"; it is found through its owner, and
        // the hit carries the user nickname label with "Lee" at 6 to 9 of "Owner Lee". The bot's
        // nickname would match too, but subscribed bots are not part of this search.
        QCOMPARE(describe(_peers->filterPeerByKey(QStringLiteral("Lee"))),
                 (QStringList{"u7_1: " + text(lng_profile_nickname) + "=Owner Lee[6,9]",
                              "news: " + text(lng_channel_nickname) + "=Lee daily[0,3]"}));
        QVERIFY(_peers->filterPeerByKey(QString()).isEmpty());
    }

    // Stored lists may name one peer under two kinds: the whole search reports the name once,
    // with the first kind's record, however many results each kind gives.
    void repeatedNameAcrossKinds_data() {
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QStringList>("found");
        // "u9_1" is taken from the contacts, so the group list contributes only "u8_1". The later
        // rows vary which kind has more results, so that comparing a wrong number of entries would
        // show.
        QTest::newRow("fewer user results") << QStringList{"u9_1"} << QStringList{"u9_1", "u8_1"}
                                            << QStringList{} << QStringList{"u9_1", "u8_1"};
        QTest::newRow("fewer group results")
            << QStringList{"u2", "u9_1", "u3"} << QStringList{"u9_1"} << QStringList{}
            << QStringList{"u2", "u9_1", "u3"};
        QTest::newRow("channel repeats a group")
            << QStringList{} << QStringList{"u8_1", "u9_1"} << QStringList{"u9_1", "news"}
            << QStringList{"u8_1", "u9_1", "news"};
        QTest::newRow("no repeats") << QStringList{"u2"} << QStringList{"u8_1"}
                                    << QStringList{"news"} << QStringList{"u2", "u8_1", "news"};
    }
    void repeatedNameAcrossKinds() {
        QFETCH(QStringList, contacts);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, channels);
        QFETCH(QStringList, found);
        // "u9_1" is stored as a user, a group and a channel, each with a different nickname. The
        // matched value therefore tells which kind's record was reported.
        for (const char *name : {"u2", "u3", "u9_1"}) {
            User u(QString::fromLatin1(name));
            u.setNickname(QStringLiteral("Lee user"));
        }
        for (const char *name : {"u8_1", "u9_1"}) {
            Group g(QString::fromLatin1(name));
            g.setNickname(QStringLiteral("Lee group"));
        }
        for (const char *name : {"u9_1", "news"}) {
            Channel c(QString::fromLatin1(name));
            c.setNickname(QStringLiteral("Lee channel"));
        }
        _peers->setContacts(contacts, false);
        _peers->setJoinedGroups(groups, false);
        _peers->setSubscribedChannels(channels, false);
        QStringList names, values;
        for (const auto &r : _peers->filterPeerByKey(QStringLiteral("Lee"))) {
            names << r->name;
            values << r->fields.value(0)->value;
        }
        QCOMPARE(names, found);
        // In the row without repeats the index is -1 and the value check is skipped. No row has
        // "u9_1" as a channel alone, so the channel nickname is never the expected one.
        const int repeated = int(names.indexOf(QStringLiteral("u9_1")));
        if (repeated >= 0)
            QCOMPARE(values.at(repeated), contacts.contains(QStringLiteral("u9_1"))
                                              ? QStringLiteral("Lee user")
                                              : QStringLiteral("Lee group"));
    }

    // c (number 2), a (none), b (number 1), d (none, the same key as a) -> b, c, a, d.
    void sortByDepartmentNumber() {
        // The User object ends with each call, so the sort has to work from names and stored
        // values.
        const auto store = [](const char *name, const char *nick, float number) {
            User u(name);
            u.setNickname(QString::fromLatin1(nick));
            u.setSortNumber(number);
        };
        store("u3", "c", 2);
        store("u1", "a", 0);
        store("u2", "b", 1);
        store("u4", "A", 0);
        store("u5", "0", 0);
        // Number 0 counts as none and goes behind 1 and 2. "a" and "A" compare equal, so u1 and u4
        // come out in the order they went in, and the unknown "u404" is dropped.
        QCOMPARE(_peers->sortUsersByNameList({"u3", "u1", "u2", "u4", "u404"}),
                 (QStringList{"u2", "u3", "u1", "u4"}));
        // Neither user has a number, so the nicknames decide: "0" sorts before "a", which reverses
        // the input.
        QCOMPARE(_peers->sortUsersByNameList({"u1", "u5"}), (QStringList{"u5", "u1"}));
    }

    void bytePinyin_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("firstLetter");
        QTest::addColumn<int>("polyphone");
        QTest::addColumn<int>("blank");
        QTest::addColumn<int>("fullWidth");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("ascii") << QByteArray("ab1") << 0 << 1 << 0 << 0 << QByteArray("ab1");
        // These three bytes form one character. With the polyphone flag its readings are joined by
        // "|", without it only the first is written, and the first-letter flag shortens each
        // reading to one letter.
        QTest::newRow("readings") << QByteArray("\xe9\x87\x8d") << 0 << 1 << 0 << 0
                                  << QByteArray("zhong|chong|tong");
        QTest::newRow("first only")
            << QByteArray("\xe9\x87\x8d") << 0 << 0 << 0 << 0 << QByteArray("zhong");
        QTest::newRow("first letters")
            << QByteArray("\xe9\x87\x8d") << 1 << 1 << 0 << 0 << QByteArray("z|c|t");
        // The blank flag puts a space on both sides of a reading, but none around the ASCII
        // letter.
        QTest::newRow("blanks") << QByteArray("a\xe4\xb8\xad") << 0 << 0 << 1 << 0
                                << QByteArray("a zhong ");
        // With the full-width flag the wide letter becomes plain "A" and the wide space a plain
        // one; the next row shows that the bytes pass through unchanged without it.
        QTest::newRow("full width")
            << QByteArray("\xef\xbc\xa1\xe3\x80\x80") << 0 << 0 << 0 << 1 << QByteArray("A ");
        QTest::newRow("full width kept")
            << QByteArray("\xef\xbc\xa1") << 0 << 0 << 0 << 0 << QByteArray("\xef\xbc\xa1");
        QTest::newRow("two-byte copied")
            << QByteArray("\xc3\xa9x") << 0 << 0 << 0 << 0 << QByteArray("\xc3\xa9x");
        // The last character lacks its third byte, so the output stops after "a" and no partial
        // bytes are copied.
        QTest::newRow("cut sequence ends")
            << QByteArray("a\xe4\xb8") << 0 << 0 << 0 << 0 << QByteArray("a");
    }
    void bytePinyin() {
        QFETCH(QByteArray, input);
        QFETCH(int, firstLetter);
        QFETCH(int, polyphone);
        QFETCH(int, blank);
        QFETCH(int, fullWidth);
        QFETCH(QByteArray, output);
        char out[64];
        char overflow[16];
        std::memset(overflow, 0, sizeof(overflow));
        const int written =
            utf8_to_pinyin(input.constData(), out, int(sizeof(out)), firstLetter, polyphone, blank,
                           fullWidth, overflow, int(sizeof(overflow)));
        // Building the byte array from a bare char pointer reads up to the terminator, so this
        // also relies on the converter having written one. The returned length leaves the
        // terminator out: "zhong|chong|tong" gives 16.
        QCOMPARE(QByteArray(out), output);
        QCOMPARE(written, output.size());
    }

    // The output length is a hard limit: a guard after the buffer stays untouched, the text
    // is cut and terminated, and the shortage is reported.
    void bytePinyinBounded() {
        // Eight bytes are offered to the converter and four more serve as the guard.
        char buffer[8 + 4];
        std::memset(buffer, 'G', sizeof(buffer));
        // The terminator counts toward the limit: 8 bytes hold the seven characters "zhong|c" and
        // the final zero, and -1 reports that the rest did not fit.
        QCOMPARE(utf8_to_pinyin("\xe9\x87\x8d\xe9\x87\x8d", buffer, 8, 0, 1, 0, 0), -1);
        QCOMPARE(QByteArray(buffer), QByteArray("zhong|c"));
        QCOMPARE(QByteArray(buffer + 8, 4), QByteArray("GGGG"));
        char overflow[3 + 2];
        std::memset(overflow, 'G', sizeof(overflow));
        char out[16];
        // A lone 0x80 cannot start a character, so conversion ends after "a" and returns 1. The
        // unread input, beginning with that byte, goes to the overflow buffer, which has its own
        // limit of 3 and its own guard.
        QCOMPARE(utf8_to_pinyin("a\x80xyz", out, 16, 0, 0, 0, 0, overflow, 3), 1);
        QCOMPARE(QByteArray(out), QByteArray("a"));
        QCOMPARE(QByteArray(overflow, 1), QByteArray("\x80"));
        QCOMPARE(QByteArray(overflow + 3, 2), QByteArray("GG"));
        // Null input and an output length of zero are both refused with -1; a length of zero
        // leaves no room even for the terminator.
        QCOMPARE(utf8_to_pinyin(nullptr, out, 16, 0, 0, 0, 0), -1);
        QCOMPARE(utf8_to_pinyin("a", out, 0, 0, 0, 0, 0), -1);
    }

    void utf8Test_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("result");
        QTest::newRow("ascii") << QByteArray("hello") << 1;
        // The literal is split because a hex escape takes every hex digit that follows: "\x80abc"
        // in one piece would be read as a single oversized escape.
        QTest::newRow("continuation first") << QByteArray("\x80"
                                                          "abc")
                                            << 0;
        // 0xE4 announces a three-byte character, but 0x41 is not a continuation byte.
        QTest::newRow("bad continuation") << QByteArray("\xe4\x41\x41") << 0;
        QTest::newRow("0xFE") << QByteArray("a\xfe") << 0;
        // Nineteen digits are followed by a three-byte character, so a cut at 20 bytes leaves only
        // its lead byte. That must not make the text count as invalid.
        QTest::newRow("cut by 20 bytes") << QByteArray("0123456789012345678\xe4\xb8\xad") << 1;
    }
    void utf8Test() {
        QFETCH(QByteArray, text);
        QFETCH(int, result);
        QCOMPARE(is_utf8_string(text.constData()), result);
    }

private:
    // Members are destroyed in reverse order of declaration, so Peers would go before the
    // directory even without cleanup().
    QScopedPointer<TestSupport::TempWorkingDir> _dir;
    QScopedPointer<Peers> _peers;
};

// The test class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be
// included after it.
QTEST_GUILESS_MAIN(PeerSearchTest)
#include "tst_peersearch.moc"
