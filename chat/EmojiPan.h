#pragma once

// The floating emoji panel of the composer: a scrolled grid of emoji in eight sections (the
// recent emoji, then seven categories), a row of eight category tabs under it and a sticky
// title over the section in view. It fades in as soon as the pointer enters the composer's
// emoji button (the panel is that button's event filter, see
// InputToolBar::installEmojiEventFilter) and fades away shortly after the pointer has left
// both the button and the panel. A pick is reported with emojiSelected(), which the owner
// connects to the composer's signal of the same name.
//
// The owner (the chat screen) places the panel above the composer, gives it the height
// available there (setMaxHeight), calls hideStart() after a message was sent and asks
// overlaps() before it treats a point as lying on the chat. The panel never takes the focus.
//
// User-interface thread only.

#include "chat/EmojiPanInner.h"
#include "ui/animation/animation.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/scrollarea.h"
#include "ui/widgets/twidget.h"

#include <QTimer>
#include <QVector>

class FlatRadiobutton;

class EmojiPan : public TWidget, public Animated {
    Q_OBJECT

public:
    explicit EmojiPan(QWidget *parent);
    ~EmojiPan() override;

    void setMaxHeight(int h);
    // True only while the panel is shown, not fading, and its content holds the rectangle.
    bool overlaps(const QRect &globalRect) const;

    bool animStep(double ms) override;
    // Reacts to the emoji button's pointer and presses; never consumes an event.
    bool eventFilter(QObject *obj, QEvent *e) override;

    // Parts and state, for tests.
    EmojiPanInner *inner() { return &_inner; }
    ScrollArea *scrollArea() { return &_scroll; }
    const QVector<EmojiPanel *> &panels() const { return _panels; }
    FlatRadiobutton *tab(DBIEmojiTab tab) const;
    int maxHeight() const { return _maxHeight; }
    bool fading() const { return !_cache.isNull(); }
    bool hiding() const { return _hiding; }
    double opacity() const { return a_opacity.current(); }
    const QTimer &hideTimer() const { return _hideTimer; }

signals:
    void emojiSelected(EmojiPtr emoji);

public slots:
    void showStart();
    void hideStart();
    void hideFinish();
    void onWndActiveChanged();
    void onTabChange();
    void onScroll();
    void onRefreshPanels();

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveToChildEvent(QEvent *e) override;

private:
    void prepareTab(int &left, int top, int width, FlatRadiobutton *tab);
    void updatePanelsPositions(const QVector<EmojiPanel *> &panels, int scrollTop);
    void showAll();
    void hideAll();
    void otherEnter();
    void otherLeave();
    void panelLeave();
    QRect contentRect() const;
    int tabHeight() const;

    int _maxHeight;
    bool _noTabUpdate = false;
    int _width, _height;
    bool _hiding = false;
    QPixmap _cache;
    anim::fvalue a_opacity;
    QTimer _hideTimer;
    BoxShadow _shadow;
    // Recent, then the seven categories.
    FlatRadiobutton *_tabs[EmojiPanInner::kSections];
    int _tabsTop;
    ScrollArea _scroll;
    EmojiPanInner _inner;
    QVector<EmojiPanel *> _panels;
};
