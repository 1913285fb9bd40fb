#pragma once

// The process-wide settings: one global g<Name> per setting with its built-in default,
// read with c<Name>(), written with cSet<Name>(), edited in place with cRef<Name>() where
// callers need it. The store validates nothing, signals nothing and persists nothing.

#include "core/StickerSet.h"
#include "core/types.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>
#include <iterator>
#include <type_traits>

class QPixmap;
class QRegularExpression;
class DocumentData;
struct EmojiData;

// True when s is neither null nor empty.
inline bool validString(const QString &s) { return !s.isEmpty(); }

enum DBIScale : int32 {
    dbisAuto = 0,
    dbisOne = 1,
    dbisOneAndQuarter = 2,
    dbisOneAndHalf = 3,
    dbisTwo = 4,
};

enum DBINotifyView : int32 {
    dbinvShowPreview = 0, // sender and text
    dbinvShowName = 1,    // sender only
    dbinvShowNothing = 2, // a generic title and the application icon
};

enum DBIDefaultAttach : int32 {
    dbidaDocument = 0,
    dbidaPhoto = 1,
};

// The screen-capture mode of the composer: 0, 1 or 2 (the capture code gives the meaning).
enum DBIScreenShotType : int32 {
    dbisstCaptureNow = 0,
    dbisstHideWindowFirst = 1,
    dbisstWholeDesktop = 2,
};

struct TWindowPos {
    TWindowPos() = default;
    int32 screenCrc = 0; // CRC-32 of the UTF-8 screen name
    int32 maximized = 0;
    int32 x = 0, y = 0, w = 0, h = 0;
};

struct TVoteWindowPos {
    TVoteWindowPos() = default;
    bool init = false;
    int32 x = 0, y = 0;
};

struct TFlexWindowPos {
    TFlexWindowPos() = default;
    bool init = false;
    bool max = false;
    int32 x = 0, y = 0, w = 0, h = 0;
};

typedef QPixmap *QPixmapPointer;
typedef QVector<QPair<const EmojiData *, ushort>> RecentEmojiPack;
typedef QVector<QPair<uint64, ushort>> RecentEmojisPreload;
typedef QMap<uint32, uint64> EmojiColorVariants;
typedef QVector<QPair<DocumentData *, ushort>> RecentStickerPack;
typedef QVector<QPair<QString, ushort>> RecentStickerPreload;
typedef QMap<uint64, StickerSet> StickerSets;
typedef QList<QPair<QString, ushort>> RecentHashtagPack;

#define DeclareReadSetting(Type, Name)                                                             \
    extern Type g##Name;                                                                           \
    inline const Type &c##Name() { return g##Name; }

#define DeclareSetting(Type, Name)                                                                 \
    DeclareReadSetting(Type, Name) inline void cSet##Name(const Type &value) { g##Name = value; }

#define DeclareRefSetting(Type, Name)                                                              \
    DeclareSetting(Type, Name) inline Type &cRef##Name() { return g##Name; }

// Paths and process identity
DeclareSetting(QString, WorkingDir) DeclareSetting(QString, ExeDir) DeclareSetting(QString, ExeName)
    DeclareSetting(uint64, Instance) DeclareSetting(QString, DownloadPath)
        DeclareSetting(bool, AskDownloadPath) DeclareSetting(QString, DialogLastPath)

    // Start-up requests (command line or a second instance); cleared by their consumers.
    DeclareSetting(bool, TestMode) DeclareSetting(bool, FromAutoStart)
        DeclareRefSetting(QStringList, SendPaths) DeclareSetting(QString, StartUrl)
            DeclareSetting(bool, StartFromUrl)
    // The partner-link values come from outside the program: they are stored as given, and a
    // consumer must treat them as untrusted input (never as a path, a query or a command).
    DeclareSetting(QString, ToPhoneNumber) DeclareSetting(QString, ToGroupName)
        DeclareSetting(bool, ShareFromOutside) DeclareSetting(QString, ToShareContent)
            DeclareSetting(QString, AccessToken)

    // Update, restart and start-up behaviour
    DeclareSetting(bool, AutoUpdate) DeclareSetting(int32, LastUpdateCheck)
        DeclareSetting(bool, RestartingUpdate) DeclareSetting(bool, Restarting)
            DeclareSetting(bool, RestartingToSettings) DeclareSetting(bool, ClearData)
                DeclareSetting(bool, DevVersion) DeclareSetting(QString, AppDevMode)
                    DeclareSetting(QString, CurrentDevMode)
                        DeclareSetting(QString, UpdateDeviceType)
                            DeclareSetting(QString, UpdatePlatform) DeclareSetting(bool, AutoStart)
                                DeclareSetting(bool, SendToMenu)

    // Display and layout
    DeclareSetting(DBIScale, ScreenScale) DeclareSetting(DBIScale, ConfigScale)
        DeclareSetting(DBIScale, RealScale) DeclareSetting(bool, Retina)
            DeclareSetting(double, RetinaFactor) DeclareSetting(int32, IntRetinaFactor)
                DeclareSetting(int32, Platform) DeclareSetting(bool, WideMode)
                    DeclareSetting(bool, Rtl) DeclareSetting(int32, LangDir) // Qt::LayoutDirection

    // Language and time
    DeclareSetting(int32, Lang) DeclareSetting(QString, LangFile)
        DeclareSetting(QString, LangErrors) DeclareSetting(QString, TimeFormat)
            DeclareSetting(QString, MsgTimeFormat)

    // Notifications, sound and presence timing
    DeclareSetting(bool, SoundNotify) DeclareSetting(bool, DesktopNotify)
        DeclareSetting(bool, WindowsNotifications) DeclareSetting(bool, NewMsgRing)
            DeclareSetting(bool, CustomNotifies) DeclareSetting(DBINotifyView, NotifyView)
                DeclareSetting(bool, SeenTrayTooltip) DeclareSetting(double, SongVolume)
                    DeclareSetting(bool, HasAudioCapture) DeclareSetting(int32, OnlineUpdatePeriod)
                        DeclareSetting(int32, OfflineBlurTimeout)
                            DeclareSetting(int32, OfflineIdleTimeout)
                                DeclareSetting(int32, OnlineFocusTimeout)

    // Security and passcodes
    DeclareSetting(bool, SecurityMode) DeclareSetting(bool, HasPasscode)
        DeclareSetting(int32, AutoLock) DeclareSetting(int32, PasscodeBadTries)
            DeclareSetting(uint64, PasscodeLastTry) DeclareSetting(int32, OrvoPasscodeBadTries)
                DeclareSetting(bool, PasswordRecovered) DeclareSetting(QString, PlombDeviceToken)

    // Chat appearance and composer
    DeclareSetting(QPixmapPointer, ChatBackground) DeclareSetting(QPixmapPointer, ChatDogImage)
        DeclareSetting(int32, ChatBackgroundId) DeclareSetting(bool, TileBackground)
            DeclareSetting(bool, ReplaceEmojis) DeclareSetting(bool, CompressPastedImage)
                DeclareSetting(DBIDefaultAttach, DefaultAttach)
                    DeclareSetting(DBIScreenShotType, ScreenShotType) DeclareSetting(bool, NoFile)
                        DeclareSetting(bool, BurnMode)

    // Emoji, stickers and hashtags
    DeclareRefSetting(RecentEmojiPack, RecentEmojis)
        DeclareSetting(RecentEmojisPreload, RecentEmojisPreload)
            DeclareRefSetting(EmojiColorVariants, EmojiVariants)
                DeclareRefSetting(RecentStickerPack, RecentStickers)
                    DeclareSetting(RecentStickerPreload, RecentStickersPreload)
                        DeclareRefSetting(StickerSets, StickerSets)
                            DeclareRefSetting(QList<uint64>, StickerSetsOrder)
                                DeclareSetting(RecentHashtagPack, RecentWriteHashtags)
                                    DeclareSetting(RecentHashtagPack, RecentSearchHashtags)

    // Session progress
    DeclareSetting(bool, DialogsReceived) DeclareSetting(bool, ContactsReceived)
        DeclareSetting(bool, GroupsReceived)

    // Window placements
    DeclareSetting(TWindowPos, WindowPos) DeclareSetting(TVoteWindowPos, VoteWindowPos)
        DeclareSetting(TVoteWindowPos, ReviewWindowPos)
            DeclareSetting(TFlexWindowPos, TopArticleWindowPos)
                DeclareSetting(TFlexWindowPos, WebbroswerWindowPos)
                    DeclareSetting(TFlexWindowPos, WorkspaceWindowPos)

    // Kept for their setters; nothing in the program acts on them.
    extern bool gDebug; // "-debug"; cDebug() below reads as on in every run
inline void cSetDebug(const bool &value) { gDebug = value; }
DeclareSetting(bool, NoStartUpdate) DeclareSetting(bool, HasAudioPlayer)
    DeclareSetting(QByteArray, LocalSalt) DeclareSetting(QByteArray, StickersHash)
        DeclareSetting(uint64, LastStickersUpdate) DeclareSetting(uint64, OrvoPasscodeLastTry)

    // ---- Computed values and constants ---------------------------------------------------

    // The debug behaviour is always on.
    inline bool cDebug() {
    return true;
}

// Ends the names of the local sockets between the programs of the system; every program
// must use this same value.
const QString &cGUIDStr();

extern const QString gFileFilterAll;
inline const QString &cFileFilterAll() { return gFileFilterAll; }

QStringList cPhotoExtensions(); // ".jpg", ".jpeg"
QStringList cImgExtensions();   // ".jpg", ".jpeg", ".png", ".gif"

// Working directory + "zdata/zdld/", always from the current working directory.
QString cTempDir();

// Base name of the main local settings file.
const QString &cDataFile();

// One character that separates words in filter texts.
const QRegularExpression &cWordSplit();

// The wallpaper list of the background chooser.
extern const char WallPaperUrl[];

// The photo id of a peer without a known photo.
extern const char UnknownPeerPhotoId[];

// scale itself, or the screen's scale when scale is automatic (0).
inline DBIScale cEvalScale(DBIScale scale) { return (scale == dbisAuto) ? gScreenScale : scale; }
inline DBIScale cScale() { return cEvalScale(gRealScale); }

namespace internal {

// Per DBIScale (automatic, 100, 125, 150, 200 %): the factor and what is taken off before
// rounding, so that 17 px at 150 % (25.5) becomes 25, not 26.
struct ScaleRule {
    double factor;
    double bias;
};
inline constexpr ScaleRule kScaleRules[] = {
    {1., 0.}, {1., 0.}, {1.25, 0.01}, {1.5, 0.01}, {2., 0.}};

} // namespace internal

// A pixel value at the interface scale: v × factor − bias rounded to the nearest integer,
// halves upward. Scales outside the table keep v.
template <typename T>
inline T convertScale(T v) {
    static_assert(std::is_integral_v<T>, "pixel values are integers");
    const int scale = int(cScale());
    if (scale < 0 || scale >= int(std::size(internal::kScaleRules))) return v;
    const internal::ScaleRule &rule = internal::kScaleRules[scale];
    return T(std::floor(double(v) * rule.factor - rule.bias + 0.5));
}

// Sets the time format unless format is empty.
void cChangeTimeFormat(const QString &format);

// The recent emojis, built on first use from the stored preload and then the built-in
// defaults (up to 42 entries). Empty while no emoji lookup is registered.
const RecentEmojiPack &cGetRecentEmojis();

inline RecentStickerPack &cGetRecentStickers() { return gRecentStickers; }
