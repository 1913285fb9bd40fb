#include "app/window.h"

#include "app/AppClientIdentity.h"
#include "app/BackgroundWidget.h"
#include "app/ConnectingWidget.h"
#include "app/PlatformNotify.h"
#include "app/PlatformWindow.h"
#include "app/WindowScreens.h"
#include "app/WindowViewer.h"
#include "app/appaccessors.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/LoaderWindow.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "storage/clearmanager.h"
#include "storage/localstorage.h"
#include "storage/localwindow.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/filedialog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QWindow>

// What the window is to the layers below it while it exists: the parent of file dialogs, the
// window the loaders tell about finished pictures, and the window local storage asks about
// the tray and notifications.
class TWindow::Registrations : public FileDialogParent,
                               public cloudFile::LoaderWindow,
                               public Local::LocalWindow {
public:
    explicit Registrations(TWindow *window) : _window(window) {
        _previousDialogParent = setFileDialogParent(this);
        _previousLoaderWindow = cloudFile::setLoaderWindow(this);
        Local::setLocalWindow(this);
    }
    ~Registrations() override {
        Local::setLocalWindow(nullptr);
        cloudFile::setLoaderWindow(_previousLoaderWindow);
        setFileDialogParent(_previousDialogParent);
    }

    QWidget *filedialogParent() override {
        QWidget *viewer = _window->_mediaView;
        return (viewer && viewer->isVisible()) ? viewer : _window;
    }
    void imageLoaded() override { emit _window->imageLoaded(); }
    void updateTrayMenu() override { _window->updateTrayMenu(); }
    // Notifications go to the desktop's notification service; none are drawn by the program.
    bool hasNativeNotifications() const override { return true; }

private:
    TWindow *_window;
    FileDialogParent *_previousDialogParent = nullptr;
    cloudFile::LoaderWindow *_previousLoaderWindow = nullptr;
};

TWindow::TWindow(QWidget *parent)
    : PsMainWindow(parent), _registrations(std::make_unique<Registrations>(this)) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("MainWindow"));
    resize(int(st::wndDefWidth), int(st::wndDefHeight));
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // updateCounter() adds the unread count; without a title X keeps an empty name.
    setWindowTitle(QStringLiteral("Tessaly"));

    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(_body);
    QMetaObject::connectSlotsByName(this);

    _inactiveTimer.setSingleShot(true);
    connect(&_inactiveTimer, &QTimer::timeout, this, &TWindow::onInactiveTimer);
    _isActiveTimer.setSingleShot(true);
    connect(&_isActiveTimer, &QTimer::timeout, this, [this] { updateIsActive(0); });
    connect(&_autoLockTimer, &QTimer::timeout, this, &TWindow::checkAutoLock);
    connect(psNotifyService(), &PsNotifyService::notifyClicked, this, &TWindow::notifyClicked);

    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TWindow::~TWindow() {
    LOG_I(QStringLiteral("~TWindow"));
    delete std::exchange(_clearManager, nullptr);
    delete std::exchange(_connecting, nullptr);
    // Layer hosts (the current one and faded ones waiting for deletion) call back into the
    // window as they go: they go while it is whole.
    for (BackgroundWidget *host :
         _body->findChildren<BackgroundWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        delete host;
    }
    delete _mediaView.data();
    delete std::exchange(_intro, nullptr);
    delete std::exchange(_main, nullptr);
    delete std::exchange(_settings, nullptr);
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

void TWindow::init() {
    psInitFrameless();
    setWindowIcon(wndIcon());
    QCoreApplication::instance()->installEventFilter(this);
    if (QWindow *handle = windowHandle()) {
        connect(handle, &QWindow::windowStateChanged, this, &TWindow::stateChanged);
        connect(handle, &QWindow::activeChanged, this, &TWindow::updateGlobalMenu,
                Qt::QueuedConnection);
        connect(handle, &QWindow::activeChanged, this, &TWindow::checkHistoryActivation,
                Qt::QueuedConnection);
    }
    QPalette p(palette());
    p.setColor(QPalette::Window, st::wndBG->color);
    setPalette(p);

    _title = windowScreens()->createTitle(_body);
    layoutBody();
    _title->show();
    psInitSize();
}

void TWindow::firstShow() {
    trayIconMenu = new QMenu(this);
    // Without Tahoma the menu keeps the default font, not whatever the system substitutes.
    const QString tahoma = QStringLiteral("Tahoma");
    if (QFontDatabase().families().contains(tahoma)) trayIconMenu->setFont(QFont(tahoma));
    trayIconMenu->addAction(lang(lng_minimize_to_tray), this, [this] { minimizeToTray(); });
    trayIconMenu->addAction(lang(cDesktopNotify() ? lng_disable_notifications_from_tray
                                                  : lng_enable_notifications_from_tray),
                            this, &TWindow::toggleDisplayNotifyFromTray);
    trayIconMenu->addAction(lang(lng_settings_logout), this, &TWindow::logoutFromTray);
    trayIconMenu->addAction(lang(lng_quit_from_tray), this, &TWindow::quitFromTray);

    psUpdateWorkmode();
    psFirstShow();
    updateTrayMenu();
}

void TWindow::placeScreen(WindowScreen *screen) {
    screen->setGeometry(0, int(st::titleHeight), _body->width(),
                        qMax(_body->height() - int(st::titleHeight), 0));
}

void TWindow::layoutBody() {
    const int width = _body->width(), top = int(st::titleHeight);
    if (_title) _title->setGeometry(0, 0, width, top);
    const QRect area(0, top, width, qMax(_body->height() - top, 0));
    for (QWidget *screen : {static_cast<QWidget *>(_passcode), static_cast<QWidget *>(_intro),
                            static_cast<QWidget *>(_main), static_cast<QWidget *>(_settings)}) {
        if (screen) screen->setGeometry(area);
    }
    if (_layerBg) _layerBg->setGeometry(_body->rect());
}

void TWindow::dropScreen(QWidget *screen) {
    screen->hide();
    screen->deleteLater();
}

void TWindow::setupIntro(bool animated, bool next) {
    cSetContactsReceived(false);
    cSetDialogsReceived(false);
    if (_intro && !_intro->isHidden() && !_main) return;

    const QPixmap bg = animated ? grabInner() : QPixmap();
    clearWidgets();
    _intro = windowScreens()->createIntro(_body);
    placeScreen(_intro);
    if (next) _intro->onIntroNext();
    if (animated) {
        _intro->animShow(bg, false);
    } else {
        _intro->show();
    }
    fixOrder();
}

void TWindow::setupMain(bool animated) {
    const QPixmap bg = animated ? grabInner() : QPixmap();
    clearWidgets();
    _main = windowScreens()->createMain(_body);
    _main->initConnection();
    placeScreen(_main);
    if (animated) {
        _main->animShow(bg, false);
    } else {
        _main->activate();
    }
    connectXmppSignals();
    if (Xmpp::connected()) {
        _main->start();
    } else {
        setupXmpp();
    }
    if (_title) _title->relayout();
    fixOrder();
}

void TWindow::setupPasscode(bool animated) {
    PasscodeScreen *lock = windowScreens()->createPasscode(_body);
    if (!lock) {
        LOG_W(QStringLiteral("Application Error: no lock screen to lock the window with"));
        return;
    }
    const QPixmap bg = grabInner();
    if (_passcode) {
        _passcode->stopAnimation();
        dropScreen(_passcode);
    }
    _passcode = lock;
    placeScreen(_passcode);
    if (_main) _main->hide();
    if (_settings) _settings->hide();
    if (_intro) _intro->hide();
    if (animated) {
        _passcode->animShow(bg, false);
    } else {
        _passcode->show();
        setInnerFocus();
    }
    _shouldLockAt = 0;
    if (_title) _title->updateBackButton();
    updateGlobalMenu();
}

void TWindow::clearPasscode() {
    if (!_passcode) return;
    // The lock screen is what shows: the screens it covered are hidden behind it.
    const QPixmap bg = myGrab(_passcode);
    _passcode->stopAnimation();
    dropScreen(std::exchange(_passcode, nullptr));
    WindowScreen *covered = _settings ? static_cast<WindowScreen *>(_settings)
                            : _main   ? static_cast<WindowScreen *>(_main)
                                      : static_cast<WindowScreen *>(_intro);
    if (covered) covered->animShow(bg, true);
    if (_title) _title->updateBackButton();
    updateGlobalMenu();
    fixOrder();
}

void TWindow::clearWidgets() {
    hideLayer(true);
    if (_passcode) dropScreen(std::exchange(_passcode, nullptr));
    const auto drop = [](auto *&screen) {
        if (!screen) return;
        screen->stopAnimation();
        dropScreen(std::exchange(screen, nullptr));
    };
    drop(_settings);
    drop(_main);
    drop(_intro);
    if (_title) _title->updateBackButton();
    updateGlobalMenu();
}

void TWindow::fixOrder() {
    if (_title) _title->raise();
    if (_connecting) _connecting->raise();
    if (_layerBg) _layerBg->raise();
}

void TWindow::noIntro(IntroScreen *widget) {
    if (widget == _intro) _intro = nullptr;
}

void TWindow::noMain(MainScreen *widget) {
    if (widget == _main) _main = nullptr;
}

void TWindow::noPasscode(PasscodeScreen *widget) {
    if (widget == _passcode) _passcode = nullptr;
}

void TWindow::noSettings(SettingsScreen *widget) {
    if (widget == _settings) _settings = nullptr;
    updateGlobalMenu();
    checkHistoryActivation();
}

void TWindow::showSettings() {
    if (Xmpp::selfName().isEmpty() || _passcode) return;
    if (isHidden()) showFromTray();
    hideLayer(false);
    if (_settings) {
        hideSettings(false);
        return;
    }
    const QPixmap bg = grabInner();
    SettingsScreen *settings = windowScreens()->createSettings(_body);
    if (!settings) return;
    if (_intro) {
        _intro->stopAnimation();
        _intro->hide();
    } else if (_main) {
        _main->stopAnimation();
        _main->hide();
    }
    _settings = settings;
    placeScreen(_settings);
    _settings->animShow(bg, false);
    if (_title) _title->updateBackButton();
    fixOrder();
}

void TWindow::hideSettings(bool fast) {
    if (!_settings || _passcode) return;
    WindowScreen *under = _intro ? static_cast<WindowScreen *>(_intro) : _main;
    const QPixmap bg = fast ? QPixmap() : grabInner();
    _settings->stopAnimation();
    dropScreen(std::exchange(_settings, nullptr));
    if (under) {
        if (fast) {
            under->show();
        } else {
            under->animShow(bg, true);
        }
    }
    if (_title) _title->updateBackButton();
    fixOrder();
}

void TWindow::sendPaths() {
    if (_passcode) return;
    hideMediaview();
    if (_settings) {
        hideSettings(false);
        return;
    }
    if (layerShown()) hideLayer(false);
    if (_main) _main->activate();
}

void TWindow::checkAutoLock() {
    if (!cHasPasscode() || _passcode) return;
    const uint64 now = getms(true), idle = psIdleTime(), limit = uint64(cAutoLock()) * 1000;
    if (idle >= limit || (_shouldLockAt && now > _shouldLockAt + 3000)) {
        setupPasscode(true);
        return;
    }
    _shouldLockAt = now + (limit - idle);
    _autoLockTimer.start(int(limit - idle));
}

int TWindow::tempDirState() {
    if (_clearManager && _clearManager->hasTask(Local::ClearManagerDownloads)) return 0;
    return QDir().exists(cTempDir()) ? 1 : 2;
}

void TWindow::tempDirDelete(int task) {
    LOG_I(QStringLiteral("Application Info: clearing local data, task %1").arg(task));
    if (_clearManager) {
        if (_clearManager->addTask(task)) return;
        // It has finished its work and takes no more: a new one does this task.
        std::exchange(_clearManager, nullptr)->deleteLater();
    }
    _clearManager = new Local::ClearManager();
    (void)_clearManager->addTask(task);
    connect(_clearManager, &Local::ClearManager::succeed, this, &TWindow::onClearFinished);
    connect(_clearManager, &Local::ClearManager::failed, this, &TWindow::onClearFailed);
    _clearManager->start();
}

void TWindow::onClearFinished(int task, void *manager) {
    if (manager && manager == _clearManager) std::exchange(_clearManager, nullptr)->deleteLater();
    emit tempDirCleared(task);
}

void TWindow::onClearFailed(int task, void *manager) {
    if (manager && manager == _clearManager) std::exchange(_clearManager, nullptr)->deleteLater();
    emit tempDirClearFailed(task);
}

bool TWindow::hideWindowNoQuit() {
    if (App::quiting()) return false;
    return minimizeToTray();
}

void TWindow::closeEvent(QCloseEvent *event) {
    if (!Xmpp::selfName().isEmpty() && !qApp->isSavingSession() && hideWindowNoQuit()) {
        event->ignore();
        return;
    }
    App::quit();
}

void TWindow::updateGlobalMenu() { psMacUpdateMenu(); }

void TWindow::quit() { LOG_I(QStringLiteral("~TWindow::quit")); }

void TWindow::paintEvent(QPaintEvent *) {}
