#include "media/viewer/MediaViewChats.h"

#include <utility>

namespace MediaViewer {
namespace {
MediaViewChats *registered = nullptr;
}

MediaViewChats::~MediaViewChats() = default;

MediaViewChats *mediaViewChats() { return registered; }

MediaViewChats *setMediaViewChats(MediaViewChats *chats) {
    return std::exchange(registered, chats);
}

} // namespace MediaViewer
