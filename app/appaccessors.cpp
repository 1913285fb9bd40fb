#include "app/appaccessors.h"

#include "app/HistoryRegistry.h"
#include "app/PlatformWindow.h"
#include "app/WindowScreens.h"
#include "app/application.h"
#include "app/window.h"
#include "core/phonenumbers.h"
#include "core/settings.h"
#include "files/FileUploader.h"
#include "media/audio/audio.h"
#include "session/login/LoginSettings.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionlayer.h"
#include "session/login/sessionstate.h"
#include "session/registry/AccountManager.h"
#include "storage/clearmanager.h"
#include "storage/localdb.h"
#include "storage/localstorage.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMap>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <utility>

namespace App {
namespace {

TWindow *appMainWindow = nullptr;
// Ordered by pointer value, as the flush promises.
QMap<Xmpp::Peer *, bool> updatedPeers;
QMap<int, QString> sharedContactPhones;

QString phoneDigits(QString phone) {
    static const QRegularExpression notDigit(QStringLiteral("[^\\d]"));
    return phone.remove(notDigit);
}

} // namespace

TWindow *wnd() { return appMainWindow; }

TWindow *setWnd(TWindow *window) { return std::exchange(appMainWindow, window); }

MainScreen *main() { return appMainWindow ? appMainWindow->mainWidget() : nullptr; }

SettingsScreen *settings() { return appMainWindow ? appMainWindow->settingsWidget() : nullptr; }

bool passcoded() { return appMainWindow && appMainWindow->passcodeWidget(); }

void showSettings() {
    if (appMainWindow) appMainWindow->showSettings();
}

void securityModeOper(bool on) {
    bool mode = true;
    if (Xmpp::server().dynamicFunctionInfo.supportPlainMode) {
        if (on == cSecurityMode()) return;
        mode = on;
    } else if (cSecurityMode()) {
        // The server allows no plain mode and the mode is on already.
        if (MainScreen *content = main()) content->repaintDialogs();
        return;
    }
    cSetSecurityMode(mode);
    Local::writeUserSettings();
    // The title bar paints itself in the mode's colour.
    if (appMainWindow) {
        if (TitleBar *title = appMainWindow->getTitle()) title->update();
    }
    if (MainScreen *content = main()) emit content->securityModeChange();
}

void destroyData() {
    if (MainScreen *content = main()) content->destroyData();
    if (HistoryRegistry *histories = historyRegistry()) histories->clear();
}

void logOut() {
    if (appMainWindow) appMainWindow->logout();
    if (Xmpp::XmppManager *manager = Xmpp::manager()) (void)manager->logout(true);
    loggedOut();
}

bool loggedOut() {
    if (cHasPasscode()) cSetHasPasscode(false);
    // The main content lets go of the chats, items and peers it shows while it is still the
    // window's: the window deletes a dropped screen only later, after the registries below
    // are cleared, and a screen that still held them would reach into freed histories.
    if (MainScreen *content = main()) content->destroyData();
    if (appMainWindow) appMainWindow->setupIntro(true, false);
    Local::reset();
    XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
    accounts->updateUserPassword(accounts->currentUser(), QString());
    accounts->setCurrentUser(QString());
    if (HistoryRegistry *histories = historyRegistry()) histories->clear();
    if (FileUploader *files = uploader(); files && app()) files->clear();
    if (appMainWindow) {
        if (TitleBar *title = appMainWindow->getTitle()) {
            title->updateBackButton();
            title->relayout();
        }
    }
    Xmpp::reset();
    Local::DB::closeDB();
    // The user's local files go last, once nothing of the session writes any more: the
    // clearing runs on a thread of its own.
    if (appMainWindow) appMainWindow->tempDirDelete(Local::ClearManagerAll);
    return true;
}

void markPeerUpdated(Xmpp::Peer *peer) { updatedPeers.insert(peer, true); }

void clearPeerUpdated(Xmpp::Peer *peer) { updatedPeers.remove(peer); }

void clearUpdatedPeers() { updatedPeers.clear(); }

void emitPeerUpdated() {
    MainScreen *content = main();
    if (updatedPeers.isEmpty() || !content) return;
    const QMap<Xmpp::Peer *, bool> flushed = std::exchange(updatedPeers, {});
    for (auto i = flushed.cbegin(); i != flushed.cend(); ++i) emit content->peerUpdated(i.key());
}

QString platform() { return LoginSettings::platform(); }

QString localip() {
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address == QHostAddress(QHostAddress::LocalHost)) continue;
        if (address.toIPv4Address()) return address.toString();
    }
    return QHostAddress(QHostAddress::LocalHost).toString();
}

QString formatPhone(QString phone) {
    if (phone.isEmpty()) return QString();
    const QString digits = phoneDigits(phone);
    const QVector<int> groups = phoneNumberParse(digits);
    QString result = QStringLiteral("+");
    if (groups.isEmpty()) return result + digits;
    int taken = 0;
    for (const int length : groups) {
        if (taken >= digits.size()) break;
        result += digits.mid(taken, length);
        taken += length;
        if (taken < digits.size()) result += QLatin1Char(' ');
    }
    if (taken < digits.size()) result += digits.mid(taken);
    return result;
}

bool isValidPhone(QString phone) {
    const QString digits = phoneDigits(phone);
    if (digits.size() >= 8) return true;
    if (digits == QLatin1String("777") || digits == QLatin1String("333") ||
        digits == QLatin1String("111")) {
        return true;
    }
    return digits.startsWith(QLatin1String("42")) &&
           (digits.size() == 2 || digits.size() == 5 || digits == QLatin1String("4242"));
}

void quit() {
    if (quiting()) return;
    setQuiting();
    if (appMainWindow) appMainWindow->quit();
    if (app()) QCoreApplication::quit();
}

bool quiting() { return Xmpp::isQuiting(); }

void setQuiting() { Xmpp::quit(); }

void playSound() {
    if (cSoundNotify() && !psSkipAudioNotify()) audioPlayNotify();
}

void regSharedContactPhone(int contactId, const QString &phone) {
    sharedContactPhones.insert(contactId, phone);
}

QString phoneFromSharedContact(int contactId) { return sharedContactPhones.value(contactId); }

void clearSharedContactPhones() { sharedContactPhones.clear(); }

void sendBotCommand(const QString &command, const QString &bot) {
    if (MainScreen *content = main()) content->sendBotCommand(command, bot);
}

void insertBotCommand(const QString &command) {
    if (MainScreen *content = main()) content->insertBotCommand(command);
}

void searchByHashtag(const QString &, Xmpp::Peer *) {}

void openPeerByName(const QString &name, bool profile, const QString &text) {
    if (MainScreen *content = main()) content->openPeerByName(name, profile, text);
}

void joinGroupByHash(const QString &hash) {
    if (MainScreen *content = main()) content->joinGroupByHash(hash);
}

void openLocalUrl(const QString &url) {
    if (MainScreen *content = main()) content->openLocalUrl(url);
}

} // namespace App
