#include "app/UpdateServices.h"

#include <atomic>

namespace {
std::atomic<UpdateServices *> installed{nullptr};
} // namespace

void setUpdateServices(UpdateServices *services) { installed = services; }

UpdateServices *updateServices() { return installed; }
