#include "core/settings.h"
#include "core/types.h"
#include "core/version.h"
#include "storage/localblocks.h"
#include "storage/localfile.h"
#include "storage/localkey.h"
#include "storage/localmanager.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <QtTest/QtTest>

#include <sys/resource.h>

#include <csignal>
#include <memory>

using namespace Local;
using TestSupport::readFileBytes;

namespace {

// The independent container reader: its JSON output (empty object when it failed).
QJsonObject readWithTool(const QStringList &args) {
    const TestSupport::PythonResult r = TestSupport::runPythonFile(
        TestSupport::sourceDir() + "/tests/storage/localfile_tool.py", args);
    if (!r.ok) qWarning() << "localfile_tool failed:" << r.error;
    return QJsonDocument::fromJson(r.output).object();
}

// The live copy of a safe file (the other one is deleted once a write is complete).
QString liveCopy(const QString &base) {
    return QFile::exists(base + "1") ? base + "1" : base + "0";
}
QString settingsPath() { return liveCopy(basePath() + "settings"); }
QString mapPath() { return liveCopy(userBasePath() + "map"); }

// The byte arrays of a container's data section, read past the library.
QList<QByteArray> arraysOf(const QString &path) {
    const QByteArray raw = readFileBytes(path);
    QByteArray section = raw.mid(8, raw.size() - 8 - 16);
    QDataStream s(section);
    QList<QByteArray> out;
    while (!s.atEnd() && s.status() == QDataStream::Ok) {
        QByteArray a;
        s >> a;
        out.push_back(a);
    }
    return out;
}

QByteArray payloadOf(const QJsonObject &read) {
    return QByteArray::fromHex(read["payload"].toString().toLatin1());
}

// The settings file's payload as the independent reader decodes it with the file's salt.
QByteArray settingsPayload(QByteArray *salt = nullptr) {
    const QByteArray fileSalt = arraysOf(settingsPath()).value(0);
    if (salt) *salt = fileSalt;
    return payloadOf(readWithTool({"read", settingsPath(), "", fileSalt.toHex()}));
}

// The map block's payload, decoded by the independent reader with the local key that it
// decoded from the key block with the empty passcode.
QByteArray mapPayload(QByteArray *salt = nullptr, QByteArray *keyBlock = nullptr) {
    const QList<QByteArray> arrays = arraysOf(mapPath());
    if (salt) *salt = arrays.value(0);
    if (keyBlock) *keyBlock = arrays.value(1);
    const QByteArray localKey =
        payloadOf(readWithTool({"read", mapPath(), "", arrays.value(0).toHex(), "1"}));
    if (localKey.size() != kLocalKeySize) return "no key";
    return payloadOf(readWithTool({"readraw", mapPath(), localKey.toHex(), "2"}));
}

QByteArray streamedText(const QString &text) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(kLocalStreamVersion);
    s << text;
    return out;
}

QByteArray le32(qint32 v) {
    char b[4];
    qToLittleEndian<qint32>(v, b);
    return QByteArray(b, 4);
}

// Gives a container another version, as if another program had written it.
void setVersion(const QString &path, qint32 version) {
    const QByteArray raw = readFileBytes(path);
    const QByteArray section = raw.mid(8, raw.size() - 24);
    const QByteArray sign = QCryptographicHash::hash(
        section + le32(section.size()) + le32(version) + "ZDF$", QCryptographicHash::Md5);
    QVERIFY(TestSupport::writeFileBytes(path, "ZDF$" + le32(version) + section + sign));
}

// The payload a settings writer makes from the current globals, block by block.
QByteArray expectedSettingsPayload() {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(kLocalStreamVersion);
    auto sw = [&s](quint32 id, bool on) { s << id << qint32(on ? 1 : 0); };
    sw(6, cAutoStart());
    sw(29, cSendToMenu());
    sw(10, cSeenTrayTooltip());
    sw(12, cAutoUpdate());
    s << quint32(13) << qint32(cLastUpdateCheck());
    s << quint32(22) << qint32(cConfigScale());
    s << quint32(31) << qint32(cLang());
    sw(68, cNewMsgRing());
    s << quint32(32) << cLangFile();
    s << quint32(67) << cCurrentDevMode();
    const TWindowPos &p = cWindowPos();
    s << quint32(14) << qint32(p.x) << qint32(p.y) << qint32(p.w) << qint32(p.h)
      << qint32(p.screenCrc) << qint32(p.maximized);
    for (quint32 id : {70u, 71u}) {
        const TVoteWindowPos &v = id == 70 ? cVoteWindowPos() : cReviewWindowPos();
        s << id << qint32(v.x) << qint32(v.y) << v.init;
    }
    for (quint32 id : {72u, 73u, 80u}) {
        const TFlexWindowPos &f = id == 72   ? cTopArticleWindowPos()
                                  : id == 73 ? cWebbroswerWindowPos()
                                             : cWorkspaceWindowPos();
        s << id << qint32(f.x) << qint32(f.y) << qint32(f.w) << qint32(f.h) << f.init << f.max;
    }
    return out;
}

QByteArray blockBytes(const std::function<void(QDataStream &)> &fill) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(kLocalStreamVersion);
    fill(s);
    return out;
}

// Writes a container by hand: the arrays as given.
void writeContainer(const QString &name, int options, const QList<QByteArray> &arrays) {
    FileWriteDescriptor w(name, options);
    for (const QByteArray &a : arrays) QVERIFY(w.writeData(a));
    w.finish();
}

// An encrypted block of a payload under a key.
QByteArray encrypted(const QByteArray &payload, const zvqAuthKey &key) {
    EncryptedDescriptor d(uint32(payload.size()));
    d.stream.writeRawData(payload.constData(), payload.size());
    return FileWriteDescriptor::prepareEncrypted(d, key);
}

// A map written by hand: salt, the local key under the passcode, the records under it.
struct HandMap {
    QByteArray salt = QByteArray(kLocalSaltSize, 's');
    QByteArray localKeyBytes = QByteArray(kLocalKeySize, 'k');

    void write(const QByteArray &passcode, const QByteArray &records,
               int keyBytes = kLocalKeySize) {
        zvqAuthKey passKey, local;
        QVERIFY(createLocalKey(passcode, salt, passKey));
        QVERIFY(local.setKey(localKeyBytes));
        const QByteArray keyPayload = QByteArray(localKeyBytes).leftJustified(keyBytes, 'x', true);
        writeContainer("map", FileOption_User | FileOption_Safe,
                       {salt, encrypted(keyPayload, passKey), encrypted(records, local)});
    }
};

// Makes writes past a size fail, as a full device does, for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &_old);
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _old{};
    void (*_oldHandler)(int) = nullptr;
};

} // namespace

class TestLocalStorage : public QObject {
    Q_OBJECT

    InitOpenSSL openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> dir;

private slots:
    void init() {
        dir = std::make_unique<TestSupport::TempWorkingDir>();
        QVERIFY(setBasePath(dataFolderPath()));
    }
    // The module state is the process's: forget the user's map (written into the folder
    // that goes next) before the next test starts.
    void cleanup() {
        writeServerConfig(QString());
        writeDiscoverServerKey(QString(), true);
        reset();
        closeUserFolder();
        dir.reset();
    }

    // ---- The settings file ----

    void settingsFirstStartWritesEveryBlock() {
        cSetAutoStart(true);
        cSetLang(1);
        cSetLangFile("zh.strings");
        cSetLastUpdateCheck(123456);
        TWindowPos pos;
        pos.x = 10, pos.y = 20, pos.w = 800, pos.h = 600, pos.screenCrc = -7, pos.maximized = 1;
        cSetWindowPos(pos);
        cSetCurrentDevMode(QString());
        readSettings();
        QVERIFY(started());
        QCOMPARE(cCurrentDevMode(), cAppDevMode());
        QByteArray salt;
        QCOMPARE(settingsPayload(&salt).toHex(), expectedSettingsPayload().toHex());
        QCOMPARE(salt.size(), kLocalSaltSize);

        // The window position and the rest come back through their setters.
        cSetWindowPos(TWindowPos());
        cSetAutoStart(false);
        readSettings();
        QCOMPARE(cWindowPos().x, 10);
        QCOMPARE(cWindowPos().h, 600);
        QCOMPARE(cWindowPos().screenCrc, -7);
        QCOMPARE(cWindowPos().maximized, 1);
        QVERIFY(cAutoStart());
        QCOMPARE(oldSettingsVersion(), appVersion());
    }

    void settingsFileReplaced_data() {
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("autoStartApplied");
        const QByteArray autoStartOn = blockBytes([](QDataStream &s) { s << quint32(6) << 1; });
        QTest::newRow("31-byte salt") << QByteArray(31, 'a') << autoStartOn << false;
        QTest::newRow("unknown block after a good one")
            << QByteArray(32, 'a')
            << autoStartOn + blockBytes([](QDataStream &s) { s << quint32(99) << 1; }) << true;
        QTest::newRow("cut block")
            << QByteArray(32, 'a')
            << autoStartOn + blockBytes([](QDataStream &s) { s << quint32(14) << 1 << 2; }) << true;
    }
    void settingsFileReplaced() {
        QFETCH(QByteArray, salt);
        QFETCH(QByteArray, payload);
        QFETCH(bool, autoStartApplied);
        cSetAutoStart(false);
        readWithTool({"write", basePath() + "settings0", "", salt.toHex(), payload.toHex()});
        readSettings();
        QCOMPARE(cAutoStart(), autoStartApplied);
        // Rewritten at once, readable, with a 32-byte salt, from the settings in effect.
        QByteArray newSalt;
        QCOMPARE(settingsPayload(&newSalt).toHex(), expectedSettingsPayload().toHex());
        QCOMPARE(newSalt.size(), kLocalSaltSize);
    }

    void settingsBlockClamps_data() {
        QTest::addColumn<quint32>("block");
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("version");
        QTest::newRow("language 2 ignored") << 31u << 2 << "lang 0" << appVersion();
        QTest::newRow("language -1 taken") << 31u << -1 << "lang -1" << appVersion();
        QTest::newRow("scale 3 taken") << 22u << 3 << "scale 3" << appVersion();
        QTest::newRow("scale 7 keeps") << 22u << 7 << "scale 2" << appVersion();
        QTest::newRow("scale -1 keeps") << 22u << -1 << "scale 2" << appVersion();
        QTest::newRow("volume above") << 41u << 1500000 << "volume 1" << appVersion();
        QTest::newRow("volume below") << 41u << -5 << "volume 0" << appVersion();
        QTest::newRow("volume half") << 41u << 500000 << "volume 0.5" << appVersion();
        QTest::newRow("notify view 3") << 28u << 3 << "view 0" << appVersion();
        QTest::newRow("notify view 2") << 28u << 2 << "view 2" << appVersion();
        QTest::newRow("switch 2 is off") << 6u << 2 << "autostart 0" << appVersion();
        QTest::newRow("tile on, older file, no background") << 33u << 1 << "tile 0" << 8004;
        QTest::newRow("tile on, newer file") << 33u << 1 << "tile 1" << 8005;
    }
    void settingsBlockClamps() {
        QFETCH(quint32, block);
        QFETCH(qint32, value);
        QFETCH(QString, expected);
        QFETCH(int, version);
        cSetLang(0);
        cSetRealScale(dbisOneAndQuarter);
        cSetRetina(false);
        cSetSongVolume(0.25);
        cSetNotifyView(dbinvShowPreview);
        cSetAutoStart(true);
        const QByteArray data = blockBytes([value](QDataStream &s) { s << value; });
        QDataStream in(data);
        in.setVersion(kLocalStreamVersion);
        QVERIFY(_readSetting(block, in, version));
        const QString got = block == 31   ? QString("lang %1").arg(cLang())
                            : block == 33 ? QString("tile %1").arg(int(cTileBackground()))
                            : block == 22 ? QString("scale %1").arg(int(cRealScale()))
                            : block == 41 ? QString("volume %1").arg(cSongVolume())
                            : block == 28 ? QString("view %1").arg(int(cNotifyView()))
                                          : QString("autostart %1").arg(int(cAutoStart()));
        QCOMPARE(got, expected);
        if (block == 22) QCOMPARE(cConfigScale(), cRealScale());
    }

    void olderEmojiListWidensFlags() {
        const QByteArray data = blockBytes([](QDataStream &s) {
            s << QVector<QPair<quint32, ushort>>{{0xD83CDDE8u, 3}, {0xD83CDDE7u, 2}, {0x263Au, 1}};
        });
        QDataStream in(data);
        in.setVersion(kLocalStreamVersion);
        QVERIFY(_readSetting(24, in, 8000));
        const RecentEmojisPreload expected{
            {0xD83CDDE8D83CDDF3ull, 3}, {0xD83CDDE7ull, 2}, {0x263Aull, 1}};
        QCOMPARE(cRecentEmojisPreload(), expected);
    }

    // A list block whose count is far beyond the bytes after it (anyone who can write the
    // data folder can make one: the settings key comes from the empty passcode and the salt
    // in the file) is a bad block like any other: named in the log, the file rewritten from
    // the settings in effect. It never makes the reader allocate for the count.
    void craftedCountRewritesSettings_data() {
        QTest::addColumn<quint32>("block");
        for (quint32 block : {24u, 36u, 37u, 38u})
            QTest::newRow(qPrintable(QString("block %1").arg(block))) << block;
    }
    void craftedCountRewritesSettings() {
        QFETCH(quint32, block);
        cSetAutoStart(false);
        const QByteArray payload = blockBytes([block](QDataStream &s) {
            s << quint32(6) << 1 << block << quint32(0x7FFFFFFF) << quint64(1) << quint16(2);
        });
        readWithTool(
            {"write", basePath() + "settings0", "", QByteArray(32, 'a').toHex(), payload.toHex()});
        TestSupport::LogCapture log;
        readSettings();
        QVERIFY2(log.contains(QString("settings block %1 claims 2147483647 entries").arg(block)),
                 qPrintable(log.text()));
        QVERIFY(cAutoStart());
        QCOMPARE(settingsPayload().toHex(), expectedSettingsPayload().toHex());
    }

    void settingsWithoutDevModeSurviveRewrites() {
        const QByteArray salt(32, 'q');
        readWithTool({"write", basePath() + "settings0", "", salt.toHex(),
                      blockBytes([](QDataStream &s) { s << quint32(12) << 1; }).toHex()});
        readSettings();
        writeSettings();
        writeSettings();
        QByteArray fileSalt;
        QVERIFY(!settingsPayload(&fileSalt).isEmpty());
        QCOMPARE(fileSalt, salt);
        TestSupport::LogCapture log;
        readSettings();
        QVERIFY(!log.contains("App Error"));
        QCOMPARE(oldSettingsVersion(), appVersion());
    }

    // ---- The account map ----

    // A map protected by a passcode: the wrong one changes nothing, and nothing writes the
    // map or a keyed file until the right one opened it. First of the map tests: it needs
    // a process that has no local key yet.
    void passcodeMapIsNeverReplaced() {
        readSettings();
        QVERIFY(openUserFolder());
        HandMap hand;
        hand.write("1234", QByteArray());
        const QByteArray before = readFileBytes(mapPath());
        QCOMPARE(readMap(QByteArray()), ReadMapPasscodeNeeded);
        QVERIFY(!userFilesWritable());
        writeServerConfig("{\"secret\":1}");
        writeUserSettings();
        QCOMPARE(readFileBytes(mapPath()), before);
        QCOMPARE(QDir(userBasePath()).entryList(QDir::Files), QStringList{"map0"});

        TestSupport::LogCapture log;
        QCOMPARE(readMap("1234"), ReadMapDone);
        QVERIFY(userFilesWritable());
        writeServerConfig("{\"other\":2}");
        QVERIFY(readFileBytes(mapPath()) != before);
        QCOMPARE(readMap("1234"), ReadMapDone);
        QCOMPARE(serverConfig(), QString("{\"other\":2}"));
        QVERIFY(!log.contains("\"other\"") && !log.contains("secret"));
        QCOMPARE(readMap("12345"), ReadMapPasscodeNeeded);
    }

    // A passcode set on an open map: the key block is wrapped again under a fresh salt, the
    // independent reader opens it with the passcode only and finds the same local key; the
    // passcode is checked without reading the map again; an empty passcode removes it.
    void setPasscodeRewrapsTheLocalKey() {
        readSettings();
        QCOMPARE(readMap(QByteArray()), ReadMapFailed);
        const QByteArray salt = arraysOf(mapPath()).value(0);
        const QByteArray key = payloadOf(readWithTool({"read", mapPath(), "", salt.toHex(), "1"}));
        QCOMPARE(key.size(), kLocalKeySize);

        TestSupport::LogCapture log;
        QVERIFY(setPasscode("4321"));
        QVERIFY(cHasPasscode());
        const QByteArray newSalt = arraysOf(mapPath()).value(0);
        QCOMPARE(newSalt.size(), kLocalSaltSize);
        QVERIFY(newSalt != salt);
        QCOMPARE(payloadOf(readWithTool(
                     {"read", mapPath(), QByteArray("4321").toHex(), newSalt.toHex(), "1"})),
                 key);
        QVERIFY(payloadOf(readWithTool({"read", mapPath(), "", newSalt.toHex(), "1"})).isEmpty());
        QVERIFY(checkPasscode("4321"));
        QVERIFY(!checkPasscode("4322"));
        QVERIFY(!checkPasscode(QByteArray()));
        QCOMPARE(readMap(QByteArray()), ReadMapPasscodeNeeded);
        QCOMPARE(readMap("4321"), ReadMapDone);
        QVERIFY(!log.contains("4321"));

        QVERIFY(setPasscode(QByteArray()));
        QVERIFY(!cHasPasscode());
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        QCOMPARE(payloadOf(readWithTool(
                     {"read", mapPath(), "", arraysOf(mapPath()).value(0).toHex(), "1"})),
                 key);
    }

    void firstStartWritesFreshMap() {
        readSettings();
        TestSupport::LogCapture log;
        QCOMPARE(readMap(QByteArray()), ReadMapFailed);
        QByteArray salt;
        QCOMPARE(mapPayload(&salt), QByteArray());
        QCOMPARE(salt.size(), kLocalSaltSize);
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        // The user settings file was made from the settings in effect, its key recorded.
        QTRY_VERIFY(!mapChanged());
        QCOMPARE(QDir(userBasePath()).entryList(QDir::Files).size(), 2);
        QCOMPARE(mapPayload().left(4), QByteArray("\0\0\0\x09", 4));
    }

    void badKeyPayloadGivesFreshKeys_data() {
        QTest::addColumn<int>("keyBytes");
        QTest::newRow("255") << 255;
        QTest::newRow("257") << 257;
    }
    void badKeyPayloadGivesFreshKeys() {
        QFETCH(int, keyBytes);
        readSettings();
        QVERIFY(openUserFolder());
        HandMap hand;
        hand.write(QByteArray(), QByteArray(), keyBytes);
        TestSupport::LogCapture log;
        QCOMPARE(readMap(QByteArray()), ReadMapFailed);
        QVERIFY(log.contains("App Error: could not read pass-protected key from map file"));
        QCOMPARE(mapPayload(), QByteArray());
    }

    // A damaged record: the map is written again at once under the same key, without the
    // records of the damaged file, and without the stored login read before it.
    void unknownRecordRewritesUnderSameKey_data() {
        QTest::addColumn<quint32>("record");
        QTest::newRow("4") << 4u;
        QTest::newRow("5") << 5u;
        QTest::newRow("19") << 19u;
    }
    void unknownRecordRewritesUnderSameKey() {
        QFETCH(quint32, record);
        readSettings();
        QVERIFY(openUserFolder());
        HandMap hand;
        const QByteArray records = blockBytes([record](QDataStream &s) {
            s << quint32(0) << QString("alice") << QString("pa55word") << QString("1");
            s << quint32(8) << quint64(77) << record << quint64(1);
        });
        hand.write(QByteArray(), records);
        QByteArray keyBlockBefore;
        mapPayload(nullptr, &keyBlockBefore);
        TestSupport::LogCapture log;
        QCOMPARE(readMap(QByteArray()), ReadMapFailed);
        QVERIFY(log.contains(QString("unknown key type in encrypted map: %1").arg(record)));
        QCOMPARE(d_username(), QString("alice"));
        QCOMPARE(d_password(), QString("pa55word"));
        QVERIFY(!log.contains("pa55word"));
        QByteArray keyBlockAfter;
        QByteArray payload = mapPayload(nullptr, &keyBlockAfter);
        QCOMPARE(keyBlockAfter.toHex(), keyBlockBefore.toHex());
        QVERIFY(!payload.contains(streamedText("pa55word")));
        QVERIFY(!payload.contains(streamedText("alice")));
    }

    // A stored login and an older version: kept in memory, written again without it soon.
    void olderMapRewrittenWithoutLogin() {
        readSettings();
        QVERIFY(openUserFolder());
        HandMap hand;
        hand.write(QByteArray(), blockBytes([](QDataStream &s) {
                       s << quint32(0) << QString("bob") << QString("hunter2") << QString("0");
                       s << quint32(17) << QString("{\"cfg\":1}");
                   }));
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        QCOMPARE(d_password(), QString("hunter2"));
        QVERIFY(mapChanged());
        QVERIFY(mapWriter()->timer().isActive());
        QTRY_VERIFY(!mapChanged());
        const QByteArray payload = mapPayload();
        QVERIFY(payload.endsWith(QByteArray("\0\0\0\x11", 4) + streamedText("{\"cfg\":1}")));
        QVERIFY(!payload.contains(streamedText("hunter2")));
        QVERIFY(!payload.contains(streamedText("bob")));
    }

    // A map of an older version is written again soon in the current one.
    void olderVersionRewritten() {
        readSettings();
        QVERIFY(openUserFolder());
        HandMap hand;
        hand.write(QByteArray(),
                   blockBytes([](QDataStream &s) { s << quint32(18) << QString("d"); }));
        setVersion(mapPath(), 20217);
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        QCOMPARE(oldMapVersion(), 20217);
        QVERIFY(mapChanged());
        QTRY_VERIFY(!mapChanged());
        QCOMPARE(readWithTool({"read", mapPath(), "", arraysOf(mapPath()).value(0).toHex(), "1"})
                     .value("version")
                     .toInt(),
                 appVersion());
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        QCOMPARE(oldMapVersion(), appVersion());
    }

    void requestsMergeIntoOneWrite() {
        readSettings();
        QCOMPARE(readMap(QByteArray()), ReadMapFailed);
        _local_inner::Manager *writer = mapWriter();
        QSignalSpy fired(&writer->timer(), &QTimer::timeout);
        _markMapChanged();
        _writeMap(WriteMapFast);
        _writeMap(WriteMapFast);
        _writeMap(WriteMapSoon);
        QVERIFY(writer->timer().isActive());
        QCOMPARE(writer->timer().interval(), 1);
        QTRY_VERIFY(!mapChanged());
        QCOMPARE(fired.count(), 1);
        QVERIFY(!writer->timer().isActive());
    }

    void resetMakesNewKeysAndDropsDrafts() {
        readSettings();
        QVERIFY(openUserFolder());
        HandMap hand;
        hand.write(QByteArray(), blockBytes([](QDataStream &s) {
                       s << quint32(1) << quint32(1) << quint64(5) << QString("peer@x");
                       s << quint32(18) << QString("disc");
                   }));
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        QByteArray saltBefore, saltAfter;
        mapPayload(&saltBefore);
        reset();
        const QByteArray payload = mapPayload(&saltAfter);
        QVERIFY(saltAfter != saltBefore);
        QCOMPARE(payload.toHex(),
                 blockBytes([](QDataStream &s) { s << quint32(18) << QString("disc"); }).toHex());
        QCOMPARE(discoverServerKey(), QString("disc"));
    }

    // The same for the user settings file, read with the map: the map stays, the user
    // settings are written again from the settings in effect.
    void craftedCountRewritesUserSettings() {
        readSettings();
        QVERIFY(openUserFolder());
        HandMap hand;
        hand.write(QByteArray(),
                   blockBytes([](QDataStream &s) { s << quint32(9) << quint64(77); }));
        zvqAuthKey local;
        QVERIFY(local.setKey(hand.localKeyBytes));
        const QByteArray settings = blockBytes([](QDataStream &s) {
            s << quint32(41) << qint32(300000) << quint32(36) << quint32(0x7FFFFFFF) << quint64(1)
              << quint16(2);
        });
        {
            FileWriteDescriptor w(quint64(77), FileOption_User | FileOption_Safe);
            EncryptedDescriptor d(uint32(settings.size()));
            d.stream.writeRawData(settings.constData(), settings.size());
            QVERIFY(w.writeEncrypted(d, local));
            w.finish();
        }
        cSetSongVolume(1.0);
        TestSupport::LogCapture log;
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        QVERIFY2(log.contains("settings block 36 claims 2147483647 entries"),
                 qPrintable(log.text()));
        QCOMPARE(cSongVolume(), 0.3);
        // Written again: the next read finds nothing wrong.
        TestSupport::LogCapture again;
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        QVERIFY2(!again.contains("App Error") && !again.contains("Bad data"),
                 qPrintable(again.text()));
        QCOMPARE(cSongVolume(), 0.3);
    }

    void userSettingsRoundTrip() {
        readSettings();
        QCOMPARE(readMap(QByteArray()), ReadMapFailed);
        cSetSongVolume(0.3);
        cSetAskDownloadPath(false);
        cSetDownloadPath("/tmp/dl");
        cSetScreenShotType(dbisstWholeDesktop);
        cSetRecentEmojisPreload({{42, 3}});
        cSetEmojiVariants({{1u, 2ull}});
        writeUserSettings();
        cSetSongVolume(1.0);
        cSetDownloadPath(QString());
        cSetScreenShotType(dbisstCaptureNow);
        cSetRecentEmojisPreload({});
        cSetEmojiVariants({});
        QTRY_VERIFY(!mapChanged());
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        QCOMPARE(cSongVolume(), 0.3);
        QCOMPARE(cDownloadPath(), QString("/tmp/dl"));
        QCOMPARE(cScreenShotType(), dbisstWholeDesktop);
        QCOMPARE(cRecentEmojisPreload(), (RecentEmojisPreload{{42, 3}}));
        QCOMPARE(cEmojiVariants().value(1u), 2ull);
    }

    // A device that fails part way through a write never costs the previous good copy.
    void failedWriteKeepsGoodCopy() {
        cSetLangFile(QString());
        readSettings();
        QCOMPARE(readMap(QByteArray()), ReadMapFailed);
        writeServerConfig(QString(300, 'a'));
        const QByteArray goodMap = readFileBytes(mapPath());
        const QByteArray goodSettings = readFileBytes(settingsPath());
        cSetLangFile(QString(400, 'l'));
        {
            FileSizeLimit limit(200);
            writeServerConfig(QString(400, 'b'));
            writeSettings();
        }
        QCOMPARE(readFileBytes(mapPath()), goodMap);
        QCOMPARE(readFileBytes(settingsPath()), goodSettings);
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
        QCOMPARE(serverConfig(), QString(300, 'a'));
        cSetLangFile("other");
        readSettings();
        QCOMPARE(cLangFile(), QString());
        QCOMPARE(oldSettingsVersion(), appVersion());
    }

    // Estimated sizes that add up beyond 32 bits stay at the end of the range (the map fuzz
    // target found the overflow).
    void mapImageSizesNeverOverflow() {
        const QByteArray bytes = blockBytes([](QDataStream &s) {
            s << quint32(3) << quint32(2);
            for (quint64 key : {1ull, 4ull})
                s << key << quint64(key + 1) << quint64(key + 2) << qint32(0x7fffffff);
            s << quint32(14) << quint32(2);
            for (quint64 key : {1ull, 2ull})
                s << key << QString("a%1").arg(key) << QString("b") << qint32(-0x7fffffff);
        });
        QDataStream in(bytes);
        in.setVersion(kLocalStreamVersion);
        MapRecords records;
        QVERIFY(readMapRecords(in, records));
        QCOMPARE(records.images.size(), 2);
        QCOMPARE(records.imagesSize, std::numeric_limits<int32>::max());
        QCOMPARE(records.cloudImagesSize, std::numeric_limits<int32>::min());
    }

    // The readers of decrypted settings blocks and map records take any bytes without
    // crashing or allocating for what the bytes cannot hold (the fuzz targets do the same
    // with coverage guidance where clang is installed). Last: it leaves settings made of
    // random bytes in effect.
    void seededReadersNeverCrash() {
        QRandomGenerator gen(49);
        const QByteArray settingsSeed = blockBytes([](QDataStream &s) {
            s << quint32(36) << RecentEmojisPreload{{1, 2}} << quint32(38)
              << RecentStickerPreload{{"a", 1}} << quint32(37) << EmojiColorVariants{{1u, 2ull}};
        });
        const QByteArray mapSeed = blockBytes([](QDataStream &s) {
            s << quint32(1) << quint32(1) << quint64(5) << QString("u2") << quint32(3) << quint32(1)
              << quint64(1) << quint64(2) << quint64(3) << qint32(4) << quint32(14) << quint32(1)
              << quint64(1) << QString("a") << QString("b") << qint32(4);
        });
        for (int i = 0; i < 3000; ++i) {
            for (const QByteArray &seed : {settingsSeed, mapSeed}) {
                QByteArray bytes = seed;
                const int edits = 1 + int(gen.bounded(4));
                for (int e = 0; e < edits; ++e) {
                    const int at = int(gen.bounded(quint32(bytes.size())));
                    bytes[at] = char(gen.bounded(2) ? 0xFF : gen.bounded(256));
                }
                QDataStream a(bytes);
                a.setVersion(kLocalStreamVersion);
                (void)readSettingBlocks(a, appVersion(), false);
                QDataStream b(bytes);
                b.setVersion(kLocalStreamVersion);
                MapRecords records;
                (void)readMapRecords(b, records);
            }
        }
        cSetRecentEmojisPreload({});
        cSetRecentStickersPreload({});
        cSetEmojiVariants({});
    }
};

QTEST_GUILESS_MAIN(TestLocalStorage)
#include "tst_localstorage.moc"
