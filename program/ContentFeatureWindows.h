#pragma once

// The separate windows the signed-in content opens: the channels' top articles and the
// workspace; the crop box of a new profile photo, which uploads the square chosen; the QR
// code box of a group, channel or bot profile; and the owner transfer list and the
// conference member chooser of a group. What else the feature boxes are asked (the contact
// request, ...) goes on to the feature boxes that were registered before, so that this
// registration adds to them instead of replacing them.
//
// User-interface thread only.

#include "main/mainpages.h"

class ContentFeatureWindows : public MainFeatureBoxes {
public:
    ContentFeatureWindows();
    ~ContentFeatureWindows() override;
    ContentFeatureWindows(const ContentFeatureWindows &) = delete;
    ContentFeatureWindows &operator=(const ContentFeatureWindows &) = delete;

    QWidget *createTopArticles(int width) override;
    QWidget *createWorkspace(const QString &title) override;
    LayeredWidget *createConferenceChooser(const QString &name, int kind,
                                           Xmpp::Peer *group) override;
    LayeredWidget *createSubscribeUserBox(Xmpp::Peer *user) override;
    LayeredWidget *createSimpleListBox(const QStringList &names, int peerType, Xmpp::Peer *group,
                                       const QString &title) override;
    LayeredWidget *
    createApplicationInformBox(std::function<void(Xmpp::Peer *)> openProfile) override;
    LayeredWidget *createSetUserAliasBox(const QString &user, const QString &alias) override;
    LayeredWidget *createPropertySetBox(const QString &title, const QString &placeholder,
                                        const QString &value, PropertyCheck check) override;
    LayeredWidget *createJoinGroupBox(Xmpp::Peer *group) override;
    LayeredWidget *createInviteToGroupBox(const QString &group, int width) override;
    LayeredWidget *createPhotoCropBox(const QImage &picture, const QString &peerName) override;
    LayeredWidget *createQRCodeBox(const QString &content, bool image) override;

private:
    MainFeatureBoxes *_features; // registered before, or null
};
