#include "files/CloudSessionServices.h"

#include <atomic>

namespace cloudFile {
namespace {

std::atomic<CloudSessionServices *> gServices{nullptr};

} // namespace

CloudSessionServices *cloudSessionServices() { return gServices.load(); }

CloudSessionServices *setCloudSessionServices(CloudSessionServices *services) {
    return gServices.exchange(services);
}

} // namespace cloudFile
