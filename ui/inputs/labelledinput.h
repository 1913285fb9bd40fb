#pragma once

// What the two labelled inputs of the boxes share: the one-line InputField and the growing
// InputArea. Each is a white widget with a bottom line that takes the focus colour, or the
// error colour after showError() until the next change of the text, and a placeholder that
// fades and slides away while there is text; inside it, within the text margins, a text edit
// holds the text.
//
// The text edit's document is plain text in which an emoji is one U+FFFC character carrying
// an image format named "emoji://e." + the emoji's key; emoji typed or pasted as text become
// such images at once, and every reading of the text (getText, the clipboard, drags) turns
// them back into text. The corrections an input makes to its own document (emoji images, the
// length cut, the one-line field's line breaks, the semibold tildes of the 13-pixel face) run
// under a correcting flag that the change handling ignores, and join the user's edit in one
// undo step. changed() is emitted only when the plain text differs from the last one.

#include "ui/inputs/inputdecoration.h"
#include "ui/inputs/inputdocument.h"
#include "ui/style/style_records.h"
#include "ui/widgets/twidget.h"

#include <QTextCursor>
#include <QTextEdit>

class LabelledInput;
class QTouchEvent;
struct EmojiData;

namespace Ui {
class InputTouch;
} // namespace Ui

// The fields both style records share, taken from either one.
struct LabelledInputLook {
    template <typename Style>
    static LabelledInputLook of(const Style &st) {
        return {st.borderWidth,
                st.borderActiveWidth,
                st.borderColor,
                st.borderActiveColor,
                st.borderErrorColor,
                st.duration,
                st.font,
                st.placeholderAlign,
                st.placeholderColor,
                st.placeholderActiveColor,
                st.placeholderMargins,
                st.placeholderShift,
                st.textColor,
                st.textMargins,
                st.width};
    }

    double borderWidth, borderActiveWidth;
    style::Color borderColor, borderActiveColor, borderErrorColor;
    double duration;
    style::Font font;
    Qt::Alignment placeholderAlign;
    style::Color placeholderColor, placeholderActiveColor;
    QMargins placeholderMargins;
    double placeholderShift;
    style::Color textColor;
    QMargins textMargins;
    double width;
};

// The text edit inside a labelled input; its parent widget is the input.
class LabelledInputInner : public QTextEdit {
    Q_OBJECT

public:
    explicit LabelledInputInner(LabelledInput *parent);

    LabelledInput *f() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    QVariant loadResource(int type, const QUrl &name) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    friend class LabelledInput;
};

class LabelledInput : public TWidget {
    Q_OBJECT

public:
    // The plain text with emoji as text: what changed() last reported.
    const QString &getLastText() const { return _lastText; }
    // -1 or less: no limit. The text is cut to it at its next change, not now.
    void setMaxLength(int maxLength) { _maxLength = maxLength; }
    int maxLength() const { return _maxLength; }
    bool hasText() const;
    // The plain text between two document positions; 0 and -1 give the whole text.
    QString getText(int start = 0, int end = -1) const;
    // Replaces the cursor's selection (or inserts at the cursor) by the emoji's image.
    void insertEmoji(const EmojiData *emoji, QTextCursor c);

    bool hasFocus() const;
    // Flags a wrong entry until the text next changes; an unfocused input takes the focus.
    void showError();
    bool isUndoAvailable() const { return _undoAvailable; }
    bool isRedoAvailable() const { return _redoAvailable; }
    // Up and Down go to the parent widget instead of moving the cursor.
    void customUpDown(bool custom) { _customUpDown = custom; }

    QSize sizeHint() const override { return geometry().size(); }
    QSize minimumSizeHint() const override { return geometry().size(); }

    QTextEdit *inner() const { return _inner; }

    // What is drawn now, for owners and tests.
    const QString &elidedPlaceholder() const { return _placeholder; }
    const Ui::InputDecoration &decoration() const { return _decoration; }
    const Ui::InputTouch &touch() const { return *_touch; }

signals:
    void changed();
    void submitted(bool ctrlShiftEnter);
    void cancelled();
    void focused();
    void blurred();

public slots:
    void onTouchTimer();
    void onDocumentContentsChange(int position, int charsRemoved, int charsAdded);
    void onDocumentContentsChanged();
    void onUndoAvailable(bool avail);
    void onRedoAvailable(bool avail);

protected:
    // How the two inputs differ, fixed at construction.
    struct Kind {
        bool oneLine;                // line breaks become spaces; every Enter submits
        int height;                  // the starting height
        Qt::Alignment textAlign;     // of the first paragraph; 0 leaves the edit's own
        double heightMin, heightMax; // negative: the height stays as it is
    };
    LabelledInput(QWidget *parent, const LabelledInputLook &look, const Kind &kind,
                  const QString &placeholder, const QString &value);
    ~LabelledInput() override;

    // The end of construction: the initial text into the document, with no undo step.
    void setInitialText(const QString &value);
    void setFullPlaceholder(const QString &placeholder);
    void updatePlaceholder();
    void touchEvent(QTouchEvent *e);
    // Fits the height to the text within the bounds; true when it changed the height.
    bool heightAutoupdated();

    // The last text changed (after changed() is emitted).
    virtual void lastTextChanged() {}
    // Drawn between the bottom line and the placeholder.
    virtual void paintIcon(Painter &p) {}

    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

    LabelledInputInner *_inner;

private:
    friend class LabelledInputInner;

    void innerKeyPress(QKeyEvent *e);
    bool submitAllowed(const QKeyEvent *e) const;
    void elidePlaceholder();
    QRect placeholderRect() const;

    const LabelledInputLook _look;
    const Kind _kind;
    int _maxLength = -1;
    QString _lastText;
    bool _undoAvailable = false;
    bool _redoAvailable = false;
    bool _inHeightCheck = false;
    bool _customUpDown;
    QString _placeholder;
    QString _placeholderFull;
    Ui::InputDecoration _decoration;
    Ui::InputTouch *_touch = nullptr;
    bool _correcting = false;
    Ui::EditKeys _keys;
};
