/*
 * Hosts one profile page in a scroll area and slides it in over pictures of the previous screen.
 * The constructor picks the page class from the peer's kind; _inner stays null when none fits, so
 * the methods that use it test it first. animShow starts the slide and hides the live widgets,
 * animStep_show advances it, and the callback given to _slide shows them again and starts the
 * page. Scrolling and resizing both tell the page how much content lies below the viewport.
 */
#include "main/profile/profilewidget.h"

#include "app/AppResources.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/ItemAnimations.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "main/profile/profilebotinner.h"
#include "main/profile/profilechannelinner.h"
#include "main/profile/profilegroupinner.h"
#include "main/profile/profileinnerbase.h"
#include "main/profile/profileuserinner.h"
#include "session/peer/Peer.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/scrollarea.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

ProfileWidget::ProfileWidget(MainWidget *parent, Xmpp::Peer *peer, bool fromSubscription)
    : MainProfile(parent),
      _content(parent),
      _scroll(new ScrollArea(this, st::setScroll, true)),
      _slide(
          this, [this] { return _content ? _content->topBar() : nullptr; },
          [this] {
              _sideShadow->setVisible(cWideMode());
              _topShadow->show();
              // The scroll area has to be shown before activate() runs, because activate() gives
              // the page the focus only while the scroll area is not hidden.
              _scroll->show();
              if (_inner) _inner->start();
              activate();
          }),
      _sideShadow(new PlainShadow(this, st::shadowColor)),
      _topShadow(new PlainShadow(this, st::shadowColor)) {
    if (hasPageFor(peer)) {
        if (peer->isGroup()) {
            auto *group = new ProfileGroupInner(this, _scroll, peer);
            // Its rows hover under a pointer that stays still while the wheel scrolls them.
            connect(_scroll, &ScrollArea::scrolled, group, &ProfileGroupInner::updateSelected);
            _inner = group;
        } else if (peer->isChannel()) {
            _inner = new ProfileChannelInner(this, _scroll, peer);
        } else if (peer->isBot()) {
            _inner = new ProfileBotInner(this, _scroll, peer);
        } else {
            // Takes what hasPageFor accepts and the tests above leave over: users and the
            // customer-service account.
            _inner = new ProfileUserInner(this, _scroll, peer, fromSubscription);
        }
        _inner->move(0, 0);
        _scroll->setWidget(_inner);
    }
    _scroll->move(0, 0);
    _scroll->show();
    _sideShadow->setVisible(cWideMode());
    connect(_scroll, &ScrollArea::scrolled, this, &ProfileWidget::onScroll);
    setAcceptDrops(true);
}

ProfileWidget::~ProfileWidget() {
    // The page may be inside one of its own slots (a button that went back): it goes later.
    if (_inner) {
        // Taking the page out and clearing its parent keeps it from being destroyed together with
        // this frame's child widgets; deleteLater then frees it from the event loop.
        _scroll->takeWidget();
        _inner->setParent(nullptr);
        _inner->hide();
        _inner->deleteLater();
    }
}

bool ProfileWidget::hasPageFor(const Xmpp::Peer *peer) {
    return peer && (peer->isUser() || peer->isCustomerServer() || peer->isGroup() ||
                    peer->isChannel() || peer->isBot());
}

Xmpp::Peer *ProfileWidget::peer() const { return _inner ? _inner->peer() : nullptr; }

int ProfileWidget::lastScrollTop() const { return _scroll->scrollTop(); }

void ProfileWidget::topBarClick() {
    if (_content) _content->showBackFromStack();
}

void ProfileWidget::updateWideMode() { _sideShadow->setVisible(cWideMode()); }

void ProfileWidget::activate() {
    if (!_scroll->isHidden() && _inner) {
        _inner->setFocus();
    } else {
        setFocus();
    }
}

void ProfileWidget::animShow(const QPixmap &previousContent, const QPixmap &previousTopBar,
                             bool back, int scrollTop) {
    stopGif();
    // A negative scrollTop leaves the page at its present position.
    if (scrollTop >= 0) _scroll->scrollToY(scrollTop, -1);

    // The pictures of this page are taken with the stored position applied.
    _slide.start(previousContent, previousTopBar, back);

    // Hidden only after start(), since the pictures are taken from the live widgets; from here on
    // paintEvent draws the slide alone.
    _scroll->hide();
    _topShadow->hide();

    show();
    if (MainTopBar *bar = _content ? _content->topBar() : nullptr) bar->update();
    if (_inner) _inner->setFocus();
}

bool ProfileWidget::animStep_show(double ms) { return _slide.step(ms); }

void ProfileWidget::paintTopBar(QPainter &p, double over, int) {
    if (_slide.animating()) {
        _slide.paintTopBar(p);
        return;
    }
    QString title;
    if (Xmpp::Peer *shown = peer()) {
        if (shown->isUser()) {
            title = lang(lng_profile_user_info);
        } else if (shown->isGroup()) {
            title = lang(lng_profile_group_info);
        } else if (shown->isChannel()) {
            title = lang(lng_profile_channel_info);
        } else if (shown->isBot()) {
            title = lang(lng_profile_bot_info);
        }
    }
    PageBarSlide::paintBackTitle(p, over, title);
}

void ProfileWidget::onScroll() {
    if (!_inner) return;
    const int top = _scroll->scrollTop(), max = _scroll->scrollTopMax();
    _inner->loadProfilePhotos(top);
    // max - top is the content still below the viewport: with max 500 and top 420 the page is told
    // 80. At the very bottom the difference is 0 and the call is left out.
    if (!_scroll->isHidden() && top < max) _inner->allowDecreaseHeight(max - top);
}

void ProfileWidget::resizeEvent(QResizeEvent *) {
    const int addToY = _content ? _content->contentScrollAddToY() : 0;
    // Read before the resize below, which can change the scroll range and with it the position.
    const int wanted = _scroll->scrollTop() + addToY;
    _scroll->resize(size());
    if (_inner) _inner->resize(width(), _inner->height());
    if (!_scroll->isHidden()) {
        if (addToY) _scroll->scrollToY(wanted, -1);
        const int top = _scroll->scrollTop(), max = _scroll->scrollTopMax();
        if (_inner && top < max) _inner->allowDecreaseHeight(max - top);
    }
    const int line = int(st::lineWidth);
    // In the wide layout the top line starts right of the side line so that the two do not
    // overlap. During a grab the side line is hidden and the top line spans the full width.
    const int indent = (cWideMode() && !_inGrab) ? line : 0;
    _topShadow->setGeometry(indent, 0, width() - indent, line);
    _sideShadow->setGeometry(0, 0, line, height());
}

// The empty handler leaves the press accepted, so it does not travel on to the parent widget.
void ProfileWidget::mousePressEvent(QMouseEvent *) {}

void ProfileWidget::paintEvent(QPaintEvent *e) {
    TWindow *window = App::wnd();
    if (window && window->contentOverlapped(this, e->region())) return;
    QPainter p(this);
    if (_slide.animating()) {
        _slide.paint(p, width(), height());
        return;
    }
    p.fillRect(e->rect(), st::white->brush);
}

// Drops are enabled in the constructor, so drags arrive here and are refused; a refused drag
// delivers no drop.
void ProfileWidget::dragEnterEvent(QDragEnterEvent *e) { e->ignore(); }

void ProfileWidget::dropEvent(QDropEvent *) {}

void ProfileWidget::grabStart() {
    _sideShadow->hide();
    // Has to be set before the layout below, which reads it to place the top line. The handler
    // does not use its event, so null is enough.
    _inGrab = true;
    resizeEvent(nullptr);
}

void ProfileWidget::grabFinish() {
    _sideShadow->setVisible(cWideMode());
    _inGrab = false;
    resizeEvent(nullptr);
}
