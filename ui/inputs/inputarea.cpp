/*
 * Refits the height after each text change and each resize, since a new width rewraps the text.
 */
#include "ui/inputs/inputarea.h"

InputArea::InputArea(QWidget *parent, const style::InputArea &st, const QString &placeholder,
                     const QString &value)
    : LabelledInput(parent, LabelledInputLook::of(st),
                    Kind{false, int(st.heightMin), Qt::Alignment(), st.heightMin, st.heightMax},
                    placeholder, value) {
    // The result is dropped: no outside code can be connected to resized() during construction.
    heightAutoupdated();
    setInitialText(value);
}

void InputArea::checkContentHeight() {
    if (heightAutoupdated()) emit resized();
}

void InputArea::lastTextChanged() { checkContentHeight(); }

void InputArea::resizeEvent(QResizeEvent *e) {
    LabelledInput::resizeEvent(e);
    checkContentHeight();
}
