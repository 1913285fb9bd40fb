#pragma once

// The single-line field of the boxes: a white area with a bottom line, and over it a second
// line of the active width that fades in with the focus colour, or the error colour while
// showError() holds (until the next change of the text). The placeholder changes colour with
// the focus and fades and slides away when there is text; in right-to-left layout it is drawn
// mirrored. Like the flat input it passes every edit through a correction hook, which here
// also sees and may move the cursor.

#include "ui/inputs/inputdecoration.h"
#include "ui/style/style_records.h"

#include <QLineEdit>

class Painter;
class QTouchEvent;
class TWidget;

namespace Ui {
class InputTouch;
} // namespace Ui

class MaskedInputField : public QLineEdit {
    Q_OBJECT

public:
    // The style is kept by reference and must outlive the field.
    MaskedInputField(QWidget *parent, const style::InputField &st,
                     const QString &placeholder = QString(), const QString &value = QString());
    ~MaskedInputField() override;

    // Sets the editor's text, then updatePlaceholder(). (Through a QLineEdit pointer the
    // editor's own setText runs, and the placeholder follows at the next edit.)
    void setText(const QString &text);
    const QString &getLastText() const { return _lastText; }

    // False, and nothing repaints, when the text is the placeholder already.
    bool setPlaceholder(const QString &placeholder);
    const QString &placeholder() const { return _fullPlaceholder; }
    void setPlaceholderFast(bool fast);
    void updatePlaceholder();

    void setTextMargins(const QMargins &margins);
    void customUpDown(bool custom) { _customUpDown = custom; }
    // Flags a wrong entry until the text next changes; an unfocused field takes the focus.
    void showError();

    QRect getTextRect() const;
    QRect placeholderRect() const;
    void placeholderPreparePaint(Painter &p);
    const style::Font &phFont() const { return _st.font; }

    void moveToLeft(int x, int y, int outerw = 0);
    TWidget *tparent() const;

    virtual void leaveToChildEvent(QEvent *e) {}
    virtual void enterFromChildEvent(QEvent *e) {}

    void startBorderAnimation() { _decoration.startBorderAnimation(); }

    QSize sizeHint() const override { return geometry().size(); }
    QSize minimumSizeHint() const override { return geometry().size(); }

    // What is drawn now, for owners and tests.
    const QString &elidedPlaceholder() const { return _placeholder; }
    bool placeholderVisible() const { return _decoration.placeholderVisible(); }
    int placeholderShift() const { return _decoration.placeholderShift(); }
    double placeholderOpacity() const { return _decoration.placeholderOpacity(); }
    QColor placeholderColor() const { return _decoration.placeholderColor(); }
    QColor activeLineColor() const { return _decoration.borderColor(); }
    double activeLineOpacity() const { return _decoration.borderOpacity(); }
    bool hasError() const { return _decoration.error(); }
    bool placeholderShifting() const { return _decoration.placeholderShifting(); }
    const Ui::InputTouch &touch() const { return *_touch; }

signals:
    void changed();
    void cancelled();
    void submitted(bool ctrlShiftEnter);
    void focused();
    void blurred();

public slots:
    void onTextChange(const QString &text);
    void onCursorPositionChanged(int oldPosition, int position);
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

    // Receives the last text and cursor and the current ones, and may rewrite the current
    // two; a rewrite goes through setCorrectedText. Nothing in this class.
    virtual void correctValue(const QString &was, int wasCursor, QString &now, int &nowCursor);
    virtual void paintPlaceholder(Painter &p);
    // Puts a corrected text and cursor into the editor as a correction of the edit in
    // progress, without running the edit handling again (see Ui::correctLineEditText for the
    // undo history).
    void setCorrectedText(const QString &text, int cursor);

private:
    void elidePlaceholder();

    const style::InputField &_st;
    QString _lastText;
    int _lastCursor;
    bool _customUpDown = false;
    QString _placeholder;
    QString _fullPlaceholder;
    bool _placeholderFast = false;
    Ui::InputDecoration _decoration;
    bool _correcting = false;
    QMargins _textMargins;
    Ui::InputTouch *_touch;
};
