#include "ui/widgets/popupmenu.h"

#include "core/rtl.h"
#include "core/snap.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/mediaservices.h"
#include "ui/widgets/popupplacement.h"
#include "ui/widgets/windowlevel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QWindow>

PopupMenu::PopupMenu(const style::PopupMenu &st)
    : TWidget(nullptr),
      _st(st),
      _itemHeight(int(st.itemPadding.top() + st.itemFont->height + st.itemPadding.bottom())),
      _separatorHeight(
          int(st.separatorPadding.top() + st.separatorWidth + st.separatorPadding.bottom())),
      _shadow(st.shadow),
      a_opacity(1),
      _a_hide(animFunc(this, &PopupMenu::animStep_hide)) {
    init();
}

PopupMenu::PopupMenu(QMenu *menu, const style::PopupMenu &st) : PopupMenu(st) {
    _menu = menu;
    for (QAction *action : menu->actions()) addAction(action);
}

void PopupMenu::init() {
    _opaque = Ui::mediaServices() && !Ui::mediaServices()->translucentWindows();
    _padding = _opaque ? QMargins(1, 1, 1, 1) : _shadow.getDimensions(int(_st.shadowShift));
    resize(int(_st.widthMin), int(_padding.top() + 2 * _st.skip + _padding.bottom()));
    setWindowFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::Popup |
                   Qt::NoDropShadowWindowHint);
    setMouseTracking(true);
    hide();
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_TranslucentBackground, !_opaque);
}

QAction *PopupMenu::addAction(const QString &text, const QObject *receiver, const char *member) {
    auto *action = new QAction(text, this);
    connect(action, SIGNAL(triggered(bool)), receiver, member);
    return addAction(action);
}

QAction *PopupMenu::addAction(QAction *action) {
    connect(action, &QAction::changed, this, &PopupMenu::actionChanged);
    _actions.push_back(action);
    if (QMenu *sub = action->menu()) {
        auto *child = new PopupMenu(sub, st::defaultPopupMenu);
        child->deleteOnHide(false);
        _submenus.push_back(child);
    } else {
        _submenus.push_back(nullptr);
    }
    _texts.push_back(QString());
    _shortcutTexts.push_back(QString());
    const int index = _actions.size() - 1;
    const int w = processAction(action, index, width());
    resize(w, height() + itemHeight(index));
    update();
    return action;
}

int PopupMenu::processAction(QAction *action, int index, int w) {
    if (action->isSeparator() || action->text().isEmpty()) {
        _texts[index] = _shortcutTexts[index] = QString();
        return w;
    }
    const QStringList parts = action->text().split(QLatin1Char('\t'));
    const int textw = _st.itemFont->width(parts.at(0));
    int good = int(_padding.left() + _st.itemPadding.left() + textw + _st.itemPadding.right() +
                   _padding.right());
    if (_submenus.at(index)) {
        good += int(_st.itemPadding.left() + _st.arrow.pxWidth());
    } else if (parts.size() > 1) {
        good += int(_st.itemPadding.left() + _st.itemFont->width(parts.at(1)));
    }
    const int result = snap(good, w, int(_st.widthMax));
    _texts[index] =
        (result < good) ? _st.itemFont->elided(parts.at(0), textw - (good - result)) : parts.at(0);
    _shortcutTexts[index] = parts.size() > 1 ? parts.at(1) : QString();
    return result;
}

void PopupMenu::actionChanged() {
    int w = int(_st.widthMin);
    for (int i = 0; i < _actions.size(); ++i) w = processAction(_actions[i], i, w);
    if (w != width()) resize(w, height());
    update();
}

int PopupMenu::itemHeight(int index) const {
    return _actions.at(index)->isSeparator() ? _separatorHeight : _itemHeight;
}

int PopupMenu::itemY(int index) const {
    int y = 0;
    const int count = qMin(index, int(_actions.size()));
    for (int i = 0; i < count; ++i) y += itemHeight(i);
    return y;
}

QRect PopupMenu::itemRect(int index) const {
    return QRect(_padding.left(), int(_padding.top() + _st.skip) + itemY(index),
                 width() - _padding.left() - _padding.right(), itemHeight(index));
}

QRect PopupMenu::bodyRect() const {
    const int skip = int(_st.skip);
    return _inner.marginsRemoved(QMargins(0, skip, 0, skip));
}

void PopupMenu::resizeEvent(QResizeEvent *e) {
    _inner = rect().marginsRemoved(_padding);
    TWidget::resizeEvent(e);
}

void PopupMenu::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = e->rect();
    p.setClipRect(r);
    const auto previous = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (_a_hide.animating()) {
        p.setOpacity(a_opacity.current());
        p.drawPixmap(0, 0, _cache);
        return;
    }
    if (_opaque) {
        p.fillRect(r, st::dropdownDef.borderColor->brush);
        p.setCompositionMode(previous);
    } else {
        p.fillRect(r, st::almostTransparent->brush);
        p.setCompositionMode(previous);
        _shadow.paint(p, _inner, int(_st.shadowShift));
    }
    const int skip = int(_st.skip), innerw = _inner.width();
    const QRect topStrip(_padding.left(), _padding.top(), innerw, skip);
    const QRect bottomStrip(_padding.left(), height() - _padding.bottom() - skip, innerw, skip);
    p.fillRect(r.intersected(topStrip), _st.itemBgColor->brush);
    p.fillRect(r.intersected(bottomStrip), _st.itemBgColor->brush);

    p.translate(_padding.left(), _padding.top() + skip);
    p.setFont(_st.itemFont);
    int y = _padding.top() + skip;
    for (int i = 0; i < _actions.size(); ++i) {
        if (y >= r.top() + r.height()) break;
        const int h = itemHeight(i);
        QAction *action = _actions[i];
        if (r.top() < y + h) {
            if (action->isSeparator()) {
                p.fillRect(0, 0, innerw, h, _st.itemBgColor->brush);
                p.fillRect(int(_st.separatorPadding.left()), int(_st.separatorPadding.top()),
                           innerw - int(_st.separatorPadding.left() + _st.separatorPadding.right()),
                           int(_st.separatorWidth), _st.separatorColor->brush);
            } else {
                const bool enabled = action->isEnabled(), selected = (i == _selected) && enabled;
                p.fillRect(0, 0, innerw, h,
                           (selected ? _st.itemBgOverColor : _st.itemBgColor)->brush);
                p.setPen(selected  ? _st.itemOverColor
                         : enabled ? _st.itemColor
                                   : _st.itemDisabledColor);
                p.drawTextLeft(int(_st.itemPadding.left()), int(_st.itemPadding.top()), innerw,
                               _texts[i]);
                if (_submenus[i]) {
                    p.drawSpriteRight(int(_st.itemPadding.right()),
                                      (_itemHeight - _st.arrow.pxHeight()) / 2, innerw, _st.arrow);
                } else if (!_shortcutTexts[i].isEmpty()) {
                    p.setPen(selected  ? _st.shortcutOverColor
                             : enabled ? _st.shortcutColor
                                       : _st.shortcutDisabledColor);
                    p.drawTextRight(int(_st.itemPadding.right()), int(_st.itemPadding.top()),
                                    innerw, _shortcutTexts[i]);
                }
            }
        }
        p.translate(0, h);
        y += h;
    }
}

void PopupMenu::updateSelected() {
    if (!_mouseSelection) return;
    const QPoint p =
        mapFromGlobal(_mouse) - QPoint(_padding.left(), _padding.top() + int(_st.skip));
    int selected = -1, top = 0;
    if (p.y() >= 0) {
        for (int i = 0; i < _actions.size(); ++i) {
            const int h = itemHeight(i);
            if (p.y() >= top && p.y() < top + h) {
                selected = i;
                break;
            }
            top += h;
        }
    }
    if (selected >= 0 && (!_actions[selected]->isEnabled() || _actions[selected]->isSeparator())) {
        selected = -1;
    }
    setSelected(selected);
}

void PopupMenu::setSelected(int selected) {
    if (selected >= _actions.size()) selected = -1;
    if (selected == _selected) return;
    updateSelectedItem();
    _selected = selected;
    if (_mouseSelection) popupChildMenu(PressSourceMouse);
    updateSelectedItem();
}

void PopupMenu::updateSelectedItem() {
    if (_selected >= 0) update(itemRect(_selected));
}

void PopupMenu::clearSelectionByMouse() {
    if (_mouseSelection && _childMenuIndex < 0) {
        _mouseSelection = false;
        setSelected(-1);
    }
}

void PopupMenu::mouseMoveEvent(QMouseEvent *e) {
    if (bodyRect().contains(mapFromGlobal(e->globalPos()))) {
        _mouseSelection = true;
        _mouse = e->globalPos();
        updateSelected();
        return;
    }
    clearSelectionByMouse();
    if (_parent) _parent->mouseMoveEvent(e);
}

void PopupMenu::mousePressEvent(QMouseEvent *e) {
    mouseMoveEvent(e);
    if (_inner.contains(mapFromGlobal(e->globalPos()))) {
        itemPressed(PressSourceMouse);
    } else if (_openerArea.contains(e->globalPos())) {
        // The opener's own click: the menu it asks for is already open.
    } else if (_parent) {
        _parent->mousePressEvent(e);
    } else {
        hideMenu(false);
    }
}

void PopupMenu::enterEvent(QEvent *e) {
    if (!bodyRect().contains(mapFromGlobal(QCursor::pos()))) clearSelectionByMouse();
    TWidget::enterEvent(e);
}

void PopupMenu::leaveEvent(QEvent *e) {
    clearSelectionByMouse();
    TWidget::leaveEvent(e);
}

void PopupMenu::focusOutEvent(QFocusEvent *e) { hideMenu(false); }

void PopupMenu::itemPressed(PressSource source) {
    if (source == PressSourceMouse && !_mouseSelection) return;
    if (_selected < 0 || _selected >= _actions.size()) return;
    QAction *action = _actions[_selected];
    if (!action->isEnabled()) return;
    if (PopupMenu *child = _submenus[_selected]) {
        if (_childMenuIndex == _selected) {
            child->hideMenu(true);
        } else {
            popupChildMenu(source);
        }
        return;
    }
    hideMenu(false);
    _triggering = true;
    action->trigger();
    _triggering = false;
    if (_deletePending) {
        _deletePending = false;
        deleteLater();
    }
}

void PopupMenu::popupChildMenu(PressSource source) {
    if (_childMenuIndex >= 0) {
        _submenus[_childMenuIndex]->hideMenu(true);
        _childMenuIndex = -1;
    }
    if (_selected < 0 || _selected >= _actions.size() || !_submenus[_selected]) return;
    const QPoint anchor(rtl() ? (_inner.x() + _padding.right())
                              : (_inner.x() + _inner.width() - _padding.left()),
                        _inner.y() + int(_st.skip) + itemY(_selected));
    _childMenuIndex = _selected;
    _submenus[_selected]->showMenu(geometry().topLeft() + anchor, this, source);
}

void PopupMenu::popup(const QPoint &globalPos) { showMenu(globalPos, nullptr, PressSourceMouse); }

void PopupMenu::showMenu(const QPoint &p, PopupMenu *parent, PressSource source) {
    _parent = parent;
    const int w = width(), h = height();
    const QMargins m = _padding;
    // A top menu opens at the point (to its left in a right-to-left layout) and turns to the
    // point's other side where it would leave the screen, and upwards from the point where it
    // would leave it at the bottom, as desktop menus do. A sub-menu opens beside its parent's
    // body, its top at its item's, and goes to the parent's other side where it would leave
    // the screen (the bodies touching); at the bottom it is moved up. Where neither side has
    // room it is moved onto the screen. Without a compositing manager the margin is the
    // menu's edge and stays on the screen too; a see-through shadow may leave it.
    QPoint preferred(rtl() ? p.x() - w : p.x(), p.y() - m.top());
    QPoint flipped(rtl() ? p.x() : p.x() - w + m.right(), p.y() - h + m.bottom());
    if (parent) {
        flipped = QPoint(rtl() ? p.x() + parent->width() - m.left() - m.right()
                               : p.x() - parent->width() - w + 2 * m.left() + 2 * m.right(),
                         preferred.y());
    }
    const QPoint pos =
        Ui::placePopup(Ui::screenRectAt(p), size(), _opaque ? QMargins() : m, preferred, flipped);
    move(pos);

    _mouseSelection = (source == PressSourceMouse);
    setSelected((source == PressSourceMouse || _actions.isEmpty()) ? -1 : 0);

    Ui::WindowLevel *level = Ui::windowLevel();
    if (level) level->updateOverlayed(this);
    show();
    if (level) level->showOverAll(this, true);
    windowHandle()->requestActivate();
    activateWindow();

    if (_a_hide.animating()) {
        _a_hide.stop();
        _cache = QPixmap();
    }
    a_opacity = anim::fvalue(1);
}

void PopupMenu::keyPressEvent(QKeyEvent *e) {
    if (_childMenuIndex >= 0) {
        _submenus[_childMenuIndex]->keyPressEvent(e);
        return;
    }
    const int key = e->key();
    if (key == Qt::Key_Enter || key == Qt::Key_Return) {
        itemPressed(PressSourceKeyboard);
        return;
    }
    if (key == Qt::Key_Escape) {
        hideMenu(_parent != nullptr);
        return;
    }
    const int opening = rtl() ? Qt::Key_Left : Qt::Key_Right;
    const int closing = rtl() ? Qt::Key_Right : Qt::Key_Left;
    if (key == opening) {
        if (_selected >= 0 && _selected < _actions.size() && _submenus[_selected]) {
            itemPressed(PressSourceKeyboard);
        } else if (_selected < 0 && _parent && !_actions.isEmpty()) {
            _mouseSelection = false;
            setSelected(0);
        }
        return;
    }
    if (key == closing) {
        if (_parent) hideMenu(true);
        return;
    }
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || _actions.isEmpty()) return;
    const int count = _actions.size(), delta = (key == Qt::Key_Down) ? 1 : -1;
    int start = _selected;
    if (start < 0 || start >= count) start = (delta > 0) ? (count - 1) : 0;
    int i = start;
    do {
        i = (i + delta + count) % count;
    } while (i != start && (!_actions[i]->isEnabled() || _actions[i]->isSeparator()));
    if (_actions[i]->isEnabled() && !_actions[i]->isSeparator()) {
        _mouseSelection = false;
        setSelected(i);
    }
}

void PopupMenu::hideMenu(bool fast) {
    if (isHidden()) return;
    if (_parent && !_a_hide.animating()) _parent->childHiding(this);
    if (fast) {
        if (_a_hide.animating()) _a_hide.stop();
        a_opacity = anim::fvalue(0);
        hideFinish();
    } else {
        if (!_a_hide.animating()) {
            _cache = myGrab(this);
            a_opacity.start(0);
            _a_hide.start();
        }
        if (_parent) _parent->hideMenu(false);
    }
    if (_childMenuIndex >= 0) _submenus[_childMenuIndex]->hideMenu(fast);
}

void PopupMenu::childHiding(PopupMenu *child) {
    if (_childMenuIndex >= 0 && _submenus[_childMenuIndex] == child) _childMenuIndex = -1;
}

void PopupMenu::setOpener(QWidget *window, const QRect &globalArea) {
    _opener = window;
    _openerArea = globalArea;
}

void PopupMenu::hideFinish() {
    // Only keys the menu still holds: an action may have given them to a window of its own.
    if (_opener && _opener->isVisible() && windowHandle() &&
        QGuiApplication::focusWindow() == windowHandle()) {
        _opener->activateWindow();
    }
    hide();
}

bool PopupMenu::animStep_hide(double ms) {
    const double dt = anim::progress(ms, _st.duration);
    bool goOn = true;
    if (dt >= 1) {
        a_opacity.finish();
        _a_hide.stop();
        hideFinish();
        goOn = false;
    } else {
        a_opacity.update(dt, anim::linear);
    }
    update();
    return goOn;
}

void PopupMenu::hideEvent(QHideEvent *e) {
    if (_deleteOnHide) {
        if (_triggering) {
            _deletePending = true;
        } else {
            deleteLater();
        }
    }
    TWidget::hideEvent(e);
}

void PopupMenu::clearActions() {
    for (int i = 0; i < _actions.size(); ++i) {
        // Our own actions only: those of a QMenu go with it, and an action that another
        // object owns (a sub-menu's own action goes with that sub-menu) is not ours.
        QAction *action = _actions[i];
        QObject *owner = action->parent();
        const bool own = !_menu && (!owner || owner == this);
        disconnect(action, nullptr, this, nullptr);
        delete _submenus[i];
        if (own) delete action;
    }
    _actions.clear();
    _submenus.clear();
    _texts.clear();
    _shortcutTexts.clear();
    _selected = _childMenuIndex = -1;
}

PopupMenu::~PopupMenu() {
    clearActions();
    delete _menu;
}
