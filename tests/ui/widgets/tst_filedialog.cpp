// File dialogs through a scripted back end on a set wall clock: the remembered folder (first
// use, several files, folders, bare and absolute start names, cancel), default names stamped
// with the local time and numbered, the automatic parent, and one real toolkit dialog typed
// into and accepted.

#include "core/logs.h"
#include "core/settings.h"
#include "support/fakes/FakeClock.h"
#include "ui/widgets/filedialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <cstdlib>

using namespace TestSupport;

namespace {

struct Call {
    QString kind;
    QWidget *parent = nullptr;
    QString caption, dir, filter;
};

class ScriptedDialogs : public FileDialogBackend {
public:
    QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) override {
        calls << Call{"files", parent, caption, dir, filter};
        return answers.isEmpty() ? QStringList() : answers.takeFirst();
    }
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override {
        calls << Call{"file", parent, caption, dir, filter};
        return one();
    }
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override {
        calls << Call{"save", parent, caption, dir, filter};
        return one();
    }
    QString getExistingDirectory(QWidget *parent, const QString &caption,
                                 const QString &dir) override {
        calls << Call{"folder", parent, caption, dir, QString()};
        return one();
    }
    void writeUserSettings() override { ++writes; }

    QString one() { return answers.isEmpty() ? QString() : answers.takeFirst().value(0); }

    QList<QStringList> answers; // one list per dialog; empty: cancelled
    QList<Call> calls;
    int writes = 0;
};

struct MainWindow : FileDialogParent {
    QWidget *filedialogParent() override { return &window; }
    QWidget window;
};

} // namespace

class TestFileDialog : public QObject {
    Q_OBJECT

    ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<ScriptedDialogs> owned;
    FakeClock clock;
    std::unique_ptr<ScopedClock> useClock;
    QTemporaryDir dir;

private slots:
    void initTestCase() {
        qputenv("TZ", "UTC");
        tzset();
        useClock = std::make_unique<ScopedClock>(&clock);
    }
    void init() {
        owned = std::make_unique<ScriptedDialogs>();
        dialogs = owned.get();
        setFileDialogBackend(dialogs);
        cSetDialogLastPath(QString());
    }
    void cleanup() {
        setFileDialogBackend(nullptr);
        owned.reset();
    }

    // First use: the download folder becomes the remembered one, with no settings write.
    void firstUseRemembersDownloads() {
        const QString downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QStringList files;
        QByteArray content = "left over";
        QVERIFY(!filedialogGetOpenFiles(files, content, "Pick", "All files (*)"));
        QCOMPARE(cDialogLastPath(), downloads);
        QCOMPARE(dialogs->writes, 0);
        QCOMPARE(dialogs->calls.size(), 1);
        QCOMPARE(dialogs->calls[0].dir, downloads + "/");
        QVERIFY(files.isEmpty());
        QVERIFY(content.isEmpty());
    }

    // Where each kind of dialog starts, what it returns, and which folder is remembered.
    void answersAndRememberedFolder_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("dialogDir");
        QTest::addColumn<QStringList>("result");
        QTest::addColumn<QString>("remembered");
        QTest::newRow("several files, two folders")
            << "files"
            << "" << QStringList{"/x/one.txt", "/y/z/two.txt"} << "files"
            << "/last/" << QStringList{"/x/one.txt", "/y/z/two.txt"} << "/y/z";
        QTest::newRow("one file") << "file"
                                  << "" << QStringList{"/p/q/photo.jpg"} << "file"
                                  << "/last/" << QStringList{"/p/q/photo.jpg"} << "/p/q";
        QTest::newRow("folder /a/b") << "dir"
                                     << "" << QStringList{"/a/b"} << "folder"
                                     << "" << QStringList{"/a/b"} << "/a";
        QTest::newRow("folder to choose") << "choose"
                                          << "" << QStringList{"/a/b/"} << "folder"
                                          << "" << QStringList{"/a/b/"} << "/a";
        QTest::newRow("save, bare name")
            << "save"
            << "notes.txt" << QStringList{"/s/notes.txt"} << "save"
            << "/last/notes.txt" << QStringList{"/s/notes.txt"} << "/s";
        QTest::newRow("save, absolute path")
            << "save"
            << "/abs/where/notes.txt" << QStringList{"/abs/where/notes.txt"} << "save"
            << "/abs/where/notes.txt" << QStringList{"/abs/where/notes.txt"} << "/abs/where";
        QTest::newRow("answer in the remembered folder")
            << "file"
            << "" << QStringList{"/last/same.txt"} << "file"
            << "/last/" << QStringList{"/last/same.txt"} << "/last";
    }
    void answersAndRememberedFolder() {
        QFETCH(QString, call);
        QFETCH(QString, start);
        QFETCH(QStringList, answer);
        QFETCH(QString, kind);
        QFETCH(QString, dialogDir);
        QFETCH(QStringList, result);
        QFETCH(QString, remembered);
        cSetDialogLastPath("/last");
        dialogs->answers << answer;
        QStringList files;
        QString one;
        QByteArray content = "stale";
        bool ok = false;
        if (call == "files") ok = filedialogGetOpenFiles(files, content, "C", "F");
        if (call == "file") ok = filedialogGetOpenFile(one, content, "C", "F");
        if (call == "save") ok = filedialogGetSaveFile(one, "C", "F", start);
        if (call == "dir") ok = filedialogGetDir(one, "C");
        if (call == "choose") ok = filedialogGetDirToChoose(one, "C");
        QVERIFY(ok);
        if (call != "files") files = QStringList{one};
        QCOMPARE(files, result);
        QCOMPARE(dialogs->calls.size(), 1);
        QCOMPARE(dialogs->calls[0].kind, kind);
        QCOMPARE(dialogs->calls[0].dir, dialogDir);
        QCOMPARE(dialogs->calls[0].caption, QString("C"));
        QCOMPARE(dialogs->calls[0].filter, (kind == "folder") ? QString() : QString("F"));
        QCOMPARE(cDialogLastPath(), remembered);
        QCOMPARE(dialogs->writes, remembered == "/last" ? 0 : 1);
        if (call == "files" || call == "file") QVERIFY(content.isEmpty());
    }

    void cancelChangesNothing_data() {
        QTest::addColumn<int>("mode");
        for (int mode : {1, 0, -1, -2, -3})
            QTest::newRow(qPrintable(QString::number(mode))) << mode;
    }
    void cancelChangesNothing() {
        QFETCH(int, mode);
        cSetDialogLastPath("/last");
        QStringList files{"old"};
        QByteArray content = "old";
        QVERIFY(!_filedialogGetFiles(files, content, "C", "F", mode, QString()));
        QVERIFY(files.isEmpty());
        QVERIFY(content.isEmpty());
        QCOMPARE(cDialogLastPath(), QString("/last"));
        QCOMPARE(dialogs->writes, 0);
    }

    void parentChosenWhenNoneGiven() {
        MainWindow main;
        QWidget own;
        QStringList files;
        QByteArray content;
        (void)_filedialogGetFiles(files, content, "C", "F", 0, QString());
        QCOMPARE(dialogs->calls.back().parent, nullptr);
        FileDialogParent *before = setFileDialogParent(&main);
        (void)_filedialogGetFiles(files, content, "C", "F", 0, QString());
        QCOMPARE(dialogs->calls.back().parent, &main.window);
        (void)_filedialogGetFiles(files, content, "C", "F", 0, QString(), &own);
        QCOMPARE(dialogs->calls.back().parent, &own);
        setFileDialogParent(before);
    }

    // 2016-03-07 09:05:02 in the local time zone (UTC here).
    void defaultNames() {
        clock.setUnixtime(1457341502);
        cSetDialogLastPath(dir.path());
        const QString first = dir.path() + "/photo_2016-03-07_09-05-02.jpg";
        QCOMPARE(filedialogDefaultName("photo", ".jpg"), first);
        QFile taken(first);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        const QString second = dir.path() + "/photo_2016-03-07_09-05-02 (2).jpg";
        QCOMPARE(filedialogDefaultName("photo", ".jpg"), second);
        QVERIFY(QDir(dir.path()).mkdir("photo_2016-03-07_09-05-02 (2).jpg")); // a folder counts
        QCOMPARE(filedialogDefaultName("photo", ".jpg"),
                 dir.path() + "/photo_2016-03-07_09-05-02 (3).jpg");
        QCOMPARE(filedialogDefaultName("photo", ".jpg", QString(), true),
                 QString("photo_2016-03-07_09-05-02.jpg"));
        QTemporaryDir other;
        QCOMPARE(filedialogDefaultName("doc", ".txt", other.path()),
                 other.path() + "/doc_2016-03-07_09-05-02.txt");
        QCOMPARE(dialogs->writes, 0);

        clock.setUnixtime(1457341502 + 86400 * 300 + 3600 * 14 + 61);
        QCOMPARE(filedialogDefaultName("p", ".png", QString(), true),
                 QString("p_2017-01-01_23-06-03.png"));
    }

    // The toolkit's own (non-native) dialog under offscreen, typed into and accepted.
    void realDialogTypedAndAccepted() {
        setFileDialogBackend(nullptr);
        QFile target(dir.filePath("chosen.txt"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.close();
        cSetDialogLastPath(QDir::tempPath());
        QTimer driver;
        int tries = 0;
        connect(&driver, &QTimer::timeout, [&] {
            ++tries;
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                if (tries > 500) driver.stop();
                return;
            }
            driver.stop();
            auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(edit);
            edit->clear();
            QTest::keyClicks(edit, target.fileName());
            QTest::keyClick(edit, Qt::Key_Return);
        });
        driver.start(20);
        QString file;
        QByteArray content;
        QVERIFY(filedialogGetOpenFile(file, content, "Open", "Text (*.txt);;" + cFileFilterAll()));
        QCOMPARE(QFileInfo(file).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
        QCOMPARE(QDir(cDialogLastPath()).canonicalPath(), QDir(dir.path()).canonicalPath());
        QVERIFY(content.isEmpty());
    }
};

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
