#pragma once

// The settings blocks (of the settings file and the user settings file) and the records of
// the account map, as they read once their file is decrypted: their ids, and the readers
// that take them apart. The bytes come from files that anyone who can write the data folder
// can make, so a count of entries is bounded by the bytes that remain (never allocated
// for), and the first bad block or record ends reading with its log line. The readers need
// nothing of local storage but the stream check of the container format, so the fuzz
// targets build them alone.

#include "core/types.h"

#include <QDataStream>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Local {

// Settings block ids (both settings files; some are only read from older files).
enum SettingBlock : quint32 {
    dbiKey = 0x00,
    dbiAutoStart = 0x06,
    dbiSoundNotify = 0x08,
    dbiSeenTrayTooltip = 0x0a,
    dbiDesktopNotify = 0x0b,
    dbiAutoUpdate = 0x0c,
    dbiLastUpdateCheck = 0x0d,
    dbiWindowPosition = 0x0e,
    dbiDefaultAttach = 0x11,
    dbiCatsAndDogs = 0x12,
    dbiReplaceEmojis = 0x13,
    dbiAskDownloadPath = 0x14,
    dbiDownloadPath = 0x15,
    dbiScale = 0x16,
    dbiEmojiTab = 0x17,
    dbiRecentEmojisOld = 0x18,
    dbiNotifyView = 0x1c,
    dbiSendToMenu = 0x1d,
    dbiCompressPastedImage = 0x1e,
    dbiLang = 0x1f,
    dbiLangFile = 0x20,
    dbiTileBackground = 0x21,
    dbiAutoLock = 0x22,
    dbiDialogLastPath = 0x23,
    dbiRecentEmojis = 0x24,
    dbiEmojiVariants = 0x25,
    dbiRecentStickers = 0x26,
    dbiSongVolume = 0x29,
    dbiWindowsNotifications = 0x30,
    dbiSecurityMode = 0x42,
    dbiCurrentDevMode = 0x43,
    dbiNewMsgRing = 0x44,
    dbiScreenShotType = 0x45,
    dbiVoteWindowPos = 0x46,
    dbiReviewWindowPos = 0x47,
    dbiTopArticleWindowPos = 0x48,
    dbiWebbroswerWindowPos = 0x49,
    dbiWorkspaceWindowPos = 0x50,
};

// Map record ids.
enum MapRecord : quint32 {
    lskUserMap = 0x00, // stored login of older versions: read, never written
    lskDraft = 0x01,
    lskDraftPosition = 0x02,
    lskImages = 0x03,
    lskStickersOld = 0x07,
    lskBackground = 0x08,
    lskUserSettings = 0x09,
    lskRecentHashtags = 0x0a,
    lskStickers = 0x0b,
    lskCloudImages = 0x0e,
    lskServerConfig = 0x11,
    lskDiscoverServerKey = 0x12,
};

// Files older than this version knew no tiled background of their own.
constexpr int kTileBackgroundVersion = 8005;

typedef QMap<QString, uint64> DraftsMap;
typedef QPair<uint64, int32> FileDesc; // file key, estimated size
typedef QMap<QPair<uint64, uint64>, FileDesc> StorageMap;
typedef QMap<QPair<QString, QString>, FileDesc> CloudStorageMap;

// Reads one settings block (after its id) and applies it to the global settings; false on a
// stream error, an unknown id or a count of entries beyond the bytes that remain (logged).
// backgroundStored tells whether a chat background is stored: an older file's tile switch
// is taken only with one.
[[nodiscard]] bool readSettingBlock(quint32 blockId, QDataStream &stream, int version,
                                    bool backgroundStored);
// Reads and applies the blocks to the end of the stream; false at the first bad one.
[[nodiscard]] bool readSettingBlocks(QDataStream &stream, int version, bool backgroundStored);

// What the records of a map hold, gathered before any of it is applied.
struct MapRecords {
    DraftsMap drafts, draftPositions;
    QStringList unreadDrafts;
    StorageMap images;
    CloudStorageMap cloudImages;
    int32 imagesSize = 0, cloudImagesSize = 0;
    quint64 backgroundKey = 0, userSettingsKey = 0, recentHashtagsKey = 0, stickersKey = 0,
            recentStickersKeyOld = 0;
    QString serverConfig, discoverServerKey;
    bool hasServerConfig = false, hasDiscoverServerKey = false;
    // The stored login of older versions: read, never written.
    QString username, password, loginType;
    bool storedLogin = false;
};

// Reads the records to the end of the stream into `records`; false at the first bad one.
// What was read before it stays in `records`.
[[nodiscard]] bool readMapRecords(QDataStream &stream, MapRecords &records);

} // namespace Local
