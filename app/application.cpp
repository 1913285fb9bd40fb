#include "app/application.h"

#include "app/AppCloudImages.h"
#include "app/AppMedia.h"
#include "app/AppPeerEnvironment.h"
#include "app/ApplicationUpdates.h"
#include "app/AwayPresence.h"
#include "app/EventFilterForKeys.h"
#include "app/PlatformWindow.h"
#include "app/PsSystemTray.h"
#include "app/SleepNotice.h"
#include "app/WindowBoxLayer.h"
#include "app/WindowLayer.h"
#include "app/appaccessors.h"
#include "app/photoupload.h"
#include "app/singleinstance.h"
#include "app/sysbuttons.h"
#include "app/updatecheck.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/FileUploader.h"
#include "files/SessionCloudServices.h"
#include "files/SessionDataTaskServices.h"
#include "files/TessalyCrash.h"
#include "lang/datewords.h"
#include "lang/langloaderplain.h"
#include "lang/langresources.h"
#include "lang/translator.h"
#include "platform/platform.h"
#include "protocol/CloudStoreConfig.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionlayer.h"
#include "session/registry/AccountManager.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/NetworkMonitoring.h"
#include "session/sync/SecurityModeSwitch.h"
#include "storage/localstorage.h"
#include "ui/animation/animation.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_core.h"
#include "ui/widgets/windowlevel.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QMimeDatabase>
#include <QNetworkProxyFactory>
#include <QPixmap>
#include <QScreen>

#include <utility>

namespace {

Application *gApplication = nullptr;
Application::BrowserHelperCloser browserHelperCloser = nullptr;
QString systemLanguage;

constexpr int kLanguageDefault = 0; // when a custom language file is missing

void applicationLogLoad(const LangLoaderPlain &loader) {
    if (!loader.errors().isEmpty()) {
        LOG_E(QStringLiteral("Lang load errors: %1").arg(loader.errors()));
    } else if (!loader.warnings().isEmpty()) {
        LOG_E(QStringLiteral("Lang load warnings: %1").arg(loader.warnings()));
    }
}

} // namespace

// The resources of a static library are linked in only when called for, from outside any
// namespace.
static void applicationInitFonts() {
    Q_INIT_RESOURCE(appfonts);
    for (const char *name : {"OpenSans-Regular", "OpenSans-Bold", "OpenSans-Semibold"}) {
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/gui/art/fonts/%1.ttf").arg(QLatin1String(name)));
    }
}

// What the application installs into the narrow interfaces of the layers below it, for its
// own lifetime: security-mode switches the server asks for, window levels of pop-ups, the
// main window the platform functions raise, the desktop's tray for the main window, and the
// flat text area as the multi-line area of the widgets.
class Application::Installed : public Xmpp::SecurityModeSwitch, public Ui::WindowLevel {
public:
    Installed() {
        _previousSwitch = Xmpp::setSecurityModeSwitch(this);
        _previousLevel = Ui::setWindowLevel(this);
        psSetMainWindowGetter([]() -> QWidget * { return App::wnd(); });
        _previousTray = setWindowTray(&_tray);
        _previousTextArea = setMultilineTextAreaFactory(&FlatMultilineTextArea::create);
        _previousImageLoads = setCloudImageLoaders(&_imageLoads);
    }
    ~Installed() override {
        setCloudImageLoaders(_previousImageLoads);
        setMultilineTextAreaFactory(_previousTextArea);
        setWindowTray(_previousTray);
        psSetMainWindowGetter(nullptr);
        Ui::setWindowLevel(_previousLevel);
        Xmpp::setSecurityModeSwitch(_previousSwitch);
    }

    void securityModeOper(bool on) override { App::securityModeOper(on); }
    void updateOverlayed(QWidget *widget) override { psUpdateOverlayed(widget); }
    void showOverAll(QWidget *widget, bool canFocus) override { psShowOverAll(widget, canFocus); }

private:
    Xmpp::SecurityModeSwitch *_previousSwitch = nullptr;
    Ui::WindowLevel *_previousLevel = nullptr;
    PsSystemTray _tray;
    WindowTray *_previousTray = nullptr;
    MultilineTextAreaFactory _previousTextArea = nullptr;
    CloudImageFileLoads _imageLoads;
    CloudImageLoaders *_previousImageLoads = nullptr;
};

Application::Application(int &argc, char **argv) : PsApplication(argc, argv) {
    if (gApplication) {
        LOG_E(QStringLiteral("Application Error: another Application was created, terminating.."));
        QMetaObject::invokeMethod(
            this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
    gApplication = this;
    LOG_I(QStringLiteral("Application Info: creation.."));
    // The automatic login trusts them: read while the window and the media start.
    Xmpp::preloadSystemAuthorities();

    installEventFilter(new EventFilterForKeys(this));

    if (const QScreen *screen = primaryScreen()) {
        const double dpi = screen->logicalDotsPerInch();
        LOG_I(QStringLiteral("primary screen DPI %1").arg(dpi));
        cSetScreenScale(screenScaleForDpi(dpi));
    }
    applyDevicePixelRatio(devicePixelRatio());

    applicationInitFonts();
    loadLanguage();
    _translator = new Translator();
    installTranslator(_translator);

    _installed = std::make_unique<Installed>();
    _previousNotices = cloudFile::setCloudNotices(this);
    _previousConfigurator = Xmpp::setCloudStoreConfigurator(&cloudFile::configureFromServer);
    _dataTaskServices = std::make_unique<SessionDataTaskServices>();
    _previousDataTaskServices = setDataTaskServices(_dataTaskServices.get());
    _cloudServices = std::make_unique<cloudFile::SessionCloudServices>();
    _previousCloudServices = cloudFile::setCloudSessionServices(_cloudServices.get());
    // Made before the dumps are reported, which upload through it.
    _uploader = std::make_unique<FileUploader>();
    _previousUploader = App::setUploader(_uploader.get());

    style::startManager();
    initCloudFileManager();
    TessalyCrash::checkAndReportDumpFiles();
    anim::startManager();
    LOG_I(QStringLiteral("Application Info: inited.."));

    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // In the program's language, loaded above: a Chinese machine's "APh:mm" would write
    // "下午" into an English interface.
    cChangeTimeFormat(langLocale().timeFormat(QLocale::ShortFormat));
    // Loads the MIME database once, now rather than at the first file dropped on a chat.
    (void)QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
    psInstallEventFilter();

    _updates = std::make_unique<ApplicationUpdates>(this);
    _updateCheck = std::make_unique<UpdateCheck>(this, _updates.get());
    _photos = std::make_unique<PhotoUpload>(this);
    _away = std::make_unique<AwayPresence>();
    connect(this, &Application::changedTestMode, this, &Application::onChangedTestMode);

    _previousTimerAdjuster = setSingleTimerAdjuster(this);
    _sleepNotice = new SleepNotice(this);
    connect(_sleepNotice, &SleepNotice::maybeSlept, this, &Application::onSleepCheck);
}

void Application::onSleepCheck() {
    if (checkSleep()) emit adjustSingleTimers();
}

Application::~Application() {
    App::setQuiting();
    delete _sleepNotice;
    _sleepNotice = nullptr;
    setSingleTimerAdjuster(_previousTimerAdjuster);
    Xmpp::finishSystemAuthorities();
    if (_window) _window->setParent(nullptr);
    anim::stopManager();
    // The instance socket and server close before anything they act on goes.
    _instance.reset();
    App::deinitMedia(true);
    if (browserHelperCloser) browserHelperCloser();
    deinitCloudFileManager();
    // The transmitters are gone: nothing asks the session for tokens any more.
    cloudFile::setCloudSessionServices(_previousCloudServices);
    _cloudServices.reset();
    gApplication = nullptr;

    App::setUploader(_previousUploader);
    _uploader.reset();
    _photos.reset();
    // Asks the download threads to end and waits for them a bounded time; the check,
    // which they may still ask for the session, goes after them.
    _updates.reset();
    _updateCheck.reset();

    if (_window) {
        Ui::setBoxLayer(nullptr);
        App::setWnd(nullptr);
        delete std::exchange(_window, nullptr);
    }
    delete cChatBackground();
    cSetChatBackground(nullptr);
    delete cChatDogImage();
    cSetChatDogImage(nullptr);
    style::stopManager();
    removeTranslator(_translator);
    delete std::exchange(_translator, nullptr);

    _away.reset();
    setDataTaskServices(_previousDataTaskServices);
    if (_started) {
        // The manager outlives the application object; what it calls must not.
        if (Xmpp::clientIdentity() == &_identity) Xmpp::setClientIdentity(_previousIdentity);
        if (Xmpp::sessionSteps() == &_sessionSteps) Xmpp::setSessionSteps(_previousSessionSteps);
        if (Xmpp::accountSync() == &_accountSync) Xmpp::setAccountSync(_previousAccountSync);
    }
    Xmpp::setCloudStoreConfigurator(_previousConfigurator);
    cloudFile::setCloudNotices(_previousNotices);
    _installed.reset();
}

Application *Application::app() { return gApplication; }

TWindow *Application::wnd() { return gApplication ? App::wnd() : nullptr; }

Application::BrowserHelperCloser Application::setBrowserHelperCloser(BrowserHelperCloser closer) {
    return std::exchange(browserHelperCloser, closer);
}

QString Application::language() {
    if (systemLanguage.isEmpty()) systemLanguage = psCurrentLanguage();
    if (systemLanguage.isEmpty()) systemLanguage = QString::fromLatin1(DefaultLanguage);
    LOG_I(QStringLiteral("system language: %1").arg(systemLanguage));
    return systemLanguage;
}

int Application::languageIdFor(const QString &language) {
    const QByteArray name = language.toLatin1();
    if (name.size() < 2) return 0;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (name[0] == LanguageCodes[i][0] && name[1] == LanguageCodes[i][1]) return i;
    }
    return 0;
}

void Application::loadLanguage() {
    if (cLang() < -1) cSetLang(languageId());
    LOG_I(QStringLiteral("language %1").arg(cLang()));
    if (cLang() == -1) {
        if (QFileInfo(cLangFile()).exists()) {
            const LangLoaderPlain loader(cLangFile());
            cSetLangErrors(loader.errors());
            applicationLogLoad(loader);
        } else {
            cSetLang(kLanguageDefault);
        }
    } else if (cLang() == 1) {
        langInitResources();
        const QString code = QString::fromLatin1(LanguageCodes[1]);
        const LangLoaderPlain loader(QStringLiteral(":/langs/lang_%1.strings").arg(code),
                                     LangLoaderRequest(),
                                     QStringLiteral(":/langs/lang_%1_cover.strings").arg(code));
        applicationLogLoad(loader);
    }
}

DBIScale Application::screenScaleForDpi(double dpi) {
    if (dpi <= 108) return dbisOne;
    if (dpi <= 132) return dbisOneAndQuarter;
    if (dpi <= 168) return dbisOneAndHalf;
    return dbisTwo;
}

void Application::applyDevicePixelRatio(double ratio) {
    if (ratio <= 1.0) return;
    LOG_I(QStringLiteral("primary screen retina"));
    cSetRetina(true);
    cSetRetinaFactor(ratio);
    cSetIntRetinaFactor(int32(ratio));
    cSetConfigScale(dbisOne);
    cSetRealScale(dbisOne);
}

bool Application::startsWithAutoLogin(bool accountMayAutoLogin) {
    return accountMayAutoLogin || !cAccessToken().isEmpty();
}

void Application::checkSingleInstance() {
    if (_instance) return;
    _instance = std::make_unique<SingleInstance>();
    connect(_instance.get(), &SingleInstance::firstInstance, this, &Application::startApp);
    connect(_instance.get(), &SingleInstance::leave, this, [](int code) {
        App::quit();
        if (code) QCoreApplication::exit(code);
    });
    connect(this, &QCoreApplication::aboutToQuit, _instance.get(),
            &SingleInstance::closeApplication);
    _instance->start();
}

void Application::startApp() {
    if (_started) return;
    _started = true;
    LOG_I(QStringLiteral("Application Info: starting app.."));
    NetworkMonitoring::shareInstance()->checkInternet(NetworkMonitoring::probeHost());
    App::initMedia();
    // Before any peer is made: peers take their pictures, name texts and links from it.
    App::installPeerEnvironment();

    _window = new TWindow();
    App::setWnd(_window);
    static WindowBoxLayer boxLayer;
    Ui::setBoxLayer(&boxLayer);
    // The title bar's new-version box reads the notes of the last update check.
    setReleaseNotesReader([] {
        Application *application = App::app();
        return application ? application->getReleaseInfo() : QString();
    });
    _window->createWinId();

    // Before the manager exists: its first login and every message it makes need both.
    _previousIdentity = Xmpp::setClientIdentity(&_identity);
    _previousSessionSteps = Xmpp::setSessionSteps(&_sessionSteps);
    _previousAccountSync = Xmpp::setAccountSync(&_accountSync);
    // The result is not needed here: a map that cannot be read is written afresh, and one
    // behind a passcode waits for the lock screen.
    (void)Local::readMap(QByteArray());
    Xmpp::initXmpp();
    Xmpp::XmppManager *manager = Xmpp::manager();
    connect(manager, &Xmpp::XmppManager::orvoConnectStateChanged, this,
            &Application::onUpdateStatus);
    Xmpp::initData();
    connect(manager, &Xmpp::XmppManager::loginSucceed, this, &Application::onLoginSucceed);
    connect(manager, &Xmpp::XmppManager::xmppOnline, this, &Application::onXmppOnline);
    connect(manager, &Xmpp::XmppManager::serverDiscoverSucceed, this,
            &Application::onServerDiscoverSucceed);

    _window->init();
    LOG_I(QStringLiteral("Application Info: window created.."));
    const Local::ReadMapResult map = Local::readMap(QByteArray());
    LOG_I(QStringLiteral("Application Info: showing."));

    XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
    const QString current = accounts->currentUser();
    if (map == Local::ReadMapPasscodeNeeded) {
        // The map stays as it is (storage writes none) until the lock screen opens it.
        LOG_I(QStringLiteral("Application Info: the local data is locked by a passcode."));
        cSetHasPasscode(true);
        _window->setupPasscode(false);
        if (!_window->passcodeWidget()) _window->setupIntro(false, false);
    } else if (startsWithAutoLogin(accounts->userCanAutoLogin(current))) {
        LOG_I(QStringLiteral("Application auto login."));
        _window->setupMain(false);
    } else {
        LOG_I(QStringLiteral("Application manual login."));
        _window->setupIntro(false, !current.isEmpty());
    }
    _window->firstShow();
    _window->updateIsActive(cOnlineFocusTimeout());
}

void Application::activateApp() { _away->activateApp(); }

void Application::activateAppTemporary() { _away->activateAppTemporary(); }

void Application::onUpdateStatus() { _away->onUpdateStatus(); }

void Application::onAwayTimeout() { _away->onAwayTimeout(); }

void Application::onLoginSucceed() {
    startUpdateCheck(false, true);
    activateAppTemporary();
    _departmentsWanted = true;
}

void Application::onXmppOnline() {
    // The directory holds only what the answers of its query bring, and the contacts box takes
    // it as it stands when the box opens: ask for the organisation's departments once a
    // sign-in, so that the box shows them without the address book having been opened first.
    // Not before the session is online: the server answers in turn, and an organisation's
    // directory (every person read for the counts) would hold the roster and the account data
    // behind it.
    if (!_departmentsWanted) return;
    _departmentsWanted = false;
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (manager && DepartmentManager::shareInstance()->departments().isEmpty())
        (void)manager->queryDepartmentPublicUser(0, 0, 1, QString());
}

void Application::startUpdateCheck(bool forceWait, bool forceCheck) {
    _updateCheck->startUpdateCheck(forceWait, forceCheck);
}

void Application::onServerDiscoverSucceed() { _updateCheck->onServerDiscoverSucceed(); }

void Application::stopUpdate() { _updateCheck->stopUpdate(); }

int Application::updatingState() const { return _updates->updatingState(); }

qint32 Application::updatingSize() const { return _updates->updatingSize(); }

qint32 Application::updatingReady() const { return _updates->updatingReady(); }

QString Application::getReleaseInfo() const { return _updateCheck->releaseNotes(); }

void Application::uploadProfilePhoto(const QImage &image, const QString &peer) {
    _photos->uploadProfilePhoto(image, peer);
}

void Application::regPhotoUpdate(const QString &peer, const QString &thumbName,
                                 const QString &fullName) {
    _photos->regPhotoUpdate(peer, thumbName, fullName);
}

void Application::cancelPhotoUpdate(const QString &peer) { _photos->cancelPhotoUpdate(peer); }

bool Application::photoUpdatePending(const QString &peer) const {
    return _photos->photoUpdatePending(peer);
}

void Application::photoUpdated(const QString &peer, const QString &fullKey, const QString &thumbKey,
                               qulonglong totalSize) {
    _photos->photoUpdated(peer, fullKey, thumbKey, totalSize);
}

void Application::onChangedTestMode() {
    cSetTestMode(!cTestMode());
    LOG_I(QStringLiteral("switch testmode to %1").arg(cTestMode() ? 1 : 0));
    if (!App::wnd()) return;
    const QString title =
        cTestMode() ? QStringLiteral("open test mode") : QStringLiteral("close test mode");
    if (WindowLayer *layer = windowLayer()) {
        layer->showTipsBox(title, QString());
    } else {
        LOG_I(QStringLiteral("Application Info: %1 (no layer to show it on)").arg(title));
    }
}

void Application::cloudDiskFull() { emit seaweedCloudDiskFull(); }

void Application::uploadFileError(const QString &text) { emit seaweedUploadFileError(text); }

void Application::groupUploadFileError(const QString &text) {
    emit seaweedGroupUploadFileError(text);
}

namespace App {

Application *app() { return Application::app(); }

} // namespace App
