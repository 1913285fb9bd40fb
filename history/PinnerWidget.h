#pragma once

// The pinned-message bar of a group chat, across the top of its message list: an accent
// line, a title that says why the message is pinned for the user, a compact view of the
// message (history/PinnerWidgetInner.h), a toggle that collapses or expands the view and a
// close cross that dismisses the message for good (seen, off the group's pinned list,
// confirmed to the server) and asks the owner for the next one.
//
// The bar does not choose what it shows: its owner (the chat screen) hands it uids and
// forwards item updates. It asks through three signals: pinnerClose() when it has nothing to
// show (the owner deletes it, deferred; the bar never deletes itself), pinnerResize() after
// every layout that has a view, and updatePinner() after a dismissal. Signals emitted while
// it is being built reach nobody; a bar built for a uid without a view emits pinnerClose()
// again when it is first shown, since its geometry was set while hidden.
//
// User-interface thread only.

#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"

#include <QLabel>

class HistoryItem;
class PinnerWidgetInnerBase;

class PinnerToggleButton : public FlatButton {
    Q_OBJECT

public:
    explicit PinnerToggleButton(QWidget *parent);

    // -1: no chevron (the view does not collapse); 0: expanded, the chevron points up; 1:
    // collapsed, it points down. Stored only; the owner repaints.
    void setToggled(int state) { _toggled = state; }
    int toggled() const { return _toggled; }

    // The chevron's two lines at 100 %: (20, outer)-(25, middle) and (25, middle)-(30, outer).
    static constexpr int kLeft = 20, kMiddle = 25, kRight = 30;
    // Outer and middle heights of a state (0: 5 and 3, 1: 3 and 5).
    static int outerY(int state) { return state == 0 ? 5 : 3; }
    static int middleY(int state) { return state == 0 ? 3 : 5; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    int _toggled = -1;
};

class PinnerWidget : public TWidget {
    Q_OBJECT

public:
    PinnerWidget(QWidget *parent, const QString &uid);

    // Shows another pinned message in place of the current one (the same uid rebuilds the
    // view); emits pinnerClose() when the uid yields no view.
    void setPinMessageID(const QString &uid);
    // The uid of the shown message; empty without a view.
    QString pinMessageID() const;
    // The item of the shown message changed: the view follows it. Anything else is ignored.
    void updateMsg(const HistoryItem *item);
    // The item is about to be freed, or another takes its place: the view lets go of it.
    void itemRemoved(const HistoryItem *item);
    void itemReplaced(const HistoryItem *oldItem, HistoryItem *newItem);
    // A member's name may have changed: the title names the sender as he is named now.
    void namesChanged();

    // The parts, for the owner and tests.
    PinnerWidgetInnerBase *view() const { return _inner; }
    QLabel *titleLabel() { return &_title; }
    IconedButton *closeButton() { return &_close; }
    PinnerToggleButton *toggleButton() { return &_toggle; }
    PlainShadow *bottomLine() { return &_bottomLine; }
    PlainShadow *accentBar() { return &_accent; }

signals:
    void pinnerClose();
    void pinnerResize();
    void updatePinner();

public slots:
    void onCollapse();
    void onLastPinner();
    void onContentResize();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void layout();
    int contentWidth() const;
    // The top of the view: under the title and one vertical skip.
    int viewTop() const;

    PinnerWidgetInnerBase *_inner = nullptr;
    QLabel _title;
    IconedButton _close;
    PinnerToggleButton _toggle;
    PlainShadow _bottomLine;
    PlainShadow _accent;
};
