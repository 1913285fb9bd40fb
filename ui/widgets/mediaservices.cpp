#include "ui/widgets/mediaservices.h"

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
