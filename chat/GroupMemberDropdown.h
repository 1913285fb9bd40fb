#pragma once

// The panel of a group's members that slides down from the top of the chat area: the grid
// of tiles (GroupMemberInner) in a scroll area, a handle with an upward chevron that folds it
// away, and the quick member card that a click on a tile opens at the pointer. The card's
// action leaves the panel as chosen(PeerName).
//
// The chat screen installs the panel as an event filter on the message field, where Up and
// Down scroll the open panel by half a tile, and names its message list with
// watchMessageList(), where a press only closes the open panel.
//
// User-interface thread only.

#include "chat/GroupMemberInner.h"
#include "chat/PanelFade.h"
#include "chat/QuickMemberInfo.h"
#include "ui/animation/animation.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QPointer>

// The handle at the bottom centre of the panel.
class GroupMemberInnerToggle : public FlatButton {
public:
    explicit GroupMemberInnerToggle(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *e) override;
};

class GroupMemberDropdown : public TWidget, public Animated {
    Q_OBJECT

public:
    explicit GroupMemberDropdown(QWidget *parent);
    // The scroll area lets go of the list it shows instead of deleting it: the list goes here.
    ~GroupMemberDropdown() override;

    // Null does nothing.
    void setGroup(Xmpp::Group *group);
    void clearGroup();
    Xmpp::Group *group() const { return _group; }

    // The message list of the chat: presses on it close the open panel and go no further.
    void watchMessageList(QObject *list);

    // The layout pass; toTop scrolls the grid to its top.
    void recount(bool toTop);

    bool animStep(double ms) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

    // The parts, for tests.
    GroupMemberInner *inner() const { return _inner; }
    ScrollArea *scroll() const { return _scroll; }
    GroupMemberInnerToggle *toggle() const { return _toggle; }
    QuickMemberInfo *card() { return &_card; }
    bool hidingNow() const { return _fade.hiding(); }
    double opacity() const { return _fade.opacity(); }

signals:
    void chosen(PeerName name);

public slots:
    void hideStart();
    void hideFinish();
    void showStart();
    void onMemberChosen(GroupMemberInner::memberInfo *member);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    ScrollArea *_scroll;
    GroupMemberInner *_inner;
    GroupMemberInnerToggle *_toggle;
    QuickMemberInfo _card;
    Xmpp::Group *_group = nullptr;
    PanelFade _fade;
    QPointer<QObject> _messageList;
};
