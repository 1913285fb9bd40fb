/*
 * Lays one or two scroll areas across a box, with skips kept free above and below them. The
 * constructors create the areas with default skips; init stores the real ones, hands over the
 * inner widgets and does a first layout, and resizeEvent repeats that layout whenever the box
 * changes size. The destructors delete the inner widgets through a QPointer, where null means
 * there is nothing left to free.
 */
#include "ui/boxes/ScrollableBox.h"

#include "ui/widgets/scrollarea.h"

#include <algorithm>

namespace {

// An area across the whole box, never of negative height.
void placeArea(ScrollArea *area, int top, int height, int width) {
    // The skips can exceed the box: a height of 100 with skips of 60 and 50 would give -10, which
    // becomes 0.
    area->setGeometry(0, top, width, std::max(height, 0));
}

// What init was given and the derived box has not freed itself.
void freeInner(const QPointer<QWidget> &inner) { delete inner.data(); }

ScrollArea *takeInner(ScrollArea *area, QWidget *inner) {
    area->setWidget(inner);
    // The area itself takes no keyboard focus, by click or by Tab; the inner widget's own policy
    // is untouched.
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

} // namespace

ScrollableBox::ScrollableBox(const style::flatScroll &scroll, int width)
    : AbstractBox(width),
      _scroll(new ScrollArea(this, scroll, true)),
      _topSkip(st::boxTitleHeight),
      _bottomSkip(st::boxScrollSkip) {
    setBlueTitle(true);
}

// Runs after the derived box's destructor, which may have freed the widget already, and before Qt
// deletes the scroll area as a child.
ScrollableBox::~ScrollableBox() { freeInner(_inner); }

void ScrollableBox::init(QWidget *inner, int bottomSkip, int topSkip) {
    _bottomSkip = bottomSkip;
    _topSkip = topSkip;
    _inner = inner;
    takeInner(_scroll, inner);
    // The qualified name bypasses a derived override, which thus does not meet the null event or
    // run before its own members are ready. The null does go on to AbstractBox::resizeEvent.
    ScrollableBox::resizeEvent(nullptr);
}

void ScrollableBox::setTopSkip(int topSkip) {
    _topSkip = topSkip;
    ScrollableBox::resizeEvent(nullptr);
}

void ScrollableBox::resizeEvent(QResizeEvent *e) {
    placeArea(_scroll, _topSkip, height() - _topSkip - _bottomSkip, width());
    AbstractBox::resizeEvent(e);
}

void ScrollableBox::hideAll() {
    _scroll->hide();
    AbstractBox::hideAll();
}

void ScrollableBox::showAll() {
    _scroll->show();
    AbstractBox::showAll();
}

ItemListBox::ItemListBox(const style::flatScroll &scroll, int width)
    : ScrollableBox(scroll, width) {
    setMaxHeight(st::boxMaxListHeight);
}

DoubleScrollableBox::DoubleScrollableBox(const style::flatScroll &scroll, int width)
    : AbstractBox(width),
      _first(new ScrollArea(this, scroll, true)),
      _second(new ScrollArea(this, scroll, true)),
      _topSkip(st::boxTitleHeight),
      _bottomSkip(st::boxScrollSkip) {
    setBlueTitle(true);
}

DoubleScrollableBox::~DoubleScrollableBox() {
    freeInner(_firstInner);
    freeInner(_secondInner);
}

void DoubleScrollableBox::init(QWidget *first, QWidget *second, int bottomSkip, int topSkip,
                               int secondTopSkip) {
    _bottomSkip = bottomSkip;
    _topSkip = topSkip;
    _secondTopSkip = secondTopSkip;
    _firstInner = first;
    _secondInner = second;
    takeInner(_first, first);
    takeInner(_second, second);
    // Unlike in ScrollableBox, this call is virtual: a GroupGroupingItemListBox is laid out by its
    // item positions, not by halves.
    resizeEvent(nullptr);
}

// Each half of the box gets its own skips, and a second top skip of 0 means the same as the first.
// With height 500 and skips of 50 and 10, the areas start at 50 and 300, each 190 high; a second
// top skip of 30 moves the lower one to 280 with a height of 210.
void DoubleScrollableBox::resizeEvent(QResizeEvent *e) {
    const int half = height() / 2;
    const int t = _secondTopSkip ? _secondTopSkip : _topSkip;
    placeArea(_first, _topSkip, half - _topSkip - _bottomSkip, width());
    placeArea(_second, half + t, half - t - _bottomSkip, width());
    AbstractBox::resizeEvent(e);
}

void DoubleScrollableBox::hideAll() {
    _first->hide();
    _second->hide();
    AbstractBox::hideAll();
}

void DoubleScrollableBox::showAll() {
    _first->show();
    _second->show();
    AbstractBox::showAll();
}

DoubleItemListBox::DoubleItemListBox(const style::flatScroll &scroll, int width)
    : DoubleScrollableBox(scroll, width) {
    setMaxHeight(st::boxMaxListHeight);
}

GroupGroupingItemListBox::GroupGroupingItemListBox(const style::flatScroll &scroll, int width)
    : DoubleScrollableBox(scroll, width) {
    setMaxHeight(st::boxMaxListHeight);
}

// Stores the values without a layout; they take effect at the next resizeEvent, which init also
// triggers.
void GroupGroupingItemListBox::setItemAStartandHeight(int top, int height) {
    _aTop = top;
    _aHeight = height;
}

void GroupGroupingItemListBox::setItemBStartandHeight(int top, int height) {
    _bTop = top;
    _bHeight = height;
}

// Tops count from the box's upper edge, and the skips given to init play no part.
void GroupGroupingItemListBox::resizeEvent(QResizeEvent *e) {
    placeArea(_first, _aTop, _aHeight, width());
    placeArea(_second, _bTop, _bHeight, width());
    AbstractBox::resizeEvent(e);
}

TwoTagScrollableBox::TwoTagScrollableBox(const style::flatScroll &scroll, int width)
    : AbstractBox(width),
      _a(new ScrollArea(this, scroll, true)),
      _b(new ScrollArea(this, scroll, true)),
      _aTopSkip(st::boxTitleHeight),
      _aBottomSkip(st::boxScrollSkip),
      _bTopSkip(st::boxTitleHeight),
      _bBottomSkip(st::boxScrollSkip) {
    _b->hide();
    setBlueTitle(true);
}

TwoTagScrollableBox::~TwoTagScrollableBox() {
    freeInner(_innerA);
    freeInner(_innerB);
}

// Both areas get the same skips and therefore the same rectangle, one on top of the other.
void TwoTagScrollableBox::init(QWidget *innerA, QWidget *innerB, int bottomSkip, int topSkip) {
    _aBottomSkip = _bBottomSkip = bottomSkip;
    _aTopSkip = _bTopSkip = topSkip;
    _innerA = innerA;
    _innerB = innerB;
    takeInner(_a, innerA);
    takeInner(_b, innerB);
    resizeEvent(nullptr);
}

// To be called after init, which overwrites the skips of both areas. Nothing moves until the next
// resizeEvent; the same goes for setBSkip.
void TwoTagScrollableBox::setASkip(int bottomSkip, int topSkip) {
    _aBottomSkip = bottomSkip;
    _aTopSkip = topSkip;
}

void TwoTagScrollableBox::setBSkip(int bottomSkip, int topSkip) {
    _bBottomSkip = bottomSkip;
    _bTopSkip = topSkip;
}

void TwoTagScrollableBox::resizeEvent(QResizeEvent *e) {
    placeArea(_a, _aTopSkip, height() - _aTopSkip - _aBottomSkip, width());
    placeArea(_b, _bTopSkip, height() - _bTopSkip - _bBottomSkip, width());
    AbstractBox::resizeEvent(e);
}

void TwoTagScrollableBox::hideAll() {
    _a->hide();
    _b->hide();
    AbstractBox::hideAll();
}

// Leaves _b alone: the constructor and hideAll both hide it, so whoever wants it visible has to
// show it afterwards.
void TwoTagScrollableBox::showAll() {
    _a->show();
    AbstractBox::showAll();
}
