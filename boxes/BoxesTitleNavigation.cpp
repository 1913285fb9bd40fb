#include "boxes/BoxesTitleNavigation.h"

#include "boxes/OrganizationContactBox.h"
#include "boxes/OrganizationPublicPeerBox.h"
#include "boxes/PublicPeerBox.h"
#include "boxes/SimpleFoldListBox.h"
#include "boxes/SubscribedPeerList.h"

BoxesTitleNavigation::BoxesTitleNavigation()
    : _fallback(titleNavigation()), _previous(setTitleNavigation(this)) {}

BoxesTitleNavigation::~BoxesTitleNavigation() { setTitleNavigation(_previous); }

LayeredWidget *BoxesTitleNavigation::contactsBox(int width) {
    return new OrganizationContactBox(width);
}

LayeredWidget *BoxesTitleNavigation::groupsBox(const QStringList &groups, int peerType) {
    return new SimpleFoldListBox(groups, peerType);
}

LayeredWidget *BoxesTitleNavigation::channelsBox(int width) { return new ChannelBox(width); }

LayeredWidget *BoxesTitleNavigation::botsBox(int width) { return new BotBox(width); }

LayeredWidget *BoxesTitleNavigation::discoveryBox() { return new publicPeerScanBox(); }

LayeredWidget *BoxesTitleNavigation::publicPeerBox(int width) {
    return new OrganizationPublicPeerBox(width);
}

LayeredWidget *BoxesTitleNavigation::aboutBox() { return _fallback->aboutBox(); }

LayeredWidget *BoxesTitleNavigation::passcodeBox(std::function<void()> authed) {
    return _fallback->passcodeBox(std::move(authed));
}
