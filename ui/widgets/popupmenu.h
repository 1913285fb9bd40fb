#pragma once

// The context menu: a frameless popup window listing actions in a column with a shadow
// around it. Items show the action's text and a shortcut text (after a tab) or, for an action
// with a sub-menu, an arrow. The selection follows the mouse or the arrow keys, sub-menus
// open beside their item, a press triggers the action, and the menu fades out when it
// closes; a top menu then deletes itself.

#include "ui/animation/animation.h"
#include "ui/style/style_records.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/twidget.h"

#include <QMenu>
#include <QPointer>

class PopupMenu : public TWidget {
    Q_OBJECT

public:
    enum PressSource {
        PressSourceMouse = 0,
        PressSourceKeyboard = 1,
    };

    // The style is kept by reference and must outlive the menu.
    explicit PopupMenu(const style::PopupMenu &st);
    // Takes the QMenu over (deleting it with the menu, never its actions) and lists its
    // actions.
    PopupMenu(QMenu *menu, const style::PopupMenu &st);
    ~PopupMenu() override;

    QAction *addAction(QAction *action);
    QAction *addAction(const QString &text, const QObject *receiver, const char *member);
    const QVector<QAction *> &actions() const { return _actions; }
    void deleteOnHide(bool del) { _deleteOnHide = del; }

    void popup(const QPoint &globalPos);
    void hideMenu(bool fast = false);
    // The window the menu belongs to and, in global coordinates, the control that opens it.
    // While the menu still has the keyboard as it goes, it hands it back to that window before
    // its own window is gone: left to the system, the keys of a window that no window manager
    // looks after (the photo viewer) go to the manager's choice, the main window below, where
    // Escape closes a chat. A press on the control leaves the menu open, since a click there
    // asks for this very menu (one opened as the pointer came onto the control would close
    // under that click and show nothing).
    void setOpener(QWidget *window, const QRect &globalArea = QRect());

    int selected() const { return _selected; }
    PopupMenu *childMenu(int index) const { return _submenus.value(index); }
    const QString &itemText(int index) const { return _texts[index]; }
    const QString &shortcutText(int index) const { return _shortcutTexts[index]; }
    QMargins shadowMargins() const { return _padding; }
    bool fading() const { return _a_hide.animating(); }

    bool animStep_hide(double ms);

public slots:
    void actionChanged();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void init();
    int processAction(QAction *action, int index, int width);
    int itemHeight(int index) const;
    int itemY(int index) const;
    QRect itemRect(int index) const;
    QRect bodyRect() const;
    void updateSelected();
    void setSelected(int selected);
    void updateSelectedItem();
    void itemPressed(PressSource source);
    void popupChildMenu(PressSource source);
    void showMenu(const QPoint &p, PopupMenu *parent, PressSource source);
    void childHiding(PopupMenu *child);
    void hideFinish();
    void clearActions();
    void clearSelectionByMouse();

    const style::PopupMenu &_st;
    QMenu *_menu = nullptr;
    QVector<QAction *> _actions;
    QVector<PopupMenu *> _submenus;
    PopupMenu *_parent = nullptr;
    QStringList _texts, _shortcutTexts;
    int _itemHeight, _separatorHeight;
    QRect _inner;
    QMargins _padding;
    QPoint _mouse;
    QPointer<QWidget> _opener;
    QRect _openerArea;
    bool _mouseSelection = false;
    BoxShadow _shadow;
    // No compositing window manager: no see-through shadow margin, a one-pixel edge instead.
    bool _opaque = false;
    int _selected = -1;
    int _childMenuIndex = -1;
    QPixmap _cache;
    anim::fvalue a_opacity;
    Animation _a_hide;
    bool _deleteOnHide = true;
    bool _triggering = false;
    bool _deletePending = false;
};
