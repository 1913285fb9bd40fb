#pragma once

// The push extension on the session fixture (header only; each tst_*.cpp is its own
// program): the manager with its databases and the extension in the client's chain, the
// follow-ups faked into one event list together with the signals the tests follow, the
// announced tips, and builders of the stanzas the server sends. The own user is u100 on
// im.test; the server speaks as "im.test", a group's room as "<group>@conference.im.test".

#include "core/settings.h"
#include "core/types.h"
#include "protocol/protobufLayer.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/Tips.h"
#include "session/sync/PushFollowUps.h"
#include "session/sync/XmppInfoSyncManager.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxClientExtension.h"

#include <QDomDocument>
#include <QSignalSpy>

#include <memory>

namespace PushTest {

constexpr quint64 kStored = ~quint64(0);
inline QString serverJid() { return QStringLiteral("im.test"); }
inline QString room(const QString &group, const QString &occupant = QString()) {
    return group + QStringLiteral("@conference.im.test") +
           (occupant.isEmpty() ? QString() : QLatin1Char('/') + occupant);
}
inline QString userJid(const QString &name) { return name + QStringLiteral("@im.test"); }
inline QString b64(const google::protobuf::MessageLite &message) {
    return QString::fromLatin1(protobuf::base64ByteArrayFrom(&message));
}

// The follow-ups, recorded as "sync:<section>" (with "@<version>" when it is not the stored
// one), "remove:<user>:<inform>" and "accept:<user>:<reason>:<back>".
class FakeFollowUps : public Xmpp::SectionSyncs, public Xmpp::FriendRequests {
public:
    explicit FakeFollowUps(QStringList *events) : m_events(events) {}
    bool syncResult = true;

    bool syncGroupInfoWithVersion(const QString &, quint64 v) override { return sync("groups", v); }
    bool syncFriendInfoWithVersion(quint64 v) override { return sync("friends", v); }
    bool syncGlobalParamWithVersion(quint64 v) override { return sync("global", v); }
    bool syncPrivateInfoWithVersion(quint64 v) override { return sync("private", v); }
    bool syncPublicInfoWithVersion(quint64 v) override { return sync("public", v); }
    void removeUserSubscription(const QString &user, bool inform) override {
        *m_events << QStringLiteral("remove:%1:%2").arg(user).arg(int(inform));
    }
    bool acceptUserSubscription(const QString &user, const QString &reason, bool back) override {
        *m_events << QStringLiteral("accept:%1:%2:%3").arg(user, reason).arg(int(back));
        return true;
    }

private:
    bool sync(const char *section, quint64 version) {
        QString e = QStringLiteral("sync:") + QLatin1String(section);
        if (version != kStored) e += QLatin1Char('@') + QString::number(version);
        *m_events << e;
        return syncResult;
    }
    QStringList *m_events;
};

class PushFixture {
public:
    PushFixture() : follow(&events) {
        ext = f.manager->infoSyncManager();
        ext->setSectionSyncs(&follow);
        ext->setFriendRequests(&follow);
        f.manager->connectSubManagerSignals();
        Xmpp::XmppManager *m = f.manager.get();
        QObject::connect(m, &Xmpp::XmppManager::newMessageReceived, m, [this](Xmpp::Message *tip) {
            Xmpp::Tips t;
            if (tip) t.load(tip->content());
            tips << t;
            events << QStringLiteral("tip:%1").arg(int(t.type));
        });
        const auto note = [this](const char *what) {
            return [this, what] { events << QLatin1String(what); };
        };
        QObject::connect(m, &Xmpp::XmppManager::deleteAllDialog, m, note("deleteAllDialog"));
        QObject::connect(m, &Xmpp::XmppManager::groupJoinReqeust, m, note("groupJoinReqeust"));
        QObject::connect(m, &Xmpp::XmppManager::userAndGroupInform, m, note("userAndGroupInform"));
        QObject::connect(m, &Xmpp::XmppManager::userSubscribedReqeust, m,
                         note("userSubscribedReqeust"));
        QObject::connect(m, &Xmpp::XmppManager::groupDestroyed, m, note("groupDestroyed"));
        QObject::connect(m, &Xmpp::XmppManager::peersSelfUpdated, m, note("peersSelfUpdated"));
        QObject::connect(m, &Xmpp::XmppManager::peersSelfOrvoChanged, m,
                         note("peersSelfOrvoChanged"));
        QObject::connect(m, &Xmpp::XmppManager::newPeerAdded, m,
                         [this](const QString &name) { events << "newPeerAdded:" + name; });
        QObject::connect(m, &Xmpp::XmppManager::peersUserUpdated, m,
                         [this](Xmpp::User *u) { events << "userUpdated:" + u->name(); });
        QObject::connect(m, &Xmpp::XmppManager::peersGroupUpdated, m,
                         [this](Xmpp::Group *g) { events << "groupUpdated:" + g->name(); });
        QObject::connect(m, &Xmpp::XmppManager::peersGroupMembersRemoved, m,
                         [this](Xmpp::Peer *g, const QStringList &members) {
                             events << "membersRemoved:" + g->name() + ":" + members.join(',');
                         });
        QObject::connect(m, &Xmpp::XmppManager::peersSubscribedBotsAdded, m,
                         [this](const QString &bot) { events << "botsAdded:" + bot; });
        QObject::connect(m, &Xmpp::XmppManager::peersSubscribedBotsRemoved, m,
                         [this](const QString &bot) { events << "botsRemoved:" + bot; });
        // The own user is known to the registry, as after the first synchronisation.
        Xmpp::User self{QStringLiteral("u100")};
        self.setNickname(QStringLiteral("Me"));
    }
    ~PushFixture() {
        Xmpp::XmppInfoSyncManager::forgetPulledPushes();
        Xmpp::messageData()->clear();
        cSetSecurityMode(true);
    }

    // Offers the stanza to the client's extensions in their order, as the stream does.
    bool offer(const QString &xml) {
        QDomDocument doc;
        if (!doc.setContent(xml, true)) return false;
        const QList<JxClientExtension *> chain = f.manager->client()->extensions();
        for (JxClientExtension *e : chain)
            if (e->handleStanza(doc.documentElement())) return true;
        return false;
    }

    // A stored user or group, as the synchronisation leaves them.
    static void storeUser(const QString &name, const QString &nick = QStringLiteral("N")) {
        Xmpp::User u{name};
        u.setNickname(nick);
    }
    // A group of the owner with these members (the own user among them unless left out).
    static void storeGroup(const QString &name, const QString &owner, const QStringList &members,
                           bool hide = false, const QStringList &managers = {}) {
        Xmpp::Group g{name};
        g.setNickname(QStringLiteral("Room"));
        g.setOwner(owner);
        g.setMembers(members);
        g.setMemberHide(hide);
        QVariantMap m;
        for (const QString &n : managers) m.insert(n, n);
        g.setManagers(m);
    }
    // The registry announces the peer as the synchronisation does.
    static void arriveUser(const QString &name) {
        Xmpp::User u{name};
        u.setNickname(QStringLiteral("N"));
        Xmpp::peerData()->addUser(&u, true);
    }
    static void arriveGroup(const QString &name) {
        Xmpp::Group g{name};
        g.setAutoSave(false);
        if (g.load()) Xmpp::peerData()->addGroup(&g, true);
    }

    QStringList sentElements() const {
        QStringList out;
        for (const TestSupport::SentStanza &s : f.sent)
            out << s.kind + QLatin1Char(':') + (s.element.isEmpty() ? s.type : s.element);
        return out;
    }

    InitOpenSSL openssl;
    TestSupport::SessionFixture f{true, TestSupport::SessionFixture::Storage::AccountDatabases};
    QStringList events;
    FakeFollowUps follow;
    Xmpp::XmppInfoSyncManager *ext = nullptr;
    QList<Xmpp::Tips> tips;
};

// Stanzas of the server and of the rooms.
inline QString presence(const QString &from, const QString &inner, const QString &id = "p1") {
    return QStringLiteral("<presence xmlns='jabber:client' from='%1' id='%2'>%3</presence>")
        .arg(from, id, inner);
}
inline QString message(const QString &from, const QString &inner, const QString &id = "m1",
                       const QString &type = QString()) {
    const QString typeAttr = type.isEmpty() ? QString() : QStringLiteral(" type='%1'").arg(type);
    return QStringLiteral("<message xmlns='jabber:client' from='%1' id='%2'%3>%4</message>")
        .arg(from, id, typeAttr, inner);
}
inline QString properties(const QString &name, const QString &value = QString()) {
    return QStringLiteral("<properties xmlns='http://www.jivesoftware.com/xmlns/xmpp/"
                          "properties'><property><name>%1</name><value type='string'>%2</value>"
                          "</property></properties>")
        .arg(name, value);
}
inline QString x(const QString &ns, const QString &inner) {
    return QStringLiteral("<x xmlns='%1'>%2</x>").arg(ns, inner);
}
inline QString muc(const char *path) {
    return QStringLiteral("http://jabber.org/protocol/") + QLatin1String(path);
}
inline QString own(const char *path) {
    return QLatin1String(TestSupport::kSessionBase) + QLatin1String(path);
}

// The tip a group push told in its group, by the push's id and its sender as the room's
// address gives it (the member; empty for the room itself or the service); with `owner`, the
// owner tip beside a settings push. Null when the group holds none.
inline Xmpp::Message *pushTip(const QString &group, const QString &id,
                              const QString &sender = QString(), bool owner = false) {
    using Road = Xmpp::Messages::TipRoad;
    return Xmpp::messageData()->heldTip(
        group,
        Xmpp::Messages::tipKey(owner ? Road::OwnerChange : Road::GroupPush, group, sender, id));
}
// The tip of any sender's push of that id in the chat's history (the owner tip among them),
// for tables whose pushes come from many senders; null when none.
inline Xmpp::Message *anyPushTip(const QString &chat, const QString &id) {
    Xmpp::Peer *peer = Xmpp::peerData()->peer(chat);
    QString key = peer ? peer->lastMessage() : QString();
    for (int i = 0; !key.isEmpty() && i < 100000; ++i) {
        Xmpp::Message *m = Xmpp::messageData()->message(key);
        if (!m) break;
        if (m->type() == Xmpp::Message::Tips && key.section(Xmpp::Message::kChatKeyMark, -1) == id)
            return m;
        key = m->prev();
    }
    return nullptr;
}

} // namespace PushTest
