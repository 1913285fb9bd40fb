#pragma once

// What the program installs into the narrow interfaces of the layers below it, built by the
// program entry in this order and taken down by it in the reverse order after the event loop;
// the tests build the very same thing. Two parts: the composition itself, from the start of
// the process until after the application object is gone, and its histories, from just before
// the application object until just after it.
//
//     ProgramComposition composition;
//     {
//         ProgramComposition::Histories histories;
//         Application application(argc, argv);
//         ...
//     }
//     composition.takeDown();
//
// User-interface thread only.

#include "app/AppResources.h"
#include "app/AudioPlayerRecords.h"
#include "boxes/BackgroundBox.h"
#include "boxes/BoxesTitleNavigation.h"
#include "boxes/VoipInCallBox.h"
#include "boxes/WindowDialogs.h"
#include "history/History.h"
#include "history/HistoryMessageFactory.h"
#include "history/ItemAnimations.h"
#include "main/intro/introscreens.h"
#include "main/mainpages.h"
#include "main/mainshell.h"
#include "media/viewer/MediaView.h"
#include "program/ContentComposerHost.h"
#include "program/ContentFeatureWindows.h"
#include "program/ContentGroupWindows.h"
#include "program/ContentMediaViewChats.h"
#include "program/ContentTextClicks.h"
#include "program/ContentWebBroswerHost.h"
#include "program/OverviewCategoryRows.h"
#include "program/ProgramScreens.h"
#include "settings/SettingsScreens.h"
#include "webhelper/WebFileCloudTransfers.h"

class ProgramComposition {
public:
    ProgramComposition();
    ~ProgramComposition();
    ProgramComposition(const ProgramComposition &) = delete;
    ProgramComposition &operator=(const ProgramComposition &) = delete;

    // The histories' part: stored messages become message items (the factory outlives the
    // histories), the conversations' histories, and the links' way to an item's peer and to
    // the animated files played in the history.
    class Histories {
    public:
        Histories();
        Histories(const Histories &) = delete;
        Histories &operator=(const Histories &) = delete;

    private:
        HistoryMessageFactory _itemFactory;
        ::Histories _histories;
        HistoryLinkItems _linkItems;
    };

    // Unregisters what points into the composition and its histories, after the histories
    // and the application object are gone; the objects themselves go with the composition.
    void takeDown();

private:
    // A wallpaper chosen in the background box goes to the signed-in content.
    class ContentBackground : public ChatBackgroundTarget {
    public:
        void setChatBackground(const App::WallPaper &paper) override;
    };
    // The read-status box of a group message, the box of an incoming call and the cloud
    // category chooser that the content opens.
    class ContentEventBoxes : public MainEventBoxes {
    public:
        LayeredWidget *createMembersReadBox(const QString &, int, const QStringList &,
                                            const QStringList &) override;
        LayeredWidget *createIncomingCallBox(const QString &callId, const QString &subject,
                                             const QString &caller, const QList<QVariant> &callees,
                                             bool video, bool conference) override;
        LayeredWidget *createCategoryChooser(std::function<void(quint64)> chosen) override;
        LayeredWidget *
        createCategoryNameBox(const QString &oldName, quint64 categoryId,
                              std::function<bool(QString)> nameCheck,
                              std::function<void(QMap<QString, QString>)> done) override;
    };
    // The contact and group boxes that the content opens: the contact request, the box of
    // pending requests and the alias editor. Registered while it lives, before the content's
    // windows (_featureWindows), which add the two separate windows on top of it; the
    // conference member chooser and the owner transfer list are the windows' (null here).
    class ContentFeatureBoxes : public MainFeatureBoxes {
    public:
        ContentFeatureBoxes();
        ~ContentFeatureBoxes() override;
        ContentFeatureBoxes(const ContentFeatureBoxes &) = delete;
        ContentFeatureBoxes &operator=(const ContentFeatureBoxes &) = delete;

        QWidget *createTopArticles(int width) override;
        QWidget *createWorkspace(const QString &title) override;
        LayeredWidget *createConferenceChooser(const QString &name, int kind,
                                               Xmpp::Peer *group) override;
        LayeredWidget *createSubscribeUserBox(Xmpp::Peer *user) override;
        LayeredWidget *
        createApplicationInformBox(std::function<void(Xmpp::Peer *)> openProfile) override;
        LayeredWidget *createSetUserAliasBox(const QString &user, const QString &alias) override;

    private:
        MainFeatureBoxes *_before; // registered before, or null
    };
    // The running call box is kept by the signed-in content, so that a new call shows it again.
    class ContentCallBoxes : public CallBoxRegistry {
    public:
        void setVideoConference(VoipInCallBox *box) override;
        void destoryVideoConference(VoipInCallBox *box) override;
    };

    WebFileCloudTransfers _webTransfers;
    MediaViewer::MediaViewMaker _photoViewer;
    ContentMediaViewChats _viewerChats;
    App::AudioPlayerRecords _playerRecords;
    ContentComposerHost _composerHost;
    ContentWebBroswerHost _webBroswerHost;
    IntroScreens _screens;
    ProgramScreens _mainScreens;
    SettingsScreens _settingsScreens;
    WindowDialogs _dialogs;
    BoxesTitleNavigation _navigation;
    ContentBackground _contentBackground;
    ContentEventBoxes _contentEventBoxes;
    ContentCallBoxes _contentCallBoxes;
    ContentFeatureBoxes _contentFeatureBoxes;
    App::BuiltInMedia _media;
    ContentTextClicks _textClicks;
    // The category chooser's rows are the shared-files screen's category rows.
    OverviewCategoryRows _categoryRows;
    // The top-article and workspace windows the content opens.
    ContentFeatureWindows _featureWindows;
    // The group poll and review windows.
    ContentGroupWindows _groupWindows;
};
