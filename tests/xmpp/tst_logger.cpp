/*
 * Checks the logger's filter, its output modes, its file handling and the relay of lines through a
 * tree of loggable objects. Each test logs known texts and then looks at the file, at captured
 * standard output or at a signal spy. Lines bound for a file are written on another thread, so a
 * test flushes or destroys the logger before it reads the file or checks that none exists. The
 * relay tests bind only the root of a tree, so a child's line can arrive only by way of its
 * parents. The process-wide logger is touched in one test, which puts its filter back.
 */
#include "xmpp/JxLoggable.h"
#include "xmpp/JxLogger.h"

#include <QtTest>

#include <QTemporaryDir>
#include <QThread>

#include <iostream>
#include <sstream>

namespace {

// Turns a message type into the matching logging call of the base class, so a data row can choose
// the call by value.
class Source : public JxLoggable {
public:
    // The parent goes to the base constructor, because a child created with a parent must be
    // relayed without any further call.
    explicit Source(QObject *parent = nullptr) : JxLoggable(parent) {}
    void say(JxLogger::MessageType type, const QString &text) {
        switch (type) {
        case JxLogger::DebugMessage: debug(text); break;
        case JxLogger::InformationMessage: info(text); break;
        case JxLogger::WarningMessage: warning(text); break;
        case JxLogger::ReceivedMessage: logReceived(text); break;
        case JxLogger::SentMessage: logSent(text); break;
        // A type with no call of its own, such as NoMessage in the "unnamed" row, is emitted
        // directly and keeps its value.
        default: emit logMessage(type, text); break;
        }
    }
};

// A file that cannot be opened gives an empty list, just as an empty file does. Callers compare
// the size before they index, so a missing file fails the test instead of reading past the end.
QStringList fileLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Text that ends in a line break leaves an empty last piece: "a\nb\n" splits into "a", "b" and
    // "". Dropping it makes the list size equal the number of lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

class TestJxLogger : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void traceFilePath();
    void lineFormat_data();
    void lineFormat();
    void standardOutput();
    void filterAndModes();
    void fileStaysOpen();
    void unopenableFile();
    void burstAcrossReopenings();
    void relayThroughParents();
    void relayConnectedOnce();
    void tracesOnlyWhatReachesSomeone();
    void crossThread();
};

void TestJxLogger::defaults() {
    JxLogger logger;
    QCOMPARE(logger.loggingType(), JxLogger::NoLogging);
    QCOMPARE(logger.logFilePath(), QStringLiteral("JxClientLog.log"));
    // The single value is wrapped in the flags type because QCOMPARE needs the same type on both
    // sides.
    QCOMPARE(logger.messageTypes(), JxLogger::MessageTypes(JxLogger::AnyMessage));
    QCOMPARE(logger.property("loggingType").toInt(), 0);
    // setProperty returns true only for a declared property; an unknown name would become a
    // dynamic property and return false.
    QVERIFY(logger.setProperty("logFilePath", QStringLiteral("x.log")));
    QCOMPARE(logger.logFilePath(), QStringLiteral("x.log"));
    // Qt must know the type by name to carry it in a queued signal from one thread to another.
    QVERIFY(QMetaType::type("JxLogger::MessageType") != QMetaType::UnknownType);
    // The process-wide logger keeps what one caller set for the next one.
    JxLogger *shared = JxLogger::getLogger();
    QVERIFY(shared && shared != &logger);
    shared->setMessageTypes(JxLogger::WarningMessage);
    QCOMPARE(JxLogger::getLogger()->messageTypes(),
             JxLogger::MessageTypes(JxLogger::WarningMessage));
    // The shared logger outlives this test, so a filter left at WarningMessage would apply to
    // later users in the process.
    shared->setMessageTypes(JxLogger::AnyMessage);
}

void TestJxLogger::traceFilePath() {
    // Month, day and hour carry no leading zeros, and minutes and seconds are dropped: 09:12:03 on
    // 5 March 2019 gives 2019_3_5_9. Lines logged within one hour therefore share a file name.
    QCOMPARE(JxLogger::traceFilePath(QStringLiteral("/w/"),
                                     QDateTime(QDate(2019, 3, 5), QTime(9, 12, 3))),
             QStringLiteral("/w/DebugLogs/xmpp_2019_3_5_9.txt"));
    // 23:59 stays in hour 23; the hour is cut off, not rounded.
    QCOMPARE(JxLogger::traceFilePath(QStringLiteral("/w/"),
                                     QDateTime(QDate(2020, 12, 31), QTime(23, 59))),
             QStringLiteral("/w/DebugLogs/xmpp_2020_12_31_23.txt"));
}

void TestJxLogger::lineFormat_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("debug") << int(JxLogger::DebugMessage) << "DEBUG";
    QTest::newRow("info") << int(JxLogger::InformationMessage) << "INFO";
    QTest::newRow("warning") << int(JxLogger::WarningMessage) << "WARNING";
    QTest::newRow("received") << int(JxLogger::ReceivedMessage) << "RECEIVED";
    QTest::newRow("sent") << int(JxLogger::SentMessage) << "SENT";
    // With an empty name the two separators meet, so the line has two spaces between the year and
    // the text.
    QTest::newRow("unnamed") << int(JxLogger::NoMessage) << "";
}

void TestJxLogger::lineFormat() {
    QFETCH(int, type);
    QFETCH(QString, name);
    QTemporaryDir dir;
    // The logger does not create the folder itself, as unopenableFile shows, so it has to exist
    // before the first line.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("DebugLogs")));
    // The path is worked out once and used for both writing and reading, so an hour that changes
    // during the test does no harm.
    const QString path =
        JxLogger::traceFilePath(dir.path() + QLatin1Char('/'), QDateTime::currentDateTime());
    JxLogger logger;
    logger.setLoggingType(JxLogger::FileLogging);
    logger.setLogFilePath(path);
    Source source;
    // The first argument is the logger to leave and the second the one to join; null means there
    // is none to leave.
    source.bindLogger(nullptr, &logger);
    source.say(JxLogger::MessageType(type), QStringLiteral("<iq id=\"1\"/>\nsecond line"));
    logger.flush();

    // Date in the toolkit's text form, the type's name, the text unchanged: nothing else.
    const QStringList lines = fileLines(path);
    // The line break inside the text is written as it is, so one message fills two lines and only
    // the first has a date.
    QCOMPARE(lines.size(), 2);
    // Matches dates such as "Tue Mar 5 09:12:03 2019", where the day has one or two digits.
    const QRegularExpression line(
        QStringLiteral("^[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{1,2} \\d\\d:\\d\\d:\\d\\d \\d{4} ") +
        QRegularExpression::escape(name) + QStringLiteral(" <iq id=\"1\"/>$"));
    QVERIFY2(line.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    QCOMPARE(lines.at(1), QStringLiteral("second line"));
}

void TestJxLogger::standardOutput() {
    // The formatted line, one per message, on standard output; the filter applies.
    std::ostringstream captured;
    // The old buffer has to be back before captured is destroyed, or std::cout would point at
    // freed memory. No check stands between the two swaps, since a failing one returns early and
    // would skip the restore.
    std::streambuf *const saved = std::cout.rdbuf(captured.rdbuf());
    JxLogger logger;
    logger.setLoggingType(JxLogger::StdoutLogging);
    logger.setMessageTypes(JxLogger::ReceivedMessage);
    logger.log(JxLogger::ReceivedMessage, QStringLiteral("<presence/>"));
    logger.log(JxLogger::SentMessage, QStringLiteral("filtered"));
    // Nothing is flushed before this, so in this mode log must have written its line by the time
    // it returns.
    std::cout.rdbuf(saved);
    const QString out = QString::fromLocal8Bit(captured.str().c_str());
    const QRegularExpression line(
        QStringLiteral("^[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{1,2} \\d\\d:\\d\\d:\\d\\d \\d{4} RECEIVED "
                       "<presence/>\n$"));
    // The pattern is anchored at both ends, so a second line from the filtered message would make
    // it fail.
    QVERIFY2(line.match(out).hasMatch(), qPrintable(out));
}

void TestJxLogger::filterAndModes() {
    JxLogger logger;
    QSignalSpy spy(&logger, &JxLogger::message);
    logger.setLoggingType(JxLogger::SignalLogging);
    logger.setMessageTypes(JxLogger::SentMessage | JxLogger::ReceivedMessage);
    logger.log(JxLogger::InformationMessage, QStringLiteral("dropped"));
    logger.log(JxLogger::SentMessage, QStringLiteral("raw <text>"));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<JxLogger::MessageType>(), JxLogger::SentMessage);
    QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("raw <text>")); // no date, no name

    // The logging type is one value, not a set of flags: 3 is not "file and standard
    // output", and neither it nor NoLogging writes a file or emits anything.
    spy.clear();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    logger.setLogFilePath(path);
    logger.setMessageTypes(JxLogger::AnyMessage);
    for (int mode : {int(JxLogger::NoLogging), 3, 5, 8}) {
        logger.setLoggingType(JxLogger::LoggingType(mode));
        logger.log(JxLogger::WarningMessage, QStringLiteral("nothing"));
    }
    // Without the flush, a line still waiting for the writer thread could pass for a file that was
    // never made.
    logger.flush();
    QCOMPARE(spy.size(), 0);
    QVERIFY(!QFile::exists(path));

    // A type outside the filter writes no file line either.
    logger.setLoggingType(JxLogger::FileLogging);
    logger.setMessageTypes(JxLogger::DebugMessage);
    logger.log(JxLogger::WarningMessage, QStringLiteral("filtered"));
    // This type holds two bits and the filter only one of them. Every bit has to be in the filter,
    // so the line is dropped.
    logger.log(JxLogger::MessageType(int(JxLogger::DebugMessage) | int(JxLogger::SentMessage)),
               QStringLiteral("half in"));
    logger.flush();
    QVERIFY(!QFile::exists(path));
    // Shows that the file mode does work here, so the missing file above is due to the filter.
    logger.log(JxLogger::DebugMessage, QStringLiteral("kept"));
    logger.flush();
    QCOMPARE(fileLines(path).size(), 1);
}

void TestJxLogger::fileStaysOpen() {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString moved = dir.filePath(QStringLiteral("moved.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    JxLogger logger;
    logger.setLoggingType(JxLogger::FileLogging);
    logger.setLogFilePath(a);
    logger.flush();
    QVERIFY(!QFile::exists(a)); // opened lazily
    logger.log(JxLogger::InformationMessage, QStringLiteral("1"));
    logger.flush();
    // Renaming the file while it is open tells the two designs apart: a logger that opened the
    // path for each line would create a.txt again, while one that holds the file goes on writing
    // to moved.txt.
    QVERIFY(QFile::rename(a, moved));

    // Same path, new filter: the open file keeps receiving lines.
    logger.setLogFilePath(a);
    logger.setMessageTypes(JxLogger::AnyMessage);
    logger.log(JxLogger::InformationMessage, QStringLiteral("2"));
    logger.flush();
    QCOMPARE(fileLines(moved).size(), 2);
    QVERIFY(!QFile::exists(a));

    // Another path closes it; the next line makes the new file.
    logger.setLogFilePath(b);
    logger.log(JxLogger::InformationMessage, QStringLiteral("3"));
    logger.flush();
    QCOMPARE(fileLines(moved).size(), 2);
    QCOMPARE(fileLines(b).size(), 1);

    // reopen continues the same file.
    logger.reopen();
    logger.log(JxLogger::InformationMessage, QStringLiteral("4"));
    logger.flush();
    // Line "3" is still there beside "4", so reopening appends and does not truncate.
    QCOMPARE(fileLines(b).size(), 2);
    QVERIFY(fileLines(b).at(1).endsWith(QStringLiteral(" INFO 4")));
}

void TestJxLogger::unopenableFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DebugLogs/x.txt"));
    JxLogger logger;
    logger.setLoggingType(JxLogger::FileLogging);
    logger.setLogFilePath(path);
    logger.log(JxLogger::InformationMessage, QStringLiteral("lost")); // no folder: lost quietly
    logger.flush();
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("DebugLogs")));
    // The folder exists now, yet the line is still lost: a failed opening is remembered and not
    // tried again for each line, until reopen is called.
    logger.log(JxLogger::InformationMessage, QStringLiteral("still lost"));
    logger.flush();
    QVERIFY(!QFile::exists(path));
    logger.reopen();
    logger.log(JxLogger::InformationMessage, QStringLiteral("kept"));
    logger.flush();
    // Exactly one line, so the lost ones were not stored up and written later.
    QCOMPARE(fileLines(path).size(), 1);
}

void TestJxLogger::burstAcrossReopenings() {
    // File lines are written by the logger's own thread: a burst keeps its order, each line
    // goes to the file that was current when it was logged, texts beyond ASCII arrive as
    // UTF-8, and the lines still waiting when the logger goes are written first.
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    {
        // The inner scope destroys the logger before the files are read; that takes the place of a
        // flush here.
        JxLogger logger;
        logger.setLogFilePath(a);
        logger.setLoggingType(JxLogger::FileLogging);
        for (int i = 0; i < 3000; ++i)
            logger.log(JxLogger::ReceivedMessage, QStringLiteral("a%1 \u00fc\u4e2d").arg(i));
        // Many of the 3000 lines may still be waiting at this point, and they must end up in a.txt
        // all the same.
        logger.setLogFilePath(b);
        logger.log(JxLogger::SentMessage, QStringLiteral("b0"));
        // Leaving the file mode and coming back must neither lose b0 nor let the line in between
        // into b.txt.
        logger.setLoggingType(JxLogger::SignalLogging);
        logger.log(JxLogger::SentMessage, QStringLiteral("not in a file"));
        logger.setLoggingType(JxLogger::FileLogging);
        logger.log(JxLogger::SentMessage, QStringLiteral("b1"));
    }
    const QStringList inA = fileLines(a);
    QCOMPARE(inA.size(), 3000);
    // Each text carries its number, so a swapped, lost or doubled line shows up at its index.
    for (int i = 0; i < inA.size(); ++i)
        QVERIFY2(inA.at(i).endsWith(QStringLiteral(" RECEIVED a%1 \u00fc\u4e2d").arg(i)),
                 qPrintable(inA.at(i)));
    const QStringList inB = fileLines(b);
    QCOMPARE(inB.size(), 2);
    QVERIFY(inB.at(0).endsWith(QStringLiteral(" SENT b0")));
    QVERIFY(inB.at(1).endsWith(QStringLiteral(" SENT b1")));
}

void TestJxLogger::relayThroughParents() {
    JxLogger logger;
    logger.setLoggingType(JxLogger::SignalLogging);
    QSignalSpy spy(&logger, &JxLogger::message);
    Source root;
    root.bindLogger(nullptr, &logger);

    Source *born = new Source(&root); // relayed by its constructor
    Source *adopted = new Source;     // relayed when it gets the parent
    adopted->setParent(&root);
    Source *grandChild = new Source(adopted); // two levels up
    QObject plain;
    Source *underPlain = new Source(&plain); // a plain parent relays nothing

    born->say(JxLogger::InformationMessage, QStringLiteral("born"));
    adopted->say(JxLogger::InformationMessage, QStringLiteral("adopted"));
    grandChild->say(JxLogger::InformationMessage, QStringLiteral("grand"));
    underPlain->say(JxLogger::InformationMessage, QStringLiteral("plain"));
    QStringList texts;
    for (const auto &args : qAsConst(spy)) texts << args.at(1).toString();
    QCOMPARE(texts, QStringList({"born", "adopted", "grand"}));

    // Moved away: its lines no longer pass through the old parent.
    spy.clear();
    // grandChild keeps its parent but loses its route as well, because its lines passed through
    // adopted.
    adopted->setParent(&plain);
    adopted->say(JxLogger::InformationMessage, QStringLiteral("gone"));
    grandChild->say(JxLogger::InformationMessage, QStringLiteral("gone too"));
    QCOMPARE(spy.size(), 0);
}

void TestJxLogger::relayConnectedOnce() {
    JxLogger logger;
    logger.setLoggingType(JxLogger::SignalLogging);
    QSignalSpy spy(&logger, &JxLogger::message);
    Source root;
    root.bindLogger(nullptr, &logger);
    root.bindLogger(nullptr, &logger); // bound twice
    root.bindLogger(&logger, &logger); // re-bound to the same logger
    QObject elsewhere;
    Source *child = new Source(&root);
    child->setParent(&root); // same parent again
    child->setParent(&elsewhere);
    child->setParent(&root); // away and back

    child->say(JxLogger::SentMessage, QStringLiteral("once"));
    // Every repeated binding or parent change could have added a second connection, and each extra
    // one would deliver the line again.
    QCOMPARE(spy.size(), 1);

    // Switching loggers moves the lines, it does not copy them.
    JxLogger other;
    other.setLoggingType(JxLogger::SignalLogging);
    QSignalSpy otherSpy(&other, &JxLogger::message);
    // Only the root is bound again; the child follows without any call of its own.
    root.bindLogger(&logger, &other);
    child->say(JxLogger::SentMessage, QStringLiteral("moved"));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(otherSpy.size(), 1);
}

// Costly trace lines are built only when they reach a logger that takes them, or someone
// listening to the lines directly.
void TestJxLogger::tracesOnlyWhatReachesSomeone() {
    Source lone;
    QVERIFY(!lone.traces(JxLogger::ReceivedMessage));

    JxLogger logger; // no logging yet
    Source root;
    root.bindLogger(nullptr, &logger);
    Source *child = new Source(&root);
    QVERIFY(!child->traces(JxLogger::ReceivedMessage));
    // The answer follows the logger's current settings, with no new binding. No line reaches the
    // logger while it is in file mode, so this test leaves no log file behind.
    logger.setLoggingType(JxLogger::FileLogging);
    QVERIFY(child->traces(JxLogger::ReceivedMessage));
    logger.setMessageTypes(JxLogger::SentMessage | JxLogger::WarningMessage);
    QVERIFY(!child->traces(JxLogger::ReceivedMessage));
    QVERIFY(child->traces(JxLogger::SentMessage));
    root.bindLogger(&logger, nullptr);
    QVERIFY(!child->traces(JxLogger::SentMessage));

    // A listener on the lines of any object on the way up.
    QStringList heard;
    const auto listener =
        QObject::connect(&root, &JxLoggable::logMessage,
                         [&heard](JxLogger::MessageType, const QString &text) { heard << text; });
    // The root is unbound by now, so the listener alone makes the answer true, for a type the
    // logger's filter would refuse.
    QVERIFY(child->traces(JxLogger::ReceivedMessage));
    child->say(JxLogger::ReceivedMessage, QStringLiteral("heard"));
    QCOMPARE(heard, QStringList{"heard"});
    QObject::disconnect(listener);
    QVERIFY(!child->traces(JxLogger::ReceivedMessage));

    // A plain parent relays nothing.
    QObject plain;
    child->setParent(&plain);
    logger.setMessageTypes(JxLogger::AnyMessage);
    root.bindLogger(nullptr, &logger);
    // The root reaches the logger again, which shows that the child's refusal comes from its plain
    // parent.
    QVERIFY(root.traces(JxLogger::ReceivedMessage));
    QVERIFY(!child->traces(JxLogger::ReceivedMessage));
}

void TestJxLogger::crossThread() {
    JxLogger logger;
    logger.setLoggingType(JxLogger::SignalLogging);
    QSignalSpy spy(&logger, &JxLogger::message);
    QThread thread;
    // Made without a parent, because Qt does not move an object that has one to another thread.
    Source *source = new Source;
    source->bindLogger(nullptr, &logger);
    source->moveToThread(&thread);
    thread.start();
    // source lives in the worker thread, so the call is queued and the line is logged from there.
    QMetaObject::invokeMethod(source, [source] {
        source->say(JxLogger::ReceivedMessage, QStringLiteral("from a worker"));
    });
    // Waiting runs this thread's event loop, which lets a line queued from the worker arrive.
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("from a worker"));
    QMetaObject::invokeMethod(source, &QObject::deleteLater);
    thread.quit();
    // A QThread must not be destroyed while it still runs, so the test waits for it to end.
    thread.wait();
}

QTEST_GUILESS_MAIN(TestJxLogger)
#include "tst_logger.moc"
