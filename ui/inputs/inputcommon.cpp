#include "ui/inputs/inputcommon.h"

#include "ui/inputs/inputdocument.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/twidget.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <utility>

namespace Ui {

PopupMenu *popupInputMenu(QMenu *menu, const QPoint &globalPos) {
    if (!menu) return nullptr;
    auto *popup = new PopupMenu(menu, st::defaultPopupMenu);
    popup->deleteOnHide(true);
    popup->popup(globalPos);
    return popup;
}

TWidget *inputParent(const QWidget *input) {
    return qobject_cast<TWidget *>(input->parentWidget());
}

void inputEntered(QWidget *input, QEvent *e) {
    if (TWidget *parent = inputParent(input)) parent->leaveToChildEvent(e);
}

void inputLeft(QWidget *input, QEvent *e) {
    if (TWidget *parent = inputParent(input)) parent->enterFromChildEvent(e);
}

QRect inputTextRect(const QRect &widget, const QMargins &textMargins) {
    return widget.marginsRemoved(textMargins + QMargins(-2, -1, -2, -1));
}

QString elidePlaceholder(const style::Font &font, const QString &full, int room) {
    return (font->width(full) > room) ? font->elided(full, room, Qt::ElideRight) : full;
}

namespace {

#ifdef Q_OS_MACOS
bool gMacKeys = true;
#else
bool gMacKeys = false;
#endif

} // namespace

bool macKeyConventions() { return gMacKeys; }

bool setMacKeyConventions(bool on) { return std::exchange(gMacKeys, on); }

bool ctrlShiftHeld(const QKeyEvent *e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    return (mods & Qt::ShiftModifier) && ctrlHeld(mods);
}

void correctLineEditText(QLineEdit *edit, const QString &text, bool &correcting) {
    const QString was = edit->text();
    if (was == text) return;
    int prefix = 0;
    const int common = qMin(was.size(), text.size());
    while (prefix < common && was[prefix] == text[prefix]) ++prefix;
    int suffix = 0;
    while (suffix < common - prefix &&
           was[was.size() - 1 - suffix] == text[text.size() - 1 - suffix]) {
        ++suffix;
    }
    const bool wasCorrecting = correcting;
    correcting = true;
    if (prefix + suffix == was.size()) {
        // Only characters to add: placed without a cursor move, they join the edit's undo
        // step, so one undo takes back the edit and its correction together.
        edit->setSelection(prefix, 0);
        edit->insert(text.mid(prefix, text.size() - prefix - suffix));
    } else {
        // A removal would start an undo step of its own, and undoing it alone would bring
        // back the uncorrected text (which the input would correct again at once, so undo
        // could never get past it). The text is set anew instead, which starts the history
        // afresh, as for a text the program sets.
        edit->setText(text);
    }
    correcting = wasCorrecting;
}

} // namespace Ui
