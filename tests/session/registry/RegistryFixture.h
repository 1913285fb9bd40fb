#pragma once

// The registries' test account (header only; each tst_*.cpp is its own program): an open
// database pair in a fresh working directory, the own user u1, a contact u2 (and stored users
// u3, u4), a group u1_1 of u1, u2 and u3, and stored messages made on demand.

#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "session/registry/PeerEvents.h"
#include "session/registry/Peers.h"
#include "session/registry/Tips.h"
#include "storage/localdb.h"

#include "support/TempWorkingDir.h"

#include <QScopedPointer>
#include <QStringList>
#include <QtTest/QtTest>

namespace RegistryTest {

inline const QByteArray &dbKey() {
    static const QByteArray key =
        QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    return key;
}
inline QString account() { return QStringLiteral("u1@example.org"); }

class Account {
public:
    Account() : _dir(new TestSupport::TempWorkingDir()) {
        _ok = Local::DB::initDB(account(), dbKey());
        Xmpp::setSelf(QStringLiteral("u1"));
        Xmpp::setCustomerServer(QString());
        for (const char *name : {"u1", "u2", "u3", "u4"}) {
            Xmpp::User u(QString::fromLatin1(name));
            u.setNickname(QStringLiteral("Nick ") + QString::fromLatin1(name));
        }
        {
            Xmpp::Group g(QStringLiteral("u1_1"));
            g.setNickname(QStringLiteral("Room"));
            g.setOwner(QStringLiteral("u1"));
            g.setMembers({"u1", "u2", "u3"});
        }
        Xmpp::peerData()->clear();
        Xmpp::messageData()->clear();
        Xmpp::messageData()->clearCachedDestoryed();
        Xmpp::messageData()->setClock(nullptr);
        GroupTopManager::shareInstance()->reset();
        Xmpp::peerData()->setContacts({"u2"}, false);
        Xmpp::peerData()->setJoinedGroups({"u1_1"}, false);
        Xmpp::peerData()->load();
    }
    ~Account() {
        Xmpp::messageData()->clear();
        Xmpp::peerData()->clear();
        GroupTopManager::shareInstance()->reset();
        Local::DB::closeDB();
        Xmpp::setSelf(QString());
    }
    bool ok() const { return _ok; }
    QString dir() const { return _dir->path(); }

private:
    QScopedPointer<TestSupport::TempWorkingDir> _dir;
    bool _ok = false;
};

// The account of each test function of a test class: its init() opens one, its cleanup()
// closes it.
class AccountPerTest {
public:
    // A failure to open is the failure of the test function about to run.
    void open() {
        _account.reset(new Account());
        QVERIFY(_account->ok());
    }
    void close() { _account.reset(); }
    QString dir() const { return _account->dir(); }

private:
    QScopedPointer<Account> _account;
};

// A stored text message; received ones are unread.
struct Spec {
    QString uid;
    QString with = QStringLiteral("u2");
    QString src = QStringLiteral("u2");
    quint64 time = 0;
    int seqNo = 0;
    bool received = true;
    Xmpp::Message::ChatMessageType type = Xmpp::Message::Text;
    QString content;
    bool security = false;
    bool attention = false;
    bool burn = false; // burns after reading
};

inline Xmpp::Message *make(const Spec &s) {
    auto *m = new Xmpp::Message(s.uid);
    m->setType(s.type);
    m->setContent(s.content.isEmpty() ? QStringLiteral("text of ") + s.uid : s.content);
    m->setWith(s.with);
    m->setSrc(s.src);
    m->setTimestamp(QString::number(s.time));
    m->setChatType(Xmpp::Peer::checkNameIsGroup(s.with) ? Xmpp::Message::GroupChat
                                                        : Xmpp::Message::SingleChat);
    m->setDir(s.received ? Xmpp::Message::Recv : Xmpp::Message::Send);
    m->setReadState(s.received ? Xmpp::Message::Unread : Xmpp::Message::Read);
    m->setState(Xmpp::Message::Success);
    m->setSecurity(s.security);
    m->setAttention(s.attention);
    if (s.burn) m->setBurnType(Xmpp::Message::BurnShould);
    if (s.seqNo) m->setSeqNo(s.seqNo);
    return m;
}

// A screenshot notice's tip as an earlier version kept it, under `key` (the notice's uid, or
// the uid's chat key): no sender, not received, unnumbered.
inline Spec oldTip(const QString &key, const QString &with, quint64 time) {
    Spec s;
    s.uid = key;
    s.with = with;
    s.src.clear();
    s.received = false;
    s.type = Xmpp::Message::Tips;
    s.content = Xmpp::Tips(Xmpp::Tips::Screenshot, QStringLiteral("u3"), QString(), QString(),
                           QString(), false, QString())
                    .dump();
    s.time = time;
    return s;
}

// make() and store it through the registry into its chat's chains.
inline Xmpp::Message *store(const Spec &s) {
    Xmpp::Message *m = make(s);
    Xmpp::messageData()->cacheMessage(s.with, m);
    return m;
}

// A chain read through the registry, from its head.
inline QStringList history(const QString &peer) {
    QStringList out;
    Xmpp::Peer *p = Xmpp::peerData()->peer(peer);
    QString uid = p ? p->lastMessage() : QString();
    while (!uid.isEmpty() && out.size() < 10000) {
        out << uid;
        Xmpp::Message *m = Xmpp::messageData()->message(uid);
        uid = m ? m->prev() : QString();
    }
    return out;
}

inline QStringList unreadChain(const QString &peer) {
    QStringList out;
    Xmpp::Peer *p = Xmpp::peerData()->peer(peer);
    QString uid = p ? p->firstUnreadMessage() : QString();
    while (!uid.isEmpty() && out.size() < 10000) {
        out << uid;
        Xmpp::Message *m = Xmpp::messageData()->message(uid);
        uid = m ? m->nextUnread() : QString();
    }
    return out;
}

inline QStringList attentionChain(const QString &group) {
    QStringList out;
    Xmpp::Group *g = Xmpp::peerData()->group(group);
    QString uid = g ? g->lastAttention() : QString();
    while (!uid.isEmpty() && out.size() < 10000) {
        out << uid;
        Xmpp::Message *m = Xmpp::messageData()->message(uid);
        uid = m ? m->prevAttention() : QString();
    }
    return out;
}

} // namespace RegistryTest
