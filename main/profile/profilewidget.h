#pragma once

// The profile page of a peer in the content area, in place of the chat: a scroll area that
// holds one inner page chosen by the peer's kind (main/profile/profileinnerbase.h), the slide
// in over a picture of what was shown before, the page's title in the top bar and two thin
// shadow lines (at the left edge in the wide layout, at the top always).
//
// While the slide runs the scroll area and the top line are hidden and the frame paints only
// the two pictures of the content and, in the top bar, the two pictures of the bar; they are
// dropped when it ends, and the inner page is shown, started and focused.
//
// User-interface thread only.

#include "main/mainpages.h"
#include "main/pagebarslide.h"

#include <QPixmap>

class MainWidget;
class PlainShadow;
class ProfileInnerBase;
class ScrollArea;

class ProfileWidget : public MainProfile {
    Q_OBJECT

public:
    // `fromSubscription`: opened from a received contact request (only the user page uses it).
    ProfileWidget(MainWidget *parent, Xmpp::Peer *peer, bool fromSubscription);
    ~ProfileWidget() override;

    // Whether a page of this frame shows the peer (a user, the customer-service account, a
    // group, a channel or a bot).
    static bool hasPageFor(const Xmpp::Peer *peer);

    Xmpp::Peer *peer() const override;
    int lastScrollTop() const override;
    void animShow(const QPixmap &previousContent, const QPixmap &previousTopBar, bool back,
                  int scrollTop) override;
    void clear() override {}
    void topBarClick() override;
    void updateWideMode() override;
    void paintTopBar(QPainter &p, double over, int decreaseWidth) override;

    void grabStart() override;
    void grabFinish() override;

    // One step of the slide at `ms` since it started; false once it has ended.
    bool animStep_show(double ms);
    bool sliding() const { return _slide.animating(); }

    MainWidget *content() const { return _content; }
    ScrollArea *scrollArea() const { return _scroll; }
    ProfileInnerBase *inner() const { return _inner; }
    PlainShadow *sideShadow() const { return _sideShadow; }
    PlainShadow *topShadow() const { return _topShadow; }
    const ContentSlide &slide() const { return _slide.content(); }

public slots:
    void activate() override;
    void onScroll();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    MainWidget *_content;
    ScrollArea *_scroll;
    ProfileInnerBase *_inner = nullptr;
    PageBarSlide _slide;
    PlainShadow *_sideShadow;
    PlainShadow *_topShadow;
    bool _inGrab = false;
};
