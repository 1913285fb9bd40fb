/*
 * Holds the registered window in one atomic pointer; a notice loads it once, so the pointer
 * checked is the one called.
 */
#include "files/LoaderWindow.h"

#include <atomic>

namespace cloudFile {
namespace {

std::atomic<LoaderWindow *> gWindow{nullptr};

} // namespace

LoaderWindow *loaderWindow() { return gWindow.load(); }

LoaderWindow *setLoaderWindow(LoaderWindow *window) { return gWindow.exchange(window); }

void notifyImageLoaded() {
    if (LoaderWindow *window = gWindow.load()) window->imageLoaded();
}

} // namespace cloudFile
