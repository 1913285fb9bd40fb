#include "app/WindowBoxes.h"

#include "app/PlaceholderBoxes.h"

#include <utility>

namespace {

WindowBoxes *registeredBoxes = nullptr;

} // namespace

WindowBoxes::~WindowBoxes() = default;

WindowBoxes *windowBoxes() {
    static PlaceholderBoxes placeholders;
    return registeredBoxes ? registeredBoxes : &placeholders;
}

WindowBoxes *setWindowBoxes(WindowBoxes *boxes) { return std::exchange(registeredBoxes, boxes); }
