#include "app/MediaDownloadReceiver.h"

namespace App {
namespace {

MediaDownloadReceiver *registeredReceiver = nullptr;

} // namespace

MediaDownloadReceiver::~MediaDownloadReceiver() = default;

MediaDownloadReceiver *mediaDownloadReceiver() { return registeredReceiver; }

MediaDownloadReceiver *setMediaDownloadReceiver(MediaDownloadReceiver *receiver) {
    MediaDownloadReceiver *before = registeredReceiver;
    registeredReceiver = receiver;
    return before;
}

} // namespace App
