/*
 * Feeds hand-built command lines to settingsParseArgs() and checks what ends up in the global
 * settings, in the warnings and in the log. The settings belong to the whole process, so they are
 * put back to known values around each test and compared as one snapshot. Rows of data cover
 * options, access tokens, partner links and share links, and a loop with a fixed seed adds random
 * and damaged links. The "-workdir" tests use real temporary folders and the current directory,
 * which they restore themselves.
 */
#include "core/commandline.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"

#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

// arguments() swaps this marker for the path of _folder, both in the arguments and in the expected
// values. The rows can then speak of a folder whose name differs from run to run.
const QString kTempMarker = QStringLiteral("<existing folder>");

// Puts back the settings that startSettings() reads. The parser only sets what its arguments ask
// for, so a value left by one test would show up in the next. A setting added to the snapshot
// needs a line here as well.
void resetStartSettings() {
    cSetTestMode(false);
    cSetDebug(false);
    cSetFromAutoStart(false);
    cSetNoStartUpdate(false);
    cRefSendPaths().clear();
    cSetWorkingDir(QString());
    cSetStartUrl(QString());
    cSetStartFromUrl(false);
    cSetToPhoneNumber(QString());
    cSetToGroupName(QString());
    cSetShareFromOutside(false);
    cSetToShareContent(QString());
    cSetAccessToken(QString());
}

// The keys are the names used in the "changed" column of arguments_data(). A row naming a key that
// is missing here fails, because the lookup gives an invalid value.
QVariantMap startSettings() {
    return {
        {QStringLiteral("testMode"), cTestMode()},
        {QStringLiteral("debug"), gDebug},
        {QStringLiteral("fromAutoStart"), cFromAutoStart()},
        {QStringLiteral("noStartUpdate"), cNoStartUpdate()},
        {QStringLiteral("sendPaths"), cSendPaths()},
        {QStringLiteral("workingDir"), cWorkingDir()},
        {QStringLiteral("startUrl"), cStartUrl()},
        {QStringLiteral("startFromUrl"), cStartFromUrl()},
        {QStringLiteral("toPhoneNumber"), cToPhoneNumber()},
        {QStringLiteral("toGroupName"), cToGroupName()},
        {QStringLiteral("shareFromOutside"), cShareFromOutside()},
        {QStringLiteral("toShareContent"), cToShareContent()},
        {QStringLiteral("accessToken"), cAccessToken()},
    };
}

// Runs the parser on the program's own path followed by args.
void parse(const QStringList &args) {
    // The strings are all stored before a pointer to one is taken, so the vector no longer grows
    // while argv points into its elements. Both vectors live until the parser has returned.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(QCoreApplication::applicationFilePath()));
    for (const QString &arg : args) storage.push_back(arg.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &arg : storage) argv.push_back(arg.data());
    // The closing null is part of the C convention for argv but is not counted: parse({"a"})
    // passes a count of 2 with three pointers.
    argv.push_back(nullptr);
    settingsParseArgs(int(storage.size()), argv.data());
}

// The payload of a link: the JSON text's UTF-8 bytes in Base64, written as hexadecimal.
QString payload(const QByteArray &json) { return QString::fromLatin1(json.toBase64().toHex()); }

// For the JSON text {} the Base64 form is "e30=", so the link reads "ov-data=6533303d".
QString shareLink(const QByteArray &json) { return QStringLiteral("ov-data=") + payload(json); }

// Carries the same payload as shareLink(); only the text in front tells the parser to read it as a
// partner's request.
QString partnerLink(const QByteArray &json) {
    return QStringLiteral("vestrahop:sendmsg?ov-data=") + payload(json);
}

} // namespace

// QtTest calls init() and cleanup() around each row of a data-driven test, so each row starts from
// the reset settings.
class CommandLineTest : public QObject {
    Q_OBJECT

    InitOpenSSL *_openSSL = nullptr;
    // A member rather than a local, so that the folder exists for all the rows of arguments().
    QTemporaryDir _folder;

private slots:
    void initTestCase() {
        // parse() encodes its arguments as UTF-8, so the locale's codec is set to the same
        // encoding whatever the machine uses.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        _openSSL = new InitOpenSSL();
        QVERIFY(_folder.isValid());
    }
    void cleanupTestCase() { delete _openSSL; }
    void init() { resetStartSettings(); }
    void cleanup() { resetStartSettings(); }

    // A row lists only the settings it changes; arguments() checks the others against their
    // defaults. The "share" row expects a rebuilt object, not the text received: the title is
    // trimmed, the name and icon sent in the link come out empty, and so do the thumb given as a
    // number and the description left out.
    void arguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QVariantMap>("changed"); // settings that differ from their defaults

        auto row = [](const char *name, const QStringList &args, const QVariantMap &changed) {
            QTest::newRow(name) << args << changed;
        };
        // With this map a row states that the arguments change no setting in the snapshot.
        const QVariantMap none;

        row("nothing", {}, none);
        // A single argument that is neither an option nor a link becomes the access token.
        row("bare token", {QStringLiteral("a1b2c3")},
            {{QStringLiteral("accessToken"), QStringLiteral("a1b2c3")}});
        row("test mode alone is no token", {QStringLiteral("-testmode")},
            {{QStringLiteral("testMode"), true}});
        // The token must be the sole argument; with two there is no choosing between them and both
        // are dropped.
        row("two bare arguments are no token", {QStringLiteral("a"), QStringLiteral("b")}, none);
        row("flags",
            {QStringLiteral("-debug"), QStringLiteral("-autostart"), QStringLiteral("-noupdate")},
            {{QStringLiteral("debug"), true},
             {QStringLiteral("fromAutoStart"), true},
             {QStringLiteral("noStartUpdate"), true}});
        row("options are case-sensitive", {QStringLiteral("-TestMode"), QStringLiteral("-x")},
            none);
        // "-testmode" stands after "-sendpath" and is therefore a path: it appears in the list and
        // testMode stays false.
        row("send paths take the rest",
            {QStringLiteral("-sendpath"), QStringLiteral("a"), QStringLiteral("b"),
             QStringLiteral("-testmode")},
            {{QStringLiteral("sendPaths"),
              QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("-testmode")}}});
        // With nothing after it, "-sendpath" leaves the list empty, and the option before it still
        // counts.
        row("send paths need one", {QStringLiteral("-debug"), QStringLiteral("-sendpath")},
            {{QStringLiteral("debug"), true}});
        // Right after parsing the folder has no slash at its end. The slash appears once the log
        // has started, as workFolderSurvivesLogStart() shows.
        row("existing work folder", {QStringLiteral("-workdir"), kTempMarker},
            {{QStringLiteral("workingDir"), kTempMarker}});
        // The argument after "--" is kept whole, including the blank inside it.
        row("url", {QStringLiteral("--"), QStringLiteral("https://example.org/a b")},
            {{QStringLiteral("startUrl"), QStringLiteral("https://example.org/a b")}});
        row("url marker last", {QStringLiteral("-debug"), QStringLiteral("--")},
            {{QStringLiteral("debug"), true}});

        // Partner links; a link alone is never taken for an access token.
        row("phone link", {QStringLiteral("vestrahop:sendmsg?tophonenumber=13800000000")},
            {{QStringLiteral("startFromUrl"), true},
             {QStringLiteral("toPhoneNumber"), QStringLiteral("13800000000")}});
        // Everything behind "=" is kept as it came: "%2B" is not decoded to "+", and the blank
        // does not end the number.
        row("phone link taken verbatim",
            {QStringLiteral("vestrahop:sendmsg?tophonenumber=%2B86;rm -rf")},
            {{QStringLiteral("startFromUrl"), true},
             {QStringLiteral("toPhoneNumber"), QStringLiteral("%2B86;rm -rf")}});
        // An empty number discards the whole link, so startFromUrl stays false too.
        row("phone link without number", {QStringLiteral("vestrahop:sendmsg?tophonenumber=")},
            none);
        // The prefix is matched by exact case. Two arguments are passed, so the rule that makes a
        // lone argument a token plays no part.
        row("partner prefix in other case",
            {QStringLiteral("-debug"), QStringLiteral("VestraHop:sendmsg?tophonenumber=1")},
            {{QStringLiteral("debug"), true}});
        // Blanks around the action and the data are dropped, but the one inside "Design team"
        // stays.
        row("join group",
            {partnerLink("{\"action\":\" auto_join_mucroom \",\"data\":\"  Design team \"}")},
            {{QStringLiteral("startFromUrl"), true},
             {QStringLiteral("toGroupName"), QStringLiteral("Design team")}});
        // Blanks and a line end around the hexadecimal digits are removed before decoding. The
        // friend's number lands in the same setting as one from a phone link.
        row("add friend, payload trimmed",
            {QStringLiteral("vestrahop:sendmsg?ov-data=  ") +
             payload("{\"action\":\"auto_add_friend\",\"data\":\"13900000000\"}") +
             QStringLiteral("\n")},
            {{QStringLiteral("startFromUrl"), true},
             {QStringLiteral("toPhoneNumber"), QStringLiteral("13900000000")}});
        // The payload decodes well, yet an action that is not known leaves even startFromUrl
        // unset.
        row("other partner action",
            {partnerLink("{\"action\":\"delete_everything\",\"data\":\"x\"}")}, none);
        row("partner link, empty payload", {QStringLiteral("vestrahop:sendmsg?ov-data=   ")}, none);

        // Share links.
        row("share",
            {shareLink(
                "{\"action\":\" ov-share "
                "\",\"ov_share_content_type\":\"web\",\"ov_share_web_title\":\" Title \","
                "\"ov_share_web_url\":\"https://example.org/p\",\"ov_share_app_id\":\"app1\","
                "\"ov_share_app_name\":\"Spoofed\",\"ov_share_app_icon\":\"http://evil/"
                "icon\",\"ov_share_web_thumb\":5}")},
            {{QStringLiteral("shareFromOutside"), true},
             {QStringLiteral("toShareContent"),
              QStringLiteral("{\"ov_share_app_icon\":\"\",\"ov_share_app_id\":\"app1\",\"ov_share_"
                             "app_name\":\"\","
                             "\"ov_share_content_type\":\"web\",\"ov_share_web_des\":\"\",\"ov_"
                             "share_web_thumb\":\"\","
                             "\"ov_share_web_title\":\"Title\",\"ov_share_web_url\":\"https://"
                             "example.org/p\"}")}});
        // A content type alone is not enough; without an app id nothing is shared.
        row("share without app id",
            {shareLink("{\"action\":\"ov-share\",\"ov_share_content_type\":\"web\"}")}, none);
        // The content type and the app id are both there, so the action is the only reason for the
        // refusal.
        row("share with another action",
            {shareLink("{\"action\":\"share\",\"ov_share_content_type\":\"web\",\"ov_share_app_"
                       "id\":\"a\"}")},
            none);

        // Broken payloads set nothing, at every stage of decoding.
        row("not hexadecimal", {QStringLiteral("ov-data=zz11")}, none);
        // Three digits do not make whole bytes.
        row("odd hexadecimal", {QStringLiteral("ov-data=abc")}, none);
        // The blank goes in after four digits, between two whole bytes. Blanks are trimmed only at
        // the ends, and QByteArray::fromHex() by itself would skip this one and decode the rest.
        row("hex with blanks",
            {QStringLiteral("ov-data=") + payload("{\"action\":\"ov-share\",\"ov_share_content_"
                                                  "type\":\"w\",\"ov_share_app_id\":\"a\"}")
                                              .insert(4, QLatin1Char(' '))},
            none);
        // The hexadecimal layer is valid here and gives "!!!!", which has no character of the
        // Base64 alphabet.
        row("not base64",
            {QStringLiteral("ov-data=") + QString::fromLatin1(QByteArray("!!!!").toHex())}, none);
        // The byte 0xFF cannot occur in UTF-8, so this payload passes the hexadecimal and Base64
        // steps and fails at the text.
        row("not utf-8",
            {QStringLiteral("ov-data=") +
             QString::fromLatin1(QByteArray("{\"action\":\"ov-share\xff\"}").toBase64().toHex())},
            none);
        row("not json", {shareLink("action=ov-share")}, none);
        // The object inside would be a valid share; it is refused because the outermost value must
        // be an object.
        row("json array",
            {shareLink("[{\"action\":\"ov-share\",\"ov_share_content_type\":\"w\",\"ov_share_app_"
                       "id\":\"a\"}]")},
            none);
        row("empty share payload", {QStringLiteral("ov-data=")}, none);
        // The digits decode to the two characters "No", too short for a full Base64 group of four
        // and far from a JSON object.
        row("broken partner payload", {QStringLiteral("vestrahop:sendmsg?ov-data=4e6f")}, none);
    }
    void arguments() {
        QFETCH(QStringList, args);
        QFETCH(QVariantMap, changed);

        // The same absolute form is used for the argument and the expected value, so the
        // comparison is between equal spellings.
        const QString folder = QDir(_folder.path()).absolutePath();
        for (QString &arg : args) {
            if (arg == kTempMarker) arg = folder;
        }
        // init() has just reset the settings, so this snapshot holds the defaults. It must be
        // taken before parse().
        QVariantMap expected = startSettings(); // the defaults
        for (auto i = changed.cbegin(); i != changed.cend(); ++i) {
            expected.insert(i.key(), i.value() == kTempMarker ? QVariant(folder) : i.value());
        }

        parse(args);
        const QVariantMap got = startSettings();
        // Walks the whole snapshot and not just the row's changes, so a setting altered by mistake
        // fails the row and is named in the message.
        for (auto i = expected.cbegin(); i != expected.cend(); ++i) {
            QVERIFY2(
                got.value(i.key()) == i.value(),
                qPrintable(QStringLiteral("%1: got '%2', expected '%3'")
                               .arg(i.key(), got.value(i.key()).toString(), i.value().toString())));
        }
    }

    // Random bytes behind the link prefixes, and mutated valid payloads: nothing crashes,
    // and a link is never taken for an access token.
    void randomLinks() {
        // The fixed seed makes each run try the same links, so a failure can be repeated.
        QRandomGenerator generator(20240917);
        const QByteArray valid =
            payload("{\"action\":\"ov-share\",\"ov_share_content_type\":\"web\","
                    "\"ov_share_app_id\":\"a\"}")
                .toLatin1();
        const char *prefixes[] = {
            "ov-data=", "vestrahop:sendmsg?ov-data=", "vestrahop:sendmsg?tophonenumber="};
        // Odd rounds damage a valid payload and even rounds use random bytes, while the prefix
        // changes with round % 3. As 2 and 3 share no factor, the six combinations each come up
        // 500 times.
        for (int round = 0; round < 3000; ++round) {
            QByteArray body;
            if (round % 2) {
                body = valid;
                for (int flips = int(generator.bounded(1, 4)); flips > 0; --flips) {
                    // One to three bytes are replaced. Zero is left out because it would end the C
                    // string early and cut off the rest of the argument.
                    body[int(generator.bounded(body.size()))] = char(generator.bounded(1, 256));
                }
            } else {
                body.resize(int(generator.bounded(0, 80)));
                for (char &c : body) c = char(generator.bounded(1, 256));
            }
            // Without this, a share accepted in one round would still be set in the next and hide
            // what that round did.
            resetStartSettings();
            // The argument is built from raw bytes and does not go through parse(), whose
            // conversion from QString to UTF-8 would change bytes that are not valid text.
            const QByteArray arg = QByteArray(prefixes[round % 3]) + body;
            std::vector<QByteArray> storage{
                QFile::encodeName(QCoreApplication::applicationFilePath()), arg};
            char *argv[] = {storage[0].data(), storage[1].data(), nullptr};
            settingsParseArgs(2, argv);
            QVERIFY(cAccessToken().isEmpty());
            // Damage may leave a payload that is still accepted; what is stored must then still be
            // a JSON object.
            if (cShareFromOutside()) {
                QVERIFY(QJsonDocument::fromJson(cToShareContent().toUtf8()).isObject());
            }
        }
    }

    // Each parse gives the process a new instance number. On the paths: for
    // /x/App.app/Contents/MacOS/App, going up twice from the executable's folder gives /x/App.app,
    // which the directory and the name must form together.
    void processIdentity() {
        parse({});
        const uint64 first = cInstance();
        parse({});
        QVERIFY(cInstance() != first);
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        // The bundle holds the executable in its "Contents/MacOS".
        QCOMPARE(cExeDir() + cExeName(),
                 QDir::cleanPath(exe.absolutePath() + QStringLiteral("/../..")));
        // The two parts are joined without a separator, so the directory has to bring its own
        // slash.
        QVERIFY(cExeDir().endsWith(QLatin1Char('/')));
    }

    // The token's length is logged, never the token.
    void tokenIsNotLogged() {
        // Declared before the capture, so the capture ends first and the folder goes last.
        TestSupport::TempWorkingDir dir;
        TestSupport::LogCapture capture;
        parse({QStringLiteral("s3cr3t-t0ken-value")});
        QCOMPARE(cAccessToken(), QStringLiteral("s3cr3t-t0ken-value"));
        QVERIFY(capture.contains(QStringLiteral("start args has token:18")));
        // Looks for the first piece of the token only, so a shortened token in the log would fail
        // as well.
        QVERIFY(!capture.contains(QStringLiteral("s3cr3t")));
    }

    // "-workdir" takes an existing folder; one that is not found is ignored, made by no one,
    // and named for the log with the data folder used instead. The argument after "-workdir"
    // is its folder, whatever it looks like; a "-workdir" that stands last is ignored.
    void workFolder_data() {
        QTest::addColumn<QStringList>("args"); // "<root>" is a fresh folder of the test
        QTest::addColumn<QString>("kept");     // the working directory after; empty: none
        QTest::addColumn<QString>("ignored");  // the folder the log is told of, or none
        const QString root = QStringLiteral("<root>");
        QTest::newRow("existing") << QStringList{"-workdir", root} << root << QString();
        // Neither "new" nor "new/data" may be created, "-debug" after the folder still counts, and
        // the warning repeats the path with its closing slash.
        QTest::newRow("missing, with its parents")
            << QStringList{"-workdir", root + "/new/data/", "-debug"} << QString()
            << root + "/new/data/";
        QTest::newRow("a file") << QStringList{"-workdir", root + "/file"} << QString()
                                << root + "/file";
        QTest::newRow("below a file")
            << QStringList{"-workdir", root + "/file/data"} << QString() << root + "/file/data";
        // The ignored name is empty but not null. workFolder() tells the two apart with isNull():
        // empty expects a warning with an empty name, null expects no warning.
        QTest::newRow("empty") << QStringList{"-workdir", ""} << QString() << QString("");
        QTest::newRow("last, without a folder")
            << QStringList{"-debug", "-workdir"} << QString() << QString();
        // "-testmode" is used up as the folder's name, so the warning names it and test mode stays
        // off.
        QTest::newRow("an option in its place")
            << QStringList{"-workdir", "-testmode"} << QString() << QString("-testmode");
        // A folder that is not found does not clear the one accepted before it.
        QTest::newRow("a later missing one keeps the earlier")
            << QStringList{"-workdir", root, "-workdir", root + "/gone"} << root << root + "/gone";
    }
    void workFolder() {
        QFETCH(QStringList, args);
        QFETCH(QString, kept);
        QFETCH(QString, ignored);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QFile file(root.path() + QStringLiteral("/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The marker may be only the start of an argument, as in "<root>/file", so it is replaced
        // within the text.
        for (QString &arg : args) arg.replace(QStringLiteral("<root>"), root.path());
        kept.replace(QStringLiteral("<root>"), root.path());
        ignored.replace(QStringLiteral("<root>"), root.path());
        const QString previousCurrent = QDir::currentPath();
        // A relative name such as "-testmode" would be created in the current directory. With that
        // set to the fresh root, the listing below would show it.
        QVERIFY(QDir::setCurrent(root.path()));
        parse(args);
        // Restored before the comparisons, because a failing QCOMPARE leaves the function at once.
        QDir::setCurrent(previousCurrent);
        QCOMPARE(cWorkingDir(), kept);
        // Nothing is made: not the missing folder, not the option's name, not below the file.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("file")});
        QCOMPARE(cTestMode(), false);
        QCOMPARE(gDebug, args.contains(QStringLiteral("-debug")));
        // The log's line names the folder not found and the data folder used instead, as the
        // log's start settled it.
        cSetWorkingDir(QStringLiteral("/settled/"));
        // The warnings take the data folder from the settings at the time of this call, not at the
        // time of parsing, so the folder set just above appears in the text.
        const QStringList warnings = settingsArgWarnings();
        if (ignored.isNull()) {
            QCOMPARE(warnings, QStringList());
        } else {
            QCOMPARE(warnings,
                     QStringList{QStringLiteral("-workdir %1: the folder was not found; the data "
                                                "folder /settled/ is used instead")
                                     .arg(ignored)});
        }
    }

    // The folder chosen with "-workdir" survives the opening of the log.
    void workFolderSurvivesLogStart() {
        // Starting the log moves the current directory to the working folder, so the old one is
        // remembered for the end.
        const QString previousCurrent = QDir::currentPath();
        QTemporaryDir folder;
        parse({QStringLiteral("-workdir"), folder.path()});
        logsInit();
        LOG_I(QStringLiteral("in the chosen folder"));
        // Starting the log also adds the closing slash to the folder that parse() stored without
        // one.
        const QString expected = QDir(folder.path()).absolutePath() + QLatin1Char('/');
        QCOMPARE(cWorkingDir(), expected);
        QVERIFY(!QDir(expected + QStringLiteral("DebugLogs"))
                     .entryList({QStringLiteral("log_*.txt")})
                     .isEmpty());
        QCOMPARE(QDir::currentPath() + QLatin1Char('/'), expected);
        // The log is closed and the directory left before the temporary folder is removed at the
        // end of the scope.
        logsClose();
        QDir::setCurrent(previousCurrent);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_cmdline.moc"
