#include "program/ContentFeatureWindows.h"

#include "boxes/ChannelTopArticleBox.h"
#include "boxes/WorkspaceBox.h"

ContentFeatureWindows::ContentFeatureWindows() : _features(setMainFeatureBoxes(this)) {}

ContentFeatureWindows::~ContentFeatureWindows() {
    if (mainFeatureBoxes() == this) setMainFeatureBoxes(_features);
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

LayeredWidget *
ContentFeatureWindows::createApplicationInformBox(std::function<void(Xmpp::Peer *)> openProfile) {
    return _features ? _features->createApplicationInformBox(std::move(openProfile)) : nullptr;
}

LayeredWidget *ContentFeatureWindows::createSetUserAliasBox(const QString &user,
                                                            const QString &alias) {
    return _features ? _features->createSetUserAliasBox(user, alias) : nullptr;
}
