#include "program/ProgramComposition.h"

#include "app/AppMedia.h"
#include "app/LinkTargets.h"
#include "app/OpenWith.h"
#include "app/WindowScreens.h"
#include "app/WindowViewer.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/window.h"
#include "boxes/ApplicationInformBox.h"
#include "boxes/ChangeSelfNicknameBox.h"
#include "boxes/CreateOrvoCloudCategoryBox.h"
#include "boxes/EnterpriseBox.h"
#include "boxes/MembersReadGroupMessageBox.h"
#include "boxes/PropertySetBox.h"
#include "boxes/RenameOrvoCloudCategoryBox.h"
#include "boxes/SelectCategoryBox.h"
#include "boxes/SetUserAliasBox.h"
#include "boxes/SubscribeUserBox.h"
#include "boxes/VoipInCallBox.h"
#include "chat/ComposerHost.h"
#include "core/phonenumbers.h"
#include "history/HistoryItem.h"
#include "main/intro/countryinput.h"
#include "main/mainpages.h"
#include "main/mainwidget.h"
#include "media/audio/AudioPlayerMedia.h"
#include "media/viewer/MediaViewChats.h"
#include "platform/platform.h"
#include "session/peer/Peer.h"
#include "settings/SettingsSeams.h"
#include "ui/inputs/phonenumberparse.h"
#include "ui/text/textlinks.h"
#include "webhelper/ChannelWebBroswer.h"
#include "webhelper/WebFileManager.h"

// The members are made in the order of the comments below; MainScreens wraps the sign-in
// steps' screens, registered just before it, and the settings page wraps both.
ProgramComposition::ProgramComposition()
    : _mainScreens(&_screens), _settingsScreens(&_mainScreens) {
    Application::setBrowserHelperCloser([] { ChannelWebBroswer::destory(); });
    TWindow::setBrowserHelperLinkCloser([] {
        if (ChannelWebBroswer *helper = ChannelWebBroswer::existingInstance()) helper->close();
    });
    // The web downloads of the helper's pages run on the cloud file manager.
    WebFileManager::setTransfers(&_webTransfers);
    // A file the helper saved is shown in the system's file browser.
    WebFileManager::setRevealer([](const QString &path) { psShowInFolder(path); });

    // Photos open in the full-screen viewer.
    setWindowViewer(&_photoViewer);
    // The viewer steps through a chat's photos and acts through the histories and the content.
    MediaViewer::setMediaViewChats(&_viewerChats);
    // Voice messages, songs and the ring play from the media records (the output is OpenAL's
    // default device); the composer records with the process-wide recorder into the open chat.
    setAudioPlayerMedia(&_playerRecords);
    Chat::setComposerHost(&_composerHost);

    // The phone inputs group digits by the login steps' table of calling codes.
    Ui::setPhoneNumberParser(&phoneNumberParse);
    // The window signs in through the login container.
    setWindowScreens(&_screens);
    // The sign-in steps' server field opens the server search box.
    setEnterpriseBoxMaker([]() -> LayeredWidget * { return new EnterpriseBox; });
    // The category chooser lists the cloud categories in the shared-files screen's rows.
    setCloudCategoryRows(&_categoryRows);

    // The signed-in window shows the main content and the settings page; links open in the
    // browser helper.
    setWindowScreens(&_settingsScreens);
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
    setWebBroswerHost(&_webBroswerHost);

    // The title bar's About box and the window's upgrade boxes: _dialogs registers itself.

    setChatBackgroundTarget(&_contentBackground);
    // A wallpaper chosen in the gallery renews the open settings page's preview.
    setBackgroundUpdateTarget(&_settingsScreens);
    setMainEventBoxes(&_contentEventBoxes);
    // The contact request, the pending requests and the alias editor: _contentFeatureBoxes
    // registers itself, under the content's windows.
    // The settings page's own-nickname box and one-field editor.
    setSelfNicknameBoxMaker([](const QString &name, const QString &nickname) -> LayeredWidget * {
        return new ChangeSelfNicknameBox(name, nickname);
    });
    setPropertyBoxMaker([](const QString &title, const QString &placeholder, const QString &value,
                           PropertySubmit submit) -> LayeredWidget * {
        return new PropertySetBox(title, placeholder, value,
                                  [submit = std::move(submit)](QString text, PropertySetBox *box) {
                                      return submit && submit(text, [box](const QString &error) {
                                                 box->showError(error);
                                             });
                                  });
    });
    setCallBoxRegistry(&_contentCallBoxes);

    // The icons, sheets, corners and backgrounds the interface paints with; loaded when the
    // application starts its media.
    App::setMediaResources(&_media);

    // Links in texts reach the signed-in content, the browser helper and the window's layer.
    setTextClickTargets(&_textClicks);
}

ProgramComposition::~ProgramComposition() = default;

ProgramComposition::Histories::Histories() {
    setHistoryItemFactory(&_itemFactory);
    // From before the application starts until after it took its media down.
    App::setHistoryRegistry(&_histories);
    App::setLinkItems(&_linkItems);
}

void ProgramComposition::takeDown() {
    setCloudCategoryRows(nullptr);
    setSelfNicknameBoxMaker({});
    setPropertyBoxMaker({});
    setCallBoxRegistry(nullptr);
    setChatBackgroundTarget(nullptr);
    setBackgroundUpdateTarget(nullptr);
    setEnterpriseBoxMaker(nullptr);
    setTextClickTargets(nullptr);
    setWebBroswerHost(nullptr);
    MediaViewer::setMediaViewChats(nullptr);
    setAudioPlayerMedia(nullptr);
    Chat::setComposerHost(nullptr);
    App::setLinkItems(nullptr);
    setHistoryItemFactory(nullptr);
    App::setHistoryRegistry(nullptr);
    App::setMediaResources(nullptr);
}

void ProgramComposition::ContentBackground::setChatBackground(const App::WallPaper &paper) {
    if (auto *content = qobject_cast<MainWidget *>(App::main())) {
        content->setChatBackground(paper);
    }
}

LayeredWidget *ProgramComposition::ContentEventBoxes::createMembersReadBox(
    const QString &group, int burnType, const QStringList &unread, const QStringList &read) {
    return new MembersReadGroupMessageBox(group, burnType, unread, read);
}

LayeredWidget *ProgramComposition::ContentEventBoxes::createIncomingCallBox(
    const QString &callId, const QString &subject, const QString &caller,
    const QList<QVariant> &callees, bool video, bool conference) {
    return new VoipInCallBox(true, callId, subject, caller, callees, video, conference, QString());
}

LayeredWidget *
ProgramComposition::ContentEventBoxes::createCategoryChooser(std::function<void(quint64)> chosen) {
    return new SelectCategoryBox(std::move(chosen));
}

LayeredWidget *ProgramComposition::ContentEventBoxes::createCategoryNameBox(
    const QString &oldName, quint64 categoryId, std::function<bool(QString)> nameCheck,
    std::function<void(QMap<QString, QString>)> done) {
    if (oldName.isEmpty() && !categoryId)
        return new CreateOrvoCloudCategoryBox(std::move(nameCheck), std::move(done));
    return new RenameOrvoCloudCategoryBox(oldName, categoryId, std::move(nameCheck),
                                          std::move(done));
}

void ProgramComposition::ContentCallBoxes::setVideoConference(VoipInCallBox *box) {
    if (auto *content = qobject_cast<MainWidget *>(App::main())) content->setVideoConference(box);
}

void ProgramComposition::ContentCallBoxes::destoryVideoConference(VoipInCallBox *box) {
    if (auto *content = qobject_cast<MainWidget *>(App::main())) {
        (void)content->destoryVideoConference(box);
    }
}

ProgramComposition::ContentFeatureBoxes::ContentFeatureBoxes()
    : _before(setMainFeatureBoxes(this)) {}

ProgramComposition::ContentFeatureBoxes::~ContentFeatureBoxes() {
    if (mainFeatureBoxes() == this) setMainFeatureBoxes(_before);
}

// The content's windows answer these two.
QWidget *ProgramComposition::ContentFeatureBoxes::createTopArticles(int) { return nullptr; }

QWidget *ProgramComposition::ContentFeatureBoxes::createWorkspace(const QString &) {
    return nullptr;
}

LayeredWidget *ProgramComposition::ContentFeatureBoxes::createConferenceChooser(const QString &,
                                                                                int, Xmpp::Peer *) {
    return nullptr;
}

LayeredWidget *ProgramComposition::ContentFeatureBoxes::createSubscribeUserBox(Xmpp::Peer *user) {
    return user && user->isUser() ? new SubscribeUserBox(user) : nullptr;
}

LayeredWidget *ProgramComposition::ContentFeatureBoxes::createApplicationInformBox(
    std::function<void(Xmpp::Peer *)> openProfile) {
    return new ApplicationInformBox(std::move(openProfile));
}

LayeredWidget *
ProgramComposition::ContentFeatureBoxes::createSetUserAliasBox(const QString &user,
                                                               const QString &alias) {
    return new SetUserAliasBox(user, alias);
}
