#pragma once

// The flat single-line input of the login steps, the chat-list search and the lock screen: a
// line edit that paints its own background, border, icon and placeholder. Colours move to
// their focused values when it takes the focus and back when it loses it; notaBene() flags a
// wrong entry by turning the border to the error colour over one duration and back over a
// second. The placeholder fades and slides away with the first character and comes back when
// the text is emptied. Every edit passes through the correction hook, which a subclass may
// use to rewrite the text; changed() reports only edits that alter the last text.

#include "ui/animation/animation.h"
#include "ui/style/style_records.h"

#include <QLineEdit>

class Painter;
class QTouchEvent;
class TWidget;

namespace Ui {
class InputTouch;
} // namespace Ui

class FlatInput : public QLineEdit, public Animated {
    Q_OBJECT

public:
    FlatInput(QWidget *parent, const style::flatInput &st, const QString &placeholder = QString(),
              const QString &value = QString());
    ~FlatInput() override;

    void setPlaceholder(const QString &placeholder);
    const QString &placeholder() const { return _fullPlaceholder; }
    void setPlaceholderFast(bool fast);
    void updatePlaceholder();

    const QString &getLastText() const { return _lastText; }
    void customUpDown(bool custom) { _customUpDown = custom; }

    // The text margins of the input's own style copy; the next resize re-elides with them.
    void setTextMargins(const QMargins &margins);
    QRect getTextRect() const;
    QRect placeholderRect() const;
    void phPrepare(Painter &p);
    const style::Font &phFont() const { return _st.font; }

    // Flags a wrong entry: the input takes the focus and its border turns to the error colour
    // and back.
    void notaBene();

    void moveToLeft(int x, int y, int outerw = 0);
    TWidget *tparent() const;

    virtual void leaveToChildEvent(QEvent *e) {}
    virtual void enterFromChildEvent(QEvent *e) {}

    bool animStep(double ms) override;

    QSize sizeHint() const override { return geometry().size(); }
    QSize minimumSizeHint() const override { return geometry().size(); }

    // What is drawn now, for owners and tests.
    const QString &elidedPlaceholder() const { return _placeholder; }
    bool placeholderVisible() const { return _placeholderVisible; }
    int placeholderShift() const { return _placeholderShift.current(); }
    double placeholderOpacity() const { return _placeholderOpacity.current(); }
    QColor placeholderColor() const { return _placeholderColor.current(); }
    QColor borderColor() const { return _borderColor.current(); }
    QColor backgroundColor() const { return _background.current(); }
    // 0 none, 1 the error colour coming in, -1 going back to the normal border.
    int errorState() const { return _errorState; }
    const Ui::InputTouch &touch() const { return *_touch; }

signals:
    void changed();
    void cancelled();
    void submitted(bool ctrlShiftEnter);
    void focused();
    void blurred();

public slots:
    void onTextChange(const QString &text);
    void onTextEdited();
    void onTouchTimer();

protected:
    bool event(QEvent *e) override;
    void touchEvent(QTouchEvent *e);
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

    // Receives the last text and the current text and may rewrite the current one; a
    // rewrite goes through setCorrectedText. Nothing in this class.
    virtual void correctValue(const QString &was, QString &now);
    // Puts a corrected text into the editor as a correction of the edit in progress, without
    // running the edit handling again (see Ui::correctLineEditText for the undo history).
    void setCorrectedText(const QString &text);

private:
    int placeholderRoom() const;
    void restartValues();
    void startColors(bool focused);

    QString _lastText;
    QString _placeholder;
    QString _fullPlaceholder;
    bool _placeholderFast = false;
    bool _customUpDown = false;
    bool _placeholderVisible;
    anim::ivalue _placeholderShift;
    anim::fvalue _placeholderOpacity;
    anim::cvalue _placeholderColor;
    anim::cvalue _borderColor;
    anim::cvalue _background;
    int _errorState = 0;
    bool _correcting = false;
    style::flatInput _st;
    Ui::InputTouch *_touch;
};
