#pragma once

// Rounded rectangles of the chat interface (bubbles, service pills, badges, keyboard buttons)
// painted from pre-rendered corner pictures: a body of plain fills plus four small corner
// pixmaps, so that a paint never antialiases. The 28 corner kinds are rendered when the media
// are loaded (prepareAllCorners); kinds 2 and 3 again when the chat background changes their
// colour. Colours without a kind get their corners from a cache per colour. The four white
// corners of kind 0 are the masks that round the corners of pictures.
//
// User-interface thread only.

#include <QImage>
#include <QPixmap>

class Painter;
class QPainter;
class QRect;

namespace style {
class Color;
} // namespace style

namespace App {

enum RoundCorners {
    WhiteMaskCorners = 0, // no pixmaps: its pictures become the corner masks
    BlackBgCorners,
    ServiceBgCorners,       // follows the chat background
    ServiceSelectBgCorners, // follows the chat background
    SelectOverlayCorners,
    DateImgBgCorners,
    DateImgSelectBgCorners,
    ForwardBgCorners,
    MedviewSaveMsgCorners,
    EmojiPanHoverCorners,
    EmojiCellHoverCorners,
    BotKbBgCorners,
    BotKbOverBgCorners,
    BotKbDownBgCorners,
    PhotoSelectOverlayCorners,
    MvDocRedCorners,
    MvDocYellowCorners,
    MvDocGreenCorners,
    MvDocBlueCorners,
    InShadowOnlyCorners,
    InSelectShadowOnlyCorners,
    MsgInBgCorners, // the kinds from here on have a shadow under their bottom corners
    MsgInSelectBgCorners,
    MsgInSecurityCorners,
    MsgOutBgCorners,
    MsgOutSelectBgCorners,
    MsgOutSecurityCorners,
    MediaSaveButtonCorners,

    RoundCornersCount
};

// Corner order of every set of four: top-left, top-right, bottom-left, bottom-right.
enum CornerPosition { CornerTopLeft, CornerTopRight, CornerBottomLeft, CornerBottomRight };

// Renders the four corner pictures of a kind with the radius (logical pixels) in the fill
// colour, over the shadow colour shifted down by the message shadow height when one is given.
// Each picture is r x r device pixels (r = radius times the integer display factor); with a
// shadow the two bottom ones are r x (r + s). Kind 0 stores nothing; every other kind replaces
// its row of the corner table. The pictures are also handed back through images (four) when
// given.
void prepareCorners(RoundCorners kind, int radius, const style::Color &fill,
                    const style::Color *shadow = nullptr, QImage *images = nullptr);
// The corner masks, then every kind in the colours of the style table.
void prepareAllCorners();
// Renders kinds 2 and 3 again in the current service colours.
void prepareServiceCorners();
// Frees the corner table, the masks and the per-colour cache.
void releaseCorners();

// The four corner masks (premultiplied, only their alpha matters), null images until
// prepareAllCorners.
const QImage *cornersMask();
// One pixmap of the corner table; a null pixmap for row 0 and before the corners exist.
const QPixmap &cornerPixmap(RoundCorners kind, CornerPosition corner);
// Colours held by the per-colour cache.
int cornersCacheSize();

// Fills the rectangle in the colour with the corners of the kind, and the kind's shadow strip
// under it when a shadow colour is given. Nothing is painted below two corner widths wide or
// two corner heights high. Before the corners exist (and for kind 0) the body is a plain
// rectangle.
void roundRect(QPainter *p, int x, int y, int w, int h, const style::Color &fill, RoundCorners kind,
               const style::Color *shadow = nullptr);
void roundRect(QPainter *p, const QRect &rect, const style::Color &fill, RoundCorners kind,
               const style::Color *shadow = nullptr);
void roundRect(Painter &p, int x, int y, int w, int h, const style::Color &fill, RoundCorners kind,
               const style::Color *shadow = nullptr);
void roundRect(Painter &p, const QRect &rect, const style::Color &fill, RoundCorners kind,
               const style::Color *shadow = nullptr);
// The same with corners in the fill colour, rendered once per colour.
void roundRect(QPainter *p, int x, int y, int w, int h, const style::Color &fill);
void roundRect(Painter &p, int x, int y, int w, int h, const style::Color &fill);
void roundRect(Painter &p, const QRect &rect, const style::Color &fill);

// Only the shadow under a rounded rectangle: the strip under its body and its bottom corners'
// lower rows, in the shadow colour, with the bottom corner pictures of the kind.
void roundShadow(QPainter *p, int x, int y, int w, int h, const style::Color &shadow,
                 RoundCorners kind);
void roundShadow(QPainter *p, const QRect &rect, const style::Color &shadow, RoundCorners kind);
void roundShadow(Painter &p, int x, int y, int w, int h, const style::Color &shadow,
                 RoundCorners kind);

} // namespace App
