/*
 * Builds the row of buttons and turns their clicks into the bar's signals. The four tools are
 * checkable and report through toggled, the other five through clicked. Exclusivity rests on
 * re-entrance: a tool's slot unchecks the others through allButtonOff, which runs their slots, and
 * emits its own signal only afterwards.
 */
#include "chat/ScreenShotBar.h"

#include "app/AppResources.h"
#include "chat/ScreenShotButtons.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"

#include <QHBoxLayout>

ScreenShotBar::ScreenShotBar(QWidget *parent) : QWidget(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const int h = int(st::screenShotBarBtnHeight);
    const int w = int(st::screenShotBarBtnWidth);
    // Tools are squares of the bar's height; undo and the four actions are w wide.
    auto tool = [this, h](const QPixmap *icon) {
        auto *button = new IconButton(this, *icon, QSize(h, h));
        button->setCheckable(true);
        return button;
    };
    _rect = tool(App::screenShotRectIcon());
    _ellipse = tool(App::screenShotEllipseIcon());
    _paint = tool(App::screenShotPaintIcon());
    _text = tool(App::screenShotTextIcon());
    _undo = new IconButton(this, *App::screenShotUndoIcon(), QSize(w, h));
    const QPixmap *actionIcons[4] = {App::screenShotCollectIcon(), App::screenShotSaveIcon(),
                                     App::screenShotRefuseIcon(), App::screenShotConfirmIcon()};
    for (int i = 0; i != 4; ++i) _actions[i] = new IconButton(this, *actionIcons[i], QSize(w, h));
    // A picture alone does not tell finishing from cancelling: each button names itself.
    const LangKey tips[9] = {lng_screen_shot_rect, lng_screen_shot_ellipse, lng_screen_shot_pen,
                             lng_screen_shot_text, lng_screen_shot_undo,    lng_screen_shot_store,
                             lng_screen_shot_save, lng_screen_shot_cancel,  lng_screen_shot_done};
    // Runs after all nine buttons exist, since button(i) is dereferenced. The tips follow the
    // numbering of button(): tips[4] goes to undo, tips[5] to _actions[0].
    for (int i = 0; i != 9; ++i) button(i)->setToolTip(lang(tips[i]));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget *tool : {_rect, _ellipse, _paint, _text}) layout->addWidget(tool);
    layout->addWidget(new SplitterLine(this, h));
    layout->addWidget(_undo);
    for (IconButton *action : _actions) {
        layout->addWidget(new SplitterLine(this, h));
        layout->addWidget(action);
    }

    // toggled, unlike clicked, also fires when allButtonOff unchecks a tool from code.
    connect(_rect, &QPushButton::toggled, this, &ScreenShotBar::onRect);
    connect(_ellipse, &QPushButton::toggled, this, &ScreenShotBar::onEllipse);
    connect(_paint, &QPushButton::toggled, this, &ScreenShotBar::onPainting);
    connect(_text, &QPushButton::toggled, this, &ScreenShotBar::onText);
    connect(_undo, &QPushButton::clicked, this, &ScreenShotBar::shotPaintUndo);
    connect(_actions[0], &QPushButton::clicked, this, &ScreenShotBar::shotCollect);
    connect(_actions[1], &QPushButton::clicked, this, &ScreenShotBar::shotSave);
    connect(_actions[2], &QPushButton::clicked, this, &ScreenShotBar::shotRefused);
    connect(_actions[3], &QPushButton::clicked, this, &ScreenShotBar::shotConfirmed);
}

IconButton *ScreenShotBar::button(int index) const {
    switch (index) {
    case 0: return _rect;
    case 1: return _ellipse;
    case 2: return _paint;
    case 3: return _text;
    case 4: return _undo;
    // Indexes 5 to 8 map to _actions[0] to _actions[3], so 7 gives _actions[2]; anything outside 0
    // to 8 gives null.
    default: return (index >= 5 && index <= 8) ? _actions[index - 5] : nullptr;
    }
}

void ScreenShotBar::onPainting(bool on) {
    // The test of `on` is needed: if the pen is on and the rectangle is clicked, this slot runs
    // with false from within onRect. Calling allButtonOff(_paint) then would uncheck the rectangle
    // that was just chosen.
    if (on) allButtonOff(_paint);
    emit shotPainting(on);
}

void ScreenShotBar::onEllipse(bool on) {
    if (on) allButtonOff(_ellipse);
    emit shotEllipse(on);
}

void ScreenShotBar::onRect(bool on) {
    if (on) allButtonOff(_rect);
    emit shotRect(on);
}

void ScreenShotBar::onText(bool on) {
    if (on) allButtonOff(_text);
    emit shotText(on);
}

void ScreenShotBar::allButtonOff(IconButton *keep) {
    for (IconButton *tool : {_paint, _rect, _ellipse, _text}) {
        // setChecked(false) emits toggled at once, so the other tool's false signal has gone out
        // before this call returns.
        if (tool != keep && tool->isChecked()) tool->setChecked(false);
    }
}

void ScreenShotBar::setUndoDisabled(bool disabled) { _undo->setDisabled(disabled); }

// geometry() is relative to the bar and is meaningful once the layout has placed the buttons.
// QRect's bottomRight is the last pixel inside: a button at x 0 that is 30 wide gives 29.
QPoint ScreenShotBar::rectBtnBottomRight() const { return _rect->geometry().bottomRight(); }
QPoint ScreenShotBar::ellipseBtnBottomRight() const { return _ellipse->geometry().bottomRight(); }
QPoint ScreenShotBar::paintBtnBottomRight() const { return _paint->geometry().bottomRight(); }
QPoint ScreenShotBar::textBtnBottomRight() const { return _text->geometry().bottomRight(); }

void ScreenShotBar::enterEvent(QEvent *e) {
    // A child widget without a cursor of its own shows its parent's, so the bar sets the arrow for
    // itself.
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}
