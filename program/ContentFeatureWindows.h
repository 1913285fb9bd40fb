#pragma once

// The channel, bot and workspace windows as the title bar and the signed-in content ask for
// them: the title bar's "Bots" and "Channels" open the subscribed-bot and subscribed-channel
// boxes, and the content's top-article and workspace openers get their separate windows.
// What else the two interfaces ask (the contact and group boxes, the conference chooser, ...)
// goes on to the navigation and the feature boxes that were registered before, so that this
// registration adds to them instead of replacing them.
//
// User-interface thread only.

#include "app/title.h"
#include "main/mainpages.h"

class ContentFeatureWindows : public TitleNavigation, public MainFeatureBoxes {
public:
    ContentFeatureWindows();
    ~ContentFeatureWindows() override;
    ContentFeatureWindows(const ContentFeatureWindows &) = delete;
    ContentFeatureWindows &operator=(const ContentFeatureWindows &) = delete;

    // TitleNavigation
    LayeredWidget *contactsBox(int width) override;
    LayeredWidget *groupsBox(const QStringList &groups, int peerType) override;
    LayeredWidget *channelsBox(int width) override;
    LayeredWidget *botsBox(int width) override;
    LayeredWidget *discoveryBox() override;
    LayeredWidget *aboutBox() override;
    LayeredWidget *passcodeBox(std::function<void()> authed) override;

    // MainFeatureBoxes
    QWidget *createTopArticles(int width) override;
    QWidget *createWorkspace(const QString &title) override;
    LayeredWidget *createConferenceChooser(const QString &name, int kind,
                                           Xmpp::Peer *group) override;
    LayeredWidget *createSubscribeUserBox(Xmpp::Peer *user) override;
    LayeredWidget *createSimpleListBox(const QStringList &names, int peerType, Xmpp::Peer *group,
                                       const QString &title) override;

private:
    // What the other entries go on to (the shell's placeholder when none was registered),
    // and what the registration replaced (null for the placeholder).
    TitleNavigation *_navigation;
    TitleNavigation *_replacedNavigation = nullptr;
    MainFeatureBoxes *_features;
};
