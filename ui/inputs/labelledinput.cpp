#include "ui/inputs/labelledinput.h"

#include "core/settings.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/inputs/globalmenu.h"
#include "ui/inputs/inputcommon.h"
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

namespace {

const QString kEmojiPrefix = QStringLiteral("emoji://e.");

bool isLineBreak(QChar ch) {
    switch (ch.unicode()) {
    case 0xFDD0: // the document's frame markers
    case 0xFDD1:
    case QChar::ParagraphSeparator:
    case QChar::LineSeparator:
    case '\n':
    case '\r': return true;
    default: return false;
    }
}

// Control, or on macOS (platform code 1, where the toolkit reports Command as Control and
// Control as Meta) either of them.
bool ctrlHeld(Qt::KeyboardModifiers mods) {
    const Qt::KeyboardModifiers ctrl = (cPlatform() == 1)
                                           ? (Qt::ControlModifier | Qt::MetaModifier)
                                           : Qt::KeyboardModifiers(Qt::ControlModifier);
    return mods & ctrl;
}

// A key that types its text: not a control character, and no shortcut held.
bool isTypedText(const QKeyEvent *e) {
    const QString text = e->text();
    if (text.isEmpty() || text.at(0).category() == QChar::Other_Control) return false;
    return !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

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
    if (Ui::InputTouch::isScreenTouch(e)) {
        auto *touch = static_cast<QTouchEvent *>(e);
        f()->touchEvent(touch);
        // The rest of a touch comes only to a viewport that accepted its begin: it is taken
        // here and handed on as the mouse event it stands for.
        f()->_touch->forwardAsMouse(touch);
        touch->accept();
        return true;
    }
    return QTextEdit::viewportEvent(e);
}

QVariant LabelledInputInner::loadResource(int, const QUrl &name) {
    // Only emoji images: nothing is ever read from a file or the network.
    const QString image = name.toDisplayString();
    if (image.startsWith(kEmojiPrefix)) {
        if (const EmojiData *emoji = emojiFromUrl(image)) {
            if (const Ui::MediaServices *media = Ui::mediaServices()) {
                return QVariant(media->emojiSingle(emoji, f()->_look.font->height));
            }
        }
    }
    return QVariant();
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

bool LabelledInput::hasText() const {
    const QTextDocument *doc = _inner->document();
    const QTextBlock from = doc->begin(), till = doc->end();
    if (from == till) return false;
    for (QTextBlock::iterator i = from.begin(); !i.atEnd(); ++i) {
        const QTextFragment fragment = i.fragment();
        if (fragment.isValid() && !fragment.text().isEmpty()) return true;
    }
    return from.next() != till;
}

QString LabelledInput::getText(int start, int end) const {
    if (end >= 0 && end <= start) return QString();
    if (start < 0) start = 0;
    const bool full = (start == 0) && (end < 0);

    const QTextDocument *doc = _inner->document();
    if (!full && end < 0) end = doc->characterCount() - 1;
    const QTextBlock from = full ? doc->begin() : doc->findBlock(start);
    QTextBlock till = full ? doc->end() : doc->findBlock(end);
    if (till.isValid()) till = till.next();

    int possibleLength = 0;
    for (QTextBlock b = from; b != till; b = b.next()) possibleLength += b.length();
    QString result;
    result.reserve(possibleLength + 1);

    for (QTextBlock b = from; b != till; b = b.next()) {
        for (QTextBlock::iterator i = b.begin(); !i.atEnd(); ++i) {
            const QTextFragment fragment = i.fragment();
            if (!fragment.isValid()) continue;

            const int p = full ? 0 : fragment.position();
            const int e = full ? 0 : (p + fragment.length());
            if (!full && (p >= end || e <= start)) continue;

            const QTextCharFormat format = fragment.charFormat();
            QString emojiText;
            QString t = fragment.text();
            if (!full) {
                if (p < start) {
                    t = t.mid(start - p, end - start);
                } else if (e > end) {
                    t = t.mid(0, end - p);
                }
            }
            for (const QChar ch : qAsConst(t)) {
                switch (ch.unicode()) {
                case QChar::Nbsp: result.append(QLatin1Char(' ')); break;
                case QChar::LineSeparator:
                case QChar::ParagraphSeparator:
                case 0xFDD0:
                case 0xFDD1: result.append(QLatin1Char('\n')); break;
                case QChar::ObjectReplacementCharacter:
                    if (emojiText.isEmpty() && format.isImageFormat()) {
                        const QString name = format.toImageFormat().name();
                        if (name.startsWith(kEmojiPrefix)) {
                            if (const EmojiData *emoji = emojiFromUrl(name)) {
                                emojiText = emojiString(emoji);
                            }
                        }
                    }
                    result.append(emojiText); // an image of no known emoji is dropped
                    break;
                default: result.append(ch); break;
                }
            }
        }
        result.append(QLatin1Char('\n'));
    }
    result.chop(1);
    return result;
}

void LabelledInput::insertEmoji(const EmojiData *emoji, QTextCursor c) {
    const int ratio = cIntRetinaFactor();
    QTextImageFormat image;
    image.setWidth(int(ESize + st::emojiPadding * ratio * 2) / ratio);
    image.setHeight(_look.font->height);
    image.setName(kEmojiPrefix + QString::number(emojiKey(emoji), 16));
    image.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    c.insertText(QString(QChar::ObjectReplacementCharacter), image);
}

bool LabelledInput::hasFocus() const { return _inner->hasFocus(); }

void LabelledInput::showError() {
    _decoration.setError(true);
    if (!hasFocus()) _inner->setFocus();
}

void LabelledInput::onTouchTimer() { _touch->onTouchTimer(); }

void LabelledInput::touchEvent(QTouchEvent *e) { _touch->touchEvent(e); }

void LabelledInput::removeRange(int from, int till) {
    if (till <= from) return;
    QTextCursor c(_inner->document());
    c.setPosition(from);
    c.setPosition(till, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

int LabelledInput::safeCutPosition(int position) const {
    const QTextBlock block = _inner->document()->findBlock(position);
    if (!block.isValid() || position <= block.position()) return position;
    const QString text = block.text();
    const int relative = position - block.position();
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    for (int i = 0; i < relative;) {
        int length = 0;
        int step = 1;
        if (emojiFromText(begin + i, end, length) && length > 0) {
            step = length;
        } else if (begin[i].isHighSurrogate() && i + 1 < text.size() &&
                   begin[i + 1].isLowSurrogate()) {
            step = 2;
        }
        if (i + step > relative) return block.position() + i;
        i += step;
    }
    return position;
}

void LabelledInput::onDocumentContentsChange(int position, int charsRemoved, int charsAdded) {
    if (_correcting) return;

    QTextDocument *doc = _inner->document();
    // An undo or redo is cut to the limit but left as it was otherwise. Asked before the cut,
    // which records a step of its own and so drops the redo steps.
    const bool undoing = doc->isRedoAvailable();

    // The toolkit reports a change of the whole text one position too long (it counts the
    // final paragraph separator).
    const int docEnd = doc->characterCount() - 1;
    if (position == 0 && position + charsAdded > docEnd) {
        const int excess = position + charsAdded - docEnd;
        if (charsRemoved >= excess) {
            charsAdded -= excess;
            charsRemoved -= excess;
        }
    }

    _correcting = true;
    if (_maxLength >= 0) {
        const int size = doc->characterCount() - 1;
        const int over = size - _maxLength;
        if (over > 0) {
            // The cut belongs to the undo step of the edit that caused it. (Joined only when
            // there is something to cut: a join without a step of its own would merge the
            // next edit into this one.)
            QTextCursor(doc).joinPreviousEditBlock();
            if (over <= charsAdded) {
                // Cut the end of what came in, at a boundary of whole characters and emoji.
                const int till = position + charsAdded;
                const int from = safeCutPosition(till - over);
                removeRange(from, till);
                if (from < position) {
                    position = from;
                    charsAdded = 0;
                } else {
                    charsAdded = from - position;
                }
            } else {
                // The text was too long already (the limit was lowered): what came in goes,
                // and the end is cut to the limit.
                removeRange(position, position + charsAdded);
                const int from = safeCutPosition(_maxLength);
                removeRange(from, doc->characterCount() - 1);
                position = from;
                charsAdded = 0;
            }
            QTextCursor(doc).endEditBlock();
        }
    }
    _correcting = false;

    if (undoing) return;

    // The pass looks back a little, so that an emoji completed by this change is found.
    position -= 3;
    charsAdded += 3;
    if (position < 0) {
        charsAdded += position;
        position = 0;
    }
    if (charsAdded <= 0) return;

    _correcting = true;
    const QSizeF pageSize = doc->pageSize();
    processDocumentContentsChange(position, charsAdded);
    if (doc->pageSize() != pageSize) doc->setPageSize(pageSize);
    _correcting = false;
}

void LabelledInput::processDocumentContentsChange(int position, int charsAdded) {
    static const QString regular = QStringLiteral("Open Sans");
    static const QString semibold = QStringLiteral("Open Sans Semibold");
    static const QString space = QStringLiteral(" ");

    const QFont font = _inner->font();
    const bool checkTilde = !cRetina() && font.pixelSize() == 13 && font.family() == regular;

    QTextDocument *doc = _inner->document();
    // The replacements join the undo step of the typing (from the first one on).
    QTextCursor editCursor(_inner->textCursor());
    bool joined = false;

    enum class Pending { None, Line, Emoji, Face };
    while (true) {
        Pending pending = Pending::None;
        int replacePosition = -1, replaceLength = 0;
        const EmojiData *emoji = nullptr;
        bool inTildeFragment = false;

        const int end = position + charsAdded;
        const QTextBlock from = doc->findBlock(position);
        QTextBlock till = doc->findBlock(end);
        if (till.isValid()) till = till.next();

        for (QTextBlock b = from; b != till; b = b.next()) {
            for (QTextBlock::iterator i = b.begin(); !i.atEnd(); ++i) {
                const QTextFragment fragment = i.fragment();
                if (!fragment.isValid()) continue;

                int p = fragment.position();
                const int e = p + fragment.length();
                if (p >= end || e <= position) continue;

                const bool tildeFragment =
                    checkTilde && fragment.charFormat().fontFamily() == semibold;
                const QString t = fragment.text();
                const QChar *const fbegin = t.constData();
                const QChar *const fend = fbegin + t.size();
                for (const QChar *ch = fbegin; ch != fend; ++ch, ++p) {
                    if (_kind.oneLine && isLineBreak(*ch)) {
                        if (pending == Pending::None) {
                            pending = Pending::Line;
                            replacePosition = p;
                            replaceLength = 1;
                        }
                        break;
                    }
                    int emojiLength = 0;
                    if (const EmojiData *found = emojiFromText(ch, fend, emojiLength)) {
                        if (pending == Pending::None) {
                            pending = Pending::Emoji;
                            replacePosition = p;
                            replaceLength = emojiLength;
                            emoji = found;
                        }
                        break;
                    }
                    // A surrogate pair is one character of two positions.
                    const int units =
                        (ch + 1 != fend && ch->isHighSurrogate() && (ch + 1)->isLowSurrogate()) ? 2
                                                                                                : 1;
                    if (checkTilde && p >= position) {
                        const bool tilde = (*ch == QLatin1Char('~'));
                        if (tilde != tildeFragment) {
                            if (pending == Pending::None) {
                                pending = Pending::Face;
                                replacePosition = p;
                                replaceLength = units;
                                inTildeFragment = tildeFragment;
                            } else {
                                replaceLength += units;
                            }
                        } else if (pending != Pending::None) {
                            break;
                        }
                    }
                    ch += units - 1;
                    p += units - 1;
                }
                if (pending != Pending::None) break;
            }
            if (pending != Pending::None) break;
            // The one-line field keeps one paragraph: the break before the next one goes.
            if (_kind.oneLine && b.next().isValid()) {
                pending = Pending::Line;
                replacePosition = b.position() + b.length() - 1;
                replaceLength = 1;
                break;
            }
        }
        if (pending == Pending::None) break;

        if (!joined) {
            editCursor.joinPreviousEditBlock();
            joined = true;
        }
        if (!doc->pageSize().isNull()) doc->setPageSize(QSizeF(0, 0));

        QTextCursor c(doc);
        c.setPosition(replacePosition);
        c.setPosition(replacePosition + replaceLength, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        switch (pending) {
        case Pending::Line:
            format.setFontFamily(regular);
            c.mergeCharFormat(format);
            c.insertText(space);
            break;
        case Pending::Emoji: insertEmoji(emoji, c); break;
        case Pending::Face:
            format.setFontFamily(inTildeFragment ? regular : semibold);
            c.mergeCharFormat(format);
            break;
        case Pending::None: break;
        }
        charsAdded -= replacePosition + replaceLength - position;
        position =
            (pending == Pending::Face) ? (replacePosition + replaceLength) : (replacePosition + 1);
    }
    if (joined) editCursor.endEditBlock();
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
    const bool ctrl = ctrlHeld(e->modifiers());
    const bool shift = e->modifiers().testFlag(Qt::ShiftModifier);
    return ctrl == shift;
}

void LabelledInput::innerKeyPress(QKeyEvent *e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    const bool ctrl = ctrlHeld(mods);
    const bool commandAlone = (cPlatform() == 1) && mods.testFlag(Qt::ControlModifier) &&
                              !mods.testFlag(Qt::MetaModifier) && !alt;
    const bool enter = (e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return);
    const bool tab = (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab);

    if (e->key() == Qt::Key_Backspace && commandAlone) {
        // Command-Backspace removes back to the start of the visual line.
        QTextCursor c = _inner->textCursor();
        QTextCursor start(c);
        start.movePosition(QTextCursor::StartOfLine);
        c.setPosition(start.position(), QTextCursor::KeepAnchor);
        c.removeSelectedText();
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
        const QTextCursor was = _inner->textCursor();
        if (enter && ctrl) {
            // Control-Enter of the area is a new paragraph, as Enter alone would be in an
            // editor that does not submit.
            e->setModifiers(e->modifiers() & ~Qt::ControlModifier);
        }
        // Typed text is one undo step with the corrections it causes (which join the step
        // when the change is reported, at the end of the block). Typing on where the last
        // typing ended, with nothing done between, continues its step, as the editor's own
        // merging of typed characters would.
        const bool typing = isTypedText(e);
        QTextDocument *doc = _inner->document();
        QTextCursor step(doc);
        if (typing) {
            if (!was.hasSelection() && was.position() == _typingEnd &&
                doc->availableUndoSteps() == _typingSteps) {
                step.joinPreviousEditBlock();
            } else {
                step.beginEditBlock();
            }
        }
        _inner->QTextEdit::keyPressEvent(e);
        if (typing) {
            step.endEditBlock();
            _typingSteps = doc->availableUndoSteps();
            _typingEnd = _inner->textCursor().position();
        }
        if (_inner->textCursor() == was) {
            // Up on the first line goes to the start, Down on the last to the end; once there
            // the key goes on to the parent.
            QTextCursor moved(was);
            const QTextCursor::MoveMode mode =
                shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
            bool check = false;
            if (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_Up) {
                moved.movePosition(QTextCursor::Start, mode);
                check = true;
            } else if (e->key() == Qt::Key_PageDown || e->key() == Qt::Key_Down) {
                moved.movePosition(QTextCursor::End, mode);
                check = true;
            }
            if (check) {
                if (moved == was) {
                    e->ignore();
                } else {
                    _inner->setTextCursor(moved);
                    e->accept();
                }
            }
        }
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
