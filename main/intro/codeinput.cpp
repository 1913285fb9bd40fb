#include "main/intro/codeinput.h"

CodeInput::CodeInput(QWidget *parent, const style::flatInput &st, const QString &placeholder)
    : FlatInput(parent, st, placeholder) {}

QString CodeInput::corrected(const QString &now, int &cursor) {
    int digits = 0;
    for (const QChar ch : now) {
        if (ch.isDigit()) ++digits;
    }
    digits = qMin(digits, kDigits);
    const bool full = digits == kDigits;
    QString result;
    int newCursor = -1;
    for (int i = 0; i < now.size(); ++i) {
        // The cursor stays in front of the character it was in front of.
        if (i == cursor) newCursor = result.size();
        const QChar ch = now[i];
        if (ch.isDigit()) {
            if (!digits) break;
            result += ch;
            --digits;
            // A full field ends right after its fifth digit.
            if (full && !digits) break;
        }
    }
    cursor = newCursor < 0 ? result.size() : newCursor;
    return result;
}

void CodeInput::correctValue(const QString &, QString &now) {
    int cursor = cursorPosition();
    const QString result = corrected(now, cursor);
    if (result != now) {
        now = result;
        setCorrectedText(result);
        updatePlaceholder();
        // The corrected text leaves the editor's cursor at its end.
        setCursorPosition(cursor);
    }
    if (result.size() == kDigits) emit codeEntered();
}
