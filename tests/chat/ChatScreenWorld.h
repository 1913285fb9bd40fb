#pragma once

// What the chat-screen test programs share: the real local storage of one test in a fresh
// temporary working folder, the fakes every chat screen of theirs runs over, their text
// messages and the shown screen. Header-only; a test using it links `chat`.

#include "chat/HistoryWidget.h"
#include "files/DataTaskServices.h"
#include "files/SessionDataTaskServices.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeChatScreenHost.h"
#include "support/fakes/FakeHistoryListContent.h"
#include "support/fakes/FakeHistoryListTraffic.h"

#include <QtTest>

#include <memory>

namespace ChatScreenWorld {

using ScopedStore = TestSupport::ScopedInstall<DataTaskServices, &setDataTaskServices>;

// One test's local storage in a new temporary working folder: the settings read, no map there
// yet, then an empty map written. The test class makes it in init() and drops it in cleanup(),
// which resets the storage, closes the user folder and removes the folder.
class FreshStorage {
public:
    FreshStorage() {
        Local::readSettings();
        QCOMPARE(Local::readMap(QByteArray()), Local::ReadMapFailed);
        Local::_writeMap(Local::WriteMapNow);
    }
    ~FreshStorage() {
        Local::reset();
        Local::closeUserFolder();
    }
    FreshStorage(const FreshStorage &) = delete;
    FreshStorage &operator=(const FreshStorage &) = delete;

    // The working folder, ending in "/".
    QString path() const { return _dir.path(); }

private:
    TestSupport::TempWorkingDir _dir;
};

// The fakes under a chat screen, recording into one log: the data tasks on the session's
// store, the message list's traffic and content, and the screen's host. A screen fixture
// derives from its world first and from these next, so that they are installed before its
// own fakes and its screen are made, and still there when those are gone.
struct ScreenFakes {
    explicit ScreenFakes(TestSupport::CallLog *log) : traffic(log), content(log), chatHost(log) {}

    SessionDataTaskServices store;
    ScopedStore useStore{&store};
    TestSupport::FakeHistoryListTraffic traffic;
    TestSupport::ScopedHistoryListTraffic useTraffic{&traffic};
    TestSupport::FakeHistoryListContent content;
    TestSupport::ScopedHistoryListContent useContent{&content};
    TestSupport::FakeChatScreenHost chatHost;
    TestSupport::ScopedChatScreenHost useChatHost{&chatHost};
};

// A text message "text of <uid>" of the chat from `from`, at the timestamp (the decimal text of
// its milliseconds), of the chat type its name tells, read and delivered; sent when
// `outgoing`, else received. The caller registers it.
inline Xmpp::Message *textMessage(const QString &chat, const QString &uid, const QString &from,
                                  const QString &timestamp, bool outgoing) {
    auto *m = new Xmpp::Message(uid);
    m->setType(Xmpp::Message::Text);
    m->setContent(QStringLiteral("text of ") + uid);
    m->setWith(chat);
    m->setSrc(from);
    m->setTimestamp(timestamp);
    m->setChatType(Xmpp::Peer::checkNameIsGroup(chat)     ? Xmpp::Message::GroupChat
                   : Xmpp::Peer::checkNameIsChannel(chat) ? Xmpp::Message::ChannelChat
                                                          : Xmpp::Message::SingleChat);
    m->setDir(outgoing ? Xmpp::Message::Send : Xmpp::Message::Recv);
    m->setReadState(Xmpp::Message::Read);
    m->setState(Xmpp::Message::Success);
    return m;
}

// A chat screen with nothing open, 500 × 400 and shown.
inline std::unique_ptr<HistoryWidget> shownScreen() {
    auto screen = std::make_unique<HistoryWidget>(nullptr);
    screen->resize(500, 400);
    screen->show();
    return screen;
}

} // namespace ChatScreenWorld
