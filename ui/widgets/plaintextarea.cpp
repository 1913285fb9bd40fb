#include "ui/widgets/plaintextarea.h"

#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace {

MultilineTextArea *createPlain(QWidget *parent, const style::flatTextarea &st,
                               const QString &placeholder, const QString &value) {
    return new PlainTextArea(parent, st, placeholder, value);
}

MultilineTextAreaFactory registeredFactory = nullptr;

} // namespace

MultilineTextArea *createMultilineTextArea(QWidget *parent, const style::flatTextarea &st,
                                           const QString &placeholder, const QString &value) {
    return (registeredFactory ? registeredFactory : createPlain)(parent, st, placeholder, value);
}

MultilineTextAreaFactory setMultilineTextAreaFactory(MultilineTextAreaFactory factory) {
    const MultilineTextAreaFactory previous = registeredFactory;
    registeredFactory = factory;
    return previous;
}

PlainTextArea::PlainTextArea(QWidget *parent, const style::flatTextarea &st,
                             const QString &placeholder, const QString &value)
    : MultilineTextArea(parent), _edit(new QTextEdit(this)), _textMargins(st.textMargins) {
    _edit->setFrameStyle(QFrame::NoFrame);
    _edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _edit->setAcceptRichText(false);
    _edit->document()->setDocumentMargin(0);
    _edit->setPlaceholderText(placeholder);
    _edit->setAlignment(st.align);
    _edit->viewport()->setCursor(st.cursor);
    setFont(st.font->qfont);
    QPalette palette = _edit->palette();
    palette.setColor(QPalette::Base, st.bgColor->color);
    palette.setColor(QPalette::Text, st.textColor->color);
    palette.setColor(QPalette::Disabled, QPalette::Text, st.textColor->color);
    _edit->setPalette(palette);
    connect(_edit->document(), &QTextDocument::contentsChanged, this, [this] {
        cutToMaxLength();
        if (fitHeight()) emit resized();
    });
    setTextFast(value);
}

QString PlainTextArea::plainText() const { return _edit->toPlainText(); }

void PlainTextArea::setTextFast(const QString &text) {
    _edit->setPlainText(text);
    update();
}

void PlainTextArea::setMinHeight(int32 height) {
    _minHeight = height;
    fitHeight();
}

void PlainTextArea::setMaxHeight(int32 height) {
    _maxHeight = height;
    fitHeight();
}

void PlainTextArea::setMaxLength(int32 length) {
    _maxLength = length;
    cutToMaxLength();
}

void PlainTextArea::setReadOnly(bool readOnly) { _edit->setReadOnly(readOnly); }

void PlainTextArea::cutToMaxLength() {
    QTextDocument *document = _edit->document();
    // characterCount counts the closing paragraph separator too.
    if (_maxLength < 0 || document->characterCount() - 1 <= _maxLength) return;
    QTextCursor cursor(document);
    cursor.setPosition(_maxLength);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

int PlainTextArea::fittedHeight() const {
    QTextDocument *document = _edit->document();
    document->setTextWidth(qMax(0, width() - _textMargins.left() - _textMargins.right()));
    const int content = int(std::ceil(document->size().height()));
    return qBound(int(_minHeight), content + _textMargins.top() + _textMargins.bottom(),
                  qMax(int(_minHeight), int(_maxHeight)));
}

bool PlainTextArea::fitHeight() {
    if (_minHeight < 0 || _maxHeight < 0) return false;
    const int h = fittedHeight();
    if (h == height()) return false;
    resize(width(), h);
    return true;
}

void PlainTextArea::resizeEvent(QResizeEvent *e) {
    _edit->setGeometry(rect().marginsRemoved(_textMargins));
    if (fitHeight()) emit resized();
}

void PlainTextArea::changeEvent(QEvent *e) {
    if (e->type() == QEvent::FontChange) {
        _edit->setFont(font());
        _edit->document()->setDefaultFont(font());
        if (fitHeight()) emit resized();
    }
    MultilineTextArea::changeEvent(e);
}
