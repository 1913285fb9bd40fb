/*
 * Holds the one registered loader factory, which it does not own, and defines the destructors of
 * the two loader interfaces.
 */
#include "ui/images/cloudimageloader.h"

namespace {

CloudImageLoaders *gLoaders = nullptr;

} // namespace

CloudImageLoad::~CloudImageLoad() = default;

CloudImageLoaders::~CloudImageLoaders() = default;

CloudImageLoaders *cloudImageLoaders() { return gLoaders; }

CloudImageLoaders *setCloudImageLoaders(CloudImageLoaders *loaders) {
    CloudImageLoaders *before = gLoaders;
    gLoaders = loaders;
    return before;
}
