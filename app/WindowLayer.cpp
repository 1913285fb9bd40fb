#include "app/WindowLayer.h"

#include "app/ShellBoxes.h"

#include <utility>

namespace {

WindowLayer *registeredLayer = nullptr;

} // namespace

WindowLayer::~WindowLayer() = default;

WindowLayer *windowLayer() { return registeredLayer ? registeredLayer : shellBoxes(); }

WindowLayer *setWindowLayer(WindowLayer *layer) { return std::exchange(registeredLayer, layer); }
