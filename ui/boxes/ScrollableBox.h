#pragma once

// The layouts of boxes that show lists below the blue title: one scroll area
// (ScrollableBox), two stacked in the two halves of the box (DoubleScrollableBox), two at
// places that the derived box chooses (GroupGroupingItemListBox), and two of which one shows
// at a time under two tabs (TwoTagScrollableBox). The item-list forms take the common list
// height (st::boxMaxListHeight). Each turns the blue title on, so it has the white close
// button. An inner widget given to init becomes the scrolled widget of its area and goes with
// the box: an area gives its content back when it goes, so the layout frees what it was given
// (unless the derived box freed it first). Areas are never given a negative height: a box
// lower than its skips gets empty ones.
//
// A derived box calls one init from its constructor after making its inner widgets, then
// prepare(); its hideAll and showAll call these, so that the areas join the fade.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"

#include <QPointer>

class ScrollArea;

class ScrollableBox : public AbstractBox {
    Q_OBJECT

public:
    ScrollableBox(const style::flatScroll &scroll, int width);
    ~ScrollableBox() override;

    // Bottom skip, then top skip (in this order).
    void init(QWidget *inner, int bottomSkip = st::boxScrollSkip, int topSkip = st::boxTitleHeight);
    // Lays out at once.
    void setTopSkip(int topSkip);
    ScrollArea *scrollArea() const { return _scroll; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    ScrollArea *_scroll = nullptr;
    QPointer<QWidget> _inner;
    int _topSkip = 0;
    int _bottomSkip = 0;
};

// The thin line a box lays under the fixed part of its title area (a search field), above its
// list; the box places it, st::lineWidth high.
class ScrollableBoxShadow : public PlainShadow {
public:
    explicit ScrollableBoxShadow(QWidget *parent) : PlainShadow(parent, st::boxScrollShadowBg) {}
};

class ItemListBox : public ScrollableBox {
    Q_OBJECT

public:
    ItemListBox(const style::flatScroll &scroll, int width = st::boxWideWidth);
};

class DoubleScrollableBox : public AbstractBox {
    Q_OBJECT

public:
    DoubleScrollableBox(const style::flatScroll &scroll, int width);
    ~DoubleScrollableBox() override;

    // The second area starts at half the box plus `secondTopSkip`, or plus the top skip when
    // that is 0.
    void init(QWidget *first, QWidget *second, int bottomSkip = st::boxScrollSkip,
              int topSkip = st::boxTitleHeight, int secondTopSkip = 0);
    ScrollArea *firstArea() const { return _first; }
    ScrollArea *secondArea() const { return _second; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

    // For the layouts that place the areas themselves.
    ScrollArea *_first = nullptr;
    ScrollArea *_second = nullptr;

private:
    QPointer<QWidget> _firstInner;
    QPointer<QWidget> _secondInner;
    int _topSkip = 0;
    int _bottomSkip = 0;
    int _secondTopSkip = 0;
};

class DoubleItemListBox : public DoubleScrollableBox {
    Q_OBJECT

public:
    DoubleItemListBox(const style::flatScroll &scroll, int width = st::boxWideWidth);
};

// Two areas where the derived box puts them: the setters move nothing until the next resize.
class GroupGroupingItemListBox : public DoubleScrollableBox {
    Q_OBJECT

public:
    GroupGroupingItemListBox(const style::flatScroll &scroll, int width = st::boxWideWidth);

    void setItemAStartandHeight(int top, int height);
    void setItemBStartandHeight(int top, int height);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    int _aTop = 0;
    int _bTop = 0;
    int _aHeight = 0;
    int _bHeight = 0;
};

// Tab A's area shows after the fade and tab B's stays hidden: a box whose tab B is current
// shows it (and hides A) itself, in its showAll and when the tab changes.
class TwoTagScrollableBox : public AbstractBox {
    Q_OBJECT

public:
    TwoTagScrollableBox(const style::flatScroll &scroll, int width);
    ~TwoTagScrollableBox() override;

    // Both tabs take these skips.
    void init(QWidget *innerA, QWidget *innerB, int bottomSkip = st::boxScrollSkip,
              int topSkip = st::boxTitleHeight);
    // Bottom skip, then top skip; no layout until the next resize.
    void setASkip(int bottomSkip, int topSkip);
    void setBSkip(int bottomSkip, int topSkip);
    ScrollArea *areaA() const { return _a; }
    ScrollArea *areaB() const { return _b; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    ScrollArea *_a = nullptr;
    ScrollArea *_b = nullptr;
    QPointer<QWidget> _innerA;
    QPointer<QWidget> _innerB;
    int _aTopSkip = 0;
    int _aBottomSkip = 0;
    int _bTopSkip = 0;
    int _bBottomSkip = 0;
};
