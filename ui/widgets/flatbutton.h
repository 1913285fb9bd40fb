#pragma once

// The concrete buttons: a flat text button with fading colours, its vote-type variant, a text
// link, an icon button and its masked variant, a plain image button, and the upper-case
// button of boxes. Each keeps its own copy of its style record.

#include "ui/animation/animation.h"
#include "ui/style/style_records.h"
#include "ui/widgets/button.h"

class FlatButton : public Button, public Animated {
    Q_OBJECT

public:
    FlatButton(QWidget *parent, const QString &text, const style::flatButton &st);

    // Keeps the width; recountBtnSize follows the new text.
    void setText(const QString &text);
    const QString &text() const { return _text; }
    void recountBtnSize();
    // The width rule on the given width; keeps the current height.
    void setWidth(int width);
    int textWidth() const;
    // Padding not 0: the font shrinks until the sample plus twice the padding fits the width.
    void setAutoFontSize(int padding, const QString &sample);
    // The shrunk font, empty while shrinking is off.
    const style::Font &autoFont() const { return _autoFont; }

    bool animStep(double ms) override;

public slots:
    void onStateChange(int oldState, ButtonStateChangeSource source);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    // text + (-w) when w < 0; text + height - font height when 0; w otherwise.
    int widthFor(int requested) const;
    void fitAutoFont();

    QString _text;
    QString _autoFontText;
    style::flatButton _st;
    int _autoFontPadding = 0;
    style::Font _autoFont;
    anim::cvalue _bg;
    anim::cvalue _fg;
    int _requestedWidth;
};

class RadioVoteTypeBtn : public FlatButton {
    Q_OBJECT

public:
    RadioVoteTypeBtn(QWidget *parent, const QString &text);

    // The owner keeps the group exclusive; the button never changes the mark itself.
    void setSelect(bool select);
    bool isSelect() const { return _select; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool _select = false;
};

class LinkButton : public Button {
    Q_OBJECT

public:
    LinkButton(QWidget *parent, const QString &text, const style::linkButton &st);

    void setText(const QString &text);
    const QString &text() const { return _text; }
    // Replaces the style only; the next repaint shows it.
    void resetBtnStyle(const style::linkButton &st) { _st = st; }

public slots:
    void onStateChange(int oldState, ButtonStateChangeSource source);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void resizeToText();

    QString _text;
    style::linkButton _st;
};

class IconedButton : public Button, public Animated {
    Q_OBJECT

public:
    IconedButton(QWidget *parent, const style::iconedButton &st, const QString &text = QString());
    IconedButton(QWidget *parent, const style::iconedButton &st, const QPixmap &pix,
                 const QString &text = QString());

    // The overall opacity; owners fade the whole button with it.
    void setOpacity(double opacity);
    const QString &getText() const { return _text; }

    bool animStep(double ms) override;

public slots:
    void onStateChange(int oldState, ButtonStateChangeSource source);

protected:
    void paintEvent(QPaintEvent *e) override;
    void paintText(Painter &p, const style::Color &color);

    QString _text;
    style::iconedButton _st;
    int _width;
    anim::fvalue _a_opacity;
    anim::cvalue _a_bg;
    double _opacity = 1.;
    QPixmap _pix;
};

// Text and icon in the animated colour, which shows through the cell's transparent parts.
class MaskedButton : public IconedButton {
    Q_OBJECT

public:
    MaskedButton(QWidget *parent, const style::iconedButton &st, const QString &text = QString());

protected:
    void paintEvent(QPaintEvent *e) override;
};

class ImageButton : public Button {
    Q_OBJECT

public:
    explicit ImageButton(QWidget *parent);
    ImageButton(QWidget *parent, const QPixmap &pix);

    void setImage(const QPixmap &pix);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void resizeToImage();

    QPixmap _pix;
};

class BoxButton : public Button {
    Q_OBJECT

public:
    BoxButton(QWidget *parent, const QString &text, const style::BoxButton &st);

    // Neither repaints by itself.
    void resetBtnStyle(const style::BoxButton &st);
    void resetBtnText(const QString &text);
    // The text it shows (upper case), before any eliding.
    const QString &fullText() const { return _fullText; }

    bool animStep_over(double ms);

public slots:
    void onStateChange(int oldState, ButtonStateChangeSource source);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void resetSize();

    QString _text;
    QString _fullText;
    int _textWidth = 0;
    style::BoxButton _st;
    anim::fvalue a_textBgOverOpacity;
    anim::cvalue a_textFg;
    Animation _a_over;
};
