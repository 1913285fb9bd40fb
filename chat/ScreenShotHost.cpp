/*
 * Keeps one process-wide host pointer, unowned; replacing it hands back the previous one for
 * restoring.
 */
#include "chat/ScreenShotHost.h"

namespace Chat {
namespace {
ScreenShotHost *registered = nullptr;
} // namespace

ScreenShotHost *screenShotHost() { return registered; }

ScreenShotHost *setScreenShotHost(ScreenShotHost *host) {
    ScreenShotHost *was = registered;
    registered = host;
    return was;
}

} // namespace Chat
