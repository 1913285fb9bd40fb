#include "ui/widgets/mediaservices.h"

#include <QRect>

namespace Ui {
namespace {

MediaServices *gServices = nullptr;

} // namespace

MediaServices::~MediaServices() = default;

const QImage *MediaServices::cornersMask() const { return nullptr; }

const QPixmap &MediaServices::emojiSingle(const EmojiData *, int) const {
    static const QPixmap empty;
    return empty;
}

void MediaServices::outBubble(QPainter &p, const QRect &rect, const style::Color &bg,
                              const style::Color &shadow) const {
    roundRect(p, rect.translated(0, 1), shadow);
    roundRect(p, rect, bg);
}

bool MediaServices::translucentWindows() const { return true; }

MediaServices *mediaServices() { return gServices; }

MediaServices *setMediaServices(MediaServices *services) {
    MediaServices *before = gServices;
    gServices = services;
    return before;
}

const QPixmap &spriteSheet() {
    static const QPixmap empty;
    return gServices ? gServices->sprite() : empty;
}

} // namespace Ui
