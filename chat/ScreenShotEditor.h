#pragma once

// A text box of the capture: plain text on a transparent background, laid on the frozen
// screen where the user clicked with the text tool. It grows with its text up to the right
// and bottom edges of the capture's region (its limit, the live region of the dialog) and
// wraps there, anywhere inside words. A dashed border shows while it has the focus or the
// pointer; the capture dialog hides it for the finished picture.
//
// It tells the dialog when it takes the focus (textsIndexChanged), when the pointer enters or
// leaves it (mouseInTextChanged, -1 on leaving), where its caret is (cursorRectChanged) and,
// when the caret comes back to the very start, that the text pen must be applied again
// (fontChanged).
//
// User-interface thread only.

#include <QTextEdit>

class ScreenShotEditor : public QTextEdit {
    Q_OBJECT

public:
    ScreenShotEditor(QWidget *parent, QRect *limit, int index);

    void showBorder();
    void hideBorder();
    bool borderShown() const { return _border; }
    void move(const QPoint &p);
    QSize getMinSize() const;
    int index() const { return _index; }
    QSize sizeHint() const override;

signals:
    void textsIndexChanged(int index);
    void cursorRectChanged(const QRect &rect);
    void fontChanged();
    void mouseInTextChanged(int index);

public slots:
    void onTextChanged();
    void onPositionChanged();

protected:
    void focusInEvent(QFocusEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    int pointSize() const;

    int _index;
    bool _border = true;
    QRect *_limit;
};
