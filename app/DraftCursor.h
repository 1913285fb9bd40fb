#pragma once

// Taking a draft's cursor from the composer's field and putting it back: the text cursor, the
// selection with its direction, and how far the field was scrolled. The composer provides
// the field; the chat screen fills a cursor when it leaves a chat and applies it when the
// draft is shown again.
//
// User-interface thread only.

#include "storage/messagecursor.h"

#include <QTextCursor>

namespace App {

// What the cursor reads and writes of the composer's message field.
class DraftCursorField {
public:
    virtual ~DraftCursorField();
    virtual QTextCursor fieldTextCursor() const = 0;
    // The field's text-change handlers may run.
    virtual void setFieldTextCursor(const QTextCursor &cursor) = 0;
    // The vertical scroll bar's value, or -1 when the field has none.
    virtual int fieldVSBarValue() const = 0;
    // Sets the bar's value (limited to its range) when there is a bar.
    virtual void fieldVSBarScrollTo(int value) = 0;
};

// The cursor of the field; a null field leaves cursor unchanged.
void fillDraftCursor(MessageCursor &cursor, const DraftCursorField *field);
// A new cursor filled from the field (the empty cursor for a null field).
MessageCursor draftCursorOf(const DraftCursorField *field);
// Puts the cursor back, each end limited to the field's text; *lock (when given) is true while the
// field changes, so the chat screen's text-change handlers do not save the draft again.
void applyDraftCursor(const MessageCursor &cursor, DraftCursorField *field, bool *lock);

} // namespace App
