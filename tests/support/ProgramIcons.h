#pragma once

// The program's own icons (App::silentBlackIcon(), App::downArrowIcon() and the others of
// app/AppIcons.h) loaded for the life of one object, while the widgets keep the media services
// the test installed: a case that measures what an icon draws, or how large a button made of
// one is, loads them so, and the cases after it find the test's services as they were.
// Header-only; a test using it links `app`.

#include "app/AppResources.h"
#include "ui/widgets/mediaservices.h"

namespace TestSupport {

class ProgramIcons {
public:
    ProgramIcons() : _services(Ui::mediaServices()) {
        _media.initMedia();
        Ui::setMediaServices(_services);
    }
    ~ProgramIcons() {
        _media.deinitMedia(true);
        Ui::setMediaServices(_services);
    }
    ProgramIcons(const ProgramIcons &) = delete;
    ProgramIcons &operator=(const ProgramIcons &) = delete;

private:
    Ui::MediaServices *_services;
    App::BuiltInMedia _media;
};

} // namespace TestSupport
