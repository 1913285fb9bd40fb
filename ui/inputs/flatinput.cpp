#include "ui/inputs/flatinput.h"

#include "ui/inputs/globalmenu.h"
#include "ui/inputs/inputcommon.h"
#include "ui/inputs/inputstyle.h"
#include "ui/inputs/inputtouch.h"
#include "ui/widgets/twidget.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTouchEvent>

FlatInput::FlatInput(QWidget *parent, const style::flatInput &st, const QString &placeholder,
                     const QString &value)
    : QLineEdit(value, parent),
      _lastText(value),
      _fullPlaceholder(placeholder),
      _placeholderVisible(value.isEmpty()),
      _placeholderShift(_placeholderVisible ? 0 : int(st.placeholderShift)),
      _placeholderOpacity(_placeholderVisible ? 1. : 0.),
      _placeholderColor(st.placeholderColor->color),
      _borderColor(st.borderColor->color),
      _background(st.bgColor->color),
      _st(st),
      _touch(new Ui::InputTouch(this, [this](QContextMenuEvent *e) { contextMenuEvent(e); })) {
    resize(int(_st.width), int(_st.height));
    setFont(_st.font->qfont);
    setAlignment(_st.align);
    QPalette p(palette());
    p.setColor(QPalette::Text, _st.textColor->color);
    setPalette(p);

    connect(this, &QLineEdit::textChanged, this, &FlatInput::onTextChange);
    connect(this, &QLineEdit::textEdited, this, &FlatInput::onTextEdited);
    // Asked of whatever menu is registered at the time, so a window that comes later is
    // served too, and one that has gone is never called.
    connect(this, &QLineEdit::selectionChanged, this, [] { Ui::updateGlobalMenu(); });

    setStyle(Ui::InputStyle<FlatInput>::instance());
    QLineEdit::setTextMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The resize of a hidden widget reaches resizeEvent only when it shows.
    _placeholder = Ui::elidePlaceholder(_st.font, _fullPlaceholder, placeholderRoom());
}

FlatInput::~FlatInput() = default;

int FlatInput::placeholderRoom() const {
    return width() - _st.textMargins.left() - _st.textMargins.right() - _st.placeholderPos.x() - 1;
}

void FlatInput::setPlaceholder(const QString &placeholder) {
    _fullPlaceholder = placeholder;
    _placeholder = Ui::elidePlaceholder(_st.font, _fullPlaceholder, placeholderRoom());
    update();
}

void FlatInput::setPlaceholderFast(bool fast) {
    _placeholderFast = fast;
    if (_placeholderFast) {
        _placeholderShift = anim::ivalue(_placeholderVisible ? 0 : int(_st.placeholderShift));
        _placeholderOpacity = anim::fvalue(_placeholderVisible ? 1. : 0.);
        update();
    }
}

void FlatInput::updatePlaceholder() {
    const bool visible = text().isEmpty();
    if (visible == _placeholderVisible) return;
    if (_placeholderFast) {
        _placeholderShift = anim::ivalue(visible ? 0 : int(_st.placeholderShift));
        _placeholderOpacity = anim::fvalue(visible ? 1. : 0.);
        update();
    } else {
        restartValues();
        _placeholderShift.start(visible ? 0 : int(_st.placeholderShift));
        _placeholderOpacity.start(visible ? 1. : 0.);
        anim::start(this);
    }
    _placeholderVisible = visible;
}

void FlatInput::setTextMargins(const QMargins &margins) { _st.textMargins = margins; }

QRect FlatInput::getTextRect() const { return Ui::inputTextRect(rect(), _st.textMargins); }

QRect FlatInput::placeholderRect() const {
    const QMargins &m = _st.textMargins;
    return QRect(m.left() + _st.placeholderPos.x(), m.top() + _st.placeholderPos.y(),
                 width() - m.left() - m.right(), height() - m.top() - m.bottom());
}

void FlatInput::phPrepare(Painter &p) {
    p.setFont(_st.font);
    p.setPen(_placeholderColor.current());
}

void FlatInput::notaBene() {
    _errorState = 1;
    setFocus();
    restartValues();
    _borderColor.start(_st.borderErrorColor->color);
    anim::start(this);
}

void FlatInput::moveToLeft(int x, int y, int outerw) { moveWidgetToLeft(this, x, y, outerw); }

TWidget *FlatInput::tparent() const { return Ui::inputParent(this); }

// Every value that is not given a new target goes on from where it stands, since the one
// clock they share starts again.
void FlatInput::restartValues() {
    _placeholderShift.restart();
    _placeholderOpacity.restart();
    _placeholderColor.restart();
    _borderColor.restart();
    _background.restart();
}

void FlatInput::startColors(bool focused) {
    restartValues();
    _placeholderColor.start(focused ? _st.placeholderActiveColor->color
                                    : _st.placeholderColor->color);
    if (_errorState != 1) {
        _borderColor.start(focused ? _st.borderActiveColor->color : _st.borderColor->color);
    }
    _background.start(focused ? _st.bgActiveColor->color : _st.bgColor->color);
    anim::start(this);
}

bool FlatInput::animStep(double ms) {
    const double dt = anim::progress(ms, _st.duration);
    if (dt >= 1.) {
        _placeholderShift.finish();
        _placeholderOpacity.finish();
        _placeholderColor.finish();
        _background.finish();
        // The error colour is reached before the border turns back.
        _borderColor.finish();
        if (_errorState > 0) {
            _errorState = -1;
            _borderColor.start(hasFocus() ? _st.borderActiveColor->color : _st.borderColor->color);
            anim::start(this);
            update();
            return true;
        }
        if (_errorState < 0) _errorState = 0;
        update();
        return false;
    }
    _placeholderShift.update(dt, _st.placeholderShiftTransition);
    _placeholderOpacity.update(dt, _st.placeholderOpacityTransition);
    _placeholderColor.update(dt, _st.colorTransition);
    _background.update(dt, _st.colorTransition);
    _borderColor.update(dt, _st.colorTransition);
    update();
    return true;
}

void FlatInput::onTextChange(const QString &) {
    // The editor's own text, not the signal's: a correction made while an edit is reported
    // sets the text anew, and the edit's own report, with the text before the correction,
    // arrives after it.
    _lastText = text();
    Ui::updateGlobalMenu();
}

void FlatInput::onTextEdited() {
    if (_correcting) return;
    const QString was = _lastText;
    QString now = text();
    correctValue(was, now);
    _lastText = now;
    if (was != _lastText) emit changed();
    updatePlaceholder();
    Ui::updateGlobalMenu();
}

void FlatInput::onTouchTimer() { _touch->onTouchTimer(); }

void FlatInput::correctValue(const QString &, QString &) {}

void FlatInput::setCorrectedText(const QString &text) {
    Ui::correctLineEditText(this, text, _correcting);
}

bool FlatInput::event(QEvent *e) {
    if (Ui::InputTouch::isScreenTouch(e)) {
        auto *touch = static_cast<QTouchEvent *>(e);
        touchEvent(touch);
        _touch->forwardAsMouse(touch);
        touch->accept();
        return true;
    }
    return QLineEdit::event(e);
}

void FlatInput::touchEvent(QTouchEvent *e) { _touch->touchEvent(e); }

void FlatInput::keyPressEvent(QKeyEvent *e) {
    const QString was = _lastText;
    const bool ctrlShift = Ui::ctrlShiftHeld(e);
    if (_customUpDown && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        e->ignore();
    } else {
        QLineEdit::keyPressEvent(e);
    }

    if (text() == was) {
        // The key changed no text (a move, a refused character): the hook still sees it.
        QString now = text();
        correctValue(was, now);
        _lastText = now;
        if (was != _lastText) emit changed();
        updatePlaceholder();
    }
    if (e->key() == Qt::Key_Escape) {
        emit cancelled();
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit submitted(ctrlShift);
    }
}

void FlatInput::focusInEvent(QFocusEvent *e) {
    startColors(true);
    QLineEdit::focusInEvent(e);
    emit focused();
}

void FlatInput::focusOutEvent(QFocusEvent *e) {
    startColors(false);
    QLineEdit::focusOutEvent(e);
    emit blurred();
}

void FlatInput::enterEvent(QEvent *e) {
    Ui::inputEntered(this, e);
    QLineEdit::enterEvent(e);
}

void FlatInput::leaveEvent(QEvent *e) {
    Ui::inputLeft(this, e);
    QLineEdit::leaveEvent(e);
}

void FlatInput::paintEvent(QPaintEvent *e) {
    {
        Painter p(this);
        p.fillRect(rect(), _background.current());
        const int b = int(_st.borderWidth);
        if (b) {
            const QBrush border(_borderColor.current());
            const int w = width(), h = height();
            p.fillRect(0, 0, w - b, b, border);
            p.fillRect(w - b, 0, b, h - b, border);
            p.fillRect(b, h - b, w - b, b, border);
            p.fillRect(0, b, b, h - b, border);
        }
        if (_st.icon.pxWidth()) p.drawSprite(_st.iconPos, _st.icon);

        const bool draw = _placeholderVisible || animating();
        if (draw) {
            if (animating()) p.setOpacity(_placeholderOpacity.current());
            p.setClipRect(rect());
            QRect r = placeholderRect();
            r.moveLeft(r.left() + _placeholderShift.current());
            phPrepare(p);
            p.drawText(r, _placeholder, QTextOption(_st.placeholderAlign));
        }
    }
    QLineEdit::paintEvent(e);
}

void FlatInput::resizeEvent(QResizeEvent *e) {
    _placeholder = Ui::elidePlaceholder(_st.font, _fullPlaceholder, placeholderRoom());
    QLineEdit::resizeEvent(e);
}

void FlatInput::contextMenuEvent(QContextMenuEvent *e) {
    Ui::popupInputMenu(createStandardContextMenu(), e->globalPos());
}
