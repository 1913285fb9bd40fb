#pragma once

// The chat-list tests' world: the real registry of histories (Histories, whose History is
// what the chat list's rows point at), installed for App::history and friends; a history
// host that hands createDialog to the list under test as the main content does; the peer
// registry with named users, groups, channels and bots (nicknames set without a database);
// and the own account's name. Chats get their chat-list key the way the history gives it:
// from a date (whole seconds), with the pinned (10) or own-chat (0xFFFF) top order in the
// high 16 bits. Header-only; a test using it links `main`.

#include "app/HistoryRegistry.h"
#include "history/History.h"
#include "history/HistoryHost.h"
#include "history/HistoryTypes.h"
#include "main/dialogs/dialogsinner.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/ScopedInstall.h"

#include <QDateTime>

#include <memory>

namespace TestSupport {

constexpr const char *kChatListSelf = "u100";

// What the history tells the main content: the chat-list row of a history to create or
// move goes to the list, when one is set; the rest is recorded.
class ChatListHistoryHost : public HistoryHost {
public:
    explicit ChatListHistoryHost(CallLog *log) : _log(log) {}
    void dlgUpdated(History *h) override { _log->add("dlgUpdated " + h->peerName()); }
    void createDialog(History *h) override {
        if (list) list->createDialog(h);
    }
    void newUnreadMsg(History *, HistoryItem *) override {}
    void historyCleared(History *) override {}
    void updateCounter() override {}
    void mediaOverviewUpdated(const QString &, int) override {}
    void historyToDown(History *) override {}
    void removePartMsgByID(const QString &) override {}
    void msgUpdated(const QString &, const HistoryItem *) override {}
    void notifyClear(History *) override {}

    DialogsInner *list = nullptr;

private:
    CallLog *_log;
};

// A message item of a fixed zero height: what the chat list shows of a found or last message.
class ChatListItem : public HistoryItem {
public:
    ChatListItem(History *history, HistoryBlock *block, Xmpp::Message *message)
        : HistoryItem(history, block, message) {}
    void initDimensions() override {}
    int resize(int) override { return 0; }
    int type() const override { return HistoryItemMessage; }
    void draw(Painter &, uint32) const override {}
    void drawInDialog(Painter &, const QRect &, bool, const HistoryItem *&, Text &) const override {
    }
    QString notificationText() const override { return uuid(); }
};

// The unread bar, of no height either.
class ChatListUnreadBar : public HistoryUnreadBar {
public:
    using HistoryUnreadBar::HistoryUnreadBar;
    void initDimensions() override {}
    int resize(int) override { return 0; }
    void draw(Painter &, uint32) const override {}
    void drawInDialog(Painter &, const QRect &, bool, const HistoryItem *&, Text &) const override {
    }
    QString notificationText() const override { return text(); }
};

class ChatListItemFactory : public HistoryItemFactory {
public:
    HistoryItem *createMessage(History *h, HistoryBlock *b, Xmpp::Message *m) override {
        return new ChatListItem(h, b, m);
    }
    HistoryItem *createTips(History *h, HistoryBlock *b, Xmpp::Message *m) override {
        return new ChatListItem(h, b, m);
    }
    HistoryItem *createDate(History *, HistoryBlock *, const QDateTime &) override {
        return nullptr;
    }
    HistoryUnreadBar *createUnreadBar(History *h, HistoryBlock *b, int count,
                                      const QDateTime &date) override {
        return new ChatListUnreadBar(h, b, count, date);
    }
};

struct ChatListWorld {
    using ScopedHistoryRegistry = ScopedInstall<App::HistoryRegistry, &App::setHistoryRegistry>;
    using ScopedHost = ScopedInstall<HistoryHost, &setHistoryHost>;
    using ScopedFactory = ScopedInstall<HistoryItemFactory, &setHistoryItemFactory>;

    CallLog log;
    FakeClientIdentity identity; // fresh client ids of service items
    ScopedClientIdentity useIdentity{&identity};
    ChatListHistoryHost host{&log};
    ScopedHost useHost{&host};
    ChatListItemFactory factory;
    ScopedFactory useFactory{&factory};
    std::vector<std::unique_ptr<Xmpp::Message>> messages;
    std::unique_ptr<Histories> histories = std::make_unique<Histories>();
    std::unique_ptr<ScopedHistoryRegistry> useRegistry =
        std::make_unique<ScopedHistoryRegistry>(histories.get());

    ChatListWorld() { Xmpp::setSelf(QLatin1String(kChatListSelf)); }
    ~ChatListWorld() {
        histories.reset();
        useRegistry.reset();
        Xmpp::peerData()->clear();
        Xmpp::setSelf(QString());
    }

    // A user ("u" and digits) with a nickname; its search characters follow the nickname.
    Xmpp::User *addUser(const QString &name, const QString &nick) {
        Xmpp::User *user = add<Xmpp::User>(&Xmpp::Peers::addUser, name, nick,
                                           [](Xmpp::User &u) { u.setPushState(true); });
        return user;
    }
    // A group ("u<digits>_<digits>") with its members.
    Xmpp::Group *addGroup(const QString &name, const QString &nick, const QStringList &members) {
        return add<Xmpp::Group>(&Xmpp::Peers::addGroup, name, nick,
                                [&members](Xmpp::Group &g) { g.setMembers(members); });
    }
    Xmpp::Channel *addChannel(const QString &name, const QString &nick) {
        return add<Xmpp::Channel>(&Xmpp::Peers::addChannel, name, nick);
    }
    Xmpp::Bot *addBot(const QString &name, const QString &nick) {
        return add<Xmpp::Bot>(&Xmpp::Peers::addBot, name, nick);
    }

    History *history(const QString &name) { return histories->findOrInsert(name, 0); }
    // The chat's key from a date `seconds` after 1970 (forced), as a new message gives it.
    History *place(const QString &name, qint64 seconds) {
        History *h = history(name);
        h->setPosInDialogsDate(QDateTime::fromSecsSinceEpoch(seconds), true);
        return h;
    }
    void pin(const QString &name) { Xmpp::peerData()->addDialogToTop(name, false); }

    // A stored message of the chat, received `seconds` after 1970 (UTC), kept by the world.
    Xmpp::Message *message(const QString &uid, const QString &peer, qint64 seconds,
                           const QString &text = QString()) {
        auto stored = std::make_unique<Xmpp::Message>(uid);
        stored->setWith(peer);
        stored->setSrc(peer);
        stored->setTimestamp(QString::number(seconds * 1000));
        stored->setDir(Xmpp::Message::Recv);
        stored->setContent(text);
        messages.push_back(std::move(stored));
        return messages.back().get();
    }

private:
    // The registry's copy of a peer of that kind, made without writing to a database.
    template <typename Kind, typename Extra = void (*)(Kind &)>
    Kind *add(
        Kind *(Xmpp::Peers::*adder)(Kind *, bool), const QString &name, const QString &nick,
        Extra extra = [](Kind &) {}) {
        Kind passed(name);
        passed.setAutoSave(false);
        passed.setNickname(nick);
        extra(passed);
        Kind *registered = (Xmpp::peerData()->*adder)(&passed, false);
        registered->setAutoSave(false);
        return registered;
    }
};

} // namespace TestSupport
