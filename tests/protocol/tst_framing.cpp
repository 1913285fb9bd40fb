// Payload framing: Base64 that tolerates line breaks and stray characters, tolerant and
// strict parsing, truncated input, unknown enumeration numbers, and the log-safe text
// form of messages that carry keys.

#include "protocol/payloadConfigSync.h"
#include "protocol/protobufLayer.h"
#include "protocol/tessaly.pb.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"
#include "wireTestHelpers.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/stubs/logging.h>

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include <string>
#include <vector>

using namespace WireTest;

namespace {

// Captures what the protobuf library writes to its log while alive.
class ProtobufLogCapture {
public:
    // The captured lines are shared by all instances, so each new capture starts by emptying them.
    // Captures must not overlap: a second one would wipe the lines of the first. SetLogHandler()
    // returns the handler it replaces, which the destructor puts back.
    ProtobufLogCapture() {
        lines().clear();
        previous = google::protobuf::SetLogHandler(&ProtobufLogCapture::handler);
    }
    ~ProtobufLogCapture() { google::protobuf::SetLogHandler(previous); }
    // Static storage, because the library takes a plain function pointer and the handler has no
    // object to write to.
    static std::vector<std::string> &lines() {
        static std::vector<std::string> captured;
        return captured;
    }

private:
    static void handler(google::protobuf::LogLevel, const char *, int, const std::string &text) {
        lines().push_back(text);
    }
    google::protobuf::LogHandler *previous = nullptr;
};

// A room with scalar, nested and repeated fields and a non-ASCII subject, in which each é takes
// two UTF-8 bytes. It carries no key bundle; tests that need one add it.
wire::MucRoomInfo sampleRoom() {
    wire::MucRoomInfo room;
    room.set_mucroommname("u1_100");
    room.set_versioncode(9);
    room.set_subject(u8"Team \u00e9t\u00e9");
    room.set_owner("u1");
    auto *member = room.add_memberinfolist();
    member->set_username("u2");
    member->set_nickname("Bo");
    room.add_mucroommanagers("u3");
    return room;
}

} // namespace

class TestFraming : public QObject {
    Q_OBJECT

private slots:
    void decodeSkipsNoise_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        // 20 bytes are six groups of three plus two bytes, so the text has 28 characters, the last
        // of them padding.
        const QByteArray clean = QByteArray("any carnal pleasure.").toBase64(); // ends "="
        QTest::newRow("clean") << clean << QByteArray("any carnal pleasure.");
        QTest::newRow("line breaks") << QByteArray("YW55IGNh\ncm5hbCBw\r\nbGVhc3VyZS4=")
                                     << QByteArray("any carnal pleasure.");
        QTest::newRow("spaces and tabs") << QByteArray(" YW55 IGNh\tcm5hbCBwbGVhc3VyZS4= ")
                                         << QByteArray("any carnal pleasure.");
        // An "=" in the middle does not end the decoding, and the padding at the end may be
        // missing. The 27 characters left carry 162 bits, which give 20 bytes and 2 spare bits.
        QTest::newRow("stray =") << QByteArray("YW55=IGNhcm5hbC==BwbGVhc3VyZS4")
                                 << QByteArray("any carnal pleasure.");
        // The first four characters give "any". The fifth adds 6 bits, too few for a byte, and
        // they are dropped.
        QTest::newRow("leftover bits dropped") << QByteArray("YW55I") << QByteArray("any");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("no alphabet at all") << QByteArray("{}:,!?") << QByteArray();
        // URL-safe characters are not part of the alphabet and are skipped.
        QTest::newRow("url alphabet skipped") << QByteArray("-_-_QUJD") << QByteArray("ABC");
        // Bytes above 0x7F (a text read as Latin-1) are noise as well, in or between groups.
        QTest::newRow("high bytes skipped")
            << QByteArray("QU\xffJD\x80YW55\xc3\xa9") << QByteArray("ABCany");
    }
    void decodeSkipsNoise() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(protobuf::decodeBase64Payload(text), bytes);
    }

    // The same text fed in pieces, cut anywhere (inside a group, in the noise) and fed as
    // bytes or as UTF-16 characters, decodes to the same bytes.
    void decodeInPieces_data() { decodeSkipsNoise_data(); }
    void decodeInPieces() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        // Latin-1 maps each byte to exactly one character, so both decoders are cut at the same
        // positions.
        const QString chars = QString::fromLatin1(text);
        // The sizes run from one character at a time to more than the whole text in one call. An
        // empty text still gets one round, in which nothing is fed and take() has to return
        // nothing.
        for (int cut = 1; cut <= text.size() + 1; ++cut) {
            protobuf::Base64PayloadDecoder asBytes, asChars;
            for (int at = 0; at < text.size(); at += cut) {
                asBytes.feed(text.constData() + at, qMin(cut, text.size() - at));
                asChars.feed(chars.constData() + at, qMin(cut, chars.size() - at));
            }
            QCOMPARE(asBytes.take(), bytes);
            QCOMPARE(asChars.take(), bytes);
        }
        // A character beyond Latin-1 is noise, as its "?" would be.
        protobuf::Base64PayloadDecoder wide;
        // With the wide character skipped, "QUJD" remains, one full group that decodes to "ABC".
        // The noise sits inside the group, so the bits collected before it must be kept.
        const QString withWide = QStringLiteral("QU\u4e2dJD");
        wide.feed(withWide.constData(), withWide.size());
        QCOMPARE(wide.take(), QByteArray("ABC"));
    }

    // An answer read with its friends left in its bytes gives every section and every entry
    // that reading it whole gives, in order; so do damaged copies, up to the damage.
    void syncAnswerAsReadWhole() {
        // Builds one answer with entries in the added, updated and removed lists, then compares
        // the two ways of reading it for the intact bytes, for a doubled friends section, for no
        // bytes and for truncated copies.
        wire::AllSyncResponse sync;
        sync.mutable_result()->set_return_code(0);
        sync.mutable_userpublicsyncresponse()->set_username("u1");
        auto *friends = sync.mutable_friendssyncresponse();
        friends->set_versioncode(42);
        for (int i = 0; i < 5; ++i) {
            auto *added = friends->add_addfriends();
            added->set_username("a" + std::to_string(i));
            // Key sizes of 100 to 104 bytes give the five entries different lengths, so an entry
            // boundary misplaced by a fixed step would show up.
            added->mutable_publickeybundle()->mutable_identitykey()->set_publickey(
                std::string(100 + i, 'k'));
            friends->add_updatefriends()->set_username("c" + std::to_string(i));
        }
        friends->add_deletefriends("gone1");
        friends->add_deletefriends("gone2");
        *sync.mutable_mucroomsyncresponse()->add_addmucrooms() = sampleRoom();
        sync.mutable_globalparamssyncresponse()->set_auto_add_friend(true);

        // A second occurrence of the friends section merges into the first.
        wire::AllSyncResponse more;
        more.mutable_friendssyncresponse()->set_versioncode(43);
        more.mutable_friendssyncresponse()->add_addfriends()->set_username("late");
        // Joining two protobuf encodings is equivalent to merging the messages: the later
        // versioncode 43 replaces 42, and "late" follows "a4" in the added list. The expected
        // message is therefore built with MergeFrom().
        const QByteArray twice = bytesOf(sync) + bytesOf(more);
        wire::AllSyncResponse merged = sync;
        merged.MergeFrom(more);

        // Puts the friends back into the response to get a message that can be compared with a
        // full parse. The argument 2 selects the added entries and 3 the updated ones.
        const auto rebuilt = [](const protobuf::configSync::SyncAnswer &answer) {
            wire::AllSyncResponse whole = answer.response();
            // Returning early matters, since mutable_friendssyncresponse() would create an empty
            // section and the encodings would no longer match.
            if (!whole.has_friendssyncresponse()) return whole;
            auto *section = whole.mutable_friendssyncresponse();
            answer.forEachFriend(2, [section](const wire::UserPublicSyncResponse &entry) {
                *section->add_addfriends() = entry;
            });
            answer.forEachFriend(3, [section](const wire::UserPublicSyncResponse &entry) {
                *section->add_updatefriends() = entry;
            });
            for (const QString &name : answer.removedFriends())
                section->add_deletefriends(name.toStdString());
            return whole;
        };
        // Comparing encodings covers field values and the order of entries at once. The partial
        // form is used because the result here lacks its required description.
        QCOMPARE(
            rebuilt(protobuf::configSync::SyncAnswer(bytesOf(sync))).SerializePartialAsString(),
            sync.SerializePartialAsString());
        QCOMPARE(rebuilt(protobuf::configSync::SyncAnswer(twice)).SerializePartialAsString(),
                 merged.SerializePartialAsString());
        // No bytes at all must read as a response with nothing set.
        QVERIFY(!protobuf::configSync::SyncAnswer(QByteArray()).response().has_result());

        // Cut anywhere: no crash, and what lies before the cut is there.
        const QByteArray original = bytesOf(sync);
        // Cuts at 0, 7, 14 and so on land in tags, lengths and contents alike.
        for (int cut = 0; cut < original.size(); cut += 7) {
            const protobuf::configSync::SyncAnswer answer(original.left(cut));
            const wire::AllSyncResponse whole = rebuilt(answer);
            const auto read =
                protobuf::tolerantFrom<wire::AllSyncResponse>(original.left(cut).toBase64());
            // The comparison is "at least", so reading entry by entry may recover more added
            // friends than the tolerant parse of the same cut, but must not lose one.
            QVERIFY(whole.friendssyncresponse().addfriends_size() >=
                    read.friendssyncresponse().addfriends_size());
            QCOMPARE(whole.has_result(), read.has_result());
        }
    }

    void payloadTextRoundTrip() {
        const wire::MucRoomInfo room = sampleRoom();
        const QByteArray text = protobuf::base64ByteArrayFrom(&room);
        QVERIFY(!text.contains('\n'));
        // The writer pads its text to whole groups of four, although the reader would also accept
        // it without padding.
        QCOMPARE(text.size() % 4, 0);
        // Qt's own decoder serves as an independent check on the encoder.
        QCOMPARE(QByteArray::fromBase64(text), bytesOf(room));
        QCOMPARE(protobuf::byteArrayFrom(&room), bytesOf(room));

        // Every 3 characters a line break, a space or an "=" thrown in: same message.
        QByteArray noisy;
        const char noise[] = {'\n', ' ', '='};
        for (int i = 0; i < text.size(); ++i) {
            noisy += text[i];
            // After the characters at index 2, 5 and 8 come a line break, a space and an "=", and
            // at index 11 the cycle starts again.
            if (i % 3 == 2) noisy += noise[(i / 3) % 3];
        }
        wire::MucRoomInfo read;
        protobuf::responseObjFrom(noisy, read);
        QCOMPARE(read.SerializeAsString(), room.SerializeAsString());
        QCOMPARE(QString::fromStdString(read.subject()), QString::fromUtf8(u8"Team \u00e9t\u00e9"));
    }

    void emptyMessageGivesEmptyText() {
        wire::AllSyncRequest nothing;
        QVERIFY(protobuf::base64ByteArrayFrom(&nothing).isEmpty());
        QVERIFY(protobuf::byteArrayFrom(&nothing).isEmpty());
        // A null message is accepted and gives the same empty text as a message with no field set.
        QVERIFY(protobuf::base64ByteArrayFrom(nullptr).isEmpty());
        // and an empty text reads as a message with no field
        const auto read = protobuf::tolerantFrom<wire::AllSyncResponse>(QByteArray());
        QVERIFY(!read.has_result());
    }

    void requiredFieldsAreNotCheckedWhenWriting() {
        // A request lacking its required fields still goes out, with what it has.
        wire::ChangedChatSessionInfo partial;
        partial.set_unreadcount(4);
        // 0x20 is the tag of field 4 with a varint value, and 04 is the unread count. Nothing is
        // written for the absent required fields.
        QCOMPARE(protobuf::byteArrayFrom(&partial), hex("20 04"));
    }

    void strictAndTolerantKeepTheSameFields() {
        // A reply without its required `result`, carrying versioncode.
        wire::MucRoomSetPropertiesResponse reply;
        reply.set_versioncode(77);
        const QByteArray text = protobuf::base64ByteArrayFrom(&reply);

        ProtobufLogCapture log;
        const auto tolerant = protobuf::tolerantFrom<wire::MucRoomSetPropertiesResponse>(text);
        // The tolerant parse must be silent about the missing field. This has to be checked before
        // the strict parse, which adds to the same list.
        QVERIFY(ProtobufLogCapture::lines().empty());
        QVERIFY(!tolerant.has_result());
        QVERIFY(tolerant.has_versioncode());
        QCOMPARE(tolerant.versioncode(), quint64(77));

        const auto strict = protobuf::strictFrom<wire::MucRoomSetPropertiesResponse>(text);
        QVERIFY(!strict.has_result());
        QCOMPARE(strict.versioncode(), quint64(77));
        // Only the strict parse makes the library name the missing field.
        QCOMPARE(int(ProtobufLogCapture::lines().size()), 1);
        QVERIFY(ProtobufLogCapture::lines().front().find("result") != std::string::npos);

        // Nested required fields count too: a result lacking its description.
        wire::MucRoomSetPropertiesResponse nested;
        nested.mutable_result()->set_return_code(0);
        // Emptied so that the count below covers the nested case alone.
        ProtobufLogCapture::lines().clear();
        const auto strictNested = protobuf::strictFrom<wire::MucRoomSetPropertiesResponse>(
            protobuf::base64ByteArrayFrom(&nested));
        QVERIFY(strictNested.has_result());
        QCOMPARE(strictNested.result().return_code(), 0u);
        // The outer result is present this time, so the one line logged can only concern the
        // description missing inside it.
        QCOMPARE(int(ProtobufLogCapture::lines().size()), 1);
    }

    void libraryLinesGoToTheDebugLog() {
        TestSupport::TempWorkingDir workDir;
        QVERIFY(workDir.isValid());
        TestSupport::LogCapture log;
        // Swapping in a null handler is the way to learn which one was installed before, so that
        // it can be restored. The call after it installs the handler under test.
        google::protobuf::LogHandler *previous = google::protobuf::SetLogHandler(nullptr);
        protobuf::routeLibraryLogToDebugLog();
        wire::MucRoomSetPropertiesResponse reply;
        reply.set_versioncode(5);
        protobuf::strictFrom<wire::MucRoomSetPropertiesResponse>(
            protobuf::base64ByteArrayFrom(&reply));
        // Restored before the checks, because a failing check leaves the function at once and the
        // test's handler would stay installed.
        google::protobuf::SetLogHandler(previous);
        const QStringList lines = log.lines();
        // One strict parse with one missing field must give exactly one log line.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QLatin1String(" E ")), qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(QLatin1String("protobuf: ")), qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(QLatin1String("wire.MucRoomSetPropertiesResponse")) &&
                     lines.first().contains(QLatin1String("result")),
                 qPrintable(lines.first()));
    }

    void unknownEnumNumberReadsAbsent() {
        // MucVoteInfo.status (field 8) = 5: not a TaskStatus number.
        const QByteArray unknown = hex("40 05 10 61");
        // Both parsers must agree, since an unknown number is not a missing required field but a
        // value set aside.
        for (bool strict : {false, true}) {
            const auto info = strict
                                  ? protobuf::strictFrom<wire::MucVoteInfo>(unknown.toBase64())
                                  : protobuf::tolerantFrom<wire::MucVoteInfo>(unknown.toBase64());
            QVERIFY(!info.has_status());
            // The getter of an absent field returns its default, so code that reads status()
            // without has_status() sees Running.
            QCOMPARE(info.status(), wire::Running);
            QCOMPARE(info.muc_vote_id(), quint64(0x61)); // field 2 is still read
        }
        // The counterpart with a known number: value 1 in the same field is read as present and
        // Closed.
        const auto closed = protobuf::tolerantFrom<wire::MucVoteInfo>(hex("40 01").toBase64());
        QVERIFY(closed.has_status());
        QCOMPARE(closed.status(), wire::Closed);
    }

    void damagedInputKeepsWhatWasRead() {
        wire::ChatSessionMessageGetResponse reply;
        reply.mutable_result()->set_return_code(0);
        reply.mutable_result()->set_description("ok");
        auto *first = reply.add_msgs();
        first->set_id("m1");
        first->set_content("<message/>");
        auto *second = reply.add_msgs();
        second->set_id("m2");
        // The content is longer than the 50 bytes removed below, so the cut stays within this
        // message.
        second->set_content(std::string(200, 'x'));
        const QByteArray bytes = bytesOf(reply);

        // Cut inside the second message: the result and the first message survive.
        const auto cut = protobuf::tolerantFrom<wire::ChatSessionMessageGetResponse>(
            bytes.left(bytes.size() - 50).toBase64());
        QVERIFY(cut.has_result());
        QCOMPARE(cut.result().description(), std::string("ok"));
        // Whether the half-read second message is kept as an entry is left open; just the first
        // one is required.
        QVERIFY(cut.msgs_size() >= 1);
        QCOMPARE(cut.msgs(0).id(), std::string("m1"));

        // Text that is not Base64 at all (a JSON error) never throws and never crashes.
        protobuf::strictFrom<wire::ChatSessionMessageGetResponse>(
            "{\"return_code\":1,\"description\":\"bad\"}");
    }

    void mutatedPayloadsNeverCrash() {
        // A seeded loop in place of a fuzzer: damaged copies of a rich sync answer, read
        // as text and as raw bytes, by tolerant and strict parsers, and logged.
        wire::AllSyncResponse sync;
        sync.mutable_result()->set_return_code(0);
        sync.mutable_result()->set_description("ok");
        auto *friends = sync.mutable_friendssyncresponse();
        friends->set_versioncode(3);
        // The fields mix varints, a floating-point number, strings and nested messages, so that
        // random edits hit different kinds of encoding.
        auto *user = friends->add_addfriends();
        user->set_username("u2");
        user->set_versioncode(1);
        user->set_sortnumber(1.5f);
        user->mutable_publickeybundle()->mutable_identitykey()->set_publickey(std::string(64, 'k'));
        user->mutable_publickeybundle()->add_onetimeprekeys()->set_publickey(std::string(64, 'o'));
        *sync.mutable_mucroomsyncresponse()->add_addmucrooms() = sampleRoom();
        sync.mutable_mucroomsyncresponse()->add_deletemucrooms("u1_7");
        sync.mutable_globalparamssyncresponse()->mutable_workspace()->set_func_open(true);
        const QByteArray original = bytesOf(sync);

        // Strict parses of damaged bytes would log missing fields over thousands of rounds, so the
        // library's log is silenced until the loop ends.
        google::protobuf::LogHandler *previous = google::protobuf::SetLogHandler(nullptr);
        // The fixed seed makes each run produce the same edits, so a failing round can be
        // repeated.
        quint32 seed = 20240601;
        // A linear congruential generator whose unsigned arithmetic wraps around by definition.
        // The low 8 bits are shifted out because they repeat with short periods. The result lies
        // between 0 and bound - 1, and bound must not be 0.
        const auto next = [&seed](quint32 bound) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % bound;
        };
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = original;
            const int edits = 1 + int(next(4));
            // An edit can empty the array, for example a truncation at 0. The loop then has to
            // stop, or the next position would be taken modulo 0.
            for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
                const int at = int(next(quint32(bytes.size())));
                switch (next(4)) {
                case 0: bytes[at] = char(next(256)); break;
                case 1: bytes.insert(at, char(next(256))); break;
                case 2: bytes.truncate(at); break;
                // Removes 1 to 8 bytes; QByteArray clips a range that runs past the end.
                default: bytes.remove(at, 1 + int(next(8))); break;
                }
            }
            const auto tolerant = protobuf::tolerantFrom<wire::AllSyncResponse>(bytes.toBase64());
            const auto strict = protobuf::strictFrom<wire::AllSyncResponse>(bytes.toBase64());
            // Strictness may change what is logged but not what is read. The partial form is
            // needed because damage can remove required fields.
            QCOMPARE(tolerant.SerializePartialAsString(), strict.SerializePartialAsString());
            protobuf::debugText(tolerant);
            // Here the raw bytes go in as if they were Base64 text, so the decoder itself meets
            // arbitrary input.
            protobuf::tolerantFrom<wire::MucRoomInfo>(bytes);
            wire::E2EMessageHead head;
            // Parses the bytes as a message type they were not written for, without the Base64
            // step.
            protobuf::detail::parsePartial(head, bytes);
        }
        google::protobuf::SetLogHandler(previous);
    }

    void programUsesOnlyTheLogSafeTextForm() {
        // The library's own text forms print key bundles and tokens in full; no program
        // source may call them (tests may, to show what they would leak).
        const QRegularExpression call(
            QStringLiteral("(\\.|->)\\s*(Short|Utf8)?DebugString\\s*\\(|TextFormat\\s*::\\s*(Print|"
                           "PrintToString)\\b"));
        const QString root = TestSupport::sourceDir();
        // Proves that the root is the real source tree. From a wrong folder the scan would find no
        // offender and pass for nothing.
        QVERIFY(QFileInfo(root + QStringLiteral("/protocol/protobufLayer.cpp")).exists());
        QStringList offenders;
        int files = 0;
        QDirIterator it(root, {"*.cpp", "*.h", "*.mm", "*.cc"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The extra 1 drops the slash after the root, so the prefixes below are compared with
            // the start of the relative path.
            const QString relative = path.mid(root.size() + 1);
            // Left out are the tests, folders or files at the top whose name starts with "build",
            // hidden entries at any depth and the generated protobuf sources.
            if (relative.startsWith(QLatin1String("tests/")) ||
                relative.startsWith(QLatin1String("build")) || relative.startsWith('.') ||
                relative.contains(QLatin1String("/.")) ||
                relative.endsWith(QLatin1String(".pb.h")) ||
                relative.endsWith(QLatin1String(".pb.cc")))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            ++files;
            // Offenders are collected rather than failing on the first, so one run names them all.
            if (call.match(QString::fromUtf8(file.readAll())).hasMatch()) offenders << relative;
        }
        // A second guard against an empty scan, for instance if the filters above came to exclude
        // too much.
        QVERIFY(files > 10);
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1String(", "))));
    }

    void debugTextHidesKeys_data() {
        // Each row names a message type and its encoding, a text that must not appear in the log
        // form, and one that must.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<QString>("visible");

        const std::string privateKey = "PRIVKEY-0123456789abcdef";
        {
            wire::MucRoomInfo room = sampleRoom();
            // The same private key goes into the identity key, the signed key and the repeated
            // one-time keys, so a leak from any of the three is caught.
            auto *bundle = room.mutable_privatekeybundle();
            bundle->mutable_identitykey()->set_publickey("PUBKEY");
            bundle->mutable_identitykey()->set_privatekey(privateKey);
            bundle->mutable_signedkey()->set_privatekey(privateKey);
            bundle->add_onetimeprekeys()->set_privatekey(privateKey);
            QTest::newRow("group room info") << "wire.MucRoomInfo" << bytesOf(room)
                                             << QByteArray::fromStdString(privateKey) << "u1_100";
        }
        {
            wire::AllSyncResponse sync;
            sync.mutable_result()->set_return_code(0);
            sync.mutable_result()->set_description("done");
            *sync.mutable_mucroomsyncresponse()->add_addmucrooms() = sampleRoom();
            // Here the key lies deeper, inside a room of the list inside a section, so hiding has
            // to reach nested messages.
            sync.mutable_mucroomsyncresponse()
                ->mutable_addmucrooms(0)
                ->mutable_privatekeybundle()
                ->mutable_identitykey()
                ->set_privatekey(privateKey);
            QTest::newRow("sync response") << "wire.AllSyncResponse" << bytesOf(sync)
                                           << QByteArray::fromStdString(privateKey) << "done";
        }
        {
            wire::E2EKeyBundleQueryResponse own;
            own.mutable_result()->set_return_code(0);
            // Unprintable bytes surround the word because a text form may escape them. The row
            // therefore searches for the readable middle part.
            own.mutable_keybundle()->mutable_signedkey()->set_privatekey("\x01\x02\x03secret\xff");
            QTest::newRow("own bundle, binary key")
                << "wire.E2EKeyBundleQueryResponse" << bytesOf(own) << QByteArray("secret")
                << "return_code";
        }
        {
            wire::OfVelskDataResponse velsk;
            velsk.mutable_result()->set_return_code(0);
            velsk.mutable_velskdata()->set_username("u7");
            velsk.mutable_velskdata()->set_passcode("5f4dcc3b5aa765d61d8327deb882cf99");
            velsk.mutable_velskdata()->set_keydata("KEYDATA");
            QTest::newRow("security-key record")
                << "wire.OfVelskDataResponse" << bytesOf(velsk)
                << QByteArray("5f4dcc3b5aa765d61d8327deb882cf99") << "u7";
        }
        {
            wire::GetUploadToketResponse token;
            token.mutable_result()->set_return_code(0);
            token.set_uploadtoken("TOKEN:abc:def");
            QTest::newRow("upload token") << "wire.GetUploadToketResponse" << bytesOf(token)
                                          << QByteArray("TOKEN:abc:def") << "result";
        }
        {
            wire::E2EMessage envelope;
            // The head is 8 characters long and the content 10, so the expected "8 bytes hidden"
            // can only stem from the head. Its length stays readable while its content does not.
            envelope.set_head("HEADHEAD");
            envelope.set_messagecontent("CIPHERTEXT");
            QTest::newRow("envelope") << "wire.E2EMessage" << bytesOf(envelope)
                                      << QByteArray("CIPHERTEXT") << "8 bytes hidden";
        }
        {
            // A key hidden in a field number the schema does not know.
            QByteArray bytes = bytesOf(sampleRoom());
            // The tag BA 06 is the varint 0x3A + 6 * 128 = 826, which is 103 * 8 + 2: field 103,
            // length-delimited. The next 06 is the length of "SECRET".
            bytes += hex("BA 06 06") + QByteArray("SECRET"); // field 103, length 6
            QTest::newRow("unknown field")
                << "wire.MucRoomInfo" << bytes << QByteArray("SECRET") << "u1_100";
        }
    }
    // Parses the row's bytes into a message of the named type, confirms that the library's form
    // shows the start of the secret, then searches the project's form for it as raw text, hex and
    // Base64. Without that first confirmation, a row whose secret got lost in parsing would pass
    // unnoticed.
    void debugTextHidesKeys() {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, secret);
        QFETCH(QString, visible);
        // The lookup by name lets the rows carry the type as a string; an unknown name gives null.
        const google::protobuf::Descriptor *descriptor =
            google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
                type.toStdString());
        QVERIFY(descriptor);
        // New() hands ownership to the caller, hence the unique_ptr.
        std::unique_ptr<google::protobuf::Message> message(
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
        // The partial parse accepts rows that leave required fields unset.
        QVERIFY(message->ParsePartialFromArray(bytes.constData(), bytes.size()));
        // The library's own text form would show the key...
        QVERIFY(QByteArray::fromStdString(message->DebugString()).contains(secret.left(6)));
        // ...ours never does, in any spelling.
        const QString text = protobuf::debugText(*message);
        QVERIFY2(!text.toUtf8().contains(secret), qPrintable(text));
        QVERIFY2(!text.contains(QString::fromLatin1(secret.toHex())), qPrintable(text));
        QVERIFY2(!text.toUtf8().contains(secret.toBase64()), qPrintable(text));
        // Keeps the form useful: hiding everything would satisfy the checks above but fail here.
        QVERIFY2(text.contains(visible), qPrintable(text));
        // A message has to stay on one line of the log.
        QVERIFY(!text.contains('\n'));
    }
};

QTEST_GUILESS_MAIN(TestFraming)
#include "tst_framing.moc"
