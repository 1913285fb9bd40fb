#pragma once

// The small buttons of the title bar that act on the window or on the application. Four
// picture buttons minimise, maximise, restore and close the window. The SysBtn family draws
// an icon with an optional caption in one colour that fades toward the hover colour: the
// update button restarts the program (installing a ready update), the inform button tells of
// pending requests (its click is the title bar's) and the lock button locks the window or
// submits the lock screen's passcode.
//
// Every button answers hitTest(): 2 for a visible button under the point, else 0, so that the
// title bar can tell a press on a button from one that drags the window.
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/style/style_records.h"
#include "ui/widgets/flatbutton.h"

#include <functional>

class TWindow;

// The application's updating state: 0 nothing, 1 downloading, 2 an update is ready; 0 without
// an application object.
int appUpdatingState();
// The restart of the update button, the About box and the forced upgrade box: the waiting
// update is checked and put in place (checkReadyUpdate); when `updatingState` then reads 2
// (ready) the Updater installs it on quit, else the program only restarts, and not into the
// settings page; then `quit` runs once. By default the application's state and App::quit.
void restartForUpdate(const std::function<int()> &updatingState = appUpdatingState,
                      const std::function<void()> &quit = nullptr);
// The release notes of the last update check, read through the reader the update check
// registers (Application::getReleaseInfo); empty without one. The setter returns the reader
// it replaces.
using ReleaseNotesReader = QString (*)();
ReleaseNotesReader setReleaseNotesReader(ReleaseNotesReader reader);
QString appReleaseNotes();

class SysBtn : public Button, public Animated {
    Q_OBJECT

public:
    SysBtn(QWidget *parent, const style::sysButton &st, const QString &text = QString(),
           const QPixmap &icon = QPixmap());

    // Replaces the caption and resizes the button to it.
    void setText(const QString &text);
    const QString &text() const { return _text; }
    // Replaces the style and repaints.
    void setSysBtnStyle(const style::sysButton &st);
    // An extra highlight toward the hover colour (0 to 1), set from outside; repaints.
    void setOverLevel(double level);
    double overLevel() const { return _overLevel; }

    // 2 when `p` (in the button's coordinates) lies on the visible button, else 0.
    int hitTest(const QPoint &p) const;

    // The colour of the icon and caption now: the animated colour lifted by the over level.
    QColor paintColor() const;
    // Where the icon is drawn, in the button's coordinates.
    QRect iconRect() const;

    bool animStep(double ms) override;

public slots:
    void onStateChange(int oldState, ButtonStateChangeSource source);

protected:
    void paintEvent(QPaintEvent *e) override;

    TWindow *_window = nullptr;

private:
    QSize iconSize() const;
    void resizeToText();

    style::sysButton _st;
    QPixmap _icon;
    anim::cvalue _color;
    double _overLevel = 0.;
    QString _text;
};

// Restarts the program: with a ready update so that it is installed, else a plain restart
// (the title bar also shows this button when a new interface scale waits for a restart).
class UpdateBtn : public SysBtn {
    Q_OBJECT

public:
    UpdateBtn(QWidget *parent, TWindow *window, const QString &text = QString());

public slots:
    void onClick();
};

// Tells of pending friend requests and group applications; the title bar takes its clicks.
class InformBtn : public SysBtn {
    Q_OBJECT

public:
    InformBtn(QWidget *parent, TWindow *window, const QString &text = QString());
};

// Locks the window, or, on the lock screen, submits its passcode as Enter would.
class LockBtn : public SysBtn {
    Q_OBJECT

public:
    LockBtn(QWidget *parent, TWindow *window);

public slots:
    void onClick();
};

// The resource picture ":/gui/art/<name>.png", or its "@2x" twin with the display's ratio on
// a high-density display. A missing file gives a null picture.
QPixmap sysButtonPicture(const QString &name);

// A picture button that acts on the window.
class SysPictureBtn : public ImageButton {
    Q_OBJECT

public:
    SysPictureBtn(QWidget *parent, TWindow *window, const QString &pictureName);

    int hitTest(const QPoint &p) const;

public slots:
    virtual void onClick() = 0;

protected:
    TWindow *_window;
};

class MinimizeBtn : public SysPictureBtn {
    Q_OBJECT

public:
    MinimizeBtn(QWidget *parent, TWindow *window);
    void onClick() override;
};

class MaximizeBtn : public SysPictureBtn {
    Q_OBJECT

public:
    MaximizeBtn(QWidget *parent, TWindow *window);
    void onClick() override;
};

class RestoreBtn : public SysPictureBtn {
    Q_OBJECT

public:
    RestoreBtn(QWidget *parent, TWindow *window);
    void onClick() override;
};

class CloseBtn : public SysPictureBtn {
    Q_OBJECT

public:
    CloseBtn(QWidget *parent, TWindow *window);
    void onClick() override;
};
