#pragma once

// The multi-line plain-text edit of the client: the base of the composer's message field, and
// the flat auto-growing text box of the poll and review windows, the pinned-message bar and
// the scrollable label. Over the text edit it adds a placeholder that slides and fades, a
// height that follows the text between two bounds, a length limit, emoji shown as inline
// images (and read back as text wherever text leaves it: getText, copy, drag), the message
// keys (Enter submits, Escape cancels, Tab and the arrows go to the owner at the edges),
// mentions as inline name images with the list of the members they name, and the list of the
// web links of the text. Its lines end as a message bubble's do (TextAreaLayout): words
// joined by no-break spaces part only where a run of them is wider than the line; the text it
// gives (sent, stored as a draft, copied) has plain spaces for them.
//
// The @-list is only added to: a mention image the user deletes keeps its entry. The chat
// screen prunes the list against the text before it sends, or the members of deleted
// mentions are notified all the same.

#include "ui/animation/animation.h"
#include "ui/inputs/inputdocument.h"
#include "ui/style/style_records.h"
#include "ui/widgets/multilinetextarea.h"

#include <QPair>
#include <QRect>
#include <QStringList>
#include <QTextEdit>

class TWidget;
struct EmojiData;

namespace Ui {
class InputTouch;
} // namespace Ui

class FlatTextarea : public QTextEdit, public Animated {
    Q_OBJECT

public:
    FlatTextarea(QWidget *parent, const style::flatTextarea &st,
                 const QString &placeholder = QString(), const QString &text = QString());
    ~FlatTextarea() override;

    void setPlaceholder(const QString &placeholder);
    // Replaces the whole text; a running placeholder animation ends at once.
    void setTextFast(const QString &text);
    // The limit of the document in positions (an emoji or mention image is one); negative:
    // none. Applies from the next edit on.
    void setMaxLength(int maxLength);
    // The bounds of the automatic height, fitted again at once; either negative: none.
    void setMinHeight(int minHeight);
    void setMaxHeight(int maxHeight);
    // Fits the height to the text; true when it changed.
    bool heightAutoupdated();
    // Fits the height and emits resized() when it changed.
    void checkContentHeight();
    int fakeMargin() const { return _fakeMargin; }

    // The plain text between two positions (0 and -1: all): emoji images as their text, a
    // mention image as its name and one space, a no-break space as a plain one.
    QString getText(int start = 0, int end = -1) const;
    const QString &getLastText() const { return _lastText; }
    bool isUndoAvailable() const { return _undoAvailable; }
    bool isRedoAvailable() const { return _redoAvailable; }

    // Replaces the cursor's selection (or inserts at the cursor) by the emoji's image.
    void insertEmoji(const EmojiData *emoji, QTextCursor c);

    // The prefix ("@", "#" or "/") and the word typed after it up to the cursor, written into
    // start when one is being typed; start is left alone otherwise.
    void getMentionHashtagBotCommandStart(QString &start) const;
    // The text drawn as a picture in the area's font, for a mention image; null for an empty
    // text.
    QImage changeText2Image(const QString &text) const;

    QStringList getATList() const { return _atList; }
    void addAT(const QString &jid) { _atList.append(jid); }
    void removeAT(int index);
    void clearAT() { _atList.clear(); }
    void setAT(const QStringList &list) { _atList = list; }

    // Rebuilds the links from the text; linksChanged() when they differ.
    void parseLinks();
    // The texts of the links, in order.
    QStringList linksList() const;
    // Each link as (start - 1, length + 2) in document positions.
    const QList<QPair<int, int>> &links() const { return _links; }

    void moveToLeft(int x, int y, int outerw = 0);

    QSize sizeHint() const override { return geometry().size(); }
    QSize minimumSizeHint() const override { return geometry().size(); }

    virtual void leaveToChildEvent(QEvent *e) {}
    virtual void enterFromChildEvent(QEvent *e) {}
    bool animStep(double ms) override;

    // What is drawn now, for owners and tests.
    bool placeholderVisible() const { return _placeholderVisible; }
    int placeholderShift() const { return _placeholderShift.current(); }
    double placeholderOpacity() const { return _placeholderOpacity.current(); }
    QColor placeholderColor() const { return _placeholderColor.current(); }
    // Where the placeholder is drawn at rest, in the viewport.
    QRect placeholderRect() const;
    // Whether the placeholder is drawn wrapped; when its wrapped lines do not all fit the
    // area it is drawn on one line, cut with an ellipsis, rather than with a line cut through.
    bool placeholderWraps() const;
    // The placeholder as drawn.
    QString placeholderShown() const;
    // The width of the field that shows the whole placeholder on one line.
    int placeholderFitWidth();
    const Ui::InputTouch &touch() const { return *_touch; }

signals:
    void resized();
    void changed();
    void submitted(bool ctrlShiftEnter);
    void cancelled();
    void tabbed();
    void spacedReturnedPasted();
    void linksChanged();

public slots:
    void onTouchTimer();
    void onDocumentContentsChange(int position, int charsRemoved, int charsAdded);
    void onDocumentContentsChanged();
    void onUndoAvailable(bool avail);
    void onRedoAvailable(bool avail);
    // Puts the chosen completion in place of the start typed before the cursor.
    void onMentionHashtagOrBotCommandInsert(QString str, QString jid = QString());

protected:
    // May rewrite the new text before it is compared and stored; a rewrite is put into the
    // document as part of the edit's undo step. Nothing in this class.
    virtual void correctValue(const QString &was, QString &now);

    bool viewportEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    QVariant loadResource(int type, const QUrl &name) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void updatePlaceholder();
    void startPlaceholderColor(bool focused);
    Ui::DocumentPass documentPass() const;
    void applyTextMargins();
    // Writes a text rewritten by correctValue into the document, joined to the edit's step.
    void applyCorrection(const QString &was, const QString &now);
    // The links after a change of the document not made by the area itself.
    void updateLinks(int position, int charsRemoved, int charsAdded);

    int _minHeight = -1;
    int _maxHeight = -1;
    int _maxLength = -1;
    QString _placeholder;
    QString _lastText;
    bool _placeholderVisible;
    anim::ivalue _placeholderShift;
    anim::fvalue _placeholderOpacity;
    anim::cvalue _placeholderColor;
    style::flatTextarea _st;
    bool _undoAvailable = false;
    bool _redoAvailable = false;
    bool _inDrop = false;
    bool _inHeightCheck = false;
    int _fakeMargin = 0;
    Ui::InputTouch *_touch = nullptr;
    bool _correcting = false;
    Ui::EditKeys _keys;
    QList<QPair<int, int>> _links;
    QStringList _atList;
};

// The flat text area as the multi-line area of the scrollable label: the application
// registers it at start (setMultilineTextAreaFactory), in place of the plain stand-in.
class FlatMultilineTextArea : public MultilineTextArea {
    Q_OBJECT

public:
    FlatMultilineTextArea(QWidget *parent, const style::flatTextarea &st,
                          const QString &placeholder, const QString &value);

    void setTextFast(const QString &text) override;
    void setMinHeight(int32 height) override;
    void setMaxHeight(int32 height) override;
    void setMaxLength(int32 length) override;
    void setReadOnly(bool readOnly) override;

    FlatTextarea *area() const { return _area; }

    static MultilineTextArea *create(QWidget *parent, const style::flatTextarea &st,
                                     const QString &placeholder, const QString &value);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void followArea();

    FlatTextarea *_area;
};
