#pragma once

// What every text input of this layer does alike: the context menu through the program's
// popup menu, the calls to a TWidget parent when the pointer crosses into the input and back,
// the contents rectangle the style proxy hands to the editor, the placeholder cut to the room
// it has, and corrections of the text that keep the editor's undo history.

#include "ui/style/style_core.h"

#include <QMargins>
#include <QRect>
#include <QString>

class PopupMenu;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPoint;
class QWidget;
class TWidget;

namespace Ui {

// Shows the editor's standard context menu (taken over; null shows nothing) as the program's
// popup menu at the global point. The popup menu deletes itself when it hides.
PopupMenu *popupInputMenu(QMenu *menu, const QPoint &globalPos);

// The input's parent as a TWidget, or null.
TWidget *inputParent(const QWidget *input);
// The pointer entered the input (the parent hears it as a leave to a child), or left it.
void inputEntered(QWidget *input, QEvent *e);
void inputLeft(QWidget *input, QEvent *e);

// The widget rectangle less the text margins, the side margins each reduced by 2 pixels and
// the top and bottom ones by 1: the editor adds those itself around its text.
QRect inputTextRect(const QRect &widget, const QMargins &textMargins);

// The placeholder elided at the right to the room, whole when it fits.
QString elidePlaceholder(const style::Font &font, const QString &full, int room);

// Whether keys follow macOS's conventions: there the toolkit reports Command as Control and
// Control as Meta, either counts as Ctrl, and Command-Backspace removes back to the line's
// start. Elsewhere Meta is the system key (Super on Linux), only Control counts, and
// Control-Backspace is the editor's own (a word back). It follows the system the program was
// built for; the platform code of the settings names the platform to the service and decides
// no key. The setter (for tests) returns the value it replaces.
bool macKeyConventions();
bool setMacKeyConventions(bool on);

// Shift and Ctrl held (for Ctrl-Shift-Return), Ctrl as macKeyConventions() says.
bool ctrlShiftHeld(const QKeyEvent *e);

// Makes the editor's text `text` as a correction of the edit in progress. Characters that are
// only added join the edit's undo step; a correction that removes characters sets the text
// anew, which starts the undo history afresh (the editor cannot record a removal in the
// edit's step, and an undo step of its own would lead back to the uncorrected text). The
// editor reports the change through textChanged (and textEdited); the input's correcting
// flag is set meanwhile, so that its edit handling ignores the report. The cursor is left
// where the change puts it.
void correctLineEditText(QLineEdit *edit, const QString &text, bool &correcting);

} // namespace Ui
