#pragma once

// The chat background (wallpaper) and the colours derived from its average colour so that
// what is drawn over it stays readable: the service-message colours with their rounded
// corners, the scroll-bar colours of the message list, the hover colour of the sign-in
// screens' points, and a copy of a sprite picture toned to the background's hue.
//
// The derived colours are written into the style table itself (st::msgServiceBg and its
// siblings), so every later use, App::msgServiceBg() and the media services' msgServiceBg()
// among them, sees the current ones.
//
// User-interface thread only.

#include "core/types.h"
#include "ui/images/images.h"

#include <QColor>
#include <QImage>
#include <QList>

#include <array>

namespace style {
class Color;
} // namespace style

namespace App {

// Background identifiers: the default picture, the built-in second picture, a picture from a
// file; other values are the server's wallpapers.
constexpr int32 kDefaultBackground = 21;
constexpr int32 kBuiltInBackground = 0;
constexpr int32 kFileBackground = -1;

// Makes the picture the chat background. A null picture takes a built-in one: the default
// (identifier 21; the second picture in security mode), else the second picture scaled to the
// screen under identifier 0. Stored locally unless skipStore (a built-in picture by its
// identifier only). The first call of a run restores the stored background instead.
void initBackground(int32 backgroundId = kDefaultBackground, const QImage &picture = QImage(),
                    bool skipStore = false);

// The colours derived from the background, as it last set them: service-message bubbles
// (plain and selected), the message list's scroll bar and track (plain and under the mouse),
// and the sign-in screens' point hover colour.
const style::Color &msgServiceBg();
const style::Color &msgServiceSelectBg();
const style::Color &historyScrollBarColor();
const style::Color &historyScrollBgColor();
const style::Color &historyScrollBarOverColor();
const style::Color &historyScrollBgOverColor();
const style::Color &introPointHoverColor();

// What the main content keeps of the background: its scaled copy, dropped on a change, and
// the scroll colours it applied, applied again. Registered by the main content while it
// exists; not owned. The setter returns the one it replaces.
class BackgroundWatcher {
public:
    virtual ~BackgroundWatcher();
    virtual void clearCachedBackground() = 0;
    virtual void updateScrollColors() = 0;
};
BackgroundWatcher *backgroundWatcher();
BackgroundWatcher *setBackgroundWatcher(BackgroundWatcher *watcher);

// A wallpaper the server offers, with its thumbnail and full picture.
struct WallPaper {
    int32 id = 0;
    ImagePtr thumb;
    ImagePtr full;
};
void cSetServerBackgrounds(const QList<WallPaper> &list);
const QList<WallPaper> &cServerBackgrounds();

// The colour analysis, by itself.

// Average red, green and blue of a 32-bit picture's pixels (alpha ignored); 0 for an empty
// picture.
struct BackgroundAverages {
    uint64 red = 0, green = 0, blue = 0;
};
BackgroundAverages backgroundAverages(const QImage &picture);

// The colours derived from the averages. The alphas come from the colours currently in the
// style table: the service colour's and the selected service colour's, and those of the four
// scroll colours (bar, bar under the mouse, track, track under the mouse).
struct BackgroundTones {
    QColor service, serviceSelect, point;
    QColor scrollBar, scrollBarOver, scrollBg, scrollBgOver;
};
BackgroundTones backgroundTones(const BackgroundAverages &averages, const QColor &service,
                                const QColor &serviceSelect, const std::array<QColor, 4> &scroll);

// A copy of the picture whose every pixel takes the background's hue and keeps its own
// brightness range (grey for a grey background); premultiplied 32-bit, alpha kept.
QImage tonedImage(const QImage &picture, const BackgroundAverages &averages);

} // namespace App
