// Naming saved files: received names cleaned, free names in the download folder, the
// generated names with their stamp, the dialog road with its remembered folder, and the
// filter that offers the name's own extension first.

#include "app/savefilename.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeSaveDialog.h"
#include "ui/widgets/filedialog.h"

#include <QtTest>

#include <ctime>

using TestSupport::FakeClock;
using TestSupport::ScopedClock;

namespace {

// Joined to other filter groups with ";;", the separator Qt's file dialogs use between groups.
const QString kAll = QStringLiteral("All files (*)");
// FakeClock's default wall clock, 1700000000, in UTC.
const QString kStamp = QStringLiteral("_2023-11-14_22-13-20");

using ScriptedSave = TestSupport::FakeSaveDialog;

// Makes an empty file, or empties one that is there; false when it can't be opened, for instance
// because its folder is missing. The file is closed when the QFile goes out of scope.
bool touch(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

// Runs the naming code in a temporary working folder, with the clock held still and a scripted
// dialog in place of a real one. Folder, clock and dialog backend are set up once in
// initTestCase(); the settings and the dialog's record start afresh in init(), so a test may
// change them freely.
class SaveFileNameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    FakeClock _clock;
    // Declared after _clock, which it is given by pointer, so that it is destroyed first.
    std::unique_ptr<ScopedClock> _useClock;
    ScriptedSave _dialogs;
    QString _downloads;

    // The defaults take the road without a dialog: not saving as, no dir, so the download path
    // setting decides the folder. Tests that expect a dialog pass savingAs or turn on the asking
    // setting.
    QString save(const QString &name, const QString &prefix = "doc", bool savingAs = false,
                 const QDir &dir = QDir()) {
        return App::saveFileName("Save", "Files (*.bin);;" + kAll, prefix, name, savingAs, dir);
    }

private slots:
    void initTestCase() {
        // The expected stamps are in UTC, so local time has to be UTC too; tzset() makes the C
        // library take up the changed variable.
        qputenv("TZ", "UTC");
        tzset();
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        // Set before psDownloadPath() is asked, so that the download folder comes out below the
        // temporary folder.
        qputenv("HOME", _dir->path().toUtf8() + "home");
        qputenv("XDG_CONFIG_HOME", _dir->path().toUtf8() + "home/config");
        _downloads = psDownloadPath();
        // Guards the user's own files: later tests delete _downloads with all its contents. A
        // failure here keeps QtTest from running them.
        QVERIFY(_downloads.startsWith(_dir->path()));
        _useClock = std::make_unique<ScopedClock>(&_clock);
        setFileDialogBackend(&_dialogs);
    }
    // QtTest calls this before each data row as well, so no row sees the settings or dialogs of
    // the one before.
    void init() {
        cSetAskDownloadPath(false);
        cSetDownloadPath(QString());
        cSetDialogLastPath(_dir->path() + "last");
        // Clears the answer, the shown dialogs and the write count in one go. The object stays at
        // its address, so the backend pointer set in initTestCase() still holds.
        _dialogs = ScriptedSave();
    }
    // The backend is a member of this object and must not stay registered after it is gone.
    void cleanupTestCase() { setFileDialogBackend(nullptr); }

    void receivedNamesCleaned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("colon") << "report:final.txt"
                               << "report_final.txt";
        // Separators become underscores while the dots stay, so the name can no longer climb out
        // of a folder.
        QTest::newRow("slash") << "../../etc/passwd"
                               << ".._.._etc_passwd";
        QTest::newRow("backslash") << "..\\x"
                                   << ".._x";
        QTest::newRow("line breaks") << "a\rb\nc"
                                     << "a_b_c";
        // One or two dots alone name a folder, not a file, and leave nothing; three dots are an
        // ordinary name.
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("two dots") << ".."
                                  << "";
        QTest::newRow("three dots stay") << "..."
                                         << "...";
    }
    void receivedNamesCleaned() {
        QFETCH(QString, name);
        QFETCH(QString, cleaned);
        QCOMPARE(App::cleanReceivedFileName(name), cleaned);
    }

    // Without the dialog: a free name in the download folder, made when missing.
    void withoutDialog_data() {
        QTest::addColumn<QString>("name");
        // Names already present in the download folder; a trailing slash asks for a folder of that
        // name.
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cleaned") << "report:final.txt" << QStringList() << "report_final.txt";
        QTest::newRow("slash stays inside") << "a/../../b" << QStringList() << "a_.._.._b";
        // Numbering starts at 2: notes.txt and notes (2).txt are taken, so the next free name is
        // notes (3).txt.
        QTest::newRow("third of notes")
            << "notes.txt" << QStringList{"notes.txt", "notes (2).txt"} << "notes (3).txt";
        QTest::newRow("no extension") << "README" << QStringList{"README"} << "README (2)";
        // The number goes before the last dot, so only .gz counts as the extension.
        QTest::newRow("last dot") << "archive.tar.gz" << QStringList{"archive.tar.gz"}
                                  << "archive.tar (2).gz";
        QTest::newRow("taken by a folder") << "x.bin" << QStringList{"x.bin/"} << "x (2).bin";
        // With no usable name left, the prefix, the stamp and .unknown make one up. Two dots end
        // up here too, being cleaned to nothing.
        QTest::newRow("empty") << "" << QStringList() << "doc" + kStamp + ".unknown";
        QTest::newRow("two dots") << ".." << QStringList() << "doc" + kStamp + ".unknown";
        // A bare extension is kept and gets a generated base name; that name is then checked for
        // being taken like a received one.
        QTest::newRow("extension only")
            << ".mp4" << QStringList{"doc" + kStamp + ".mp4"} << "doc" + kStamp + " (2).mp4";
    }
    void withoutDialog() {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        // Files left by an earlier row would shift the numbers. This removes the folder itself
        // too, hence the mkpath() after it.
        QDir(_downloads).removeRecursively();
        QVERIFY(QDir().mkpath(_downloads));
        for (const QString &t : taken) {
            if (t.endsWith('/')) QVERIFY(QDir().mkpath(_downloads + t));
            else QVERIFY(touch(_downloads + t));
        }
        QCOMPARE(save(name), _downloads + expected);
        QVERIFY(_dialogs.shown.isEmpty());
    }

    void downloadFolderSetting_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("folder");
        QTest::newRow("system folder, made when missing") << ""
                                                          << ""
                                                          << "DOWNLOADS";
        QTest::newRow("temporary folder") << "tmp"
                                          << ""
                                          << "zdata/zdld/";
        // The test body puts the temporary folder's path in place of WORK/, and the system
        // download folder in place of DOWNLOADS.
        QTest::newRow("own folder, made with its parents") << "WORK/a/b/c/"
                                                           << ""
                                                           << "a/b/c/";
        // The dir has no trailing slash here, yet the file must still land inside it.
        QTest::newRow("dir beats the setting") << "tmp"
                                               << "WORK/other"
                                               << "other/";
    }
    void downloadFolderSetting() {
        QFETCH(QString, setting);
        QFETCH(QString, dir);
        QFETCH(QString, folder);
        // Makes the first row prove that a missing download folder is created.
        QDir(_downloads).removeRecursively();
        const QString work = _dir->path();
        cSetDownloadPath(setting.replace("WORK/", work));
        folder = folder == "DOWNLOADS" ? _downloads : work + folder;
        const QString path =
            save("a.bin", "doc", false, dir.isEmpty() ? QDir() : QDir(dir.replace("WORK/", work)));
        QCOMPARE(path, folder + "a.bin");
        QVERIFY(QFileInfo(folder).isDir());
        // Without a dialog a given dir is used but not remembered.
        QCOMPARE(cDialogLastPath(), work + "last");
    }

    // The folder chosen from the setting and the system's download folder; without a system
    // folder a bare name would land in the process's current folder, so the temporary
    // download folder takes it.
    void downloadFolderChoice_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("folder");
        QTest::newRow("system folder") << ""
                                       << "/sys/Downloads/Tessaly/"
                                       << "/sys/Downloads/Tessaly/";
        QTest::newRow("no system folder: temporary folder") << ""
                                                            << ""
                                                            << "TMP";
        QTest::newRow("temporary folder") << "tmp"
                                          << "/sys/Downloads/Tessaly/"
                                          << "TMP";
        QTest::newRow("own folder, no system folder") << "/own/"
                                                      << ""
                                                      << "/own/";
    }
    void downloadFolderChoice() {
        QFETCH(QString, setting);
        QFETCH(QString, system);
        QFETCH(QString, folder);
        // With an empty temporary path the TMP rows would pass on an empty result and prove
        // nothing.
        QVERIFY(!cTempDir().isEmpty());
        QCOMPARE(App::downloadFolderFor(setting, system), folder == "TMP" ? cTempDir() : folder);
    }

    // The dialog with a generated start file in the remembered folder; dir is not looked at.
    void dialogWithExtensionOnly() {
        _dialogs.answer = _dir->path() + "last/chosen.mp4";
        QVERIFY(QDir().mkpath(_dir->path() + "last"));
        // savingAs alone brings up the dialog here, since init() turned the asking setting off.
        const QString path = App::saveFileName("Save video", "MP4 Video (*.mp4);;" + kAll, "video",
                                               ".mp4", true, QDir(_dir->path() + "elsewhere"));
        QCOMPARE(path, _dialogs.answer);
        QCOMPARE(_dialogs.shown.size(), 1);
        QCOMPARE(_dialogs.shown[0][0], QStringLiteral("Save video"));
        QCOMPARE(_dialogs.shown[0][1], _dir->path() + "last/video" + kStamp + ".mp4");
        QCOMPARE(_dialogs.shown[0][2], "MP4 Video (*.mp4);;" + kAll);
        // The chosen file lies in the folder already remembered, so there is nothing to write.
        QCOMPARE(_dialogs.writes, 0);
        QCOMPARE(cDialogLastPath(), _dir->path() + "last");
    }

    // The setting asks: a dir becomes the remembered folder, written only when it changes;
    // a cancel gives an empty path.
    void dialogRemembersTheFolderOnce() {
        cSetAskDownloadPath(true);
        const QString other = _dir->path() + "other";
        QVERIFY(QDir().mkpath(other));
        // No answer was scripted, so the fake acts as a cancelled dialog; the folder is remembered
        // all the same.
        QCOMPARE(save("clip.mov", "video", false, QDir(other)), QString());
        QCOMPARE(cDialogLastPath(), other);
        QCOMPARE(_dialogs.writes, 1);
        QCOMPARE(_dialogs.shown[0][1], other + "/clip.mov");
        // The name's extension is put ahead of *.bin in the first group.
        QCOMPARE(_dialogs.shown[0][2], "Files (*.mov *.bin);;" + kAll);
        // The same dir again: the dialog is shown a second time, but the write count stays at 1.
        QCOMPARE(save("clip.mov", "video", false, QDir(other)), QString());
        QCOMPARE(_dialogs.writes, 1);
        QCOMPARE(_dialogs.shown.size(), 2);
    }

    void filterOffersTheExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("shown");
        // Any text will do for the last group, as it has to come through unchanged.
        const QString all = "ALL";
        QTest::newRow("mp4 leads") << "a.mp4"
                                   << "MP4 Video (*.mp4);;" + all << "MP4 Video (*.mp4);;" + all;
        QTest::newRow("mov added")
            << "a.mov"
            << "MP4 Video (*.mp4);;" + all << "MP4 Video (*.mov *.mp4);;" + all;
        // An extension already in the group moves to the front and is not listed twice.
        QTest::newRow("png moved")
            << "a.png"
            << "Images (*.jpg *.png);;" + all << "Images (*.png *.jpg);;" + all;
        // The result is empty when there is a single group, when the all-files group leads, or
        // when the extension has other characters, such as the hyphen in tar-gz. A name without an
        // extension differs: its filter comes back as it was.
        QTest::newRow("one group") << "a.txt"
                                   << "Images (*.jpg)"
                                   << "";
        QTest::newRow("all files first") << "a.txt"
                                         << "All files (*);;Images (*.jpg)"
                                         << "";
        QTest::newRow("not a plain extension") << "a.tar-gz"
                                               << "Images (*.jpg);;" + all << "";
        QTest::newRow("no extension") << "README"
                                      << "Images (*.jpg);;" + all << "Images (*.jpg);;" + all;
        // MP4 matches *.mp4, and the filter keeps its own spelling.
        QTest::newRow("case-insensitive lead")
            << "a.MP4"
            << "MP4 Video (*.mp4);;" + all << "MP4 Video (*.mp4);;" + all;
        QTest::newRow("last dot of a.tar.gz")
            << "a.tar.gz"
            << "Archives (*.zip *.gz);;" + all << "Archives (*.gz *.zip);;" + all;
    }
    void filterOffersTheExtension() {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(QString, shown);
        // Called directly, so neither the dialog nor the settings play a part.
        QCOMPARE(App::saveFileFilterFor(filter, name), shown);
    }
};

QTEST_MAIN(SaveFileNameTest)
#include "tst_savefilename.moc"
