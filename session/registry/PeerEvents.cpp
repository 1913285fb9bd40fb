/*
 * Chooses who hears of the peer registry's changes: the receiver installed in an atomic pointer,
 * else a built-in one that emits each call as the XmppManager signal of the same name. The pointer
 * is read anew on each peerEvents call, so a change of receiver reaches callers that ask again,
 * not those still holding the earlier pointer.
 */
#include "session/registry/PeerEvents.h"

#include "session/login/XmppManager.h"

#include <atomic>

namespace Xmpp {
namespace {

std::atomic<PeerEvents *> gEvents{nullptr};

// Without a receiver of their own the changes go out as the session manager's signals
// (nothing while no manager exists).
class ManagerSignals : public PeerEvents {
public:
    // Looks the manager up on each call rather than keeping it, so one created later is found. f
    // runs before send returns and is not stored, which is why the lambdas below may capture their
    // arguments by reference.
    template <typename F>
    static void send(F f) {
        if (XmppManager *m = manager()) f(m);
    }
    void peersLoaded() override {
        send([](XmppManager *m) { emit m->peersLoaded(); });
    }
    // Only the pointer is passed on: a slot on a queued connection runs later and needs the User
    // to be still alive.
    void peersUserAdded(User *u) override {
        send([u](XmppManager *m) { emit m->peersUserAdded(u); });
    }
    void peersUserUpdated(User *u) override {
        send([u](XmppManager *m) { emit m->peersUserUpdated(u); });
    }
    void peersPeerRemoved(Peer *p) override {
        send([p](XmppManager *m) { emit m->peersPeerRemoved(p); });
    }
    void peersContactsUpdated() override {
        send([](XmppManager *m) { emit m->peersContactsUpdated(); });
    }
    void peersGroupAdded(Group *g) override {
        send([g](XmppManager *m) { emit m->peersGroupAdded(g); });
    }
    void peersGroupsUpdated() override {
        send([](XmppManager *m) { emit m->peersGroupsUpdated(); });
    }
    void peersGroupUpdated(Group *g) override {
        send([g](XmppManager *m) { emit m->peersGroupUpdated(g); });
    }
    void peersGroupMembersRemoved(Peer *g, const QStringList &members) override {
        send([&](XmppManager *m) { emit m->peersGroupMembersRemoved(g, members); });
    }
    void peersSubscribedChannelsUpdated() override {
        send([](XmppManager *m) { emit m->peersSubscribedChannelsUpdated(); });
    }
    void peersChannelsAdded(const QString &n) override {
        send([&](XmppManager *m) { emit m->peersChannelsAdded(n); });
    }
    void peersChannelsUpdated(const QString &n) override {
        send([&](XmppManager *m) { emit m->peersChannelsUpdated(n); });
    }
    void peersChannelsRemoved(const QString &n) override {
        send([&](XmppManager *m) { emit m->peersChannelsRemoved(n); });
    }
    void peersSubscribedBotsUpdated() override {
        send([](XmppManager *m) { emit m->peersSubscribedBotsUpdated(); });
    }
    void peersBotsAdded(const QString &n) override {
        send([&](XmppManager *m) { emit m->peersBotsAdded(n); });
    }
    void peersBotsUpdated(const QString &n) override {
        send([&](XmppManager *m) { emit m->peersBotsUpdated(n); });
    }
    void peersBotsRemoved(const QString &n) override {
        send([&](XmppManager *m) { emit m->peersBotsRemoved(n); });
    }
};

} // namespace

PeerEvents::~PeerEvents() = default;

PeerEvents *peerEvents() {
    // Built on first use, and not stored in gEvents, so null there keeps meaning that none is
    // installed.
    static ManagerSignals managerSignals;
    PeerEvents *installed = gEvents.load(std::memory_order_acquire);
    return installed ? installed : &managerSignals;
}

PeerEvents *setPeerEvents(PeerEvents *events) {
    // Swaps in one step, so no receiver set in between is lost from the returned values. The
    // release half pairs with the acquire load above: a thread that sees the new pointer also sees
    // the object it was built with. Null brings the default back.
    return gEvents.exchange(events, std::memory_order_acq_rel);
}

} // namespace Xmpp
