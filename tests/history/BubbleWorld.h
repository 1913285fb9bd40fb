#pragma once

// The message items' test world: a group and a one-to-one chat with their histories, the
// sender with a photo and a link, stored messages built by hand, message items made and
// registered over them, and the two icons the bubbles paint (solid squares, so a picture tells
// them apart).

#include "HistoryWorld.h"

#include "app/AppResources.h"
#include "history/HistoryMessage.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "support/fakes/FakePeerEnvironment.h"
#include "ui/text/textlinks.h"

namespace BubbleWorld {

inline QColor failedColour() { return QColor(220, 20, 60); }
inline QColor burnColour() { return QColor(255, 140, 0); }
inline QColor photoColour() { return QColor(20, 160, 80); }

// A link that names the peer it opens.
class PeerLink : public TextLink {
public:
    explicit PeerLink(const QString &peer) : TextLink(QStringLiteral("peer:") + peer) {}
};

class Environment : public TestSupport::FakePeerEnvironment {
public:
    TextLinkPtr peerLink(const QString &peer) override { return TextLinkPtr(new PeerLink(peer)); }
    Xmpp::PeerImagePtr cloudImage(const QString &owner, const QString &key) override {
        return Xmpp::PeerImagePtr(
            new TestSupport::FakePeerImage("cloud:" + owner + ":" + key, true, photoColour()));
    }
    // Every user without a picture of their own shows the same green disc.
    Xmpp::PeerImagePtr userDefAvatar(int) override { return _avatar; }

private:
    Xmpp::PeerImagePtr _avatar{new TestSupport::FakePeerImage("avatar", true, photoColour())};
};

// The icons are the media registry's plain storage, filled when the media load: the test puts
// its own squares there (of `side` logical pixels, twice as many on a high-density screen).
inline void setIcon(const QPixmap *slot, const QColor &colour, int side, int factor = 1) {
    QPixmap square(side * factor, side * factor);
    square.fill(colour);
    square.setDevicePixelRatio(factor);
    *const_cast<QPixmap *>(slot) = square;
}

inline void setBubbleIcons(int factor = 1) {
    setIcon(App::msgSendFailedIcon(), failedColour(), 16, factor);
    setIcon(App::burnIcon(), burnColour(), 35, factor);
}

inline void clearBubbleIcons() {
    *const_cast<QPixmap *>(App::msgSendFailedIcon()) = QPixmap();
    *const_cast<QPixmap *>(App::burnIcon()) = QPixmap();
}

struct World {
    Environment environment;
    TestSupport::ScopedPeerEnvironment useEnvironment{&environment};
    HistoryWorld::World history;
    History *group = nullptr;
    History *single = nullptr;

    World() {
        Xmpp::User sender(QStringLiteral("u7"));
        sender.setAutoSave(false);
        sender.setNickname(QStringLiteral("Annie"));
        Xmpp::peerData()->addUser(&sender, false);
        Xmpp::User peer(QStringLiteral("u8"));
        peer.setAutoSave(false);
        peer.setNickname(QStringLiteral("Bert"));
        Xmpp::peerData()->addUser(&peer, false);
        Xmpp::Group room(QStringLiteral("u1_9"));
        room.setAutoSave(false);
        room.setNickname(QStringLiteral("Team"));
        Xmpp::peerData()->addGroup(&room, false);
        group = history.histories->findOrInsert(QStringLiteral("u1_9"), 0);
        single = history.histories->findOrInsert(QStringLiteral("u8"), 0);
    }

    // A stored message of the chat: incoming ones from u7 in the group, from u8 alone.
    Xmpp::Message *message(const QString &uid, History *chat, bool out, const QString &text,
                           Xmpp::Message::ChatMessageType type = Xmpp::Message::Text) {
        Xmpp::Message *stored = history.message(uid, chat->peerName(), 1000,
                                                out ? Xmpp::Message::Send : Xmpp::Message::Recv);
        if (!out) stored->setSrc(chat == group ? QStringLiteral("u7") : QStringLiteral("u8"));
        if (chat == group) stored->setChatType(Xmpp::Message::GroupChat);
        stored->setType(type);
        stored->setContent(text);
        return stored;
    }

    // The item of a stored message, registered and measured, laid out at the width.
    HistoryMessage *item(Xmpp::Message *stored, History *chat, int width = 600) {
        chat->setWidth(width);
        auto *made = new HistoryMessage(chat, nullptr, stored);
        HistoryItem *kept = regItem(chat->peerName(), made, false);
        if (kept) kept->resize(width);
        return static_cast<HistoryMessage *>(kept);
    }

    // Makes the stored message quote a message of `src` of that type and content.
    static void quote(Xmpp::Message *stored, const QString &src, int type, const QString &content) {
        stored->setReplyInfo(content, Xmpp::Message::ChatMessageType(type), src,
                             QStringLiteral("quoted"), QString());
        stored->setReplyState(true);
    }
};

} // namespace BubbleWorld
