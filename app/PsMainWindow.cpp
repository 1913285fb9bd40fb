/*
 * Ties the main window's geometry, title, icon, tray and menu bar to the settings and to the
 * application's state. Geometry is restored from the stored position before the first show; later
 * moves start a timer, and its timeout writes the position back. The first show sets _posInited
 * and builds the menu bar, and menu updates do nothing until both are done. After that a focus
 * change in an edit target recomputes which actions are enabled, and the Edit actions work by
 * posting key events to the focused widget.
 */
#include "app/PsMainWindow.h"

#include "app/MenuSelectionTarget.h"
#include "app/PlatformNotify.h"
#include "app/WindowCounter.h"
#include "app/WindowPlacement.h"
#include "app/WindowScreens.h"
#include "app/WindowTray.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWindow>

namespace {

PsWindowSizes psMainWindowSizes() {
    return {QSizeF(st::wndMinWidth, st::wndMinHeight), QSizeF(st::wndDefWidth, st::wndDefHeight)};
}

// Read anew at each call, for restoring as well as for saving, so both judge a position by the
// screens present at that moment.
QVector<PsScreenInfo> psScreenList() {
    QVector<PsScreenInfo> result;
    for (QScreen *screen : QGuiApplication::screens()) {
        result.push_back({screen->name(), screen->geometry()});
    }
    return result;
}

bool psClipboardHasText() {
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard && !clipboard->text(QClipboard::Clipboard).isEmpty();
}

// The widgets the Edit actions act on.
bool psIsEditTarget(QObject *object) {
    // MenuSelectionTarget is looked for with dynamic_cast, which can cross from the QObject side
    // of an object to another of its base classes.
    return qobject_cast<QLineEdit *>(object) || qobject_cast<QTextEdit *>(object) ||
           dynamic_cast<MenuSelectionTarget *>(object);
}

// Writes only a real difference, so a refresh that changes nothing leaves the action alone; a null
// action is skipped.
void psSetEnabled(QAction *action, bool enabled) {
    if (action && action->isEnabled() != enabled) action->setEnabled(enabled);
}

void psSetShortcut(QAction *action, const QKeySequence &keys) {
    if (action && action->shortcut() != keys) action->setShortcut(keys);
}

} // namespace

MenuSelectionTarget::~MenuSelectionTarget() = default;

bool PsEditMenuState::operator==(const PsEditMenuState &other) const {
    // Compares field by field: a field added to the state must be added here too, or two states
    // that differ in it count as equal.
    return undo == other.undo && redo == other.redo && cut == other.cut && copy == other.copy &&
           paste == other.paste && del == other.del && selectAll == other.selectAll;
}

// A null widget is no text field, so with nothing focused the window menu gets its shortcuts.
bool psIsTextField(const QWidget *widget) {
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget);
}

// With no focus, or a widget of another kind, every cast gives null and the state stays as
// constructed. A line edit that holds "abc" with nothing selected gives selectAll true, and cut,
// copy and del false.
PsEditMenuState psEditMenuState(QWidget *focus) {
    PsEditMenuState state;
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        state.undo = line->isUndoAvailable();
        state.redo = line->isRedoAvailable();
        state.cut = state.copy = state.del = line->hasSelectedText();
        state.paste = psClipboardHasText();
        state.selectAll = !line->text().isEmpty();
    } else if (auto *text = qobject_cast<QTextEdit *>(focus)) {
        state.undo = text->document()->isUndoAvailable();
        state.redo = text->document()->isRedoAvailable();
        state.cut = state.copy = state.del = text->textCursor().hasSelection();
        state.paste = psClipboardHasText();
        state.selectAll = !text->toPlainText().isEmpty();
    } else if (auto *list = dynamic_cast<MenuSelectionTarget *>(focus)) {
        // A selection target answers for copy and delete alone; the other fields keep their
        // initial values.
        state.copy = list->canCopySelected();
        state.del = list->canDeleteSelected();
    }
    return state;
}

// Members are initialised in the order of their declaration, so _iconbig256 must be declared
// before _wndIcon, which is made from it.
PsMainWindow::PsMainWindow(QWidget *parent)
    : QMainWindow(parent),
      _icon256(QStringLiteral(":/gui/art/tessaly_icon256.png")),
      _iconbig256(QStringLiteral(":/gui/art/tessaly_icon256big.png")),
      _wndIcon(QPixmap::fromImage(_iconbig256, Qt::ColorOnly)),
      _notifyService(new PsNotifyService(this)) {}

PsMainWindow::~PsMainWindow() = default;

// Must run before position changes are to be saved: it connects the timer to the save, and single
// shot makes one pause in the moves lead to one save.
void PsMainWindow::psInitFrameless() {
    _psPosTimer.setSingleShot(true);
    connect(&_psPosTimer, &QTimer::timeout, this, [this] { psSavePosition(); });
}

void PsMainWindow::psInitSize() {
    setMinimumWidth(int(st::wndMinWidth));
    setMinimumHeight(int(st::wndMinHeight));
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Without a primary screen psRestoredGeometry gets an empty area.
    const QRect available = primary ? primary->availableGeometry() : QRect();
    setGeometry(psRestoredGeometry(cWindowPos(), psScreenList(), available, psMainWindowSizes()));
}

// Starting a running timer begins its wait again, so a drag does not write the settings at every
// step: moves at 0, 400 and 900 ms lead to one save at 1900 ms.
void PsMainWindow::psUpdatedPosition() { _psPosTimer.start(1000); }

void PsMainWindow::psSavePosition(Qt::WindowState state) {
    // Qt::WindowActive stands for "no state given": the state is then read from the native window,
    // or taken as normal while there is none.
    if (state == Qt::WindowActive) {
        state = windowHandle() ? windowHandle()->windowState() : Qt::WindowNoState;
    }
    // While maximized, geometry() is the maximized rectangle; normalGeometry() is the one the
    // window returns to, and that is what has to be kept.
    const QRect rect = (state == Qt::WindowMaximized) ? normalGeometry() : geometry();
    const std::optional<TWindowPos> pos = psPlacementToSave(cWindowPos(), state, _posInited, rect,
                                                            psScreenList(), psMainWindowSizes());
    // No placement to save: the stored position and the settings file both stay as they are.
    if (!pos) return;
    // Set before the write; it is also the position the next call passes to psPlacementToSave as
    // the stored one.
    cSetWindowPos(*pos);
    Local::writeSettings();
}

// The order matters. _posInited stays false through both show() calls, so a save during them tells
// psPlacementToSave that the position is not settled yet. It must be true, and the menu bar built,
// before psMacUpdateMenu, which otherwise returns at once and leaves the actions as they were
// created.
void PsMainWindow::psFirstShow() {
    psUpdateMargins();
    show();
    if (cWindowPos().maximized) setWindowState(Qt::WindowMaximized);
    show();
    _posInited = true;
    psBuildMenuBar();
    psMacUpdateMenu();
}

void PsMainWindow::psUpdateWorkmode() {
    psSetupTrayIcon();
    setWindowIcon(_wndIcon);
    // Remembers the icon just given, so that later counter updates do not set it again.
    _shownIconKey = _wndIcon.cacheKey();
}

void PsMainWindow::psSetupTrayIcon() {
    if (WindowTray *tray = windowTray()) {
        // The cast is unchecked: this object must be the base of a TWindow, here and in the menu
        // code.
        tray->setupTrayIcon(static_cast<TWindow *>(this), trayIconMenu);
    }
    // After the tray's setup, so that the tray gets the current count at once.
    psUpdateCounter();
}

// Title, badge and tray take the count at every call, the tray only where there is one.
void PsMainWindow::psUpdateCounter() {
    const int counter = psUnreadCounter();
    setWindowTitle(psCounterTitle(counter));
    // The same icon whatever the count (a start with a thousand unread chats counts a
    // thousand times): given to the window only when it changed.
    if (_wndIcon.cacheKey() != _shownIconKey) {
        setWindowIcon(_wndIcon);
        _shownIconKey = _wndIcon.cacheKey();
    }
    setWindowBadge(psBadgeText(counter));
    if (WindowTray *tray = windowTray()) tray->updateCounter(counter);
}

bool PsMainWindow::psHasTrayIcon() const {
    const WindowTray *tray = windowTray();
    return tray && tray->hasTrayIcon();
}

void PsMainWindow::psShowTrayMenu() {
    // popup() returns at once and does not wait for a choice.
    if (trayIconMenu) trayIconMenu->popup(QCursor::pos());
}

void PsMainWindow::psPlatformNotify(int type, const QString &text, const QString &msgUid) {
    // The number is cast without a check, so the caller must pass a value of MacNotifyType.
    _notifyService->showNotify(MacNotifyType(type), QStringLiteral("__orvo__tips__"),
                               lang(lng_app_name), text, msgUid);
}

void PsMainWindow::psBuildMenuBar() {
    // Builds the menu once; a later call returns here, so actions and connections are not doubled.
    if (_menuBar) return;
    auto *window = static_cast<TWindow *>(this);
    TitleBar *title = window->getTitle();
    _menuBar = menuBar();

    QMenu *main = _menuBar->addMenu(lang(lng_app_title));
    QAction *about = main->addAction(lng_mac_menu_about_norvello(lt_norvello, lang(lng_app_title)));
    // Without a title bar the item is still shown, but triggering it calls nothing; Contacts and
    // Groups below behave the same.
    if (title) connect(about, &QAction::triggered, title, &TitleBar::onAbout);
    about->setMenuRole(QAction::AboutQtRole);
    main->addSeparator();
    QAction *preferences =
        main->addAction(lang(lng_mac_menu_preferences), window, &TWindow::showSettings,
                        QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences->setMenuRole(QAction::PreferencesRole);
    // Where the platform adds no Quit of its own to the application menu, this is the one the
    // keyboard reaches: Ctrl+Q, as every desktop program has it.
    main->addSeparator();
    QAction *quit = main->addAction(
        lng_mac_menu_quit_norvello(lt_norvello, lang(lng_app_title)), this, [] { App::quit(); },
        QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);

    QMenu *file = _menuBar->addMenu(lang(lng_mac_menu_file));
    _psLogout = file->addAction(lang(lng_mac_menu_logout), window, &TWindow::onLogout,
                                QKeySequence(Qt::CTRL | Qt::Key_L));

    QMenu *edit = _menuBar->addMenu(lang(lng_mac_menu_edit));
    _psUndo = edit->addAction(lang(lng_mac_menu_undo), this, &PsMainWindow::psMacUndo,
                              QKeySequence::Undo);
    _psRedo = edit->addAction(lang(lng_mac_menu_redo), this, &PsMainWindow::psMacRedo,
                              QKeySequence::Redo);
    edit->addSeparator();
    _psCut =
        edit->addAction(lang(lng_mac_menu_cut), this, &PsMainWindow::psMacCut, QKeySequence::Cut);
    _psCopy = edit->addAction(lang(lng_mac_menu_copy), this, &PsMainWindow::psMacCopy,
                              QKeySequence::Copy);
    _psPaste = edit->addAction(lang(lng_mac_menu_paste), this, &PsMainWindow::psMacPaste,
                               QKeySequence::Paste);
    // No shortcut here: Ctrl+Backspace deletes the previous word in every text field.
    _psDelete = edit->addAction(lang(lng_mac_menu_delete), this, &PsMainWindow::psMacDelete);
    edit->addSeparator();
    _psSelectAll = edit->addAction(lang(lng_mac_menu_select_all), this,
                                   &PsMainWindow::psMacSelectAll, QKeySequence::SelectAll);

    QMenu *windowMenu = _menuBar->addMenu(lang(lng_mac_menu_window));
    // Their shortcuts (Ctrl+F, Ctrl+G) are set by psMacUpdateMenu while no text field has the
    // focus, so that a field keeps its own keys.
    _psContacts = windowMenu->addAction(lang(lng_mac_menu_contacts));
    _psGroups = windowMenu->addAction(lang(lng_mac_menu_groups));
    if (title) {
        connect(_psContacts, &QAction::triggered, title, &TitleBar::onContacts);
        connect(_psGroups, &QAction::triggered, title, &TitleBar::onGroups);
    }
    windowMenu->addSeparator();
    _psShowMain = windowMenu->addAction(lang(lng_mac_menu_show), window,
                                        [window] { window->showFromTray(); });
}

// Can be called at any time: before the first show is done it returns without touching the
// actions.
void PsMainWindow::psMacUpdateMenu() {
    if (!_posInited || !_menuBar) return;
    QWidget *focused = QApplication::focusWidget();
    const PsEditMenuState edit = psEditMenuState(focused);
    psSetEnabled(_psUndo, edit.undo);
    psSetEnabled(_psRedo, edit.redo);
    psSetEnabled(_psCut, edit.cut);
    psSetEnabled(_psCopy, edit.copy);
    psSetEnabled(_psPaste, edit.paste);
    psSetEnabled(_psDelete, edit.del);
    psSetEnabled(_psSelectAll, edit.selectAll);

    const Xmpp::XmppManager *manager = Xmpp::manager();
    const bool connected = manager && manager->state() == 2;
    const bool locked = App::passcoded();
    // Log out stays available behind the passcode lock, even when not connected, while Contacts
    // and Groups need a connection and no lock. Connected and locked, for example, gives Log out
    // enabled and the other two disabled.
    psSetEnabled(_psLogout, connected || locked);
    psSetEnabled(_psContacts, connected && !locked);
    psSetEnabled(_psGroups, connected && !locked);
    psSetEnabled(_psShowMain, !static_cast<TWindow *>(this)->isActive(false));

    const bool field = psIsTextField(focused);
    // An empty key sequence takes the shortcut away; it comes back at the first update that finds
    // the focus outside a text field.
    psSetShortcut(_psContacts, field ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_F));
    psSetShortcut(_psGroups, field ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_G));
}

// Acts on the widget focused when the action is triggered, and does nothing if that is no edit
// target. The events carry no text, so the widget has to recognise key and modifiers. postEvent
// takes ownership and delivers them later from the event loop, the press before the release, so
// they must be allocated with new.
void PsMainWindow::psSendEditKey(int key, Qt::KeyboardModifiers modifiers) {
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !psIsEditTarget(focused)) return;
    QApplication::postEvent(focused, new QKeyEvent(QEvent::KeyPress, key, modifiers, QString()));
    QApplication::postEvent(focused, new QKeyEvent(QEvent::KeyRelease, key, modifiers, QString()));
}

void PsMainWindow::psMacUndo() { psSendEditKey(Qt::Key_Z, Qt::ControlModifier); }

void PsMainWindow::psMacRedo() {
    psSendEditKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

void PsMainWindow::psMacCut() { psSendEditKey(Qt::Key_X, Qt::ControlModifier); }

void PsMainWindow::psMacCopy() { psSendEditKey(Qt::Key_C, Qt::ControlModifier); }

void PsMainWindow::psMacPaste() { psSendEditKey(Qt::Key_V, Qt::ControlModifier); }

// A plain Delete key would remove the next character in a field without a selection;
// psMacUpdateMenu disables the action in that case.
void PsMainWindow::psMacDelete() { psSendEditKey(Qt::Key_Delete, Qt::NoModifier); }

void PsMainWindow::psMacSelectAll() { psSendEditKey(Qt::Key_A, Qt::ControlModifier); }

bool PsMainWindow::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // Qt changes the focus widget before it sends these events, so the update sees the new focus
    // at either one. FocusOut is needed for a move to a widget that is no edit target, where the
    // Edit actions have to be disabled.
    if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && psIsEditTarget(watched)) {
        psMacUpdateMenu();
    }
    // The update only looks on: the base class decides whether the event is filtered out.
    return QMainWindow::eventFilter(watched, event);
}
