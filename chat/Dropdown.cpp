/*
 * Shows a column of rows that fades in and out and keeps one row lit for mouse and keyboard
 * together. Events from the filtered button and from the widget itself lead to showStart() or,
 * directly or through _hideTimer, to hideStart(); animStep() then moves the opacity and ends a
 * fade out in hideFinish(). The layout rests on _width and _height, which addButton(),
 * resetButtons() and updateButtons() work out from the rows before they resize the widget.
 * _selected is the index of the current row, or -1, and buttonStateChanged() reconciles it with
 * the rows' own hover flags.
 */
#include "chat/Dropdown.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "ui/widgets/flatbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace {

// The leave of the dropdown itself waits this long before the fade out.
constexpr int kOwnLeaveDelayMs = 300;

// Rows the owner hid stay out of the layout; a row not shown yet only waits for the dropdown.
bool rowHidden(const QWidget *row) {
    return row->isHidden() && row->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

} // namespace

// The style is kept by reference and has to outlive the dropdown.
Dropdown::Dropdown(QWidget *parent, const style::dropdown &st)
    : TWidget(parent), _st(st), _opacity(0), _shadow(st.shadow) {
    resetButtons();
    _hideTimer.setSingleShot(true);
    connect(&_hideTimer, &QTimer::timeout, this, &Dropdown::hideStart);
    if (cPlatform() == 1) {
        if (TWindow *window = App::wnd()) {
            if (QWindow *native = window->windowHandle()) {
                connect(native, &QWindow::activeChanged, this, &Dropdown::onWndActiveChanged);
            }
        }
    }
}

QRect Dropdown::innerRect() const {
    return QRect(0, 0, _width, _height).marginsRemoved(_st.padding);
}

bool Dropdown::rowShown(int index) const { return !rowHidden(_buttons.at(index)); }

IconedButton *Dropdown::addButton(IconedButton *button) {
    button->setParent(this);
    const int horizontal = _st.padding.left() + _st.padding.right();
    const int needed = horizontal + button->width();
    if (needed > _width) {
        _width = needed;
        // Rows share one width, so a wider newcomer stretches the earlier ones: with side paddings
        // of 10 and a _width of 100, a button 120 wide makes _width 140 and resizes them to 120.
        for (IconedButton *row : _buttons) row->resize(_width - horizontal, row->height());
    } else {
        button->resize(_width - horizontal, button->height());
    }
    if (!rowHidden(button)) {
        // Changing the parent hides a widget, so a row added to a visible dropdown has to be shown
        // explicitly.
        if (isVisible()) button->show();
        if (_height > _st.padding.top() + _st.padding.bottom()) _height += int(_st.borderWidth);
        _height += button->height();
    }
    _buttons.push_back(button);
    connect(button, &Button::stateChanged, this, &Dropdown::buttonStateChanged);
    resize(_width, _height);
    updateButtons();
    return button;
}

void Dropdown::resetButtons() {
    _width = qMax(_st.padding.left() + _st.padding.right(), int(_st.width));
    _height = _st.padding.top() + _st.padding.bottom();
    for (IconedButton *button : std::as_const(_buttons)) delete button;
    // Emptied before the resize, whose event walks the list and would meet deleted rows.
    _buttons.clear();
    resize(_width, _height);
    _selected = -1;
}

void Dropdown::updateButtons() {
    const int horizontal = _st.padding.left() + _st.padding.right();
    int top = _st.padding.top();
    bool placed = false;
    for (IconedButton *button : std::as_const(_buttons)) {
        if (rowHidden(button)) continue;
        button->move(_st.padding.left(), top);
        if (button->width() + horizontal != _width) {
            button->resize(_width - horizontal, button->height());
        }
        top += button->height() + int(_st.borderWidth);
        placed = true;
    }
    // The gap counted after the last row is taken off again. With paddings of 5, a border of 1 and
    // two rows of 30, top ends at 67 and _height is 5 + 67 - 1 = 71.
    _height = _st.padding.bottom() + top - (placed ? int(_st.borderWidth) : 0);
    resize(_width, _height);
}

void Dropdown::resizeEvent(QResizeEvent *) {
    int top = _st.padding.top();
    for (IconedButton *button : std::as_const(_buttons)) {
        if (rowHidden(button)) continue;
        button->move(_st.padding.left(), top);
        top += button->height() + int(_st.borderWidth);
    }
}

void Dropdown::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (animating()) p.setOpacity(_opacity.current());

    const QRect inner = innerRect();
    _shadow.paint(p, inner, int(_st.shadowShift));

    const int skip = int(_st.borderWidth);
    if (_buttons.isEmpty() || skip <= 0) return;
    for (int i = 0, placed = 0, count = _buttons.size(); i < count; ++i) {
        const IconedButton *button = _buttons.at(i);
        if (rowHidden(button)) continue;
        // A separator after every visible row that another visible row follows.
        if (placed++) {
            p.fillRect(inner.left(), button->y() - skip, inner.width(), skip,
                       _st.borderColor->brush);
        }
    }
}

void Dropdown::adjustButtons() {
    // The rows are child widgets that paint themselves, so the opacity of this widget's painter
    // does not reach them.
    for (IconedButton *button : std::as_const(_buttons)) button->setOpacity(_opacity.current());
}

void Dropdown::showStart() {
    // A fade out that has not stepped yet still stands at full opacity: it is turned back too.
    if (!isHidden() && _opacity.current() == 1. && !_hiding) return;
    _selected = -1;
    _hiding = false;
    show();
    _opacity.start(1);
    anim::start(this);
}

void Dropdown::hideStart() {
    _hiding = true;
    _opacity.start(0);
    anim::start(this);
}

void Dropdown::hideFinish() {
    // Sent before the state changes, so at the end of a fade out a directly connected receiver
    // still finds the dropdown visible and hidingNow() true.
    emit hiding();
    _hiding = false;
    hide();
    for (IconedButton *button : std::as_const(_buttons)) button->clearState();
    _selected = -1;
}

void Dropdown::fastHide() {
    if (animating()) anim::stop(this);
    _opacity = anim::fvalue(0, 0);
    // A leave may still be waiting; its timeout would start a fade on the hidden dropdown.
    _hideTimer.stop();
    _hiding = false;
    hide();
}

bool Dropdown::animStep(double ms) {
    const double dt = anim::progress(ms, _st.duration);
    bool goOn = true;
    if (dt >= 1) {
        _opacity.finish();
        if (_hiding) hideFinish();
        goOn = false;
    } else {
        _opacity.update(dt, anim::linear);
    }
    adjustButtons();
    update();
    return goOn;
}

void Dropdown::otherEnter() {
    _hideTimer.stop();
    showStart();
}

void Dropdown::otherLeave() {
    if (animating()) {
        hideStart();
    } else {
        // A zero timeout fires only back in the event loop, so an enter that follows at once, as
        // when the pointer goes from the button onto the dropdown, can still stop it.
        _hideTimer.start(0);
    }
}

bool Dropdown::overlaps(const QRect &globalRect) const {
    if (isHidden() || animating()) return false;
    const QRect local(mapFromGlobal(globalRect.topLeft()), globalRect.size());
    return innerRect().contains(local);
}

bool Dropdown::eventFilter(QObject *, QEvent *e) {
    switch (e->type()) {
    case QEvent::Enter: otherEnter(); break;
    case QEvent::Leave: otherLeave(); break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            // A press toggles: it turns back a fade out as well as opening a hidden dropdown.
            if (isHidden() || _hiding) {
                otherEnter();
            } else {
                otherLeave();
            }
        }
        break;
    default: break;
    }
    return false;
}

void Dropdown::enterEvent(QEvent *e) {
    _hideTimer.stop();
    if (_hiding) showStart();
    TWidget::enterEvent(e);
}

void Dropdown::leaveEvent(QEvent *e) {
    if (animating()) {
        hideStart();
    } else {
        _hideTimer.start(kOwnLeaveDelayMs);
    }
    TWidget::leaveEvent(e);
}

void Dropdown::onWndActiveChanged() {
    TWindow *window = App::wnd();
    QWindow *native = window ? window->windowHandle() : nullptr;
    // Losing activation is handled as if the pointer had left.
    if (native && !native->isActive() && !isHidden()) leaveEvent(nullptr);
}

void Dropdown::moveSelection(int step) {
    const int count = _buttons.size();
    if (!count) return;
    int start;
    if (_selected < 0 || _selected >= count) {
        start = step > 0 ? 0 : count - 1;
    } else {
        start = _selected + step;
    }
    if (start < 0) start = count - 1;
    if (start >= count) start = 0;
    int found = start;
    // Hidden rows are skipped with wrap-around. With four rows, row 0 hidden and row 3 selected, a
    // step of 1 gives 4, wraps to 0 and settles on 1. Coming back to the start means that no row
    // is shown, and the selection stays as it was.
    while (!rowShown(found)) {
        found += step;
        if (found < 0) found = count - 1;
        if (found >= count) found = 0;
        if (found == start) return;
    }
    if (_selected >= 0 && _selected < count) {
        _buttons.at(_selected)->setOver(false, ButtonChangeByCode);
    }
    // Set before the row lights up, because buttonStateChanged() puts out every lit row other than
    // _selected when the change comes by code.
    _selected = found;
    _buttons.at(_selected)->setOver(true, ButtonChangeByCode);
}

void Dropdown::keyPressEvent(QKeyEvent *e) {
    const int key = e->key();
    if (key == Qt::Key_Enter || key == Qt::Key_Return) {
        if (_selected >= 0 && _selected < _buttons.size()) emit _buttons.at(_selected)->clicked();
    } else if (key == Qt::Key_Escape) {
        hideStart();
    } else if (key == Qt::Key_Down) {
        moveSelection(1);
    } else if (key == Qt::Key_Up) {
        moveSelection(-1);
    }
}

void Dropdown::buttonStateChanged(int, ButtonStateChangeSource source) {
    if (source == ButtonChangeByCode) {
        for (int i = 0, count = _buttons.size(); i < count; ++i) {
            IconedButton *button = _buttons.at(i);
            if (i != _selected && (button->getState() & Button::FlagOver)) {
                button->setOver(false, ButtonChangeByCode);
            }
        }
    } else if (source == ButtonChangeByHover) {
        int hovered = -1;
        for (int i = 0, count = _buttons.size(); i < count; ++i) {
            if (_buttons.at(i)->getState() & Button::FlagOver) hovered = i;
        }
        if (hovered < 0) {
            // No row is under the pointer now: the next Down starts at the top, the next Up at the
            // bottom.
            _selected = -1;
            return;
        }
        const int was = _selected;
        // Stored before the old row is put out: that change comes by code, and the branch above
        // spares only _selected.
        _selected = hovered;
        if (was >= 0 && was < _buttons.size() && was != hovered) {
            _buttons.at(was)->setOver(false, ButtonChangeByCode);
        }
    }
}
