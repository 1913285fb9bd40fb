#pragma once

// How every part of the user interface reaches the application's singletons and a handful of
// session-wide operations: the main window with its screens, quitting, the switch of
// security mode, logout with the order in which per-user state is dropped, the set of peers
// whose display must be refreshed, the phone-number rules, and the forwarders that text
// links use to reach the main content. Every accessor answers null while its object does
// not exist, and every operation skips what is not there.
//
// User-interface thread only. App::app() is in app/application.h, App::resource() in
// app/AppClientIdentity.h, App::uploader() in files/FileUploader.h.

#include <QString>

class MainScreen;
class PasscodeScreen;
class SettingsScreen;
class TWindow;

namespace Xmpp {
class Peer;
}

namespace App {

// The main window, or null before the application made it and after it is gone. The
// application sets it; tests set their own. The setter returns the window it replaces.
TWindow *wnd();
TWindow *setWnd(TWindow *window);
// The window's main content and settings page, or null.
MainScreen *main();
SettingsScreen *settings();
// Whether the window shows the lock screen.
bool passcoded();
// Opens (or closes) the settings page.
void showSettings();

// Applies a request to switch security mode: where the server allows no plain mode the mode
// is forced on; a change is stored in the user settings, repaints the title bar and is told
// to the main content.
void securityModeOper(bool on);

// Clears the main content's data and all histories.
void destroyData();
// Logs out: the window's part, the session manager's logout, then loggedOut().
void logOut();
// Drops all per-user state and shows the sign-in steps; true. The main content drops its
// data before the window replaces it and before the registries are cleared; the databases
// are closed before the clearing of the user's local files starts.
bool loggedOut();

// Peers whose display must be refreshed; a flush tells the main content about each once,
// in pointer order. Marks made during a flush wait for the next one.
void markPeerUpdated(Xmpp::Peer *peer);
void clearPeerUpdated(Xmpp::Peer *peer);
void clearUpdatedPeers();
void emitPeerUpdated();

// The client's identity at login: the platform word and the machine's first IPv4 address
// (127.0.0.1 when it has none).
QString platform();
QString localip();

// A phone number for display: "+" and its digits in the groups of its calling code.
QString formatPhone(QString phone);
// Eight digits or more, or one of the short test numbers ("777", "333", "111", "42", five
// digits starting with "42", "4242").
bool isValidPhone(QString phone);

// Quits once: the quitting flag, the window told, the event loop asked to end.
void quit();
bool quiting();
void setQuiting();

// The notification sound, when the setting allows it.
void playSound();

// Phone numbers of shared contacts by contact id.
void regSharedContactPhone(int contactId, const QString &phone);
QString phoneFromSharedContact(int contactId);
void clearSharedContactPhones();

// What links in texts ask of the main content; nothing without one.
void sendBotCommand(const QString &command, const QString &bot = QString());
void insertBotCommand(const QString &command);
void searchByHashtag(const QString &tag, Xmpp::Peer *inPeer);
void openPeerByName(const QString &name, bool profile = false, const QString &text = QString());
void joinGroupByHash(const QString &hash);
void openLocalUrl(const QString &url);

} // namespace App
