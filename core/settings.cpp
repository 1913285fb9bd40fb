#include "core/settings.h"

#include "core/emojilookup.h"

#include <QRegularExpression>

#include <algorithm>

// Paths and process identity
QString gWorkingDir;
QString gExeDir;
QString gExeName;
uint64 gInstance = 0;
QString gDownloadPath;
bool gAskDownloadPath = false;
QString gDialogLastPath;

// Start-up requests
bool gTestMode = false;
bool gFromAutoStart = false;
QStringList gSendPaths;
QString gStartUrl;
bool gStartFromUrl = false;
QString gToPhoneNumber;
QString gToGroupName;
bool gShareFromOutside = false;
QString gToShareContent;
QString gAccessToken;

// Update, restart and start-up behaviour
bool gAutoUpdate = true;
int32 gLastUpdateCheck = 0;
bool gRestartingUpdate = false;
bool gRestarting = false;
bool gRestartingToSettings = false;
bool gClearData = false;
bool gDevVersion = false;
QString gAppDevMode = QStringLiteral("Release");
QString gCurrentDevMode;
QString gUpdateDeviceType = QStringLiteral("Desktop");
QString gUpdatePlatform = QStringLiteral("mac");
bool gAutoStart = false;
bool gSendToMenu = false;

// Display and layout
DBIScale gScreenScale = dbisOne;
DBIScale gConfigScale = dbisAuto;
DBIScale gRealScale = dbisAuto;
bool gRetina = false;
double gRetinaFactor = 1.;
int32 gIntRetinaFactor = 1;
int32 gPlatform = 1;
bool gWideMode = true;
bool gRtl = false;
int32 gLangDir = gRtl ? Qt::RightToLeft : Qt::LeftToRight;

// Language and time
int32 gLang = -2;
QString gLangFile;
QString gLangErrors;
QString gTimeFormat = QStringLiteral("hh:mm");
QString gMsgTimeFormat = QStringLiteral("hh:mm");

// Notifications, sound and presence timing
bool gSoundNotify = true;
bool gDesktopNotify = true;
bool gWindowsNotifications = true;
bool gNewMsgRing = true;
bool gCustomNotifies = true;
DBINotifyView gNotifyView = dbinvShowPreview;
bool gSeenTrayTooltip = false;
double gSongVolume = 0.9;
bool gHasAudioCapture = true;
int32 gOnlineUpdatePeriod = 120000;
int32 gOfflineBlurTimeout = 5000;
int32 gOfflineIdleTimeout = 30000;
int32 gOnlineFocusTimeout = 1000;

// Security and passcodes
bool gSecurityMode = true;
bool gHasPasscode = false;
int32 gAutoLock = 3600;
int32 gPasscodeBadTries = 0;
uint64 gPasscodeLastTry = 0;
int32 gOrvoPasscodeBadTries = 0;
bool gPasswordRecovered = false;
QString gPlombDeviceToken;

// Chat appearance and composer
QPixmap *gChatBackground = nullptr;
QPixmap *gChatDogImage = nullptr;
int32 gChatBackgroundId = 0;
bool gTileBackground = false;
bool gReplaceEmojis = true;
bool gCompressPastedImage = true;
DBIDefaultAttach gDefaultAttach = dbidaDocument;
DBIScreenShotType gScreenShotType = dbisstCaptureNow;
bool gNoFile = false;
bool gBurnMode = false;

// Emoji, stickers and hashtags
RecentEmojiPack gRecentEmojis;
RecentEmojisPreload gRecentEmojisPreload;
EmojiColorVariants gEmojiVariants;
RecentStickerPack gRecentStickers;
RecentStickerPreload gRecentStickersPreload;
StickerSets gStickerSets;
QList<uint64> gStickerSetsOrder;
RecentHashtagPack gRecentWriteHashtags;
RecentHashtagPack gRecentSearchHashtags;

// Session progress
bool gDialogsReceived = false;
bool gContactsReceived = false;
bool gGroupsReceived = false;

// Window placements
TWindowPos gWindowPos;
TVoteWindowPos gVoteWindowPos;
TVoteWindowPos gReviewWindowPos;
TFlexWindowPos gTopArticleWindowPos;
TFlexWindowPos gWebbroswerWindowPos;
TFlexWindowPos gWorkspaceWindowPos;

// Kept for their setters
bool gDebug = false;
bool gNoStartUpdate = false;
bool gHasAudioPlayer = true;
QByteArray gLocalSalt;
QByteArray gStickersHash;
uint64 gLastStickersUpdate = 0;
uint64 gOrvoPasscodeLastTry = 0;

const QString gFileFilterAll = QStringLiteral("All files (*)");

const char WallPaperUrl[] = "https://cdn.tessaly.invalid/wallpaper.json";
const char UnknownPeerPhotoId[] = "_UnknownPeerPhotoId";

const QString &cGUIDStr() {
    static const QString guid = QStringLiteral("{5E2B7C1A-93D4-4F6B-A8E0-1C7D9B3F6A42}");
    return guid;
}

QStringList cPhotoExtensions() {
    static const QStringList list = {QStringLiteral(".jpg"), QStringLiteral(".jpeg")};
    return list;
}

QStringList cImgExtensions() {
    static const QStringList list = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                     QStringLiteral(".png"), QStringLiteral(".gif")};
    return list;
}

// Not cached: a value computed before the working directory is settled at start would
// point every temporary file at the wrong folder for the rest of the run.
QString cTempDir() { return gWorkingDir + QStringLiteral("zdata/zdld/"); }

const QString &cDataFile() {
    static const QString name = QStringLiteral("data");
    return name;
}

const QRegularExpression &cWordSplit() {
    static const QRegularExpression regexp(
        QStringLiteral("[\\@\\s\\-\\+\\(\\)\\[\\]\\{\\}\\<\\>\\,\\.\\:\\!\\_\\;\\\"\\'\\x0]"));
    return regexp;
}

void cChangeTimeFormat(const QString &format) {
    if (!format.isEmpty()) gTimeFormat = format;
}

namespace {

// The defaults that fill the recent list, each in the emoji tables' key form (a code
// above U+FFFF is its high surrogate << 16 | low surrogate).
const uint32 kDefaultRecent[] = {
    0xD83DDE02U, 0xD83DDE18U, 0x2764U,     0xD83DDE0DU, 0xD83DDE0AU, 0xD83DDE01U, 0xD83DDC4DU,
    0x263AU,     0xD83DDE14U, 0xD83DDE04U, 0xD83DDE2DU, 0xD83DDC8BU, 0xD83DDE12U, 0xD83DDE33U,
    0xD83DDE1CU, 0xD83DDE48U, 0xD83DDE09U, 0xD83DDE03U, 0xD83DDE22U, 0xD83DDE1DU, 0xD83DDE31U,
    0xD83DDE21U, 0xD83DDE0FU, 0xD83DDE1EU, 0xD83DDE05U, 0xD83DDE1AU, 0xD83DDE4AU, 0xD83DDE0CU,
    0xD83DDE00U, 0xD83DDE0BU, 0xD83DDE06U, 0xD83DDC4CU, 0xD83DDE10U, 0xD83DDE15U,
};

const int kRecentFillLimit = 42;

} // namespace

const RecentEmojiPack &cGetRecentEmojis() {
    if (!gRecentEmojis.isEmpty()) return gRecentEmojis;

    const EmojiLookup *lookup = emojiLookup();
    if (!lookup) return gRecentEmojis; // keep the preload until the emoji tables exist

    RecentEmojiPack r;
    if (!gRecentEmojisPreload.isEmpty()) {
        const RecentEmojisPreload preload = gRecentEmojisPreload;
        gRecentEmojisPreload.clear();
        for (const auto &entry : preload) {
            uint64 key = entry.first;
            if (key < (1ULL << 32) && (key & 0xFFFFULL) == 0xFE0FULL) {
                key = (key >> 16) & 0xFFFFULL;
            }
            EmojiData *emoji = lookup->emojiFromKey(key);
            if (!emoji || emoji == TwoSymbolEmoji) continue;
            if (lookup->emojiHasPostfix(emoji) &&
                std::any_of(r.cbegin(), r.cend(), [&](const auto &have) {
                    return lookup->emojiKey(have.first) == key;
                })) {
                continue;
            }
            r.push_back(qMakePair(static_cast<const EmojiData *>(emoji), entry.second));
        }
    }
    for (const uint32 code : kDefaultRecent) {
        if (r.size() >= kRecentFillLimit) break;
        EmojiData *emoji = lookup->emojiGet(code);
        if (!emoji || emoji == TwoSymbolEmoji) continue;
        if (std::any_of(r.cbegin(), r.cend(),
                        [&](const auto &have) { return have.first == emoji; })) {
            continue;
        }
        r.push_back(qMakePair(static_cast<const EmojiData *>(emoji), ushort(1)));
    }
    gRecentEmojis = r;
    return gRecentEmojis;
}
