#include "storage/localblocks.h"

#include "core/logs.h"
#include "core/settings.h"
#include "storage/localfile.h"
#include "storage/localkey.h"
#include "storage/localwindow.h"

#include <QIODevice>
#include <QVector>

#include <limits>

namespace Local {
namespace {

bool readSwitch(QDataStream &stream, bool &on) {
    qint32 v = 0;
    stream >> v;
    if (!_checkStreamStatus(stream)) return false;
    on = (v == 1);
    return true;
}

// Reads a one-switch block and applies it.
template <typename Setter>
bool readSwitchBlock(QDataStream &stream, Setter set) {
    bool on = false;
    if (!readSwitch(stream, on)) return false;
    set(on);
    return true;
}

// An int32 of which only the listed values are taken; any other becomes 0.
template <typename Enum>
Enum clampToKnown(qint32 v, std::initializer_list<qint32> known) {
    for (qint32 k : known)
        if (v == k) return Enum(v);
    return Enum(0);
}

bool readVotePos(QDataStream &stream, TVoteWindowPos &pos) {
    qint32 x = 0, y = 0;
    bool init = false;
    stream >> x >> y >> init;
    if (!_checkStreamStatus(stream)) return false;
    pos.x = x;
    pos.y = y;
    pos.init = init;
    return true;
}

bool readFlexPos(QDataStream &stream, TFlexWindowPos &pos) {
    qint32 x = 0, y = 0, w = 0, h = 0;
    bool init = false, max = false;
    stream >> x >> y >> w >> h >> init >> max;
    if (!_checkStreamStatus(stream)) return false;
    pos.x = x;
    pos.y = y;
    pos.w = w;
    pos.h = h;
    pos.init = init;
    pos.max = max;
    return true;
}

// An older 32-bit recent emoji code, widened; a single regional-indicator letter of one of
// the ten flags that list knew becomes that flag.
uint64 widenOldEmoji(uint32 code) {
    static const QMap<char, char> flags = {{'C', 'N'}, {'D', 'E'}, {'E', 'S'}, {'F', 'R'},
                                           {'G', 'B'}, {'I', 'T'}, {'J', 'P'}, {'K', 'R'},
                                           {'R', 'U'}, {'U', 'S'}};
    const uint32 regionalA = 0xD83CDDE6U;
    if (code >= regionalA && code < regionalA + 26) {
        const char letter = char('A' + (code - regionalA));
        const auto second = flags.constFind(letter);
        if (second != flags.cend())
            return (uint64(code) << 32) | uint64(regionalA + uint32(*second - 'A'));
    }
    return uint64(code);
}

// Whether `count` entries can be in what remains of the stream, each taking at least
// `minBytes`. The toolkit's readers of vectors and lists reserve the count they read before
// reading a single entry, so a crafted count would allocate without bound (and end the
// program at every start); a count beyond the bytes there marks the stream corrupt instead,
// with one line naming what claimed it.
bool blockCountFits(QDataStream &stream, quint32 count, qint64 minBytes, const QString &what) {
    const QIODevice *device = stream.device();
    const qint64 left = device ? device->bytesAvailable() : 0;
    if (qint64(count) <= left / minBytes) return true;
    LOG_W(QString("App Error: %1 claims %2 entries, more than its %3 bytes hold")
              .arg(what)
              .arg(count)
              .arg(left));
    stream.setStatus(QDataStream::ReadCorruptData);
    return false;
}

// A vector of pairs as the data stream writes it (a count, then first and second of each),
// read without reserving the count.
template <typename First, typename Second>
bool readBlockPairs(QDataStream &stream, QVector<QPair<First, Second>> &into, qint64 minBytes,
                    quint32 blockId) {
    quint32 count = 0;
    stream >> count;
    if (!_checkStreamStatus(stream) ||
        !blockCountFits(stream, count, minBytes, QString("settings block %1").arg(blockId)))
        return false;
    into.clear();
    for (quint32 i = 0; i < count; ++i) {
        First first{};
        Second second{};
        stream >> first >> second;
        if (!_checkStreamStatus(stream)) return false;
        into.push_back(qMakePair(first, second));
    }
    return true;
}

// The smallest size of an entry: a string is at least its 4-byte length.
constexpr qint64 kBlockMinString = 4;

// A total of the estimated sizes the records give: a crafted size cannot make it overflow,
// it stays at the end of the 32-bit range instead.
int32 addedRecordSize(int32 total, qint32 size) {
    return int32(qBound<qint64>(std::numeric_limits<int32>::min(), qint64(total) + size,
                                std::numeric_limits<int32>::max()));
}

// The count of a record, refused when the bytes that remain cannot hold that many entries
// of at least minBytes each.
bool readRecordCount(QDataStream &stream, quint32 keyType, qint64 minBytes, quint32 &count) {
    stream >> count;
    return _checkStreamStatus(stream) &&
           blockCountFits(stream, count, minBytes, QString("map record %1").arg(keyType));
}

bool readDraftsRecord(QDataStream &stream, quint32 keyType, DraftsMap &into, QStringList *unread) {
    quint32 count = 0;
    if (!readRecordCount(stream, keyType, 8 + kBlockMinString, count)) return false;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        quint64 key = 0;
        QString peer;
        stream >> key >> peer;
        into.insert(peer, key);
        if (unread) *unread << peer;
    }
    return _checkStreamStatus(stream);
}

} // namespace

bool readSettingBlock(quint32 blockId, QDataStream &stream, int version, bool backgroundStored) {
    LOG_I(QString("ZVQ Info: read settings block id %1").arg(blockId));
    switch (blockId) {
    case dbiKey: {
        qint32 dcId = 0;
        QByteArray key(kLocalKeySize, Qt::Uninitialized);
        stream >> dcId;
        if (stream.readRawData(key.data(), kLocalKeySize) != kLocalKeySize)
            stream.setStatus(QDataStream::ReadPastEnd);
        if (!_checkStreamStatus(stream)) return false;
        LOG_I(QString("ZVQ Info: key found, dc %1").arg(dcId));
        return true;
    }
    case dbiAutoStart: return readSwitchBlock(stream, [](bool on) { cSetAutoStart(on); });
    case dbiSoundNotify: return readSwitchBlock(stream, [](bool on) { cSetSoundNotify(on); });
    case dbiSeenTrayTooltip:
        return readSwitchBlock(stream, [](bool on) { cSetSeenTrayTooltip(on); });
    case dbiDesktopNotify:
        return readSwitchBlock(stream, [](bool on) {
            cSetDesktopNotify(on);
            if (LocalWindow *window = localWindow()) window->updateTrayMenu();
        });
    case dbiAutoUpdate: return readSwitchBlock(stream, [](bool on) { cSetAutoUpdate(on); });
    case dbiLastUpdateCheck: {
        qint32 v = 0;
        stream >> v;
        if (!_checkStreamStatus(stream)) return false;
        cSetLastUpdateCheck(v);
        return true;
    }
    case dbiWindowPosition: {
        TWindowPos pos;
        qint32 x = 0, y = 0, w = 0, h = 0, crc = 0, max = 0;
        stream >> x >> y >> w >> h >> crc >> max;
        if (!_checkStreamStatus(stream)) return false;
        pos.x = x;
        pos.y = y;
        pos.w = w;
        pos.h = h;
        pos.screenCrc = crc;
        pos.maximized = max;
        cSetWindowPos(pos);
        return true;
    }
    case dbiDefaultAttach:
    case dbiNotifyView:
    case dbiScreenShotType:
    case dbiCatsAndDogs:
    case dbiEmojiTab: {
        qint32 v = 0;
        stream >> v;
        if (!_checkStreamStatus(stream)) return false;
        if (blockId == dbiDefaultAttach)
            cSetDefaultAttach(clampToKnown<DBIDefaultAttach>(v, {dbidaPhoto}));
        else if (blockId == dbiNotifyView)
            cSetNotifyView(clampToKnown<DBINotifyView>(v, {dbinvShowName, dbinvShowNothing}));
        else if (blockId == dbiScreenShotType)
            cSetScreenShotType(
                clampToKnown<DBIScreenShotType>(v, {dbisstHideWindowFirst, dbisstWholeDesktop}));
        return true;
    }
    case dbiReplaceEmojis: return readSwitchBlock(stream, [](bool on) { cSetReplaceEmojis(on); });
    case dbiAskDownloadPath:
        return readSwitchBlock(stream, [](bool on) { cSetAskDownloadPath(on); });
    case dbiDownloadPath:
    case dbiLangFile:
    case dbiDialogLastPath:
    case dbiCurrentDevMode: {
        QString v;
        stream >> v;
        if (!_checkStreamStatus(stream)) return false;
        if (blockId == dbiDownloadPath) cSetDownloadPath(v);
        else if (blockId == dbiLangFile) cSetLangFile(v);
        else if (blockId == dbiDialogLastPath) cSetDialogLastPath(v);
        else if (!v.isEmpty()) cSetCurrentDevMode(v);
        return true;
    }
    case dbiScale: {
        qint32 v = 0;
        stream >> v;
        if (!_checkStreamStatus(stream)) return false;
        DBIScale s = cRealScale();
        if (quint32(v) <= quint32(dbisTwo)) s = DBIScale(v);
        if (cRetina()) s = dbisOne;
        cSetConfigScale(s);
        cSetRealScale(s);
        return true;
    }
    case dbiRecentEmojisOld: {
        QVector<QPair<quint32, ushort>> v;
        if (!readBlockPairs(stream, v, 4 + 2, blockId)) return false;
        if (!v.isEmpty()) {
            RecentEmojisPreload p;
            p.reserve(v.size());
            for (const auto &e : v) p.push_back(qMakePair(widenOldEmoji(e.first), e.second));
            cSetRecentEmojisPreload(p);
        }
        return true;
    }
    case dbiSendToMenu: return readSwitchBlock(stream, [](bool on) { cSetSendToMenu(on); });
    case dbiCompressPastedImage:
        return readSwitchBlock(stream, [](bool on) { cSetCompressPastedImage(on); });
    case dbiLang: {
        qint32 v = 0;
        stream >> v;
        if (!_checkStreamStatus(stream)) return false;
        if (v >= -1 && v <= 1) cSetLang(v);
        return true;
    }
    case dbiTileBackground:
        return readSwitchBlock(stream, [version, backgroundStored](bool on) {
            cSetTileBackground(on);
            if (version < kTileBackgroundVersion && !backgroundStored) cSetTileBackground(false);
        });
    case dbiAutoLock: {
        qint32 v = 0;
        stream >> v;
        if (!_checkStreamStatus(stream)) return false;
        cSetAutoLock(v);
        return true;
    }
    case dbiRecentEmojis: {
        RecentEmojisPreload v;
        if (!readBlockPairs(stream, v, 8 + 2, blockId)) return false;
        cSetRecentEmojisPreload(v);
        return true;
    }
    case dbiEmojiVariants: {
        // A map as the data stream writes it: a count, then each key and its value.
        quint32 count = 0;
        stream >> count;
        if (!_checkStreamStatus(stream) ||
            !blockCountFits(stream, count, 4 + 8, QString("settings block %1").arg(blockId)))
            return false;
        EmojiColorVariants v;
        for (quint32 i = 0; i < count; ++i) {
            quint32 key = 0;
            quint64 value = 0;
            stream >> key >> value;
            if (!_checkStreamStatus(stream)) return false;
            v.insert(key, value);
        }
        cSetEmojiVariants(v);
        return true;
    }
    case dbiRecentStickers: {
        RecentStickerPreload v;
        if (!readBlockPairs(stream, v, kBlockMinString + 2, blockId)) return false;
        cSetRecentStickersPreload(v);
        return true;
    }
    case dbiSongVolume: {
        qint32 v = 0;
        stream >> v;
        if (!_checkStreamStatus(stream)) return false;
        cSetSongVolume(qBound(0.0, v / 1e6, 1.0));
        return true;
    }
    case dbiWindowsNotifications:
        return readSwitchBlock(stream, [](bool on) {
            cSetWindowsNotifications(on);
            if (cPlatform() == 0) {
                LocalWindow *window = localWindow();
                cSetCustomNotifies(!(window && window->hasNativeNotifications() && on));
            }
        });
    case dbiSecurityMode: return readSwitchBlock(stream, [](bool on) { cSetSecurityMode(on); });
    case dbiNewMsgRing: return readSwitchBlock(stream, [](bool on) { cSetNewMsgRing(on); });
    case dbiVoteWindowPos:
    case dbiReviewWindowPos: {
        TVoteWindowPos pos;
        if (!readVotePos(stream, pos)) return false;
        if (blockId == dbiVoteWindowPos) cSetVoteWindowPos(pos);
        else cSetReviewWindowPos(pos);
        return true;
    }
    case dbiTopArticleWindowPos:
    case dbiWebbroswerWindowPos:
    case dbiWorkspaceWindowPos: {
        TFlexWindowPos pos;
        if (!readFlexPos(stream, pos)) return false;
        if (blockId == dbiTopArticleWindowPos) cSetTopArticleWindowPos(pos);
        else if (blockId == dbiWebbroswerWindowPos) cSetWebbroswerWindowPos(pos);
        else cSetWorkspaceWindowPos(pos);
        return true;
    }
    default:
        LOG_W(QString("App Error: unknown blockId in _readSetting: %1").arg(blockId));
        return false;
    }
}

bool readSettingBlocks(QDataStream &stream, int version, bool backgroundStored) {
    while (!stream.atEnd()) {
        quint32 blockId = 0;
        stream >> blockId;
        if (!_checkStreamStatus(stream) ||
            !readSettingBlock(blockId, stream, version, backgroundStored))
            return false;
    }
    return true;
}

bool readMapRecords(QDataStream &s, MapRecords &r) {
    while (!s.atEnd()) {
        quint32 keyType = 0;
        s >> keyType;
        if (!_checkStreamStatus(s)) return false;
        switch (keyType) {
        case lskUserMap:
            s >> r.username >> r.password >> r.loginType;
            r.storedLogin = true;
            break;
        case lskDraft:
            if (!readDraftsRecord(s, keyType, r.drafts, &r.unreadDrafts)) return false;
            break;
        case lskDraftPosition:
            if (!readDraftsRecord(s, keyType, r.draftPositions, nullptr)) return false;
            break;
        case lskImages: {
            quint32 count = 0;
            if (!readRecordCount(s, keyType, 8 + 8 + 8 + 4, count)) return false;
            for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
                quint64 fileKey = 0, first = 0, second = 0;
                qint32 size = 0;
                s >> fileKey >> first >> second >> size;
                r.images.insert(qMakePair(first, second), FileDesc(fileKey, size));
                r.imagesSize = addedRecordSize(r.imagesSize, size);
            }
        } break;
        case lskCloudImages: {
            quint32 count = 0;
            if (!readRecordCount(s, keyType, 8 + kBlockMinString + kBlockMinString + 4, count))
                return false;
            for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
                quint64 fileKey = 0;
                QString first, second;
                qint32 size = 0;
                s >> fileKey >> first >> second >> size;
                r.cloudImages.insert(qMakePair(first, second), FileDesc(fileKey, size));
                r.cloudImagesSize = addedRecordSize(r.cloudImagesSize, size);
            }
        } break;
        case lskStickersOld: s >> r.recentStickersKeyOld; break;
        case lskStickers: s >> r.stickersKey; break;
        case lskBackground: s >> r.backgroundKey; break;
        case lskUserSettings: s >> r.userSettingsKey; break;
        case lskRecentHashtags: s >> r.recentHashtagsKey; break;
        case lskServerConfig:
            s >> r.serverConfig;
            r.hasServerConfig = true;
            break;
        case lskDiscoverServerKey:
            s >> r.discoverServerKey;
            r.hasDiscoverServerKey = true;
            break;
        default:
            LOG_W(QString("App Error: unknown key type in encrypted map: %1").arg(keyType));
            return false;
        }
        if (!_checkStreamStatus(s)) return false;
    }
    return true;
}

} // namespace Local
