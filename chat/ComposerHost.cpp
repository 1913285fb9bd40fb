/*
 * Holds the current host in one plain pointer, null until setComposerHost() first stores one.
 */
#include "chat/ComposerHost.h"

namespace Chat {
namespace {
ComposerHost *registered = nullptr;
} // namespace

ComposerHost *composerHost() { return registered; }

ComposerHost *setComposerHost(ComposerHost *host) {
    ComposerHost *was = registered;
    registered = host;
    return was;
}

} // namespace Chat
