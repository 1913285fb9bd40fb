// The attachment record and its two JSON forms, with Python's json.dumps as the byte-exact
// reference of the compact, key-sorted output.

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "session/message/Attachment.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"

using Xmpp::Attachment;
using Xmpp::Message;

namespace {

// QJsonObject hands out its keys sorted, so this tells which keys are present but not their order
// in the text. Text that does not parse to an object gives an empty list.
QStringList keysOf(const QString &json) {
    return QJsonDocument::fromJson(json.toUtf8()).object().keys();
}

// A record with every field set to a distinct, awkward value.
Attachment fullRecord() {
    Attachment a;
    // A path with non-ASCII letters and quotes: the body form must cut it to the last segment and
    // still escape the quotes.
    a.setSourceUrl(QStringLiteral("/Users/someone/Desktop/报告 \"final\".pdf"));
    a.setThumbUrl(QStringLiteral("https://cdn.example.com/t?a=1&b=<2>"));
    a.setOriginUrl(QStringLiteral("https://cdn.example.com/o/\\path"));
    a.setSourceKey(QStringLiteral("key/with/slashes"));
    a.setThumbKey(QStringLiteral("thumb\u0001key\u001f"));
    a.setOriginKey(QStringLiteral("origin\tkey\n"));
    // The setters report whether the value fits, and the numbers include both ends of the 16-bit
    // range and the top of the 32-bit one. The chain stops at the first refusal and would leave
    // the later fields unset, which the assertion catches in builds that keep assertions.
    bool ok = a.setWidth(-32768) && a.setHeight(32767) && a.setAudioLength(59) &&
              a.setSourceSize(2147483647) && a.setThumbSize(-1) && a.setOriginSize(0) &&
              a.setOriginTextLen(7);
    Q_ASSERT(ok);
    Q_UNUSED(ok);
    a.setAntiShot(true);
    a.setNoShotEffect(QStringLiteral("gesture"));
    a.setMimeType(QStringLiteral("application/pdf"));
    // A line separator and a character outside the 16-bit plane, stored as a surrogate pair; both
    // are expected unescaped in the output.
    a.setArticleTitle(QStringLiteral("Ti\u2028tle \U0001F600"));
    a.setArticleImgUrl(QStringLiteral("http://i/\u007f"));
    a.setArticleDesc(QStringLiteral("desc\b\f\r"));
    a.setArticleUrl(QStringLiteral("http://a/"));
    a.setReplyMsgBody(QStringLiteral("quoted «text»"));
    a.setReplyMsgType(Message::GroupReview);
    a.setReplyMsgSrc(QStringLiteral("u1001"));
    a.setReplyMsgUid(QStringLiteral("0b9f-uid"));
    a.setReplyMsgEncryptHead(QStringLiteral("{\"otkIndex\":2}"));
    a.setEncryptHead(QStringLiteral("{\"isSent\":true}"));
    return a;
}

// Must stay in ascending order, upper case before lower ("aUrl" before "antiShot"), since it is
// compared as a list with sorted keys. A new field in the JSON also needs the two counts and the
// literal text in keySetsOfBothForms, and its entry in the Python comparison.
const QStringList kBodyKeys = {
    "aDesc",      "aImgUrl",       "aTitle",    "aUrl",        "antiShot",     "audioLength",
    "hash",       "height",        "key",       "mimeType",    "noshotEffect", "originKey",
    "originSize", "originTextLen", "originUri", "rMsgContent", "rMsgSrc",      "rMsgType",
    "rMsgUid",    "size",          "srcUri",    "thumbHash",   "thumbKey",     "thumbSize",
    "thumbUri",   "width"};

} // namespace

// Checks writing, reading and the setters of the attachment record. Qt Test runs a slot once for
// each row that its "_data" partner adds. Each test builds its own records, so none depends on
// another having run.
class TestAttachment : public QObject {
    Q_OBJECT

private slots:
    void keySetsOfBothForms();
    void readingCoercesValues_data();
    void readingCoercesValues();
    void readingResetsMissingFields_data();
    void readingResetsMissingFields();
    void localFormRoundTrip();
    void replyTypeWord_data();
    void replyTypeWord();
    void sourceAddressAndFileName_data();
    void sourceAddressAndFileName();
    void oversizedValuesRefused();
    void bytesMatchPythonJsonDumps();
};

void TestAttachment::keySetsOfBothForms() {
    // The local form is the body form plus the two encryption heads. They are appended at the end,
    // hence the sort before the comparison.
    QStringList localKeys = kBodyKeys + QStringList{"encryptHead", "rMsgEncryptHead"};
    localKeys.sort();
    QCOMPARE(kBodyKeys.size(), 26);
    QCOMPARE(localKeys.size(), 28);
    // The empty record must give the same keys as the full one: an unset field is written with its
    // default, not left out.
    for (const Attachment &a : {Attachment(), fullRecord()}) {
        const QString body = a.dumpToBody();
        const QString local = a.dumpToLocal();
        QCOMPARE(keysOf(body), kBodyKeys);
        QCOMPARE(keysOf(local), localKeys);
        // Keys in ascending order in the text itself, and nothing but compact JSON.
        int at = 0;
        // Each search starts where the previous key was found, so a key standing before its place
        // gives -1 and fails. The quote in front keeps "key" from matching inside "thumbKey", and
        // quotes within values are escaped, so a value cannot pass for a key.
        for (const QString &key : localKeys) {
            const int next = local.indexOf(QLatin1Char('"') + key + QStringLiteral("\":"), at);
            QVERIFY2(next >= 0 && next >= at, qPrintable(key));
            at = next;
        }
        // No value of either record contains a comma followed by a space, and a newline in a value
        // is written as an escape, so a hit could only come from the formatting.
        QVERIFY(!body.contains(QLatin1String(", ")) && !body.contains(QLatin1Char('\n')));
        const QJsonObject o = QJsonDocument::fromJson(local.toUtf8()).object();
        QCOMPARE(o.value("hash").toString(), a.sourceKey());
        QCOMPARE(o.value("thumbHash").toString(), a.thumbKey());
    }
    // Pins the defaults in the exact text: empty strings rather than null, 0 for numbers and false
    // for the flag.
    QCOMPARE(Attachment().dumpToBody(),
             QStringLiteral("{\"aDesc\":\"\",\"aImgUrl\":\"\",\"aTitle\":\"\",\"aUrl\":\"\","
                            "\"antiShot\":false,\"audioLength\":0,\"hash\":\"\",\"height\":0,"
                            "\"key\":\"\",\"mimeType\":\"\",\"noshotEffect\":\"\","
                            "\"originKey\":\"\",\"originSize\":0,\"originTextLen\":0,"
                            "\"originUri\":\"\",\"rMsgContent\":\"\",\"rMsgSrc\":\"\","
                            "\"rMsgType\":0,\"rMsgUid\":\"\",\"size\":0,\"srcUri\":\"\","
                            "\"thumbHash\":\"\",\"thumbKey\":\"\",\"thumbSize\":0,"
                            "\"thumbUri\":\"\",\"width\":0}"));

    // An incoming hash that differs from the key changes nothing.
    Attachment read;
    read.loadFromBody(QStringLiteral("{\"key\":\"k\",\"hash\":\"other\",\"thumbHash\":\"t\"}"));
    QCOMPARE(read.sourceKey(), QStringLiteral("k"));
    QVERIFY(read.dumpToBody().contains(QLatin1String("\"hash\":\"k\"")));
    // The thumb hash came without a thumbKey. The key therefore stays empty, and so does the hash
    // written from it.
    QVERIFY(read.dumpToBody().contains(QLatin1String("\"thumbHash\":\"\"")));
}

void TestAttachment::readingCoercesValues_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    // The expected value travels as a QVariant, so that numbers, flags and texts can share one
    // column.
    const auto row = [](const char *name, const char *json, const char *field, QVariant v) {
        QTest::newRow(name) << QString::fromUtf8(json) << QString::fromLatin1(field) << v;
    };
    row("width string", R"({"width":"640"})", "width", 640);
    row("width number", R"({"width":640})", "width", 640);
    // A fraction is not cut to 640 but dropped to 0, as a number and as a string alike, whereas
    // 640.0 counts as whole.
    row("width fraction", R"({"width":640.5})", "width", 0);
    row("width word", R"({"width":"abc"})", "width", 0);
    row("width string fraction", R"({"width":"640.5"})", "width", 0);
    row("width as float integer", R"({"width":640.0})", "width", 640);
    row("width negative", R"({"width":-3})", "width", -3);
    row("width bool", R"({"width":true})", "width", 0);
    row("width 32767", R"({"width":32767})", "width", 32767);
    row("width 32768", R"({"width":32768})", "width", 0);
    // 66176 is 65536 + 640, so plain narrowing to 16 bits would give a plausible 640. The expected
    // 0 shows that the range is checked on the full value.
    row("width 65536+640", R"({"width":66176})", "width", 0);
    row("height string too big", R"({"height":"40000"})", "height", 0);
    row("audio length", R"({"audioLength":"59"})", "audioLength", 59);
    row("text length", R"({"originTextLen":12})", "originTextLen", 12);
    row("size 2 GiB - 1", R"({"size":2147483647})", "size", qint64(2147483647));
    row("size 2 GiB", R"({"size":2147483648})", "size", 0);
    // The same trap for 32 bits: 4294967301 would wrap to 5.
    row("size 4 GiB + 5", R"({"size":4294967301})", "size", 0);
    row("size string 2 GiB", R"({"size":"2147483648"})", "size", 0);
    row("size exponent", R"({"size":1e3})", "size", 1000);
    row("size huge", R"({"size":1e300})", "size", 0);
    row("thumb size", R"({"thumbSize":"1024"})", "thumbSize", 1024);
    row("origin size", R"({"originSize":99})", "originSize", 99);
    row("rMsgType number", R"({"rMsgType":3})", "rMsgType", int(Message::Image));
    // Unlike the sizes, the quoted type is read from a JSON number only; the string "3" leaves it
    // at 0.
    row("rMsgType string", R"({"rMsgType":"3"})", "rMsgType", 0);
    row("rMsgType fraction", R"({"rMsgType":3.5})", "rMsgType", 0);
    // A type beyond the known words is kept as it came; only the lookup in replyTypeWord turns
    // such a number into "text".
    row("rMsgType out of range", R"({"rMsgType":99})", "rMsgType", 99);
    row("antiShot true", R"({"antiShot":true})", "antiShot", true);
    // Besides the JSON value true, only the exact lower-case string "true" sets the flag; "True"
    // and 1 do not.
    row("antiShot \"true\"", R"({"antiShot":"true"})", "antiShot", true);
    row("antiShot \"True\"", R"({"antiShot":"True"})", "antiShot", false);
    row("antiShot 1", R"({"antiShot":1})", "antiShot", false);
    row("antiShot missing", R"({})", "antiShot", false);
    row("text from number", R"({"mimeType":5})", "mimeType", QString());
    row("text from null", R"({"key":null})", "key", QString());
    row("text unicode", R"({"aTitle":"\u00e9\ud83d\ude00"})", "aTitle",
        QStringLiteral("é\U0001F600"));
    // Reading a body accepts this head if present, although writing a body leaves it out.
    row("quoted head from body", R"({"rMsgEncryptHead":"h"})", "rMsgEncryptHead", "h");
}

void TestAttachment::readingCoercesValues() {
    QFETCH(QString, json);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    Attachment a;
    QVERIFY(a.loadFromBody(json));
    const QHash<QString, QVariant> fields = {
        {"width", a.width()},
        {"height", a.height()},
        {"audioLength", a.audioLength()},
        {"originTextLen", a.originTextLen()},
        {"size", a.sourceSize()},
        {"thumbSize", a.thumbSize()},
        {"originSize", a.originSize()},
        {"rMsgType", int(a.replyMsgType())},
        {"antiShot", a.antiShot()},
        {"mimeType", a.mimeType()},
        {"key", a.sourceKey()},
        {"aTitle", a.articleTitle()},
        {"rMsgEncryptHead", a.replyMsgEncryptHead()},
    };
    // Without this check a misspelt field name in a row would yield an invalid variant, whose
    // empty text equals the expectation of the rows that want an empty string.
    QVERIFY(fields.contains(field));
    // Compared as text, so an int in the row matches a 64-bit size with the same digits.
    QCOMPARE(fields.value(field).toString(), expected.toString());
    // Whatever was read writes out and reads back the same.
    Attachment again;
    // The round trip uses the local form because the body form drops both heads and shortens a
    // local source path.
    QVERIFY(again.loadFromLocal(a.dumpToLocal()));
    QCOMPARE(again, a);
}

void TestAttachment::readingResetsMissingFields_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("empty") << "";
    QTest::newRow("array") << "[1,2]";
    QTest::newRow("broken") << "{\"key\":";
    QTest::newRow("empty object") << "{}";
    QTest::newRow("string") << "\"key\"";
}

void TestAttachment::readingResetsMissingFields() {
    QFETCH(QString, json);
    Attachment body = fullRecord();
    // Loading reports success even for broken JSON, and every field the text does not supply falls
    // back to its default instead of keeping the old value.
    QVERIFY(body.loadFromBody(json));
    Attachment expected;
    // The record's own head is not part of the body form, so loading a body must leave it alone.
    expected.setEncryptHead(fullRecord().encryptHead());
    QCOMPARE(body, expected);

    Attachment local = fullRecord();
    QVERIFY(local.loadFromLocal(json));
    // The local form does carry the head, so here a missing one is cleared too and nothing of the
    // full record remains.
    QCOMPARE(local, Attachment());
}

void TestAttachment::localFormRoundTrip() {
    const Attachment full = fullRecord();
    Attachment local;
    QVERIFY(local.loadFromLocal(full.dumpToLocal()));
    QCOMPARE(local, full);
    QVERIFY(local.antiShot());

    // The body form carries no head and only the file's name.
    const QString body = full.dumpToBody();
    QVERIFY(!body.contains(QLatin1String("encryptHead")));
    QVERIFY(!body.contains(QLatin1String("EncryptHead")));
    Attachment received;
    // A marker set before loading, to show that the body neither brings nor erases this head.
    received.setEncryptHead(QStringLiteral("kept"));
    QVERIFY(received.loadFromBody(body));
    Attachment expected = full;
    // Only the source is shortened, as it is a local path. The other addresses start with http or
    // https and a host and stay whole, even the origin address with a backslash in it.
    expected.setSourceUrl(QStringLiteral("报告 \"final\".pdf"));
    // The quoted message's head, in contrast, is read from the body; as the body was written
    // without it, it ends up empty.
    expected.setReplyMsgEncryptHead(QString());
    expected.setEncryptHead(QStringLiteral("kept"));
    QCOMPARE(received, expected);
}

void TestAttachment::replyTypeWord_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("word");
    // Numbers without a word of their own, negative and large ones included, fall back to "text".
    for (int t : {0, 1, 6, 12, -1, 300})
        QTest::newRow(qPrintable(QString::number(t))) << t << "text";
    const QStringList words = {"audio", "image",    "video",      "file",     "",
                               "card",  "muc_vote", "muc_review", "articles", "webpage"};
    // Type t stands at index t - 2, so 2 is "audio" and 11 is "webpage". The empty entry only
    // holds the place of 6, which the first loop has covered with "text".
    for (int t = 2; t <= 11; ++t) {
        if (t != 6) QTest::newRow(qPrintable(words.at(t - 2))) << t << words.at(t - 2);
    }
}

void TestAttachment::replyTypeWord() {
    QFETCH(int, type);
    QFETCH(QString, word);
    Attachment a;
    // The type goes in as JSON text, so plain integers such as -1 and 300 need no enumerator.
    a.loadFromBody(QStringLiteral("{\"rMsgType\":%1}").arg(type));
    QCOMPARE(a.getReplyMsgType(), word);
}

// "sent" is the srcUri that the body form writes for the source, while "fileName" is what
// sourceFileName() gives when the same source arrives from a peer.
void TestAttachment::sourceAddressAndFileName_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("local path") << "/home/u/docs/plan.txt"
                                << "plan.txt"
                                << "plan.txt";
    QTest::newRow("bare name") << "plan.txt"
                               << "plan.txt"
                               << "plan.txt";
    QTest::newRow("address") << "https://h/x/y.png"
                             << "https://h/x/y.png"
                             << "y.png";
    // Only http and https addresses are sent whole; a file URL would show the local folders and is
    // cut to the name.
    QTest::newRow("file URL") << "file:///home/u/docs/plan.txt"
                              << "plan.txt"
                              << "plan.txt";
    // Three slashes leave the host empty, so this is treated as a path despite its scheme.
    QTest::newRow("address without host") << "https:///home/u/plan.txt"
                                          << "plan.txt"
                                          << "plan.txt";
    // The last segment is sent as it stands, but a name that is just "." or ".." would point to a
    // folder and gives no file name.
    QTest::newRow("dot dot") << "/a/.."
                             << ".."
                             << "";
    QTest::newRow("dot") << "a/."
                         << "."
                         << "";
    QTest::newRow("ends in slash") << "/a/b/"
                                   << ""
                                   << "";
    // Writing treats the backslash as a separator and keeps "evil.exe"; reading refuses the
    // address altogether and names no file.
    QTest::newRow("backslash") << "..\\..\\evil.exe"
                               << "evil.exe"
                               << "";
    QTest::newRow("NUL") << QStringLiteral("a/x.txt") + QChar(0) + ".png"
                         << QStringLiteral("x.txt") + QChar(0) + ".png"
                         << "";
    // Dots within a longer name are no reason to refuse it.
    QTest::newRow("dots in name") << "/a/..hidden.."
                                  << "..hidden.."
                                  << "..hidden..";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestAttachment::sourceAddressAndFileName() {
    QFETCH(QString, source);
    QFETCH(QString, sent);
    QFETCH(QString, fileName);
    Attachment a;
    a.setSourceUrl(source);
    QCOMPARE(QJsonDocument::fromJson(a.dumpToBody().toUtf8()).object().value("srcUri").toString(),
             sent);
    // The local form keeps the full path, which the body form has just dropped.
    QCOMPARE(QJsonDocument::fromJson(a.dumpToLocal().toUtf8()).object().value("srcUri").toString(),
             source);
    // A received address (any form a peer may send) names a file only when it is safe.
    Attachment received;
    // Built as a JSON object rather than by pasting text, so that backslashes, quotes and the NUL
    // are escaped properly.
    QJsonObject o;
    o.insert("srcUri", source);
    received.loadFromBody(QString::fromUtf8(QJsonDocument(o).toJson()));
    QCOMPARE(received.sourceFileName(), fileName);
}

void TestAttachment::oversizedValuesRefused() {
    TestSupport::TempWorkingDir dir;
    // Must exist before the first refused value, as the last checks look for the messages logged
    // on refusal.
    TestSupport::LogCapture log;
    Attachment a;
    QVERIFY(a.setSourceSize(2147483647));
    // One above the 32-bit maximum: the setter returns false and the earlier 2147483647 stays.
    // Reading differs, as there a value out of range becomes 0.
    QVERIFY(!a.setSourceSize(2147483648LL));
    QCOMPARE(a.sourceSize(), qint64(2147483647));
    QVERIFY(!a.setThumbSize(5000000000LL));
    // One below the 32-bit minimum, so the lower end is checked as well.
    QVERIFY(!a.setOriginSize(-2147483649LL));
    QVERIFY(a.setWidth(32767));
    QVERIFY(!a.setWidth(32768));
    QVERIFY(!a.setHeight(70000));
    QVERIFY(!a.setAudioLength(40000));
    QVERIFY(!a.setOriginTextLen(-40000));
    QCOMPARE(a.width(), 32767);
    // Its only setter call was refused, so the height still has its default.
    QCOMPARE(a.height(), 0);
    QVERIFY2(log.contains(QStringLiteral("file size 2147483648 does not fit")),
             qPrintable(log.text()));
    QVERIFY(log.contains(QStringLiteral("width 32768 does not fit")));
}

void TestAttachment::bytesMatchPythonJsonDumps() {
    if (TestSupport::systemPython().isEmpty()) QSKIP("no python3");
    // The reference receives the fields (as JSON read by Python) and builds each form
    // itself: hash and thumbHash copy the keys, the body form names the file only and
    // leaves out both heads.
    const char *code = R"PY(
import sys, json, re
fields = json.loads(sys.stdin.buffer.read().decode('utf-8'))
def address(v):
    if re.match(r'(?i)https?://[^/\\]', v): return v
    return re.split(r'[/\\]', v)[-1]
def form(local):
    d = dict(fields)
    d['hash'] = d['key']
    d['thumbHash'] = d['thumbKey']
    if not local:
        for k in ('srcUri', 'thumbUri', 'originUri', 'aImgUrl', 'aUrl'):
            d[k] = address(d[k])
        del d['rMsgEncryptHead']
        del d['encryptHead']
    return json.dumps(d, sort_keys=True, separators=(',', ':'), ensure_ascii=False)
sys.stdout.buffer.write((form(False) + '\n' + form(True)).encode('utf-8'))
)PY";
    for (const Attachment &a : {Attachment(), fullRecord()}) {
        // The reference is built from the getters, so it checks the writing and not the getters
        // themselves. hash and thumbHash are not passed in, because the script derives them.
        QJsonObject fields;
        fields.insert("srcUri", a.sourceUrl());
        fields.insert("thumbUri", a.thumbUrl());
        fields.insert("originUri", a.originUrl());
        fields.insert("key", a.sourceKey());
        fields.insert("thumbKey", a.thumbKey());
        fields.insert("originKey", a.originKey());
        fields.insert("width", a.width());
        fields.insert("height", a.height());
        fields.insert("audioLength", a.audioLength());
        fields.insert("size", a.sourceSize());
        fields.insert("thumbSize", a.thumbSize());
        fields.insert("originSize", a.originSize());
        fields.insert("antiShot", a.antiShot());
        fields.insert("originTextLen", a.originTextLen());
        fields.insert("noshotEffect", a.noShotEffect());
        fields.insert("mimeType", a.mimeType());
        fields.insert("aTitle", a.articleTitle());
        fields.insert("aImgUrl", a.articleImgUrl());
        fields.insert("aDesc", a.articleDesc());
        fields.insert("aUrl", a.articleUrl());
        fields.insert("rMsgContent", a.getReplyMsgBody());
        fields.insert("rMsgType", int(a.replyMsgType()));
        fields.insert("rMsgSrc", a.getReplyMsgSrc());
        fields.insert("rMsgUid", a.getReplyMsgUid());
        fields.insert("rMsgEncryptHead", a.replyMsgEncryptHead());
        fields.insert("encryptHead", a.encryptHead());
        // The script is plain ASCII, so Latin-1 loses nothing; the fields with their other
        // characters travel separately as UTF-8 JSON on standard input.
        const TestSupport::PythonResult result =
            TestSupport::runPython(QString::fromLatin1(code), {}, QJsonDocument(fields).toJson());
        QVERIFY2(result.ok, qPrintable(result.error));
        // The newline can only be the one between the two forms, since newlines inside values are
        // escaped. The body form comes first.
        const QList<QByteArray> forms = result.output.split('\n');
        QCOMPARE(forms.size(), 2);
        QCOMPARE(a.dumpToBody().toUtf8(), forms.at(0));
        QCOMPARE(a.dumpToLocal().toUtf8(), forms.at(1));
    }
}

// Starts a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAttachment)
#include "tst_attachment.moc"
