#pragma once

// Local storage of the application and of the signed-in user, on top of the container files
// of storage/localfile.h:
// - the settings file "settings" in the application folder (salt, then one block of settings
//   blocks under a key from an empty passcode), read once at start;
// - the account map "map" in the user folder (pass key salt, the local key under the pass
//   key, then the map records under the local key), written through a delayed writer;
// - the user settings file, named by a key the map records.
//
// Settings are not held here: each block is applied to a global setting (core/settings.h)
// when read and taken from it when written. Map contents never reach the log.
//
// User-interface thread only.

#include "core/types.h"
#include "storage/filelocation.h"
#include "storage/messagecursor.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>

#include <functional>

class QDataStream;
typedef void *TaskId;
class QImage;
class TaskQueue;

namespace _local_inner {
class Manager;
}

namespace Local {

class zvqAuthKey;
class CachedImageReceiver;

// Starts local storage once: the delayed map writer and the local loader queue. Later calls
// do nothing, also after stop().
void start();
// Writes a pending map now, then ends the writer and the loader queue. Storage then no
// longer writes the map.
void stop();
bool started();

// Reads the settings file at start (starting storage and fixing the application folder);
// any failure rewrites the file from the settings in effect.
void readSettings();
// Writes the settings file from the global settings.
void writeSettings();
// The container version of the settings file read at start; 0 when none was read.
int32 oldSettingsVersion();

// Reads one settings block (after its id) and applies it; false on a stream error, an
// unknown id or a count of entries beyond the bytes that remain (logged). Shared by the
// settings and the user settings file (the readers are storage/localblocks.h).
[[nodiscard]] bool _readSetting(quint32 blockId, QDataStream &stream, int version);

enum ReadMapResult {
    ReadMapFailed = 0, // not readable: a new map was written at once
    ReadMapDone = 1,
    ReadMapPasscodeNeeded = 2, // the passcode does not open the key: nothing changed
};
// Reads the account map with the pass key of the passcode (empty when none is set).
ReadMapResult readMap(const QByteArray &passcode);
// Gives the map a new passcode (empty: none): the local key is wrapped again under a pass key
// of the passcode and a fresh salt, the map written at once and cHasPasscode() set to match.
// False (logged) while no map was read or written, or when the map could not be written.
[[nodiscard]] bool setPasscode(const QByteArray &passcode);
// Whether the passcode opens the key block of the map in use, without reading the map again
// (a lock over a signed-in session). False while no map was read or written.
bool checkPasscode(const QByteArray &passcode);

enum WriteMapWhen {
    WriteMapNow = 0,
    WriteMapFast = 1, // after 1 ms
    WriteMapSoon = 2, // after 1000 ms
};
// Now: writes when the map is marked changed. Fast and soon: asks the delayed writer.
void _writeMap(WriteMapWhen when);
// Marks the in-memory map as differing from the file.
void _markMapChanged();
bool mapChanged();

// Whether keyed user files may be written: false before the first successful map read
// after a passcode that did not open the map (a write then would replace the protected map
// or use a key that is not ready).
bool userFilesWritable();
// The local key of the signed-in user (not ready before a map was read or written).
const zvqAuthKey &localKey();
// The container version of the map read; 0 when none was read.
int32 oldMapVersion();

// The user settings file.
void writeUserSettings();

// Forgets the user's map at logout: new keys at the next write, no drafts, images or stored
// login; files that only the old local key could read are deleted. The chat background goes
// into the account's database first (while it is open), for that account's next sign-in.
void reset();

// The cached server configuration and server-discovery key.
QString serverConfig();
QString discoverServerKey();
void writeServerConfig(const QString &config);
void writeDiscoverServerKey(const QString &key, bool markChanged);

// The login entry that maps of older versions stored; read for the saved-accounts takeover
// only. It is never written back.
QString d_username();
QString d_password();
QString d_loginType();

// ---- Side files of the user folder ----

// A chat's unsent draft.
struct MessageDraft {
    MessageDraft() = default;
    MessageDraft(const QString &replyTo, const QString &text, bool previewCancelled)
        : replyTo(replyTo), text(text), previewCancelled(previewCancelled) {}

    QString replyTo; // uid of the message replied to; empty when none
    QString text;
    bool previewCancelled = false;
};

// Stores a chat's draft; an empty text with no reply removes it.
void writeDraft(const QString &peer, const MessageDraft &draft);
// The stored draft, once per map read; every later call, and every call after writeDraft
// for the chat, gives the empty draft.
MessageDraft readDraft(const QString &peer);

// Stores a chat's draft cursor; the default cursor removes it.
void writeDraftPositions(const QString &peer, const MessageCursor &cursor);
MessageCursor readDraftPositions(const QString &peer);
bool hasDraftPositions(const QString &peer);

// Applies a chat background (id, image, and whether the choice must not be stored again).
// Registered by the layer that draws the chat background.
using BackgroundApplier = std::function<void(int32 id, const QImage &image, bool noWrite)>;
void setBackgroundApplier(BackgroundApplier applier);
bool backgroundApplierInstalled();

// Stores the chat background: ids 0 and 21 are built in and carry no image.
void writeBackground(int32 id, const QImage &image);
// Applies the stored background once per run and once after each reset (telling the
// applier not to store it); without a stored one, the one the open account database kept at
// its last Log Out (the applier storing it again). True when one was applied.
bool readBackground();

// Stores both recent hashtag lists; loads them once per run.
void writeRecentHashtags();
void readRecentHashtags();

// ---- File locations (records of the account database) ----

// Stores where a file's local copy lies; a location without a path is not stored.
void writeFileLocation(const QString &id, const FileLocation &location);
// The stored location, or an empty one. With check, a copy that is gone or changed (for
// office documents: gone) has its record removed and gives an empty location.
FileLocation readFileLocation(const QString &id, bool check);

// ---- Cached cloud images (keyed files indexed by the map) ----

typedef QPair<QString, QString> CloudImageKey;

// The estimated size of a cached image's file.
int32 _cloudImageSize(const CloudImageKey &key, int32 bytes);
// Caches an image's bytes; an image already cached is written again only with overwrite.
void writeCloudImage(const CloudImageKey &key, const StorageImageSaved &image, bool overwrite);
// Starts reading a cached image on the local loader queue; the receiver gets the result on
// this thread. Null when the image is not cached or there is no receiver.
TaskId startCloudImageLoad(const CloudImageKey &key, CachedImageReceiver *receiver);
void cancelTask(TaskId id);
// Forgets a cache entry and deletes its file, when the entry still names that file.
void _forgetCloudImage(const CloudImageKey &key, uint64 fileKey);

// The storage-image index: (first, second) → (file key, estimated size).
typedef QMap<QPair<uint64, uint64>, QPair<uint64, int32>> StorageImagesMap;
// Hands the storage-image index over for deletion and empties it (map marked changed when
// it was not empty).
StorageImagesMap _takeStorageImages();
// Empties the map's entries that point into the user folder before it is cleared: storage
// images, drafts, draft positions and the sticker and hashtag keys.
void _forgetUserFolderEntries();

int hasCloudImages();
int hasStorageImages();
int32 cloudImagesSize();
int32 storageImagesSize();

// The local loader queue and the delayed map writer (null before start and after stop).
TaskQueue *localLoader();
_local_inner::Manager *mapWriter();

} // namespace Local
