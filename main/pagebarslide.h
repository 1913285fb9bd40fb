#pragma once

// The slide of a content page (a profile, the shared files) in place of what was shown
// before, with its top bar: the page's picture slides over the previous one as ContentSlide
// draws it, and the bar's picture over the previous bar's, with the same shadow. While it
// runs the page paints only the slide; once it has ended the pictures go, the bar's own
// animation stops and the page is told, and the page draws its bar itself: the back arrow
// and its title.
//
// User-interface thread only.

#include "main/contentslide.h"
#include "ui/animation/animation.h"

#include <QPixmap>
#include <QString>

#include <functional>

class MainTopBar;
class QPainter;
class TWidget;

class PageBarSlide {
public:
    // `bar` gives the top bar (null: none) when it is needed; `done` runs once the slide ended.
    PageBarSlide(TWidget *page, std::function<MainTopBar *()> bar, std::function<void()> done);

    // Takes the pictures of the page and of the bar (its own animation held while it is
    // taken) as they stand now, against the previous content's and bar's, and starts.
    void start(const QPixmap &previousContent, const QPixmap &previousTopBar, bool back);
    // One step at `ms` since the start; false once it has ended.
    bool step(double ms);
    // Stops where it is, without ending (the page shows at once instead).
    void stop() { _a.stop(); }
    bool animating() const { return _a.animating(); }

    void paint(QPainter &p, int width, int height) const { _slide.paint(p, width, height); }
    // The bar while the slide runs: the two pictures and the shadow.
    void paintTopBar(QPainter &p) const;
    // The bar of a page: the back arrow and the title, brighter as the mouse is over it.
    static void paintBackTitle(QPainter &p, double over, const QString &title);

    const ContentSlide &content() const { return _slide; }

private:
    TWidget *_page;
    std::function<MainTopBar *()> _bar;
    std::function<void()> _done;
    Animation _a;
    ContentSlide _slide;
    QPixmap _barUnder, _barOver;
};
