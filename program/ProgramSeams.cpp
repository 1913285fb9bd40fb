/*
 * Finds, for a given stage, the installers whose slot is still empty, and logs them. Each table
 * entry carries its own test as a plain function pointer: some empty the slot and restore it,
 * others read an accessor, and a few are written out for one entry. Control runs from checkSeams
 * through emptySeams to seams, whose table is built at the first call and then kept. The tests
 * reach into shared slots without any lock, so the walk belongs on the user-interface thread. The
 * second list is text alone and takes no part in the walk.
 */
#include "program/ProgramSeams.h"

#include "app/AppBackground.h"
#include "app/AppMedia.h"
#include "app/HistoryRegistry.h"
#include "app/LinkTargets.h"
#include "app/MediaDownloadReceiver.h"
#include "app/WindowBoxes.h"
#include "app/WindowScreens.h"
#include "app/WindowTray.h"
#include "app/WindowViewer.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/sysbuttons.h"
#include "app/title.h"
#include "app/window.h"
#include "boxes/BackgroundBox.h"
#include "boxes/CloudCategoryRows.h"
#include "boxes/GroupTaskPanes.h"
#include "boxes/VoipInCallBox.h"
#include "chat/ChatScreenHost.h"
#include "chat/ChatScreenView.h"
#include "chat/ChatSendHost.h"
#include "chat/ComposerHost.h"
#include "chat/HistoryWidget.h"
#include "chat/MessageActionsHost.h"
#include "chat/ScreenShotHost.h"
#include "core/emojilookup.h"
#include "core/logs.h"
#include "core/types.h"
#include "files/CloudNotices.h"
#include "files/CloudSessionServices.h"
#include "files/DataTaskServices.h"
#include "files/FileUploader.h"
#include "files/LoaderWindow.h"
#include "files/LogsUploadOwner.h"
#include "history/AttentionPanel.h"
#include "history/HistoryHighlight.h"
#include "history/HistoryHost.h"
#include "history/HistoryItem.h"
#include "history/HistoryListContent.h"
#include "history/HistoryListHost.h"
#include "main/dialogs/dialogshost.h"
#include "main/intro/countryinput.h"
#include "main/mainhistoryscreen.h"
#include "main/mainpages.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "media/audio/AudioPlayerMedia.h"
#include "media/viewer/MediaViewChats.h"
#include "protocol/CloudStoreConfig.h"
#include "protocol/SessionServices.h"
#include "session/login/AccountSync.h"
#include "session/login/SessionSteps.h"
#include "session/message/ClientIdentity.h"
#include "session/peer/PeerEnvironment.h"
#include "session/sync/SecurityModeSwitch.h"
#include "settings/SettingsSeams.h"
#include "storage/localstorage.h"
#include "storage/localwindow.h"
#include "storage/persistentobject.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/images/animatedgif.h"
#include "ui/images/cloudimageloader.h"
#include "ui/inputs/globalmenu.h"
#include "ui/inputs/phonenumberparse.h"
#include "ui/text/textemoji.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/mediaservices.h"
#include "ui/widgets/multilinetextarea.h"
#include "ui/widgets/windowlevel.h"
#include "webhelper/WebBroswerHost.h"
#include "webhelper/WebFileManager.h"

#include <memory>
#include <utility>

namespace ProgramSeams {

namespace {

// A seam whose setter hands back what it replaces (an empty value for the lower layer's
// placeholder): set empty and put back at once, nothing runs between the two.
template <typename T, T (*Set)(T)>
bool held() {
    // With a provider p in the slot, the first Set returns p and leaves the slot empty, installed
    // becomes true, and the second Set puts p back. With nothing installed, the first Set returns
    // an empty value, installed is false, and an empty value goes back in. T therefore needs a
    // default value that means empty and a conversion to bool. The flag is read before the move,
    // since a moved-from function object has no defined content. Any setter used here must return
    // the value it replaces, or the check would lose the provider.
    T previous = Set(T{});
    const bool installed = bool(previous);
    Set(std::move(previous));
    return installed;
}

// A seam with an accessor that gives null while it is empty.
template <auto Get>
bool present() {
    // Only reads, so unlike held() it leaves the slot alone. Each accessor gives its own
    // instantiation with the plain signature bool(), which is what the table stores. The
    // accessor's result must be comparable with nullptr; an accessor that already answers with a
    // bool goes into the table directly, as selfNicknameBoxMakerInstalled does.
    return Get() != nullptr;
}

// These texts serve only the warning in checkSeams, which puts them before "did not install it",
// so each must read as the subject of that sentence: "Seam setWindowTray is empty: the application
// object (app/application.cpp) did not install it". No code compares them. They are converted with
// fromLatin1, so characters outside Latin-1 would come out wrong. When an installing call moves to
// another place, the entry's text has to be changed by hand.
constexpr const char *kComposition = "the program's composition (program/)";
constexpr const char *kApplication = "the application object (app/application.cpp)";
constexpr const char *kStartApp = "the application's start (Application::startApp)";
constexpr const char *kMedia = "the application's media (App::BuiltInMedia::initMedia)";
constexpr const char *kEmoji = "the emoji tables, made with the media (emojiInit)";
constexpr const char *kWindow = "the main window (app/window.cpp)";
constexpr const char *kManager = "the session manager (session/login/XmppManager.cpp)";
constexpr const char *kSessionState = "the session state, at load (session/login/sessionstate.cpp)";
constexpr const char *kContent = "the signed-in content (main/mainwidget.cpp)";
// Starts with the same words as kContent on purpose of the sentence, but the file in brackets
// differs, and that is what leads a reader of the log to the right source.
constexpr const char *kContentSeams = "the signed-in content (main/MainContentSeams.cpp)";
constexpr const char *kChatScreen = "the chat screen (main/mainhistoryscreen.cpp)";

} // namespace

// Returns the one table of the process. It is a constant vector with static storage, so the
// pointers to its elements that emptySeams hands out stay valid after the call. Building it runs
// none of the tests: the entries hold only function addresses, and each test runs during a walk.
// An entry's stage says when it is tested, not who fills it: the composition installs
// setMainPages, yet that seam is tested with the signed-in content.
const std::vector<Seam> &seams() {
    using S = Stage;
    // The fields stand in the order name, stage, test, installer, reason to wait. A nullptr in the
    // last place means that nothing excuses an empty seam, so checkSeams blames the installer.
    // Entries are found by walking, not by key, so their order decides only the order of the
    // warnings, and a seam listed twice would be tested and logged twice. The setter named in the
    // text and the one in the test are not tied together by the compiler; keep them in step.
    static const std::vector<Seam> table{
        // Installed by the program's composition before the application object exists.
        {"Application::setBrowserHelperCloser", S::Start,
         &held<Application::BrowserHelperCloser, &Application::setBrowserHelperCloser>,
         kComposition, nullptr},
        {"TWindow::setBrowserHelperLinkCloser", S::Start,
         &held<TWindow::BrowserHelperLinkCloser, &TWindow::setBrowserHelperLinkCloser>,
         kComposition, nullptr},
        {"WebFileManager::setTransfers", S::Start, &present<&WebFileManager::transfersInstalled>,
         kComposition, nullptr},
        {"WebFileManager::setRevealer", S::Start, &WebFileManager::revealerInstalled, kComposition,
         nullptr},
        {"setWindowViewer", S::Start, &present<&windowViewer>, kComposition, nullptr},
        {"MediaViewer::setMediaViewChats", S::Start, &present<&MediaViewer::mediaViewChats>,
         kComposition, nullptr},
        {"Ui::setPhoneNumberParser", S::Start, &present<&Ui::phoneNumberParser>, kComposition,
         nullptr},
        {"setWindowScreens", S::Start, &held<WindowScreens *, &setWindowScreens>, kComposition,
         nullptr},
        {"setBrowserHelperOpeners", S::Start,
         [] {
             // The accessor returns a reference here, so there is no null to test and the members
             // are looked at instead. All four must be set: with three of them filled the whole
             // seam still counts as empty, and the warning does not say which member is absent. A
             // lambda without captures converts to the function pointer the table needs.
             const BrowserHelperOpeners &openers = browserHelperOpeners();
             return openers.installed && openers.showByUrl && openers.showChannelArticle &&
                    openers.currentArticleContent;
         },
         kComposition, nullptr},
        {"setWindowBoxes", S::Start, &held<WindowBoxes *, &setWindowBoxes>, kComposition, nullptr},
        {"setAboutBoxMaker", S::Start, &held<AboutBoxMaker, &setAboutBoxMaker>, kComposition,
         nullptr},
        {"setPasscodeBoxMaker", S::Start, &held<PasscodeBoxMaker, &setPasscodeBoxMaker>,
         kComposition, nullptr},
        {"setChatBackgroundTarget", S::Start,
         &held<ChatBackgroundTarget *, &setChatBackgroundTarget>, kComposition, nullptr},
        {"setAudioPlayerMedia", S::Start, &present<&audioPlayerMedia>, kComposition, nullptr},
        {"Chat::setComposerHost", S::Start, &present<&Chat::composerHost>, kComposition, nullptr},
        {"setCallBoxRegistry", S::Start, &held<CallBoxRegistry *, &setCallBoxRegistry>,
         kComposition, nullptr},
        {"setMainEventBoxes", S::Start, &present<&mainEventBoxes>, kComposition, nullptr},
        {"App::setMediaResources", S::Start, &present<&App::mediaResources>, kComposition, nullptr},
        {"setHistoryItemFactory", S::Start, &present<&historyItemFactory>, kComposition, nullptr},
        {"App::setHistoryRegistry", S::Start, &present<&App::historyRegistry>, kComposition,
         nullptr},
        {"App::setLinkItems", S::Start, &present<&App::linkItems>, kComposition, nullptr},

        // Installed by the application object while it exists.
        {"Xmpp::setSecurityModeSwitch", S::Start, &present<&Xmpp::securityModeSwitch>, kApplication,
         nullptr},
        {"Ui::setWindowLevel", S::Start, &present<&Ui::windowLevel>, kApplication, nullptr},
        {"setWindowTray", S::Start, &present<&windowTray>, kApplication, nullptr},
        {"setMultilineTextAreaFactory", S::Start,
         &held<MultilineTextAreaFactory, &setMultilineTextAreaFactory>, kApplication, nullptr},
        {"setCloudImageLoaders", S::Start, &present<&cloudImageLoaders>, kApplication, nullptr},
        {"cloudFile::setCloudNotices", S::Start, &present<&cloudFile::cloudNotices>, kApplication,
         nullptr},
        {"Xmpp::setCloudStoreConfigurator", S::Start,
         &held<Xmpp::CloudStoreConfigurator, &Xmpp::setCloudStoreConfigurator>, kApplication,
         nullptr},
        {"setDataTaskServices", S::Start, &present<&dataTaskServices>, kApplication, nullptr},
        {"cloudFile::setCloudSessionServices", S::Start, &present<&cloudFile::cloudSessionServices>,
         kApplication, nullptr},
        {"App::setUploader", S::Start, &present<&App::uploader>, kApplication, nullptr},
        {"setSingleTimerAdjuster", S::Start, &present<&singleTimerAdjuster>, kApplication, nullptr},
        {"App::setWnd", S::Start, &present<&App::wnd>, kStartApp, nullptr},
        {"Ui::setBoxLayer", S::Start, &present<&Ui::boxLayer>, kStartApp, nullptr},
        {"setReleaseNotesReader", S::Start, &held<ReleaseNotesReader, &setReleaseNotesReader>,
         kStartApp, nullptr},
        {"Xmpp::setClientIdentity", S::Start, &present<&Xmpp::clientIdentity>, kStartApp, nullptr},
        {"Xmpp::setSessionSteps", S::Start, &present<&Xmpp::sessionSteps>, kStartApp, nullptr},
        {"Xmpp::setAccountSync", S::Start, &present<&Xmpp::accountSync>, kStartApp, nullptr},
        {"Xmpp::setPeerEnvironment", S::Start, &present<&Xmpp::peerEnvironment>, kStartApp,
         nullptr},
        {"Xmpp::setSessionServices", S::Start, &present<&Xmpp::sessionServices>, kManager, nullptr},
        {"Xmpp::PersistentObject::setLoadStopProbe", S::Start,
         &held<Xmpp::PersistentObject::StopProbe *, &Xmpp::PersistentObject::setLoadStopProbe>,
         kSessionState, nullptr},
        {"Ui::setMediaServices", S::Start, &present<&Ui::mediaServices>, kMedia, nullptr},
        {"Local::setBackgroundApplier", S::Start, &Local::backgroundApplierInstalled, kMedia,
         nullptr},
        {"setEmojiLookup", S::Start, &present<&emojiLookup>, kEmoji, nullptr},
        {"setTextEmojiTables", S::Start, &present<&textEmojiTables>, kEmoji, nullptr},
        {"cloudFile::setLoaderWindow", S::Start, &present<&cloudFile::loaderWindow>, kWindow,
         nullptr},
        {"setFileDialogParent", S::Start, &held<FileDialogParent *, &setFileDialogParent>, kWindow,
         nullptr},
        {"Local::setLocalWindow", S::Start, &present<&Local::localWindow>, kWindow, nullptr},
        {"Ui::setGlobalMenu", S::Start, &present<&Ui::globalMenu>, kWindow, nullptr},

        {"setWebBroswerHost", S::Start, &present<&webBroswerHost>, kComposition, nullptr},
        {"setTextClickTargets", S::Start, &present<&textClickTargets>, kComposition, nullptr},
        {"setEnterpriseBoxMaker", S::Start, &present<&enterpriseBoxMaker>, kComposition, nullptr},
        {"setBackgroundUpdateTarget", S::Start,
         &held<BackgroundUpdateTarget *, &setBackgroundUpdateTarget>, kComposition, nullptr},

        {"setTitleNavigation", S::Start, &held<TitleNavigation *, &setTitleNavigation>,
         kComposition, nullptr},
        {"setCloudCategoryRows", S::Start, &present<&cloudCategoryRows>, kComposition, nullptr},
        {"setSelfNicknameBoxMaker", S::Start, &selfNicknameBoxMakerInstalled, kComposition,
         nullptr},
        {"setPropertyBoxMaker", S::Start, &propertyBoxMakerInstalled, kComposition, nullptr},

        // Installed by the signed-in content and its pages while they exist.
        {"setDialogsHost", S::SignedIn, &present<&dialogsHost>, kContent, nullptr},
        {"App::setBackgroundWatcher", S::SignedIn, &present<&App::backgroundWatcher>, kContent,
         nullptr},
        {"App::setMainContentTargets", S::SignedIn, &present<&App::mainContentTargets>, kContent,
         nullptr},
        {"setHistoryHost", S::SignedIn, &present<&historyHost>, kContent, nullptr},
        {"App::setMediaDownloadReceiver", S::SignedIn, &present<&App::mediaDownloadReceiver>,
         kContent, nullptr},
        {"setLogsUploadOwner", S::SignedIn, &present<&logsUploadOwner>, kContent, nullptr},
        {"setHistoryListHost", S::SignedIn, &present<&historyListHost>, kContentSeams, nullptr},
        {"setAnimatedGifContent", S::SignedIn, &present<&animatedGifContent>, kContentSeams,
         nullptr},
        {"Chat::setChatScreenHost", S::SignedIn, &present<&Chat::chatScreenHost>, kChatScreen,
         nullptr},
        {"setHistoryListContent", S::SignedIn, &present<&historyListContent>, kChatScreen, nullptr},
        {"Chat::setChatSendHost", S::SignedIn, &present<&Chat::chatSendHost>, kChatScreen, nullptr},
        {"Chat::setScreenShotHost", S::SignedIn, &present<&Chat::screenShotHost>, kChatScreen,
         nullptr},
        {"Chat::setMessageActionsHost", S::SignedIn, &present<&Chat::messageActionsHost>,
         kChatScreen, nullptr},
        {"Chat::setChatScreenView", S::SignedIn, &present<&Chat::chatScreenView>, kChatScreen,
         nullptr},

        {"setHistoryHighlight", S::SignedIn, &present<&historyHighlight>, kContent, nullptr},

        {"setMainPages", S::SignedIn, &held<MainPages *, &setMainPages>, kComposition, nullptr},
        {"setMainFeatureBoxes", S::SignedIn, &present<&mainFeatureBoxes>, kComposition, nullptr},
        {"MessageActionsHost::createAttentionPanel", S::SignedIn,
         [] {
             // Tests the function behind the host, not just the host: a host whose
             // createAttentionPanel returns null counts as empty. The call really makes a panel,
             // without a parent, so the unique_ptr has to own it and deletes it when the lambda
             // returns; each signed-in walk makes and drops one. Without a host the null check
             // prevents the call, and the walk then gives two warnings, one for this entry and one
             // for Chat::setMessageActionsHost.
             MessageActionsHost *host = Chat::messageActionsHost();
             if (!host) return false;
             std::unique_ptr<AttentionPanel> panel(host->createAttentionPanel(nullptr));
             return panel != nullptr;
         },
         kContent, nullptr},

        // The group boxes.
        {"TWindow::setGroupBoxes", S::Start, &present<&TWindow::groupBoxes>, kComposition, nullptr},
        // The panes of the group poll and review windows.
        {"setGroupTaskPanes", S::SignedIn,
         [] {
             // The poll and the review each need a detail and a form pane, so one unset member out
             // of the four reports the seam as empty. A new member of GroupTaskPanes is not
             // covered until it is added to this condition.
             const GroupTaskPanes &panes = groupTaskPanes();
             return panes.voteDetail && panes.voteForm && panes.reviewDetail && panes.reviewForm;
         },
         kComposition, nullptr},
    };
    return table;
}

// Keeps the installers that may stay unset, each with what serves in its place. An entry has no
// stage and no test, so emptySeams cannot report it; moving an installer from here into seams()
// means choosing both, as well as the text that names its installer.
const std::vector<OwnDefault> &ownDefaults() {
    // Each entry is the installer's name, then the reason. Both are string literals, so the
    // pointers stay valid for the whole run and nobody has to free them.
    static const std::vector<OwnDefault> list{
        {"setAddressPageMaker", "the chat list makes the address book itself"},
        {"setAudioDecoderFactory", "the player decodes with its own loader"},
        {"setAudioOutputDevice", "the default sound device"},
        {"setAudioPlayerFactory", "the threaded player"},
        {"setBackgroundBoxHost", "the background box's own host over the application"},
        {"setBoxSession", "the application's session signals"},
        {"setBoxUpdates", "the application's update signals"},
        {"setCallBoxHost", "the call box's own host over the registry and the window"},
        {"setClockSource", "the system clocks"},
        {"setDialogPreview", "the item draws its own preview"},
        {"setDeliveryReceipts", "the session manager's own delivery receipt"},
        {"setDialogsSearchRequests", "the session manager's searches"},
        {"setDragRunner", "the toolkit's drag"},
        {"setEmojiSettingsWriter", "the user settings file"},
        {"setFileDialogBackend", "the toolkit's file dialogs"},
        {"setFileOpener", "the platform's opening of files"},
        {"setHistoryItemServices", "the process's own services"},
        {"setHistoryListTraffic", "the session manager's requests"},
        {"setHistoryMediaHooks", "the history's own media hooks"},
        {"setImageCacheMeasure", "the image cache's own measure"},
        {"setIntroStepMaker", "the sign-in container makes its steps itself"},
        {"setMainShell", "the window's own shell"},
        {"setMessageDecryption", "within the session layer (its manager installs it)"},
        {"setMessageLookup", "the message registry"},
        {"setPeerEvents", "the manager's own signals"},
        {"setPeerLookup", "within the session layer (the peer registry installs it)"},
        {"setScreenAreas", "the present screens' available areas"},
        {"setScreenGrabber", "the screen's own grab"},
        {"setSender", "the helper's socket client"},
        {"setSessionTraffic", "within the session layer (its start installs it)"},
        {"setShareInstance", "the process's key-bundle manager"},
        {"setStanzaMessageReader", "the message registry's reader"},
        {"setTextEmojiSprite", "installed with the media services (Ui::setMediaServices)"},
        {"setUpdateServices", "within the application layer (its update road installs it)"},
        {"setUpdateSession", "within the application layer (its update check installs it)"},
        {"setWindowLayer", "the shell's own boxes"},
        // The organisation contact lists and the member picker.
        {"setProfileOpener", "the main content's profile page"},
        {"setSettingsCloser", "the main window's settings page"},
        {"setPhotoUploader", "the application's upload of profile photos"},
        // The group boxes.
        {"setGroupBoxTargets", "the main content and the main window"},
        {"setConferenceStarter", "the main content's conference start"},
        // Giving freed memory back to the system.
        {"setReleaser", "the platform's release (psReleaseFreedMemory)"},
    };
    return list;
}

// Collects without logging, so a caller can look at the result itself; checkSeams adds the
// warnings. The tests run anew at each call, and the answer holds only for that moment: a seam
// filled or cleared later does not change a vector already returned. The pointers refer to the
// table's own entries and must not be deleted.
std::vector<const Seam *> emptySeams(Stage stage) {
    std::vector<const Seam *> empty;
    // Iterates by reference on purpose of the address: a copy of the entry would end with the loop
    // step, and the pointer stored below would dangle.
    for (const Seam &seam : seams()) {
        // The stage is matched exactly, so a SignedIn walk does not test the Start seams again. It
        // also comes first in the condition, which keeps the tests of the other stage from running
        // at all: at Start no attention panel is made, and no slot of the signed-in content is
        // emptied and refilled.
        if (seam.stage == stage && !seam.installed()) empty.push_back(&seam);
    }
    // An empty vector means that each seam of this stage passed its test.
    return empty;
}

// Writes one warning for each empty seam and nothing when all are filled. It neither installs
// anything nor stops the program, so the caller carries on with the seam still empty. It may be
// called repeatedly; a seam that stays empty is then logged again each time.
void checkSeams(Stage stage) {
    for (const Seam *seam : emptySeams(stage)) {
        const QString what = QString::fromLatin1(seam->name);
        // Compares addresses, not text. ParallelChange is an inline constant and so has one
        // address in the whole program, and an entry must name that constant to match. A literal
        // with the same words would normally fall to the next branch and give the clumsy "it waits
        // for installed by a parallel change".
        if (seam->waitsFor == ParallelChange) {
            LOG_W(QStringLiteral("Seam %1 is empty: %2").arg(what, QLatin1String(ParallelChange)));
        } else if (seam->waitsFor) {
            // The reason completes the phrase "it waits for", so an entry's waitsFor should be a
            // noun phrase. The two-argument arg fills both places in one pass, so a percent sign
            // inside the name is not taken for a place marker.
            LOG_W(QStringLiteral("Seam %1 is empty: it waits for %2")
                      .arg(what, QString::fromLatin1(seam->waitsFor)));
        } else {
            // Reached only with a null waitsFor, which must not be passed on as text; the
            // installer is named instead.
            LOG_W(QStringLiteral("Seam %1 is empty: %2 did not install it")
                      .arg(what, QString::fromLatin1(seam->installer)));
        }
    }
}

} // namespace ProgramSeams
