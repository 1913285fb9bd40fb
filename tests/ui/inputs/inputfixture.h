#pragma once

// What the input tests share: styles whose colours tell every state apart, a shown and active
// window whose parent hears the pointer crossings, both input classes behind one probe, and
// the popup menus the inputs open.

#include "core/settings.h"
#include "support/PixelChecks.h"
#include "support/WidgetTestEnv.h"
#include "ui/inputs/flatinput.h"
#include "ui/inputs/maskedinputfield.h"
#include "ui/inputs/passwordfield.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/twidget.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace InputTests {

enum class Kind { Flat, Masked };

const QColor kBg(255, 255, 255), kActiveBg(240, 240, 255);
const QColor kBorder(200, 200, 200), kActiveBorder(0, 0, 255), kErrorBorder(255, 0, 0);
const QColor kPlaceholder(150, 150, 150), kActivePlaceholder(90, 90, 90);
constexpr int kShift = 40;
constexpr int kDuration = 120;

inline style::flatInput flatStyle() {
    style::flatInput st = st::inpIntroName;
    st.bgColor = style::Color(kBg);
    st.bgActiveColor = style::Color(kActiveBg);
    st.borderColor = style::Color(kBorder);
    st.borderActiveColor = style::Color(kActiveBorder);
    st.borderErrorColor = style::Color(kErrorBorder);
    st.borderWidth = 2;
    st.placeholderColor = style::Color(kPlaceholder);
    st.placeholderActiveColor = style::Color(kActivePlaceholder);
    st.textColor = style::Color(0, 0, 0);
    st.placeholderShift = kShift;
    st.placeholderPos = QPoint(3, 0);
    st.textMargins = QMargins(8, 5, 6, 4);
    st.duration = kDuration;
    st.width = 200;
    st.height = 32;
    st.placeholderOpacityTransition = st.placeholderShiftTransition = st.colorTransition =
        anim::linear;
    return st;
}

inline style::InputField maskedStyle() {
    style::InputField st = st::defaultInputField;
    st.borderColor = style::Color(kBorder);
    st.borderActiveColor = style::Color(kActiveBorder);
    st.borderErrorColor = style::Color(kErrorBorder);
    st.placeholderColor = style::Color(kPlaceholder);
    st.placeholderActiveColor = style::Color(kActivePlaceholder);
    st.placeholderShift = kShift;
    st.duration = kDuration;
    st.width = 200;
    return st;
}

// The window the inputs live in: a TWidget that counts the pointer crossings its children
// report, and the keys that reach it.
class Host : public TWidget {
public:
    Host() {
        setGeometry(100, 100, 400, 200);
        other = new QLineEdit(this);
        other->setGeometry(0, 150, 100, 30);
    }
    // Shows the window, makes it active and gives the focus away from the inputs.
    bool showActive() {
        show();
        QApplication::setActiveWindow(this);
        if (!QTest::qWaitForWindowActive(this)) return false;
        other->setFocus();
        return other->hasFocus();
    }

    void leaveToChildEvent(QEvent *) override { ++leftToChild; }
    void enterFromChildEvent(QEvent *) override { ++enteredFromChild; }

    QLineEdit *other = nullptr;
    int leftToChild = 0, enteredFromChild = 0;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

// Records the context-menu events an input receives (their global points) before it opens
// its menu.
struct MenuLog {
    virtual ~MenuLog() = default;
    QList<QPoint> menus;
};

template <typename Base>
class Recording : public Base, public MenuLog {
public:
    using Base::Base;

protected:
    void contextMenuEvent(QContextMenuEvent *e) override {
        menus << e->globalPos();
        Base::contextMenuEvent(e);
    }
};

// Either input class behind one set of questions.
struct Probe {
    FlatInput *flat = nullptr;
    MaskedInputField *masked = nullptr;

    QLineEdit *edit() const { return flat ? static_cast<QLineEdit *>(flat) : masked; }
    bool visible() const {
        return flat ? flat->placeholderVisible() : masked->placeholderVisible();
    }
    double opacity() const {
        return flat ? flat->placeholderOpacity() : masked->placeholderOpacity();
    }
    int shift() const { return flat ? flat->placeholderShift() : masked->placeholderShift(); }
    QString elided() const {
        return flat ? flat->elidedPlaceholder() : masked->elidedPlaceholder();
    }
    QString lastText() const { return flat ? flat->getLastText() : masked->getLastText(); }
    void setPlaceholderFast(bool fast) {
        flat ? flat->setPlaceholderFast(fast) : masked->setPlaceholderFast(fast);
    }
    void customUpDown(bool custom) {
        flat ? flat->customUpDown(custom) : masked->customUpDown(custom);
    }
    void moveToLeft(int x, int y) { flat ? flat->moveToLeft(x, y) : masked->moveToLeft(x, y); }
    QRect textRect() const { return flat ? flat->getTextRect() : masked->getTextRect(); }
    const Ui::InputTouch &touch() const { return flat ? flat->touch() : masked->touch(); }
    void onTouchTimer() { flat ? flat->onTouchTimer() : masked->onTouchTimer(); }
    // The room the placeholder is elided to.
    int placeholderRoom(const style::flatInput &fst, const style::InputField &mst) const {
        const int w = edit()->width();
        if (flat) {
            return w - fst.textMargins.left() - fst.textMargins.right() - fst.placeholderPos.x() -
                   1;
        }
        return w - mst.textMargins.left() - mst.textMargins.right() -
               mst.placeholderMargins.left() - mst.placeholderMargins.right() - 1;
    }
};

// Every popup menu that is open now.
inline QList<PopupMenu *> openMenus() {
    QList<PopupMenu *> result;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<PopupMenu *>(w); menu && menu->isVisible()) result << menu;
    }
    return result;
}

// Deletes every popup menu, open or fading, so that none outlives a test.
inline void closeMenus() {
    QList<QPointer<PopupMenu>> menus;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<PopupMenu *>(w)) menus << menu;
    }
    for (const QPointer<PopupMenu> &menu : menus) delete menu.data();
}

// The action of the menu whose text, without its mnemonic and shortcut, is the name ("Copy",
// "Cut", ...: the line edit's own texts, untranslated in the tests).
inline QAction *menuAction(PopupMenu *menu, const QString &name) {
    for (QAction *action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == name) {
            return action;
        }
    }
    return nullptr;
}

struct RtlGuard {
    explicit RtlGuard(bool on) : _before(cRtl()) { cSetRtl(on); }
    ~RtlGuard() { cSetRtl(_before); }
    bool _before;
};

} // namespace InputTests

Q_DECLARE_METATYPE(InputTests::Kind)
