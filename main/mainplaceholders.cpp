#include "main/mainplaceholders.h"

#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/contentslide.h"
#include "main/dialogs/dialogswidget.h"
#include "main/mainhistoryscreen.h"
#include "main/mainwidget.h"
#include "main/overview/overviewwidget.h"
#include "main/profile/profilewidget.h"
#include "main/sidebarwidget.h"
#include "main/topbarwidget.h"
#include "session/peer/Peer.h"
#include "ui/style/style_auto.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

QString peerTitle(Xmpp::Peer *peer) {
    if (!peer) return QString();
    const QString shown = peer->displayName();
    return shown.isEmpty() ? peer->name() : shown;
}

void paintLine(QPainter &p, const QRect &rect, const QString &line) {
    p.setFont(st::introFont->qfont);
    p.setPen(st::introColor->pen);
    p.drawText(rect.adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap, line);
}

// A stand-in page's slide in over the picture of what it replaces; the page paints the frame
// while it runs.
class PageSlide {
public:
    explicit PageSlide(TWidget *page) : _page(page), _a(animFunc(this, &PageSlide::step)) {}

    void start(const QPixmap &previous, bool back) {
        _a.stop();
        if (previous.isNull()) {
            _page->show();
            return;
        }
        _page->show();
        const QPixmap self = myGrab(_page);
        _slide.setup(back ? self : previous, back ? previous : self, _page->width(), back);
        _a.start();
        _page->update();
    }
    void stop() {
        if (_a.animating()) step(st::slideDuration);
    }
    bool step(double ms) {
        const double dt = anim::progress(ms, st::slideDuration);
        const bool running = dt < 1;
        if (running) {
            _slide.update(dt);
        } else {
            _a.stop();
            _slide.finish();
        }
        _page->update();
        return running;
    }
    // True when it painted a frame of the slide.
    bool paint(QPainter &p) {
        if (!_a.animating()) return false;
        _slide.paint(p, _page->width(), _page->height());
        return true;
    }

private:
    TWidget *_page;
    Animation _a;
    ContentSlide _slide;
};

template <typename Base>
class PlaceholderPage : public Base {
public:
    PlaceholderPage(MainWidget *parent, Xmpp::Peer *peer, const QString &line)
        : Base(parent), _content(parent), _peer(peer), _line(line) {}

    Xmpp::Peer *peer() const override { return _peer; }
    int lastScrollTop() const override { return _scrollTop; }
    void animShow(const QPixmap &bgAnimCache, const QPixmap &, bool back,
                  int lastScrollTop) override {
        if (lastScrollTop >= 0) _scrollTop = lastScrollTop;
        _slide.start(bgAnimCache, back);
    }
    void clear() override {}
    void topBarClick() override { _content->showBackFromStack(); }
    // "< Back" and the peer's name as the page's title.
    void paintTopBar(QPainter &p, double, int decreaseWidth) override {
        p.setFont(st::introFont->qfont);
        p.setPen(st::topBarBackColor->pen);
        const int left = int(st::topBarMinPadding);
        const int width = qMax(0, _content->topBar()->width() - decreaseWidth - left);
        p.drawText(QRect(left, 0, width, int(st::topBarHeight)), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("< Back    ") + peerTitle(_peer));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        if (_slide.paint(p)) return;
        p.fillRect(this->rect(), st::wndBG->brush);
        paintLine(p, this->rect(), _line);
    }
    void keyPressEvent(QKeyEvent *e) override {
        if (e->key() == Qt::Key_Escape) {
            _content->showBackFromStack();
            return;
        }
        Base::keyPressEvent(e);
    }

    MainWidget *_content;
    Xmpp::Peer *_peer;
    QString _line;
    int _scrollTop = 0;
    PageSlide _slide{this};
};

// The profile of a peer that no profile page shows (see ProfileWidget::hasPageFor).
class PlaceholderProfile : public PlaceholderPage<MainProfile> {
public:
    PlaceholderProfile(MainWidget *parent, Xmpp::Peer *peer)
        : PlaceholderPage(parent, peer,
                          QStringLiteral("The profile of %1 cannot be shown in this version yet.")
                              .arg(peerTitle(peer))) {}
};

MainGroupWindow *missingWindow(const char *what) {
    LOG_I(QStringLiteral("Application Info: the group %1 window is not built yet")
              .arg(QLatin1String(what)));
    return nullptr;
}

} // namespace

void paintChatBackground(QPainter &p, MainWidget *content, const QRect &rect) {
    int x = 0, y = 0;
    const QPixmap cached = content ? content->cachedBackground(rect, x, y) : QPixmap();
    if (!cached.isNull()) {
        p.drawPixmap(rect.x() + x, rect.y() + y, cached);
        return;
    }
    const QPixmap *picture = cChatBackground();
    if (!picture || picture->isNull()) {
        p.fillRect(rect, st::wndBG->brush);
        return;
    }
    if (cTileBackground()) {
        const double ratio = cRetinaFactor();
        const int w = int(picture->width() / ratio), h = int(picture->height() / ratio);
        if (w <= 0 || h <= 0) return;
        for (int i = 0; i * w < rect.width(); ++i) {
            for (int j = 0; j * h < rect.height(); ++j) {
                p.drawPixmap(QRect(rect.x() + i * w, rect.y() + j * h, w, h), *picture);
            }
        }
    } else if (content) {
        QRect to, from;
        content->backgroundParams(rect, to, from);
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(to.translated(rect.topLeft()), *picture, from);
        p.restore();
    }
}

MainDialogs *MainPlaceholderPages::createDialogs(MainWidget *parent) {
    return new DialogsWidget(parent, parent->dialogsHostImpl());
}

MainHistory *MainPlaceholderPages::createHistory(MainWidget *parent) {
    return new MainHistoryScreen(parent);
}

MainTopBar *MainPlaceholderPages::createTopBar(MainWidget *parent) {
    return new TopBarWidget(parent);
}

MainSideBar *MainPlaceholderPages::createSideBar(MainWidget *parent) {
    return new SideBarWidget(parent);
}

MainProfile *MainPlaceholderPages::createProfile(MainWidget *parent, Xmpp::Peer *peer,
                                                 bool fromRequest) {
    if (ProfileWidget::hasPageFor(peer)) return new ProfileWidget(parent, peer, fromRequest);
    return new PlaceholderProfile(parent, peer);
}

MainOverview *MainPlaceholderPages::createOverview(MainWidget *parent, Xmpp::Peer *peer,
                                                   MediaOverviewType type, int64 category) {
    return new OverviewWidget(parent, peer, type, category);
}

MainGroupWindow *MainPlaceholderPages::createGroupVote(const QString &, uint64) {
    return missingWindow("poll");
}

MainGroupWindow *MainPlaceholderPages::createGroupReview(const QString &, uint64) {
    return missingWindow("review");
}
