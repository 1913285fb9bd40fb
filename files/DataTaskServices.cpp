#include "files/DataTaskServices.h"

#include <atomic>

namespace {

std::atomic<DataTaskServices *> gServices{nullptr};

} // namespace

DataTaskServices *dataTaskServices() { return gServices.load(); }

DataTaskServices *setDataTaskServices(DataTaskServices *services) {
    return gServices.exchange(services);
}
