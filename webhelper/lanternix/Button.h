#pragma once

// The helper's clickable controls without the platform's push-button look. `Button` follows
// the pointer's hover and press and emits `clicked()` when a press ends on it; `ImageButton`
// shows an image, `TextButton` a text that takes its hover font and colour (one pixel lower)
// under the pointer.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace lanternix {

class Button : public QWidget {
    Q_OBJECT

public:
    enum StateFlag {
        StateOver = 1,
        StateDown = 2,
        StateDisabled = 4,
    };

    explicit Button(QWidget *parent = nullptr);

    void setOver(bool over);
    // When set, a press with any mouse button counts; otherwise only one with the left held.
    void setAcceptBoth(bool acceptBoth);
    // Only a flag: presses, clicks and drawing do not change.
    void setDisabled(bool disabled);
    // The flags become 0; `stateChanged` is emitted even when they were 0.
    void clearState();
    int getState() const { return _state; }

signals:
    void clicked();
    // After every change of the flags, with the flags as they were before it.
    void stateChanged(int oldState);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setFlag(int flag, bool on);
    void enter(QEvent *event);
    void leave(QEvent *event);

    int _state = 0;
    bool _acceptBoth = false;
};

class ImageButton : public Button {
    Q_OBJECT

public:
    explicit ImageButton(QWidget *parent = nullptr);
    ImageButton(QWidget *parent, const QPixmap *image);

    // Takes a copy; the button takes the image's size in device-independent pixels.
    void setImage(const QPixmap *image);
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap _image;
    double _opacity = 1.0;
};

class TextButton : public Button {
    Q_OBJECT

public:
    // Sized to the text plus 10 pixels each way (12, 15, 20 at 125, 150, 200 %).
    TextButton(QWidget *parent, const QString &text, const QFont &font, const QColor &colour);

    // The size stays that of the text in the normal font.
    void setHoverColor(const QColor &colour);
    void setHoverFont(const QFont &font);

    QString text() const { return _text; }

public slots:
    void onStateChanged(int oldState);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    QColor _colour;
    QColor _hoverColour;
    QFont _font;
    QFont _hoverFont;
    QFontMetrics _metrics;
    int _textWidth;
    int _textHeight;
};

} // namespace lanternix
