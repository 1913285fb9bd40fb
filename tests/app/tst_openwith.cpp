// Opening received files on desktop entries written by the test into temporary XDG folders,
// with a recorder program as every application's Exec: the list of the "Open With" menu, a
// choice by position, a terminal program run in the terminal emulator when one is installed,
// the chooser panel's filter, hints, cancel and "Always Open With" (read back with gio and
// xdg-mime), the panel for a file nothing opens, where a program is chosen by its file, the
// Exec rules with awkward file names, a received program that is revealed (a file manager
// stand-in on the test's own session bus records ShowItems) and never run, and the folder
// opened when there is no file manager. The same through the document links, which open files
// with these. The programs the code looks up by name are looked up in a folder of the test's
// own (PATH), where a test puts the terminal emulator when it wants one.

#include "app/DesktopApps.h"
#include "app/MediaLinks.h"
#include "app/OpenWith.h"
#include "app/structs.h"
#include "support/BusStandIn.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/SessionBus.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileSystemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// Set up in main before anything reads the XDG folders (the MIME database reads them once).
QTemporaryDir *xdgRoot = nullptr;

QString root() { return xdgRoot->path(); }
QString userApps() { return root() + QStringLiteral("/data-home/applications"); }
QString systemApps() { return root() + QStringLiteral("/data-sys/applications"); }
QString userConfig() { return root() + QStringLiteral("/config"); }
QString recordPath() { return root() + QStringLiteral("/launched.jsonl"); }
// The only folder of the test's PATH; the PATH it was started with, for the tools it runs.
QString pathFolder() { return root() + QStringLiteral("/path"); }
QByteArray startPath;
// The recorder, also in a folder whose name has a space (xdg-mime cannot read a quoted program
// in an Exec line, so the entry that becomes a default names the other unquoted).
QString recorderPath(bool spaced = true) {
    return root() +
           (spaced ? QStringLiteral("/bin dir/recorder") : QStringLiteral("/bin/recorder"));
}

void writeFile(const QString &path, const QByteArray &bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (executable) {
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
}

// A desktop entry whose Exec runs the recorder with `tag` and the field code.
void writeEntry(const QString &folder, const QString &id, const QString &name,
                const QString &mimeTypes, const QString &code, const QString &extra = QString()) {
    const bool spaced = id != QLatin1String("org.test.Editor.desktop");
    const QString program =
        spaced ? QLatin1Char('"') + recorderPath(true) + QLatin1Char('"') : recorderPath(false);
    const QString exec = QStringLiteral("%1 %2 %3").arg(program, id, code);
    writeFile(folder + QLatin1Char('/') + id,
              QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=%3\n%4")
                  .arg(name, exec, mimeTypes, extra)
                  .toUtf8());
}

void writeDefaults(const QByteArray &lines) {
    writeFile(userConfig() + QStringLiteral("/mimeapps.list"), "[Default Applications]\n" + lines);
}

// The launches recorded so far: the entry's id and the arguments after it.
QList<QPair<QString, QStringList>> launches() {
    QList<QPair<QString, QStringList>> result;
    QFile file(recordPath());
    if (!file.open(QIODevice::ReadOnly)) return result;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        QStringList args;
        for (const QJsonValue &v : o.value(QStringLiteral("args")).toArray()) args << v.toString();
        result.push_back({o.value(QStringLiteral("app")).toString(), args});
    }
    return result;
}

QString run(const QString &program, const QStringList &args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QString::fromLocal8Bit(startPath));
    process.setProcessEnvironment(environment);
    const QStringList folders = QString::fromLocal8Bit(startPath).split(QLatin1Char(':'));
    process.start(QStandardPaths::findExecutable(program, folders), args);
    if (!process.waitForFinished(30000)) return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A terminal emulator installed for one test: Debian's name for the desktop's terminal, a
// recorder of the command line it was given ("terminal" and the arguments).
class InstalledTerminal {
public:
    InstalledTerminal() {
        writeFile(path(),
                  "#!/usr/bin/python3\nimport json, sys\n"
                  "with open(" +
                      QJsonDocument(QJsonArray{recordPath()}).toJson(QJsonDocument::Compact) +
                      "[0], 'a') as out:\n"
                      "    out.write(json.dumps({'app': 'terminal', 'args': sys.argv[1:]}) + "
                      "'\\n')\n",
                  true);
    }
    ~InstalledTerminal() { QFile::remove(path()); }
    static QString path() { return pathFolder() + QStringLiteral("/x-terminal-emulator"); }
};

// The file manager stand-in on the test's bus.
class FileManagerService {
public:
    bool start() {
        return _standIn.start(QStringLiteral("tests/app/filemanager_service.py"), _record);
    }
    QStringList shown() const {
        QStringList result;
        QFile file(_record);
        if (!file.open(QIODevice::ReadOnly)) return result;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("method")).toString() != QLatin1String("ShowItems"))
                continue;
            for (const QJsonValue &v : o.value(QStringLiteral("uris")).toArray())
                result << v.toString();
        }
        return result;
    }

private:
    QTemporaryDir _dir;
    QString _record = _dir.filePath(QStringLiteral("calls.jsonl"));
    BusStandIn _standIn;
};

QFileDialog *openPanel() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *panel = qobject_cast<QFileDialog *>(widget);
        if (panel && panel->objectName() == QLatin1String("chooseApplicationPanel") &&
            panel->isVisible()) {
            return panel;
        }
    }
    return nullptr;
}

void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

OpenWithCandidate candidate(const QString &id, const QString &name, const QString &version,
                            const QString &path = QString()) {
    return OpenWithCandidate{
        QUrl::fromLocalFile(path.isEmpty() ? QStringLiteral("/apps/") + id : path), id, name,
        version, QIcon()};
}

} // namespace

Q_DECLARE_METATYPE(OpenWithCandidate)

class OpenWithTest : public QObject {
    Q_OBJECT

    QString _files; // received files

private slots:
    void initTestCase() {
        _files = root() + QStringLiteral("/received");
        const QByteArray recorder =
            "#!/usr/bin/python3\nimport json, sys\n"
            "with open(" +
            QJsonDocument(QJsonArray{recordPath()}).toJson(QJsonDocument::Compact) +
            "[0], 'a') as out:\n"
            "    out.write(json.dumps({'app': sys.argv[1], 'args': sys.argv[2:]}) + '\\n')\n";
        writeFile(recorderPath(true), recorder, true);
        writeFile(recorderPath(false), recorder, true);
        writeEntry(systemApps(), QStringLiteral("org.test.Viewer.desktop"),
                   QStringLiteral("Viewer"), QStringLiteral("text/plain;"), QStringLiteral("%f"));
        writeEntry(systemApps(), QStringLiteral("org.test.Editor.desktop"),
                   QStringLiteral("Text Editor"), QStringLiteral("text/plain;text/x-csrc;"),
                   QStringLiteral("%F"));
        writeEntry(systemApps(), QStringLiteral("org.test.Uri.desktop"), QStringLiteral("Opener"),
                   QStringLiteral("text/plain;"), QStringLiteral("%u"));
        writeEntry(systemApps(), QStringLiteral("org.test.Many.desktop"), QStringLiteral("Many"),
                   QStringLiteral("text/plain;"), QStringLiteral("%U"));
        writeEntry(systemApps(), QStringLiteral("org.test.Image.desktop"), QStringLiteral("Images"),
                   QStringLiteral("image/png;"), QStringLiteral("%f"));
        writeEntry(systemApps(), QStringLiteral("org.test.Folder.desktop"),
                   QStringLiteral("Folders"), QStringLiteral("inode/directory;"),
                   QStringLiteral("%f"));
        // The user's copy of the viewer hides the system's.
        writeEntry(userApps(), QStringLiteral("org.test.Viewer.desktop"), QStringLiteral("Viewer"),
                   QStringLiteral("text/plain;"), QStringLiteral("%f"));
        // Entries that take text files but cannot open one here: a terminal program (no
        // terminal is started for it), one whose TryExec and one whose program is missing.
        writeEntry(systemApps(), QStringLiteral("org.test.Terminal.desktop"),
                   QStringLiteral("Terminal Editor"), QStringLiteral("text/plain;"),
                   QStringLiteral("%F"), QStringLiteral("Terminal=true\n"));
        writeEntry(systemApps(), QStringLiteral("org.test.Gone.desktop"), QStringLiteral("Gone"),
                   QStringLiteral("text/plain;"), QStringLiteral("%f"),
                   QStringLiteral("TryExec=tessaly-test-no-such-program\n"));
        writeFile(systemApps() + QStringLiteral("/org.test.Missing.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Missing\n"
                  "Exec=/nonexistent/tessaly-editor %f\nMimeType=text/plain;\n");
        writeFile(systemApps() + QStringLiteral("/README"), "not an application\n");
        writeFile(systemApps() + QStringLiteral("/tool"), "#!/bin/sh\n", true);
        QDir().mkpath(systemApps() + QStringLiteral("/sub folder"));
    }
    void init() {
        QFile::remove(recordPath());
        writeDefaults(
            "text/plain=org.test.Viewer.desktop\ninode/directory=org.test.Folder.desktop\n");
    }
    void cleanup() {
        if (QFileDialog *panel = openPanel()) panel->reject();
        flushDeletions();
    }

    // The list: repeats, versions and their labels, the default left out, the limit of 16
    // collected before the sort.
    void listBuilding_data() {
        QTest::addColumn<QVector<OpenWithCandidate>>("candidates");
        QTest::addColumn<QStringList>("labels");
        const OpenWithCandidate a1 = candidate("a", "App", "1.2.3", "/first/a.desktop");
        QTest::newRow("repeat keeps the first")
            << QVector<OpenWithCandidate>{a1, candidate("a", "App", "1.2.3", "/second/a.desktop")}
            << QStringList{"App"};
        QTest::newRow("two versions") << QVector<OpenWithCandidate>{candidate("a", "App", "1.3.0"),
                                                                    candidate("a", "App", "1.2.3")}
                                      << QStringList{"App (1.2.3)", "App (1.3.0)"};
        QTest::newRow("two numbers")
            << QVector<OpenWithCandidate>{candidate("a", "App", "2.0")} << QStringList{"App (2.0)"};
        QTest::newRow("three numbers")
            << QVector<OpenWithCandidate>{candidate("a", "App", "10.1.2")} << QStringList{"App"};
        QTest::newRow("four numbers")
            << QVector<OpenWithCandidate>{candidate("a", "App", "1.2.3.4")} << QStringList{"App"};
        QTest::newRow("no version")
            << QVector<OpenWithCandidate>{candidate("a", "App", "")} << QStringList{"App"};
        QTest::newRow("no version beside a version")
            << QVector<OpenWithCandidate>{candidate("a", "App", ""), candidate("a", "App", "2.0.1")}
            << QStringList{"App", "App (2.0.1)"};
        QTest::newRow("no identifier or name")
            << QVector<OpenWithCandidate>{candidate("", "App", "1.0.0"),
                                          candidate("b", "", "1.0.0")}
            << QStringList{};
        QTest::newRow("the default's version left out, another kept")
            << QVector<OpenWithCandidate>{candidate("def", "Default", "5.0.0"),
                                          candidate("def", "Default", "4.0.0")}
            << QStringList{"Default"};
        QTest::newRow("same name, other id")
            << QVector<OpenWithCandidate>{candidate("x", "Same", "1.0.0"),
                                          candidate("y", "Same", "1.0.0")}
            << QStringList{"Same", "Same"};
        QVector<OpenWithCandidate> many;
        QStringList first16;
        for (int i = 0; i < 20; ++i) {
            const QString name = QStringLiteral("N%1").arg(19 - i, 2, 10, QLatin1Char('0'));
            many << candidate(name, name, "1.0.0");
            if (i < 16) first16 << name;
        }
        first16.sort();
        QTest::newRow("sixteen collected, then sorted") << many << first16;
        QTest::newRow("case-sensitive order")
            << QVector<OpenWithCandidate>{candidate("l", "alpha", "1.0.0"),
                                          candidate("u", "Beta", "1.0.0")}
            << QStringList{"Beta", "alpha"};
    }
    void listBuilding() {
        QFETCH(QVector<OpenWithCandidate>, candidates);
        QFETCH(QStringList, labels);
        const OpenWithCandidate byDefault = candidate("def", "Default", "5.0.0");
        const std::vector<OpenWithApp> apps =
            OpenFileWithInterface::buildList(byDefault, candidates);
        QStringList got;
        for (const OpenWithApp &app : apps) got << app.fullname();
        QCOMPARE(got, labels);
        if (QTest::currentDataTag() == QLatin1String("repeat keeps the first")) {
            QCOMPARE(apps.front().app(), QUrl::fromLocalFile("/first/a.desktop"));
        }
    }

    // The menu on real entries: the default first, the others sorted (the user's copy of an
    // id hiding the system's), then "Other...".
    void menuLists() {
        const QString file = _files + QStringLiteral("/notes.txt");
        writeFile(file, "hello\n");
        OpenFileWithInterface open(file);
        QCOMPARE(open.defName(), QStringLiteral("Viewer"));
        QCOMPARE(open.defUrl(), QUrl::fromLocalFile(userApps() + "/org.test.Viewer.desktop"));
        QMenu *menu = open.menu();
        QVERIFY(menu);
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << (action->isSeparator() ? "-" : action->text());
        QCOMPARE(texts, (QStringList{"Viewer (default)", "-", "Many", "Opener", "Text Editor", "-",
                                     "Other..."}));
    }

    // A default that cannot open files here is no default: the file goes to the panel.
    void unopenableDefault() {
        writeDefaults("text/plain=org.test.Terminal.desktop\n");
        const QString file = _files + QStringLiteral("/terminal.txt");
        writeFile(file, "hello\n");
        OpenFileWithInterface open(file);
        QVERIFY(open.defName().isEmpty());
        QVERIFY(open.defUrl().isEmpty());
        QStringList names;
        for (const OpenWithApp &app : open.apps()) names << app.fullname();
        QCOMPARE(names, (QStringList{"Many", "Opener", "Text Editor", "Viewer"}));
    }

    // A program that needs a terminal opens the file in the terminal emulator when one is
    // installed, listed like the others and as the default; without one it is left out.
    void terminalPrograms_data() {
        QTest::addColumn<bool>("terminal");
        QTest::newRow("no terminal") << false;
        QTest::newRow("a terminal installed") << true;
    }
    void terminalPrograms() {
        QFETCH(bool, terminal);
        std::unique_ptr<InstalledTerminal> installed;
        if (terminal) installed = std::make_unique<InstalledTerminal>();
        writeDefaults("text/plain=org.test.Terminal.desktop\n");
        const QString file = _files + QStringLiteral("/vim notes.txt");
        writeFile(file, "hello\n");
        OpenFileWithInterface open(file);
        QCOMPARE(open.defName(), terminal ? QStringLiteral("Terminal Editor") : QString());
        writeDefaults("");
        OpenFileWithInterface listed(file);
        QStringList names;
        for (const OpenWithApp &app : listed.apps()) names << app.fullname();
        QCOMPARE(names.contains(QStringLiteral("Terminal Editor")), terminal);
        if (!terminal) return;
        listed.itemChosen(names.indexOf(QStringLiteral("Terminal Editor")));
        QTRY_COMPARE(launches().size(), 1);
        QCOMPARE(launches().first(),
                 qMakePair(QStringLiteral("terminal"),
                           QStringList{"-e", recorderPath(), "org.test.Terminal.desktop", file}));
    }

    // A file no application takes: no menu.
    void nothingToList() {
        const QString file = _files + QStringLiteral("/data.unknownext");
        writeFile(file, QByteArray("\x01\x02\x03\x04", 4));
        OpenFileWithInterface open(file);
        QVERIFY(!open.menu());
        QVERIFY(!open.popupAtX(10, 10));
        QVERIFY(!psShowOpenWithMenu(10, 10, file));
    }

    // A choice by position, with and without a default entry: the chosen application gets
    // the file; "Other..." opens the panel.
    void choiceByPosition_data() {
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("launched");
        QTest::newRow("default entry") << true << 0 << "org.test.Viewer.desktop";
        QTest::newRow("first below the default") << true << 2 << "org.test.Many.desktop";
        QTest::newRow("other, with default") << true << 6 << QString();
        QTest::newRow("first without default") << false << 0 << "org.test.Many.desktop";
        QTest::newRow("last without default") << false << 3 << "org.test.Viewer.desktop";
        QTest::newRow("other, without default") << false << 5 << QString();
    }
    void choiceByPosition() {
        QFETCH(bool, withDefault);
        QFETCH(int, position);
        QFETCH(QString, launched);
        if (!withDefault) writeDefaults("");
        const QString file = _files + QStringLiteral("/choice.txt");
        writeFile(file, "x\n");
        OpenFileWithInterface open(file);
        QVERIFY(open.menu());
        open.itemChosen(position);
        if (launched.isEmpty()) {
            QVERIFY(openPanel());
            QVERIFY(launches().isEmpty());
        } else {
            QTRY_COMPARE(launches().size(), 1);
            QCOMPARE(launches().first().first, launched);
            QCOMPARE(launches().first().second, QStringList{file});
            QVERIFY(!openPanel());
        }
    }

    // The modal menu: a keyboard choice runs before the call returns.
    void popupRunsTheChoice() {
        const QString file = _files + QStringLiteral("/popup.txt");
        writeFile(file, "x\n");
        QTimer::singleShot(50, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) return;
            menu->setActiveAction(menu->actions().at(0));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QVERIFY(psShowOpenWithMenu(100, 100, file));
        QTRY_COMPARE(launches().size(), 1);
        QCOMPARE(launches().first().first, QStringLiteral("org.test.Viewer.desktop"));
    }

    // The file reaches the application as exactly one argument, whatever its name holds, for
    // each of the four file codes.
    void fileIsOneArgument_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("%f spaces") << "org.test.Viewer.desktop"
                                   << "a b  c.txt";
        QTest::newRow("%F quotes") << "org.test.Editor.desktop"
                                   << "it's \"quoted\".txt";
        QTest::newRow("%u dollar") << "org.test.Uri.desktop"
                                   << "$HOME $(id) `id`.txt";
        QTest::newRow("%U semicolon") << "org.test.Many.desktop"
                                      << "a;b|c&d>e.txt";
    }
    void fileIsOneArgument() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        const QString file = _files + QLatin1Char('/') + name;
        writeFile(file, "x\n");
        const std::optional<DesktopApps::DesktopApp> app = DesktopApps::entryForId(id);
        QVERIFY(app);
        QVERIFY(DesktopApps::launch(*app, file));
        QTRY_COMPARE(launches().size(), 1);
        QCOMPARE(launches().first(), qMakePair(id, QStringList{file}));
    }

    // The Exec rules: quoting, escapes, the other field codes, and malformed lines.
    void execRules_data() {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("expected"); // empty: malformed
        QTest::newRow("plain") << "prog -x %f" << QStringList{"prog", "-x", "/f"};
        QTest::newRow("no code appends") << "prog --new" << QStringList{"prog", "--new", "/f"};
        QTest::newRow("quoted program") << "\"/a b/prog\" %U" << QStringList{"/a b/prog", "/f"};
        QTest::newRow("escapes in quotes")
            << "prog \"a\\\"b\\$c\\\\d\\`e\"" << QStringList{"prog", "a\"b$c\\d`e", "/f"};
        QTest::newRow("percent") << "prog 100%% %f" << QStringList{"prog", "100%", "/f"};
        QTest::newRow("percent in quotes")
            << "prog \"50%%\" %f" << QStringList{"prog", "50%", "/f"};
        QTest::newRow("name, entry, icon")
            << "prog %c %k %i %f"
            << QStringList{"prog", "My App", "/e.desktop", "--icon", "app-icon", "/f"};
        QTest::newRow("deprecated codes") << "prog %d %m %f" << QStringList{"prog", "/f"};
        QTest::newRow("unclosed quote") << "prog \"abc %f" << QStringList{};
        QTest::newRow("unknown code") << "prog %z" << QStringList{};
        QTest::newRow("empty") << "  " << QStringList{};
    }
    void execRules() {
        QFETCH(QString, exec);
        QFETCH(QStringList, expected);
        DesktopApps::DesktopApp app;
        app.exec = exec;
        app.name = QStringLiteral("My App");
        app.path = QStringLiteral("/e.desktop");
        app.icon = QStringLiteral("app-icon");
        const std::optional<QStringList> got =
            DesktopApps::execArguments(app, QStringLiteral("/f"));
        if (expected.isEmpty()) {
            QVERIFY(!got);
        } else {
            QVERIFY(got);
            QCOMPARE(*got, expected);
        }
    }

    // What could run when opened, decided by the file's types in the shared MIME database
    // (by name and by content) and the run bit: programs, scripts, desktop entries and
    // installers of any kind the database knows, and what inherits from them.
    void programsByType_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("runs");
        QTest::newRow("text") << "notes.txt" << QByteArray("plain\n") << false;
        QTest::newRow("PDF") << "paper.pdf" << QByteArray("%PDF-1.4\n%\xe2\xe3\n") << false;
        QTest::newRow("picture") << "photo.png" << QByteArray("\x89PNG\r\n\x1a\n") << false;
        QTest::newRow("Debian package")
            << "tool.deb" << QByteArray("!<arch>\ndebian-binary   ") << true;
        QTest::newRow("RPM package")
            << "tool.rpm" << QByteArray("\xed\xab\xee\xdb\x03\x00") << true;
        QTest::newRow("Flatpak reference")
            << "app.flatpakref" << QByteArray("[Flatpak Ref]\nName=org.example.App\n") << true;
        QTest::newRow("snap") << "app.snap" << QByteArray("hsqs") << true;
        QTest::newRow("Java Web Start")
            << "start.jnlp" << QByteArray("<?xml version='1.0'?><jnlp/>") << true;
        QTest::newRow("browser add-on") << "addon.xpi" << QByteArray("PK\x03\x04") << true;
        QTest::newRow("Lua script, a child of the executable type")
            << "run.lua" << QByteArray("print(1)\n") << true;
        QTest::newRow("Windows program") << "setup.exe" << QByteArray("MZ\x90\x00") << true;
        QTest::newRow("desktop entry, any case")
            << "Evil.DESKTOP" << QByteArray("[Desktop Entry]\nType=Application\n") << true;
        QTest::newRow("script named as text")
            << "notes2.txt" << QByteArray("#!/bin/sh\necho\n") << true;
        QTest::newRow("ELF named as a picture")
            << "cat.png"
            << (QByteArray("\x7f"
                           "ELF\x02\x01\x01",
                           7) +
                QByteArray(9, '\0') + QByteArray("\x02\x00\x3e\x00", 4) + QByteArray(44, '\0'))
            << true;
    }
    void programsByType() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, runs);
        const QString file = _files + QLatin1Char('/') + name;
        writeFile(file, content);
        QCOMPARE(DesktopApps::runsAsProgram(file), runs);
        writeFile(file, content, true);
        QVERIFY(DesktopApps::runsAsProgram(file));
    }

    // Opening: a data file goes to its default application; anything that could run is
    // revealed in the file manager and never started. The same through the document links,
    // whose open-in-folder link reveals any file.
    void openRevealsPrograms_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executableBit");
        QTest::addColumn<QString>("road"); // psOpenFile, or the link clicked
        QTest::addColumn<bool>("revealed");
        const QByteArray script = "#!/bin/sh\ntouch \"$0.ran\"\n";
        const QString direct = QStringLiteral("psOpenFile"), open = QStringLiteral("open link"),
                      folder = QStringLiteral("folder link");
        QTest::newRow("text") << "doc.txt" << QByteArray("plain\n") << false << direct << false;
        QTest::newRow("script") << "run.sh" << script << false << direct << true;
        QTest::newRow("script named as text") << "notes2.txt" << script << true << direct << true;
        QTest::newRow("desktop entry")
            << "evil.desktop" << QByteArray("[Desktop Entry]\nType=Application\nExec=sh\n") << false
            << direct << true;
        QTest::newRow("executable bit") << "tool"
                                        << QByteArray("\x7f"
                                                      "ELF")
                                        << true << direct << true;
        QTest::newRow("link, text")
            << "letter.txt" << QByteArray("dear\n") << false << open << false;
        QTest::newRow("link, received script") << "received.sh" << script << false << open << true;
        QTest::newRow("link, received script named as text")
            << "received.txt" << script << false << open << true;
        QTest::newRow("link, in folder")
            << "shown.txt" << QByteArray("x\n") << false << folder << true;
    }
    void openRevealsPrograms() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executableBit);
        QFETCH(QString, road);
        QFETCH(bool, revealed);
        FileManagerService manager;
        QVERIFY2(manager.start(),
                 "filemanager_service.py did not start (python3-dbus, python3-gi)");
        const QString file = _files + QLatin1Char('/') + name;
        writeFile(file, content, executableBit);
        // A received document with its downloaded copy.
        DocumentData document(QStringLiteral("received-") + name, name, QStringLiteral("key"), 1000,
                              QStringLiteral("text/plain"), ImagePtr(), false, QString(),
                              content.size());
        document.location = FileLocation(StorageFileUnknown, file);
        if (road == QLatin1String("open link")) {
            DocumentOpenLink(&document).onClick(Qt::LeftButton);
        } else if (road == QLatin1String("folder link")) {
            DocumentOpenInFolderLink(&document).onClick(Qt::LeftButton);
        } else {
            psOpenFile(file);
        }
        if (revealed) {
            QCOMPARE(manager.shown(), QStringList{QUrl::fromLocalFile(file).toString()});
            QTest::qWait(300);
            QVERIFY(launches().isEmpty());
            QVERIFY(!QFile::exists(file + QStringLiteral(".ran")));
        } else {
            QTRY_COMPARE(launches().size(), 1);
            QCOMPARE(launches().first(),
                     qMakePair(QStringLiteral("org.test.Viewer.desktop"), QStringList{file}));
            QVERIFY(manager.shown().isEmpty());
        }
        QVERIFY(!openPanel());
    }

    // The save link of a downloaded document: the "Open With" menu, whose choice gets the
    // file; with nothing to list, the chooser panel.
    void saveLinkOpensWith_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("launched"); // empty: the panel
        QTest::newRow("menu") << "menu.txt"
                              << "org.test.Many.desktop";
        QTest::newRow("nothing to list") << "data.unknownext" << QString();
    }
    void saveLinkOpensWith() {
        QFETCH(QString, name);
        QFETCH(QString, launched);
        const QString file = _files + QLatin1Char('/') + name;
        writeFile(file, launched.isEmpty() ? QByteArray("\x01\x02\x03\x04", 4) : "x\n");
        DocumentData document(QStringLiteral("save-") + name, name, QStringLiteral("key"), 1000,
                              QStringLiteral("text/plain"), ImagePtr(), false, QString(), 4);
        document.location = FileLocation(StorageFileUnknown, file);
        // The first entry below the default and its separator.
        QTimer::singleShot(50, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) return;
            menu->setActiveAction(menu->actions().at(2));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        DocumentSaveLink(&document).onClick(Qt::LeftButton);
        if (launched.isEmpty()) {
            QVERIFY(openPanel());
            QTest::qWait(100);
            QVERIFY(launches().isEmpty());
        } else {
            QTRY_COMPARE(launches().size(), 1);
            QCOMPARE(launches().first(), qMakePair(launched, QStringList{file}));
            QVERIFY(!openPanel());
        }
    }

    // Without a file manager service the folder opens with its default application.
    void revealWithoutFileManager() {
        const QString file = _files + QStringLiteral("/shown.txt");
        writeFile(file, "x\n");
        psShowInFolder(file);
        QTRY_COMPARE(launches().size(), 1);
        QCOMPARE(launches().first(),
                 qMakePair(QStringLiteral("org.test.Folder.desktop"), QStringList{_files}));
    }

    // A file without a default application: the panel.
    void noDefaultShowsThePanel() {
        writeDefaults("");
        const QString file = _files + QStringLiteral("/nodefault.txt");
        writeFile(file, "x\n");
        psOpenFile(file);
        QVERIFY(openPanel());
        QVERIFY(launches().isEmpty());
    }

    // The panel's filter: recommended entries enabled, others greyed, folders enabled, plain
    // files greyed; "All Applications" enables every entry that can start here and every
    // program file; the two hints.
    void panelFilterAndHints() {
        const QString file = _files + QStringLiteral("/panel.txt");
        writeFile(file, "x\n");
        QFileDialog *panel = showChooseApplicationPanel(file);
        QCOMPARE(panel->directory().absolutePath(), systemApps());
        auto *delegate = panel->findChild<ChooseApplicationDelegate *>();
        QVERIFY(delegate);
        const auto *filter = panel->findChild<ChooseApplicationFilter *>();
        QVERIFY(filter);
        auto *files = qobject_cast<QFileSystemModel *>(filter->sourceModel());
        QVERIFY(files);
        const auto enabled = [&](const QString &path) {
            const QModelIndex source = files->index(path);
            return bool(filter->flags(filter->mapFromSource(source)) & Qt::ItemIsEnabled);
        };
        // The system's viewer is hidden by the user's copy of its id: not registered.
        const QString editor = systemApps() + "/org.test.Editor.desktop",
                      hidden = systemApps() + "/org.test.Viewer.desktop",
                      image = systemApps() + "/org.test.Image.desktop",
                      folder = systemApps() + "/sub folder", readme = systemApps() + "/README",
                      terminal = systemApps() + "/org.test.Terminal.desktop",
                      missing = systemApps() + "/org.test.Missing.desktop",
                      program = systemApps() + "/tool";
        for (const QString &path :
             {editor, hidden, image, folder, readme, terminal, missing, program})
            QTRY_VERIFY(filter->mapFromSource(files->index(path)).isValid());
        QVERIFY(delegate->onlyRecommended());
        QVERIFY(enabled(editor));
        QVERIFY(!enabled(hidden));
        QVERIFY(!enabled(image));
        QVERIFY(enabled(folder));
        QVERIFY(!enabled(readme));

        QVERIFY(!enabled(program));

        auto *selector = panel->findChild<QComboBox *>(QStringLiteral("selector"));
        selector->setCurrentIndex(1);
        emit selector->activated(1);
        QVERIFY(!delegate->onlyRecommended());
        QVERIFY(enabled(image) && enabled(editor) && enabled(hidden) && enabled(folder));
        QVERIFY(!enabled(readme));
        // What cannot start here is never offered; a program by its file is.
        QVERIFY(!enabled(terminal) && !enabled(missing));
        QVERIFY(enabled(program));
        selector->setCurrentIndex(0);
        emit selector->activated(0);
        QVERIFY(!enabled(image) && !enabled(program));

        auto *good = panel->findChild<QLabel *>(QStringLiteral("good"));
        auto *bad = panel->findChild<QLabel *>(QStringLiteral("bad"));
        auto *caution = panel->findChild<QLabel *>(QStringLiteral("caution"));
        QVERIFY(good->isHidden() && bad->isHidden() && caution->isHidden());
        QCOMPARE(good->text(), QStringLiteral("This application can open \"panel.txt\"."));
        delegate->panelSelectionDidChange(editor);
        QVERIFY(!good->isHidden() && bad->isHidden() && caution->isHidden());
        delegate->panelSelectionDidChange(image);
        QVERIFY(good->isHidden() && !bad->isHidden() && !caution->isHidden());
        QCOMPARE(bad->text(),
                 QStringLiteral("It's not known if this application can open \"panel.txt\"."));
        const QString shots = qEnvironmentVariable("TESSALY_SHOTS");
        if (!shots.isEmpty()) panel->grab().save(shots + QStringLiteral("/openwith-panel.png"));
        // The caution image left of the hint, level with its bottom, the pair centred.
        QCOMPARE(caution->geometry().right() + 1, bad->x());
        QCOMPARE(caution->geometry().bottom(), bad->geometry().bottom());
        delegate->panelSelectionDidChange(QString());
        QVERIFY(good->isHidden() && bad->isHidden() && caution->isHidden());
        QCOMPARE(delegate->accessory()->size(), QSize(450, 90));
    }

    // The panel opens three quarters as tall as its screen's free area, and the room above
    // its own size goes to the list, none of it below the controls under the list.
    void panelListTakesTheRoom() {
        const QString file = _files + QStringLiteral("/room.txt");
        writeFile(file, "x\n");
        QFileDialog *panel = showChooseApplicationPanel(file);
        const int room = QGuiApplication::primaryScreen()->availableGeometry().height();
        QVERIFY2(panel->height() >= room * 3 / 4, qPrintable(QString::number(panel->height())));
        QWidget *list = nullptr;
        for (const char *name : {"treeView", "listView"}) {
            auto *view = panel->findChild<QAbstractItemView *>(QLatin1String(name));
            if (view && view->isVisibleTo(panel)) list = view;
        }
        QVERIFY(list);
        const QWidget *accessory =
            panel->findChild<QCheckBox *>(QStringLiteral("alwaysOpenWith"))->parentWidget();
        // Beneath the accessory the panel's own margin only.
        const QPoint accessoryBottom = accessory->mapTo(panel, QPoint(0, accessory->height()));
        QVERIFY2(panel->height() - accessoryBottom.y() < 30,
                 qPrintable(QString::number(panel->height() - accessoryBottom.y())));
        // Taller still, the list takes all of it.
        const int listHeight = list->height(), panelHeight = panel->height();
        panel->resize(panel->width(), panelHeight + 100);
        panel->layout()->activate();
        QCOMPARE(list->height() - listHeight, panel->height() - panelHeight);
    }

    // Cancel: nothing opens, no default changes, the panel goes.
    void panelCancel() {
        const QString list = userConfig() + QStringLiteral("/mimeapps.list");
        QFile in(list);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray listBefore = in.readAll();
        in.close();
        const QString file = _files + QStringLiteral("/cancel.txt");
        writeFile(file, "x\n");
        QPointer<QFileDialog> panel = showChooseApplicationPanel(file);
        panel->findChild<QCheckBox *>(QStringLiteral("alwaysOpenWith"))->setChecked(true);
        panel->selectFile(systemApps() + "/org.test.Editor.desktop");
        panel->reject();
        flushDeletions();
        QVERIFY(!panel);
        QTest::qWait(200);
        QVERIFY(launches().isEmpty());
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), listBefore);
    }

    // A file nothing here opens: the panel says so, starts among the programs and offers
    // every application that can start and every program, chosen by its file, which then
    // gets the file as its one argument; a file that is no program stays greyed.
    void panelWhenNothingOpensTheFile() {
        const QString file = _files + QStringLiteral("/nothing opens.unknownext");
        writeFile(file, QByteArray("\x01\x02\x03\x04", 4));
        QPointer<QFileDialog> panel = showChooseApplicationPanel(file);
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("message"))->text(),
                 QStringLiteral("No application can open \"nothing opens.unknownext\". Choose a "
                                "program to open it with."));
        auto *delegate = panel->findChild<ChooseApplicationDelegate *>();
        QVERIFY(!delegate->onlyRecommended());
        QCOMPARE(panel->findChild<QComboBox *>(QStringLiteral("selector"))->currentIndex(), 1);
        QCOMPARE(panel->directory().absolutePath(), QStringLiteral("/usr/bin"));
        QVERIFY(delegate->shouldEnableURL(QUrl::fromLocalFile(recorderPath())));
        QVERIFY(!delegate->shouldEnableURL(QUrl::fromLocalFile(file)));
        QVERIFY(delegate->shouldEnableURL(
            QUrl::fromLocalFile(systemApps() + "/org.test.Editor.desktop")));
        panel->setDirectory(QFileInfo(recorderPath()).absolutePath());
        panel->selectFile(recorderPath());
        QVERIFY(QMetaObject::invokeMethod(panel, "accept"));
        flushDeletions();
        QVERIFY(!panel);
        QTRY_COMPARE(launches().size(), 1);
        QCOMPARE(launches().first(), qMakePair(file, QStringList{}));
    }

    // "Always Open With": the choice becomes the default of every type of the file's name,
    // one log line each, as gio and xdg-mime read it back; the file opens with it. Also for a
    // file without an extension, whose type comes from its content.
    void panelAlwaysOpenWith_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("with extension") << "always.txt";
        QTest::newRow("without extension") << "notes";
    }
    void panelAlwaysOpenWith() {
        QFETCH(QString, name);
        TempWorkingDir dir;
        LogCapture capture;
        const QString file = _files + QLatin1Char('/') + name;
        writeFile(file, "plain text\n");
        QPointer<QFileDialog> panel = showChooseApplicationPanel(file);
        QVERIFY(panel->findChild<QLabel *>(QStringLiteral("message"))
                    ->text()
                    .contains(QLatin1Char('"') + name + QLatin1Char('"')));
        panel->findChild<QCheckBox *>(QStringLiteral("alwaysOpenWith"))->setChecked(true);
        const QString editor = systemApps() + "/org.test.Editor.desktop";
        panel->selectFile(editor);
        QVERIFY(QMetaObject::invokeMethod(panel, "accept"));
        flushDeletions();
        QVERIFY(!panel);
        QTRY_COMPARE(launches().size(), 1);
        QCOMPARE(launches().first(),
                 qMakePair(QStringLiteral("org.test.Editor.desktop"), QStringList{file}));

        const QString list = userConfig() + QStringLiteral("/mimeapps.list");
        const QStringList types = DesktopApps::mimeTypesForFileName(file);
        QVERIFY(!types.isEmpty());
        for (const QString &type : types) {
            QVERIFY(capture.contains(
                QStringLiteral("App Info: set default handler for '%1' UTI result: 0").arg(type)));
            const QString xdg = run(QStringLiteral("xdg-mime"), {"query", "default", type});
            QVERIFY2(xdg == QLatin1String("org.test.Editor.desktop"),
                     qPrintable(xdg + QLatin1Char('\n') + readFileBytes(list)));
            const QString gio = run(QStringLiteral("gio"), {"mime", type});
            const QRegularExpression line(QStringLiteral("^Default application for .%1.: "
                                                         "org\\.test\\.Editor\\.desktop$")
                                              .arg(QRegularExpression::escape(type)),
                                          QRegularExpression::MultilineOption);
            QVERIFY2(line.match(gio).hasMatch(), qPrintable(gio));
        }
        QCOMPARE(capture.text().count(QStringLiteral("set default handler")), types.size());
        // Written into the user's list only.
        QVERIFY(!QFile::exists(systemApps() + QStringLiteral("/mimeapps.list")));
    }

    void equivalence_data() {
        QTest::addColumn<QUrl>("a");
        QTest::addColumn<QUrl>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << QUrl("file:///a/b.desktop") << QUrl("file:///a/b.desktop")
                               << true;
        QTest::newRow("scheme case") << QUrl("FILE:///a/b") << QUrl("file:///a/b") << true;
        QTest::newRow("host case")
            << QUrl("http://Example.org/x") << QUrl("http://example.org/x") << true;
        QTest::newRow("path case") << QUrl("file:///a/B") << QUrl("file:///a/b") << false;
        QTest::newRow("other path") << QUrl("file:///a/b") << QUrl("file:///a/c") << false;
        QTest::newRow("port") << QUrl("http://h:81/x") << QUrl("http://h:82/x") << false;
        QTest::newRow("query") << QUrl("http://h/x?a") << QUrl("http://h/x?b") << false;
        QTest::newRow("scheme") << QUrl("http://h/x") << QUrl("https://h/x") << false;
    }
    void equivalence() {
        QFETCH(QUrl, a);
        QFETCH(QUrl, b);
        QFETCH(bool, same);
        QCOMPARE(isEquivalent(a, b), same);
        QCOMPARE(isEquivalent(b, a), same);
    }
};

int main(int argc, char **argv) {
    // The test's own folders before anything reads them; the MIME database stays the system's.
    QTemporaryDir dir;
    xdgRoot = &dir;
    const QString base = dir.path();
    QDir().mkpath(base + QStringLiteral("/data-sys"));
    QFile::link(QStringLiteral("/usr/share/mime"), base + QStringLiteral("/data-sys/mime"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data-home")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(base + QStringLiteral("/data-sys")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(base + QStringLiteral("/config-sys")));
    qputenv("XDG_CURRENT_DESKTOP", "");
    // The file manager stand-in and the panel's reveal use a bus of the test's own.
    SessionBus bus;
    // Then no terminal emulator unless a test installs one; the tools the test runs itself get the
    // PATH it was started with.
    startPath = qgetenv("PATH");
    QDir().mkpath(base + QStringLiteral("/path"));
    qputenv("PATH", QFile::encodeName(base + QStringLiteral("/path")));
    QApplication app(argc, argv);
    OpenWithTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openwith.moc"
