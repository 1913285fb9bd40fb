#pragma once

// What the media and message links reach, as recording fakes writing into one CallLog:
// the main content ("content.videoMarkRead <id>", "content.openUrl <url> token=1", ...), the
// history items ("items.startGif <msgUid> <path>") and the platform's file opening
// ("open <path>", "openWith <path>", "menu <path>", "folder <path>"). Items are test items of
// the history fake that the test registers by message id, each with its peer. Install with
// the Scoped guards below.

#include "app/LinkTargets.h"
#include "app/structs.h"
#include "media/audio/audioplayertypes.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeHistoryRegistry.h"
#include "support/fakes/ScopedInstall.h"

#include <map>
#include <memory>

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

// The history layer's side of the items. add() registers a test item of the history fake in
// the real item registry, in a block of the peer's test history, with a message of that chat
// that the registry's lookup finds (installed for the fake's life); the item references
// (App::hoveredLinkItem, App::mousedItem) are the test's to set.
class FakeLinkItems : public App::LinkItems {
public:
    FakeLinkItems(CallLog *log, FakeHistoryRegistry *histories) : _log(log), _histories(histories) {
        _lookupBefore = App::setMessageLookup([this](const QString &uuid) -> Xmpp::Message * {
            const auto found = _messages.find(uuid);
            return found == _messages.end() ? nullptr : found->second.get();
        });
    }
    ~FakeLinkItems() override {
        // Unregistered here, whatever the order of the guards: the history fake deletes the
        // items later, and the registry must not keep them.
        App::HistoryRegistry *before = App::setHistoryRegistry(_histories);
        for (const auto &entry : _messages) {
            const QString peer = entry.second->with();
            App::historyUnregItem(peer, App::histItemById(peer, entry.first), true, false);
        }
        App::setHistoryRegistry(before);
        App::setMessageLookup(_lookupBefore);
    }

    // Registers an item for the message in the chat of `peer`; returns it.
    HistoryItem *add(const QString &msgUid, const QString &peer) {
        HistoryItem *item = _histories->makeItem(msgUid, _histories->historyOf(peer), true);
        App::historyRegItem(peer, item);
        auto message = std::make_unique<Xmpp::Message>(msgUid);
        message->setAutoSave(false);
        message->setWith(peer);
        _messages[msgUid] = std::move(message);
        return item;
    }

    QString itemPeerName(HistoryItem *item) const override { return fakeItem(item)->history->peer; }
    void startGif(HistoryItem *item, const QString &path) override {
        _log->add("items.startGif " + fakeItem(item)->uuid + " " + path);
    }

private:
    CallLog *_log;
    FakeHistoryRegistry *_histories;
    std::map<QString, std::unique_ptr<Xmpp::Message>> _messages;
    App::MessageLookup _lookupBefore;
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
