#include "app/LinkTargets.h"

#include "app/OpenWith.h"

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

void openReceivedFile(const QString &path, bool openWith) {
    if (registeredOpener) {
        registeredOpener->openFile(path, openWith);
    } else {
        psOpenFile(path, openWith);
    }
}

bool showReceivedOpenWithMenu(int x, int y, const QString &path) {
    return registeredOpener ? registeredOpener->showOpenWithMenu(x, y, path)
                            : psShowOpenWithMenu(x, y, path);
}

void showReceivedInFolder(const QString &path) {
    if (registeredOpener) {
        registeredOpener->showInFolder(path);
    } else {
        psShowInFolder(path);
    }
}

} // namespace App
