/*
 * Keeps a text box as large as its text within the region and draws its frame. Each text change
 * calls adjustSize, which asks sizeHint, and that reads the region through _limit at that moment;
 * the rectangle pointed to must therefore outlive the editor. Changing the region does not by
 * itself resize the box.
 */
#include "chat/ScreenShotEditor.h"

#include "core/settings.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>

ScreenShotEditor::ScreenShotEditor(QWidget *parent, QRect *limit, int index)
    : QTextEdit(parent), _index(index), _limit(limit) {
    setAcceptRichText(false);
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("background-color: transparent;"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QTextEdit::textChanged, this, &ScreenShotEditor::onTextChanged);
    connect(this, &QTextEdit::cursorPositionChanged, this, &ScreenShotEditor::onPositionChanged);
}

// QFont gives -1 when its size was set in pixels; 1 keeps the sizes derived from it positive.
int ScreenShotEditor::pointSize() const { return qMax(1, font().pointSize()); }

QSize ScreenShotEditor::getMinSize() const { return QSize(3 * pointSize(), 3 * pointSize()); }

QSize ScreenShotEditor::sizeHint() const {
    const QSize available(_limit->right() - x(), _limit->bottom() - y());
    const int point = pointSize();
    const QSize wanted(int(document()->idealWidth() + 1.5 * point),
                       int(document()->size().height()) + point);
    // The minimum is applied last and wins over the space left: at 12 points, 20 pixels before the
    // right edge, the box is still 36 wide.
    const QSize min = getMinSize();
    return QSize(qMax(qMin(wanted.width(), available.width()), min.width()),
                 qMax(qMin(wanted.height(), available.height()), min.height()));
}

void ScreenShotEditor::move(const QPoint &p) {
    // Moving comes first because sizeHint measures from x() and y(). QWidget::move is not virtual,
    // so a call through a base pointer skips the new wrap width.
    QTextEdit::move(p);
    setLineWrapColumnOrWidth(_limit->right() - p.x() - convertScale(2));
    adjustSize();
}

void ScreenShotEditor::onTextChanged() { adjustSize(); }

void ScreenShotEditor::onPositionChanged() {
    // Applying the font moves the caret again; the flag keeps that from coming back here.
    static bool _reseting = false;
    emit cursorRectChanged(cursorRect());
    // The flag is static and thus shared by all editors: while one has its font applied, no other
    // emits fontChanged.
    if (textCursor().position() == 0 && !_reseting) {
        _reseting = true;
        emit fontChanged();
        _reseting = false;
    }
}

void ScreenShotEditor::showBorder() {
    _border = true;
    update();
    // The frame is painted on the viewport, which needs an update of its own.
    viewport()->update();
}

void ScreenShotEditor::hideBorder() {
    _border = false;
    update();
    viewport()->update();
}

void ScreenShotEditor::focusInEvent(QFocusEvent *e) {
    QTextEdit::focusInEvent(e);
    showBorder();
    emit textsIndexChanged(_index);
}

void ScreenShotEditor::enterEvent(QEvent *e) {
    QTextEdit::enterEvent(e);
    if (!hasFocus()) showBorder();
    emit mouseInTextChanged(_index);
}

void ScreenShotEditor::leaveEvent(QEvent *e) {
    QTextEdit::leaveEvent(e);
    // With the focus the border stays when the pointer leaves.
    if (!hasFocus()) hideBorder();
    emit mouseInTextChanged(-1);
}

void ScreenShotEditor::paintEvent(QPaintEvent *e) {
    QTextEdit::paintEvent(e);
    if (!_border) return;
    QPainter p(viewport());
    p.setBrush(Qt::NoBrush);
    const QRect frame(viewport()->pos(), QSize(viewport()->width() - convertScale(3),
                                               viewport()->height() - convertScale(3)));
    // Solid white goes under the black dashes, so the gaps show white and the frame stands out on
    // dark and light pictures alike.
    p.setPen(QPen(Qt::white, convertScale(2), Qt::SolidLine));
    p.drawRect(frame);
    p.setPen(QPen(Qt::black, convertScale(2), Qt::DashDotLine));
    p.drawRect(frame);
}
