#include "app/LinkTargets.h"

#include <utility>

namespace App {
namespace {

MainContentTargets *registeredContent = nullptr;
LinkItems *registeredItems = nullptr;
FileOpener *registeredOpener = nullptr;

} // namespace

MainContentTargets::~MainContentTargets() = default;
LinkItems::~LinkItems() = default;
FileOpener::~FileOpener() = default;

MainContentTargets *mainContentTargets() { return registeredContent; }
MainContentTargets *setMainContentTargets(MainContentTargets *targets) {
    return std::exchange(registeredContent, targets);
}

LinkItems *linkItems() { return registeredItems; }
LinkItems *setLinkItems(LinkItems *items) { return std::exchange(registeredItems, items); }

FileOpener *fileOpener() { return registeredOpener; }
FileOpener *setFileOpener(FileOpener *opener) { return std::exchange(registeredOpener, opener); }

} // namespace App
