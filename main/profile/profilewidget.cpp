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
      _a_show(animFunc(this, &ProfileWidget::animStep_show)),
      _sideShadow(new PlainShadow(this, st::shadowColor)),
      _topShadow(new PlainShadow(this, st::shadowColor)) {
    if (hasPageFor(peer)) {
        if (peer->isGroup()) {
            _inner = new ProfileGroupInner(this, _scroll, peer);
        } else if (peer->isChannel()) {
            _inner = new ProfileChannelInner(this, _scroll, peer);
        } else if (peer->isBot()) {
            _inner = new ProfileBotInner(this, _scroll, peer);
        } else {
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
    if (scrollTop >= 0) _scroll->scrollToY(scrollTop, -1);

    // The pictures of this page are taken with the stored position applied.
    const QPixmap self = myGrab(this);
    MainTopBar *bar = _content ? _content->topBar() : nullptr;
    QPixmap selfBar;
    if (bar) {
        bar->stopAnim();
        selfBar = myGrab(bar);
        bar->startAnim();
    }
    _slide.setup(back ? self : previousContent, back ? previousContent : self, width(), back);
    _cacheTopBarUnder = back ? selfBar : previousTopBar;
    _cacheTopBarOver = back ? previousTopBar : selfBar;

    _scroll->hide();
    _topShadow->hide();

    _a_show.start();
    show();
    if (bar) bar->update();
    if (_inner) _inner->setFocus();
}

bool ProfileWidget::animStep_show(double ms) {
    const double dt = anim::progress(ms, st::slideDuration);
    const bool running = dt < 1;
    MainTopBar *bar = _content ? _content->topBar() : nullptr;
    if (running) {
        _slide.update(dt);
    } else {
        _a_show.stop();
        _sideShadow->setVisible(cWideMode());
        _topShadow->show();
        _slide.finish();
        _cacheTopBarUnder = _cacheTopBarOver = QPixmap();
        if (bar) bar->stopAnim();
        _scroll->show();
        if (_inner) _inner->start();
        activate();
    }
    update();
    if (bar) bar->update();
    return running;
}

void ProfileWidget::paintTopBar(QPainter &p, double over, int) {
    if (_a_show.animating()) {
        p.drawPixmap(_slide.underOffset(), 0, _cacheTopBarUnder);
        p.drawPixmap(_slide.overOffset(), 0, _cacheTopBarOver);
        p.setOpacity(_slide.shadow());
        const int shadowWidth = st::slideShadow.pxWidth();
        p.drawPixmap(
            QRect(_slide.overOffset() - shadowWidth, 0, shadowWidth, int(st::topBarHeight)),
            App::sprite(), st::slideShadow);
        p.setOpacity(1);
        return;
    }
    p.setOpacity(st::topBarBackAlpha + (1 - st::topBarBackAlpha) * over);
    const QMargins &padding = st::topBarBackPadding;
    const int arrowLeft = padding.left();
    p.drawPixmap(QPoint(arrowLeft, (int(st::topBarHeight) - st::topBarBackImg.pxHeight()) / 2),
                 App::sprite(), st::topBarBackImg);
    p.setFont(st::topBarBackFont->qfont);
    p.setPen(st::topBarBackColor->pen);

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
    const int left = arrowLeft + st::topBarBackImg.pxWidth() + padding.right();
    const int baseline =
        (int(st::topBarHeight) - st::topBarBackFont->height) / 2 + st::topBarBackFont->ascent;
    p.drawText(left, baseline, title);
    p.setOpacity(1);
}

void ProfileWidget::onScroll() {
    if (!_inner) return;
    const int top = _scroll->scrollTop(), max = _scroll->scrollTopMax();
    _inner->loadProfilePhotos(top);
    if (!_scroll->isHidden() && top < max) _inner->allowDecreaseHeight(max - top);
}

void ProfileWidget::resizeEvent(QResizeEvent *) {
    const int addToY = _content ? _content->contentScrollAddToY() : 0;
    const int wanted = _scroll->scrollTop() + addToY;
    _scroll->resize(size());
    if (_inner) _inner->resize(width(), _inner->height());
    if (!_scroll->isHidden()) {
        if (addToY) _scroll->scrollToY(wanted, -1);
        const int top = _scroll->scrollTop(), max = _scroll->scrollTopMax();
        if (_inner && top < max) _inner->allowDecreaseHeight(max - top);
    }
    const int line = int(st::lineWidth);
    const int indent = (cWideMode() && !_inGrab) ? line : 0;
    _topShadow->setGeometry(indent, 0, width() - indent, line);
    _sideShadow->setGeometry(0, 0, line, height());
}

void ProfileWidget::mousePressEvent(QMouseEvent *) {}

void ProfileWidget::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        topBarClick();
        return;
    }
    MainProfile::keyPressEvent(e);
}

void ProfileWidget::paintEvent(QPaintEvent *e) {
    TWindow *window = App::wnd();
    if (window && window->contentOverlapped(this, e->region())) return;
    QPainter p(this);
    if (_a_show.animating()) {
        _slide.paint(p, width(), height());
        return;
    }
    p.fillRect(e->rect(), st::white->brush);
}

void ProfileWidget::dragEnterEvent(QDragEnterEvent *e) { e->ignore(); }

void ProfileWidget::dropEvent(QDropEvent *) {}

void ProfileWidget::grabStart() {
    _sideShadow->hide();
    _inGrab = true;
    resizeEvent(nullptr);
}

void ProfileWidget::grabFinish() {
    _sideShadow->setVisible(cWideMode());
    _inGrab = false;
    resizeEvent(nullptr);
}
