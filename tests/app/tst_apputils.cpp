// The shared utilities: the three eliders measured through the text engine (in a monospace
// face whose every character is one unit wide), the format checks, the encodings checked
// against Python's, the XML bytes of an element re-read by Python, and the personal-cloud
// queue under racing threads.

#include "app/apputils.h"
#include "support/PythonScript.h"
#include "ui/style/style_core.h"

#include <QDomDocument>
#include <QFontDatabase>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

QByteArray python(const QString &script, const QByteArray &input) {
    const TestSupport::PythonResult result = TestSupport::runPython(script, {}, input);
    return result.ok ? result.output.trimmed() : result.error.toUtf8();
}

} // namespace

class AppUtilsTest : public QObject {
    Q_OBJECT

    style::Font _font;

    // The width of n characters of the monospace face: every text of n characters measures
    // this, and it grows with n, so a width of n units fits exactly the texts of at most n.
    int units(int n) const { return App::stringWidthByFont(QString(n, QLatin1Char('x')), _font); }

private slots:
    void initTestCase() {
        style::startManager();
        QVERIFY(QFontDatabase::addApplicationFont(
                    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf") >= 0);
        _font = style::Font(14, 0, QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(App::stringWidthByFont("ABCDEFGHIJKL", _font), units(12));
        QCOMPARE(App::stringWidthByFont("...JKL", _font), units(6));
        QCOMPARE(App::stringWidthByFont("...", _font), units(3));
        for (int n = 1; n < 16; ++n) QVERIFY(units(n) > units(n - 1));
        // Lines measure as the widest.
        QCOMPARE(App::stringWidthByFont("abc\nabcde\nab", _font), units(5));
    }
    void cleanupTestCase() {
        _font = style::Font();
        style::stopManager();
    }

    // Widths in units (characters); "plus" adds pixels.
    void eliders_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("plus");
        QTest::addColumn<int>("endIndex");
        QTest::addColumn<QString>("elided");
        const QString t = "ABCDEFGHIJKL";
        QTest::newRow("start") << "start" << t << 6 << 0 << 0 << "...JKL";
        QTest::newRow("tail") << "tail" << t << 6 << 0 << 0 << "ABC...";
        QTest::newRow("start, exact fit") << "start" << t << 12 << 0 << 0 << t;
        QTest::newRow("tail, empty text") << "tail"
                                          << "" << 0 << 0 << 0 << "";
        QTest::newRow("end index, empty text") << "end"
                                               << "" << 1 << 0 << 3 << "";
        QTest::newRow("start, ellipsis wide") << "start" << t << 3 << 0 << 0 << "";
        QTest::newRow("tail, ellipsis wide") << "tail" << t << 3 << 0 << 0 << "";
        QTest::newRow("end index, ellipsis wide") << "end" << t << 3 << 0 << 5 << "";
        QTest::newRow("start, ellipsis alone fits") << "start" << t << 3 << 1 << 0 << "";
        QTest::newRow("tail, ellipsis alone fits") << "tail" << t << 3 << 1 << 0 << "...";
        QTest::newRow("end 5, width 11") << "end" << t << 11 << 0 << 5 << "AB...GHIJKL";
        QTest::newRow("end 5, width 10") << "end" << t << 10 << 0 << 5 << "A...GHIJKL";
        QTest::newRow("end 5, width 9") << "end" << t << 9 << 0 << 5 << "...GHIJKL";
        QTest::newRow("end 5, width 8") << "end" << t << 8 << 0 << 5 << "...HIJKL";
        QTest::newRow("end 1, tail too wide") << "end" << t << 7 << 0 << 1 << "AB...KL";
        QTest::newRow("end at the last character") << "end" << t << 6 << 0 << 11 << "ABC...";
        QTest::newRow("end past the text") << "end" << t << 6 << 0 << 12 << "";
        QTest::newRow("negative end: the whole text is the tail")
            << "end" << t << 8 << 0 << -1 << "AB...JKL";
        // Where a search over the text's advances could cut otherwise than laying out every
        // candidate: a grapheme is never cut, a right-to-left text elides by its logical
        // order, a width one pixel short of a candidate's passes it.
        const QString smiley = QStringLiteral("\U0001F600");
        QTest::newRow("start, empty text") << "start"
                                           << "" << 0 << 0 << 0 << "";
        QTest::newRow("end 5, one pixel short of 11")
            << "end" << t << 11 << -1 << 5 << "A...GHIJKL";
        QTest::newRow("start, pair not cut")
            << "start"
            << "ABCDEFGHI" + smiley + "JK" << 6 << 0 << 0 << "...JK";
        QTest::newRow("tail, pair not cut")
            << "tail"
            << "AB" + smiley + "CDEFGHIJKL" << 6 << 0 << 0 << "AB...";
        QTest::newRow("end, pair not cut")
            << "end"
            << "AB-CDEFGH" + smiley + "IJ" << 7 << 0 << 2 << "AB...IJ";
        QTest::newRow("start, mark kept with its base")
            << "start" << QStringLiteral("ABCDEFGHIe\u0301JK") << 7 << 0 << 0
            << QStringLiteral("...e\u0301JK");
        QTest::newRow("start, no mark without its base")
            << "start" << QStringLiteral("ABCDEFGHIe\u0301JK") << 6 << 0 << 0 << "...JK";
        QTest::newRow("start, right to left")
            << "start" << QStringLiteral("\u05d0\u05d1\u05d2\u05d3\u05d4\u05d5\u05d6\u05d7") << 6
            << 0 << 0 << QStringLiteral("...\u05d5\u05d6\u05d7");
    }
    void eliders() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, plus);
        QFETCH(int, endIndex);
        QFETCH(QString, elided);
        width = units(width) + plus;
        QString result;
        if (kind == "start") result = App::clipsStringToWidth(text, width, _font);
        if (kind == "tail") result = App::clipsStringToWidthTail(text, width, _font);
        if (kind == "end")
            result = App::clipsStringToWidthWithEndIndex(text, width, _font, endIndex);
        QCOMPARE(result, elided);
    }

    void passwordAndIdentifierChecks_data() {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passes");
        QTest::newRow("valid: plain") << "valid"
                                      << "Pa55!~" << true;
        QTest::newRow("valid: space") << "valid"
                                      << "a b" << false;
        QTest::newRow("valid: empty") << "valid"
                                      << "" << true;
        QTest::newRow("valid: code 127 (kept)") << "valid" << QString(QChar(127)) << true;
        QTest::newRow("valid: tab") << "valid"
                                    << "a\tb" << false;
        QTest::newRow("valid: accented") << "valid"
                                         << "caf\u00e9" << false;
        QTest::newRow("format: letters") << "format"
                                         << "abcdef" << false;
        QTest::newRow("format: digits") << "format"
                                        << "123456" << false;
        QTest::newRow("format: both among others") << "format"
                                                   << "#a!1?" << true;
        QTest::newRow("format: accented letter") << "format"
                                                 << "\u00e91" << false;
        QTest::newRow("format: full-width digit") << "format"
                                                  << "a\uff11" << false;
        QTest::newRow("id: letters and digits") << "id"
                                                << "Orvo42" << true;
        QTest::newRow("id: empty") << "id"
                                   << "" << true;
        QTest::newRow("id: underscore") << "id"
                                        << "a_b" << false;
        QTest::newRow("id: hyphen") << "id"
                                    << "a-b" << false;
        QTest::newRow("id: accented") << "id"
                                      << "\u00e9" << false;
        QTest::newRow("digits: empty") << "digits"
                                       << "" << false;
        QTest::newRow("digits: leading zeros") << "digits"
                                               << "007" << true;
        QTest::newRow("digits: sign") << "digits"
                                      << "-1" << false;
        QTest::newRow("digits: plus") << "digits"
                                      << "+1" << false;
        QTest::newRow("digits: space") << "digits"
                                       << "1 2" << false;
        QTest::newRow("digits: full-width") << "digits"
                                            << "\uff11\uff12" << false;
        QTest::newRow("digits: NUL inside")
            << "digits" << QString::fromLatin1("12\0ab", 5) << false;
        QTest::newRow("digits: NUL first") << "digits" << QString(QChar(0)) << false;
    }
    void passwordAndIdentifierChecks() {
        QFETCH(QString, check);
        QFETCH(QString, text);
        QFETCH(bool, passes);
        bool result = !passes;
        if (check == "valid") result = App::checkPasswordValid(text);
        if (check == "format") result = App::checkPasswordFormate(text);
        if (check == "id") result = App::checkOrvoIDValid(text);
        if (check == "digits") result = App::isNumberOnly(text);
        QCOMPARE(result, passes);
    }

    void encodingsMatchPython() {
        QCOMPARE(App::toHexBase64("abc"), QStringLiteral("59574a6a"));
        QCOMPARE(App::toHexBase64(""), QString());
        const QString text = QStringLiteral("user=\u5f20\u4e09&x=1\U0001F600");
        QCOMPARE(App::toHexBase64(text).toLatin1(),
                 python("import sys,base64,binascii;"
                        "print(binascii.hexlify(base64.b64encode(sys.stdin.buffer.read()))"
                        ".decode())",
                        text.toUtf8()));
        QCOMPARE(App::QStringToCString(QStringLiteral("\u00e9")), std::string("\xc3\xa9"));
    }

    void csvFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "abc"
                               << "abc";
        QTest::newRow("comma") << "a,b"
                               << "\"a,b\"";
        QTest::newRow("quotes doubled") << "say \"hi\""
                                        << "\"say \"\"hi\"\"\"";
        QTest::newRow("line break") << "a\nb"
                                    << "\"a\nb\"";
        QTest::newRow("formula") << "=1+2"
                                 << "'=1+2";
        QTest::newRow("plus") << "+1"
                              << "'+1";
        QTest::newRow("minus with comma") << "-1,2"
                                          << "\"'-1,2\"";
        QTest::newRow("at") << "@cmd"
                            << "'@cmd";
        QTest::newRow("empty") << ""
                               << "";
    }
    void csvFields() {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(App::correctCSVString(text), field);
    }

    void elementBytes() {
        QDomDocument document;
        QVERIFY(document.setContent(QStringLiteral("<m to=\"a@b\"><body>h\u00e9 &amp; &lt;</body>"
                                                   "<x xmlns=\"urn:t\"><i n=\"1\"/></x></m>")));
        const QByteArray bytes = App::domElementToByte(document.documentElement());
        QCOMPARE(bytes, QByteArray("<m to=\"a@b\">\n<body>h\xc3\xa9 &amp; "
                                   "&lt;</body>\n<x xmlns=\"urn:t\">\n<i n=\"1\"/>\n</x>\n</m>\n"));
        QCOMPARE(python("import sys,xml.etree.ElementTree as E;"
                        "e=E.fromstring(sys.stdin.buffer.read());"
                        "print(e.tag,e.get('to'),e.find('body').text,"
                        "e.find('{urn:t}x/{urn:t}i').get('n'))",
                        bytes),
                 QStringLiteral("m a@b h\u00e9 & < 1").toUtf8());
    }

    void queue() {
        App::pushUidToStoreOrvoCloud("u1", 1);
        App::pushUidToStoreOrvoCloud("u1", 5);
        QCOMPARE(App::cateogryOfUidToStoreOrvoCloud("u1", false), qint64(5));
        QCOMPARE(App::lastUidToStoreOrvoCloud(), QStringLiteral("u1"));
        QCOMPARE(App::cateogryOfUidToStoreOrvoCloud("u1", true), qint64(5));
        // Both list entries went with the one removal.
        QCOMPARE(App::lastUidToStoreOrvoCloud(), QString());
        QCOMPARE(App::cateogryOfUidToStoreOrvoCloud("u1", false), qint64(-1));
        QCOMPARE(App::cateogryOfUidToStoreOrvoCloud("never", true), qint64(-1));

        // An empty id at the head is dropped from the list; its category stays.
        App::pushUidToStoreOrvoCloud("", 3);
        App::pushUidToStoreOrvoCloud("u2", 0);
        App::pushUidToStoreOrvoCloud("u3", 2);
        QCOMPARE(App::lastUidToStoreOrvoCloud(), QStringLiteral("u2"));
        QCOMPARE(App::cateogryOfUidToStoreOrvoCloud("", false), qint64(3));
        App::removeUidToStoreOrvoCloud("u2");
        QCOMPARE(App::lastUidToStoreOrvoCloud(), QStringLiteral("u3"));
        App::removeUidToStoreOrvoCloud("u3");
        App::removeUidToStoreOrvoCloud("");
        QCOMPARE(App::lastUidToStoreOrvoCloud(), QString());
    }

    // Eight threads push, look up and remove ten thousand ids each.
    void queueUnderThreads() {
        std::vector<std::thread> threads;
        std::vector<int> wrong(8, 0);
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([t, &wrong] {
                for (int i = 0; i < 10000; ++i) {
                    const QString uid = QStringLiteral("t%1-%2").arg(t).arg(i);
                    App::pushUidToStoreOrvoCloud(uid, i);
                    App::lastUidToStoreOrvoCloud();
                    if (App::cateogryOfUidToStoreOrvoCloud(uid, i % 2) != i) ++wrong[t];
                    if (!(i % 2)) App::removeUidToStoreOrvoCloud(uid);
                }
            });
        }
        for (auto &thread : threads) thread.join();
        for (int w : wrong) QCOMPARE(w, 0);
        QCOMPARE(App::lastUidToStoreOrvoCloud(), QString());
    }
};

QTEST_MAIN(AppUtilsTest)
#include "tst_apputils.moc"
