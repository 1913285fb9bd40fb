// The road of a newcomer: scripts/with-service, which scripts/run ends in after its build,
// started here exactly so. Its deployment files first, with a program that only reports what
// it was given: a deployment file it did not write is left alone, --service links the user's
// file, and the stand-in run writes its own and starts and stops the service. Then the real
// program against the real stand-in service without a display: the script's own X server,
// the demo accounts it prints, the start page left with Return, the account's digits, a wrong
// password and then the right one typed into the account step with xdotool, the debug log through
// login, bootstrap and online, and neither the passwords nor the session's access token in the
// debug log or the XMPP trace. The pictures of the screen are held against pictures that the
// program's own painting code makes on the same X server (app_chatrowgrab): the refused
// password's error line on the account step, then the main window whose chat list holds the
// two chats that other demo accounts opened before (clients of the session layer,
// tessaly-session-client), one row above the other, and no error line. Skipped when the X
// tools, Prosody or the programs are missing. At the end, with "Store Password" left unticked,
// the remembered account read back through the storage layer keeps no password, and no file
// of the data folder holds one as typed. The code road goes through the window as well: the
// account step's link (found on the screen by its picture), the account, the code the service
// sent for it as the script tells it on the terminal, and online, with neither the code nor the
// session id in the logs. And a person's first text: a chat opened from the chat list by a click
// (its unread count cleared on the service, which the account's other client hears of), a text
// typed and sent with Return, received word for word by the other account's client; then a file and
// a photo pasted into the composer and sent, which reach the other account through the service's
// object store and open there with its keys, and the other account's remote destroy of its message,
// carried out and confirmed by the program. Logging out and in again three times in a row, each
// time with a text sent (the second sign-in by the Orvo ID the script printed, through the account
// step's "Orvo ID login"), with the program alive through every logout and quit by Ctrl+Q at
// the end; and a crash of the program, after which the service stays for the client still signed
// in to it until that one signs out. The account step's server field, which names the server
// discovered, clicked, opens the server search box. And two windows: the script with --second
// beside a running first run joins its service and display with a data folder of its own and
// leaves the first run's deployment file as it is; a text typed in the first window reaches the
// second live. And the browser helper from the chat screen: the demo bot's share opens its page
// in the helper, whose Favor files the page into the account's cloud folder on the service and
// whose page download lands in the download folder; the demo channel's article opens its page
// there too, and the program's end waits for the helper, so that neither meets its X server
// gone. And a person's whole road through the screens (personsRoad, the test
// app_standin_road), with the controls found by what the program's probe says it shows. And
// what a stand-in test starts ends with it, however it ends (app_standin_ends).

#include "core/logs.h"
#include "servers/OwnedProcess.h"
#include "servers/ProsodyServer.h"
#include "session/registry/AccountManager.h"
#include "support/BuiltProgram.h"
#include "support/ProgramBundle.h"
#include "support/ProgramWindows.h"
#include "support/SessionBus.h"
#include "support/WidgetShots.h"
#include "support/XServer.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

#include <signal.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

constexpr int kWaitMs = 120000;

QString serviceProgram() { return binaryDir() + QStringLiteral("/tests/servers/tessaly-service"); }
QString scriptPath() { return sourceDir() + QStringLiteral("/scripts/with-service"); }

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A bundle whose program writes down its deployment file and its arguments, then ends.
struct ReportingBundle {
    QTemporaryDir root;
    QString program() const {
        return root.path() + QStringLiteral("/Tessaly.app/Contents/MacOS/Tessaly");
    }
    QString deployment() const {
        return root.path() + QStringLiteral("/Tessaly.app/Contents/Resources/deployment.ini");
    }
    QString seen(const char *what) const {
        return QString::fromUtf8(readAll(root.path() + QLatin1Char('/') + QLatin1String(what)));
    }
    bool create() {
        if (!QDir().mkpath(QFileInfo(program()).path())) return false;
        if (!writeFile(program(), "#!/bin/sh\nroot=$(dirname \"$0\")/../../..\n"
                                  "cat \"$root/Tessaly.app/Contents/Resources/deployment.ini\" "
                                  "> \"$root/deployment\"\nprintf '%s\\n' \"$@\" > "
                                  "\"$root/arguments\"\n"
                                  "while [ -e \"$root/hold\" ]; do sleep 0.1; done\n")) {
            return false;
        }
        return QFile::setPermissions(program(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
    }
    // Starts the script with these arguments before the program.
    void start(QProcess &script, const QStringList &args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":reported")); // no X server
        env.insert(QStringLiteral("TESSALY_SERVICE_PROGRAM"), serviceProgram());
        script.setProcessEnvironment(env);
        script.start(scriptPath(), args + QStringList{program(), QStringLiteral("-debug")});
    }
    // While the file "hold" exists, the program waits before it ends.
    QString hold() const { return root.path() + QStringLiteral("/hold"); }
    // Waits until the program wrote down its arguments (the file "arguments" exists).
    bool waitForProgram(QProcess &script) const {
        const QString arguments = root.path() + QStringLiteral("/arguments");
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(arguments) && waited.elapsed() < kWaitMs &&
               script.state() != QProcess::NotRunning) {
            script.waitForFinished(100);
        }
        return QFileInfo::exists(arguments);
    }
    // Runs the script with these arguments before the program; its exit code.
    int run(const QStringList &args, QString *said = nullptr) {
        TestServers::OwnedProcess script;
        start(script, args);
        if (!script.waitForFinished(kWaitMs)) {
            script.kill();
            script.waitForFinished();
            return -1;
        }
        if (said) *said = QString::fromLocal8Bit(script.readAllStandardError());
        return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    }
};

// What the script printed for the person about each demo account, a line of its list
// ("    u1001 <password> Ada   (Orvo ID ada1001)") matched by `line`: account -> the line's
// second capture.
QMap<QString, QString> printedPerAccount(const QString &said, const QRegularExpression &line) {
    QMap<QString, QString> out;
    auto it = line.globalMatch(said);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.insert(m.captured(1), m.captured(2));
    }
    return out;
}

// The demo accounts as account -> password.
QMap<QString, QString> printedAccounts(const QString &said) {
    static const QRegularExpression line(QStringLiteral("^    (u\\d+) (\\S+) \\S+"),
                                         QRegularExpression::MultilineOption);
    return printedPerAccount(said, line);
}

// The Orvo IDs printed beside them: account -> ID.
QMap<QString, QString> printedOrvoIds(const QString &said) {
    static const QRegularExpression line(QStringLiteral("^    (u\\d+) .*\\(Orvo ID (\\S+)\\)$"),
                                         QRegularExpression::MultilineOption);
    return printedPerAccount(said, line);
}

// Every file of the data folder's debug-log folder (the debug log and the XMPP trace).
QByteArray allLogs(const QString &workdir) {
    QByteArray all;
    const QDir logs(workdir + QStringLiteral("DebugLogs"));
    for (const QString &name : logs.entryList(QDir::Files)) all += readAll(logs.filePath(name));
    return all;
}

// Waits until the program's debug log holds the line, or the script ended.
bool waitForLog(const ProgramBundle &bundle, QProcess &script, const QString &line) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kWaitMs) {
        if (bundle.log().contains(line)) return true;
        if (script.state() == QProcess::NotRunning) return false;
        script.waitForFinished(100);
    }
    return false;
}

// Every place in `screen` where `part` lies pixel for pixel (each colour channel within a
// small tolerance, for smoothing that rounds differently), as the top-left corner there.
QList<QPoint> placesOf(const QImage &screen, const QImage &part) {
    constexpr int kTolerance = 6;
    const QImage s = screen.convertToFormat(QImage::Format_RGB32);
    const QImage t = part.convertToFormat(QImage::Format_RGB32);
    const auto close = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= kTolerance &&
               std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
    };
    QList<QPoint> places;
    if (t.isNull()) return places;
    for (int y = 0; y + t.height() <= s.height(); ++y) {
        for (int x = 0; x + t.width() <= s.width(); ++x) {
            bool same = true;
            for (int ty = 0; same && ty < t.height(); ++ty) {
                const QRgb *row = reinterpret_cast<const QRgb *>(s.constScanLine(y + ty)) + x;
                const QRgb *want = reinterpret_cast<const QRgb *>(t.constScanLine(ty));
                for (int tx = 0; same && tx < t.width(); ++tx) same = close(row[tx], want[tx]);
            }
            if (same) places << QPoint(x, y);
        }
    }
    return places;
}

// The centre of the pixels of `colour` (each channel within a small tolerance) in `screen`;
// null when there are none.
QPoint centreOfColour(const QImage &screen, const QColor &colour) {
    const QImage s = screen.convertToFormat(QImage::Format_RGB32);
    QRect found;
    for (int y = 0; y < s.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(s.constScanLine(y));
        for (int x = 0; x < s.width(); ++x) {
            if (std::abs(qRed(row[x]) - colour.red()) <= 6 &&
                std::abs(qGreen(row[x]) - colour.green()) <= 6 &&
                std::abs(qBlue(row[x]) - colour.blue()) <= 6)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found.isNull() ? QPoint() : found.center();
}

// A process of the tree under test: its number, its start time (which tells it from a later
// process with the same number) and its command line.
struct TreeProcess {
    qint64 pid = 0;
    QByteArray start;
    QString command;
};

// The fields of the process's stat file after its name (state first); empty when it is gone.
QList<QByteArray> statFields(qint64 pid) {
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const int name = stat.lastIndexOf(')');
    return name < 0 ? QList<QByteArray>() : stat.mid(name + 2).split(' ');
}

// Every process that descends from `root`, as the kernel's parent links say now.
QList<TreeProcess> descendantsOf(qint64 root) {
    QMultiMap<qint64, qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        const QList<QByteArray> f = statFields(pid);
        if (f.size() > 19) children.insert(f.at(1).toLongLong(), pid);
    }
    QList<TreeProcess> tree;
    QList<qint64> next = children.values(root);
    while (!next.isEmpty()) {
        const qint64 pid = next.takeFirst();
        next += children.values(pid);
        QByteArray command = readAll(QStringLiteral("/proc/%1/cmdline").arg(pid));
        command.replace('\0', ' ');
        tree.append({pid, statFields(pid).value(19), QString::fromLocal8Bit(command).trimmed()});
    }
    return tree;
}

// Whether the process still runs: there, the same one, and not a zombie.
bool stillRuns(const TreeProcess &p) {
    const QList<QByteArray> f = statFields(p.pid);
    return f.size() > 19 && f.at(19) == p.start && f.at(0) != "Z";
}

class Tools {
public:
    explicit Tools(const QString &display) {
        _env = QProcessEnvironment::systemEnvironment();
        _env.insert(QStringLiteral("DISPLAY"), display);
    }
    QString run(const QString &tool, const QStringList &args) const {
        QProcess process;
        process.setProcessEnvironment(_env);
        process.start(tool, args);
        if (!process.waitForFinished(kWaitMs) || process.exitCode() != 0) return QString();
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    QString window() const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            const QStringList ids = run(QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), QStringLiteral("^Tessaly( |$)")})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (!ids.isEmpty()) return ids.last();
            QThread::msleep(100);
        }
        return QString();
    }
    void type(const QString &text) const {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }
    void key(const QString &key) const {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
    }
    // Puts the file on the clipboard as `type`, and waits until the clipboard gives it back:
    // xclip ends at once and leaves the selection to a child of its own, which takes it from
    // the X server only when it first runs. A paste before that, on a busy machine, pastes
    // what the clipboard held before (the last file sent, sent again).
    bool copyToClipboard(const QString &type, const QString &file) const {
        const QStringList selection{QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                    QStringLiteral("-t"), type};
        run(QStringLiteral("xclip"), selection + QStringList{QStringLiteral("-i"), file});
        const QString copied = QString::fromLocal8Bit(readAll(file));
        QElapsedTimer waited;
        for (waited.start(); waited.elapsed() < kWaitMs; QThread::msleep(100))
            if (run(QStringLiteral("xclip"), selection + QStringList{QStringLiteral("-o")}) ==
                copied)
                return true;
        return false;
    }
    // A picture of the whole screen, saved under the name in the test-output folder.
    QImage picture(const QString &name) const {
        const QString file = testOutputDir() + QLatin1Char('/') + name;
        run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
        return QImage(file);
    }
    // Pictures of the screen until each of `parts` lies in one once (or the wait is over):
    // the last picture, and where each part lies in it.
    QImage pictureShowing(const QString &name, const QList<QImage> &parts,
                          QList<QList<QPoint>> *places) const {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const QImage screen = picture(name);
            places->clear();
            bool all = true;
            for (const QImage &part : parts) {
                places->append(placesOf(screen, part));
                all = all && places->last().size() == 1;
            }
            if (all || waited.elapsed() > kWaitMs) return screen;
            QThread::msleep(300);
        }
    }

private:
    QProcessEnvironment _env;
};

// A client of the session layer in a process of its own (tessaly-session-client), driven by
// lines on its standard input.
class SessionClient {
public:
    ~SessionClient() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.closeWriteChannel();
        if (!_process.waitForFinished(kWaitMs)) {
            _process.kill();
            _process.waitForFinished();
        }
    }
    bool start(const QString &deployment, const QString &folder) {
        QDir().mkpath(folder);
        _process.setStandardErrorFile(folder + QStringLiteral("/stderr.txt"));
        _process.start(QStringLiteral(TESSALY_SESSION_CLIENT), {deployment, folder});
        return _process.waitForStarted(kWaitMs) && !waitFor(QStringLiteral("ready")).isNull();
    }
    void say(const QString &line) {
        _process.write(line.toUtf8() + '\n');
        _process.waitForBytesWritten(kWaitMs);
    }
    // The next line that starts with `prefix`; null when none came.
    QString waitFor(const QString &prefix) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            while (_process.canReadLine()) {
                const QString line = QString::fromUtf8(_process.readLine()).trimmed();
                said << line;
                if (line.startsWith(prefix)) return line;
            }
            if (_process.state() == QProcess::NotRunning) break;
            _process.waitForReadyRead(100);
        }
        return QString();
    }
    QStringList said;

private:
    TestServers::OwnedProcess _process;
};

// `user` signs in with a client of the session layer and writes to u1001, which opens their
// chat on the service while u1001 is away; then signs out. Empty when that went well, else
// what the client said.
QString openChatWithU1001(const QString &deployment, const QString &folder, const QString &user,
                          const QString &password, const QString &text) {
    SessionClient client;
    if (!client.start(deployment, folder)) return QStringLiteral("no start");
    client.say(QStringLiteral("password %1 %2").arg(user, password));
    if (client.waitFor(QStringLiteral("online")) != QLatin1String("online"))
        return client.said.join(QLatin1Char('\n'));
    // The message is sealed for the recipient's key bundle: it must be at hand first.
    client.say(QStringLiteral("bundle u1001"));
    if (client.waitFor(QStringLiteral("bundle ")) != QLatin1String("bundle u1001 1"))
        return client.said.join(QLatin1Char('\n'));
    const QString uid = QStringLiteral("seed-") + user;
    client.say(QStringLiteral("send u1001 %1 %2").arg(uid, text));
    if (!client.waitFor(QStringLiteral("sent ") + uid)
             .startsWith(QStringLiteral("sent %1 0 ").arg(uid)))
        return client.said.join(QLatin1Char('\n'));
    client.say(QStringLiteral("logout"));
    client.waitFor(QStringLiteral("signed-out"));
    return QString();
}

// The IQ requests of the XMPP trace: each sent one by its id with its payload element (the
// last segment of its namespace), the ids answered, and the answers that were errors.
struct IqTrace {
    QMap<QString, QString> sent;
    QSet<QString> answered;
    QStringList errors; // "<element> <condition>", one per error answer

    QStringList unanswered() const {
        QStringList out;
        for (auto it = sent.cbegin(); it != sent.cend(); ++it)
            if (!answered.contains(it.key())) out << it.key() + QLatin1Char(' ') + it.value();
        return out;
    }
    int count(const QString &element) const {
        return int(std::count(sent.cbegin(), sent.cend(), element));
    }
};

IqTrace iqTrace(const QByteArray &logs) {
    static const QRegularExpression sentIq(
        QStringLiteral(" SENT <iq ([^>]*)>(?:<[\\w:]+ xmlns='([^']*)')?"));
    static const QRegularExpression receivedIq(QStringLiteral(" RECEIVED <iq ([^>]*)>(.*)$"));
    static const QRegularExpression id(QStringLiteral("\\bid='([^']+)'"));
    static const QRegularExpression condition(QStringLiteral("<error[^>]*><([\\w-]+)"));
    IqTrace trace;
    for (const QString &line : QString::fromUtf8(logs).split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch m = sentIq.match(line); m.hasMatch()) {
            const QString which = id.match(m.captured(1)).captured(1);
            if (!which.isEmpty()) trace.sent.insert(which, m.captured(2).section('/', -1));
        } else if (const QRegularExpressionMatch r = receivedIq.match(line); r.hasMatch()) {
            const QString which = id.match(r.captured(1)).captured(1);
            trace.answered.insert(which);
            if (r.captured(1).contains(QStringLiteral("type='error'")))
                trace.errors << trace.sent.value(which, QStringLiteral("?")) + QLatin1Char(' ') +
                                    condition.match(r.captured(2)).captured(1);
        }
    }
    return trace;
}

// What app_chatrowgrab painted on the display.
struct Expected {
    QMap<QString, QImage> names; // the chat rows' names by peer
    QMap<QString, QPoint> inRow; // where each name's picture lies in its row
    QImage error;                // the account step's error line
    QImage link;                 // a link of the account step ("Code Login" unless named)
    QImage server;               // the sign-in steps' server field with the server's name
    int rowHeight = 0;
};

Expected expectedPictures(const QString &display, const QString &folder, const QStringList &rows,
                          const QString &link = QStringLiteral("Code Login")) {
    QProcess grab;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    XServer::addSanitizerOptions(env);
    addProgramOnXSanitizerOptions(env);
    grab.setProcessEnvironment(env);
    grab.start(QCoreApplication::applicationDirPath() + QStringLiteral("/app_chatrowgrab"),
               QStringList{folder, QStringLiteral("Invalid password. Please try again."), link} +
                   rows);
    Expected expected;
    if (!grab.waitForFinished(kWaitMs) || grab.exitCode() != 0) {
        qWarning("%s", grab.readAllStandardError().constData());
        return expected;
    }
    for (const QString &line : QString::fromLocal8Bit(grab.readAllStandardOutput()).split('\n')) {
        const QStringList w = line.split(QLatin1Char(' '));
        if (w.value(0) == QLatin1String("row")) {
            expected.names.insert(w.value(1), QImage(w.value(2)));
            expected.inRow.insert(w.value(1), QPoint(w.value(3).toInt(), w.value(4).toInt()));
        } else if (w.value(0) == QLatin1String("error")) {
            expected.error = QImage(w.value(1));
        } else if (w.value(0) == QLatin1String("link")) {
            expected.link = QImage(w.value(1));
        } else if (w.value(0) == QLatin1String("server")) {
            expected.server = QImage(w.value(1));
        } else if (w.value(0) == QLatin1String("rowheight")) {
            expected.rowHeight = w.value(1).toInt();
        }
    }
    return expected;
}

// One run of scripts/with-service with the real program, as scripts/run starts it: the X
// server of the script's own, the demo accounts it printed and the deployment it wrote. A
// failing check ends the script as `timeout` would, so that it takes its X server and the
// program along, and then whatever of its process group is left; a test that ends without its
// destructors (a timeout's abort, a signal) leaves the same to the owned process's keeper.
struct ScriptRun {
    ProgramBundle bundle;
    TestServers::OwnedProcess script;
    QString deployment; // the one the script wrote into the bundle
    QString saidFile;   // the script's standard error
    QString display;    // ":<number>"
    int displayPid = 0;
    QMap<QString, QString> accounts; // demo account -> password
    QMap<QString, QString> orvoIds;  // demo account -> the Orvo ID it was made with
    QString caFile;                  // in the service's folder, beside Prosody's log
    bool withHelper = false;         // the browser helper in the bundle, as the build lays it
    QMap<QString, QString> extraEnvironment;

    ~ScriptRun() { script.stopGroup(kWaitMs); }
    QString said() const { return QString::fromLocal8Bit(readAll(saidFile)); }
    bool waitFor(const QString &line) { return waitForLog(bundle, script, line); }
    // Waits until the program's debug log holds the line `times` times, or the script ended.
    bool waitForCount(const QString &line, int times, int ms = kWaitMs) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            if (bundle.log().count(line) >= times) return true;
            if (script.state() == QProcess::NotRunning) return false;
            script.waitForFinished(100);
        }
        return false;
    }

    // Starts the script for the created bundle; empty when it runs with its X server and
    // its service, else what went wrong.
    QString start() {
        deployment =
            bundle.root() + QStringLiteral("/Tessaly.app/Contents/Resources/deployment.ini");
        // The bundle's own: the script writes its own.
        if (!QFile::remove(deployment)) return QStringLiteral("no deployment file to replace");
        QProcessEnvironment env = bundle.environment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // As on an X server of the tests.
        XServer::addSanitizerOptions(env);
        addProgramOnXSanitizerOptions(env);
        env.insert(QStringLiteral("TESSALY_SERVICE_PROGRAM"), serviceProgram());
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
            env.insert(it.key(), it.value());
        if (withHelper) {
            // A copy: the helper finds the program's socket from its own folder.
            const QString helper =
                QStringLiteral("/Tessaly.app/Contents/WebBroswer/Lanternix.app/Contents/MacOS");
            if (!QDir().mkpath(bundle.root() + helper) ||
                !QFile::copy(binaryDir() + helper + QStringLiteral("/Lanternix"),
                             bundle.root() + helper + QStringLiteral("/Lanternix")))
                return QStringLiteral("the browser helper is not built");
        }
        QDir().mkpath(bundle.workdir());
        script.setProcessEnvironment(env);
        // Read from a file: the pipe of a process nobody reads while waiting would fill.
        saidFile = bundle.root() + QStringLiteral("/said.txt");
        script.setStandardErrorFile(saidFile);
        script.setStandardOutputFile(bundle.root() + QStringLiteral("/out.txt"));
        script.start(scriptPath(),
                     {bundle.program(), QStringLiteral("-workdir"), bundle.workdir()});
        if (!script.waitForStarted(kWaitMs)) return QStringLiteral("the script did not start");
        const QRegularExpression server(QStringLiteral("server (:\\d+) .*pid (\\d+)"));
        QElapsedTimer waited;
        waited.start();
        QString text;
        while (!server.match(text).hasMatch() && waited.elapsed() < kWaitMs &&
               script.state() == QProcess::Running) {
            script.waitForFinished(200);
            text = said();
        }
        const QRegularExpressionMatch m = server.match(text);
        if (!m.hasMatch()) return text;
        display = m.captured(1);
        displayPid = m.captured(2).toInt();
        accounts = printedAccounts(text);
        orvoIds = printedOrvoIds(text);
        if (!accounts.contains(QStringLiteral("u1001"))) return text;
        caFile = QRegularExpression(QStringLiteral("\nxmppCaFile = (\\S+)\n"))
                     .match(QString::fromUtf8(readAll(deployment)))
                     .captured(1);
        return caFile.isEmpty() ? QStringLiteral("no authority in the deployment") : QString();
    }
};

// On the account step, whatever it offers from the last sign-in makes way for Ada's digits,
// then her password, each ended with Return.
void typeAdaOnTheAccountStep(const Tools &tools, const ScriptRun &run) {
    tools.key(QStringLiteral("ctrl+a"));
    tools.key(QStringLiteral("BackSpace"));
    tools.type(QStringLiteral("1001"));
    tools.key(QStringLiteral("Return"));
    tools.type(run.accounts.value(QStringLiteral("u1001")));
    tools.key(QStringLiteral("Return"));
}

// The client area of the browser helper's window with this title, on the screen; empty when
// there is none.
QRect helperWindow(const Tools &tools, const QString &title) {
    static const QRegularExpression geometry(
        QStringLiteral("(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)\\s*$"));
    const QString tree =
        tools.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    for (const QString &line : tree.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1Char('"') + title + QStringLiteral("\": (\"Lanternix\"")))
            continue;
        const QRegularExpressionMatch m = geometry.match(line);
        if (m.hasMatch())
            return QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                         m.captured(2).toInt());
    }
    return QRect();
}

// The top of the topmost white card in the chat's message list: the rows of the picture whose
// white run, between `left` and `right`, is card-wide and starts on the chat's background
// (above the card's first text line); their rectangle, empty when none.
QRect whiteCard(const QImage &screen, int left, int right, int top, int bottom) {
    const QImage s = screen.convertToFormat(QImage::Format_RGB32);
    QRect card;
    for (int y = top; y < bottom; ++y) {
        int x = left;
        while (x < right) {
            if (s.pixel(x, y) != qRgb(255, 255, 255)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < right && s.pixel(x, y) == qRgb(255, 255, 255)) ++x;
            const int length = x - start;
            const QRgb before = s.pixel(start - 1, y);
            // The chat's light blue background, not a page's darker blue text.
            const bool onBackground = qBlue(before) > qRed(before) + 20 && qRed(before) > 150;
            if (length >= 250 && length <= 500 && onBackground) {
                const QRect row(start, y, length, 1);
                if (card.isNull() || card.bottom() + 1 == y) card |= row;
                else return card;
            }
        }
    }
    return card;
}

// Whether a pixel of this colour lies in the area of the picture, and where the first is.
QPoint firstPixel(const QImage &screen, const QRect &area, QRgb colour, int slack) {
    const QImage s = screen.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area & s.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = s.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= slack &&
                std::abs(qGreen(p) - qGreen(colour)) <= slack &&
                std::abs(qBlue(p) - qBlue(colour)) <= slack)
                return QPoint(x, y);
        }
    return QPoint(-1, -1);
}

// The texts of the helper's title bar, left to right: the column ranges holding white text on
// the bar's grey, words whose gaps are wider than a letter's apart.
QList<QRect> titleBarTexts(const QImage &screen, const QRect &window) {
    const QImage s = screen.convertToFormat(QImage::Format_RGB32);
    QList<QRect> texts;
    int gap = 1000;
    for (int x = window.left() + 30; x < window.right(); ++x) {
        bool white = false;
        for (int y = window.top() + 12; y < window.top() + 30 && !white; ++y)
            white = qRed(s.pixel(x, y)) > 200 && qGreen(s.pixel(x, y)) > 200;
        if (!white) {
            ++gap;
            continue;
        }
        if (gap > 6 || texts.isEmpty()) texts << QRect(x, window.top() + 12, 1, 18);
        else texts.last().setRight(x);
        gap = 0;
    }
    return texts;
}

// What the program's probe (program/UiProbe.h) says is on the screen: its widgets, each with
// its classes (its own first), its parent and where it is, and the texts they paint.
struct Shown {
    struct Widget {
        QString id, parent, name;
        QStringList classes;
        QRect rect;
    };
    struct Text {
        QString widget, text;
        QRect rect;
    };
    QList<Widget> widgets;
    QList<Text> texts;

    const Widget *widget(const QString &id) const {
        for (const Widget &w : widgets)
            if (w.id == id) return &w;
        return nullptr;
    }
    // Whether the widget is `ancestor` or lies inside it.
    bool inside(const QString &id, const QString &ancestor) const {
        for (const Widget *w = widget(id); w; w = widget(w->parent))
            if (w->id == ancestor) return true;
        return false;
    }
    // The shown widgets of the class, inside `within` when given, in the probe's order.
    QList<const Widget *> all(const QString &className, const Widget *within = nullptr) const {
        QList<const Widget *> found;
        for (const Widget &w : widgets)
            if (w.classes.contains(className) && (!within || inside(w.id, within->id))) found << &w;
        return found;
    }
    const Widget *first(const QString &className, const Widget *within = nullptr) const {
        const QList<const Widget *> found = all(className, within);
        return found.isEmpty() ? nullptr : found.first();
    }
    const Widget *named(const QString &name) const {
        for (const Widget &w : widgets)
            if (w.name == name) return &w;
        return nullptr;
    }
    // The last text painted that reads `text` (or, with `part`, holds it), inside `within`
    // when given: what is painted last lies on top.
    const Text *text(const QString &text, const Widget *within = nullptr, bool part = false) const {
        for (auto it = texts.crbegin(); it != texts.crend(); ++it) {
            if ((part ? it->text.contains(text) : it->text == text) &&
                (!within || inside(it->widget, within->id)))
                return &*it;
        }
        return nullptr;
    }
    // The box shown on the main window's layer, if any (the last, which is on top).
    const Widget *layerBox() const {
        const QList<const Widget *> boxes = all(QStringLiteral("LayeredWidget"));
        return boxes.isEmpty() ? nullptr : boxes.last();
    }
    // The windows shown besides the main window.
    QList<const Widget *> windows() const {
        QList<const Widget *> found;
        for (const Widget &w : widgets)
            if (w.parent == QLatin1String("-") && !w.classes.contains(QStringLiteral("TWindow")))
                found << &w;
        return found;
    }
    QString summary() const {
        QStringList lines;
        for (const Widget &w : widgets)
            if (w.parent == QLatin1String("-") ||
                w.classes.contains(QStringLiteral("LayeredWidget")))
                lines << w.classes.value(0);
        for (const Text &t : texts) lines << QStringLiteral("  ") + t.text;
        return lines.join(QLatin1Char('\n')).right(4000);
    }
};

// Asks the program's probe over its socket.
class ProbeClient {
public:
    explicit ProbeClient(const QString &path) : _path(path) {}
    // One answer's lines; empty when the program did not answer.
    QStringList ask(const QString &request) {
        if (_socket.state() != QLocalSocket::ConnectedState) {
            _socket.abort();
            _socket.connectToServer(_path);
            if (!_socket.waitForConnected(5000)) return {};
        }
        _socket.write(request.toUtf8() + '\n');
        _socket.waitForBytesWritten(5000);
        QStringList lines;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            while (_socket.canReadLine()) {
                const QString line = QString::fromUtf8(_socket.readLine()).chopped(1);
                if (line == QLatin1String(".")) return lines;
                lines << line;
            }
            if (_socket.state() != QLocalSocket::ConnectedState) break;
            _socket.waitForReadyRead(200);
        }
        return {};
    }
    Shown shown() {
        Shown shown;
        for (const QString &line : ask(QStringLiteral("widgets"))) {
            if (line.startsWith(QLatin1String("w "))) {
                const QStringList f = line.split(QLatin1Char(' '));
                if (f.size() < 8) continue;
                shown.widgets.append(
                    {f[1], f[2], f.mid(8).join(QLatin1Char(' ')), f[3].split(QLatin1Char(':')),
                     QRect(f[4].toInt(), f[5].toInt(), f[6].toInt(), f[7].toInt())});
            } else if (line.startsWith(QLatin1String("t "))) {
                const QStringList f = line.split(QLatin1Char(' '));
                if (f.size() < 7) continue;
                QString text = f.mid(6).join(QLatin1Char(' '));
                text.replace(QLatin1String("\\n"), QLatin1String("\n"));
                shown.texts.append(
                    {f[1], text, QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt())});
            }
        }
        return shown;
    }

private:
    QString _path;
    QLocalSocket _socket;
};

// A person's road through the program's screens on the script's X server: what the probe says
// is shown, clicks and keys through the X server where it shows a control, and on failure
// what went wrong, what was shown and what the program and the sanitizers wrote.
struct Road {
    ScriptRun &run;
    const Tools &tools;
    ProbeClient probe;
    QString reportPrefix; // the sanitizers' report files start with it
    Shown last;
    QString failure;
    int restMs = 150;

    Road(ScriptRun &r, const Tools &t, const QString &socket, const QString &reports)
        : run(r), tools(t), probe(socket), reportPrefix(reports) {}

    // The sanitizers' reports of the program and its helper so far, each file whole.
    QString reports() const {
        QString all;
        const QFileInfo prefix(reportPrefix);
        for (const QString &name :
             QDir(prefix.path()).entryList({prefix.fileName() + QStringLiteral(".*")}, QDir::Files))
            all += QString::fromUtf8(readAll(prefix.path() + QLatin1Char('/') + name));
        return all;
    }
    QString why() const {
        return failure + QStringLiteral("\n--- shown:\n") + last.summary() +
               QStringLiteral("\n--- log:\n") + run.bundle.log().right(4000) +
               QStringLiteral("\n--- sanitizers:\n") + reports().left(20000);
    }
    // Waits until `ready` holds for what is shown; false (with what was awaited) when the
    // program ended or the wait is over first.
    bool waitUntil(const QString &what, const std::function<bool(const Shown &)> &ready,
                   int ms = kWaitMs) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            last = probe.shown();
            if (ready(last)) return true;
            if (run.script.state() != QProcess::Running || waited.elapsed() > ms) {
                failure = QStringLiteral("waited for ") + what;
                return false;
            }
            QThread::msleep(250);
        }
    }
    void xdo(const QStringList &args) const { tools.run(QStringLiteral("xdotool"), args); }
    // The pointer comes to the place from beside it, as a hand's does: a link takes a click
    // only after the pointer moved over it.
    // (A link in a chat's history takes it only once the pointer rested there: restMs.)
    void clickAt(const QPoint &at, int button = 1) const {
        xdo({QStringLiteral("mousemove"), QString::number(at.x() - 2), QString::number(at.y())});
        QThread::msleep(restMs);
        xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QThread::msleep(restMs);
        xdo({QStringLiteral("click"), QString::number(button)});
        QThread::msleep(300);
    }
    void key(const QString &name) const {
        tools.key(name);
        QThread::msleep(300);
    }
    void type(const QString &text) const { tools.type(text); }
    // Waits for the text to be shown (inside the last shown widget of the class `within` when
    // given; with `part`, a text holding it) and clicks it.
    bool clickText(const QString &text, const QString &within = QString(), int button = 1,
                   bool part = false) {
        QRect at;
        const bool shown =
            waitUntil(QStringLiteral("the text \"%1\"").arg(text), [&](const Shown &s) {
                const QList<const Shown::Widget *> boxes =
                    within.isEmpty() ? QList<const Shown::Widget *>() : s.all(within);
                if (!within.isEmpty() && boxes.isEmpty()) return false;
                const Shown::Text *t =
                    s.text(text, within.isEmpty() ? nullptr : boxes.last(), part);
                if (t) at = t->rect;
                return t != nullptr;
            });
        if (shown) clickAt(at.center(), button);
        return shown;
    }
    // Waits for a widget that `pick` chooses and clicks its middle.
    bool clickWidget(const QString &what,
                     const std::function<const Shown::Widget *(const Shown &)> &pick) {
        QRect at;
        const bool shown = waitUntil(what, [&](const Shown &s) {
            const Shown::Widget *w = pick(s);
            if (w) at = w->rect;
            return w != nullptr;
        });
        if (shown) clickAt(at.center());
        return shown;
    }
    bool clickNamed(const QString &name) {
        return clickWidget(QStringLiteral("the widget named ") + name,
                           [&](const Shown &s) { return s.named(name); });
    }
    // Waits until a box of the class is on the layer (or, `shownNot`, none is).
    bool layerShows(const QString &className, bool shown = true) {
        return waitUntil(
            QStringLiteral("the layer to %1show %2").arg(shown ? "" : "not ", className),
            [&](const Shown &s) {
                const Shown::Widget *box = s.layerBox();
                const bool there = box && box->classes.contains(className);
                return shown ? there : !there;
            });
    }
    bool noLayer() {
        return waitUntil(QStringLiteral("no box on the layer"),
                         [](const Shown &s) { return !s.layerBox(); });
    }
    bool windowShows(const QString &className, bool shown = true) {
        return waitUntil(QStringLiteral("a window %1 to %2").arg(className, shown ? "show" : "go"),
                         [&](const Shown &s) {
                             for (const Shown::Widget *w : s.windows())
                                 if (w->classes.contains(className)) return shown;
                             return !shown;
                         });
    }
    // Closes a window of the program other than the main window, as its window manager's
    // close does (the X window whose place the probe gave, activated first).
    bool closeWindow(const QString &className) {
        QRect place;
        last = probe.shown();
        for (const Shown::Widget *w : last.windows())
            if (w->classes.contains(className)) place = w->rect;
        if (place.isNull()) {
            failure = QStringLiteral("no window ") + className + QStringLiteral(" to close");
            return false;
        }
        const QStringList ids = tools
                                    .run(QStringLiteral("xdotool"),
                                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--class"), QStringLiteral("Tessaly")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &id : ids) {
            const QString shell =
                tools.run(QStringLiteral("xdotool"),
                          {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
            const auto value = [&shell](const char *name) {
                return QRegularExpression(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(name)))
                    .match(shell)
                    .captured(1)
                    .toInt();
            };
            if (QSize(value("WIDTH"), value("HEIGHT")) != place.size()) continue;
            xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
            key(QStringLiteral("alt+F4"));
            return windowShows(className, false);
        }
        failure = QStringLiteral("no X window of the size of ") + className;
        return false;
    }
    // Types into the field (a text field the probe shows) after a click on it.
    bool fill(const QRect &field, const QString &text) {
        clickAt(field.center());
        key(QStringLiteral("ctrl+a"));
        type(text);
        return true;
    }
};

} // namespace

class StandInTest : public QObject {
    Q_OBJECT

    // Starts the script with the program; false when the test was skipped (without the X
    // tools or the program) or failed.
    static bool startRun(ScriptRun &run) {
        QString missing;
        if (!XServer::haveTools({QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                 QStringLiteral("xdotool"), QStringLiteral("import")},
                                &missing)) {
            QTest::qSkip(qPrintable(missing + QStringLiteral(" is not installed")), __FILE__,
                         __LINE__);
            return false;
        }
        if (!TestSupport::requireBuilt(ProgramBundle::builtProgram(), QStringLiteral("the program"),
                                       __FILE__, __LINE__))
            return false;
        if (!run.bundle.create())
            return QTest::qVerify(false, "run.bundle.create()", "", __FILE__, __LINE__);
        const QString failed = run.start();
        return QTest::qVerify(failed.isEmpty(), "run.start()", qPrintable(failed), __FILE__,
                              __LINE__);
    }

    // What the child of whatItStartedEndsWithIt starts and holds: everything a stand-in test
    // starts.
    struct Held {
        ScriptRun run;
        SessionClient client;
        XServer server;
    };
    std::unique_ptr<Held> _held;

private slots:
    void initTestCase() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        TESSALY_REQUIRE_BUILT(serviceProgram(), "tessaly-service");
        // As the child of whatItStartedEndsWithIt: started here, where no function's time
        // runs, then held by holdsWhatItStarted once the parent has seen it all.
        const QString held = qEnvironmentVariable("TESSALY_STANDIN_HOLD");
        if (held.isEmpty()) return;
        _held = std::make_unique<Held>();
        if (!startRun(_held->run)) return;
        QVERIFY2(_held->run.waitFor(QStringLiteral("server discovered.")),
                 qPrintable(_held->run.said()));
        QVERIFY(_held->client.start(_held->run.deployment,
                                    _held->run.bundle.root() + QStringLiteral("/client")));
        QVERIFY(_held->server.start());
        QVERIFY(writeFile(held, QByteArray()));
        QElapsedTimer waited;
        for (waited.start();
             !QFileInfo::exists(held + QStringLiteral(".seen")) && waited.elapsed() < kWaitMs;)
            QThread::msleep(100);
    }

    // The deployment file of the bundle: one the script did not write stays as it is; a
    // --service file is linked; the stand-in run writes its own over its own link, starts
    // the service for the program and stops it after.
    void deploymentFiles() {
        ReportingBundle bundle;
        QVERIFY(bundle.create());
        QDir().mkpath(QFileInfo(bundle.deployment()).path());
        const QByteArray placed = "[login]\ndiscoveryHost = im.example.com\n";
        QVERIFY(writeFile(bundle.deployment(), placed));
        QString said;
        QCOMPARE(bundle.run({}, &said), 2);
        QVERIFY2(said.contains(QStringLiteral("was not written by scripts/run")), qPrintable(said));
        const QString own = bundle.root.path() + QStringLiteral("/mine.ini");
        const QByteArray mine = "[login]\nxmppCaFile = ca.pem\n";
        QVERIFY(writeFile(own, mine));
        QCOMPARE(bundle.run({QStringLiteral("--service"), own}), 2);
        QCOMPARE(readAll(bundle.deployment()), placed);
        QVERIFY(bundle.seen("arguments").isEmpty()); // the program never ran

        // The placed file, named itself, runs as it is.
        QCOMPARE(bundle.run({QStringLiteral("--service"), bundle.deployment()}), 0);
        QCOMPARE(bundle.seen("deployment").toUtf8(), placed);
        QVERIFY(QFile::remove(bundle.deployment()));

        QCOMPARE(bundle.run({QStringLiteral("--service"), own}), 0);
        QCOMPARE(QFileInfo(bundle.deployment()).symLinkTarget(),
                 QFileInfo(own).canonicalFilePath());
        QCOMPARE(bundle.seen("deployment").toUtf8(), mine);
        QCOMPARE(bundle.seen("arguments"), QStringLiteral("-debug\n"));

        QCOMPARE(bundle.run({}, &said), 0);
        QVERIFY(!QFileInfo(bundle.deployment()).isSymLink());
        QVERIFY(QFileInfo::exists(own));
        const QString written = bundle.seen("deployment");
        QVERIFY(written.startsWith(QStringLiteral("; Written by scripts/run")));
        const QRegularExpressionMatch discovery =
            QRegularExpression(QStringLiteral("\ndiscoveryHost = 127\\.0\\.0\\.1:\\d+\n"))
                .match(written);
        QVERIFY2(discovery.hasMatch(), qPrintable(written));
        QVERIFY(written.contains(QStringLiteral("\nprobeHost = localhost\n")));
        // The chat wallpapers' list on the service's application server (the settings page's
        // gallery asks it).
        QVERIFY2(
            QRegularExpression(QStringLiteral("\nwallpaperList = "
                                              "https://127\\.0\\.0\\.1:\\d+/wallpaper\\.json\n"))
                .match(written)
                .hasMatch(),
            qPrintable(written));
        const QRegularExpressionMatch ca =
            QRegularExpression(QStringLiteral("\nxmppCaFile = (\\S+)\n")).match(written);
        QVERIFY(ca.hasMatch());
        QVERIFY(written.contains(QStringLiteral("\nappServerCaFile = ") + ca.captured(1)));
        // The service and its temporary folder are gone with the run.
        QVERIFY(!QFileInfo::exists(ca.captured(1)));
        QCOMPARE(printedAccounts(said).keys(), (QStringList{"u1001", "u1002", "u1003"}));
        // With the Orvo IDs that "Orvo ID login" finds them by.
        QCOMPARE(printedOrvoIds(said).values(), (QStringList{"ada1001", "ben1002", "cleo1003"}));
        QVERIFY(bundle.seen("arguments").startsWith(QStringLiteral("-workdir\n")));
        QVERIFY(bundle.seen("arguments").endsWith(QStringLiteral("-debug\n")));

        // Without a first run there is no second window.
        QCOMPARE(bundle.run({QStringLiteral("--second")}, &said), 2);
        QVERIFY2(said.contains(QStringLiteral("no first window runs")), qPrintable(said));
        QVERIFY(bundle.seen("arguments").endsWith(QStringLiteral("-debug\n"))); // not run again

        // Its own file is its to write again; named with --service it runs as it is.
        QCOMPARE(bundle.run({QStringLiteral("--service"), own}), 0);
        QVERIFY(QFileInfo(bundle.deployment()).isSymLink());
    }

    // A second window beside a running stand-in run: it reads the deployment file that run
    // wrote and leaves it as it is, prints the same demo accounts, and gives its program a
    // data folder of its own; once the first run has ended there is none to join.
    void secondWindowDeployment() {
        ReportingBundle bundle;
        QVERIFY(bundle.create());
        QVERIFY(writeFile(bundle.hold(), QByteArray()));
        // What each script says is read from a file: reading it for a message would take it.
        const QString firstSaidFile = bundle.root.path() + QStringLiteral("/said-first");
        const QString secondSaidFile = bundle.root.path() + QStringLiteral("/said-second");
        TestServers::OwnedProcess first;
        first.setStandardErrorFile(firstSaidFile);
        bundle.start(first, {});
        QVERIFY2(bundle.waitForProgram(first), readAll(firstSaidFile).constData());
        const QString written = bundle.seen("deployment");
        const QStringList firstArguments = bundle.seen("arguments").split(QLatin1Char('\n'));
        QVERIFY(written.startsWith(QStringLiteral("; Written by scripts/run")));
        QVERIFY(QFile::remove(bundle.root.path() + QStringLiteral("/arguments")));

        TestServers::OwnedProcess second;
        second.setStandardErrorFile(secondSaidFile);
        bundle.start(second, {QStringLiteral("--second")});
        QVERIFY2(bundle.waitForProgram(second), readAll(secondSaidFile).constData());
        QCOMPARE(bundle.seen("deployment"), written);
        QCOMPARE(QString::fromUtf8(readAll(bundle.deployment())), written);
        const QStringList secondArguments = bundle.seen("arguments").split(QLatin1Char('\n'));
        QCOMPARE(secondArguments.value(0), QStringLiteral("-workdir"));
        QCOMPARE(firstArguments.value(0), QStringLiteral("-workdir"));
        QVERIFY(!secondArguments.value(1).isEmpty());
        QVERIFY(secondArguments.value(1) != firstArguments.value(1));
        QVERIFY(QFileInfo(secondArguments.value(1)).isDir());

        QVERIFY(QFile::remove(bundle.hold()));
        QVERIFY(second.waitForFinished(kWaitMs));
        QCOMPARE(second.exitCode(), 0);
        const QString secondSaid = QString::fromLocal8Bit(readAll(secondSaidFile));
        QVERIFY(first.waitForFinished(kWaitMs));
        QCOMPARE(first.exitCode(), 0);
        const QString firstSaid = QString::fromLocal8Bit(readAll(firstSaidFile));
        QCOMPARE(printedAccounts(secondSaid), printedAccounts(firstSaid));
        QVERIFY(!printedAccounts(firstSaid).isEmpty());
        // The second data folder went with the second window.
        QVERIFY(!QFileInfo::exists(secondArguments.value(1)));

        QString said;
        QCOMPARE(bundle.run({QStringLiteral("--second")}, &said), 2);
        QVERIFY2(said.contains(QStringLiteral("no first window runs")), qPrintable(said));
    }

    // A newcomer's sign-in through the window against the stand-in service.
    void signInThroughTheWindow() {
        ScriptRun run;
        if (!startRun(run)) return;
        ProgramBundle &bundle = run.bundle;
        QProcess &script = run.script;
        const QString &deployment = run.deployment;
        const QMap<QString, QString> &accounts = run.accounts;
        const QString &caFile = run.caFile;
        const QString password = accounts.value(QStringLiteral("u1001"));
        const QString wrong = QStringLiteral("not-") + password;
        const Tools tools(run.display);

        // The two chats u1001 finds: Ben and Cleo wrote while it was away.
        const QString seeds = bundle.root() + QStringLiteral("/seeds");
        for (const QString &user : {QStringLiteral("u1002"), QStringLiteral("u1003")}) {
            const QString failed =
                openChatWithU1001(deployment, seeds + QLatin1Char('/') + user, user,
                                  accounts.value(user), QStringLiteral("are you there?"));
            QVERIFY2(failed.isEmpty(), qPrintable(user + QLatin1Char(' ') + failed));
        }
        // The rows name the demo departments the service puts the accounts in: the program
        // asks for the organisation's departments at sign-in (without that, nothing but the
        // address book would, and the rows would read "Ben" and "Cleo").
        const Expected expected = expectedPictures(
            run.display, bundle.root(),
            {QStringLiteral("u1002=Sales - Ben"), QStringLiteral("u1003=Engineering - Cleo")});
        QVERIFY(!expected.names.value(QStringLiteral("u1002")).isNull());
        QVERIFY(!expected.names.value(QStringLiteral("u1003")).isNull());
        QVERIFY(!expected.error.isNull());
        QVERIFY(expected.rowHeight > 0);

        const QString window = tools.window();
        QVERIFY2(!window.isEmpty(), qPrintable(bundle.log().right(3000)));
        QVERIFY2(waitForLog(bundle, script, QStringLiteral("server discovered.")),
                 qPrintable(bundle.log().right(3000)));
        tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
        // The start page's LOGIN, then the account step: the account's digits, Return to the
        // password, Return to sign in.
        tools.key(QStringLiteral("Return"));
        QVERIFY2(waitForLog(bundle, script, QStringLiteral("Account step: shown")),
                 qPrintable(bundle.log().right(3000)));
        tools.type(QStringLiteral("1001"));
        tools.key(QStringLiteral("Return"));
        tools.type(wrong);
        tools.key(QStringLiteral("Return"));
        QVERIFY2(waitForLog(bundle, script, QStringLiteral("Account step: the login failed, code")),
                 qPrintable(bundle.log().right(3000)));
        // The error line under the account step, as the step paints it once faded in.
        QList<QList<QPoint>> places;
        tools.pictureShowing(QStringLiteral("standin_refused.png"), {expected.error}, &places);
        QCOMPARE(places.value(0).size(), 1);

        // The step selected the refused password: typing replaces it.
        tools.type(password);
        tools.key(QStringLiteral("Return"));
        QVERIFY2(waitForLog(bundle, script, QStringLiteral("online.")),
                 qPrintable(bundle.log().right(3000)));
        // The main window's chat list: its two chats, Ben's and Cleo's names as the list
        // paints them, in one column one row apart; the account step's error line is gone.
        // The pointer rests outside the list, so that no row shows its hover colour.
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("1279"), QStringLiteral("1023")});
        const QImage online = tools.pictureShowing(QStringLiteral("standin_online.png"),
                                                   {expected.names.value(QStringLiteral("u1002")),
                                                    expected.names.value(QStringLiteral("u1003"))},
                                                   &places);
        QVERIFY2(places.value(0).size() == 1 && places.value(1).size() == 1,
                 qPrintable(bundle.log().right(3000)));
        // The rows' top-left corners on the screen.
        const QPoint ben = places[0][0] - expected.inRow.value(QStringLiteral("u1002"));
        const QPoint cleo = places[1][0] - expected.inRow.value(QStringLiteral("u1003"));
        QCOMPARE(ben.x(), cleo.x());
        QCOMPARE(std::abs(ben.y() - cleo.y()), expected.rowHeight);
        QVERIFY(placesOf(online, expected.error).isEmpty());
        const QString log = bundle.log();
        for (const char *line :
             {"Account step: signing in as u1001", "xmpp password login",
              "first login when app "
              "launching.",
              "Account step: signed in", "connecting banner: Fetching message...",
              "start to fetch all datas", "Application Info: update check to /app/firmware/upgrade",
              "recv dialogs from local."}) {
            QVERIFY2(log.contains(QLatin1String(line)), line);
        }

        // Neither password nor any access token the server handed out was written down.
        const QByteArray logs = allLogs(bundle.workdir());
        QVERIFY(logs.contains("xmpp"));
        QVERIFY(QDir(bundle.workdir() + QStringLiteral("DebugLogs"))
                    .entryList({QStringLiteral("xmpp_*.txt")})
                    .size() > 0);
        QVERIFY(!logs.contains(password.toUtf8()));
        QVERIFY(!logs.contains(wrong.toUtf8()));
        const QString prosodyLog =
            QString::fromUtf8(readAll(QFileInfo(caFile).path() + QStringLiteral("/prosody.log")));
        static const QRegularExpression token(
            QStringLiteral("tessaly-login .* access_token=([0-9a-f]+)"));
        int tokens = 0;
        for (auto it = token.globalMatch(prosodyLog); it.hasNext(); ++tokens)
            QVERIFY(!logs.contains(it.next().captured(1).toUtf8()));
        QVERIFY(tokens > 0);

        // As `timeout` does: the program ends, then its X server and the service.
        ::kill(pid_t(script.processId()), SIGTERM);
        QVERIFY(script.waitForFinished(kWaitMs));
        QVERIFY2(script.exitCode() == 0, qPrintable(run.said().right(6000)));
        QVERIFY(bundle.log().contains(QStringLiteral("Tessaly done, result: 0")));
        QCOMPARE(::kill(pid_t(run.displayPid), 0), -1);
        QVERIFY(!QFileInfo::exists(caFile));

        // "Store Password" was left unticked: the remembered account, read back through the
        // storage layer, keeps no password and no validity for one.
        cForceWorkingDir(QDir(bundle.workdir()).absolutePath() + QLatin1Char('/'));
        const XmppStorage::AccountManager remembered(
            XmppStorage::AccountManager::defaultFilePath());
        QCOMPARE(remembered.currentUser(), QStringLiteral("u1001"));
        QCOMPARE(remembered.userLoginType(QStringLiteral("u1001")),
                 QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF"));
        QVERIFY(remembered.userPassword(QStringLiteral("u1001")).isEmpty());
        QCOMPARE(remembered.userPasswordDuration(QStringLiteral("u1001")), qint64(0));
        // Nor does any file of the data folder hold either password as it was typed.
        QDirIterator files(bundle.workdir(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        int read = 0;
        while (files.hasNext()) {
            const QByteArray bytes = readAll(files.next());
            QVERIFY2(!bytes.contains(password.toUtf8()) && !bytes.contains(wrong.toUtf8()),
                     qPrintable(files.filePath()));
            ++read;
        }
        QVERIFY(read > 0);
    }

    // A person's first text, through the window: signed in, Ben's chat opened from the chat
    // list with a click on his row (Ben, a client of the session layer, wrote first and stays
    // online), a text typed into the composer that the open chat focuses and sent with
    // Return. Ben's client receives it from u1001, sealed for him and opened with his key
    // bundle, word for word as typed.
    void textReachesTheOtherAccount() {
        ScriptRun run;
        if (!startRun(run)) return;
        const auto log = [&run] { return run.bundle.log().right(3000); };
        const Tools tools(run.display);
        SessionClient ben;
        QVERIFY(ben.start(run.deployment, run.bundle.root() + QStringLiteral("/ben")));
        ben.say(
            QStringLiteral("password u1002 %1").arg(run.accounts.value(QStringLiteral("u1002"))));
        QCOMPARE(ben.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        ben.say(QStringLiteral("bundle u1001"));
        QCOMPARE(ben.waitFor(QStringLiteral("bundle ")), QStringLiteral("bundle u1001 1"));
        ben.say(QStringLiteral("send u1001 seed-ben are you there?"));
        QVERIFY2(ben.waitFor(QStringLiteral("sent seed-ben")).startsWith("sent seed-ben 0 "),
                 qPrintable(ben.said.join('\n')));
        const Expected expected =
            expectedPictures(run.display, run.bundle.root(), {QStringLiteral("u1002=Sales - Ben")});
        const QImage benName = expected.names.value(QStringLiteral("u1002"));
        QVERIFY(!benName.isNull());

        // A second client of Ada's account, on a phone as it were: it hears when the program
        // clears the chat's unread count on the service.
        SessionClient phone;
        QVERIFY(phone.start(run.deployment, run.bundle.root() + QStringLiteral("/phone")));
        phone.say(QStringLiteral("password u1001 %1 phone-1")
                      .arg(run.accounts.value(QStringLiteral("u1001"))));
        QCOMPARE(phone.waitFor(QStringLiteral("online")), QStringLiteral("online"));

        const QString window = tools.window();
        QVERIFY2(!window.isEmpty(), qPrintable(log()));
        QVERIFY2(run.waitFor(QStringLiteral("server discovered.")), qPrintable(log()));
        tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
        tools.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("Account step: shown")), qPrintable(log()));
        tools.type(QStringLiteral("1001"));
        tools.key(QStringLiteral("Return"));
        tools.type(run.accounts.value(QStringLiteral("u1001")));
        tools.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("online.")), qPrintable(log()));
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("1279"), QStringLiteral("1023")});
        QList<QList<QPoint>> places;
        tools.pictureShowing(QStringLiteral("standin_chats.png"), {benName}, &places);
        QVERIFY2(places.value(0).size() == 1, qPrintable(log()));
        const QPoint row = places[0][0] + QPoint(benName.width(), benName.height()) / 2;
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(row.x()), QString::number(row.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
        // The chat is open once its unread message is reported read to Ben.
        QString read;
        for (int lines = 0; lines < 50 && !read.endsWith(QLatin1String(" read_receipts")); ++lines)
            read = ben.waitFor(QStringLiteral("stanza "));
        QVERIFY2(read.contains(QLatin1String(" u1001@")) && read.endsWith(" read_receipts"),
                 qPrintable(ben.said.join('\n') + '\n' + log()));
        QCOMPARE(phone.waitFor(QStringLiteral("unread-cleared ")),
                 QStringLiteral("unread-cleared u1002"));

        const QString text = QStringLiteral("Hello Ben, this is Ada");
        tools.type(text);
        tools.key(QStringLiteral("Return"));
        const QStringList got =
            ben.waitFor(QStringLiteral("received ")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(got.size() == 5, qPrintable(ben.said.join('\n') + '\n' + log()));
        QCOMPARE(got.at(2), QStringLiteral("u1001"));
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(got.at(4).toLatin1())), text);
        tools.picture(QStringLiteral("standin_sent.png"));

        // A file pasted into the composer (its address on the clipboard, as a file manager
        // copies it) and sent from its preview with Return: the program takes an upload token
        // from the service, posts the file encrypted to the service's object store and sends
        // the message. Ben's client gets the stored file's key and head; the object fetched
        // from the store's download address is not the plain file, and opens with Ben's own
        // keys in his client to what was sent.
        const QString store =
            QRegularExpression(QStringLiteral("\nuploadHost = (https://127\\.0\\.0\\.1:\\d+)\n"))
                .match(QString::fromUtf8(readAll(run.deployment)))
                .captured(1);
        QVERIFY(!store.isEmpty());
        const auto sendAndOpen = [&](const QString &name, const QByteArray &bytes) {
            const QString path = run.bundle.root() + QLatin1Char('/') + name;
            const QString uriList = run.bundle.root() + QStringLiteral("/clipboard.txt");
            if (!writeFile(path, bytes) ||
                !writeFile(uriList, QUrl::fromLocalFile(path).toEncoded() + "\r\n"))
                return QByteArray("not written");
            if (!tools.copyToClipboard(QStringLiteral("text/uri-list"), uriList))
                return QByteArray("not on the clipboard");
            tools.key(QStringLiteral("ctrl+v"));
            tools.key(QStringLiteral("Return"));
            const QStringList file = ben.waitFor(QStringLiteral("attachment "))
                                         .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (file.size() != 4) return QByteArray("no attachment");
            const QString cipher = path + QStringLiteral(".fetched");
            if (QProcess::execute(QStringLiteral("curl"),
                                  {QStringLiteral("-sSf"), QStringLiteral("--cacert"), run.caFile,
                                   QStringLiteral("-o"), cipher,
                                   store + QLatin1Char('/') +
                                       QString::fromLatin1(QUrl::toPercentEncoding(file.at(2)))}) !=
                0)
                return QByteArray("not in the store");
            if (readAll(cipher) == bytes) return QByteArray("stored in the clear");
            const QString plain = path + QStringLiteral(".opened");
            ben.say(QStringLiteral("decrypt %1 %2 %3").arg(cipher, file.at(3), plain));
            if (ben.waitFor(QStringLiteral("decrypted ")) == QLatin1String("decrypted 0"))
                return QByteArray("not opened");
            return readAll(plain);
        };
        QByteArray original(60000, '\0');
        for (int i = 0; i < original.size(); ++i) original[i] = char((qint64(i) * 7919) >> 5);
        QCOMPARE(sendAndOpen(QStringLiteral("report.bin"), original), original);
        tools.picture(QStringLiteral("standin_file.png"));

        // A photo the same way: what Ben opens is the picture, whatever form it travelled in.
        QImage photo(320, 200, QImage::Format_RGB32);
        photo.fill(QColor(200, 60, 40));
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(photo.save(&buffer, "PNG"));
        }
        const QByteArray photoBytes = sendAndOpen(QStringLiteral("photo.png"), png);
        const QImage opened = QImage::fromData(photoBytes);
        // What came instead of the picture says where it went wrong (the file sent before,
        // say, or what failed).
        QVERIFY2(opened.size() == photo.size(),
                 qPrintable(QStringLiteral("%1 bytes, %2...: %3")
                                .arg(photoBytes.size())
                                .arg(QString::fromLatin1(photoBytes.left(16).toHex()),
                                     ben.said
                                         .filter(QRegularExpression(
                                             QStringLiteral("^(attachment|decrypted) ")))
                                         .join(QStringLiteral(", ")))));
        QVERIFY(qAbs(opened.pixelColor(160, 100).red() - 200) < 12);
        tools.picture(QStringLiteral("standin_photo.png"));

        // Ben destroys his first message remotely: the program carries it out and confirms
        // through the service.
        ben.say(QStringLiteral("destroy u1001 seed-ben"));
        QCOMPARE(ben.waitFor(QStringLiteral("destroyed ")),
                 QStringLiteral("destroyed u1001 seed-ben"));
        tools.picture(QStringLiteral("standin_destroyed.png"));
    }

    // Logging out and signing in again, three times in a row, in the window of the program
    // built with the sanitizers: each round Ada signs in on the account step, opens Ben's chat
    // from the chat list with a click, writes to him (his client gets it, word for word) and
    // logs out with the menu's Ctrl+L and the question confirmed; the program lives on through
    // each logout and shows the sign-in steps again. Signed in a fourth time, with the chat
    // open, Ctrl+Q quits it from the keyboard, and the script ends with the program's clean
    // exit.
    void logOutAndSignInAgain() {
        ScriptRun run;
        if (!startRun(run)) return;
        const auto log = [&run]() -> QString {
            return run.bundle.log().right(3000) + run.said().right(3000);
        };
        const Tools tools(run.display);
        SessionClient ben;
        QVERIFY(ben.start(run.deployment, run.bundle.root() + QStringLiteral("/ben")));
        ben.say(
            QStringLiteral("password u1002 %1").arg(run.accounts.value(QStringLiteral("u1002"))));
        QCOMPARE(ben.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        ben.say(QStringLiteral("bundle u1001"));
        QCOMPARE(ben.waitFor(QStringLiteral("bundle ")), QStringLiteral("bundle u1001 1"));
        ben.say(QStringLiteral("send u1001 seed-ben are you there?"));
        QVERIFY2(ben.waitFor(QStringLiteral("sent seed-ben")).startsWith("sent seed-ben 0 "),
                 qPrintable(ben.said.join('\n')));
        const Expected expected =
            expectedPictures(run.display, run.bundle.root(), {QStringLiteral("u1002=Sales - Ben")});
        const QImage benName = expected.names.value(QStringLiteral("u1002"));
        QVERIFY(!benName.isNull());
        const QImage orvoLink =
            expectedPictures(run.display, run.bundle.root(), {}, QStringLiteral("Orvo ID login"))
                .link;
        QVERIFY(!orvoLink.isNull());

        const QString window = tools.window();
        QVERIFY2(!window.isEmpty(), qPrintable(log()));
        QVERIFY2(run.waitFor(QStringLiteral("server discovered.")), qPrintable(log()));
        for (int round = 1; round <= 4; ++round) {
            // The start page comes back after its slide: a Return that came first is pressed
            // again until the account step shows.
            bool shown = false;
            for (QElapsedTimer waited;
                 !shown && (!waited.isValid() || waited.elapsed() < kWaitMs);) {
                if (!waited.isValid()) waited.start();
                tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
                tools.key(QStringLiteral("Return"));
                shown = run.waitForCount(QStringLiteral("Account step: shown"), round, 5000);
            }
            QVERIFY2(shown, qPrintable(log()));
            if (round == 2) {
                // By the Orvo ID the service made the account with: the account step's link,
                // the ID, Return to the password, the password and Return; the service's
                // directory names the account, which then signs in by its password.
                QList<QList<QPoint>> links;
                tools.pictureShowing(QStringLiteral("standin_orvo_link.png"), {orvoLink}, &links);
                QVERIFY2(links.value(0).size() == 1, qPrintable(log()));
                const QPoint link = links[0][0] + QPoint(orvoLink.width(), orvoLink.height()) / 2;
                tools.run(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(link.x()),
                           QString::number(link.y()), QStringLiteral("click"),
                           QStringLiteral("1")});
                QVERIFY2(run.waitFor(QStringLiteral("Directory step: shown")), qPrintable(log()));
                tools.type(run.orvoIds.value(QStringLiteral("u1001")));
                tools.key(QStringLiteral("Return"));
                tools.type(run.accounts.value(QStringLiteral("u1001")));
                tools.key(QStringLiteral("Return"));
                QVERIFY2(run.waitFor(QStringLiteral("Directory login: signing in as u1001")),
                         qPrintable(log()));
                QVERIFY2(run.waitForCount(QStringLiteral("online."), round), qPrintable(log()));
            } else {
                typeAdaOnTheAccountStep(tools, run);
                QVERIFY2(run.waitForCount(QStringLiteral("online."), round), qPrintable(log()));
            }
            tools.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                                  QStringLiteral("1279"), QStringLiteral("1023")});
            QList<QList<QPoint>> places;
            tools.pictureShowing(QStringLiteral("standin_logout_%1_chats.png").arg(round),
                                 {benName}, &places);
            QVERIFY2(places.value(0).size() == 1, qPrintable(log()));
            const QPoint row = places[0][0] + QPoint(benName.width(), benName.height()) / 2;
            tools.run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(row.x()),
                       QString::number(row.y()), QStringLiteral("click"), QStringLiteral("1")});
            const QString text = QStringLiteral("Round %1 from Ada").arg(round);
            tools.type(text);
            tools.key(QStringLiteral("Return"));
            // Ada's message: the demo channel's and bot's, pulled at Ben's sign-in, may come
            // in before it.
            QStringList got;
            for (int lines = 0; lines < 10 && got.value(2) != QLatin1String("u1001"); ++lines)
                got = ben.waitFor(QStringLiteral("received "))
                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QVERIFY2(got.size() == 5, qPrintable(ben.said.join('\n') + '\n' + log()));
            QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(got.at(4).toLatin1())), text);
            tools.picture(QStringLiteral("standin_logout_%1_sent.png").arg(round));
            if (round == 4) break; // signed in a fourth time: the chat stays open for Ctrl+Q

            // Log Out from the menu's key, the question answered with a click on its button,
            // the one text in the box's blue while the layer dims everything else.
            tools.key(QStringLiteral("ctrl+l"));
            QVERIFY2(run.waitForCount(QStringLiteral("Window layer: ConfirmBox shown"), round),
                     qPrintable(log()));
            QPoint button;
            for (int tries = 0; tries < 100 && button.isNull(); ++tries) {
                if (tries) QThread::msleep(200);
                button = centreOfColour(
                    tools.picture(QStringLiteral("standin_logout_%1_asked.png").arg(round)),
                    QColor(0x2f, 0x9f, 0xea));
            }
            QVERIFY2(!button.isNull(), qPrintable(log()));
            tools.run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(button.x()),
                       QString::number(button.y()), QStringLiteral("click"), QStringLiteral("1")});
            QVERIFY2(run.waitForCount(QStringLiteral("reset data done."), round),
                     qPrintable(log()));
            tools.picture(QStringLiteral("standin_logout_%1_out.png").arg(round));
            QVERIFY2(run.script.state() == QProcess::Running, qPrintable(log()));
        }

        // Ctrl+Q from the open chat's composer quits, as the menu's Quit does, cleanly; the
        // service stays for Ben, who is still signed in to it, and once he has gone the script
        // ends with the program's exit code.
        tools.key(QStringLiteral("ctrl+q"));
        QVERIFY2(run.waitFor(QStringLiteral("Tessaly done, result: 0")), qPrintable(log()));
        ben.say(QStringLiteral("logout"));
        QCOMPARE(ben.waitFor(QStringLiteral("signed-out")), QStringLiteral("signed-out"));
        QVERIFY2(run.script.waitForFinished(kWaitMs), qPrintable(log()));
        QVERIFY2(run.script.exitStatus() == QProcess::NormalExit && run.script.exitCode() == 0,
                 qPrintable(log()));
    }

    // A crash of the program (killed outright) leaves the service running for the clients
    // still signed in to it: Ben's client goes on sending through it, and only once he has
    // signed out does the script stop the service and end, with the program's exit status.
    void serviceOutlivesACrash() {
        ScriptRun run;
        if (!startRun(run)) return;
        const Tools tools(run.display);
        SessionClient ben;
        QVERIFY(ben.start(run.deployment, run.bundle.root() + QStringLiteral("/ben")));
        ben.say(
            QStringLiteral("password u1002 %1").arg(run.accounts.value(QStringLiteral("u1002"))));
        QCOMPARE(ben.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        const QString window = tools.window();
        QVERIFY(!window.isEmpty());
        QVERIFY2(run.waitFor(QStringLiteral("server discovered.")), qPrintable(run.said()));
        const qint64 program =
            tools.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), window})
                .trimmed()
                .toLongLong();
        QVERIFY(program > 1);
        QCOMPARE(::kill(pid_t(program), SIGKILL), 0);
        QElapsedTimer waited;
        waited.start();
        while (!run.said().contains(QLatin1String("keeps running")) && waited.elapsed() < kWaitMs &&
               run.script.state() == QProcess::Running)
            run.script.waitForFinished(100);
        QVERIFY2(run.said().contains(QLatin1String("keeps running for the 1 other client")),
                 qPrintable(run.said()));
        QCOMPARE(run.script.state(), QProcess::Running);
        ben.say(QStringLiteral("bundle u1003"));
        QCOMPARE(ben.waitFor(QStringLiteral("bundle ")), QStringLiteral("bundle u1003 1"));
        ben.say(QStringLiteral("send u1003 after-crash still served"));
        QVERIFY2(ben.waitFor(QStringLiteral("sent after-crash")).startsWith("sent after-crash 0 "),
                 qPrintable(ben.said.join('\n')));
        QVERIFY(QFileInfo::exists(run.caFile));

        ben.say(QStringLiteral("logout"));
        QCOMPARE(ben.waitFor(QStringLiteral("signed-out")), QStringLiteral("signed-out"));
        QVERIFY2(run.script.waitForFinished(kWaitMs), qPrintable(run.said()));
        QCOMPARE(run.script.exitCode(), 128 + SIGKILL);
        QVERIFY(!QFileInfo::exists(run.caFile));
    }

    // What a stand-in test starts ends with it, however the test ends: killed outright (as the
    // kernel's out-of-memory killer or a kill -9 does) or aborted when its function's time is
    // over (QtTest's watchdog), neither of which runs a destructor. This test runs itself as a
    // child that starts the script with the program (the script's X server and window manager,
    // the service with Prosody and the object store), a client of the service and an X server
    // of the support's own; once the child has gone, so has every process of that tree,
    // though the child stopped none of them.
    void whatItStartedEndsWithIt_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("killed") << int(SIGKILL);
        QTest::newRow("its function timed out") << 0;
    }
    void whatItStartedEndsWithIt() {
        if (!qEnvironmentVariableIsEmpty("TESSALY_STANDIN_ENDS_APART"))
            QSKIP("runs as a test of its own (app_standin_ends)");
        QFETCH(int, signal);
        QString missing;
        if (!XServer::haveTools({QStringLiteral("Xvfb"), QStringLiteral("openbox")}, &missing))
            QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        TESSALY_REQUIRE_BUILT(ProgramBundle::builtProgram(), "the program");
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ends-XXXXXX"));
        const QString held = dir.filePath(QStringLiteral("held"));
        const QString output = dir.filePath(QStringLiteral("child.txt"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSALY_STANDIN_HOLD"), held);
        // The child's own temporary folders (its bundle's), which nobody removes when it is
        // killed, go with this test's.
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        env.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"),
                   signal ? QStringLiteral("600000") : QStringLiteral("1000"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setStandardOutputFile(output);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("holdsWhatItStarted")});
        QVERIFY(child.waitForStarted(kWaitMs));
        QElapsedTimer waited;
        for (waited.start(); !QFileInfo::exists(held) && child.state() == QProcess::Running &&
                             waited.elapsed() < 2 * kWaitMs;)
            child.waitForFinished(200);
        QVERIFY2(QFileInfo::exists(held), readAll(output).right(6000).constData());
        // The tree goes at the end whatever happened, so that a failure leaves nothing
        // behind either: what is left of it is killed one by one, the child first.
        struct EndsAtExit {
            QProcess &child;
            QList<TreeProcess> tree;
            ~EndsAtExit() {
                child.kill();
                child.waitForFinished();
                for (const TreeProcess &p : tree)
                    if (stillRuns(p)) ::kill(pid_t(p.pid), SIGKILL);
            }
        } endsAtExit{child, descendantsOf(child.processId())};
        const QList<TreeProcess> &tree = endsAtExit.tree;
        QStringList programs, commands;
        for (const TreeProcess &p : tree) {
            programs << QFileInfo(p.command.section(QLatin1Char(' '), 0, 0)).fileName();
            commands << p.command;
        }
        const QString all = commands.join(QLatin1Char('\n'));
        for (const char *part : {"with-service", "with-display", "tessaly-service", "prosody",
                                 "objectstore.py", "tessaly-session-client"})
            QVERIFY2(all.contains(QLatin1String(part)), qPrintable(part + QLatin1Char('\n') + all));
        QVERIFY2(programs.contains(QStringLiteral("Tessaly")), qPrintable(all));
        // The script's X server and window manager, and the support's.
        QVERIFY2(programs.count(QStringLiteral("Xvfb")) == 2, qPrintable(all));
        QVERIFY2(programs.count(QStringLiteral("openbox")) == 2, qPrintable(all));

        if (signal) QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
        else QVERIFY(writeFile(held + QStringLiteral(".seen"), QByteArray()));
        QVERIFY(child.waitForFinished(kWaitMs));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        if (!signal)
            QVERIFY2(readAll(output).contains("Test function timed out"),
                     readAll(output).right(6000).constData());
        QList<TreeProcess> left = tree;
        for (waited.restart(); !left.isEmpty() && waited.elapsed() < kWaitMs; QThread::msleep(200))
            left.erase(std::remove_if(left.begin(), left.end(),
                                      [](const TreeProcess &p) { return !stillRuns(p); }),
                       left.end());
        QStringList named;
        for (const TreeProcess &p : left)
            named << QStringLiteral("%1 %2").arg(p.pid).arg(p.command);
        QVERIFY2(left.isEmpty(), qPrintable(named.join(QLatin1Char('\n'))));
    }
    // The child's part of whatItStartedEndsWithIt: holds what it started until it is killed or
    // its function's time is over.
    void holdsWhatItStarted() {
        if (!_held) QSKIP("the child of whatItStartedEndsWithIt");
        for (;;) QThread::sleep(1);
    }

    // The account step's server field, found on the screen by its picture and clicked, opens
    // the server search box.
    void serverBoxThroughTheWindow() {
        ScriptRun run;
        if (!startRun(run)) return;
        const auto log = [&run] { return run.bundle.log().right(3000); };
        const Tools tools(run.display);
        // The step shows the name of the server it discovered (the stand-in's "Test").
        const Expected expected =
            expectedPictures(run.display, run.bundle.root(), {QStringLiteral("--server=Test")});
        QVERIFY(!expected.server.isNull());
        const QString window = tools.window();
        QVERIFY2(!window.isEmpty(), qPrintable(log()));
        QVERIFY2(run.waitFor(QStringLiteral("server discovered.")), qPrintable(log()));
        tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
        tools.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("Account step: shown")), qPrintable(log()));
        QList<QList<QPoint>> places;
        tools.pictureShowing(QStringLiteral("standin_server_field.png"), {expected.server},
                             &places);
        QCOMPARE(places.value(0).size(), 1);
        const QPoint field =
            places[0][0] + QPoint(expected.server.width(), expected.server.height()) / 2;
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(field.x()),
                   QString::number(field.y()), QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY2(run.waitFor(QStringLiteral("Server box: shown")), qPrintable(log()));
        QVERIFY(!run.bundle.log().contains(QStringLiteral("no server search box to open")));
        tools.picture(QStringLiteral("standin_server_box.png"));
    }

    // Two windows as a person opens them: the first run of the script (its X server and
    // service), then the script with --second, which opens a second program on that display
    // against that service with a data folder of its own, which ends alone. Ada (u1001) signs in in
    // the first window, Ben (u1002) in the second; Ben's phone wrote to Ada before, so her list
    // holds his chat. Her text, typed there and sent with Return, reaches Ben's window live.
    void secondWindowChats() {
        ScriptRun run;
        if (!startRun(run)) return;
        const auto log = [&run] { return run.bundle.log().right(3000); };
        const Tools tools(run.display);
        const QString failed = openChatWithU1001(
            run.deployment, run.bundle.root() + QStringLiteral("/phone"), QStringLiteral("u1002"),
            run.accounts.value(QStringLiteral("u1002")), QStringLiteral("are you there?"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const Expected expected =
            expectedPictures(run.display, run.bundle.root(), {QStringLiteral("u1002=Sales - Ben")});
        const QImage benName = expected.names.value(QStringLiteral("u1002"));
        QVERIFY(!benName.isNull());

        const QString first = tools.window();
        QVERIFY2(!first.isEmpty(), qPrintable(log()));
        QVERIFY2(run.waitFor(QStringLiteral("server discovered.")), qPrintable(log()));
        tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), first});
        tools.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("Account step: shown")), qPrintable(log()));
        tools.type(QStringLiteral("1001"));
        tools.key(QStringLiteral("Return"));
        tools.type(run.accounts.value(QStringLiteral("u1001")));
        tools.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("online.")), qPrintable(log()));

        // The second window, started without a display of its own.
        const QByteArray deployment = readAll(run.deployment);
        TestServers::OwnedProcess second;
        QProcessEnvironment env = run.script.processEnvironment();
        second.setProcessEnvironment(env);
        const QString secondSaidFile = run.bundle.root() + QStringLiteral("/said-second.txt");
        second.setStandardErrorFile(secondSaidFile);
        second.setStandardOutputFile(run.bundle.root() + QStringLiteral("/out-second.txt"));
        // Its data folder is named here, so that its log outlives it (the script's own one
        // goes with it, which secondWindowDeployment shows).
        const QString secondFolder = run.bundle.root() + QStringLiteral("/second/");
        QVERIFY(QDir().mkpath(secondFolder));
        second.start(scriptPath(), {QStringLiteral("--second"), run.bundle.program(),
                                    QStringLiteral("-workdir"), secondFolder});
        QVERIFY(second.waitForStarted(kWaitMs));
        // A failing check ends the script as `timeout` would, so that it takes its program.
        struct EndsAtExit {
            TestServers::OwnedProcess &script;
            ~EndsAtExit() { script.stopGroup(kWaitMs); }
        } endsAtExit{second};
        const auto secondSaid = [&] { return QString::fromLocal8Bit(readAll(secondSaidFile)); };
        QElapsedTimer waited;
        waited.start();
        while (!secondSaid().contains(QStringLiteral("the first one's display")) &&
               waited.elapsed() < kWaitMs && second.state() == QProcess::Running) {
            second.waitForFinished(200);
        }
        QVERIFY2(secondSaid().contains(QStringLiteral("the first one's display ") + run.display),
                 qPrintable(secondSaid()));
        QCOMPARE(printedAccounts(secondSaid()), run.accounts);
        const auto secondLog = [&] { return run.bundle.log(secondFolder); };
        const auto secondWaitFor = [&](const QString &line) {
            QElapsedTimer w;
            w.start();
            while (!secondLog().contains(line) && w.elapsed() < kWaitMs &&
                   second.state() == QProcess::Running) {
                second.waitForFinished(100);
            }
            return secondLog().contains(line);
        };
        QVERIFY2(secondWaitFor(QStringLiteral("server discovered.")),
                 qPrintable(secondSaid() + secondLog().right(3000)));
        // Its window is the one that is not the first.
        QString other;
        for (waited.restart(); other.isEmpty() && waited.elapsed() < kWaitMs;) {
            const QStringList ids =
                tools
                    .run(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), QStringLiteral("^Tessaly( |$)")})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &id : ids) {
                if (id != first) other = id;
            }
            if (other.isEmpty()) QThread::msleep(100);
        }
        QVERIFY2(!other.isEmpty(), qPrintable(secondLog().right(3000)));
        tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), other});
        tools.key(QStringLiteral("Return"));
        QVERIFY2(secondWaitFor(QStringLiteral("Account step: shown")),
                 qPrintable(secondLog().right(3000)));
        tools.type(QStringLiteral("1002"));
        tools.key(QStringLiteral("Return"));
        tools.type(run.accounts.value(QStringLiteral("u1002")));
        tools.key(QStringLiteral("Return"));
        QVERIFY2(secondWaitFor(QStringLiteral("online.")), qPrintable(secondLog().right(3000)));
        // The first run's deployment file and service serve both.
        QCOMPARE(readAll(run.deployment), deployment);
        QCOMPARE(run.script.state(), QProcess::Running);
        tools.picture(QStringLiteral("standin_two_windows.png"));

        // Ada writes to Ben from the first window, on top again.
        const QString received = QStringLiteral("message received: ");
        const int before = secondLog().count(received);
        tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), first});
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("1279"), QStringLiteral("1023")});
        QList<QList<QPoint>> places;
        tools.pictureShowing(QStringLiteral("standin_second_chats.png"), {benName}, &places);
        QVERIFY2(places.value(0).size() == 1, qPrintable(log()));
        const QPoint row = places[0][0] + QPoint(benName.width(), benName.height()) / 2;
        const int receiptsBefore = allLogs(run.bundle.workdir()).count("read_receipts");
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(row.x()), QString::number(row.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
        // The chat is open once Ada's window reports Ben's message read.
        for (waited.restart();
             allLogs(run.bundle.workdir()).count("read_receipts") <= receiptsBefore &&
             waited.elapsed() < kWaitMs;) {
            QThread::msleep(100);
        }
        tools.type(QStringLiteral("Hello Ben, this is Ada"));
        tools.key(QStringLiteral("Return"));
        for (waited.restart();
             secondLog().count(received) <= before && waited.elapsed() < kWaitMs;) {
            second.waitForFinished(100);
        }
        QVERIFY2(secondLog().count(received) > before,
                 qPrintable(log() + QLatin1Char('\n') + secondLog().right(3000)));
        tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), other});
        tools.picture(QStringLiteral("standin_second_received.png"));

        // The second window ends alone; the first run keeps on.
        ::kill(pid_t(second.processId()), SIGTERM);
        QVERIFY(second.waitForFinished(kWaitMs));
        // What the second run said, kept for a person beside the pictures.
        QFile::remove(testOutputDir() + QStringLiteral("/standin_second_said.txt"));
        QFile::copy(secondSaidFile, testOutputDir() + QStringLiteral("/standin_second_said.txt"));
        QVERIFY2(second.exitCode() == 0,
                 qPrintable(QString::number(second.exitCode()) + QLatin1Char(' ') +
                            secondSaid().right(3000) + secondLog().right(6000)));
        QVERIFY(secondLog().contains(QStringLiteral("Tessaly done, result: 0")));
        QCOMPARE(run.script.state(), QProcess::Running);
        QCOMPARE(readAll(run.deployment), deployment);
    }

    // A person's road against the local service: signed in, a chat and a group opened while
    // the other side writes (texts before the sign-in, then an attention message in the
    // group, which the group's pinned bar asks the service about), then signed out and in
    // again and the chat opened once more (the program asks for the delivery states of the
    // messages it kept). Every request the program sent on the way is answered, none with an
    // error (a request the service has no handler for gets Prosody's "service-unavailable"),
    // and the pinned messages are not asked for again and again.
    void roadWithoutErrorAnswers() {
        ScriptRun run;
        if (!startRun(run)) return;
        const auto log = [&run] { return run.bundle.log().right(3000); };
        const Tools tools(run.display);

        // Ben, on his phone: a group of the three, a text to Ada and one in the group, all
        // before Ada signs in.
        SessionClient ben;
        QVERIFY(ben.start(run.deployment, run.bundle.root() + QStringLiteral("/phone")));
        ben.say(QStringLiteral("password u1002 ") + run.accounts.value(QStringLiteral("u1002")));
        QCOMPARE(ben.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        ben.say(QStringLiteral("bundle u1001"));
        QCOMPARE(ben.waitFor(QStringLiteral("bundle ")), QStringLiteral("bundle u1001 1"));
        const QString group = QStringLiteral("u1002_1");
        ben.say(QStringLiteral("group %1 u1001,u1003 Road crew").arg(group));
        QVERIFY2(ben.waitFor(QStringLiteral("group-created"))
                     .startsWith(QStringLiteral("group-created 0")),
                 qPrintable(ben.said.join('\n')));
        ben.say(QStringLiteral("send u1001 road-1 are you there?"));
        QVERIFY(ben.waitFor(QStringLiteral("sent road-1")).startsWith("sent road-1 0 "));
        ben.say(QStringLiteral("send %1 road-2 hello crew").arg(group));
        QVERIFY(ben.waitFor(QStringLiteral("sent road-2")).startsWith("sent road-2 0 "));
        // The rows' names (the group's painted as a user's: the same text, font and colour).
        const Expected expected = expectedPictures(
            run.display, run.bundle.root(),
            {QStringLiteral("u1002=Sales - Ben"), QStringLiteral("u1099=Road crew")});

        const QString window = tools.window();
        QVERIFY2(!window.isEmpty(), qPrintable(log()));
        QVERIFY2(run.waitFor(QStringLiteral("server discovered.")), qPrintable(log()));
        // Signs in through the start page and the account step, for the `round`th time.
        const auto signIn = [&](int round) {
            bool shown = false;
            for (QElapsedTimer waited;
                 !shown && (!waited.isValid() || waited.elapsed() < kWaitMs);) {
                if (!waited.isValid()) waited.start();
                tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
                tools.key(QStringLiteral("Return"));
                shown = run.waitForCount(QStringLiteral("Account step: shown"), round, 5000);
            }
            if (!shown) return false;
            typeAdaOnTheAccountStep(tools, run);
            return run.waitForCount(QStringLiteral("online."), round) &&
                   run.waitForCount(QStringLiteral("chat list: first rows drawn"), round);
        };
        // Opens the chat whose row shows the name of `peer` with a click.
        const auto open = [&](const QString &peer, const QString &picture) {
            const QImage name = expected.names.value(peer);
            if (name.isNull()) return false;
            tools.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                                  QStringLiteral("1279"), QStringLiteral("1023")});
            QList<QList<QPoint>> places;
            tools.pictureShowing(picture, {name}, &places);
            if (places.value(0).size() != 1) return false;
            const QPoint row = places[0][0] + QPoint(name.width(), name.height()) / 2;
            tools.run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(row.x()),
                       QString::number(row.y()), QStringLiteral("click"), QStringLiteral("1")});
            return true;
        };
        const auto trace = [&run] { return iqTrace(allLogs(run.bundle.workdir())); };
        const QString pinnedPage = QStringLiteral("sessiongrouptopmessagequery");
        const QString states = QStringLiteral("sessionmessagestatus");

        QVERIFY2(signIn(1), qPrintable(log()));
        QVERIFY2(run.waitFor(QStringLiteral("message received: road-2")), qPrintable(log()));
        // Each chat until it shows Ben's unread message (its read receipt goes out).
        QVERIFY2(open(QStringLiteral("u1002"), QStringLiteral("standin_road_chats.png")),
                 qPrintable(log()));
        QVERIFY2(run.waitFor(QStringLiteral("read receipt for message road-1")), qPrintable(log()));
        QVERIFY2(open(QStringLiteral("u1099"), QStringLiteral("standin_road_chat.png")),
                 qPrintable(log()));
        QVERIFY2(run.waitFor(QStringLiteral("read receipt for message road-2")), qPrintable(log()));
        // Ben marks the group for Ada while it is open: the pinned bar asks for the rest.
        ben.say(QStringLiteral("send-attention %1 road-3 look here").arg(group));
        QVERIFY(ben.waitFor(QStringLiteral("sent road-3")).startsWith("sent road-3 0 "));
        QVERIFY2(run.waitFor(QStringLiteral("message received: road-3")), qPrintable(log()));
        QElapsedTimer waited;
        for (waited.start(); trace().count(pinnedPage) == 0 && waited.elapsed() < kWaitMs;)
            QThread::msleep(200);
        tools.picture(QStringLiteral("standin_road_group.png"));
        QVERIFY2(trace().count(pinnedPage) > 0, qPrintable(log()));

        // Log Out from the menu's key and its question's blue button, then in again.
        tools.key(QStringLiteral("ctrl+l"));
        QVERIFY2(run.waitFor(QStringLiteral("Window layer: ConfirmBox shown")), qPrintable(log()));
        QPoint button;
        for (int tries = 0; tries < 100 && button.isNull(); ++tries) {
            if (tries) QThread::msleep(200);
            button = centreOfColour(tools.picture(QStringLiteral("standin_road_logout.png")),
                                    QColor(0x2f, 0x9f, 0xea));
        }
        QVERIFY2(!button.isNull(), qPrintable(log()));
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(button.x()),
                   QString::number(button.y()), QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY2(run.waitFor(QStringLiteral("reset data done.")), qPrintable(log()));
        QVERIFY2(signIn(2), qPrintable(log()));
        QVERIFY2(open(QStringLiteral("u1002"), QStringLiteral("standin_road_again.png")),
                 qPrintable(log()));
        for (waited.restart(); (trace().count(states) == 0 || !trace().unanswered().isEmpty()) &&
                               waited.elapsed() < kWaitMs;)
            QThread::msleep(200);
        tools.picture(QStringLiteral("standin_road_states.png"));
        const IqTrace seen = trace();
        QVERIFY2(seen.count(states) > 0, qPrintable(log()));
        QVERIFY2(seen.unanswered().isEmpty(), qPrintable(seen.unanswered().join('\n')));
        QVERIFY2(seen.errors.isEmpty(), qPrintable(seen.errors.join('\n')));
        // A page of pinned messages per group and sign-in, not one per frame of the chat.
        QVERIFY2(seen.count(pinnedPage) <= 4, qPrintable(QString::number(seen.count(pinnedPage))));
    }

    // The browser helper from the chat screen: signed in, the demo bot's chat opened from the
    // chat list, its share of the demo page clicked; the helper (a program of the bundle, as
    // the build lays it out, run as the program starts it) shows the page, its heading in the
    // page's blue. The helper's Favor stores the page into the cloud folder: another client of
    // the account finds the program's message in the folder's Favorites. The page's link
    // downloads the notes through the program into the download folder. Then the demo
    // channel's article, opened from its chat, shows its page in the helper.
    void helperFromTheDemoBot() {
        if (!qEnvironmentVariableIsEmpty("TESSALY_STANDIN_HELPER_APART"))
            QSKIP("runs as a test of its own (app_standin_helper)");
        QTemporaryDir home;
        SessionBus bus;
        ScriptRun run;
        run.withHelper = true;
        run.extraEnvironment.insert(QStringLiteral("HOME"), home.path());
        if (bus.running())
            run.extraEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        QString missingTool;
        if (!XServer::haveTools({QStringLiteral("xwininfo")}, &missingTool))
            QSKIP("xwininfo is not installed");
        if (!startRun(run)) return;
        const auto log = [&run] { return run.bundle.log().right(3000); };
        const Tools tools(run.display);
        const Expected expected = expectedPictures(
            run.display, run.bundle.root(),
            {QStringLiteral("u1999=Demo Bot"), QStringLiteral("u1998=Tessaly News")});
        // The name as a chat row paints it (the picture tool paints users' rows).
        const QImage botName = expected.names.value(QStringLiteral("u1999"));
        QVERIFY(!botName.isNull());

        const QString window = tools.window();
        QVERIFY2(!window.isEmpty(), qPrintable(log()));
        QVERIFY2(run.waitFor(QStringLiteral("server discovered.")), qPrintable(log()));
        tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
        tools.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("Account step: shown")), qPrintable(log()));
        tools.type(QStringLiteral("1001"));
        tools.key(QStringLiteral("Return"));
        tools.type(run.accounts.value(QStringLiteral("u1001")));
        tools.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("online.")), qPrintable(log()));
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("1279"), QStringLiteral("1023")});
        QList<QList<QPoint>> places;
        tools.pictureShowing(QStringLiteral("standin_demo_chats.png"), {botName}, &places);
        QVERIFY2(places.value(0).size() == 1, qPrintable(log()));
        const QPoint row = places[0][0] + QPoint(botName.width(), botName.height()) / 2;
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(row.x()), QString::number(row.y()),
                   QStringLiteral("click"), QStringLiteral("1")});

        // The share's card in the bot's chat, right of the chat list.
        QRect card;
        for (int tries = 0; tries < 100 && card.height() < 3; ++tries) {
            QThread::msleep(300);
            tools.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                                  QStringLiteral("1279"), QStringLiteral("1023")});
            const QImage chat = tools.picture(QStringLiteral("standin_demo_bot.png"));
            card = whiteCard(chat, row.x() + 150, 1279, 100, 1000);
        }
        QVERIFY2(card.height() >= 3, qPrintable(log()));
        const QPoint share = card.topLeft() + QPoint(60, 22);
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(share.x()),
                   QString::number(share.y() - 2)});
        QThread::msleep(300);
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(share.x()),
                   QString::number(share.y()), QStringLiteral("click"), QStringLiteral("1")});

        // The helper's window with the page: its heading's blue under the title bar.
        QRect helper;
        QImage page;
        QPoint heading(-1, -1);
        QElapsedTimer waited;
        waited.start();
        while (heading.x() < 0 && waited.elapsed() < kWaitMs) {
            QThread::msleep(500);
            helper = helperWindow(tools, QStringLiteral("Tessaly"));
            if (helper.isEmpty()) continue;
            page = tools.picture(QStringLiteral("standin_helper_page.png"));
            heading = firstPixel(page, helper.adjusted(0, 40, 0, -200), qRgb(0x2a, 0x6e, 0xbb), 6);
        }
        QVERIFY2(heading.x() >= 0, qPrintable(log()));
        QVERIFY(log().contains(QStringLiteral("[WebBroswer]")) || ::geteuid() != 0);

        // Favor: the page's address goes to the own account and into its Favorites.
        const QList<QRect> texts = titleBarTexts(page, helper);
        QVERIFY2(texts.size() >= 4, qPrintable(QString::number(texts.size())));
        const QPoint favor = texts.at(1).center();
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(favor.x()),
                   QString::number(favor.y()), QStringLiteral("click"), QStringLiteral("1")});
        SessionClient phone;
        QVERIFY(phone.start(run.deployment, run.bundle.root() + QStringLiteral("/phone")));
        phone.say(QStringLiteral("password u1001 %1 phone-1")
                      .arg(run.accounts.value(QStringLiteral("u1001"))));
        QCOMPARE(phone.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        QString filed;
        for (int tries = 0; tries < 60 && !filed.startsWith(QLatin1String("category-files 1 1 "));
             ++tries) {
            QThread::msleep(500);
            phone.say(QStringLiteral("category-files 1"));
            filed = phone.waitFor(QStringLiteral("category-files "));
        }
        QVERIFY2(filed.startsWith(QLatin1String("category-files 1 1 ")),
                 qPrintable(filed + '\n' + log()));
        tools.picture(QStringLiteral("standin_helper_stored.png"));

        // The box's OK (the box is 300 x 100 in the window's middle), then the page's link:
        // the notes land in the download folder.
        const QPoint ok = helper.center() + QPoint(150 - 22 - 15, 50 - 16 - 14);
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(ok.x()), QString::number(ok.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
        QThread::msleep(1000);
        const QImage again = tools.picture(QStringLiteral("standin_helper_page2.png"));
        const QPoint link =
            firstPixel(again, helper.adjusted(0, 40, 0, -200), qRgb(0, 0, 0xee), 10);
        QVERIFY(link.x() >= 0);
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(link.x() + 2),
                   QString::number(link.y() + 2), QStringLiteral("click"), QStringLiteral("1")});
        const QString notes = home.path() + QStringLiteral("/Downloads/Tessaly/notes.txt");
        waited.restart();
        while (readAll(notes) != "Notes of the local service.\n" && waited.elapsed() < kWaitMs)
            QThread::msleep(300);
        QCOMPARE(readAll(notes), QByteArray("Notes of the local service.\n"));
        tools.picture(QStringLiteral("standin_helper_download.png"));

        // The channel's article: its chat opened from the chat list, its "Read All" clicked
        // (on the card's last line); the helper shows the article's page, the application
        // server's over HTTPS with the service's own authority, on its own background.
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(ok.x()), QString::number(ok.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
        const QImage channelName = expected.names.value(QStringLiteral("u1998"));
        QVERIFY(!channelName.isNull());
        tools.pictureShowing(QStringLiteral("standin_demo_chats2.png"), {channelName}, &places);
        QVERIFY2(places.value(0).size() == 1, qPrintable(log()));
        const QPoint channelRow =
            places[0][0] + QPoint(channelName.width(), channelName.height()) / 2;
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(channelRow.x()),
                   QString::number(channelRow.y()), QStringLiteral("click"), QStringLiteral("1")});
        // The main window over the helper's, so that the chat's card can be seen and clicked.
        tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
        QRect article;
        QImage channelChat;
        for (int tries = 0; tries < 100 && article.height() < 3; ++tries) {
            QThread::msleep(300);
            tools.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                                  QStringLiteral("1279"), QStringLiteral("1023")});
            channelChat = tools.picture(QStringLiteral("standin_demo_channel.png"));
            article = whiteCard(channelChat, channelRow.x() + 150, 1279, 100, 1000);
        }
        QVERIFY2(article.height() >= 3, qPrintable(log()));
        // The card's bottom: its left margin is white down to there.
        int bottom = article.top();
        while (bottom + 1 < channelChat.height() &&
               channelChat.pixel(article.left() + 2, bottom + 1) == qRgb(255, 255, 255))
            ++bottom;
        QPoint articlePage(-1, -1);
        for (int y = bottom - 10; y > bottom - 30 && articlePage.x() < 0; y -= 3) {
            tools.run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(article.left() + 20),
                       QString::number(y - 1)});
            QThread::msleep(300);
            tools.run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(article.left() + 20),
                       QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
            waited.restart();
            while (articlePage.x() < 0 && waited.elapsed() < 8000) {
                QThread::msleep(500);
                helper = helperWindow(tools, QStringLiteral("Tessaly"));
                if (helper.isEmpty()) continue;
                page = tools.picture(QStringLiteral("standin_helper_article.png"));
                articlePage =
                    firstPixel(page, helper.adjusted(0, 40, 0, -200), qRgb(0xfd, 0xf6, 0xe3), 2);
            }
        }
        QVERIFY2(articlePage.x() >= 0, qPrintable(log()));
        QVERIFY(firstPixel(page, helper.adjusted(0, 40, 0, -200), qRgb(0x2a, 0x6e, 0xbb), 6).x() >=
                0);

        // The program's end (SIGTERM quits as Ctrl+Q does) waits for the helper it lets go
        // of: nothing of either still holds the display when the script stops its X server.
        ::kill(pid_t(run.script.processId()), SIGTERM);
        QVERIFY(run.script.waitForFinished(kWaitMs));
        QStringList broken;
        for (const QString &line : run.said().split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("X11 connection broke")) ||
                line.contains(QLatin1String("X connection to")))
                broken << line;
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
    }

    // The code road through the window: the account step's "Code Login" clicked; on the code
    // step Return asks for the account, its digits and Return ask the service for a code;
    // the code the service "sent to the phone" typed with Return signs in. Prosody's module
    // accepted the code mechanism for the account, with the session id the service handed
    // out; neither the code nor that session id was written down by the program.
    void codeRoadThroughTheWindow() {
        ScriptRun run;
        if (!startRun(run)) return;
        const auto log = [&run] { return run.bundle.log().right(3000); };
        const Tools tools(run.display);
        const Expected expected = expectedPictures(run.display, run.bundle.root(), {});
        QVERIFY(!expected.link.isNull());

        const QString window = tools.window();
        QVERIFY2(!window.isEmpty(), qPrintable(log()));
        QVERIFY2(run.waitFor(QStringLiteral("server discovered.")), qPrintable(log()));
        tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
        tools.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("Account step: shown")), qPrintable(log()));
        QList<QList<QPoint>> places;
        tools.pictureShowing(QStringLiteral("standin_code_link.png"), {expected.link}, &places);
        QCOMPARE(places.value(0).size(), 1);
        const QPoint link =
            places[0][0] + QPoint(expected.link.width(), expected.link.height()) / 2;
        tools.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(link.x()),
                   QString::number(link.y()), QStringLiteral("click"), QStringLiteral("1")});
        // The code field has the focus and no account is there yet: Return asks for it.
        QVERIFY2(run.waitFor(QStringLiteral("Code step: shown")), qPrintable(log()));
        tools.key(QStringLiteral("Return"));
        tools.type(QStringLiteral("1001"));
        tools.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("Code step: asking a code for u1001")),
                 qPrintable(log()));
        QVERIFY2(run.waitFor(QStringLiteral("desktopLoginRequestResult error code: 0")),
                 qPrintable(log()));
        // The code the service "sent to the phone", as the script tells it on the terminal.
        const QRegularExpression sent(
            QStringLiteral("the service sent the code (\\d{5}) to the phone of u1001\\."));
        QString code;
        for (QElapsedTimer waited;
             code.isEmpty() && (!waited.isValid() || waited.elapsed() < kWaitMs);) {
            if (!waited.isValid()) waited.start();
            code = sent.match(run.said()).captured(1);
            if (code.isEmpty()) QThread::msleep(100);
        }
        QVERIFY2(!code.isEmpty(), qPrintable(run.said().right(3000)));
        tools.picture(QStringLiteral("standin_code_sent.png"));
        tools.type(code);
        tools.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("online.")), qPrintable(log()));
        QVERIFY(run.bundle.log().contains(QStringLiteral("Code step: signed in")));
        tools.picture(QStringLiteral("standin_code_online.png"));

        // The session id the service gave for the code, as Prosody's module holds it, and
        // the module's record of the sign-in by the code mechanism.
        const QString serviceFolder = QFileInfo(run.caFile).path();
        QString session;
        QDirIterator records(serviceFolder, {QStringLiteral("u1001.dat")}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (records.hasNext()) {
            const QString record = records.next();
            if (!record.contains(QLatin1String("/accounts/"))) continue;
            session = QRegularExpression(QStringLiteral("\\[\"session\"\\] = \"([0-9a-f]+)\""))
                          .match(QString::fromUtf8(readAll(record)))
                          .captured(1);
        }
        QVERIFY(!session.isEmpty());
        const QString prosodyLog =
            QString::fromUtf8(readAll(serviceFolder + QStringLiteral("/prosody.log")));
        QVERIFY2(prosodyLog.contains(QStringLiteral("mechanism=ZIRA-DESKTOP user=u1001 ")),
                 qPrintable(prosodyLog.right(3000)));
        const QByteArray logs = allLogs(run.bundle.workdir());
        QVERIFY(logs.contains("Code step: signing in as u1001"));
        QVERIFY(!logs.contains(session.toUtf8()));
        // The code as a word of its own (five digits may occur inside longer numbers).
        QVERIFY(!QRegularExpression(QStringLiteral("(^|\\D)%1(\\D|$)").arg(code))
                     .match(QString::fromUtf8(logs))
                     .hasMatch());
    }
    // A person's whole road through the screens built last, in the sanitized program on the
    // script's X server, with a second client of the service (Ben, a client of the session
    // layer): every entry of the title bar opened and closed; the settings page and every box
    // its links open; the contacts box and a contact's profile; the organisation directory
    // and a profile from it; a group made from the title bar with Ben, its profile, a poll and
    // a review made, voted and scored, a text put into the attention panel; a file of the own
    // cloud moved to another category; the channel's profile and its article in the browser
    // helper; the bot's profile. Along the way Escape, boxes closed, Ben's texts arriving, and
    // the end: a log-out asked for while the poll window and a box are open. The controls
    // are found by what the program's probe says it shows (program/UiProbe.h), never by a
    // position; the run passes only when neither sanitizer reported anything.
    void personsRoad() {
        if (!qEnvironmentVariableIsEmpty("TESSALY_STANDIN_ROAD_APART"))
            QSKIP("runs as a test of its own (app_standin_road)");
        QString missingTool;
        if (!XServer::haveTools({QStringLiteral("xwininfo"), QStringLiteral("xclip")},
                                &missingTool))
            QSKIP(qPrintable(missingTool + QStringLiteral(" is not installed")));
        QTemporaryDir home;
        SessionBus bus;
        ScriptRun run;
        run.withHelper = true;
        run.extraEnvironment.insert(QStringLiteral("HOME"), home.path());
        if (bus.running())
            run.extraEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        const QString socket = run.bundle.root() + QStringLiteral("/probe");
        const QString reports = run.bundle.root() + QStringLiteral("/sanitizer");
        run.extraEnvironment.insert(QStringLiteral("TESSALY_UI_PROBE_SOCKET"), socket);
        // Each report into a file of its own, which the run reads back: the program on an X
        // server keeps the options of the other tests there, without the leak check.
        run.extraEnvironment.insert(
            QStringLiteral("ASAN_OPTIONS"),
            qEnvironmentVariable("ASAN_OPTIONS") +
                QStringLiteral(":strict_string_checks=0:detect_leaks=0:log_path=") + reports);
        run.extraEnvironment.insert(QStringLiteral("UBSAN_OPTIONS"),
                                    qEnvironmentVariable("UBSAN_OPTIONS") +
                                        QStringLiteral(":log_path=") + reports);
        if (!startRun(run)) return;
        const Tools tools(run.display);
        Road road(run, tools, socket, reports);

        SessionClient ben;
        QVERIFY(ben.start(run.deployment, run.bundle.root() + QStringLiteral("/ben")));
        ben.say(
            QStringLiteral("password u1002 %1").arg(run.accounts.value(QStringLiteral("u1002"))));
        QCOMPARE(ben.waitFor(QStringLiteral("online")), QStringLiteral("online"));
        ben.say(QStringLiteral("bundle u1001"));
        QCOMPARE(ben.waitFor(QStringLiteral("bundle ")), QStringLiteral("bundle u1001 1"));
        int benSent = 0;
        const auto benWrites = [&](const QString &text) {
            const QString uid = QStringLiteral("road-ben-%1").arg(++benSent);
            ben.say(QStringLiteral("send u1001 %1 %2").arg(uid, text));
            return ben.waitFor(QStringLiteral("sent ") + uid)
                .startsWith(QStringLiteral("sent %1 0 ").arg(uid));
        };

        // Signed in as Ada, the window as large as the screen.
        const QString window = tools.window();
        QVERIFY2(!window.isEmpty(), qPrintable(road.why()));
        QVERIFY2(run.waitFor(QStringLiteral("server discovered.")), qPrintable(road.why()));
        road.xdo({QStringLiteral("windowactivate"), window});
        road.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("Account step: shown")), qPrintable(road.why()));
        road.type(QStringLiteral("1001"));
        road.key(QStringLiteral("Return"));
        road.type(run.accounts.value(QStringLiteral("u1001")));
        road.key(QStringLiteral("Return"));
        QVERIFY2(run.waitFor(QStringLiteral("online.")), qPrintable(road.why()));
        road.xdo({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")});
        road.xdo(
            {QStringLiteral("windowsize"), window, QStringLiteral("1280"), QStringLiteral("1000")});
        QVERIFY2(road.waitUntil(QStringLiteral("the title bar's entries"),
                                [](const Shown &s) {
                                    return s.named(QStringLiteral("settings")) &&
                                           s.named(QStringLiteral("about"));
                                }),
                 qPrintable(road.why()));

        // Every entry of the title bar but the settings (below): each opens a box on the
        // layer, which Escape closes, or a window of its own, which its close closes.
        QStringList entries;
        if (const Shown::Widget *title = road.last.first(QStringLiteral("TitleWidget")))
            for (const Shown::Widget *b : road.last.all(QStringLiteral("FlatButton"), title))
                if (!b->name.isEmpty() && b->name != QLatin1String("settings")) entries << b->name;
        QVERIFY2(entries.size() >= 8, qPrintable(entries.join(' ') + road.why()));
        for (const QString &entry : std::as_const(entries)) {
            QVERIFY2(road.clickNamed(entry), qPrintable(entry + ' ' + road.why()));
            // A box on the layer, a window of its own, or a page of the main screen.
            QString opened;
            bool page = false;
            const bool something =
                road.waitUntil(QStringLiteral("what the entry ") + entry + QStringLiteral(" opens"),
                               [&opened, &page](const Shown &s) {
                                   const Shown::Widget *main = s.first(QStringLiteral("MainPage"));
                                   page = !s.layerBox() && s.windows().isEmpty() && main;
                                   if (const Shown::Widget *box = s.layerBox())
                                       opened = box->classes.value(0);
                                   else if (!s.windows().isEmpty())
                                       opened = s.windows().last()->classes.value(0);
                                   else if (main) opened = main->classes.value(0);
                                   return !opened.isEmpty();
                               });
            QVERIFY2(something, qPrintable(entry + ' ' + road.why()));
            tools.picture(QStringLiteral("road_title_%1.png").arg(entry));
            if (page) {
                road.key(QStringLiteral("Escape"));
                QVERIFY2(road.waitUntil(
                             QStringLiteral("the page of ") + entry + QStringLiteral(" to go"),
                             [](const Shown &s) { return !s.first(QStringLiteral("MainPage")); }),
                         qPrintable(entry + ' ' + road.why()));
            } else if (road.last.layerBox()) {
                road.key(QStringLiteral("Escape"));
                QVERIFY2(road.noLayer(), qPrintable(entry + ' ' + road.why()));
            } else {
                QVERIFY2(road.closeWindow(opened), qPrintable(entry + ' ' + road.why()));
            }
        }

        // The settings page, and every link and button on it that opens a box or a dialog:
        // each closed again with Escape. The page is read from its top to its end, scrolled
        // with the wheel as a person does. Ben's text arrives meanwhile.
        QVERIFY2(road.clickNamed(QStringLiteral("settings")), qPrintable(road.why()));
        QVERIFY2(
            road.waitUntil(QStringLiteral("the settings page"),
                           [](const Shown &s) { return s.first(QStringLiteral("SettingsInner")); }),
            qPrintable(road.why()));
        QVERIFY(benWrites(QStringLiteral("Are you in the settings, Ada?")));
        QSet<QString> tried;
        QStringList boxes;
        for (int unchanged = 0, rounds = 0; unchanged < 2 && rounds < 80; ++rounds) {
            const Shown shown = road.probe.shown();
            const Shown::Widget *page = shown.first(QStringLiteral("SettingsInner"));
            if (!page) {
                // A link that went elsewhere (the cloud capacity opens the own cloud's files):
                // back to the page, read again from its top.
                road.key(QStringLiteral("Escape"));
                QVERIFY2(road.clickNamed(QStringLiteral("settings")), qPrintable(road.why()));
                QVERIFY2(road.waitUntil(QStringLiteral("the settings page again"),
                                        [](const Shown &s) {
                                            return s.first(QStringLiteral("SettingsInner"));
                                        }),
                         qPrintable(road.why()));
                continue;
            }
            const auto labelOf = [&shown](const QString &id) {
                QString label;
                for (const Shown::Text &t : shown.texts)
                    if (t.widget == id) label += t.text;
                return label;
            };
            QRect area = page->rect;
            if (const Shown::Widget *scroll = shown.widget(page->parent)) area = scroll->rect;
            QList<QPair<QString, QRect>> controls;
            for (const QString &kind : {QStringLiteral("LinkButton"), QStringLiteral("FlatButton")})
                for (const Shown::Widget *b : shown.all(kind, page))
                    if (area.contains(b->rect.center()) &&
                        !b->classes.contains(QStringLiteral("FlatCheckbox")) &&
                        !labelOf(b->id).isEmpty() && !tried.contains(labelOf(b->id)))
                        controls << qMakePair(labelOf(b->id), b->rect);
            if (controls.isEmpty()) {
                road.xdo({QStringLiteral("mousemove"), QString::number(area.center().x()),
                          QString::number(area.center().y())});
                for (int i = 0; i < 6; ++i)
                    road.xdo({QStringLiteral("click"), QStringLiteral("5")});
                QThread::msleep(500);
                const QString before = shown.summary();
                ++unchanged;
                if (road.probe.shown().summary() != before) unchanged = 0;
                continue;
            }
            unchanged = 0;
            const auto &[label, rect] = controls.first();
            tried.insert(label);
            road.clickAt(rect.center());
            // A box on the layer, or a dialog window, within some seconds; some links only
            // act (the capacity, a check for updates).
            QString opened;
            road.waitUntil(
                QStringLiteral("a box from ") + label,
                [&opened](const Shown &s) {
                    if (const Shown::Widget *box = s.layerBox()) opened = box->classes.value(0);
                    for (const Shown::Widget *w : s.windows())
                        if (w->classes.contains(QStringLiteral("QDialog")))
                            opened = w->classes.value(0);
                    return !opened.isEmpty();
                },
                10000);
            if (opened.isEmpty()) continue;
            boxes << label + QStringLiteral(": ") + opened;
            tools.picture(QStringLiteral("road_settings_%1.png").arg(boxes.size()));
            road.key(QStringLiteral("Escape"));
            QVERIFY2(
                road.waitUntil(QStringLiteral("the box of ") + label + QStringLiteral(" to close"),
                               [](const Shown &s) {
                                   for (const Shown::Widget *w : s.windows())
                                       if (w->classes.contains(QStringLiteral("QDialog")))
                                           return false;
                                   return !s.layerBox() && s.first(QStringLiteral("SettingsInner"));
                               }),
                qPrintable(label + ' ' + road.why()));
        }
        // At least: the password, the public id, the labels, the background, the download
        // folder, the language, Sync Data and the three log-outs' questions.
        QVERIFY2(boxes.size() >= 9, qPrintable(boxes.join('\n') + road.why()));
        road.key(QStringLiteral("Escape"));
        QVERIFY2(road.waitUntil(
                     QStringLiteral("the settings page to go"),
                     [](const Shown &s) { return !s.first(QStringLiteral("SettingsInner")); }),
                 qPrintable(road.why()));

        // The contacts box: Ben found by his name, his profile; Escape goes back.
        QVERIFY2(road.clickNamed(QStringLiteral("contacts")), qPrintable(road.why()));
        QVERIFY2(road.layerShows(QStringLiteral("OrganizationContactBox")), qPrintable(road.why()));
        road.type(QStringLiteral("Ben"));
        QVERIFY2(road.clickText(QStringLiteral("Ben"), QStringLiteral("ListViewScrollInner")),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(QStringLiteral("Ben's profile"),
                                [](const Shown &s) {
                                    return !s.layerBox() &&
                                           s.first(QStringLiteral("ProfileUserInner"));
                                }),
                 qPrintable(road.why()));
        tools.picture(QStringLiteral("road_contact_profile.png"));
        road.key(QStringLiteral("Escape"));
        QVERIFY2(road.waitUntil(
                     QStringLiteral("the profile to go"),
                     [](const Shown &s) { return !s.first(QStringLiteral("ProfileUserInner")); }),
                 qPrintable(road.why()));

        // The organisation directory beside the chats: the organisation unfolded, a department,
        // Cleo's profile from her row (which names her department too).
        QVERIFY2(road.clickNamed(QStringLiteral("directoryTab")), qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Tessaly Demo"), QStringLiteral("AddressInner")),
                 qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Engineering"), QStringLiteral("AddressInner")),
                 qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Cleo"), QStringLiteral("AddressInner"), 1, true),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(
                     QStringLiteral("Cleo's profile"),
                     [](const Shown &s) { return s.first(QStringLiteral("ProfileUserInner")); }),
                 qPrintable(road.why()));
        tools.picture(QStringLiteral("road_directory_profile.png"));
        road.key(QStringLiteral("Escape"));
        QVERIFY2(road.clickNamed(QStringLiteral("chatsTab")), qPrintable(road.why()));

        // A group made from the title bar's Groups with Ben in it; its chat opens.
        QVERIFY2(road.clickNamed(QStringLiteral("groups")), qPrintable(road.why()));
        QVERIFY2(road.clickWidget(QStringLiteral("the groups box's link"),
                                  [](const Shown &s) {
                                      const Shown::Widget *box = s.layerBox();
                                      return box ? s.first(QStringLiteral("LinkButton"), box)
                                                 : nullptr;
                                  }),
                 qPrintable(road.why()));
        QVERIFY2(road.layerShows(QStringLiteral("GroupInfoBox")), qPrintable(road.why()));
        road.type(QStringLiteral("Road Team"));
        QVERIFY2(road.clickText(QStringLiteral("NEXT"), QStringLiteral("GroupInfoBox")),
                 qPrintable(road.why()));
        // Ben chosen in the organisation's tree: the organisation and his department unfolded.
        QVERIFY2(road.layerShows(QStringLiteral("PeerSelectBox")), qPrintable(road.why()));
        for (const QString &row : {QStringLiteral("Tessaly Demo"), QStringLiteral("Sales")})
            QVERIFY2(road.clickText(row, QStringLiteral("PeerSelectBox")), qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Ben"), QStringLiteral("PeerSelectBox"), 1, true),
                 qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("CREATE"), QStringLiteral("PeerSelectBox")),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(QStringLiteral("the new group's chat"),
                                [](const Shown &s) {
                                    return !s.layerBox() &&
                                           s.text(QStringLiteral("Road Team"),
                                                  s.first(QStringLiteral("TopBarWidget"))) &&
                                           s.named(QStringLiteral("vote"));
                                }),
                 qPrintable(road.why()));
        tools.picture(QStringLiteral("road_group.png"));

        // A poll: made with its options filled (however many the form starts with), voted
        // for with its first option.
        QVERIFY2(road.clickNamed(QStringLiteral("vote")), qPrintable(road.why()));
        QVERIFY2(road.windowShows(QStringLiteral("GroupVoteBox")), qPrintable(road.why()));
        QVERIFY2(road.clickWidget(QStringLiteral("the poll window's new-poll button"),
                                  [](const Shown &s) {
                                      for (const Shown::Widget *w : s.windows())
                                          if (w->classes.contains(QStringLiteral("GroupVoteBox")))
                                              return s.first(QStringLiteral("FlatButton"), w);
                                      return static_cast<const Shown::Widget *>(nullptr);
                                  }),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(QStringLiteral("the poll form"),
                                [](const Shown &s) {
                                    return s.first(QStringLiteral("CreateVoteWidgetInner"));
                                }),
                 qPrintable(road.why()));
        {
            const Shown form = road.last;
            const Shown::Widget *inner = form.first(QStringLiteral("CreateVoteWidgetInner"));
            QList<QRect> fields;
            for (const Shown::Widget *w : form.all(QStringLiteral("FlatTextarea"), inner))
                fields << w->rect;
            QVERIFY2(fields.size() >= 3, qPrintable(road.why()));
            road.fill(fields.first(), QStringLiteral("Lunch where?"));
            for (int i = 1; i < fields.size(); ++i)
                road.fill(fields.at(i), QStringLiteral("Place %1").arg(i));
        }
        QVERIFY2(road.clickText(QStringLiteral("All"), QStringLiteral("CreateVoteWidgetInner")),
                 qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("OK"), QStringLiteral("CreateVoteWidget")),
                 qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Place 1"), QStringLiteral("GroupVoteInfoWidget")),
                 qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Vote"), QStringLiteral("GroupVoteInfoWidget")),
                 qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("OK"), QStringLiteral("VoteInformBox")),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(QStringLiteral("the poll's one vote"),
                                [](const Shown &s) {
                                    return s.text(QStringLiteral("1 poller"),
                                                  s.first(QStringLiteral("GroupVoteInfoWidget")));
                                }),
                 qPrintable(road.why()));
        tools.picture(QStringLiteral("road_poll.png"));
        QVERIFY2(road.closeWindow(QStringLiteral("GroupVoteBox")), qPrintable(road.why()));

        // A review: made with one subject (a second one the form may start with is deleted)
        // and its score rows filled, then scored and confirmed.
        QVERIFY2(road.clickNamed(QStringLiteral("review")), qPrintable(road.why()));
        QVERIFY2(road.windowShows(QStringLiteral("GroupReviewBox")), qPrintable(road.why()));
        QVERIFY2(road.clickWidget(QStringLiteral("the review window's new-review button"),
                                  [](const Shown &s) {
                                      for (const Shown::Widget *w : s.windows())
                                          if (w->classes.contains(QStringLiteral("GroupReviewBox")))
                                              return s.first(QStringLiteral("FlatButton"), w);
                                      return static_cast<const Shown::Widget *>(nullptr);
                                  }),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(QStringLiteral("the review form"),
                                [](const Shown &s) {
                                    return s.first(QStringLiteral("CreateReviewWidgetSubject"));
                                }),
                 qPrintable(road.why()));
        for (int extra = 0; extra < 5; ++extra) {
            const Shown form = road.probe.shown();
            const QList<const Shown::Widget *> subjects =
                form.all(QStringLiteral("CreateReviewWidgetSubject"));
            const Shown::Text *remove = subjects.size() > 1
                                            ? form.text(QStringLiteral("Delete"), subjects.last())
                                            : nullptr;
            if (!remove) break;
            road.clickAt(remove->rect.center());
        }
        {
            const Shown form = road.probe.shown();
            const Shown::Widget *subject = form.first(QStringLiteral("CreateReviewWidgetSubject"));
            QVERIFY2(subject, qPrintable(road.why()));
            const QList<const Shown::Widget *> fields =
                form.all(QStringLiteral("FlatTextarea"), subject);
            QVERIFY2(!fields.isEmpty(), qPrintable(road.why()));
            road.fill(fields.first()->rect, QStringLiteral("Talk one"));
            int row = 0;
            // The score rows, in the subject or in a list of the form's own.
            for (const Shown::Widget *item :
                 form.all(QStringLiteral("CreateReviewWidgetScoreItem"),
                          form.first(QStringLiteral("CreateReviewWidget")))) {
                const QList<const Shown::Widget *> cells =
                    form.all(QStringLiteral("FlatTextarea"), item);
                QVERIFY2(cells.size() == 3, qPrintable(road.why()));
                road.fill(cells.at(0)->rect, QStringLiteral("Index %1").arg(++row));
                road.fill(cells.at(1)->rect, QStringLiteral("1"));
                road.fill(cells.at(2)->rect, QStringLiteral("10"));
            }
            QVERIFY2(row >= 1, qPrintable(road.why()));
        }
        QVERIFY2(road.clickText(QStringLiteral("OK"), QStringLiteral("CreateReviewWidget")),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(QStringLiteral("the review's score fields"),
                                [](const Shown &s) {
                                    return s.first(QStringLiteral("GroupReviewInfoScoreItem"));
                                }),
                 qPrintable(road.why()));
        {
            const Shown detail = road.last;
            for (const Shown::Widget *item : detail.all(QStringLiteral("GroupReviewInfoScoreItem")))
                if (const Shown::Widget *cell = detail.first(QStringLiteral("FlatTextarea"), item))
                    road.fill(cell->rect, QStringLiteral("7"));
        }
        QVERIFY2(road.clickText(QStringLiteral("Review"), QStringLiteral("GroupReviewInfoWidget")),
                 qPrintable(road.why()));
        // The question (scores cannot change later), then the box that says it went.
        QVERIFY2(road.clickText(QStringLiteral("OK"), QStringLiteral("ReviewInformBox")),
                 qPrintable(road.why()));
        QVERIFY2(road.clickWidget(QStringLiteral("the box of the review's success"),
                                  [](const Shown &s) {
                                      const QList<const Shown::Widget *> boxes =
                                          s.all(QStringLiteral("ReviewInformBox"));
                                      if (boxes.isEmpty())
                                          return static_cast<const Shown::Widget *>(nullptr);
                                      const QList<const Shown::Widget *> buttons =
                                          s.all(QStringLiteral("BoxButton"), boxes.last());
                                      return buttons.size() == 1 ? buttons.first() : nullptr;
                                  }),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(QStringLiteral("the review's one reviewer"),
                                [](const Shown &s) {
                                    return s.text(QStringLiteral("1 reviewer"),
                                                  s.first(QStringLiteral("GroupReviewInfoWidget")));
                                }),
                 qPrintable(road.why()));
        tools.picture(QStringLiteral("road_review.png"));
        QVERIFY2(road.closeWindow(QStringLiteral("GroupReviewBox")), qPrintable(road.why()));

        // A text of the group put into its attention panel from the text's menu; the panel
        // shows it. Then the group's profile.
        road.clickWidget(QStringLiteral("the composer"),
                         [](const Shown &s) { return s.first(QStringLiteral("MessageField")); });
        road.type(QStringLiteral("Road text"));
        road.key(QStringLiteral("Return"));
        QVERIFY2(road.clickText(QStringLiteral("Road text"), QStringLiteral("HistoryWidget"), 3),
                 qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Add to Attention"), QStringLiteral("PopupMenu")),
                 qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Attention"), QStringLiteral("TopBarWidget")),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(QStringLiteral("the text in the attention panel"),
                                [](const Shown &s) {
                                    return s.text(QStringLiteral("Road text"),
                                                  s.first(QStringLiteral("AttentionWidget")));
                                }),
                 qPrintable(road.why()));
        tools.picture(QStringLiteral("road_attention.png"));
        QVERIFY2(road.clickText(QStringLiteral("Attention"), QStringLiteral("TopBarWidget")),
                 qPrintable(road.why()));
        QVERIFY(benWrites(QStringLiteral("I see the group, thanks")));
        QVERIFY2(road.clickText(QStringLiteral("Room Information"), QStringLiteral("TopBarWidget")),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(
                     QStringLiteral("the group's profile"),
                     [](const Shown &s) { return s.first(QStringLiteral("ProfileGroupInner")); }),
                 qPrintable(road.why()));
        tools.picture(QStringLiteral("road_group_profile.png"));
        road.key(QStringLiteral("Escape"));

        // The own cloud: a file pasted into its chat and sent, then in its files by category
        // moved from the first category to the last one offered.
        QVERIFY2(road.clickText(QStringLiteral("Orvo Cloud"), QStringLiteral("DialogsInner")),
                 qPrintable(road.why()));
        const QString notes = run.bundle.root() + QStringLiteral("/road notes.txt");
        QVERIFY(writeFile(notes, "Notes of the road.\n"));
        const QString uri = run.bundle.root() + QStringLiteral("/notes.uri");
        QVERIFY(writeFile(uri, QUrl::fromLocalFile(notes).toEncoded() + '\n'));
        road.clickWidget(QStringLiteral("the composer"),
                         [](const Shown &s) { return s.first(QStringLiteral("MessageField")); });
        QVERIFY(tools.copyToClipboard(QStringLiteral("text/uri-list"), uri));
        road.key(QStringLiteral("ctrl+v"));
        QVERIFY2(road.layerShows(QStringLiteral("SendPreviewBox")), qPrintable(road.why()));
        road.key(QStringLiteral("Return"));
        QVERIFY2(road.noLayer(), qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Scan Type"), QStringLiteral("TopBarWidget")),
                 qPrintable(road.why()));
        QString lastCategory;
        QVERIFY2(road.clickText(QStringLiteral("Default")), qPrintable(road.why()));
        QVERIFY2(
            road.waitUntil(QStringLiteral("the file in its first category"),
                           [](const Shown &s) { return s.text(QStringLiteral("road notes.txt")); }),
            qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("road notes.txt"), QString(), 3),
                 qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Move To Category"), QStringLiteral("PopupMenu")),
                 qPrintable(road.why()));
        QVERIFY2(road.layerShows(QStringLiteral("SelectCategoryBox")), qPrintable(road.why()));
        {
            const Shown box = road.last;
            const Shown::Widget *inner = box.first(QStringLiteral("SelectCategoryInner"));
            QVERIFY2(inner, qPrintable(road.why()));
            const Shown::Text *target = nullptr;
            for (const Shown::Text &t : box.texts)
                if (t.widget == inner->id && !t.text.startsWith(QLatin1Char('('))) target = &t;
            QVERIFY2(target, qPrintable(road.why()));
            lastCategory = target->text;
            road.clickAt(target->rect.center());
        }
        QVERIFY2(road.clickText(QStringLiteral("OK"), QStringLiteral("SelectCategoryBox")),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(
                     QStringLiteral("the file in ") + lastCategory,
                     [&lastCategory](const Shown &s) {
                         const Shown::Text *category = s.text(lastCategory);
                         if (s.layerBox() || !category) return false;
                         for (const Shown::Text &t : s.texts)
                             if (t.widget == category->widget && t.text == QLatin1String("(1)") &&
                                 std::abs(t.rect.center().y() - category->rect.center().y()) < 5)
                                 return true;
                         return false;
                     }),
                 qPrintable(road.why()));
        tools.picture(QStringLiteral("road_category.png"));
        road.key(QStringLiteral("Escape"));

        // The bot's profile, the channel's profile, and the channel's article in the browser
        // helper.
        QVERIFY2(road.clickText(QStringLiteral("Demo Bot"), QStringLiteral("DialogsInner")),
                 qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Bot Information"), QStringLiteral("TopBarWidget")),
                 qPrintable(road.why()));
        QVERIFY2(road.waitUntil(
                     QStringLiteral("the bot's profile"),
                     [](const Shown &s) { return s.first(QStringLiteral("ProfileBotInner")); }),
                 qPrintable(road.why()));
        road.key(QStringLiteral("Escape"));
        QVERIFY2(road.clickText(QStringLiteral("Tessaly News"), QStringLiteral("DialogsInner")),
                 qPrintable(road.why()));
        QVERIFY2(
            road.clickText(QStringLiteral("Channel Information"), QStringLiteral("TopBarWidget")),
            qPrintable(road.why()));
        QVERIFY2(road.waitUntil(
                     QStringLiteral("the channel's profile"),
                     [](const Shown &s) { return s.first(QStringLiteral("ProfileChannelInner")); }),
                 qPrintable(road.why()));
        tools.picture(QStringLiteral("road_channel_profile.png"));
        road.key(QStringLiteral("Escape"));
        // The article opens from its card's menu, which offers it over the card's link line
        // ("Read All"): tried at a few heights of that line until the menu offers it.
        QThread::msleep(1500);
        QVERIFY2(road.waitUntil(QStringLiteral("the article's card"),
                                [](const Shown &s) {
                                    return s.text(QStringLiteral("Read All"),
                                                  s.first(QStringLiteral("HistoryWidget")));
                                }),
                 qPrintable(road.why()));
        const QRect readAll =
            road.last
                .text(QStringLiteral("Read All"), road.last.first(QStringLiteral("HistoryWidget")))
                ->rect;
        bool offered = false;
        for (int dy : {0, 4, -4, 8, -8}) {
            road.clickAt(QPoint(readAll.left() + 10, readAll.center().y() + dy), 3);
            offered = road.waitUntil(
                          QStringLiteral("the card's menu"),
                          [](const Shown &s) {
                              const QList<const Shown::Widget *> menus =
                                  s.all(QStringLiteral("PopupMenu"));
                              return !menus.isEmpty() && s.text(QString(), menus.last(), true);
                          },
                          3000) &&
                      road.last.text(QStringLiteral("Open Article"),
                                     road.last.all(QStringLiteral("PopupMenu")).last());
            if (offered) break;
            road.key(QStringLiteral("Escape"));
        }
        QVERIFY2(offered, qPrintable(road.why()));
        QVERIFY2(road.clickText(QStringLiteral("Open Article"), QStringLiteral("PopupMenu")),
                 qPrintable(road.why()));
        QRect helper;
        QElapsedTimer waited;
        for (waited.start(); helper.isEmpty() && waited.elapsed() < kWaitMs; QThread::msleep(500))
            helper = helperWindow(tools, QStringLiteral("Tessaly"));
        QVERIFY2(!helper.isEmpty(), qPrintable(road.why()));
        tools.picture(QStringLiteral("road_article.png"));
        road.xdo({QStringLiteral("windowactivate"), window});

        // The end: the poll window and a box open, a text of Ben's arriving, and a log-out
        // asked for and confirmed; the poll window goes with the session.
        QVERIFY2(road.clickText(QStringLiteral("Road Team"), QStringLiteral("DialogsInner")),
                 qPrintable(road.why()));
        QVERIFY2(road.clickNamed(QStringLiteral("vote")), qPrintable(road.why()));
        QVERIFY2(road.windowShows(QStringLiteral("GroupVoteBox")), qPrintable(road.why()));
        road.xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        QVERIFY2(road.clickNamed(QStringLiteral("contacts")), qPrintable(road.why()));
        QVERIFY2(road.layerShows(QStringLiteral("OrganizationContactBox")), qPrintable(road.why()));
        QVERIFY(benWrites(QStringLiteral("Good night, Ada")));
        road.key(QStringLiteral("ctrl+l"));
        QVERIFY2(road.layerShows(QStringLiteral("ConfirmBox")), qPrintable(road.why()));
        // The box's confirming button is its rightmost, as in every question box.
        QVERIFY2(road.clickWidget(QStringLiteral("the question's confirming button"),
                                  [](const Shown &s) {
                                      const Shown::Widget *right = nullptr;
                                      for (const Shown::Widget *b :
                                           s.all(QStringLiteral("BoxButton"), s.layerBox()))
                                          if (!right || b->rect.x() > right->rect.x()) right = b;
                                      return right;
                                  }),
                 qPrintable(road.why()));
        QVERIFY2(run.waitFor(QStringLiteral("reset data done.")), qPrintable(road.why()));
        QVERIFY2(road.windowShows(QStringLiteral("GroupVoteBox"), false), qPrintable(road.why()));
        QVERIFY2(
            road.waitUntil(QStringLiteral("the start page"),
                           [](const Shown &s) { return s.first(QStringLiteral("IntroWidget")); }),
            qPrintable(road.why()));
        tools.picture(QStringLiteral("road_signed_out.png"));

        ben.say(QStringLiteral("logout"));
        ben.waitFor(QStringLiteral("signed-out"));
        ::kill(pid_t(run.script.processId()), SIGTERM);
        QVERIFY2(run.script.waitForFinished(kWaitMs), qPrintable(road.why()));
        QVERIFY2(run.bundle.log().contains(QStringLiteral("Tessaly done, result: 0")),
                 qPrintable(road.why()));
        QVERIFY2(road.reports().isEmpty(), qPrintable(road.reports().left(30000)));
    }
};

QTEST_GUILESS_MAIN(StandInTest)
#include "tst_standin.moc"
