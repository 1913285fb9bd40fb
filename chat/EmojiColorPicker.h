#pragma once

// The skin-tone picker of the emoji panel: a small floating strip with the six forms of an
// emoji that has skin tones, the plain emoji, a separator, then its five variants. The grid
// (EmojiPanInner) owns it, places it above or below the pressed emoji and shows it for that
// emoji; a choice is reported with emojiSelected() and the strip fades out. It fades in and
// out from a picture of itself, and the form under the pointer lights up with a fading
// highlight.
//
// While the grid holds the mouse (the press went down in the grid), the grid passes its moves
// and the release on; only their global position is read, and the cursor's for a null event.
//
// User-interface thread only.

#include "chat/EmojiHoverFades.h"
#include "ui/animation/animation.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/twidget.h"

class EmojiColorPicker : public TWidget, public Animated {
    Q_OBJECT

public:
    static constexpr int kFormCount = 6;

    EmojiColorPicker();

    // Fills the forms for the base emoji of a code and fades in; nothing for a code without
    // skin tones or a regional-indicator letter.
    void showEmoji(uint32 code);
    // Forgets the pointer: the highlight fades out, or at once when fast.
    void clearSelection(bool fast = false);

    bool animStep(double ms) override;

    // Also called by the grid with its own events (or null).
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

    // What the strip holds and shows now, for the grid and for tests.
    EmojiPtr form(int i) const { return (i >= 0 && i < kFormCount) ? _variants[i] : nullptr; }
    int hoveredForm() const { return _selected; }
    double hoverValue(int i) const { return (i >= 0 && i < kFormCount) ? _hovers[i] : 0.; }
    bool fading() const { return !_cache.isNull(); }
    bool hiding() const { return _hiding; }
    double opacity() const { return a_opacity.current(); }
    // The cell of form i in the picker's coordinates.
    QRect formRect(int i) const;

signals:
    void emojiSelected(EmojiPtr emoji);
    void hidden();

public slots:
    void showStart();
    void hideStart(bool fast = false);
    void updateSelected();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;

private:
    QRect innerRect() const;
    void drawVariant(Painter &p, int i);

    bool _ignoreShow = false;
    EmojiPtr _variants[kFormCount] = {};
    EmojiHoverFades _fades;
    double _hovers[kFormCount] = {};
    int _selected = -1;
    int _pressedSel = -1;
    QPoint _lastMousePos;
    bool _hiding = false;
    QPixmap _cache;
    anim::fvalue a_opacity;
    BoxShadow _shadow;
};
