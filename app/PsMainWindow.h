#pragma once

// The platform share of the main window, the base of TWindow (and of nothing else): the
// window's placement across screens, restored at start and saved one second after the last
// move or resize and at each state change; the first show; the menu bar with its edit actions
// kept in step with the focus and the session; the window's icon; the tray icon (through the
// registered WindowTray) with the window title's unread count; and the desktop notifications.
//
// The menu bar belongs to the window (QMainWindow::menuBar), on this platform shown inside it
// above the title bar. User-interface thread only.

#include "core/types.h"

#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QTimer>

class PsNotifyService;
class QAction;
class QMenu;

// Which edit actions the focus widget allows.
struct PsEditMenuState {
    bool undo = false, redo = false, cut = false, copy = false, paste = false, del = false,
         selectAll = false;
    bool operator==(const PsEditMenuState &other) const;
};

// A text field (a line edit or a text editor) has the keyboard focus.
bool psIsTextField(const QWidget *widget);

// The edit actions for `focus` (null: none): a line edit or a text editor by its own undo,
// redo, selection, the clipboard's text and its text; a message list (MenuSelectionTarget)
// only copies and deletes its selection; anything else allows nothing.
PsEditMenuState psEditMenuState(QWidget *focus);

class PsMainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit PsMainWindow(QWidget *parent = nullptr);
    ~PsMainWindow() override;

    void psInitFrameless();
    // The minimum size and the geometry to open with (the saved one when still usable).
    void psInitSize();
    // Saves the placement one second after the last move or resize.
    void psUpdatedPosition();
    // Shows the window for the first time (maximised when saved so) and builds the menu bar.
    void psFirstShow();
    // Sets up the tray icon (with the tray menu) and the window icon.
    void psUpdateWorkmode();
    // Brings the enabled states of the menu bar's actions up to date.
    void psMacUpdateMenu();

    // Sets up the tray icon when missing, then the counter, and shows the icon.
    void psSetupTrayIcon();
    // The window title, the badge and the tray icon from the unread counter (WindowCounter.h).
    void psUpdateCounter();
    // Whether the window has a tray icon that the desktop shows (see WindowTray).
    bool psHasTrayIcon() const;
    // The desktop has no dock: the badge goes nowhere.
    void setWindowBadge(const QString &) {}
    void psTrayMenuUpdated() {}
    // Delivers a desktop notification: the program's name as title, `text` as its one line.
    void psPlatformNotify(int type, const QString &text, const QString &msgUid);
    // Notifications go to the desktop's notification service; none are drawn by the program.
    bool psHasNativeNotifications() const { return true; }
    PsNotifyService *psNotifyService() const { return _notifyService; }

    // The title bar handles its own presses; nothing else of the platform filters events.
    bool psHandleTitle() { return false; }
    void psInitSysMenu() {}
    void psUpdateSysMenu(Qt::WindowState) {}
    void psUpdateMargins() {}
    bool psFilterNativeEvent(void *) { return false; }

    // Whether the first show has finished (placement changes are saved only after it).
    bool psPlacementInitialised() const { return _posInited; }
    QMenuBar *psMenuBar() const { return _menuBar; }
    const QIcon &wndIcon() const { return _wndIcon; }

    // Focus changes of text fields and message lists refresh the menu bar. Never consumes.
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void psSavePosition(Qt::WindowState state = Qt::WindowActive);
    void psMacUndo();
    void psMacRedo();
    void psMacCut();
    void psMacCopy();
    void psMacPaste();
    void psMacDelete();
    void psMacSelectAll();
    // Opens the tray menu at the pointer (a left press on the icon does not open it here).
    void psShowTrayMenu();

protected:
    QMenu *trayIconMenu = nullptr; // made and owned by the window (firstShow)

private:
    void psBuildMenuBar();
    void psSendEditKey(int key, Qt::KeyboardModifiers modifiers);

    bool _posInited = false;
    QImage _icon256, _iconbig256;
    QIcon _wndIcon;
    // The icon last given to the window: setting it again sends every size of it to the
    // window system, which the unread counter must not do at each change.
    qint64 _shownIconKey = 0;
    QTimer _psPosTimer;
    QMenuBar *_menuBar = nullptr;
    PsNotifyService *_notifyService = nullptr;
    QAction *_psLogout = nullptr, *_psUndo = nullptr, *_psRedo = nullptr, *_psCut = nullptr,
            *_psCopy = nullptr, *_psPaste = nullptr, *_psDelete = nullptr, *_psSelectAll = nullptr,
            *_psContacts = nullptr, *_psGroups = nullptr, *_psShowMain = nullptr;
};
