#include "app/WindowViewer.h"

#include <utility>

namespace {

WindowViewer *registeredViewer = nullptr;

} // namespace

WindowViewer::~WindowViewer() = default;

WindowViewer *windowViewer() { return registeredViewer; }

WindowViewer *setWindowViewer(WindowViewer *viewer) {
    return std::exchange(registeredViewer, viewer);
}
