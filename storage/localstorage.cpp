#include "storage/localstorage.h"

#include "core/emojilookup.h"
#include "core/imagereader.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/taskqueue.h"
#include "core/version.h"
#include "storage/cachedloadtask.h"
#include "storage/dbkeys.h"
#include "storage/localblocks.h"
#include "storage/localdb.h"
#include "storage/localfile.h"
#include "storage/localkey.h"
#include "storage/localmanager.h"
#include "storage/localpaths.h"
#include "storage/localwindow.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QPair>
#include <QVector>

#include <cmath>

namespace Local {
namespace {

constexpr int kStorageVersionWithFreshMap = 20218;
constexpr int kLocalLoaderStopMs = 5000;

const QString kSettingsName = QStringLiteral("settings");
const QString kMapName = QStringLiteral("map");
constexpr int kAppOptions = FileOption_Safe;
constexpr int kUserOptions = FileOption_User | FileOption_Safe;

typedef QMap<QString, bool> DraftsNotReadMap;

bool _started = false;
_local_inner::Manager *_manager = nullptr;
TaskQueue *_localLoader = nullptr;

QByteArray _settingsSalt;
zvqAuthKey _settingsKey;
int32 _oldSettingsVersion = 0;

QByteArray _passKeySalt, _passKeyEncrypted;
zvqAuthKey _passKey, _localKey;
bool _mapBlocked = false; // a passcode did not open the map and none was read since

DraftsMap _draftsMap, _draftsPositionsMap;
DraftsNotReadMap _draftsNotReadMap;
StorageMap _imagesMap;
int32 _storageImagesSize = 0;
CloudStorageMap _cloudImagesMap;
int32 _cloudImagesSize = 0;
uint64 _backgroundKey = 0, _userSettingsKey = 0, _recentHashtagsKey = 0, _stickersKey = 0,
       _recentStickersKeyOld = 0;
QString _serverConfig, _discoverServerKey;
QString _username, _password, _loginType;
bool _mapChanged = false;
int32 _oldMapVersion = 0;

bool _backgroundWasRead = false;
bool _recentHashtagsWereRead = false;
BackgroundApplier _backgroundApplier;

constexpr int kReplyToVersion = 7021;
constexpr int kPreviewCancelledVersion = 8001;
constexpr int32 kBuiltInBackground = 0;
constexpr int32 kDefaultBackground = 21;

// ---- Settings blocks ----

void writeSwitch(QDataStream &stream, quint32 id, bool on) { stream << id << qint32(on ? 1 : 0); }

void writeVotePos(QDataStream &stream, quint32 id, const TVoteWindowPos &pos) {
    stream << id << qint32(pos.x) << qint32(pos.y) << pos.init;
}

void writeFlexPos(QDataStream &stream, quint32 id, const TFlexWindowPos &pos) {
    stream << id << qint32(pos.x) << qint32(pos.y) << qint32(pos.w) << qint32(pos.h) << pos.init
           << pos.max;
}

} // namespace

bool _readSetting(quint32 blockId, QDataStream &stream, int version) {
    return readSettingBlock(blockId, stream, version, _backgroundKey != 0);
}

// ---- Start and stop ----

void start() {
    if (_started) return;
    _started = true;
    _manager = new _local_inner::Manager();
    _localLoader = new TaskQueue(nullptr, kLocalLoaderStopMs);
}

void stop() {
    if (!_manager) return;
    _writeMap(WriteMapNow);
    _manager->finish();
    _manager->deleteLater();
    _manager = nullptr;
    delete _localLoader;
    _localLoader = nullptr;
}

bool started() { return _manager != nullptr; }

TaskQueue *localLoader() { return _localLoader; }

_local_inner::Manager *mapWriter() { return _manager; }

// ---- Settings file ----

void readSettings() {
    start();
    if (!setBasePath(dataFolderPath())) {
        LOG_W(QString("App Error: could not create the application folder"));
        return;
    }
    FileReadDescriptor file;
    if (!readFile(file, kSettingsName, kAppOptions)) {
        writeSettings();
        return;
    }
    LOG_I(QString("App Info: reading settings.."));
    QByteArray salt, settingsData;
    file.stream >> salt >> settingsData;
    if (!_checkStreamStatus(file.stream)) {
        writeSettings();
        return;
    }
    if (salt.size() != kLocalSaltSize) {
        LOG_W(QString("App Error: bad salt in settings file, size: %1").arg(salt.size()));
        writeSettings();
        return;
    }
    zvqAuthKey key;
    EncryptedDescriptor settings;
    if (!createLocalKey(QByteArray(), salt, key) || !decryptLocal(settings, settingsData, key)) {
        LOG_W(QString(
            "App Error: could not decrypt settings from settings file, maybe bad passcode.."));
        writeSettings();
        return;
    }
    LOG_I(QString("App Info: reading encrypted settings.."));
    if (!readSettingBlocks(settings.stream, file.version, _backgroundKey != 0)) {
        writeSettings();
        return;
    }
    _settingsSalt = salt;
    if (!createLocalKey(QByteArray(), salt, _settingsKey)) _settingsSalt.clear();
    _oldSettingsVersion = file.version;
    if (cCurrentDevMode().isEmpty()) {
        cSetCurrentDevMode(cAppDevMode());
        writeSettings();
    }
}

void writeSettings() {
    const QString base = basePath();
    if (base.isEmpty()) {
        LOG_W(QString("App Error: _basePath is empty in writeSettings()"));
        return;
    }
    if (!QDir().mkpath(base)) return;
    if (_settingsSalt.size() != kLocalSaltSize || !_settingsKey.created()) {
        _settingsSalt.resize(kLocalSaltSize);
        memset_rand(_settingsSalt.data(), kLocalSaltSize);
        if (!createLocalKey(QByteArray(), _settingsSalt, _settingsKey)) {
            _settingsSalt.clear();
            return;
        }
    }
    if (cCurrentDevMode().isEmpty()) cSetCurrentDevMode(cAppDevMode());

    uint32 size = 16 * (sizeof(quint32) + sizeof(qint32)); // ids and switches
    size += 6 * sizeof(qint32) + 2 * (3 * sizeof(qint32)) + 3 * (6 * sizeof(qint32));
    size += _stringSize(cLangFile()) + _stringSize(cCurrentDevMode());

    EncryptedDescriptor data(size);
    QDataStream &s = data.stream;
    writeSwitch(s, dbiAutoStart, cAutoStart());
    writeSwitch(s, dbiSendToMenu, cSendToMenu());
    writeSwitch(s, dbiSeenTrayTooltip, cSeenTrayTooltip());
    writeSwitch(s, dbiAutoUpdate, cAutoUpdate());
    s << quint32(dbiLastUpdateCheck) << qint32(cLastUpdateCheck());
    s << quint32(dbiScale) << qint32(cConfigScale());
    s << quint32(dbiLang) << qint32(cLang());
    writeSwitch(s, dbiNewMsgRing, cNewMsgRing());
    s << quint32(dbiLangFile) << cLangFile();
    s << quint32(dbiCurrentDevMode) << cCurrentDevMode();
    const TWindowPos &pos = cWindowPos();
    s << quint32(dbiWindowPosition) << qint32(pos.x) << qint32(pos.y) << qint32(pos.w)
      << qint32(pos.h) << qint32(pos.screenCrc) << qint32(pos.maximized);
    writeVotePos(s, dbiVoteWindowPos, cVoteWindowPos());
    writeVotePos(s, dbiReviewWindowPos, cReviewWindowPos());
    writeFlexPos(s, dbiTopArticleWindowPos, cTopArticleWindowPos());
    writeFlexPos(s, dbiWebbroswerWindowPos, cWebbroswerWindowPos());
    writeFlexPos(s, dbiWorkspaceWindowPos, cWorkspaceWindowPos());

    FileWriteDescriptor file(kSettingsName, kAppOptions);
    if (file.writeData(_settingsSalt) && file.writeEncrypted(data, _settingsKey)) file.finish();
}

int32 oldSettingsVersion() { return _oldSettingsVersion; }

// ---- Account map ----

namespace {

void readUserSettings();
void writeUserSettingsNow();
void keepBackgroundForAccount();

ReadMapResult _readMap(const QByteArray &passcode) {
    const uint64 started = getms();
    FileReadDescriptor mapData;
    if (!readFile(mapData, kMapName, kUserOptions)) return ReadMapFailed;
    LOG_I(QString("App Info: reading map.."));

    QByteArray salt, keyEncrypted, mapEncrypted;
    mapData.stream >> salt >> keyEncrypted >> mapEncrypted;
    if (!_checkStreamStatus(mapData.stream)) return ReadMapFailed;
    if (salt.size() != kLocalSaltSize) {
        LOG_W(QString("App Error: bad salt in map file, size: %1").arg(salt.size()));
        return ReadMapFailed;
    }
    zvqAuthKey passKey;
    EncryptedDescriptor keyData;
    if (!createLocalKey(passcode, salt, passKey) || !decryptLocal(keyData, keyEncrypted, passKey)) {
        LOG_I(QString(
            "App Info: could not decrypt pass-protected key from map file, maybe bad password.."));
        return ReadMapPasscodeNeeded;
    }
    QByteArray key(kLocalKeySize, Qt::Uninitialized);
    const int read = keyData.stream.readRawData(key.data(), kLocalKeySize);
    if (read != kLocalKeySize || !keyData.stream.atEnd()) {
        LOG_W(QString("App Error: could not read pass-protected key from map file"));
        return ReadMapFailed;
    }
    if (!_localKey.setKey(key) || !createLocalKey(passcode, salt, _passKey)) return ReadMapFailed;
    _mapBlocked = false;
    _passKeyEncrypted = keyEncrypted;
    _passKeySalt = salt;

    EncryptedDescriptor map;
    if (!decryptLocal(map, mapEncrypted, _localKey)) {
        LOG_W(QString("App Error: could not decrypt map."));
        return ReadMapFailed;
    }
    LOG_I(QString("App Info: reading encrypted map.."));

    _draftsNotReadMap.clear();
    MapRecords records;
    const bool readable = readMapRecords(map.stream, records);
    // The stored login and the server values are taken as soon as they were read, also from
    // a map that then fails.
    const bool hadStoredLogin = records.storedLogin;
    if (hadStoredLogin) {
        _username = records.username;
        _password = records.password;
        _loginType = records.loginType;
    }
    if (records.hasServerConfig) _serverConfig = records.serverConfig;
    if (records.hasDiscoverServerKey) _discoverServerKey = records.discoverServerKey;
    if (!readable) return ReadMapFailed;

    _draftsMap = records.drafts;
    _draftsPositionsMap = records.draftPositions;
    for (const QString &peer : qAsConst(records.unreadDrafts)) _draftsNotReadMap.insert(peer, true);
    _imagesMap = records.images;
    _storageImagesSize = records.imagesSize;
    _cloudImagesMap = records.cloudImages;
    _cloudImagesSize = records.cloudImagesSize;
    _backgroundKey = records.backgroundKey;
    _userSettingsKey = records.userSettingsKey;
    _recentHashtagsKey = records.recentHashtagsKey;
    _stickersKey = records.stickersKey;
    _recentStickersKeyOld = records.recentStickersKeyOld;

    _oldMapVersion = mapData.version;
    // A stored login is kept in memory for the takeover only: the map is written again
    // without it.
    if (_oldMapVersion < kStorageVersionWithFreshMap || hadStoredLogin) {
        _markMapChanged();
        _writeMap(WriteMapSoon);
    } else {
        _mapChanged = false;
    }
    readUserSettings();
    LOG_I(QString("Map read time: %1").arg(getms() - started));
    if (_oldSettingsVersion < kStorageVersionWithFreshMap) writeSettings();
    return ReadMapDone;
}

uint32 draftsRecordSize(const DraftsMap &map) {
    uint32 size = sizeof(quint32) + sizeof(quint32);
    for (auto i = map.cbegin(); i != map.cend(); ++i)
        size += sizeof(quint64) + _stringSize(i.key());
    return size;
}

void writeDraftsRecord(QDataStream &s, quint32 id, const DraftsMap &map) {
    if (map.isEmpty()) return;
    s << id << quint32(map.size());
    for (auto i = map.cbegin(); i != map.cend(); ++i) s << quint64(i.value()) << i.key();
}

void writeKeyRecord(QDataStream &s, quint32 id, uint64 key) {
    if (key) s << id << quint64(key);
}

// Makes a new local key, a new pass key from an empty passcode and the key block.
bool createMapKeys() {
    QByteArray random(kLocalKeySize, Qt::Uninitialized), salt(kLocalSaltSize, Qt::Uninitialized);
    memset_rand(random.data(), kLocalKeySize);
    memset_rand(salt.data(), kLocalSaltSize);
    if (!createLocalKey(random, salt, _localKey)) return false;
    _passKeySalt.resize(kLocalSaltSize);
    memset_rand(_passKeySalt.data(), kLocalSaltSize);
    if (!createLocalKey(QByteArray(), _passKeySalt, _passKey)) {
        _passKeySalt.clear();
        return false;
    }
    EncryptedDescriptor keyData(kLocalKeySize);
    if (!_localKey.write(keyData.stream)) {
        _passKeySalt.clear();
        return false;
    }
    _passKeyEncrypted = FileWriteDescriptor::prepareEncrypted(keyData, _passKey);
    if (_passKeyEncrypted.isEmpty()) {
        _passKeySalt.clear();
        return false;
    }
    return true;
}

void writeMapNow() {
    if (_manager) _manager->writingMap();
    if (!_mapChanged) return;
    if (_mapBlocked) {
        LOG_W(QString("App Error: the map is locked by a passcode, not written"));
        return;
    }
    const QString userBase = userBasePath();
    if (userBase.isEmpty()) {
        LOG_E(QString("App Error: _userBasePath is empty in writeMap()"));
        return;
    }
    if (!QDir().mkpath(userBase)) return;
    if (_passKeySalt.isEmpty() || _passKeyEncrypted.isEmpty()) {
        if (!createMapKeys()) return;
    }

    uint32 size = 0;
    if (!_draftsMap.isEmpty()) size += draftsRecordSize(_draftsMap);
    if (!_draftsPositionsMap.isEmpty()) size += draftsRecordSize(_draftsPositionsMap);
    if (!_imagesMap.isEmpty())
        size += 2 * sizeof(quint32) + _imagesMap.size() * (3 * sizeof(quint64) + sizeof(qint32));
    size += 5 * (sizeof(quint32) + sizeof(quint64));
    if (!_cloudImagesMap.isEmpty()) {
        size += 2 * sizeof(quint32);
        for (auto i = _cloudImagesMap.cbegin(); i != _cloudImagesMap.cend(); ++i)
            size += sizeof(quint64) + _stringSize(i.key().first) + _stringSize(i.key().second) +
                    sizeof(qint32);
    }
    if (!_serverConfig.isEmpty()) size += sizeof(quint32) + _stringSize(_serverConfig);
    if (!_discoverServerKey.isEmpty()) size += sizeof(quint32) + _stringSize(_discoverServerKey);

    EncryptedDescriptor mapData(size);
    QDataStream &s = mapData.stream;
    writeDraftsRecord(s, lskDraft, _draftsMap);
    writeDraftsRecord(s, lskDraftPosition, _draftsPositionsMap);
    if (!_imagesMap.isEmpty()) {
        s << quint32(lskImages) << quint32(_imagesMap.size());
        for (auto i = _imagesMap.cbegin(); i != _imagesMap.cend(); ++i)
            s << quint64(i.value().first) << quint64(i.key().first) << quint64(i.key().second)
              << qint32(i.value().second);
    }
    writeKeyRecord(s, lskStickersOld, _recentStickersKeyOld);
    writeKeyRecord(s, lskStickers, _stickersKey);
    writeKeyRecord(s, lskBackground, _backgroundKey);
    writeKeyRecord(s, lskUserSettings, _userSettingsKey);
    writeKeyRecord(s, lskRecentHashtags, _recentHashtagsKey);
    if (!_cloudImagesMap.isEmpty()) {
        s << quint32(lskCloudImages) << quint32(_cloudImagesMap.size());
        for (auto i = _cloudImagesMap.cbegin(); i != _cloudImagesMap.cend(); ++i)
            s << quint64(i.value().first) << i.key().first << i.key().second
              << qint32(i.value().second);
    }
    if (!_serverConfig.isEmpty()) s << quint32(lskServerConfig) << _serverConfig;
    if (!_discoverServerKey.isEmpty()) s << quint32(lskDiscoverServerKey) << _discoverServerKey;

    FileWriteDescriptor file(kMapName, kUserOptions);
    if (file.writeData(_passKeySalt) && file.writeData(_passKeyEncrypted) &&
        file.writeEncrypted(mapData, _localKey)) {
        file.finish();
        _mapChanged = false;
    }
}

// ---- User settings ----

void readUserSettings() {
    FileReadDescriptor file;
    if (!_userSettingsKey || !readEncryptedFile(file, _userSettingsKey, kUserOptions, _localKey)) {
        writeUserSettingsNow();
        return;
    }
    LOG_I(QString("App Info: reading encrypted user settings.."));
    if (!readSettingBlocks(file.stream, file.version, _backgroundKey != 0)) writeUserSettingsNow();
}

void writeUserSettingsNow() {
    if (!userFilesWritable()) return;
    if (!_userSettingsKey) {
        _userSettingsKey = genKey(kUserOptions);
        if (!_userSettingsKey) return;
        _markMapChanged();
        _writeMap(WriteMapFast);
    }

    RecentEmojisPreload emojis = cRecentEmojisPreload();
    if (emojis.isEmpty()) {
        if (const EmojiLookup *lookup = emojiLookup()) {
            const RecentEmojiPack &recent = cGetRecentEmojis();
            emojis.reserve(recent.size());
            for (const auto &e : recent)
                emojis.push_back(qMakePair(lookup->emojiKey(e.first), e.second));
        }
    }
    // The recent stickers of this run are documents of the media layer; only their preload
    // form is stored here.
    const RecentStickerPreload stickers = cRecentStickersPreload();
    const QString downloadPath = cAskDownloadPath() ? QString() : cDownloadPath();

    uint32 size = 16 * (sizeof(quint32) + sizeof(qint32));
    size += _stringSize(downloadPath) + _stringSize(cDialogLastPath());
    size += 3 * (sizeof(quint32) + sizeof(quint32));
    size += emojis.size() * (sizeof(quint64) + sizeof(ushort));
    size += cEmojiVariants().size() * (sizeof(quint32) + sizeof(quint64));
    for (const auto &st : stickers) size += _stringSize(st.first) + sizeof(ushort);

    EncryptedDescriptor data(size);
    QDataStream &s = data.stream;
    writeSwitch(s, dbiTileBackground, cTileBackground());
    s << quint32(dbiAutoLock) << qint32(cAutoLock());
    writeSwitch(s, dbiReplaceEmojis, cReplaceEmojis());
    s << quint32(dbiDefaultAttach) << qint32(cDefaultAttach());
    writeSwitch(s, dbiSoundNotify, cSoundNotify());
    writeSwitch(s, dbiDesktopNotify, cDesktopNotify());
    s << quint32(dbiNotifyView) << qint32(cNotifyView());
    writeSwitch(s, dbiWindowsNotifications, cWindowsNotifications());
    writeSwitch(s, dbiAskDownloadPath, cAskDownloadPath());
    writeSwitch(s, dbiCompressPastedImage, cCompressPastedImage());
    s << quint32(dbiSongVolume) << qint32(std::lround(cSongVolume() * 1e6));
    writeSwitch(s, dbiSecurityMode, cSecurityMode());
    s << quint32(dbiScreenShotType) << qint32(cScreenShotType());
    s << quint32(dbiDownloadPath) << downloadPath;
    s << quint32(dbiDialogLastPath) << cDialogLastPath();
    s << quint32(dbiRecentEmojis) << emojis;
    s << quint32(dbiEmojiVariants) << cEmojiVariants();
    s << quint32(dbiRecentStickers) << stickers;

    FileWriteDescriptor file(_userSettingsKey, kUserOptions);
    if (file.writeEncrypted(data, _localKey)) file.finish();
}

} // namespace

ReadMapResult readMap(const QByteArray &passcode) {
    if (!openUserFolder()) {
        LOG_W(QString("App Error: could not open the user folder"));
        return ReadMapFailed;
    }
    const ReadMapResult result = _readMap(passcode);
    if (result == ReadMapPasscodeNeeded && !_localKey.created()) _mapBlocked = true;
    if (result == ReadMapFailed) {
        _markMapChanged();
        _writeMap(WriteMapNow);
    }
    return result;
}

bool setPasscode(const QByteArray &passcode) {
    if (_mapBlocked || !_localKey.created() || _passKeySalt.isEmpty()) {
        LOG_W(QString("App Error: no map is open to set a passcode on"));
        return false;
    }
    QByteArray salt(kLocalSaltSize, Qt::Uninitialized);
    memset_rand(salt.data(), kLocalSaltSize);
    zvqAuthKey passKey;
    EncryptedDescriptor keyData(kLocalKeySize);
    if (!createLocalKey(passcode, salt, passKey) || !_localKey.write(keyData.stream)) return false;
    const QByteArray keyEncrypted = FileWriteDescriptor::prepareEncrypted(keyData, passKey);
    if (keyEncrypted.isEmpty() || !createLocalKey(passcode, salt, _passKey)) return false;
    _passKeySalt = salt;
    _passKeyEncrypted = keyEncrypted;
    _markMapChanged();
    _writeMap(WriteMapNow);
    cSetHasPasscode(!passcode.isEmpty());
    if (_mapChanged) {
        LOG_W(QString("App Error: the map with the new passcode was not written"));
        return false;
    }
    return true;
}

bool checkPasscode(const QByteArray &passcode) {
    if (_mapBlocked || _passKeySalt.isEmpty() || _passKeyEncrypted.isEmpty()) return false;
    zvqAuthKey passKey;
    EncryptedDescriptor keyData;
    return createLocalKey(passcode, _passKeySalt, passKey) &&
           decryptLocal(keyData, _passKeyEncrypted, passKey);
}

void _writeMap(WriteMapWhen when) {
    if (when == WriteMapNow) {
        writeMapNow();
    } else if (_manager) {
        _manager->writeMap(when == WriteMapFast);
    }
}

void _markMapChanged() { _mapChanged = true; }

bool mapChanged() { return _mapChanged; }

bool userFilesWritable() { return !_mapBlocked && _localKey.created(); }

const zvqAuthKey &localKey() { return _localKey; }

int32 oldMapVersion() { return _oldMapVersion; }

void writeUserSettings() { writeUserSettingsNow(); }

void reset() {
    if (_localLoader) _localLoader->stop();
    _passKeySalt.clear();
    _passKeyEncrypted.clear();
    _draftsMap.clear();
    _draftsPositionsMap.clear();
    _draftsNotReadMap.clear();
    _imagesMap.clear();
    _storageImagesSize = 0;
    // The next local key cannot read what the current one wrote: those files go now rather
    // than stay listed and unreadable. The background stays the account's.
    keepBackgroundForAccount();
    if (_backgroundKey) clearKey(_backgroundKey, kUserOptions);
    _backgroundKey = 0;
    for (const FileDesc &desc : qAsConst(_cloudImagesMap)) clearKey(desc.first, kUserOptions);
    _cloudImagesMap.clear();
    _cloudImagesSize = 0;
    _recentHashtagsKey = _userSettingsKey = _stickersKey = _recentStickersKeyOld = 0;
    // The next account's background and hashtags are its own: read them again, and never
    // write this account's lists into its files.
    _backgroundWasRead = _recentHashtagsWereRead = false;
    cSetRecentWriteHashtags(RecentHashtagPack());
    cSetRecentSearchHashtags(RecentHashtagPack());
    _username.clear();
    _password.clear();
    _loginType.clear();
    _markMapChanged();
    _writeMap(WriteMapNow);
}

QString serverConfig() { return _serverConfig; }

QString discoverServerKey() { return _discoverServerKey; }

void writeServerConfig(const QString &config) {
    if (config == _serverConfig) return;
    _serverConfig = config;
    _markMapChanged();
    _writeMap(WriteMapNow);
}

void writeDiscoverServerKey(const QString &key, bool markChanged) {
    if (key == _discoverServerKey) return;
    _discoverServerKey = key;
    if (markChanged) _markMapChanged();
    _writeMap(WriteMapNow);
}

// ---- Side files ----

namespace {

// Whether a keyed user file may be written now.
bool sideFilesWritable() { return working(kUserOptions) && userFilesWritable(); }

// Deletes a keyed file and forgets its key; marks the map changed when asked.
void dropKey(uint64 &key, bool markChanged) {
    if (key) clearKey(key, kUserOptions);
    key = 0;
    if (markChanged) _markMapChanged();
}

// The key of a chat's file, made (and the map asked to be written fast) when missing.
uint64 keyFor(DraftsMap &map, const QString &peer) {
    auto i = map.find(peer);
    if (i != map.end()) return i.value();
    const uint64 key = genKey(kUserOptions);
    if (!key) return 0;
    map.insert(peer, key);
    _markMapChanged();
    _writeMap(WriteMapFast);
    return key;
}

// A single file's key, made when missing.
bool ensureKey(uint64 &key) {
    if (key) return true;
    key = genKey(kUserOptions);
    if (!key) return false;
    _markMapChanged();
    _writeMap(WriteMapFast);
    return true;
}

void removeChatFile(DraftsMap &map, const QString &peer) {
    auto i = map.find(peer);
    if (i == map.end()) return;
    clearKey(i.value(), kUserOptions);
    map.erase(i);
    _markMapChanged();
    _writeMap(WriteMapSoon);
}

// Reads a chat's file; an unreadable one is deleted and its key forgotten (the map is
// written without it with its next change).
bool readChatFile(DraftsMap &map, const QString &peer, FileReadDescriptor &file) {
    auto i = map.find(peer);
    if (i == map.end()) return false;
    if (!readEncryptedFile(file, i.value(), kUserOptions, _localKey)) {
        clearKey(i.value(), kUserOptions);
        map.erase(i);
        return false;
    }
    return true;
}

} // namespace

void writeDraft(const QString &peer, const MessageDraft &draft) {
    if (!sideFilesWritable()) return;
    _draftsNotReadMap.remove(peer);
    if (draft.replyTo.isEmpty() && draft.text.isEmpty()) {
        removeChatFile(_draftsMap, peer);
        return;
    }
    const uint64 key = keyFor(_draftsMap, peer);
    if (!key) return;
    EncryptedDescriptor data(_stringSize(peer) + _stringSize(draft.text) +
                             _stringSize(draft.replyTo) + sizeof(qint32));
    data.stream << peer << draft.text << draft.replyTo << qint32(draft.previewCancelled ? 1 : 0);
    FileWriteDescriptor file(key, kUserOptions);
    if (file.writeEncrypted(data, _localKey)) file.finish();
}

MessageDraft readDraft(const QString &peer) {
    if (!_draftsNotReadMap.remove(peer)) return MessageDraft();
    FileReadDescriptor file;
    if (!readChatFile(_draftsMap, peer, file)) return MessageDraft();
    QString storedPeer, text, replyTo;
    qint32 previewCancelled = 0;
    file.stream >> storedPeer >> text;
    if (file.version >= kReplyToVersion) file.stream >> replyTo;
    if (file.version >= kPreviewCancelledVersion) file.stream >> previewCancelled;
    if (!_checkStreamStatus(file.stream) || storedPeer != peer) return MessageDraft();
    return MessageDraft(replyTo, text, previewCancelled == 1);
}

void writeDraftPositions(const QString &peer, const MessageCursor &cursor) {
    if (!sideFilesWritable()) return;
    if (cursor.isDefault()) {
        removeChatFile(_draftsPositionsMap, peer);
        return;
    }
    const uint64 key = keyFor(_draftsPositionsMap, peer);
    if (!key) return;
    EncryptedDescriptor data(_stringSize(peer) + 3 * sizeof(qint32));
    data.stream << peer << qint32(cursor.position) << qint32(cursor.anchor)
                << qint32(cursor.scroll);
    FileWriteDescriptor file(key, kUserOptions);
    if (file.writeEncrypted(data, _localKey)) file.finish();
}

MessageCursor readDraftPositions(const QString &peer) {
    FileReadDescriptor file;
    if (!readChatFile(_draftsPositionsMap, peer, file)) return MessageCursor();
    QString storedPeer;
    qint32 position = 0, anchor = 0, scroll = 0;
    file.stream >> storedPeer >> position >> anchor >> scroll;
    if (!_checkStreamStatus(file.stream) || storedPeer != peer) return MessageCursor();
    return MessageCursor(position, anchor, scroll);
}

bool hasDraftPositions(const QString &peer) { return _draftsPositionsMap.contains(peer); }

void setBackgroundApplier(BackgroundApplier applier) { _backgroundApplier = std::move(applier); }

bool backgroundApplierInstalled() { return bool(_backgroundApplier); }

void writeBackground(int32 id, const QImage &image) {
    if (!sideFilesWritable()) return;
    QByteArray bmp;
    if (!image.isNull()) {
        QBuffer buffer(&bmp);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP")) return;
    }
    if (!ensureKey(_backgroundKey)) return;
    EncryptedDescriptor data(sizeof(qint32) + sizeof(quint32) + uint32(bmp.size()));
    data.stream << qint32(id);
    if (!bmp.isEmpty()) data.stream << bmp;
    FileWriteDescriptor file(_backgroundKey, kUserOptions);
    if (file.writeEncrypted(data, _localKey)) file.finish();
}

namespace {

// A stored background (its id, then for a picture of its own the picture's bytes) applied
// through the applier; a file of a version before tiling was stored names the built-in
// picture as 0 when it meant the default. False when nothing could be applied.
bool applyStoredBackground(QDataStream &stream, int32 version, bool noWrite) {
    qint32 id = 0;
    stream >> id;
    if (!_checkStreamStatus(stream)) return false;
    if (id != kBuiltInBackground && id != kDefaultBackground) {
        QByteArray bytes;
        stream >> bytes;
        if (!_checkStreamStatus(stream)) return false;
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // The stored file is outside input too: its picture is held to the decoder's bound.
        const QImage image = App::readBoundedImage(reader);
        if (image.isNull()) return false;
        if (_backgroundApplier) _backgroundApplier(id, image, noWrite);
        return true;
    }
    if (version < kTileBackgroundVersion) {
        if (id == kBuiltInBackground) cSetTileBackground(false);
        id = kDefaultBackground;
    }
    if (_backgroundApplier) _backgroundApplier(id, QImage(), noWrite);
    return true;
}

// The chat background is the person's own choice, and Log Out empties the user folder (the
// next one to sign in there may be someone else): it is kept in the account's database,
// from which that account's next sign-in takes it back. The record is the background file's
// payload, as this version writes it.
void keepBackgroundForAccount() {
    FileReadDescriptor file;
    if (!_backgroundKey || !DB::isOpen() ||
        !readEncryptedFile(file, _backgroundKey, kUserOptions, _localKey)) {
        return;
    }
    qint32 id = 0;
    QByteArray bytes;
    file.stream >> id;
    const bool own = id != kBuiltInBackground && id != kDefaultBackground;
    if (own) file.stream >> bytes;
    if (!_checkStreamStatus(file.stream)) return;
    if (!own && file.version < kTileBackgroundVersion) id = kDefaultBackground;
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setVersion(kLocalStreamVersion);
    out << id;
    if (own) out << bytes;
    if (!DB::setValueForKey(QLatin1String(DB::Key::ChatBackgroundKey), record))
        LOG_W(QString("App Error: the chat background was not kept for the account"));
}

// The background the account's database kept at its last Log Out, applied and stored in the
// user folder again (a later start may apply the stored one before any database is open).
bool readAccountBackground() {
    if (!DB::isOpen()) return false;
    QByteArray record = DB::valueForKey(QLatin1String(DB::Key::ChatBackgroundKey)).toByteArray();
    if (record.isEmpty()) return false;
    QDataStream stream(&record, QIODevice::ReadOnly);
    stream.setVersion(kLocalStreamVersion);
    return applyStoredBackground(stream, appVersion(), false);
}

} // namespace

bool readBackground() {
    if (_backgroundWasRead) return false;
    _backgroundWasRead = true;
    FileReadDescriptor file;
    if (!_backgroundKey || !readEncryptedFile(file, _backgroundKey, kUserOptions, _localKey)) {
        dropKey(_backgroundKey, false);
        _writeMap(WriteMapSoon);
        return readAccountBackground();
    }
    return applyStoredBackground(file.stream, file.version, true);
}

void writeRecentHashtags() {
    if (!sideFilesWritable()) return;
    if (cRecentWriteHashtags().isEmpty() && cRecentSearchHashtags().isEmpty()) readRecentHashtags();
    const RecentHashtagPack &written = cRecentWriteHashtags();
    const RecentHashtagPack &searched = cRecentSearchHashtags();
    if (written.isEmpty() && searched.isEmpty()) {
        if (_recentHashtagsKey) dropKey(_recentHashtagsKey, true);
        _writeMap(WriteMapSoon);
        return;
    }
    if (!ensureKey(_recentHashtagsKey)) return;
    quint32 writtenCount = 0, searchedCount = 0;
    uint32 size = 2 * sizeof(quint32);
    for (const auto &h : written) {
        if (h.first.isEmpty()) continue;
        ++writtenCount;
        size += _stringSize(h.first) + sizeof(quint16);
    }
    for (const auto &h : searched) {
        if (h.first.isEmpty()) continue;
        ++searchedCount;
        size += _stringSize(h.first) + sizeof(quint16);
    }
    EncryptedDescriptor data(size);
    data.stream << writtenCount << searchedCount;
    for (const auto &h : written)
        if (!h.first.isEmpty()) data.stream << h.first << quint16(h.second);
    for (const auto &h : searched)
        if (!h.first.isEmpty()) data.stream << h.first << quint16(h.second);
    FileWriteDescriptor file(_recentHashtagsKey, kUserOptions);
    if (file.writeEncrypted(data, _localKey)) file.finish();
}

void readRecentHashtags() {
    if (_recentHashtagsWereRead) return;
    _recentHashtagsWereRead = true;
    if (!_recentHashtagsKey) return;
    FileReadDescriptor file;
    if (!readEncryptedFile(file, _recentHashtagsKey, kUserOptions, _localKey)) {
        dropKey(_recentHashtagsKey, false);
        _writeMap(WriteMapSoon);
        return;
    }
    quint32 writtenCount = 0, searchedCount = 0;
    file.stream >> writtenCount >> searchedCount;
    if (!_checkStreamStatus(file.stream)) return;
    auto readList = [&file](quint32 count, RecentHashtagPack &into) {
        for (quint32 i = 0; i < count; ++i) {
            QString tag;
            quint16 uses = 0;
            file.stream >> tag >> uses;
            if (file.stream.status() != QDataStream::Ok) break;
            into.push_back(qMakePair(tag.trimmed(), ushort(uses)));
        }
    };
    RecentHashtagPack written, searched;
    readList(writtenCount, written);
    readList(searchedCount, searched);
    if (!_checkStreamStatus(file.stream)) return;
    cSetRecentWriteHashtags(written);
    cSetRecentSearchHashtags(searched);
}

// ---- File locations ----

namespace {

constexpr QDataStream::Version kLocationStreamVersion = QDataStream::Qt_5_6; // version 16

bool isOfficeSuffix(const QString &suffix) {
    static const QStringList office = {"doc", "docx", "xls", "xlsx", "ppt", "pptx"};
    return office.contains(suffix);
}

} // namespace

void writeFileLocation(const QString &id, const FileLocation &location) {
    if (location.fname.isEmpty()) return;
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(kLocationStreamVersion);
    s << quint64(location.type) << location.fname << location.modified << qint32(location.size);
    if (!DB::setValueForKey(QLatin1String(DB::Key::LocalFileKeyPrefix) + id, bytes))
        LOG_W(QString("App Error: could not store a file location"));
}

FileLocation readFileLocation(const QString &id, bool check) {
    const QString key = QLatin1String(DB::Key::LocalFileKeyPrefix) + id;
    const QByteArray bytes = DB::valueForKey(key).toByteArray();
    if (bytes.isEmpty()) return FileLocation();
    QDataStream s(bytes);
    s.setVersion(kLocationStreamVersion);
    quint64 type = 0;
    FileLocation result;
    s >> type >> result.fname >> result.modified >> result.size;
    if (s.status() != QDataStream::Ok) return FileLocation();
    result.type = StorageFileType(type & 0xFFFFFFFFULL);
    if (!check) return result;

    const int dot = result.fname.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? result.fname : result.fname.mid(dot + 1);
    const QFileInfo info(result.fname);
    const bool fresh = isOfficeSuffix(suffix) ? info.exists() : result.check();
    if (!fresh) {
        if (!DB::removeKey(key)) LOG_W(QString("App Error: could not remove a file location"));
        return FileLocation();
    }
    return result;
}

// ---- Cached cloud images ----

int32 _cloudImageSize(const CloudImageKey &key, int32 bytes) {
    int32 result = bytes + key.first.size() + key.second.size() + 12;
    if (result & 0x0F) result += 0x10 - (result & 0x0F);
    return result + 44;
}

void writeCloudImage(const CloudImageKey &key, const StorageImageSaved &image, bool overwrite) {
    if (!sideFilesWritable()) return;
    const int32 size = _cloudImageSize(key, image.data.size());
    auto i = _cloudImagesMap.find(key);
    if (i == _cloudImagesMap.end()) {
        const uint64 fileKey = genKey(kUserOptions);
        if (!fileKey) return;
        i = _cloudImagesMap.insert(key, FileDesc(fileKey, size));
        _cloudImagesSize += size;
        _markMapChanged();
        _writeMap(WriteMapSoon);
    } else if (!overwrite) {
        return;
    }
    LOG_I(QString("write cloud image %1, %2 type %3 length %4")
              .arg(key.first, key.second)
              .arg(image.type)
              .arg(image.data.size()));
    EncryptedDescriptor data(uint32(image.data.size() + key.first.size() + key.second.size() + 8));
    data.stream << key.first << key.second << quint32(image.type) << image.data;
    FileWriteDescriptor file(i.value().first, kUserOptions);
    if (file.writeEncrypted(data, _localKey)) file.finish();
    if (i.value().second != size) {
        _cloudImagesSize += size - i.value().second;
        i.value().second = size;
    }
}

TaskId startCloudImageLoad(const CloudImageKey &key, CachedImageReceiver *receiver) {
    const auto i = _cloudImagesMap.constFind(key);
    if (i == _cloudImagesMap.cend() || !receiver || !_localLoader) return nullptr;
    return _localLoader->addTask(new CloudImageLoadTask(i.value().first, key, receiver));
}

void cancelTask(TaskId id) {
    if (_localLoader) _localLoader->cancelTask(id);
}

void _forgetCloudImage(const CloudImageKey &key, uint64 fileKey) {
    const auto i = _cloudImagesMap.find(key);
    if (i == _cloudImagesMap.end() || i.value().first != fileKey) return;
    clearKey(fileKey, kUserOptions);
    _cloudImagesSize -= i.value().second;
    _cloudImagesMap.erase(i);
}

StorageImagesMap _takeStorageImages() {
    StorageImagesMap result = _imagesMap;
    if (!_imagesMap.isEmpty()) {
        _imagesMap.clear();
        _markMapChanged();
    }
    _storageImagesSize = 0;
    return result;
}

void _forgetUserFolderEntries() {
    _takeStorageImages();
    _draftsNotReadMap.clear();
    for (DraftsMap *map : {&_draftsMap, &_draftsPositionsMap}) {
        if (map->isEmpty()) continue;
        map->clear();
        _markMapChanged();
    }
    for (uint64 *key : {&_recentStickersKeyOld, &_stickersKey, &_recentHashtagsKey}) {
        if (!*key) continue;
        *key = 0;
        _markMapChanged();
    }
}

int hasCloudImages() { return _cloudImagesMap.size(); }
int hasStorageImages() { return _imagesMap.size(); }
int32 cloudImagesSize() { return _cloudImagesSize; }
int32 storageImagesSize() { return _storageImagesSize; }

QString d_username() { return _username; }
QString d_password() { return _password; }
QString d_loginType() { return _loginType; }

} // namespace Local
