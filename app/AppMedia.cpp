/*
 * Keeps one provider pointer for the whole program and forwards media loading, release and icon
 * requests to it, testing it for null on each call, so these functions also work before a provider
 * is registered.
 */
#include "app/AppMedia.h"

#include "media/audio/audio.h"

#include <utility>

namespace App {
namespace {

MediaResources *registeredResources = nullptr;

} // namespace

MediaResources::~MediaResources() = default;

MediaResources *mediaResources() { return registeredResources; }

MediaResources *setMediaResources(MediaResources *resources) {
    return std::exchange(registeredResources, resources);
}

void initMedia() {
    audioInit();
    if (registeredResources) registeredResources->initMedia();
}

// Runs initMedia() in reverse, so the provider lets go of its media while the audio layer is still
// up.
void deinitMedia(bool completely) {
    if (registeredResources) registeredResources->deinitMedia(completely);
    if (completely) audioFinish();
}

QPixmap networkUnavailable() {
    return registeredResources ? registeredResources->networkUnavailable() : QPixmap();
}

QPixmap titleBarIcon() {
    return registeredResources ? registeredResources->titleIcon() : QPixmap();
}

QPixmap titleBarUpgradeIcon() {
    return registeredResources ? registeredResources->upgradeIcon() : QPixmap();
}

QPixmap titleBarInformIcon() {
    return registeredResources ? registeredResources->informIcon() : QPixmap();
}

} // namespace App
