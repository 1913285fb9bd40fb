// The entry of the Tessaly program. It brings the process-wide services up, installs what
// the layers above the shell provide into the shell's narrow interfaces, builds the
// application object, checks for a running instance of the data folder (which gets this
// start's requests, and this process ends), starts the application otherwise and runs the
// event loop; after the loop it takes everything down again. The exit code is the event
// loop's.

#include "app/AppResources.h"
#include "app/AudioPlayerRecords.h"
#include "app/ProcessEntry.h"
#include "app/PsQuitSignals.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/window.h"
#include "boxes/BackgroundBox.h"
#include "boxes/EnterpriseBox.h"
#include "boxes/SelectCategoryBox.h"
#include "boxes/VoipInCallBox.h"
#include "boxes/WindowDialogs.h"
#include "core/commandline.h"
#include "core/phonenumbers.h"
#include "core/types.h"
#include "history/History.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryTexts.h"
#include "history/ItemAnimations.h"
#include "main/intro/countryinput.h"
#include "main/intro/introscreens.h"
#include "main/mainpages.h"
#include "main/mainscreens.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "media/audio/AudioPlayerMedia.h"
#include "media/viewer/MediaView.h"
#include "platform/platform.h"
#include "program/ContentComposerHost.h"
#include "program/ContentMediaViewChats.h"
#include "program/ContentTextClicks.h"
#include "program/ContentWebBroswerHost.h"
#include "ui/inputs/phonenumberparse.h"
#include "webhelper/ChannelWebBroswer.h"
#include "webhelper/WebFileCloudTransfers.h"
#include "webhelper/WebFileManager.h"

#include <QTextCodec>

int main(int argc, char *argv[]) {
    // File names, arguments and local 8-bit texts are UTF-8 on this platform.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    // The maintenance runs come first: they touch nothing, not even the settings.
    if (const std::optional<int> result = ProcessEntry::maintenance(argc, argv)) return *result;

    InitOpenSSL openSSL;
    settingsParseArgs(argc, argv);

    PsQuitSignals quitSignals;
    ProcessEntry::start(argc, argv);
    Application::setBrowserHelperCloser([] { ChannelWebBroswer::destory(); });
    TWindow::setBrowserHelperLinkCloser([] {
        if (ChannelWebBroswer *helper = ChannelWebBroswer::existingInstance()) helper->close();
    });
    // The web downloads of the helper's pages run on the cloud file manager.
    WebFileCloudTransfers webTransfers;
    WebFileManager::setTransfers(&webTransfers);

    // Photos open in the full-screen viewer.
    MediaViewer::MediaViewMaker photoViewer;
    setWindowViewer(&photoViewer);
    // The viewer steps through a chat's photos and acts through the histories and the content.
    ContentMediaViewChats viewerChats;
    MediaViewer::setMediaViewChats(&viewerChats);
    // Voice messages, songs and the ring play from the media records (the output is OpenAL's
    // default device); the composer records with the process-wide recorder into the open chat.
    App::AudioPlayerRecords playerRecords;
    setAudioPlayerMedia(&playerRecords);
    ContentComposerHost composerHost;
    Chat::setComposerHost(&composerHost);

    // The phone inputs group digits by the login steps' table of calling codes.
    Ui::setPhoneNumberParser(&phoneNumberParse);
    // The window signs in through the login container.
    IntroScreens screens;
    setWindowScreens(&screens);
    // The sign-in steps' server field opens the server search box.
    setEnterpriseBoxMaker([]() -> LayeredWidget * { return new EnterpriseBox; });

    // The signed-in window shows the main content; links open in the browser helper.
    MainScreens mainScreens(windowScreens());
    setWindowScreens(&mainScreens);
    setBrowserHelperOpeners(
        {&psCheckWebbroswer,
         [](const QString &url, bool withToken) {
             ChannelWebBroswer::shareInstance()->showByUrl(url, withToken);
         },
         [](const QString &user, const QString &channel, const QString &article,
            const QString &json) {
             ChannelWebBroswer::shareInstance()->showChannelArticle(user, channel, article, json);
         },
         [] { return ChannelWebBroswer::shareInstance()->currentArticleContent(); }});
    // The helper's title-bar actions and page downloads act through the signed-in content.
    ContentWebBroswerHost webBroswerHost;
    setWebBroswerHost(&webBroswerHost);

    // The title bar's About box and the window's upgrade boxes.
    WindowDialogs dialogs;

    // A wallpaper chosen in the background box goes to the signed-in content.
    struct ContentBackground : ChatBackgroundTarget {
        void setChatBackground(const App::WallPaper &paper) override {
            if (auto *content = qobject_cast<MainWidget *>(App::main())) {
                content->setChatBackground(paper);
            }
        }
    } contentBackground;
    setChatBackgroundTarget(&contentBackground);

    // The box of an incoming call and the cloud category chooser that the content opens; the
    // read-status box of a group message has no box yet.
    struct ContentEventBoxes : MainEventBoxes {
        LayeredWidget *createMembersReadBox(const QString &, int, const QStringList &,
                                            const QStringList &) override {
            return nullptr;
        }
        LayeredWidget *createIncomingCallBox(const QString &callId, const QString &subject,
                                             const QString &caller, const QList<QVariant> &callees,
                                             bool video, bool conference) override {
            return new VoipInCallBox(true, callId, subject, caller, callees, video, conference,
                                     QString());
        }
        LayeredWidget *createCategoryChooser(std::function<void(quint64)> chosen) override {
            return new SelectCategoryBox(std::move(chosen));
        }
    } contentEventBoxes;
    setMainEventBoxes(&contentEventBoxes);

    // The icons, sheets, corners and backgrounds the interface paints with; loaded when the
    // application starts its media.
    App::BuiltInMedia media;
    App::setMediaResources(&media);

    // Links in texts reach the signed-in content, the browser helper and the window's layer.
    ContentTextClicks textClicks;
    setTextClickTargets(&textClicks);

    int result = 0;
    {
        // Stored messages become message items; the factory outlives the histories.
        HistoryMessageFactory itemFactory;
        setHistoryItemFactory(&itemFactory);
        // The conversations' histories, from before the application starts until after it
        // took its media down.
        Histories histories;
        App::setHistoryRegistry(&histories);
        // The links find an item's peer and play animated files through the history.
        HistoryLinkItems linkItems;
        App::setLinkItems(&linkItems);
        // The toolkit sees the program path and a style argument; the other arguments reached
        // the program through the settings.
        char style[] = "-style=0";
        char *toolkitArgv[] = {argv[0], style, nullptr};
        int toolkitArgc = 2;
        Application application(toolkitArgc, toolkitArgv);
        // The history's text options take their limits from the style table it started.
        historyInit();
        quitSignals.watch();
        application.checkSingleInstance();
        result = ProcessEntry::run();
    }
    setChatBackgroundTarget(nullptr);
    setWebBroswerHost(nullptr);
    setEnterpriseBoxMaker(nullptr);
    setTextClickTargets(nullptr);
    MediaViewer::setMediaViewChats(nullptr);
    setAudioPlayerMedia(nullptr);
    Chat::setComposerHost(nullptr);
    App::setLinkItems(nullptr);
    setHistoryItemFactory(nullptr);
    App::setHistoryRegistry(nullptr);
    App::setMediaResources(nullptr);
    ProcessEntry::finish(result);
    return result;
}
