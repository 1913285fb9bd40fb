#include "ui/inputs/labelledinput.h"

#include "core/settings.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/inputs/globalmenu.h"
#include "ui/inputs/inputcommon.h"
#include "ui/inputs/inputdocument.h"
#include "ui/inputs/inputtouch.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/mediaservices.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTouchEvent>

#include <cmath>

LabelledInputInner::LabelledInputInner(LabelledInput *parent) : QTextEdit(parent) {}

LabelledInput *LabelledInputInner::f() const {
    return static_cast<LabelledInput *>(parentWidget());
}

void LabelledInputInner::keyPressEvent(QKeyEvent *e) { f()->innerKeyPress(e); }

void LabelledInputInner::focusInEvent(QFocusEvent *e) {
    f()->_decoration.setFocused(true);
    QTextEdit::focusInEvent(e);
    emit f()->focused();
}

void LabelledInputInner::focusOutEvent(QFocusEvent *e) {
    f()->_decoration.setFocused(false);
    QTextEdit::focusOutEvent(e);
    emit f()->blurred();
}

void LabelledInputInner::contextMenuEvent(QContextMenuEvent *e) {
    Ui::popupInputMenu(createStandardContextMenu(), e->globalPos());
}

void LabelledInputInner::dragEnterEvent(QDragEnterEvent *e) {
    // The one-line field takes no files or pictures while files are switched off.
    if (f()->_kind.oneLine && cNoFile() && e->mimeData() &&
        (e->mimeData()->hasUrls() || e->mimeData()->hasImage())) {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
        return;
    }
    QTextEdit::dragEnterEvent(e);
}

bool LabelledInputInner::viewportEvent(QEvent *e) {
    if (f()->_touch && f()->_touch->takeScreenTouch(e)) return true; // none yet during construction
    return QTextEdit::viewportEvent(e);
}

QVariant LabelledInputInner::loadResource(int, const QUrl &name) {
    return Ui::emojiImageResource(name, f()->_look.font->height);
}

QMimeData *LabelledInputInner::createMimeDataFromSelection() const {
    auto *result = new QMimeData();
    const QTextCursor c = textCursor();
    if (c.hasSelection()) result->setText(f()->getText(c.selectionStart(), c.selectionEnd()));
    return result;
}

LabelledInput::LabelledInput(QWidget *parent, const LabelledInputLook &look, const Kind &kind,
                             const QString &placeholder, const QString &value)
    : TWidget(parent),
      _inner(new LabelledInputInner(this)),
      _look(look),
      _kind(kind),
      _lastText(value),
      _customUpDown(kind.oneLine),
      _placeholderFull(placeholder),
      _decoration(this,
                  {look.duration, look.borderColor, look.borderActiveColor, look.borderErrorColor,
                   look.placeholderColor, look.placeholderActiveColor, int(look.placeholderShift)},
                  value.isEmpty()) {
    _inner->setAcceptRichText(false);
    resize(int(_look.width), kind.height);
    if (kind.oneLine) {
        _inner->setWordWrapMode(QTextOption::NoWrap);
        _inner->setLineWrapMode(QTextEdit::NoWrap);
    }
    setAttribute(Qt::WA_OpaquePaintEvent);
    _inner->setFont(_look.font->qfont);
    if (kind.textAlign) _inner->setAlignment(kind.textAlign);
    elidePlaceholder();

    QPalette p(palette());
    p.setColor(QPalette::Text, _look.textColor->color);
    setPalette(p);

    _inner->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _inner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _inner->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    _inner->viewport()->setAutoFillBackground(false);
    _inner->setContentsMargins(0, 0, 0, 0);
    _inner->document()->setDocumentMargin(0);

    setAttribute(Qt::WA_AcceptTouchEvents);
    _inner->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    _touch = new Ui::InputTouch(_inner->viewport(),
                                [this](QContextMenuEvent *e) { contextMenuEvent(e); });

    connect(_inner->document(), &QTextDocument::contentsChange, this,
            &LabelledInput::onDocumentContentsChange);
    connect(_inner->document(), &QTextDocument::contentsChanged, this,
            &LabelledInput::onDocumentContentsChanged);
    connect(_inner, &QTextEdit::undoAvailable, this, &LabelledInput::onUndoAvailable);
    connect(_inner, &QTextEdit::redoAvailable, this, &LabelledInput::onRedoAvailable);
    connect(_inner, &QTextEdit::selectionChanged, this, [] { Ui::updateGlobalMenu(); });

    setCursor(Qt::IBeamCursor);
    _inner->setGeometry(rect().marginsRemoved(_look.textMargins));
}

LabelledInput::~LabelledInput() = default;

void LabelledInput::setInitialText(const QString &value) {
    if (!value.isEmpty()) _inner->setPlainText(value);
    _inner->document()->clearUndoRedoStacks();
}

bool LabelledInput::hasText() const { return Ui::documentHasText(_inner->document()); }

QString LabelledInput::getText(int start, int end) const {
    return Ui::documentText(_inner->document(), start, end, false);
}

void LabelledInput::insertEmoji(const EmojiData *emoji, QTextCursor c) {
    Ui::insertEmojiImage(c, emoji, _look.font->height);
}

bool LabelledInput::hasFocus() const { return _inner->hasFocus(); }

void LabelledInput::showError() {
    _decoration.setError(true);
    if (!hasFocus()) _inner->setFocus();
}

void LabelledInput::onTouchTimer() { _touch->onTouchTimer(); }

void LabelledInput::touchEvent(QTouchEvent *e) { _touch->touchEvent(e); }

void LabelledInput::onDocumentContentsChange(int position, int charsRemoved, int charsAdded) {
    Ui::DocumentPass pass;
    pass.oneLine = _kind.oneLine;
    pass.emojiHeight = _look.font->height;
    pass.font = _inner->font();
    Ui::correctDocumentChange(_inner->document(), pass, _maxLength, position, charsRemoved,
                              charsAdded, _correcting);
}

void LabelledInput::onDocumentContentsChanged() {
    if (_correcting) return;

    if (_decoration.error()) _decoration.setError(false);
    const QString text = getText();
    if (text != _lastText) {
        _lastText = text;
        emit changed();
        lastTextChanged();
    }
    updatePlaceholder();
    Ui::updateGlobalMenu();
}

void LabelledInput::onUndoAvailable(bool avail) {
    _undoAvailable = avail;
    Ui::updateGlobalMenu();
}

void LabelledInput::onRedoAvailable(bool avail) {
    _redoAvailable = avail;
    Ui::updateGlobalMenu();
}

void LabelledInput::setFullPlaceholder(const QString &placeholder) {
    _placeholderFull = placeholder;
    elidePlaceholder();
    update();
}

void LabelledInput::elidePlaceholder() {
    const QMargins &t = _look.textMargins, &p = _look.placeholderMargins;
    const int room = width() - t.left() - t.right() - p.left() - p.right() - 1;
    _placeholder = Ui::elidePlaceholder(_look.font, _placeholderFull, room);
}

QRect LabelledInput::placeholderRect() const {
    return rect().marginsRemoved(_look.textMargins + _look.placeholderMargins);
}

void LabelledInput::updatePlaceholder() { _decoration.setPlaceholderVisible(_lastText.isEmpty()); }

bool LabelledInput::submitAllowed(const QKeyEvent *e) const {
    if (_kind.oneLine) return true;
    const bool ctrl = Ui::ctrlHeld(e->modifiers());
    const bool shift = e->modifiers().testFlag(Qt::ShiftModifier);
    return ctrl == shift;
}

void LabelledInput::innerKeyPress(QKeyEvent *e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    const bool ctrl = Ui::ctrlHeld(mods);
    const bool enter = (e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return);
    const bool tab = (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab);

    if (e->key() == Qt::Key_Backspace && Ui::commandAlone(mods)) {
        Ui::removeToLineStart(_inner);
    } else if (enter && submitAllowed(e)) {
        emit submitted(Ui::ctrlShiftHeld(e));
    } else if (e->key() == Qt::Key_Escape) {
        e->ignore();
        emit cancelled();
    } else if (tab && (alt || ctrl)) {
        e->ignore();
    } else if (tab) {
        // A tab is never typed: the focus moves on, by the parent when the edit does not.
        const bool forward = (e->key() == Qt::Key_Tab) && !shift;
        if (!_inner->focusNextPrevChild(forward)) e->ignore();
    } else if (e->key() == Qt::Key_Search || e == QKeySequence::Find) {
        e->ignore();
    } else if (_customUpDown && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        e->ignore();
    } else {
        if (enter && ctrl) {
            // Control-Enter of the area is a new paragraph, as Enter alone would be in an
            // editor that does not submit.
            e->setModifiers(e->modifiers() & ~Qt::ControlModifier);
        }
        _keys.keyPress(_inner, e,
                       [this](QKeyEvent *key) { _inner->QTextEdit::keyPressEvent(key); });
    }
}

void LabelledInput::mousePressEvent(QMouseEvent *) { _inner->setFocus(); }

void LabelledInput::focusInEvent(QFocusEvent *) { _inner->setFocus(); }

void LabelledInput::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = rect().intersected(e->rect());
    p.fillRect(r, st::white->brush);
    _decoration.paintBorder(p, width(), height(), int(_look.borderWidth),
                            int(_look.borderActiveWidth));
    paintIcon(p);
    p.setClipRect(r);
    _decoration.paintPlaceholder(p, placeholderRect(), width(), _look.font, _placeholder,
                                 _look.placeholderAlign);
}

void LabelledInput::resizeEvent(QResizeEvent *e) {
    elidePlaceholder();
    _inner->setGeometry(rect().marginsRemoved(_look.textMargins));
    TWidget::resizeEvent(e);
}

void LabelledInput::contextMenuEvent(QContextMenuEvent *e) {
    QContextMenuEvent inner(e->reason(), _inner->mapFromGlobal(e->globalPos()), e->globalPos(),
                            e->modifiers());
    _inner->contextMenuEvent(&inner);
}

bool LabelledInput::heightAutoupdated() {
    if (_kind.heightMin < 0 || _kind.heightMax < 0 || _inHeightCheck) return false;
    _inHeightCheck = true;
    myEnsureResized(this);

    const QMargins &t = _look.textMargins;
    int wanted = int(std::ceil(_inner->document()->size().height())) + t.top() + t.bottom();
    if (wanted > _kind.heightMax) {
        wanted = int(_kind.heightMax);
    } else if (wanted < _kind.heightMin) {
        wanted = int(_kind.heightMin);
    }
    if (wanted == height()) {
        _inHeightCheck = false;
        return false;
    }
    resize(width(), wanted);
    _inHeightCheck = false;
    return true;
}
