/*
 * Brings a text document into the form the inputs keep and reads it back as plain text.
 * correctDocumentChange() takes a reported change, cuts the text to the length limit, reports the
 * result and lets replaceInDocument() turn emoji text into images and, in a one-line field, line
 * breaks into spaces. documentText() goes the other way and finds the text of an image through its
 * name. The caller's correcting flag is up while the document is edited here, so that the change
 * reports these edits cause are ignored. EditKeys groups typed keys into undo steps around the
 * editor's own key handling.
 */
#include "ui/inputs/inputdocument.h"

#include "core/settings.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/inputs/inputcommon.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/mediaservices.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVariant>

namespace {

// The prefix tells emoji images from the others: insertEmojiImage() writes it, and
// emojiImageResource() and documentText() test for it.
const QString kEmojiPrefix = QStringLiteral("emoji://e.");
const QString kMentionPrefix = QStringLiteral("mention:");

bool isLineBreak(QChar ch) {
    switch (ch.unicode()) {
    case 0xFDD0: // the document's frame markers
    case 0xFDD1:
    case QChar::ParagraphSeparator:
    case QChar::LineSeparator:
    case '\n':
    case '\r': return true;
    default: return false;
    }
}

// A key that types its text: not a control character, and no shortcut held.
bool isTypedText(const QKeyEvent *e) {
    const QString text = e->text();
    // Return and Backspace carry control characters as their text, so they do not count as typing.
    if (text.isEmpty() || text.at(0).category() == QChar::Other_Control) return false;
    return !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

void removeRange(QTextDocument *doc, int from, int till) {
    // An empty range is normal here, as when a cut position falls on the end of the text.
    if (till <= from) return;
    QTextCursor c(doc);
    c.setPosition(from);
    c.setPosition(till, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

// The cut position at or before position that splits no surrogate pair and no emoji.
int safeCutPosition(const QTextDocument *doc, int position) {
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid() || position <= block.position()) return position;
    const QString text = block.text();
    const int relative = position - block.position();
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    for (int i = 0; i < relative;) {
        int length = 0;
        int step = 1;
        if (emojiFromText(begin + i, end, length) && length > 0) {
            step = length;
        } else if (begin[i].isHighSurrogate() && i + 1 < text.size() &&
                   begin[i + 1].isLowSurrogate()) {
            step = 2;
        }
        if (i + step > relative) return block.position() + i;
        i += step;
    }
    return position;
}

} // namespace

namespace Ui {

QString mentionImageName(const QString &text) {
    // Percent-encoding leaves only ASCII, so the way through Latin-1 loses nothing and
    // mentionImageText() gets the same text back.
    return kMentionPrefix + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString mentionImageText(const QString &name) {
    // documentText() asks for any image that is not an emoji, so a name without the prefix comes
    // back unchanged.
    if (!name.startsWith(kMentionPrefix)) return name;
    return QUrl::fromPercentEncoding(name.midRef(kMentionPrefix.size()).toLatin1());
}

void insertEmojiImage(QTextCursor c, const EmojiData *emoji, int fontHeight) {
    const int ratio = cIntRetinaFactor();
    QTextImageFormat image;
    // The padding is scaled by the pixel ratio and the sum divided by it, in whole numbers: an
    // ESize of 36 with padding 1 and ratio 2 would give 40 / 2 = 20.
    image.setWidth(int(ESize + st::emojiPadding * ratio * 2) / ratio);
    image.setHeight(fontHeight);
    image.setName(kEmojiPrefix + QString::number(emojiKey(emoji), 16));
    image.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    // Replaces the cursor's selection, so an emoji of several units shrinks to one position.
    // Callers that track positions must count it as one.
    c.insertText(QString(QChar::ObjectReplacementCharacter), image);
}

QVariant emojiImageResource(const QUrl &name, int fontHeight) {
    const QString image = name.toDisplayString();
    if (image.startsWith(kEmojiPrefix)) {
        if (const EmojiData *emoji = emojiFromUrl(image)) {
            if (const MediaServices *media = mediaServices()) {
                return QVariant(media->emojiSingle(emoji, fontHeight));
            }
        }
    }
    // An invalid variant stands for a name that is no known emoji, and for the time when no media
    // services are set.
    return QVariant();
}

QString documentText(const QTextDocument *doc, int start, int end, bool mentions) {
    // A negative end means the end of the document; an end at or before the start gives an empty
    // string.
    if (end >= 0 && end <= start) return QString();
    if (start < 0) start = 0;
    const bool full = (start == 0) && (end < 0);

    if (!full && end < 0) end = documentLength(doc);
    const QTextBlock from = full ? doc->begin() : doc->findBlock(start);
    QTextBlock till = full ? doc->end() : doc->findBlock(end);
    // The loops stop before till, so it moves one block on to take in the block that holds the
    // end.
    if (till.isValid()) till = till.next();

    int possibleLength = 0;
    for (QTextBlock b = from; b != till; b = b.next()) possibleLength += b.length();
    QString result;
    result.reserve(possibleLength + 1);

    for (QTextBlock b = from; b != till; b = b.next()) {
        for (QTextBlock::iterator i = b.begin(); !i.atEnd(); ++i) {
            const QTextFragment fragment = i.fragment();
            if (!fragment.isValid()) continue;

            const int p = full ? 0 : fragment.position();
            const int e = full ? 0 : (p + fragment.length());
            // The range is half-open: a fragment that starts at end or stops at start has no
            // character in it.
            if (!full && (p >= end || e <= start)) continue;

            const QTextCharFormat format = fragment.charFormat();
            // What each U+FFFC of the fragment reads as: an emoji's text, a mention's text
            // and a space, or nothing (an image of no known emoji).
            QString imageText;
            if (format.isImageFormat()) {
                const QString name = format.toImageFormat().name();
                if (name.startsWith(kEmojiPrefix)) {
                    if (const EmojiData *emoji = emojiFromUrl(name)) {
                        imageText = emojiString(emoji);
                    }
                } else if (mentions) {
                    imageText = mentionImageText(name) + QLatin1Char(' ');
                }
            }
            QString t = fragment.text();
            if (!full) {
                // Clips the fragment to the range. For a fragment from 4 to 10 and a range from 6
                // to 8 this is mid(2, 2); a range that goes on past the fragment just takes the
                // rest of it.
                if (p < start) {
                    t = t.mid(start - p, end - start);
                } else if (e > end) {
                    t = t.mid(0, end - p);
                }
            }
            for (const QChar ch : qAsConst(t)) {
                switch (ch.unicode()) {
                case QChar::Nbsp: result.append(QLatin1Char(' ')); break;
                case QChar::LineSeparator:
                case QChar::ParagraphSeparator:
                case 0xFDD0:
                case 0xFDD1: result.append(QLatin1Char('\n')); break;
                // Neighbouring images of the same format share one fragment, so the text is added
                // once for each placeholder character.
                case QChar::ObjectReplacementCharacter: result.append(imageText); break;
                default: result.append(ch); break;
                }
            }
        }
        // Each block ends with a line break and the last one is chopped. With the paragraphs "a"
        // and "b", the range 0 to 2 covers the separator: it collects "a", a break, nothing from
        // "b" and a break, and the chop leaves "a" with one break.
        result.append(QLatin1Char('\n'));
    }
    result.chop(1);
    return result;
}

bool documentHasText(const QTextDocument *doc) {
    const QTextBlock from = doc->begin(), till = doc->end();
    if (from == till) return false;
    for (QTextBlock::iterator i = from.begin(); !i.atEnd(); ++i) {
        const QTextFragment fragment = i.fragment();
        if (fragment.isValid() && !fragment.text().isEmpty()) return true;
    }
    // A second paragraph counts as text even when both are empty, since it reads as a line break.
    return from.next() != till;
}

// The count includes the final paragraph separator, so an empty document has length 0.
int documentLength(const QTextDocument *doc) { return doc->characterCount() - 1; }

// The order matters: the cut comes first, then the report, so that the reported positions fit the
// shortened text, and the replacements last, each reported by itself.
void correctDocumentChange(QTextDocument *doc, const DocumentPass &pass, int maxLength,
                           int position, int charsRemoved, int charsAdded, bool &correcting,
                           const std::function<void(int, int, int)> &edited) {
    if (correcting) return;

    // An undo or redo is cut to the limit but left as it was otherwise. Asked before the cut,
    // which records a step of its own and so drops the redo steps.
    const bool undoing = doc->isRedoAvailable();

    // The toolkit reports a change of the whole text one position too long (it counts the
    // final paragraph separator).
    const int docEnd = documentLength(doc);
    // For "abc" set into an empty document, 1 removed and 4 added are reported while the length is
    // 3: the excess of 1 comes off both, leaving 0 and 3.
    if (position == 0 && position + charsAdded > docEnd) {
        const int excess = position + charsAdded - docEnd;
        if (charsRemoved >= excess) {
            charsAdded -= excess;
            charsRemoved -= excess;
        }
    }

    int tailFrom = -1, tailLength = 0;
    correcting = true;
    // A negative limit means no limit.
    if (maxLength >= 0) {
        const int over = documentLength(doc) - maxLength;
        if (over > 0) {
            // The cut belongs to the undo step of the edit that caused it. (Joined only when
            // there is something to cut: a join without a step of its own would merge the
            // next edit into this one.)
            QTextCursor(doc).joinPreviousEditBlock();
            // With a limit of 10, pasting 5 characters at 3 into a text of 8 gives 13, so over is
            // 3. The cut runs from 5 to 8, and 2 of the added characters stay.
            if (over <= charsAdded) {
                // Cut the end of what came in, at a boundary of whole characters and emoji.
                const int till = position + charsAdded;
                const int from = safeCutPosition(doc, till - over);
                removeRange(doc, from, till);
                // The safe position can lie before the change when the new characters completed an
                // emoji with the text in front of them. The part removed there is then reported as
                // removed, and nothing as added.
                if (from < position) {
                    charsRemoved += position - from;
                    position = from;
                    charsAdded = 0;
                } else {
                    charsAdded = from - position;
                }
            } else {
                // The text was too long already (the limit was lowered): what came in goes,
                // and the end is cut to the limit.
                removeRange(doc, position, position + charsAdded);
                charsAdded = 0;
                const int from = safeCutPosition(doc, maxLength);
                tailLength = documentLength(doc) - from;
                if (from < position) {
                    // The tail reaches into the change: it is one removal from there.
                    charsRemoved += position - from;
                    position = from;
                    tailLength = 0;
                } else {
                    // The tail lies apart from the change, so it is reported as a second removal,
                    // in positions that hold after the first.
                    tailFrom = from;
                }
                removeRange(doc, from, documentLength(doc));
            }
            // Edit blocks belong to the document, not to the cursor, so another temporary cursor
            // can close the one opened above.
            QTextCursor(doc).endEditBlock();
        }
    }
    correcting = false;

    if (edited) {
        edited(position, charsRemoved, charsAdded);
        if (tailFrom >= 0 && tailLength > 0) edited(tailFrom, tailLength, 0);
    }
    if (undoing) return;

    // The scan starts 3 positions earlier, as the change may complete something that began before
    // it. At the start of the text the range is clipped: position 1 with 1 added becomes -2 with
    // 4, then 0 with 2.
    position -= 3;
    charsAdded += 3;
    if (position < 0) {
        charsAdded += position;
        position = 0;
    }
    if (charsAdded <= 0) return;

    correcting = true;
    const QSizeF pageSize = doc->pageSize();
    replaceInDocument(doc, pass, position, charsAdded, edited);
    // replaceInDocument() clears a set page size before it edits and does not restore it.
    if (doc->pageSize() != pageSize) doc->setPageSize(pageSize);
    correcting = false;
}

// Each round looks for the first place to change, edits it and scans again from behind it, because
// an edit makes the block and fragment iterators stale. The position moves forward past each
// replacement, so the loop ends once a scan finds nothing.
void replaceInDocument(QTextDocument *doc, const DocumentPass &pass, int position, int charsAdded,
                       const std::function<void(int, int, int)> &emoji) {
    static const QString regular = QStringLiteral("Open Sans");
    static const QString semibold = QStringLiteral("Open Sans Semibold");
    static const QString space = QStringLiteral(" ");

    // Only for this font and size on a non-retina screen: tildes are put in the semibold face and
    // all other scanned characters in the regular one.
    const bool checkTilde =
        !cRetina() && pass.font.pixelSize() == 13 && pass.font.family() == regular;

    // The replacements join the undo step of the typing (from the first one on).
    QTextCursor editCursor(doc);
    bool joined = false;

    enum class Pending { None, Line, Emoji, Face };
    while (true) {
        Pending pending = Pending::None;
        int replacePosition = -1, replaceLength = 0;
        const EmojiData *found = nullptr;
        bool inTildeFragment = false;

        const int end = position + charsAdded;
        const QTextBlock from = doc->findBlock(position);
        QTextBlock till = doc->findBlock(end);
        if (till.isValid()) till = till.next();

        for (QTextBlock b = from; b != till; b = b.next()) {
            for (QTextBlock::iterator i = b.begin(); !i.atEnd(); ++i) {
                const QTextFragment fragment = i.fragment();
                if (!fragment.isValid()) continue;

                int p = fragment.position();
                const int e = p + fragment.length();
                if (p >= end || e <= position) continue;

                const bool tildeFragment =
                    checkTilde && fragment.charFormat().fontFamily() == semibold;
                const QString t = fragment.text();
                const QChar *const fbegin = t.constData();
                const QChar *const fend = fbegin + t.size();
                for (const QChar *ch = fbegin; ch != fend; ++ch, ++p) {
                    if (pass.oneLine && isLineBreak(*ch)) {
                        // A face run collected so far is applied first; the line break is then
                        // found again in the next round. The same holds for an emoji below.
                        if (pending == Pending::None) {
                            pending = Pending::Line;
                            replacePosition = p;
                            replaceLength = 1;
                        }
                        break;
                    }
                    int emojiLength = 0;
                    if (const EmojiData *at = emojiFromText(ch, fend, emojiLength)) {
                        if (pending == Pending::None) {
                            pending = Pending::Emoji;
                            replacePosition = p;
                            replaceLength = emojiLength;
                            found = at;
                        }
                        break;
                    }
                    // A surrogate pair is one character of two positions.
                    const int units =
                        (ch + 1 != fend && ch->isHighSurrogate() && (ch + 1)->isLowSurrogate()) ? 2
                                                                                                : 1;
                    // A fragment is scanned from its own start, which can lie before the range.
                    // Line breaks and emoji are found there too, but the face is left alone.
                    if (checkTilde && p >= position) {
                        const bool tilde = (*ch == QLatin1Char('~'));
                        // Collects neighbouring characters in the wrong face into one change. For
                        // "a~~b" in the regular face the run starts at 1, grows to 2 and ends at
                        // "b".
                        if (tilde != tildeFragment) {
                            if (pending == Pending::None) {
                                pending = Pending::Face;
                                replacePosition = p;
                                replaceLength = units;
                                inTildeFragment = tildeFragment;
                            } else {
                                replaceLength += units;
                            }
                        } else if (pending != Pending::None) {
                            break;
                        }
                    }
                    // Stops on the last unit of the character; the loop's own increment then steps
                    // past it.
                    ch += units - 1;
                    p += units - 1;
                }
                if (pending != Pending::None) break;
            }
            if (pending != Pending::None) break;
            // The one-line field keeps one paragraph: the break before the next one goes.
            if (pass.oneLine && b.next().isValid()) {
                pending = Pending::Line;
                // A block's length includes its separator, so this is the separator's position:
                // "ab" at 0 has length 3 and its separator at 2. Putting a space there joins the
                // two paragraphs.
                replacePosition = b.position() + b.length() - 1;
                replaceLength = 1;
                break;
            }
        }
        if (pending == Pending::None) break;

        if (!joined) {
            editCursor.joinPreviousEditBlock();
            joined = true;
        }
        if (!doc->pageSize().isNull()) doc->setPageSize(QSizeF(0, 0));

        QTextCursor c(doc);
        c.setPosition(replacePosition);
        c.setPosition(replacePosition + replaceLength, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        switch (pending) {
        case Pending::Line:
            format.setFontFamily(regular);
            c.mergeCharFormat(format);
            c.insertText(space);
            break;
        case Pending::Emoji:
            insertEmojiImage(c, found, pass.emojiHeight);
            // Tells the caller that replaceLength characters became one, so that positions it
            // keeps can follow.
            if (emoji) emoji(replacePosition, replaceLength, 1);
            break;
        case Pending::Face:
            format.setFontFamily(inTildeFragment ? regular : semibold);
            c.mergeCharFormat(format);
            break;
        case Pending::None: break;
        }
        // Keeps the end of the range on the same text. From position 5 with 6 left, an emoji of 2
        // units at 7 leaves 6 - 4 = 2 and position 8; the end goes from 11 to 10, as the text is
        // one shorter. A face change keeps the length, so the scan goes on right behind the run.
        charsAdded -= replacePosition + replaceLength - position;
        position =
            (pending == Pending::Face) ? (replacePosition + replaceLength) : (replacePosition + 1);
    }
    if (joined) editCursor.endEditBlock();
}

bool ctrlHeld(Qt::KeyboardModifiers mods) {
    const Qt::KeyboardModifiers ctrl = macKeyConventions()
                                           ? (Qt::ControlModifier | Qt::MetaModifier)
                                           : Qt::KeyboardModifiers(Qt::ControlModifier);
    return mods & ctrl;
}

bool commandAlone(Qt::KeyboardModifiers mods) {
    // Shift is not looked at, so Command with Shift passes as well.
    return macKeyConventions() && mods.testFlag(Qt::ControlModifier) &&
           !mods.testFlag(Qt::MetaModifier) && !mods.testFlag(Qt::AltModifier);
}

void removeToLineStart(QTextEdit *edit) {
    QTextCursor c = edit->textCursor();
    QTextCursor start(c);
    // This is the line as laid out, so in a wrapped paragraph the text on the lines above stays.
    // At the line's start, with nothing selected, nothing is removed.
    start.movePosition(QTextCursor::StartOfLine);
    c.setPosition(start.position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

// Runs the editor's handling inside an edit block when the key types text, so that a character and
// the corrections it sets off are undone together.
void EditKeys::keyPress(QTextEdit *edit, QKeyEvent *e,
                        const std::function<void(QKeyEvent *)> &handle) {
    const QTextCursor was = edit->textCursor();
    const bool typing = isTypedText(e);
    QTextDocument *doc = edit->document();
    QTextCursor step(doc);
    if (typing) {
        // The key continues the last typing step only if the cursor is where that typing left it,
        // nothing is selected and no undo step was added or taken back since. Typing "a" and "b"
        // in a row makes one step; moving the cursor in between makes two.
        if (!was.hasSelection() && was.position() == _typingEnd &&
            doc->availableUndoSteps() == _typingSteps) {
            step.joinPreviousEditBlock();
        } else {
            step.beginEditBlock();
        }
    }
    handle(e);
    if (typing) {
        step.endEditBlock();
        // Read after the block is closed, so that the count includes the step just made; the next
        // key is compared with it.
        _typingSteps = doc->availableUndoSteps();
        _typingEnd = edit->textCursor().position();
    }
    // A cursor that moved means the editor has used the key.
    if (edit->textCursor() != was) return;

    // Up on the first line goes to the start, Down on the last to the end; once there the
    // key goes on to the owner.
    QTextCursor moved(was);
    // With Shift the anchor stays, so Shift-Up on the first line selects back to the start of the
    // text.
    const QTextCursor::MoveMode mode = e->modifiers().testFlag(Qt::ShiftModifier)
                                           ? QTextCursor::KeepAnchor
                                           : QTextCursor::MoveAnchor;
    if (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_Up) {
        moved.movePosition(QTextCursor::Start, mode);
    } else if (e->key() == Qt::Key_PageDown || e->key() == Qt::Key_Down) {
        moved.movePosition(QTextCursor::End, mode);
    } else {
        return;
    }
    if (moved == was) {
        e->ignore();
    } else {
        edit->setTextCursor(moved);
        e->accept();
    }
}

} // namespace Ui
