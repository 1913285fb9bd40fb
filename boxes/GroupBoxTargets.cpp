/*
 * Forwards the group boxes' navigation requests to the signed-in content or the main window, or to
 * a replacement set by setGroupBoxTargets. The default target keeps no pointers and looks its
 * receiver up on each call, so a request made when that receiver does not exist does nothing.
 */
#include "boxes/GroupBoxTargets.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "main/mainwidget.h"

#include <utility>

GroupBoxTargets::~GroupBoxTargets() = default;

namespace {

// The signed-in content and the window, whichever exist now.
class ContentGroupBoxTargets : public GroupBoxTargets {
public:
    void choosePeer(const QString &name, const QString &messageId) override {
        if (MainWidget *content = main()) content->choosePeer(name, messageId);
    }
    void showPeerProfile(Xmpp::Peer *peer) override {
        if (MainWidget *content = main()) content->showPeerProfile(peer, false, -1, false);
    }
    // No content counts as an empty stack.
    bool hasStack() override {
        MainWidget *content = main();
        return content && !content->layoutStacks()->isEmpty();
    }
    void showBackFromStack() override {
        if (MainWidget *content = main()) content->showBackFromStack();
    }
    void hideSettings(bool fast) override {
        if (TWindow *window = App::wnd()) window->hideSettings(fast);
    }
    void transferGroupOwner(Xmpp::Peer *group, const QString &newOwner) override {
        if (MainWidget *content = main()) content->transerGroupOwner(group, newOwner);
    }

private:
    // The cast gives null both without a main object and with one of another type, so callers need
    // one check.
    static MainWidget *main() { return qobject_cast<MainWidget *>(App::main()); }
};

ContentGroupBoxTargets contentGroupBoxTargets;
// Set by tests that record where the boxes send the user; null in the program.
GroupBoxTargets *overrideTargets = nullptr;

} // namespace

GroupBoxTargets *groupBoxTargets() {
    return overrideTargets ? overrideTargets : &contentGroupBoxTargets;
}

// The pointer is not owned: the caller keeps the object alive while it is set and can pass the
// returned value back to restore the earlier state.
GroupBoxTargets *setGroupBoxTargets(GroupBoxTargets *targets) {
    return std::exchange(overrideTargets, targets);
}
