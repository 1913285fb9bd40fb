/*
 * Implements the title bar's buttons and the restart that installs an update. A SysBtn sizes
 * itself from its style, icon and caption; a state change gives its colour a new target,
 * animStep() moves the colour there, and paintEvent() draws with it after mixing in the over level
 * set from outside. The picture buttons only turn a click into a call on the window, and do
 * nothing without one. restartForUpdate() sets the restart flags first and quits last.
 */
#include "app/sysbuttons.h"

#include "app/AppMedia.h"
#include "app/ApplicationUpdates.h"
#include "app/ReadyUpdate.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/window.h"
#include "core/settings.h"
#include "ui/style/style_auto.h"

#include <utility>

namespace {

ReleaseNotesReader releaseNotesReader = nullptr;

} // namespace

// The reader is one pointer for the whole program. Returning the old one lets a caller put it back
// later, and passing null makes appReleaseNotes() return an empty string.
ReleaseNotesReader setReleaseNotesReader(ReleaseNotesReader reader) {
    return std::exchange(releaseNotesReader, reader);
}

QString appReleaseNotes() { return releaseNotesReader ? releaseNotesReader() : QString(); }

int appUpdatingState() {
    Application *app = Application::app();
    return (app && app->updates()) ? app->updates()->updatingState() : 0;
}

// updatingState must hold a callable, while an empty quit falls back to App::quit(). The state is
// read only after checkReadyUpdate(), which may change it. A state of 1, still downloading, takes
// the plain restart. The flags must be set before quitting, as nothing runs here afterwards.
void restartForUpdate(const std::function<int()> &updatingState,
                      const std::function<void()> &quit) {
    // The check moves a complete update into place; without one this is a plain restart.
    checkReadyUpdate();
    if (updatingState() == 2) {
        cSetRestartingUpdate(true);
    } else {
        cSetRestarting(true);
        cSetRestartingToSettings(false);
    }
    if (quit) {
        quit();
    } else {
        App::quit();
    }
}

SysBtn::SysBtn(QWidget *parent, const style::sysButton &st, const QString &text,
               const QPixmap &icon)
    : Button(parent), _st(st), _icon(icon), _color(st.color->color), _text(text) {
    resizeToText();
    setCursor(Qt::ArrowCursor);
    connect(this, &Button::stateChanged, this, &SysBtn::onStateChange);
}

// Gives the size in layout units: a 48-pixel pixmap with a factor of 2 counts as 24. The style's
// sprite is used when no pixmap was given.
QSize SysBtn::iconSize() const {
    if (_icon.isNull()) return QSize(_st.icon.pxWidth(), _st.icon.pxHeight());
    return QSize(int(_icon.width() / cRetinaFactor()), int(_icon.height() / cRetinaFactor()));
}

// The caption adds its own width and one icon margin. With a style width of 40, an icon of 20 and
// a caption of 50, the margin is 10 and the button becomes 40 + 10 + 50 = 100 wide.
void SysBtn::resizeToText() {
    const int w = _st.size.width();
    int width = w;
    if (!_text.isEmpty())
        width += (w - iconSize().width()) / 2 + st::titleTextButton.font->width(_text);
    resize(width, _st.size.height());
}

void SysBtn::setText(const QString &text) {
    _text = text;
    resizeToText();
    update();
}

void SysBtn::setSysBtnStyle(const style::sysButton &st) {
    // Assigning a fresh value also drops a fade that was heading for the old style's colour.
    _st = st;
    // The colour settles at once on the new style's colour for the current state.
    _color = anim::cvalue((getState() & FlagOver) ? _st.overColor->color : _st.color->color);
    anim::stop(this);
    resizeToText();
    update();
}

void SysBtn::setOverLevel(double level) {
    _overLevel = level;
    update();
}

// The right and bottom edges are exclusive: in a button 40 wide, x = 39 hits and x = 40 does not.
int SysBtn::hitTest(const QPoint &p) const {
    const bool inside = p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() < height();
    return (inside && isVisible()) ? 2 : 0;
}

// Mixes each channel linearly: at level 0.25, a red of 0.2 moves toward 0.6 as 0.2 * 0.75 + 0.6 *
// 0.25 = 0.3. Levels outside 0 to 1 act as the nearer end, so setOverLevel() need not clamp.
QColor SysBtn::paintColor() const {
    QColor c = _color.current();
    if (_overLevel <= 0) return c;
    const QColor over = _st.overColor->color;
    if (_overLevel >= 1) return over;
    const double level = _overLevel;
    c.setRedF(c.redF() * (1 - level) + over.redF() * level);
    c.setGreenF(c.greenF() * (1 - level) + over.greenF() * level);
    c.setBlueF(c.blueF() * (1 - level) + over.blueF() * level);
    return c;
}

// Centres the icon in the rightmost part of the button, one style width wide. With the widths 100,
// 40 and 20 it starts at 100 - 30 = 70, leaving 10 free on the right and 10 between it and a
// caption that ends at 60.
QRect SysBtn::iconRect() const {
    const QSize icon = iconSize();
    return QRect(width() - (_st.size.width() + icon.width()) / 2, (height() - icon.height()) / 2,
                 icon.width(), icon.height());
}

// Only a change caused by hovering fades; any other source jumps to the target colour and stops a
// running fade.
void SysBtn::onStateChange(int, ButtonStateChangeSource source) {
    _color.start((getState() & FlagOver) ? _st.overColor->color : _st.color->color);
    if (source == ButtonChangeByHover) {
        anim::start(this);
    } else {
        _color.finish();
        anim::stop(this);
        update();
    }
}

bool SysBtn::animStep(double ms) {
    const double dt = anim::progress(ms, _st.duration);
    bool goes = true;
    if (dt >= 1) {
        // finish() lands exactly on the target, however late the last step comes. Returning false
        // then ends the animation.
        _color.finish();
        goes = false;
    } else {
        _color.update(dt, anim::linear);
    }
    update();
    return goes;
}

void SysBtn::paintEvent(QPaintEvent *) {
    Painter p(this);
    const QColor c = paintColor();
    const QRect icon = iconRect();
    if (_icon.isNull()) {
        // The colour is laid down first and shows wherever the sprite is transparent. A pixmap
        // icon is drawn as it is, so there the colour reaches only the caption.
        p.fillRect(icon, c);
        p.drawSprite(icon.topLeft(), _st.icon);
    } else {
        p.drawPixmap(icon.topLeft(), _icon);
    }
    if (!_text.isEmpty()) {
        const style::Font &font = st::titleTextButton.font;
        p.setFont(font);
        p.setPen(c);
        p.setRenderHint(QPainter::TextAntialiasing);
        const int margin = (_st.size.width() - iconSize().width()) / 2;
        // drawText() takes the baseline, hence the ascent added to the top offset.
        p.drawText(margin, int(st::titleTextButton.textTop) + font->ascent, _text);
    }
}

UpdateBtn::UpdateBtn(QWidget *parent, TWindow *window, const QString &text)
    : SysBtn(parent, st::sysUpd, text, App::titleBarUpgradeIcon()) {
    _window = window;
    connect(this, &Button::clicked, this, &UpdateBtn::onClick);
}

void UpdateBtn::onClick() { restartForUpdate(); }

// No click is connected here, so clicks have to be handled by whoever holds the button.
InformBtn::InformBtn(QWidget *parent, TWindow *window, const QString &text)
    : SysBtn(parent, st::sysUpd, text, App::titleBarInformIcon()) {
    _window = window;
}

LockBtn::LockBtn(QWidget *parent, TWindow *window) : SysBtn(parent, st::sysLock) {
    _window = window;
    connect(this, &Button::clicked, this, &LockBtn::onClick);
}

// On the lock screen a click submits the passcode, or does nothing if that screen does not exist.
void LockBtn::onClick() {
    if (!_window) return;
    if (App::passcoded()) {
        if (PasscodeScreen *lock = _window->passcodeWidget()) lock->onSubmit();
    } else {
        _window->setupPasscode(true);
    }
}

QPixmap sysButtonPicture(const QString &name) {
    const QString base = QStringLiteral(":/gui/art/") + name;
    if (!cRetina()) return QPixmap(base + QStringLiteral(".png"));
    QPixmap picture(base + QStringLiteral("@2x.png"));
    // With the ratio set, the larger picture keeps its normal layout size: 48 pixels at a ratio of
    // 2 take up 24.
    picture.setDevicePixelRatio(cRetinaFactor());
    return picture;
}

SysPictureBtn::SysPictureBtn(QWidget *parent, TWindow *window, const QString &pictureName)
    : ImageButton(parent, sysButtonPicture(pictureName)), _window(window) {
    // The slot is virtual, so this one connection reaches each subclass's onClick().
    connect(this, &Button::clicked, this, &SysPictureBtn::onClick);
}

// The same test as in SysBtn, which is not a base of this class; a change to one belongs in both.
int SysPictureBtn::hitTest(const QPoint &p) const {
    const bool inside = p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() < height();
    return (inside && isVisible()) ? 2 : 0;
}

MinimizeBtn::MinimizeBtn(QWidget *parent, TWindow *window)
    : SysPictureBtn(parent, window, QStringLiteral("minimize")) {}

void MinimizeBtn::onClick() {
    if (_window) _window->setWindowState(Qt::WindowMinimized);
}

MaximizeBtn::MaximizeBtn(QWidget *parent, TWindow *window)
    : SysPictureBtn(parent, window, QStringLiteral("maximize")) {}

void MaximizeBtn::onClick() {
    if (_window) _window->setWindowState(Qt::WindowMaximized);
}

RestoreBtn::RestoreBtn(QWidget *parent, TWindow *window)
    : SysPictureBtn(parent, window, QStringLiteral("restore")) {}

// Clears the maximised state by setting no state at all.
void RestoreBtn::onClick() {
    if (_window) _window->setWindowState(Qt::WindowNoState);
}

CloseBtn::CloseBtn(QWidget *parent, TWindow *window)
    : SysPictureBtn(parent, window, QStringLiteral("close")) {}

// close() sends a close event, which the window may ignore, so a click does not have to end it.
void CloseBtn::onClick() {
    if (_window) _window->close();
}
