#pragma once

// What the widgets borrow from the media registry, which loads the sprite sheet and the
// icons at start and provides them here. Until it does, nothing is registered: widgets then
// draw no sheet cells and no icons (their text and fills still paint).

#include <QImage>
#include <QPixmap>

class QPainter;
class QRect;
struct EmojiData;

namespace style {
class Color;
} // namespace style

namespace Ui {

class MediaServices {
public:
    virtual ~MediaServices();

    // The sprite sheet; sprite cells index it in sheet pixels.
    virtual const QPixmap &sprite() const = 0;
    // The four check box pictures.
    virtual const QPixmap &checkedIcon() const = 0;
    virtual const QPixmap &checkedGrayIcon() const = 0;
    virtual const QPixmap &uncheckedIcon() const = 0;
    virtual const QPixmap &uncheckedGrayIcon() const = 0;
    // The marks of a selected and an unselected vote-type option (twice the logical size on a
    // high-density display).
    virtual const QPixmap &voteTypeSelectIcon() const = 0;
    virtual const QPixmap &voteTypeUnselectIcon() const = 0;
    // Fills the rectangle in the colour with its corners rounded at the message radius.
    virtual void roundRect(QPainter &p, const QRect &rect, const style::Color &bg) const = 0;
    // The colour of service-message bubbles.
    virtual const style::Color &msgServiceBg() const = 0;
    // The four corner masks (top-left, top-right, bottom-left, bottom-right): premultiplied
    // 32-bit images of one size whose alpha is the coverage of a rounded corner. Null while
    // the media set-up has made none; pictures then keep their square corners.
    virtual const QImage *cornersMask() const;
    // One emoji drawn for text of that font height (in logical pixels): the emoji cell
    // centred in a picture as tall as the text, padded left and right. Made once per emoji
    // and height, then cached. An empty pixmap for a null emoji and from providers that draw
    // no emoji.
    virtual const QPixmap &emojiSingle(const EmojiData *emoji, int fontHeight) const;
    // Fills the rectangle as an outgoing message bubble: rounded at the message radius in
    // `bg`, over its shadow line in `shadow` one pixel below. The registry gives the bubble
    // its own corners; this form is what the plain rounded fill can draw.
    virtual void outBubble(QPainter &p, const QRect &rect, const style::Color &bg,
                           const style::Color &shadow) const;
    // Whether the screen shows the see-through parts of top-level windows (a compositing
    // window manager runs). Where it does not, popups draw a plain edge instead of a shadow,
    // which would show as a solid black frame. Providers that cannot tell say true.
    virtual bool translucentWindows() const;
};

// The registered services, or null. Not owned; the provider outlives its registration. The
// setter returns the services it replaces.
MediaServices *mediaServices();
MediaServices *setMediaServices(MediaServices *services);

// The sprite sheet, or an empty pixmap while no services are registered.
const QPixmap &spriteSheet();

} // namespace Ui
