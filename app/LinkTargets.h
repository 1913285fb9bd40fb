#pragma once

// What the media links, the message links and the peers reach in the layers above the shell,
// each registered by its owner at start:
// - MainContentTargets: the main window content (MainWidget) registers itself when it is made
//   and unregisters when it goes; while none is registered no link acts and the peers'
//   name and photo notices are dropped.
// - LinkItems: what only the chat history answers of an item (the peer of its history, inline
//   animations); without one no item is pushed as a return point and no animation plays
//   inline. The items themselves (the one under the mouse, one by its message) come from the
//   item registry (app/ItemRegistry.h).
// - FileOpener: takes the place of the platform's opening of received files (psOpenFile,
//   psShowOpenWithMenu, psShowInFolder of app/OpenWith.h), which the links call while none
//   is registered; the tests record the links' requests with one.
//
// User-interface thread only.

#include "core/types.h"

#include <QString>

class AudioData;
class DocumentData;
class HistoryItem;
class VideoData;
struct SongMsgUid;

namespace Xmpp {
class Peer;
}

namespace App {

class MainContentTargets {
public:
    virtual ~MainContentTargets();

    // Every incoming message that shows the record with its media still unread becomes read,
    // locally and towards the server.
    virtual void videoMarkRead(VideoData *video) = 0;
    virtual void audioMarkRead(AudioData *audio) = 0;
    virtual void documentMarkRead(DocumentData *document) = 0;
    // The player took the song: a song that could not start is opened by the system instead.
    virtual void documentPlayProgress(const SongMsgUid &song) = 0;

    virtual void showGroupVote(const QString &group, uint64 pollId) = 0;
    virtual void showGroupReview(const QString &group, uint64 reviewId) = 0;
    // Asks first, then sends the failed message again.
    virtual void resendFailedMsgWithBox(const QString &peer, const QString &msgUid) = 0;
    // withToken: the built-in browser window may present the login's access token, to the
    // service's own application server only.
    virtual void openUrl(const QString &url, bool withToken) = 0;
    virtual void openChannelArticelUrl(const QString &channelId, const QString &articleId,
                                       const QString &content) = 0;
    virtual void showPeerHistory(const QString &peer, const QString &msgUid, bool back) = 0;
    virtual void pushReplyReturn(HistoryItem *item) = 0;
    // The content's signals of the same names.
    virtual void fetchGroupMsgStatus(const QString &group, const QString &msgUid) = 0;
    virtual void showPeerProfileSignal(const QString &peerName) = 0;
    virtual void peerNameChanged(Xmpp::Peer *peer, const QString &oldName,
                                 const QString &oldChars) = 0;
    virtual void peerPhotoChanged(Xmpp::Peer *peer) = 0;
};

class LinkItems {
public:
    virtual ~LinkItems();

    // The name of the peer of the item's history.
    virtual QString itemPeerName(HistoryItem *item) const = 0;
    // Plays the animated file inline in the item, or stops it when it plays there already.
    virtual void startGif(HistoryItem *item, const QString &path) = 0;
};

class FileOpener {
public:
    virtual ~FileOpener();

    // Opens the file with its default application; with openWith, or when that fails, the
    // system's chooser of applications. A received file is never executed.
    virtual void openFile(const QString &path, bool openWith) = 0;
    // The system's Open-With menu at the global position; false when none could be shown.
    virtual bool showOpenWithMenu(int x, int y, const QString &path) = 0;
    // Reveals the file in the system's file browser; the path passes unchanged, even empty.
    virtual void showInFolder(const QString &path) = 0;
};

// Opening a received file through the registered opener, else the platform's psOpenFile,
// psShowOpenWithMenu and psShowInFolder.
void openReceivedFile(const QString &path, bool openWith);
bool showReceivedOpenWithMenu(int x, int y, const QString &path);
void showReceivedInFolder(const QString &path);

// The registered objects, or null. Not owned; each setter returns the one it replaces.
MainContentTargets *mainContentTargets();
MainContentTargets *setMainContentTargets(MainContentTargets *targets);
LinkItems *linkItems();
LinkItems *setLinkItems(LinkItems *items);
FileOpener *fileOpener();
FileOpener *setFileOpener(FileOpener *opener);

} // namespace App
