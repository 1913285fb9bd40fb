// The language-file loader: encodings, syntax, tags and counted forms, cover files,
// reading mode, and the errors and warnings it reports.

#include "LangTestSupport.h"
#include "lang/lang.h"
#include "lang/langloaderplain.h"
#include "support/FileBytes.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using LangTest::marker;

namespace {

// The directory is made on the first call, once main is running, and lives until the process ends,
// when the destructor of QTemporaryDir removes it together with the fixtures in it.
QTemporaryDir &tempDir() {
    static QTemporaryDir dir;
    return dir;
}

// The default name is one fixed file, so a second call with it overwrites the first fixture. Check
// a loader's results before writing the next one, and give a cover file a name of its own. A
// failed write ends the process, because QVERIFY works by a plain return and cannot stand in a
// function that gives back a value.
QString writeFile(const QByteArray &content, const QString &name = QStringLiteral("lang.strings")) {
    const QString path = tempDir().filePath(name);
    if (!TestSupport::writeFileBytes(path, content)) qFatal("cannot write a fixture");
    return path;
}

// The warnings other than the list of keys the file did not give.
QStringList ownWarnings(const LangLoader &loader) {
    // Without SkipEmptyParts an empty warnings() would split into one empty line, and the callers'
    // isEmpty() checks would fail.
    QStringList lines = loader.warnings().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // remove_if keeps the remaining lines in their order, so callers can compare the result with
    // an ordered list.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &line) {
                                   return line.startsWith(QLatin1String("No value found"));
                               }),
                lines.end());
    return lines;
}

// True when the loader lists the key as not given. The whole line has to match, quotes included,
// so a key whose name merely begins alike does not count.
bool missing(const LangLoader &loader, const char *keyName) {
    return loader.warnings()
        .split(QLatin1Char('\n'))
        .contains(QStringLiteral("No value found for key '%1'").arg(QLatin1String(keyName)));
}

// Runs a shell line that writes a fixture; the file's bytes.
QByteArray shellFixture(const QString &line) {
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    // A shell that cannot start, runs past the default wait or exits with a code other than 0
    // gives an empty array, which the caller treats as a failure. For a line such as "printf ...;
    // iconv ..." the exit code is that of iconv.
    if (!shell.waitForFinished() || shell.exitCode() != 0) return QByteArray();
    return shell.readAllStandardOutput();
}

} // namespace

// Tests write a small language file, build a LangLoaderPlain on it and check errors(), warnings(),
// found() or the texts that lang() gives afterwards. Loads without a request write into one table
// shared by the whole process, and nothing resets it between tests. A test that compares with a
// built-in text therefore needs a key that no earlier load has changed, or takes the text just
// before its own load. QtTest runs the slots in their declared order and pairs a slot with its
// _data function to get one run per row.
class LoaderTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls initTestCase() before the other slots and skips them if it fails, so the tests
    // can rely on the directory.
    void initTestCase() { QVERIFY(tempDir().isValid()); }

    // One error per load, with its exact text.
    void errors_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        // The typed parameters turn the bare literals of the rows into exactly the column types,
        // which QFETCH insists on when it reads them back.
        const auto row = [](const char *name, const QByteArray &content, const QString &error) {
            QTest::newRow(name) << content << error;
        };
        // Three bytes are enough to get a syntax error; fileErrors() shows that two bytes give a
        // file error instead.
        row("no quote before the name", "xyz", "Expected quote before key name!");
        row("no quote after the name", "\"lng_box_ok x",
            "Expected quote after key name 'lng_box_ok'!");
        // The name is already closed, so the error can name the key although the file ends where
        // '=' is due.
        row("name at the end", "\"lng_box_ok\"", "Unexpected end of file in key 'lng_box_ok'!");
        row("no equals sign", "\"lng_box_ok\" : \"a\";", "'=' expected in key 'lng_box_ok'!");
        row("end after equals", "\"lng_box_ok\" = ", "Unexpected end of file in key 'lng_box_ok'!");
        row("no string", "\"lng_box_ok\" = a;", "Expected string after '=' in key 'lng_box_ok'!");
        row("open string", "\"lng_box_ok\" = \"abc", "Unexpected end of file in key 'lng_box_ok'!");
        // This is a real line feed byte between the quotes. The accepted way to write one is a
        // backslash followed by n, as in values_data().
        row("line feed in a value", "\"lng_box_ok\" = \"a\nb\";",
            "Unexpected end of string in key 'lng_box_ok'!");
        // The content ends in a single backslash, so there is no character left for it to escape.
        row("backslash at the end", "\"lng_box_ok\" = \"a\\",
            "Unexpected end of file in key 'lng_box_ok'!");
        row("no semicolon", "\"lng_box_ok\" = \"a\" x",
            "';' expected after \"value\" in key 'lng_box_ok'!");
        // The two spaces are skipped in search of the semicolon, which is why the end of the file
        // is reported and not a wrong character as in the row before.
        row("end after the value", "\"lng_box_ok\" = \"a\"  ",
            "Unexpected end of file in key 'lng_box_ok'!");
        // An unknown key alone brings only a warning. Its entry must still be read through to the
        // semicolon for the parser to reach the second entry, whose name x has no closing quote.
        row("unknown key keeps the syntax", "\"lng_nope\" = \"a\";\n\"x",
            "Expected quote after key name 'x'!");
        row("empty tag name", "\"lng_reconnecting\" = \"{}\";",
            "Expected tag name in key 'lng_reconnecting'!");
        row("tag at the end", "\"lng_reconnecting\" = \"{count",
            "Expected '}' or ':' after tag name in key 'lng_reconnecting'!");
        row("tag without brace", "\"lng_reconnecting\" = \"{count x}\";",
            "Expected '}' or ':' after tag name in key 'lng_reconnecting'!");
        row("tag twice", "\"lng_reconnecting\" = \"{count}{count}\";",
            "Tag 'count' double used in key 'lng_reconnecting'!");
        // The plain and the counted use are the same tag, so mixing them is refused just like a
        // plain repeat.
        row("tag plain and counted", "\"lng_reconnecting\" = \"{count}{count:a|b|c}\";",
            "Tag 'count' double used in key 'lng_reconnecting'!");
        // A counted tag holds at most three forms, so the error comes with the third bar, the one
        // before d.
        row("four forms", "\"lng_reconnecting\" = \"{count:a|b|c|d}\";",
            "Too many values inside counted tag 'count' in 'lng_reconnecting' key!");
        // One form may hold '#' once. Two forms with one '#' apiece are accepted, as the value in
        // encodings() shows.
        row("two hashes", "\"lng_reconnecting\" = \"{count:a|##|c}\";",
            "Replacement '#' double used inside counted tag 'count' in 'lng_reconnecting' key!");
        row("tag in a form", "\"lng_reconnecting\" = \"{count:a{b}|b|c}\";",
            "Unexpected tag inside counted tag 'count' in 'lng_reconnecting' key!");
        row("line feed in a form", "\"lng_reconnecting\" = \"{count:a\nb|b|c}\";",
            "Unexpected end of string inside counted tag 'count' in 'lng_reconnecting' key!");
        // An unescaped quote ends the string while the form is still open, so it is reported with
        // the same text as a line feed.
        row("quote in a form", "\"lng_reconnecting\" = \"{count:a\"|b|c}\";",
            "Unexpected end of string inside counted tag 'count' in 'lng_reconnecting' key!");
        row("end in a form", "\"lng_reconnecting\" = \"{count:a",
            "Unexpected end of file inside counted tag 'count' in 'lng_reconnecting' key!");
        row("backslash ends a form", "\"lng_reconnecting\" = \"{count:a\\",
            "Unexpected end of file inside counted tag 'count' in 'lng_reconnecting' key!");
        // With no line feed after it, the line comment runs into the end of the file.
        row("line comment last", "\"lng_box_ok\" = \"a\"; // the end",
            "Unexpected end of comment!");
        // Even a closed block comment is an error when nothing follows it. The accepted case, with
        // text after the comment, is in entriesAnywhereBetweenJunk().
        row("block comment last", "\"lng_box_ok\" = \"a\"; /* the end */",
            "Unexpected end of comment!");
        row("open block comment", "/* no end", "Unexpected end of comment!");
        row("slash star slash", "/*/ \n", "Unexpected end of comment!");
        // Without the comment this content would give the end-of-file error of the row "name at
        // the end"; the comment's own error takes its place.
        row("comment between tokens at the end", "\"lng_box_ok\" /* c */",
            "Unexpected end of comment!");
    }
    void errors() {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        // This load has no request, so it also writes to the table. What was read before the error
        // stays there: the row "four forms" leaves a, b and c in the forms of lng_reconnecting.
        LangLoaderPlain loader(writeFile(content));
        QCOMPARE(loader.errors(), error);
    }

    void fileErrors() {
        // Inside this function the variable hides the helper missing() from above.
        const QString missing = tempDir().filePath(QStringLiteral("missing.strings"));
        QCOMPARE(LangLoaderPlain(missing).errors(), QStringLiteral("Could not open input file!"));

        // A quote and the letter l make two bytes, too few for a language file. The error carries
        // the full path.
        const QString shortFile = writeFile("\"l", QStringLiteral("short.strings"));
        QCOMPARE(LangLoaderPlain(shortFile).errors(),
                 QStringLiteral("Bad lang input file: %1").arg(shortFile));

        // The explicit length keeps the zero bytes, at which a bare literal would be cut. The
        // seven bytes are FF FE 22 00 6C 00 00: the UTF-16LE mark, two characters and one byte
        // left over.
        const QString odd =
            writeFile(QByteArray("\xFF\xFE\"\0l\0\0", 7), QStringLiteral("odd.strings"));
        // Only the path is looked for, so the rest of this error's wording is not fixed by the
        // test.
        QVERIFY(LangLoaderPlain(odd).errors().contains(odd));

        // Exactly 1 MiB is read; one byte more is refused with the size.
        QByteArray big = "\"lng_connecting\" = \"Big\";";
        // The entry is 25 bytes long and 1048551 spaces follow, 1048576 in all. Spaces after the
        // last semicolon are no error, so only the size decides.
        big.append(QByteArray(int(LangLoaderPlain::kMaxFileSize) - big.size(), ' '));
        LangLoaderPlain exact(writeFile(big, QStringLiteral("big.strings")));
        QVERIFY(exact.errors().isEmpty());
        QCOMPARE(QString(lang(lng_connecting)), QStringLiteral("Big"));
        big.append(' ');
        LangLoaderPlain tooBig(writeFile(big, QStringLiteral("big.strings")));
        QCOMPARE(tooBig.errors(), QStringLiteral("Too big file: 1048577"));
    }

    void byteOrderMarkAlone() {
        // These three bytes are the UTF-8 mark with nothing behind it, which counts as a correct
        // file without entries.
        LangLoaderPlain loader(writeFile("\xEF\xBB\xBF"));
        QVERIFY(loader.errors().isEmpty());
        // Every key must be listed, one per line. Empty parts are kept here, so a line feed at the
        // end would make the count one too high.
        QCOMPARE(loader.warnings().split(QLatin1Char('\n')).size(), int(lngkeys_cnt));
        QVERIFY(ownWarnings(loader).isEmpty());
    }

    // The same entries in every accepted encoding give the same texts. The UTF-16 forms
    // are made by iconv, their marks put in front by printf.
    void encodings_data() {
        QTest::addColumn<QString>("command");
        // %1 becomes the path of the UTF-8 source. In the rows without a mark only the content
        // tells the encoding: the file opens with a quote, which is 22 00 in UTF-16LE and 00 22 in
        // UTF-16BE.
        QTest::newRow("UTF-8") << "cat %1";
        // The backslashes are doubled for C++, so printf receives octal escapes: 357 273 277 is EF
        // BB BF. In the same way 377 376 is FF FE and 376 377 is FE FF.
        QTest::newRow("UTF-8 with mark") << "printf '\\357\\273\\277'; cat %1";
        QTest::newRow("UTF-16LE") << "iconv -f UTF-8 -t UTF-16LE %1";
        QTest::newRow("UTF-16LE with mark") << "printf '\\377\\376'; iconv -f UTF-8 -t UTF-16LE %1";
        QTest::newRow("UTF-16BE") << "iconv -f UTF-8 -t UTF-16BE %1";
        QTest::newRow("UTF-16BE with mark") << "printf '\\376\\377'; iconv -f UTF-8 -t UTF-16BE %1";
    }
    void encodings() {
        QFETCH(QString, command);
        // The last character of the title, U+1F600, needs four bytes in UTF-8 and the surrogate
        // pair D83D DE00 in UTF-16. The guillemets and the Chinese characters cover the two-byte
        // and three-byte lengths.
        const QByteArray source =
            "\"lng_app_title\" = \"\xC2\xAB\xE4\xB8\xAD\xE6\x96\x87\xC2\xBB \xF0\x9F\x98\x80\";\n"
            "\"lng_reconnecting\" = \"R {count:0|\xE4\xB8\x80 #|# \xE2\x80\x94}\";\n";
        const QString utf8 = writeFile(source, QStringLiteral("source.strings"));
        const QByteArray bytes = shellFixture(command.arg(utf8));
        // An empty result means that the shell line failed, for instance because iconv is not
        // installed.
        QVERIFY(!bytes.isEmpty());
        LangLoaderPlain loader(writeFile(bytes, QStringLiteral("encoded.strings")));
        QVERIFY2(loader.errors().isEmpty(), qPrintable(loader.errors()));
        QCOMPARE(QString(lang(lng_app_title)),
                 QStringLiteral("\u00AB\u4E2D\u6587\u00BB \U0001F600"));
        // A counted tag leaves only its marker in the tagged text, while the forms go to sub-keys.
        // For 7 the third form is chosen, its '#' becomes 7, and the result takes the place of the
        // marker after "R ".
        QCOMPARE(QString(lang(lng_reconnecting__tagged)), "R " + marker(lt_count));
        QCOMPARE(QString(lang(lng_reconnecting__count1)), "\u4E00 " + marker(lt_count));
        QCOMPARE(QString(lng_reconnecting(lt_count, 7)), QStringLiteral("R 7 \u2014"));
    }

    void values_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        // QtTest stores a bare literal as a QString, so the value column needs an explicit
        // QByteArray while the text column does not.
        QTest::newRow("carriage return kept") << QByteArray("a\rb") << "a\rb";
        QTest::newRow("tab kept") << QByteArray("a\tb") << "a\tb";
        // A backslash before t is no escape, so both characters stay in the text.
        QTest::newRow("backslash t kept") << QByteArray("a\\tb") << "a\\tb";
        // The file holds two backslashes and an n. The pair becomes one backslash, and the n after
        // it is then an ordinary letter, not part of a line feed escape.
        QTest::newRow("backslash backslash n") << QByteArray("a\\\\nb") << "a\\nb";
        QTest::newRow("escaped line feed") << QByteArray("a\\nb") << "a\nb";
        // The escaped brace does not open a tag. Otherwise {x} would be refused, since this key
        // takes no such tag.
        QTest::newRow("escaped quote and brace") << QByteArray("\\\"\\{x}") << "\"{x}";
        // These characters have a meaning only inside a tag; outside of one they are plain text.
        QTest::newRow("plain marks") << QByteArray("} | # :") << "} | # :";
        // A value that is given but empty replaces the built-in text with an empty one.
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void values() {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        LangLoaderPlain loader(writeFile("\"lng_fetching_info\" = \"" + value + "\";"));
        QVERIFY(loader.errors().isEmpty());
        QCOMPARE(QString(lang(lng_fetching_info)), text);
    }

    void entriesAnywhereBetweenJunk() {
        // No space is needed between tokens or entries, and a comment, tab or line end may stand
        // between any two tokens tried here. The text ends in a semicolon and a line feed, so no
        // comment touches the end of the file.
        LangLoaderPlain loader(writeFile("/* head */\"lng_close\"=\"C\";\"lng_submit\" // x\n"
                                         "=\n\t\"S\"\r\n/**/;\n"));
        QVERIFY(loader.errors().isEmpty());
        QCOMPARE(QString(lang(lng_close)), QStringLiteral("C"));
        QCOMPARE(QString(lang(lng_submit)), QStringLiteral("S"));
    }

    void countedForms() {
        LangLoaderPlain three(
            writeFile("\"lng_status_lastseen_minutes\" = \"L {count:none|# min|# mins} ago\";\n"));
        QVERIFY(three.errors().isEmpty());
        // 0 takes the first form, 1 the second and 9 the third. The first form has no '#', so the
        // number itself does not appear in its text.
        QCOMPARE(QString(lng_status_lastseen_minutes(lt_count, 0)), QStringLiteral("L none ago"));
        QCOMPARE(QString(lng_status_lastseen_minutes(lt_count, 1)), QStringLiteral("L 1 min ago"));
        QCOMPARE(QString(lng_status_lastseen_minutes(lt_count, 9)), QStringLiteral("L 9 mins ago"));
        QVERIFY(!missing(three, "lng_status_lastseen_minutes__count2"));

        // Two forms: the third keeps its built-in text and is listed as missing.
        LangLoaderPlain two(writeFile("\"lng_status_lastseen_hours\" = \"{count:x|# h} ago\";\n"));
        QVERIFY(two.errors().isEmpty());
        QCOMPARE(QString(lang(lng_status_lastseen_hours__count1)), marker(lt_count) + " h");
        // This holds only as long as no earlier load in the process has given the third form.
        QCOMPARE(QString(lang(lng_status_lastseen_hours__count2)), marker(lt_count) + " hours");
        QVERIFY(missing(two, "lng_status_lastseen_hours__count2"));
        QVERIFY(!missing(two, "lng_status_lastseen_hours__count1"));

        // A counted form for a tag the key takes as text: warned, the built-in text stays,
        // the forms delivered before stay, and the next entry is read.
        const QString imagesBefore = lang(lng_settings_images_cached__tagged);
        LangLoaderPlain plainTag(
            writeFile("\"lng_settings_images_cached\" = \"{count:a|# b|# c} {size:x|y}\";\n"
                      "\"lng_continue\" = \"Go\";\n"));
        QVERIFY(plainTag.errors().isEmpty());
        QCOMPARE(ownWarnings(plainTag),
                 QStringList{"Unexpected counted tag 'size' in key 'lng_settings_images_cached', "
                             "not using value."});
        QCOMPARE(QString(lang(lng_settings_images_cached__tagged)), imagesBefore);
        // Tags are handled from left to right: the three forms of count were stored before the
        // size tag made the loader drop the whole text.
        QCOMPARE(QString(lang(lng_settings_images_cached__count2)), marker(lt_count) + " c");
        QVERIFY(missing(plainTag, "lng_settings_images_cached__tagged"));
        QCOMPARE(QString(lang(lng_continue)), QStringLiteral("Go"));

        // A counted form on a key whose text takes the tag only plainly, with one value.
        LangLoaderPlain oneValue(writeFile("\"lng_mediaview_n_of_count\" = \"{n} {count:z}\";"));
        QCOMPARE(ownWarnings(oneValue),
                 QStringList{"Unexpected counted tag 'count' in key 'lng_mediaview_n_of_count', "
                             "not using value."});
    }

    void warnedValuesKeepTheBuiltInText_data() {
        QTest::addColumn<QByteArray>("content");
        // The key travels as an int, a type that QtTest columns accept without registration, and
        // is cast back to LangKey in the test.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("warning");
        QTest::newRow("tag of another key")
            << QByteArray("\"lng_action_user_left\" = \"{who} x\";")
            << int(lng_action_user_left__tagged)
            << "Unexpected tag 'who' in key 'lng_action_user_left', not using value.";
        // A name that is no tag at all gets a different wording from a known tag used in the wrong
        // key, as in the row above.
        QTest::newRow("not a tag at all") << QByteArray("\"lng_action_user_left\" = \"{nope} x\";")
                                          << int(lng_action_user_left__tagged)
                                          << "Tag 'nope' not found in key 'lng_action_user_left', "
                                             "not using value.";
        QTest::newRow("tag on a plain key")
            << QByteArray("\"lng_action_you_joined\" = \"{user}\";") << int(lng_action_you_joined)
            << "Unexpected tag 'user' in key "
               "'lng_action_you_joined', not using value.";
        // A raw command character would forge markers and links past every tag check.
        QTest::newRow("command character")
            << QByteArray("\"lng_action_user_joined\" = \"{from}\x10 ( \x10\";")
            << int(lng_action_user_joined__tagged)
            << "Command character in key 'lng_action_user_joined', not using value.";
        // The middle form carries the bytes, so the text of __count1 is the one that must stay as
        // it was.
        QTest::newRow("command character in a form")
            << QByteArray("\"lng_many_typing\" = \"{count:a|\x10\x08|c}\";")
            << int(lng_many_typing__count1)
            << "Command character in key 'lng_many_typing', not using value.";
    }
    void warnedValuesKeepTheBuiltInText() {
        QFETCH(QByteArray, content);
        QFETCH(int, key);
        QFETCH(QString, warning);
        // The comparison is with the table as it stands just before this load, whatever earlier
        // tests have put there.
        const QString before = lang(LangKey(key));
        // The added lng_close entry proves that the refused value is passed over as a whole and
        // that reading goes on behind it.
        LangLoaderPlain loader(writeFile(content + "\n\"lng_close\" = \"Shut\";\n"));
        QVERIFY(loader.errors().isEmpty());
        QCOMPARE(ownWarnings(loader), QStringList{warning});
        QCOMPARE(QString(lang(LangKey(key))), before);
        QCOMPARE(QString(lang(lng_close)), QStringLiteral("Shut"));
        // A refused value does not count as given, so the key is also in the list of missing ones.
        QVERIFY(missing(loader, langKeyName(LangKey(key))));
    }

    void unknownKeyWarnsAndGoesOn() {
        // The value of an unknown key is skipped without tag checks: neither the tag x nor its two
        // forms bring a second warning. Escapes still count, since the quote after the backslash
        // must not end the string.
        LangLoaderPlain loader(
            writeFile("\"lng_nope\" = \"{x:1|2\\\"}\";\"lng_wait_reconnecting\" = \"W\";"));
        QVERIFY(loader.errors().isEmpty());
        QCOMPARE(ownWarnings(loader), QStringList{"Unknown key 'lng_nope'!"});
        QCOMPARE(QString(lang(lng_wait_reconnecting)), QStringLiteral("W"));
    }

    void laterEntryAndCoverWin() {
        // The cover needs its own file name, because the main file below is written under the
        // default one.
        const QString cover = writeFile("\"lng_discoverying_server\" = \"cover\";\n",
                                        QStringLiteral("cover.strings"));
        // lng_discoverying_server is set three times, to "first", "main" and then "cover", because
        // the cover is read after the main file. langOriginal() must still give the built-in text
        // after all three.
        LangLoaderPlain loader(writeFile("\"lng_discoverying_server\" = \"first\";\n"
                                         "\"lng_upgrading_db\" = \"first\";\n"
                                         "\"lng_upgrading_db\" = \"second\";\n"
                                         "\"lng_discoverying_server\" = \"main\";\n"),
                               LangLoaderRequest(), cover);
        QVERIFY(loader.errors().isEmpty());
        QCOMPARE(QString(lang(lng_upgrading_db)), QStringLiteral("second"));
        QCOMPARE(QString(lang(lng_discoverying_server)), QStringLiteral("cover"));
        QCOMPARE(QString(langOriginal(lng_discoverying_server)), QStringLiteral("Discovering..."));
    }

    void anErrorStopsTheLoad() {
        const QString cover =
            writeFile("\"lng_upgrading_db_box\" = \"cover\";\n", QStringLiteral("cover2.strings"));
        const QString before = lang(lng_upgrading_db_box);
        // The first entry is applied and the second ends the load at its fourth form. The entries
        // behind it and the cover file are then not applied.
        LangLoaderPlain loader(writeFile("\"lng_network_timeout\" = \"applied\";\n"
                                         "\"lng_reconnecting\" = \"{count:a|b|c|d}\";\n"
                                         "\"lng_server_error\" = \"never\";\n"
                                         "\"x\" = \"y\" ;"),
                               LangLoaderRequest(), cover);
        QCOMPARE(loader.errors(),
                 QStringLiteral(
                     "Too many values inside counted tag 'count' in 'lng_reconnecting' key!"));
        QCOMPARE(QString(lang(lng_network_timeout)), QStringLiteral("applied"));
        QCOMPARE(QString(lang(lng_server_error)), QStringLiteral("Internal server error."));
        QCOMPARE(QString(lang(lng_upgrading_db_box)), before);
        // The three forms read before the error stay.
        QCOMPARE(QString(lang(lng_reconnecting__count2)), QStringLiteral("c"));

        // The main file is applied before the cover is opened, so its text stays although the load
        // ends in an error.
        LangLoaderPlain missingCover(writeFile("\"lng_flood_error\" = \"kept\";\n"),
                                     LangLoaderRequest(),
                                     tempDir().filePath(QStringLiteral("none.strings")));
        QCOMPARE(missingCover.errors(), QStringLiteral("Could not open input cover file!"));
        QCOMPARE(QString(lang(lng_flood_error)), QStringLiteral("kept"));
    }

    void readingMode() {
        const QString before = lang(lng_deleted);
        const QString file = writeFile("\"lng_deleted\" = \"D\";\n\"lng_slogan\" = \"S\";\n"
                                       "\"lng_nope\" = \"N\";\n"
                                       "\"lng_chat_status_members\" = \"{count:a|b|c}\";\n");
        // A request that names a key collects its text in found() and leaves the table alone. The
        // unknown lng_nope in the same file must not bring a warning here.
        LangLoaderPlain one(file, LangLoaderRequest(lng_slogan));
        QVERIFY(one.errors().isEmpty());
        QCOMPARE(one.found(), (QMap<LangKey, QString>{{lng_slogan, "S"}}));
        QVERIFY(ownWarnings(one).isEmpty());
        QCOMPARE(QString(lang(lng_deleted)), before);

        // lngkeys_cnt, which is no key itself, asks for every key the file gives.
        LangLoaderPlain all(file, LangLoaderRequest(lngkeys_cnt));
        QVERIFY(all.errors().isEmpty());
        QCOMPARE(all.found(),
                 (QMap<LangKey, QString>{{lng_deleted, "D"},
                                         {lng_slogan, "S"},
                                         {lng_chat_status_members__tagged, marker(lt_count)}}));
        // The sub-keys are absent from found(), yet they count as given and so are not listed as
        // missing.
        QVERIFY(!missing(all, "lng_chat_status_members__count1"));
        QVERIFY(missing(all, "lng_intro"));
        QCOMPARE(QString(lang(lng_deleted)), before);
        QCOMPARE(QString(lang(lng_chat_status_members__count1)), marker(lt_count) + " member");

        // Requested keys that the file does not give are left out of found(), not entered with an
        // empty text.
        LangLoaderPlain three(file, LangLoaderRequest(lng_deleted, lng_box_ok, lng_cancel));
        QCOMPARE(three.found(), (QMap<LangKey, QString>{{lng_deleted, "D"}}));
    }

    // The built-in source is itself a correct language file that gives every key.
    void builtInSourceLoadsClean() {
        QFile source(QStringLiteral(TESSALY_LANG_STRINGS));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray all = source.readAll();
        LangLoaderPlain reading(writeFile(all), LangLoaderRequest(lngkeys_cnt));
        QVERIFY(reading.errors().isEmpty());
        // An empty list of warnings also means that no key is missing, sub-keys included.
        QVERIFY(reading.warnings().isEmpty());
        QCOMPARE(reading.found().value(lng_app_name), QStringLiteral("Tessaly"));

        // Two keys taken out: exactly two lines, in key order, no line feed at the end, and
        // asking twice adds nothing.
        QByteArray two = all;
        for (const QByteArray &entry : {QByteArray("\"lng_weekday7\" = \"Sun\";\n"),
                                        QByteArray("\"lng_cancel\" = \"Cancel\";\n")}) {
            // replace() does nothing when the entry is not there, so a changed source text has to
            // fail here and not in the comparison below.
            QVERIFY(two.contains(entry));
            two.replace(entry, QByteArray());
        }
        LangLoaderPlain missingTwo(writeFile(two), LangLoaderRequest(lngkeys_cnt));
        // The order is that of the key numbers, not that in which the entries were taken out
        // above.
        const QString expected = QStringLiteral("No value found for key 'lng_weekday7'\n"
                                                "No value found for key 'lng_cancel'");
        QCOMPARE(missingTwo.warnings(), expected);
        QCOMPARE(missingTwo.warnings(), expected);
        QVERIFY(missingTwo.errors().isEmpty());
        // lngkeys_cnt lies one past the last key and -1 before the first. Marking either as found
        // must leave the list unchanged.
        missingTwo.foundKeyValue(lngkeys_cnt);
        missingTwo.foundKeyValue(LangKey(-1));
        QCOMPARE(missingTwo.warnings(), expected);
    }
};

// This main makes a QCoreApplication and no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(LoaderTest)
#include "tst_loader.moc"
