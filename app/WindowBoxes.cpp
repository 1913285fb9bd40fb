#include "app/WindowBoxes.h"

#include "app/ShellBoxes.h"

#include <utility>

namespace {

WindowBoxes *registeredBoxes = nullptr;

} // namespace

WindowBoxes::~WindowBoxes() = default;

WindowBoxes *windowBoxes() { return registeredBoxes ? registeredBoxes : shellBoxes(); }

WindowBoxes *setWindowBoxes(WindowBoxes *boxes) { return std::exchange(registeredBoxes, boxes); }
