#pragma once

// The settings page as the main window holds it: it covers the window's content area below the
// title bar, holds the page content (SettingsInner) in a scroll area, carries the close button
// (wide mode only) and plays the slide with which the page comes in over the previous content,
// or comes back when the lock screen goes. While the slide runs only its pictures are painted.
// The window makes one host when the page opens and deletes it when the page closes.
//
// User-interface thread only.

#include "app/WindowScreens.h"
#include "main/contentslide.h"
#include "ui/animation/animation.h"

#include <QPixmap>

class IconedButton;
class ScrollArea;
class SettingsInner;

class SettingsWidget : public SettingsScreen {
    Q_OBJECT

public:
    explicit SettingsWidget(QWidget *parent);
    ~SettingsWidget() override;

    // WindowScreen: the slide in over `bgAnimCache` (not back), or the slide away of
    // `bgAnimCache` that uncovers the page (back).
    void animShow(const QPixmap &bgAnimCache, bool back) override;
    void stopAnimation() override { animStop_show(); }
    void setInnerFocus() override;
    void updateWideMode() override;

    // One step `ms` after the slide's start; false once it has ended.
    bool animStep_show(double ms);
    // Stops the slide where it stands.
    void animStop_show();
    bool sliding() const { return _showAnimation.animating(); }
    const ContentSlide &slide() const { return _slide; }

    void showAll();
    void hideAll();
    void updateDisplayNotify() {}
    void updateOnlineDisplay();
    void needBackgroundUpdate(bool tile);

    SettingsInner *inner() const { return _inner; }
    IconedButton *closeButton() const { return _closeButton; }
    ScrollArea *scrollArea() const { return _scroll; }

public slots:
    void onParentResize(const QSize &newSize);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    Animation _showAnimation;
    ContentSlide _slide;
    ScrollArea *_scroll;
    SettingsInner *_inner;
    IconedButton *_closeButton;
};
