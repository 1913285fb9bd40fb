#pragma once

// What the inputs whose text lives in a QTextDocument share (the labelled inputs of the boxes
// and the message text area): emoji held as one U+FFFC image each and read back as text, the
// plain text of a range, the length limit that never splits a character or an emoji, the
// replacement pass after an edit (emoji images, the one-line field's line breaks, the
// semibold tildes of the 13-pixel face), typed text as one undo step with its corrections,
// and Up and Down that reach the ends of the text before they go to the owner.
//
// An emoji image is named "emoji://e." + the emoji's key in lower-case hexadecimal; any other
// image (a mention of the message text area) is named "mention:" + its text percent-encoded,
// so that the name is a URL that stands for the text whatever characters it holds.

#include "core/types.h"

#include <QFont>
#include <QString>
#include <QTextCursor>

#include <functional>

class QKeyEvent;
class QTextDocument;
class QTextEdit;
class QUrl;
class QVariant;
struct EmojiData;

namespace Ui {

// The image name of a mention showing text, and the text back from such a name (the name
// itself when it is no mention name).
QString mentionImageName(const QString &text);
QString mentionImageText(const QString &name);

// Replaces the cursor's selection (or inserts at the cursor) by the emoji's image, as tall as
// the font.
void insertEmojiImage(QTextCursor c, const EmojiData *emoji, int fontHeight);

// The picture of an emoji image name at the font height; an empty value for every other name
// (nothing is ever read from a file or the network).
QVariant emojiImageResource(const QUrl &name, int fontHeight);

// The plain text between two document positions (0 and -1: the whole text), emoji images as
// their text, non-breaking spaces as spaces, line and paragraph separators as line feeds.
// With mentions, any other image reads as its text and one space; else it reads as nothing.
QString documentText(const QTextDocument *doc, int start, int end, bool mentions);

// Whether the document holds any text or more than one paragraph.
bool documentHasText(const QTextDocument *doc);

// The positions of the document, the final paragraph separator not counted.
int documentLength(const QTextDocument *doc);

// How an input corrects its document after an edit.
struct DocumentPass {
    bool oneLine = false; // line breaks become spaces; one paragraph is kept
    int emojiHeight = 0;  // the font height emoji images are made for
    QFont font;           // the editor's font: the tilde faces apply to 13-pixel Open Sans
};

// The corrections after the document reported a change (contentsChange), made under the
// correcting flag and joined to the undo step of the edit: the cut to maxLength (negative: no
// limit) at a boundary of whole characters and emoji, then, unless the change is an undo or a
// redo, the replacement pass over the change widened by 3 positions backwards (so that an
// emoji completed by this change is found). edited, when set, hears the change as it stands
// after the cut, before the pass, again for a tail the cut removed, and for each emoji the
// pass puts in place of its text (its characters removed, one position added).
void correctDocumentChange(QTextDocument *doc, const DocumentPass &pass, int maxLength,
                           int position, int charsRemoved, int charsAdded, bool &correcting,
                           const std::function<void(int, int, int)> &edited = {});

// The replacement pass alone over [position, position + charsAdded); its changes join the
// undo step of the edit before them. The caller sets its correcting flag meanwhile. emoji,
// when set, hears each emoji image put in place of its text.
void replaceInDocument(QTextDocument *doc, const DocumentPass &pass, int position, int charsAdded,
                       const std::function<void(int, int, int)> &emoji = {});

// Control, or under macOS's conventions (macKeyConventions(), where the toolkit reports
// Command as Control and Control as Meta) either of them.
bool ctrlHeld(Qt::KeyboardModifiers mods);
// Command alone under macOS's conventions: the Control flag without Meta or Alt.
bool commandAlone(Qt::KeyboardModifiers mods);

// Removes from the start of the cursor's visual line to the cursor (Command-Backspace).
void removeToLineStart(QTextEdit *edit);

// Hands a key to the text edit's own handling. Typed text is one undo step with the
// corrections it causes (which join the step when the change is reported, at the end of the
// block); typing on where the last typing ended, with nothing done between, continues its
// step, as the editor's own merging of typed characters would. When the key did not move the
// cursor, Up and PageUp go to the start of the text and Down and PageDown to the end (the
// anchor kept with Shift); once there the event is ignored, for the owner.
class EditKeys {
public:
    // handle is the text edit's own key handling (QTextEdit::keyPressEvent).
    void keyPress(QTextEdit *edit, QKeyEvent *e, const std::function<void(QKeyEvent *)> &handle);

private:
    int _typingEnd = -1;
    int _typingSteps = -1;
};

} // namespace Ui
