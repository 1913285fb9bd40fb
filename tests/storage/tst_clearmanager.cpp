/*
 * Checks ClearManager against a real user folder: which tasks it accepts, what it reports and
 * which files are left. Each test runs in a fresh working folder that init() makes and cleanup()
 * drops. Where stored records matter, writeMapWith() plants a map and readMap() loads it;
 * addTask() then takes the records out of memory at once, while the files go only after start().
 * Results come back as signals, which Reports collects while QTRY_COMPARE turns the event loop.
 */
#include "core/settings.h"
#include "core/types.h"
#include "storage/clearmanager.h"
#include "storage/localfile.h"
#include "storage/localkey.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/FileBytes.h"
#include "support/TempWorkingDir.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

using namespace Local;
using TestSupport::writeFileBytes;

namespace {

// What a manager reported, received on this thread as the main window receives it.
struct Reports : QObject {
    // last is true when the signal carried a manager pointer, which the tests expect on the final
    // report alone.
    struct Report {
        int task;
        bool ok;
        bool last;
    };
    QList<Report> list;

    void watch(ClearManager *manager) {
        // With this as the context object, Qt queues a signal emitted on another thread to the
        // thread Reports lives on. So list needs no lock, but it fills only while the event loop
        // runs.
        connect(manager, &ClearManager::succeed, this, [this](int task, void *m) {
            list.push_back({task, true, m != nullptr});
        });
        connect(manager, &ClearManager::failed, this, [this](int task, void *m) {
            list.push_back({task, false, m != nullptr});
        });
    }
};

// A map written by hand with the given records under a fixed local key.
void writeMapWith(const QByteArray &records) {
    const QByteArray salt(kLocalSaltSize, 's'), localKeyBytes(kLocalKeySize, 'k');
    zvqAuthKey passKey, local;
    // The passcode is empty here, and the tests give readMap() the same empty one; another would
    // derive another passKey.
    QVERIFY(createLocalKey(QByteArray(), salt, passKey));
    QVERIFY(local.setKey(localKeyBytes));
    auto block = [](const QByteArray &payload, const zvqAuthKey &key) {
        EncryptedDescriptor d(uint32(payload.size()));
        d.stream.writeRawData(payload.constData(), payload.size());
        return FileWriteDescriptor::prepareEncrypted(d, key);
    };
    FileWriteDescriptor w("map", FileOption_User | FileOption_Safe);
    // The order is the map's layout: the salt, the local key sealed under passKey, then the
    // records sealed under the local key. A reader gets from passcode and salt to the records in
    // these steps.
    QVERIFY(w.writeData(salt));
    QVERIFY(w.writeData(block(localKeyBytes, passKey)));
    QVERIFY(w.writeData(block(records, local)));
    w.finish();
}

} // namespace

class TestClearManager : public QObject {
    Q_OBJECT

    InitOpenSSL openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> dir;

private slots:
    void init() {
        dir = std::make_unique<TestSupport::TempWorkingDir>();
        readSettings();
        QVERIFY(openUserFolder());
    }
    void cleanup() {
        // The storage state is closed first and dir goes last, since that state refers to paths
        // inside it.
        reset();
        closeUserFolder();
        dir.reset();
    }

    void queueing() {
        ClearManager all;
        QVERIFY(!all.hasTask(ClearManagerDownloads));
        QVERIFY(all.addTask(ClearManagerAll));
        QVERIFY(all.addTask(ClearManagerDownloads));
        QVERIFY(all.hasTask(ClearManagerDownloads));
        // Storage was never queued by name: ClearManagerAll already covers it.
        QVERIFY(all.hasTask(ClearManagerStorage));

        // Task 1 twice runs once; the last report carries the manager, which then refuses.
        ClearManager *twice = new ClearManager();
        Reports reports;
        reports.watch(twice);
        QVERIFY(writeFileBytes(cTempDir().chopped(1) + ".probe", "x"));
        QVERIFY(QDir().mkpath(cTempDir() + "sub"));
        QVERIFY(writeFileBytes(cTempDir() + "sub/file", "x"));
        QVERIFY(twice->addTask(ClearManagerDownloads));
        QVERIFY(twice->addTask(ClearManagerDownloads));
        // Task 7 is no known task: it is accepted into the queue and only reported as failed once
        // it is run, so three calls give two reports.
        QVERIFY(twice->addTask(7));
        twice->start();
        QTRY_COMPARE(reports.list.size(), 2);
        QCOMPARE(reports.list[0].task, 1);
        QVERIFY(reports.list[0].ok);
        QVERIFY(!reports.list[0].last);
        QCOMPARE(reports.list[1].task, 7);
        QVERIFY(!reports.list[1].ok);
        QVERIFY(reports.list[1].last);
        QVERIFY(!QFileInfo::exists(cTempDir()));
        QVERIFY(!twice->addTask(ClearManagerDownloads));
        QVERIFY(!twice->hasTask(ClearManagerDownloads));
        // Released as the main window does: deleted on its own thread, the thread after.
        QPointer<ClearManager> watched(twice);
        twice->deleteLater();
        QTRY_VERIFY(watched.isNull());
        QTest::qWait(20);
    }

    // Everything: only the map's copies stay; links are removed, never followed.
    void everythingLeavesTheMap() {
        // Each record is a kind, a count of entries, then the entries. Kinds 1 and 2 hold a file
        // key and a peer here; kind 3 holds a file key, two numbers of the image's location and
        // its size.
        writeMapWith([] {
            QByteArray out;
            QDataStream s(&out, QIODevice::WriteOnly);
            s.setVersion(kLocalStreamVersion);
            s << quint32(1) << quint32(1) << quint64(11) << QString("peer@x");
            s << quint32(2) << quint32(1) << quint64(12) << QString("peer@x");
            s << quint32(3) << quint32(1) << quint64(13) << quint64(1) << quint64(2) << qint32(9);
            return out;
        }());
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        QVERIFY(hasDraftPositions("peer@x"));
        QCOMPARE(hasStorageImages(), 1);

        ClearManager *manager = new ClearManager();
        Reports reports;
        reports.watch(manager);
        QVERIFY(manager->addTask(ClearManagerAll));
        QVERIFY(!hasDraftPositions("peer@x"));
        QCOMPARE(hasStorageImages(), 0);
        _writeMap(WriteMapNow); // nothing of the map's own writer runs meanwhile

        QTemporaryDir outside;
        QVERIFY(writeFileBytes(outside.path() + "/kept", "x"));
        const QString user = userBasePath();
        // The map lives in map0 or map1, whichever the write above left. The other is made by
        // hand, so that both names exist and the listing below can demand that both survive.
        const QString otherCopy = QFile::exists(user + "map0") ? "map1" : "map0";
        QVERIFY(writeFileBytes(user + otherCopy, "second copy"));
        QVERIFY(writeFileBytes(user + ".hidden", "x"));
        QVERIFY(writeFileBytes(user + "0123456789ABCDEF0", "x"));
        QVERIFY(QDir().mkpath(user + "folder/inner"));
        QVERIFY(writeFileBytes(user + "folder/inner/file", "x"));
        QVERIFY(QFile::link(outside.path(), user + "linkToFolder"));
        QVERIFY(QFile::link(outside.path() + "/kept", user + "linkToFile"));
        QVERIFY(QDir().mkpath(cTempDir()));
        manager->start();
        QTRY_COMPARE(reports.list.size(), 1);
        QVERIFY(reports.list[0].ok);
        QVERIFY(reports.list[0].last);
        QDir userDir(user);
        // Hidden makes the listing show ".hidden", and System makes it show links whose target is
        // gone, so no leftover can escape the comparison. Sorting by name fixes the order.
        QCOMPARE(
            userDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Name),
            (QStringList{"map0", "map1"}));
        QVERIFY(QFile::exists(outside.path() + "/kept"));
        QVERIFY(!QFileInfo::exists(cTempDir()));
        delete manager;
    }

    // Storage images: handed over at queueing, their files deleted by the manager.
    void storageImagesDeleted() {
        writeMapWith([] {
            QByteArray out;
            QDataStream s(&out, QIODevice::WriteOnly);
            s.setVersion(kLocalStreamVersion);
            s << quint32(3) << quint32(2) << quint64(0x21) << quint64(1) << quint64(2) << qint32(5)
              << quint64(0x22) << quint64(1) << quint64(3) << qint32(7);
            return out;
        }());
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        // The sizes of the two entries add up: 5 + 7 = 12.
        QCOMPARE(storageImagesSize(), 12);
        // toFilePart() writes the hex digits lowest first, so 0x21 gives "12" and fourteen zeros.
        // The last character tells a file's two copies apart; one file of each suffix shows that
        // both are deleted.
        const QString first = userBasePath() + toFilePart(0x21) + "0";
        const QString second = userBasePath() + toFilePart(0x22) + "1";
        QVERIFY(writeFileBytes(first, "x"));
        QVERIFY(writeFileBytes(second, "x"));
        ClearManager *manager = new ClearManager();
        Reports reports;
        reports.watch(manager);
        QVERIFY(manager->addTask(ClearManagerStorage));
        QCOMPARE(hasStorageImages(), 0);
        QCOMPARE(storageImagesSize(), 0);
        manager->start();
        QTRY_COMPARE(reports.list.size(), 1);
        QVERIFY(reports.list[0].ok);
        QVERIFY(!QFile::exists(first));
        QVERIFY(!QFile::exists(second));
        delete manager;
    }
};

QTEST_GUILESS_MAIN(TestClearManager)
#include "tst_clearmanager.moc"
