#pragma once

// The labelled one-line input of the boxes (see ui/inputs/labelledinput.h): no wrapping, line
// breaks that arrive in the text become spaces, every Enter submits, Up and Down go to the
// parent, an optional icon, and no files dropped while files are switched off. The list and
// search boxes use it as a filter (changed() and getLastText()), the others as an entry that
// submitted() confirms and showError() flags.

#include "ui/inputs/labelledinput.h"

class InputField : public LabelledInput {
    Q_OBJECT

public:
    using InputFieldInner = LabelledInputInner;

    // The style is kept by reference and must outlive the field.
    InputField(QWidget *parent, const style::InputField &st, const QString &placeholder = QString(),
               const QString &value = QString());

    void setPlaceholder(const QString &placeholder);
    // Focuses the text with the cursor at its end.
    void setFocus();
    void clear();
    // The text is shown and read back as it stands, also when it looks like markup.
    void setText(const QString &text);

public slots:
    // The whole text, with the cursor at its end.
    void selectAll();

protected:
    void paintIcon(Painter &p) override;

private:
    const style::InputField &_st;
};
