/*
 * Checks the frames of the web helper's protocol, written as category:name:Base64 and closed by a
 * semicolon, without opening a socket. Incoming bytes go through WebFrameReader, which cuts them
 * into pieces and keeps an unfinished tail, and then through parseWebFramePiece, which decodes a
 * piece or refuses it. Further cases cover reading decoded payloads as text, flag or JSON, and
 * building the socket's name. The cases share no state, so they can run in any order.
 */
#include "webhelper/protocol/WebFrame.h"
#include "webhelper/protocol/WebFrameReader.h"
#include "webhelper/protocol/WebProtocol.h"
#include "webhelper/protocol/WebSocketName.h"

#include <QtTest>

namespace {

// Every piece the reader hands out, parsed, as "category/name/payload".
QStringList parsed(const QList<QByteArray> &pieces) {
    QStringList result;
    for (const QByteArray &piece : pieces) {
        // A refused piece leaves no entry, so callers see it as a shorter list.
        if (const auto frame = parseWebFramePiece(piece)) {
            result << QString::fromLatin1(frame->category + '/' + frame->name + '/' +
                                          frame->payload);
        }
    }
    return result;
}

} // namespace

class FramesTest : public QObject {
    Q_OBJECT

private slots:
    void framesAreWrittenByteForByte() {
        namespace p = orvo_web_protoc;
        QCOMPARE(encodeWebFrame(p::orvo_web_protoc_2_event::prefix,
                                p::orvo_web_protoc_2_event::_30_updateOpenOutside, "true"),
                 QByteArray("event:updateOpenOutside:dHJ1ZQ==;"));
        // An empty payload still keeps its second colon.
        QCOMPARE(encodeWebFrame(p::orvo_web_protoc_3_feedback::prefix,
                                p::orvo_web_protoc_3_feedback::_13_refresh, QByteArray()),
                 QByteArray("feedback:refresh:;"));
        // The identifier and the text it holds are spelled differently; the text is what gets
        // sent, so it is pinned here.
        QCOMPARE(QByteArray(p::orvo_web_protoc_3_feedback::_14_savePossition),
                 QByteArray("savePosition"));
    }

    void framesCutAtEveryOffsetAreHandledOnceInOrder() {
        const QByteArray stream = "feedback:refresh:;iq:currentuserinfo:YWJj;";
        const QStringList expected{"feedback/refresh/", "iq/currentuserinfo/abc"};
        // Both ends count: cut 0 makes the first append empty, cut 42 the second.
        for (int cut = 0; cut <= stream.size(); ++cut) {
            WebFrameReader reader;
            QStringList got = parsed(reader.append(stream.left(cut)));
            got += parsed(reader.append(stream.mid(cut)));
            QCOMPARE(got, expected);
            // Nothing may stay behind after the last semicolon, or it would be glued to the next
            // frame.
            QCOMPARE(reader.buffered(), 0);
        }
    }

    void unfinishedFrameIsKept() {
        WebFrameReader reader;
        QVERIFY(reader.append("feedback:ref").isEmpty());
        QCOMPARE(reader.buffered(), 12);
        // The first four letters complete the 12 bytes kept before; "event:sh" then waits as the
        // new 8-byte tail.
        QCOMPARE(parsed(reader.append("resh:;event:sh")), QStringList{"feedback/refresh/"});
        QCOMPARE(reader.buffered(), 8);
    }

    void pieces_data() {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<QString>("result"); // empty: ignored
        QTest::newRow("category in another case") << QByteArray("Config:title:YWJj") << "";
        QTest::newRow("fourth part ignored")
            << QByteArray("iq:currentuserinfo:YWJj:x") << "iq/currentuserinfo/abc";
        // Only an event may leave out its payload part, which then reads as empty.
        QTest::newRow("two parts in event") << QByteArray("event:active") << "event/active/";
        QTest::newRow("two parts elsewhere") << QByteArray("feedback:refresh") << "";
        QTest::newRow("one part") << QByteArray("feedback") << "";
        QTest::newRow("empty piece") << QByteArray() << "";
        QTest::newRow("unknown category") << QByteArray("other:x:YWJj") << "";
        QTest::newRow("leading space, untrimmed") << QByteArray(" feedback:refresh:") << "";
        QTest::newRow("foreign Base64 characters skipped")
            << QByteArray("config:title:Y W*J\nj") << "config/title/abc";
    }
    void pieces() {
        QFETCH(QByteArray, piece);
        QFETCH(QString, result);
        const QStringList got = parsed({piece});
        // value(0) of an empty list is an empty string, which is how a refused piece matches "".
        // An accepted one has at least its two slashes.
        QCOMPARE(got.value(0), result);
    }

    void helperTrimsPieces() {
        // With true as the second argument, whitespace around a piece is removed before parsing,
        // so the space and the newline below do no harm.
        WebFrameReader helper(WebFrameReader::DefaultCap, true);
        QCOMPARE(parsed(helper.append(" feedback:refresh:;\nevent:active;")),
                 (QStringList{"feedback/refresh/", "event/active/"}));
    }

    void oversizedFrameIsDroppedUpToItsEnd() {
        WebFrameReader reader(32);
        QVERIFY(reader.append("feedback:refresh:;config:title:AAAAAAAAAAAA").size() == 2);
        // The cap does not count the whole append: 43 bytes came in, but the unfinished frame is
        // only 13 + 12 = 25.
        QVERIFY(!reader.takeOverflow());
        // These 8 bytes bring the frame to 33, one over the cap of 32.
        QVERIFY(reader.append("AAAAAAAA").isEmpty());
        QVERIFY(reader.takeOverflow());
        QCOMPARE(reader.buffered(), 0);
        // Still part of the dropped frame: bytes are discarded until its semicolon, and reading
        // resumes with the event after it.
        QVERIFY(reader.append("AAAA").isEmpty());
        QCOMPARE(parsed(reader.append("AA;event:active;")), QStringList{"event/active/"});
        // Taking the overflow above also cleared it, and the discarded rest did not raise it
        // again.
        QVERIFY(!reader.takeOverflow());
    }

    void payloadKinds() {
        // The explicit length carries the bytes past the NUL into the array; the text ends at the
        // NUL.
        QCOMPARE(webPayloadText(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
        QCOMPARE(webPayloadText(QByteArray("\xc3\xa9t\xc3\xa9")), QString::fromUtf8("été"));
        QVERIFY(webPayloadFlag(" TRUE\n"));
        QVERIFY(!webPayloadFlag("yes"));
    }

    void jsonRules_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("fileList");
        QTest::newRow("object") << QByteArray(R"({"key":"k","fileList":["a","b"]})") << "k"
                                << QStringList{"a", "b"};
        QTest::newRow("not an object") << QByteArray(R"(["k"])") << "" << QStringList();
        QTest::newRow("not JSON") << QByteArray("key") << "" << QStringList();
        QTest::newRow("missing list") << QByteArray(R"({"key":"k"})") << "k" << QStringList();
        QTest::newRow("list not an array")
            << QByteArray(R"({"key":"k","fileList":"a"})") << "k" << QStringList();
        // Elements that are not strings become empty strings instead of vanishing, so the others
        // keep their positions.
        QTest::newRow("key not a string, odd elements")
            << QByteArray(R"({"key":5,"fileList":["a",1,null]})") << "" << QStringList{"a", "", ""};
    }
    void jsonRules() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, key);
        QFETCH(QStringList, fileList);
        const QJsonObject object = webPayloadObject(payload);
        QCOMPARE(webJsonString(object, QStringLiteral("key")), key);
        QCOMPARE(webJsonStringList(object, QStringLiteral("fileList")), fileList);
        QCOMPARE(webJsonArray("{}").size(), 0);
        QCOMPARE(webJsonArray("[1,2]").size(), 2);
    }

    void socketName_data() {
        QTest::addColumn<QString>("mainFolder");
        QTest::newRow("bundle") << "/opt/Tessaly.app/Contents/MacOS";
        // Must clean to the same folder as the first row, since the socket name is built from the
        // folder's text.
        QTest::newRow("uncleaned") << "/opt/x/../Tessaly.app/./Contents/MacOS/";
    }
    void socketName() {
        QFETCH(QString, mainFolder);
        const QString helper = webHelperFolderOf(mainFolder);
        QCOMPARE(helper, QStringLiteral("/opt/Tessaly.app/Contents/WebBroswer/Lanternix.app/"
                                        "Contents/MacOS"));
        QCOMPARE(
            webHelperSocketName(QStringLiteral("/tmp/"), helper, QStringLiteral("{G}")),
            QStringLiteral("/tmp/a24ec4b89bb4335524fd3ffc5fefbb0f-ChannelWebBroswerProcess-{G}"));
    }
};

// No case needs a window, so this main runs without a display.
QTEST_GUILESS_MAIN(FramesTest)
#include "tst_frames.moc"
