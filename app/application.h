#pragma once

// The application object: the program's one toolkit application. Its constructor fixes the
// interface scale from the primary screen, registers the built-in fonts, loads the interface
// language and starts the process-wide managers; startApp() then brings up the network probe,
// the media, the main window, the session layer and the automatic or manual login, and shows
// the window. It keeps the away presence, filters every key and mouse event of the process
// for user activity and two window shortcuts, and tears everything down in a fixed order.
//
// It is also a small signal bus: the update check, the cloud-store transmitters, the About
// box and the poll and review exports emit here, and the title bar, the settings page and the
// main content listen here, so that neither side needs to know the other. All of it lives on
// the user-interface thread.

#include "app/AppClientIdentity.h"
#include "app/PsApplication.h"
#include "core/settings.h"
#include "files/CloudNotices.h"
#include "protocol/CloudStoreConfig.h"
#include "session/login/SessionLayerSteps.h"
#include "session/sync/ManagerAccountSync.h"

#include <QTimer>

#include <memory>

namespace cloudFile {
class CloudSessionServices;
class SessionCloudServices;
} // namespace cloudFile

class ApplicationUpdates;
class AwayPresence;
class DataTaskServices;
class FileUploader;
class PhotoUpload;
class QImage;
class SessionDataTaskServices;
class SingleInstance;
class SleepNotice;
class TWindow;
class Translator;
class UpdateCheck;

class Application : public PsApplication, public cloudFile::CloudNotices {
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    ~Application() override;

    // The application object for the whole run of the event loop, or null (before it is made
    // and from the middle of its teardown on).
    static Application *app();
    // The main window, or null before startApp() made it.
    static TWindow *wnd();

    // The system language ("zh" when the system's country is China, else its language code,
    // else "zh"), asked once and logged on every call.
    static QString language();
    // The index of a language name in the program's languages ("en", "zh") by its first two
    // letters; 0 when none matches.
    static int languageIdFor(const QString &language);
    static int languageId() { return languageIdFor(language()); }
    // Chooses the interface language from the setting and loads its texts (at construction).
    static void loadLanguage();

    // The interface scale for a primary screen of this many logical dots per inch.
    static DBIScale screenScaleForDpi(double dpi);
    // On a high-density screen (ratio above 1) the configured and real scales are 100 % and
    // the retina settings follow the ratio.
    static void applyDevicePixelRatio(double ratio);

    // The upload front end of the whole run; App::uploader() reaches it from below.
    FileUploader *uploader() const { return _uploader.get(); }
    ApplicationUpdates *updates() const { return _updates.get(); }
    UpdateCheck *updateCheck() const { return _updateCheck.get(); }
    AwayPresence *awayPresence() const { return _away.get(); }

    // Looks for a running instance of this data folder: hands it the command line's requests
    // and quits when there is one; otherwise listens for later starts and calls startApp().
    void checkSingleInstance();

    // Brings the visible application up once this process is the only instance: the network
    // probe, the media, the main window, the session layer (client identity, steps, manager,
    // registries), then the automatic login of the stored account or the sign-in screens,
    // and the window's first show.
    void startApp();
    // Whether a start takes the automatic road: the stored account may log in by itself, or
    // the command line gave an access token.
    static bool startsWithAutoLogin(bool accountMayAutoLogin);

    // User activity (the key filter) and a login (the back report at once).
    void activateApp();
    void activateAppTemporary();

    // The update check (app/updatecheck.h) and the state of the download road: 0 nothing,
    // 1 downloading, 2 a package is ready to install.
    void stopUpdate();
    int updatingState() const;
    qint32 updatingSize() const;
    qint32 updatingReady() const;
    QString getReleaseInfo() const;

    // A new profile or group picture (app/photoupload.h).
    void uploadProfilePhoto(const QImage &image, const QString &peer);
    void regPhotoUpdate(const QString &peer, const QString &thumbName, const QString &fullName);
    void cancelPhotoUpdate(const QString &peer);
    bool photoUpdatePending(const QString &peer) const;

    // Where the cloud layer reports refused uploads.
    void cloudDiskFull() override;
    void uploadFileError(const QString &text) override;
    void groupUploadFileError(const QString &text) override;

    // How the browser helper (a layer above) is ended at teardown; the program entry sets it.
    using BrowserHelperCloser = void (*)();
    static BrowserHelperCloser setBrowserHelperCloser(BrowserHelperCloser closer);

    // What tells the application that the machine may have slept.
    SleepNotice *sleepNotice() const { return _sleepNotice; }

signals:
    void updateChecking();
    void updateLatest();
    void updateDownloading(qint64 ready, qint64 total);
    void updateReady();
    void updateFailed();

    // The machine slept (the foundation's checkSleep(), asked at each SleepNotice): every
    // SingleTimer fires when its due time has passed and otherwise waits for the time left.
    void adjustSingleTimers();

    void seaweedCloudDiskFull();
    void seaweedUploadFileError(QString text);
    void seaweedGroupUploadFileError(QString text);

    void groupVoteExportFeedback(QString text);
    void changedTestMode();

public slots:
    void startUpdateCheck(bool forceWait = false, bool forceCheck = false);
    void onServerDiscoverSucceed();
    void photoUpdated(const QString &peer, const QString &fullKey, const QString &thumbKey,
                      qulonglong totalSize);
    void onUpdateStatus();
    void onAwayTimeout();
    void onLoginSucceed();
    // Once a sign-in is online: the organisation's departments, asked for once a sign-in.
    void onXmppOnline();
    void onChangedTestMode();
    // Asks the foundation whether the machine slept since the last check, and tells the timers.
    void onSleepCheck();

private:
    class Installed;

    std::unique_ptr<Installed> _installed;
    std::unique_ptr<FileUploader> _uploader;
    std::unique_ptr<SessionDataTaskServices> _dataTaskServices;
    // What the cloud transmitters ask of the session (upload tokens above all).
    std::unique_ptr<cloudFile::SessionCloudServices> _cloudServices;
    cloudFile::CloudSessionServices *_previousCloudServices = nullptr;
    FileUploader *_previousUploader = nullptr;
    DataTaskServices *_previousDataTaskServices = nullptr;
    AppClientIdentity _identity;
    Xmpp::SessionLayerSteps _sessionSteps;
    Xmpp::ClientIdentity *_previousIdentity = nullptr;
    Xmpp::SessionSteps *_previousSessionSteps = nullptr;
    Xmpp::ManagerAccountSync _accountSync;
    Xmpp::AccountSync *_previousAccountSync = nullptr;
    bool _started = false;
    // A sign-in succeeded and the departments are asked for once it is online.
    bool _departmentsWanted = false;
    cloudFile::CloudNotices *_previousNotices = nullptr;
    Xmpp::CloudStoreConfigurator _previousConfigurator = nullptr;

    std::unique_ptr<SingleInstance> _instance;
    TWindow *_window = nullptr;
    std::unique_ptr<ApplicationUpdates> _updates;
    std::unique_ptr<UpdateCheck> _updateCheck;
    std::unique_ptr<PhotoUpload> _photos;
    Translator *_translator = nullptr;
    std::unique_ptr<AwayPresence> _away;
    // Tells of a possible sleep as the machine wakes; the toolkit's timers stand still while
    // it sleeps, and those due meanwhile fire once the sleep is noticed.
    SleepNotice *_sleepNotice = nullptr;
    QObject *_previousTimerAdjuster = nullptr;
};

namespace App {
Application *app();
} // namespace App
