#pragma once

// A read-mostly multi-line text area over QTextEdit that shows plain text only: text from
// peers (polls, reviews) is never read as HTML. Its height follows the text laid out at its
// width, between the bounds set on it.

#include "ui/widgets/multilinetextarea.h"

class QTextEdit;

class PlainTextArea : public MultilineTextArea {
    Q_OBJECT

public:
    PlainTextArea(QWidget *parent, const style::flatTextarea &st, const QString &placeholder,
                  const QString &value);

    void setTextFast(const QString &text) override;
    void setMinHeight(int32 height) override;
    void setMaxHeight(int32 height) override;
    void setMaxLength(int32 length) override;
    void setReadOnly(bool readOnly) override;

    QString plainText() const;
    QTextEdit *edit() const { return _edit; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // The document's height at the current width, within the bounds.
    int fittedHeight() const;
    // Resizes to the fitted height; true when the height changed.
    bool fitHeight();
    void cutToMaxLength();

    QTextEdit *_edit;
    QMargins _textMargins;
    int32 _minHeight = 0;
    int32 _maxHeight = QWIDGETSIZE_MAX;
    int32 _maxLength = -1;
};
