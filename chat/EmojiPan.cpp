/*
 * Frames the emoji grid with a shadow, a tab row and sticky section titles, and fades the whole in
 * and out. For a fade the children are shown, grabbed into _cache and hidden again, so that one
 * picture is painted with changing opacity; a non-null _cache therefore means that a fade is
 * running, and _hiding tells its direction. Pointer events of the watched button and of the panel
 * start, delay or reverse the fades. Tabs and scrolling drive each other: a chosen tab scrolls the
 * grid, a scroll checks the tab of the section reached, and _noTabUpdate breaks the loop.
 */
#include "chat/EmojiPan.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatcheckbox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QWindow>

namespace {

// The tabs' radio group. Group names are application-wide: no other radio button may use it.
const QString kTabGroup = QStringLiteral("emoji_group");

// The pointer left the panel: it hides after this long unless it comes back.
constexpr int kHideDelay = 300;

const QMargins &padding() { return st::dropdownDef.padding; }
int panWidth() { return int(st::emojiPanWidth); }

struct TabDef {
    const style::flatCheckbox &style;
    DBIEmojiTab value;
};

} // namespace

// Members are initialised in the order of their declaration, so _maxHeight is ready for _height
// and _tabsTop.
EmojiPan::EmojiPan(QWidget *parent)
    : TWidget(parent),
      _maxHeight(int(st::emojiPanMaxHeight)),
      _width(padding().left() + panWidth() + padding().right()),
      _height(padding().top() + _maxHeight + padding().bottom()),
      a_opacity(0.),
      _shadow(st::dropdownDef.shadow),
      _tabsTop(padding().top() + _maxHeight - tabHeight()),
      _scroll(this, st::emojiScroll, false) {
    // The order must match the enum: entry i has to hold the tab with the value i - 1, because
    // tab() and emojiTabAtIndex() convert between index and value by that offset alone.
    const TabDef defs[EmojiPanInner::kSections] = {
        {st::rbEmojiRecent, dbietRecent},     {st::rbEmojiPeople, dbietPeople},
        {st::rbEmojiNature, dbietNature},     {st::rbEmojiFood, dbietFood},
        {st::rbEmojiActivity, dbietActivity}, {st::rbEmojiTravel, dbietTravel},
        {st::rbEmojiObjects, dbietObjects},   {st::rbEmojiSymbols, dbietSymbols},
    };
    for (int i = 0; i < EmojiPanInner::kSections; ++i) {
        _tabs[i] = new FlatRadiobutton(this, kTabGroup, defs[i].value, QString(),
                                       defs[i].value == dbietRecent, defs[i].style);
    }

    resize(_width, _height);
    setFocusPolicy(Qt::NoFocus);
    _scroll.setFocusPolicy(Qt::NoFocus);
    _scroll.viewport()->setFocusPolicy(Qt::NoFocus);

    _scroll.setGeometry(padding().left(), padding().top(), panWidth(),
                        qMax(_maxHeight - tabHeight(), 0));
    // This comes before fillPanels(), which takes the grid's parent widget as the parent of the
    // titles and the picker.
    _scroll.setWidget(&_inner);
    _inner.moveToLeft(0, 0, _scroll.width());

    int left = padding().left() +
               int((panWidth() - EmojiPanInner::kSections * double(st::rbEmoji.width)) / 2.);
    for (FlatRadiobutton *tab : _tabs) prepareTab(left, _tabsTop, _width, tab);

    _inner.fillPanels(_panels);
    updatePanelsPositions(_panels, 0);

    _hideTimer.setSingleShot(true);
    connect(&_hideTimer, &QTimer::timeout, this, &EmojiPan::hideStart);
    connect(&_inner, &EmojiPanInner::scrollToY, &_scroll, [this](int y) { _scroll.scrollToY(y); });
    connect(&_inner, &EmojiPanInner::disableScroll, &_scroll, &ScrollArea::disableScroll);
    connect(&_inner, &EmojiPanInner::selected, this, &EmojiPan::emojiSelected);
    connect(&_inner, &EmojiPanInner::needRefreshPanels, this, &EmojiPan::onRefreshPanels);
    connect(&_scroll, &ScrollArea::scrolled, this, &EmojiPan::onScroll);

    // Switching to another application hides the panel only on macOS (platform code 1),
    // where the panel would otherwise stay over a window that no longer has the pointer.
    if (cPlatform() == 1 && App::wnd() && App::wnd()->windowHandle()) {
        connect(App::wnd()->windowHandle(), &QWindow::activeChanged, this,
                &EmojiPan::onWndActiveChanged);
    }

    setMouseTracking(true);
}

EmojiPan::~EmojiPan() { _hideTimer.stop(); }

int EmojiPan::tabHeight() const { return int(st::rbEmoji.height); }

QRect EmojiPan::contentRect() const { return rect().marginsRemoved(padding()); }

// Recent has the value -1 and so maps to index 0; a value outside the row gives null.
FlatRadiobutton *EmojiPan::tab(DBIEmojiTab tab) const {
    const int index = int(tab) + 1;
    return (index >= 0 && index < EmojiPanInner::kSections) ? _tabs[index] : nullptr;
}

void EmojiPan::prepareTab(int &left, int top, int width, FlatRadiobutton *tab) {
    tab->moveToLeft(left, top, width);
    left += tab->width();
    tab->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(tab, &FlatCheckbox::changed, this, &EmojiPan::onTabChange);
}

// The height is capped at the style's maximum, and the scroll area gets 0 when there is no room
// beyond the tab row. The grid ignores the height passed and recomputes its own from its sections.
void EmojiPan::setMaxHeight(int h) {
    h = qMin(h, int(st::emojiPanMaxHeight));
    if (h == _maxHeight) return;
    const bool shrinking = h < _maxHeight;
    _maxHeight = h;
    _height = padding().top() + _maxHeight + padding().bottom();
    resize(_width, _height);

    const int scrollHeight = qMax(_maxHeight - tabHeight(), 0);
    if (shrinking) {
        _scroll.resize(panWidth(), scrollHeight);
        _inner.setMaxHeight(_maxHeight);
    } else {
        _inner.setMaxHeight(_maxHeight);
        _scroll.resize(panWidth(), scrollHeight);
    }

    _tabsTop = padding().top() + _maxHeight - tabHeight();
    for (FlatRadiobutton *tab : _tabs) tab->move(tab->x(), _tabsTop);
    update();
}

bool EmojiPan::overlaps(const QRect &globalRect) const {
    if (isHidden() || !_cache.isNull()) return false;
    return contentRect().contains(QRect(mapFromGlobal(globalRect.topLeft()), globalRect.size()));
}

void EmojiPan::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (!_cache.isNull()) p.setOpacity(a_opacity.current());

    const QRect content = contentRect();
    _shadow.paint(p, content, int(st::dropdownDef.shadowShift));

    if (!_cache.isNull()) {
        p.fillRect(content, st::white->brush);
        p.drawPixmap(content.topLeft(), _cache);
        return;
    }
    // The column beside the grid where the scroll bar runs.
    const int bar = int(st::emojiScroll.width);
    p.fillRect(myrtlrect(content.x() + content.width() - bar, content.y(), bar, _scroll.height()),
               st::white->brush);
    // The tab row beyond the first and the last tab.
    const FlatRadiobutton *first = _tabs[0];
    const FlatRadiobutton *last = _tabs[EmojiPanInner::kSections - 1];
    const int leftEdge = rtl() ? last->x() : first->x();
    const int rightEdge = rtl() ? first->x() + first->width() : last->x() + last->width();
    p.fillRect(content.x(), _tabsTop, leftEdge - content.x(), tabHeight(),
               st::emojiPanCategories->brush);
    p.fillRect(rightEdge, _tabsTop, content.x() + content.width() - rightEdge, tabHeight(),
               st::emojiPanCategories->brush);
}

void EmojiPan::showStart() {
    // A fade-out that has not stepped yet still stands at full opacity: it turns back too.
    if (!isHidden() && !_hiding && a_opacity.current() == 1.) return;
    // Rebuilt only while the panel is hidden and before the grab, so that the picture shows the
    // new recent list.
    if (isHidden()) _inner.refreshRecent();
    // Turning a fade back reuses its picture: the children are hidden by then, so there is nothing
    // live to grab.
    if (_cache.isNull()) {
        showAll();
        _cache = myGrab(this, contentRect());
    }
    // Must follow the grab; visible children would paint themselves at full opacity over the
    // fading picture.
    hideAll();
    _hiding = false;
    show();
    a_opacity.start(1.);
    anim::start(this);
}

void EmojiPan::hideStart() {
    if (_cache.isNull()) {
        showAll();
        _cache = myGrab(this, contentRect());
    }
    hideAll();
    // Stays set after the panel is hidden, until the next showStart(); checks elsewhere in the
    // class therefore pair it with isHidden() or _cache.
    _hiding = true;
    a_opacity.start(0.);
    anim::start(this);
}

bool EmojiPan::animStep(double ms) {
    if (_cache.isNull()) return false;
    const double dt = anim::progress(ms, st::dropdownDef.duration);
    if (dt >= 1.) {
        a_opacity.finish();
        if (_hiding) {
            hideFinish();
        } else {
            _cache = QPixmap();
            showAll();
        }
        update();
        return false;
    }
    a_opacity.update(dt, anim::linear);
    update();
    return true;
}

// Hides at once, also in the middle of a fade, and puts the panel back to the top with the recent
// tab checked, where the next opening begins.
void EmojiPan::hideFinish() {
    anim::stop(this);
    hide();
    _inner.hideFinish();
    _cache = QPixmap();
    _scroll.scrollToY(0);
    if (!_tabs[0]->checked()) {
        // Without the flag, checking the tab would run onTabChange(), which scrolls and rebuilds
        // the recent list.
        _noTabUpdate = true;
        _tabs[0]->setChecked(true);
        _noTabUpdate = false;
    }
}

void EmojiPan::showAll() {
    for (FlatRadiobutton *tab : _tabs) tab->show();
    _scroll.show();
}

void EmojiPan::hideAll() {
    for (FlatRadiobutton *tab : _tabs) tab->hide();
    _scroll.hide();
    _inner.clearSelection(true);
}

bool EmojiPan::eventFilter(QObject *, QEvent *e) {
    switch (e->type()) {
    case QEvent::Enter: otherEnter(); break;
    case QEvent::Leave: otherLeave(); break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            // A press toggles: a hidden or vanishing panel is shown, one that is shown or still
            // fading in is hidden.
            if (isHidden() || (_hiding && !_cache.isNull())) {
                otherEnter();
            } else {
                otherLeave();
            }
        }
        break;
    default: break;
    }
    return false;
}

void EmojiPan::otherEnter() {
    _hideTimer.stop();
    showStart();
}

void EmojiPan::otherLeave() {
    if (!_cache.isNull()) {
        hideStart();
    } else {
        // A zero timeout fires only after the waiting window events, so an Enter on the panel that
        // comes first stops the timer and the panel stays.
        _hideTimer.start(0);
    }
}

void EmojiPan::enterEvent(QEvent *e) {
    _hideTimer.stop();
    if (_hiding && !_cache.isNull()) showStart();
    TWidget::enterEvent(e);
}

void EmojiPan::leaveEvent(QEvent *e) {
    panelLeave();
    TWidget::leaveEvent(e);
}

// A running fade is turned to fading out at once; only a fully shown panel grants the delay in
// which the pointer may come back.
void EmojiPan::panelLeave() {
    if (!_cache.isNull()) {
        hideStart();
    } else {
        _hideTimer.start(kHideDelay);
    }
}

void EmojiPan::onWndActiveChanged() {
    QWindow *window = App::wnd() ? App::wnd()->windowHandle() : nullptr;
    if (window && !window->isActive() && !isHidden()) panelLeave();
}

// Presses on the frame and the tab strip end here, never on the widgets below.
void EmojiPan::mousePressEvent(QMouseEvent *e) { e->accept(); }
void EmojiPan::mouseMoveEvent(QMouseEvent *e) { e->accept(); }
void EmojiPan::mouseReleaseEvent(QMouseEvent *e) { e->accept(); }

void EmojiPan::leaveToChildEvent(QEvent *) {}

void EmojiPan::onTabChange() {
    if (_noTabUpdate) return;
    DBIEmojiTab chosen = dbietRecent;
    for (int i = 1; i < EmojiPanInner::kSections; ++i) {
        if (_tabs[i]->checked()) {
            chosen = emojiTabAtIndex(i);
            break;
        }
    }
    _inner.showEmojiPack(chosen);
}

void EmojiPan::onScroll() {
    const int top = _scroll.scrollTop();
    updatePanelsPositions(_panels, top);
    FlatRadiobutton *current = tab(_inner.currentTab(top));
    if (current && !current->checked()) {
        // The user is scrolling: letting onTabChange() run would jump to the start of the section
        // just reached.
        _noTabUpdate = true;
        current->setChecked(true);
        _noTabUpdate = false;
    }
    _inner.setScrollTop(top);
}

void EmojiPan::onRefreshPanels() {
    _inner.refreshPanels(_panels);
    updatePanelsPositions(_panels, _scroll.scrollTop());
}

// Places each title over its section, and holds the title of a section that began above the view
// at the top until the next title pushes it out. With a header of 40, a next title wanted at 500
// and a scroll of 480, the next stands at 20 and the current one at min(500 - 480 - 40, 0) = -20,
// so they touch without overlapping.
void EmojiPan::updatePanelsPositions(const QVector<EmojiPanel *> &panels, int scrollTop) {
    const int header = int(st::emojiPanHeader);
    for (int i = 0, count = panels.size(); i < count; ++i) {
        int y = panels.at(i)->wantedY() - scrollTop;
        if (y < 0)
            y = (i + 1 < count) ? qMin(panels.at(i + 1)->wantedY() - scrollTop - header, 0) : 0;
        panels.at(i)->move(0, y);
        // False for a title in the top band, which then paints a background over the emoji
        // scrolling beneath and keeps room for the switch.
        panels.at(i)->setDeleteVisible(y >= header);
    }
}
