#include "program/ContentFeatureWindows.h"

#include "boxes/ChannelTopArticleBox.h"
#include "boxes/SubscribedPeerList.h"
#include "boxes/WorkspaceBox.h"

ContentFeatureWindows::ContentFeatureWindows()
    : _navigation(titleNavigation()), _features(mainFeatureBoxes()) {
    _replacedNavigation = setTitleNavigation(this);
    setMainFeatureBoxes(this);
}

ContentFeatureWindows::~ContentFeatureWindows() {
    if (titleNavigation() == this) setTitleNavigation(_replacedNavigation);
    if (mainFeatureBoxes() == this) setMainFeatureBoxes(_features);
}

LayeredWidget *ContentFeatureWindows::contactsBox(int width) {
    return _navigation->contactsBox(width);
}

LayeredWidget *ContentFeatureWindows::groupsBox(const QStringList &groups, int peerType) {
    return _navigation->groupsBox(groups, peerType);
}

LayeredWidget *ContentFeatureWindows::channelsBox(int width) { return new ChannelBox(width); }

LayeredWidget *ContentFeatureWindows::botsBox(int width) { return new BotBox(width); }

LayeredWidget *ContentFeatureWindows::discoveryBox() { return _navigation->discoveryBox(); }

LayeredWidget *ContentFeatureWindows::aboutBox() { return _navigation->aboutBox(); }

LayeredWidget *ContentFeatureWindows::passcodeBox(std::function<void()> authed) {
    return _navigation->passcodeBox(std::move(authed));
}

QWidget *ContentFeatureWindows::createTopArticles(int width) {
    return new ChannelTopArticleBox(width);
}

QWidget *ContentFeatureWindows::createWorkspace(const QString &title) {
    return new WorkspaceBox(title);
}

LayeredWidget *ContentFeatureWindows::createConferenceChooser(const QString &name, int kind,
                                                              Xmpp::Peer *group) {
    return _features ? _features->createConferenceChooser(name, kind, group) : nullptr;
}

LayeredWidget *ContentFeatureWindows::createSubscribeUserBox(Xmpp::Peer *user) {
    return _features ? _features->createSubscribeUserBox(user) : nullptr;
}

LayeredWidget *ContentFeatureWindows::createSimpleListBox(const QStringList &names, int peerType,
                                                          Xmpp::Peer *group, const QString &title) {
    return _features ? _features->createSimpleListBox(names, peerType, group, title) : nullptr;
}
