/*
 * Filters and regroups the number on each correction pass. onChooseCode() sets the pattern, and
 * correctValue() applies it to the text; both slots also call it directly. The placeholder has the
 * same layout as the grouped text, which lets paintEvent() continue the typed part with the
 * placeholder's tail.
 */
#include "ui/inputs/phonepartinput.h"

#include "lang/lang.h"
#include "ui/inputs/phonenumberparse.h"
#include "ui/widgets/twidget.h"

#include <QKeyEvent>

namespace {

// The most digits a national number keeps.
constexpr int kPhoneMaxDigits = 18;

} // namespace

PhonePartInput::PhonePartInput(QWidget *parent, const style::flatInput &st)
    : FlatInput(parent, st, lang(lng_phone_ph)) {}

void PhonePartInput::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Backspace && text().isEmpty()) {
        emit voidBackspace(e);
    } else {
        FlatInput::keyPressEvent(e);
    }
}

// With the pattern 3, 3, 4, "1234567" becomes " 123 456 7": a digit that finds its group full
// first adds a space and opens the next group. Digits past the last group follow after one more
// space, ungrouped. Characters other than digits and the four separators are dropped.
void PhonePartInput::correctValue(const QString &, QString &now) {
    int digits = 0;
    for (const QChar ch : now) {
        if (ch.isDigit()) ++digits;
    }
    digits = qMin(digits, kPhoneMaxDigits);

    QString result;
    result.reserve(now.size());
    bool inPattern = !_pattern.isEmpty();
    int group = -1, leftInGroup = 0;
    int oldCursor = cursorPosition(), newCursor = -1;
    for (int i = 0; i < now.size(); ++i) {
        if (i == oldCursor && newCursor < 0) newCursor = result.size();

        const QChar ch = now[i];
        if (ch.isDigit()) {
            // Reached at the 19th digit, which is dropped with everything behind it.
            if (!digits--) break;
            if (inPattern) {
                if (leftInGroup) {
                    --leftInGroup;
                } else {
                    result += QLatin1Char(' ');
                    ++group;
                    inPattern = group < _pattern.size();
                    // The current digit already takes one place of the new group; a group opened
                    // by a separator below keeps its full length.
                    leftInGroup = inPattern ? _pattern[group] - 1 : 0;
                    ++oldCursor;
                }
            }
            result += ch;
        } else if (ch == QLatin1Char(' ') || ch == QLatin1Char('-') || ch == QLatin1Char('(') ||
                   ch == QLatin1Char(')')) {
            if (!inPattern) {
                result += ch;
            } else if (!leftInGroup) {
                // A separator is kept only where a group ends.
                result += ch;
                ++group;
                inPattern = group < _pattern.size();
                leftInGroup = inPattern ? _pattern[group] : 0;
            }
        }
    }
    // Trailing spaces go, so deleting the 4 of " 123 4" leaves " 123", and deleting the last digit
    // leaves an empty text, where the next Backspace emits voidBackspace().
    int length = result.size();
    while (length > 0 && result[length - 1].isSpace()) --length;
    result.truncate(length);
    if (newCursor < 0) newCursor = result.size();
    newCursor = qMin(newCursor, result.size());

    if (result != now) {
        now = result;
        setCorrectedText(result);
        updatePlaceholder();
        setCursorPosition(newCursor);
    }
}

void PhonePartInput::addedToNumber(const QString &added) {
    setFocus();
    const QString was = getLastText();
    QString now = added + was;
    setText(now);
    setCursorPosition(added.size());
    correctValue(was, now);
    updatePlaceholder();
}

void PhonePartInput::onChooseCode(const QString &code) {
    _pattern = Ui::phoneNumberParse(code);
    // The first entry is the length of the recognised code. If it differs from the chosen code's
    // length, the grouping does not belong to this code and is discarded.
    if (!_pattern.isEmpty() && _pattern.front() == code.size()) {
        _pattern.pop_front();
    } else {
        _pattern.clear();
    }
    if (_pattern.isEmpty()) {
        setPlaceholder(lang(lng_phone_ph));
    } else {
        // Each group is a space and its minus signs, so 3, 3, 4 gives 13 characters, the same
        // positions as in a fully grouped number.
        QString placeholder;
        for (const int group : qAsConst(_pattern)) {
            placeholder += QLatin1Char(' ') + QString(group, QChar(0x2212));
        }
        setPlaceholder(placeholder);
    }
    const QString was = getLastText();
    QString now = was;
    correctValue(was, now);
    setPlaceholderFast(!_pattern.isEmpty());
    updatePlaceholder();
}

void PhonePartInput::paintEvent(QPaintEvent *e) {
    FlatInput::paintEvent(e);

    const QString typed = text();
    if (_pattern.isEmpty() || typed.isEmpty()) return;
    // The groups still expected, behind the typed digits.
    const QString rest = placeholder().mid(typed.size());
    if (rest.isEmpty()) return;
    QRect r = placeholderRect();
    const int typedWidth = phFont()->width(typed);
    if (typedWidth >= r.width()) return;
    r.setLeft(r.left() + typedWidth);
    Painter p(this);
    p.setClipRect(rect());
    phPrepare(p);
    p.drawText(r, rest, QTextOption(style::al_left));
}
