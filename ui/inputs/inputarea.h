#pragma once

// The labelled growing input of the boxes (see ui/inputs/labelledinput.h): it wraps at its
// width and keeps line breaks, grows and shrinks with the text between the style's minimum
// and maximum height (and scrolls beyond it), and submits on Enter alone or with Control and
// Shift both; Shift-Enter breaks the line and Control-Enter starts a paragraph.

#include "ui/inputs/labelledinput.h"

class InputArea : public LabelledInput {
    Q_OBJECT

public:
    using InputAreaInner = LabelledInputInner;

    // The style is kept by reference and must outlive the area.
    InputArea(QWidget *parent, const style::InputArea &st, const QString &placeholder = QString(),
              const QString &value = QString());

    // Fits the height to the text; resized() when it changed.
    void checkContentHeight();

signals:
    void resized();

protected:
    void lastTextChanged() override;
    void resizeEvent(QResizeEvent *e) override;
};
