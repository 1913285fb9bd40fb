#pragma once

// What the media and message links reach, as recording fakes writing into one CallLog:
// the main content ("content.videoMarkRead <id>", "content.openUrl <url> token=1", ...), the
// history items ("items.startGif <msgUid> <path>") and the platform's file opening
// ("open <path>", "openWith <path>", "menu <path>", "folder <path>"). Items are named
// handles the test registers by message id, each with its peer. Install with the Scoped
// guards below.

#include "app/LinkTargets.h"
#include "app/structs.h"
#include "media/audio/audioplayertypes.h"
#include "session/peer/Peer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

#include <QHash>

namespace TestSupport {

class FakeMainContentTargets : public App::MainContentTargets {
public:
    explicit FakeMainContentTargets(CallLog *log) : _log(log) {}

    void videoMarkRead(VideoData *video) override { add("videoMarkRead " + video->id); }
    void audioMarkRead(AudioData *audio) override { add("audioMarkRead " + audio->id); }
    void documentMarkRead(DocumentData *document) override {
        add("documentMarkRead " + document->id);
    }
    void documentPlayProgress(const SongMsgUid &song) override {
        add("documentPlayProgress " + song.msgUuid);
    }
    void showGroupVote(const QString &group, uint64 pollId) override {
        add(QStringLiteral("showGroupVote %1 %2").arg(group).arg(pollId));
    }
    void showGroupReview(const QString &group, uint64 reviewId) override {
        add(QStringLiteral("showGroupReview %1 %2").arg(group).arg(reviewId));
    }
    void resendFailedMsgWithBox(const QString &peer, const QString &msgUid) override {
        add("resendFailedMsgWithBox " + peer + " " + msgUid);
    }
    void openUrl(const QString &url, bool withToken) override {
        add(QStringLiteral("openUrl [%1] token=%2").arg(url).arg(withToken ? 1 : 0));
    }
    void openChannelArticelUrl(const QString &channelId, const QString &articleId,
                               const QString &content) override {
        add("openChannelArticelUrl " + channelId + " " + articleId + " " + content);
    }
    void showPeerHistory(const QString &peer, const QString &msgUid, bool back) override {
        add(QStringLiteral("showPeerHistory %1 %2 back=%3").arg(peer, msgUid).arg(back ? 1 : 0));
    }
    void pushReplyReturn(HistoryItem *item) override {
        add(QStringLiteral("pushReplyReturn 0x%1").arg(quintptr(item), 0, 16));
    }
    void fetchGroupMsgStatus(const QString &group, const QString &msgUid) override {
        add("fetchGroupMsgStatus " + group + " " + msgUid);
    }
    void showPeerProfileSignal(const QString &peerName) override {
        add("showPeerProfileSignal " + peerName);
    }
    void peerNameChanged(Xmpp::Peer *peer, const QString &oldName,
                         const QString &oldChars) override {
        add("peerNameChanged " + peer->name() + " [" + oldName + "] [" + oldChars + "]");
    }
    void peerPhotoChanged(Xmpp::Peer *peer) override { add("peerPhotoChanged " + peer->name()); }

private:
    void add(const QString &call) { _log->add(QStringLiteral("content.") + call); }
    CallLog *_log;
};

// Items are fake handles (distinct addresses that are never dereferenced).
class FakeLinkItems : public App::LinkItems {
public:
    explicit FakeLinkItems(CallLog *log) : _log(log) {}

    // Registers an item for the message in the chat of `peer`; returns its handle.
    HistoryItem *add(const QString &msgUid, const QString &peer) {
        auto *item = reinterpret_cast<HistoryItem *>(quintptr(0x1000 + 0x10 * (_items.size() + 1)));
        _items.insert(msgUid, item);
        _peers.insert(item, peer);
        return item;
    }

    QString hovered, moused;

    QString hoveredLinkItem() const override { return hovered; }
    QString mousedItem() const override { return moused; }
    HistoryItem *histItemById(const QString &msgUid) const override { return _items.value(msgUid); }
    QString itemPeerName(HistoryItem *item) const override { return _peers.value(item); }
    void startGif(HistoryItem *item, const QString &path) override {
        _log->add("items.startGif " + _items.key(item) + " " + path);
    }

private:
    CallLog *_log;
    QHash<QString, HistoryItem *> _items;
    QHash<HistoryItem *, QString> _peers;
};

class FakeFileOpener : public App::FileOpener {
public:
    explicit FakeFileOpener(CallLog *log) : _log(log) {}

    bool menuShows = true;

    void openFile(const QString &path, bool openWith) override {
        _log->add((openWith ? QStringLiteral("openWith ") : QStringLiteral("open ")) + path);
    }
    bool showOpenWithMenu(int, int, const QString &path) override {
        _log->add(QStringLiteral("menu ") + path);
        return menuShows;
    }
    void showInFolder(const QString &path) override {
        _log->add(QStringLiteral("folder [") + path + QLatin1Char(']'));
    }

private:
    CallLog *_log;
};

using ScopedMainContentTargets =
    ScopedInstall<App::MainContentTargets, &App::setMainContentTargets>;
using ScopedLinkItems = ScopedInstall<App::LinkItems, &App::setLinkItems>;
using ScopedFileOpener = ScopedInstall<App::FileOpener, &App::setFileOpener>;

} // namespace TestSupport
