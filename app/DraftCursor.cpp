#include "app/DraftCursor.h"

namespace App {

DraftCursorField::~DraftCursorField() = default;

void fillDraftCursor(MessageCursor &cursor, const DraftCursorField *field) {
    if (!field) return;
    const QTextCursor text = field->fieldTextCursor();
    cursor.position = text.position();
    cursor.anchor = text.anchor();
    const int scroll = field->fieldVSBarValue();
    cursor.scroll = scroll < 0 ? MessageCursor::kNoScroll : scroll;
}

MessageCursor draftCursorOf(const DraftCursorField *field) {
    MessageCursor cursor;
    fillDraftCursor(cursor, field);
    return cursor;
}

void applyDraftCursor(const MessageCursor &cursor, DraftCursorField *field, bool *lock) {
    if (!field) return;
    if (lock) *lock = true;
    QTextCursor text = field->fieldTextCursor();
    // A stored cursor may lie beyond a text that changed since (or a damaged file): it
    // stops at the text's end.
    QTextCursor end = text;
    end.movePosition(QTextCursor::End);
    const int last = end.position();
    text.setPosition(qBound(0, cursor.anchor, last), QTextCursor::MoveAnchor);
    text.setPosition(qBound(0, cursor.position, last), QTextCursor::KeepAnchor);
    field->setFieldTextCursor(text);
    if (field->fieldVSBarValue() >= 0) field->fieldVSBarScrollTo(cursor.scroll);
    if (lock) *lock = false;
}

} // namespace App
