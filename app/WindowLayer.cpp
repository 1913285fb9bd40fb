#include "app/WindowLayer.h"

#include <utility>

namespace {

WindowLayer *registeredLayer = nullptr;

} // namespace

WindowLayer::~WindowLayer() = default;

WindowLayer *windowLayer() { return registeredLayer; }

WindowLayer *setWindowLayer(WindowLayer *layer) { return std::exchange(registeredLayer, layer); }
