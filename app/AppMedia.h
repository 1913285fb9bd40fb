#pragma once

// The media that the interface paints and sounds with, loaded when the application starts
// and released when it ends: the audio layer (here), and the icons, fonts, sprites, emoji
// sheets and corner pictures with the registries of histories and media, which their own
// unit provides through MediaResources. Without a registered provider only the audio layer
// is loaded.
//
// User-interface thread only.

#include <QPixmap>

namespace App {

class MediaResources {
public:
    virtual ~MediaResources();

    // Loads what does not depend on the account; a second call renews only what must be.
    virtual void initMedia() = 0;
    // Clears the media and history registries; `completely` also frees the loaded media.
    virtual void deinitMedia(bool completely) = 0;
    // The icon of the connecting banner (App::networkUnavailable).
    virtual QPixmap networkUnavailable() const = 0;
    // The title bar's application icon, and the icons of its update and inform buttons.
    virtual QPixmap titleIcon() const = 0;
    virtual QPixmap upgradeIcon() const = 0;
    virtual QPixmap informIcon() const = 0;
};

// The registered provider, or null. Not owned; the setter returns the one it replaces.
MediaResources *mediaResources();
MediaResources *setMediaResources(MediaResources *resources);

// The audio layer, then the registered resources.
void initMedia();
// The registered resources, then (completely) the audio layer.
void deinitMedia(bool completely);

// The connecting banner's icon; a null picture without registered resources.
QPixmap networkUnavailable();
// The title bar's icons (App::titleIcon, App::upgradeIcon, App::informIcon of the media
// resources) as the registered provider lends them; null pictures without one.
QPixmap titleBarIcon();
QPixmap titleBarUpgradeIcon();
QPixmap titleBarInformIcon();

} // namespace App
