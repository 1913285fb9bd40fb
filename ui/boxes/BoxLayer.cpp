#include "ui/boxes/BoxLayer.h"

#include "core/logs.h"
#include "ui/boxes/LayeredWidget.h"

#include <utility>

namespace Ui {
namespace {

BoxLayer *registeredLayer = nullptr;

void dropBox(LayeredWidget *box) {
    LOG_W(QStringLiteral("Box Error: no window layer to show a box on"));
    delete box;
}

} // namespace

BoxLayer::~BoxLayer() = default;

BoxLayer *boxLayer() { return registeredLayer; }

BoxLayer *setBoxLayer(BoxLayer *layer) { return std::exchange(registeredLayer, layer); }

void showLayer(LayeredWidget *box, bool forceFast, bool hold, bool noShadow) {
    if (!box) return;
    if (registeredLayer) {
        registeredLayer->showLayer(box, forceFast, hold, noShadow);
    } else {
        dropBox(box);
    }
}

void replaceLayer(LayeredWidget *box, bool forceFast, bool hold, bool noShadow) {
    if (!box) return;
    if (registeredLayer) {
        registeredLayer->replaceLayer(box, forceFast, hold, noShadow);
    } else {
        dropBox(box);
    }
}

void hideLayer(bool fast) {
    if (registeredLayer) registeredLayer->hideLayer(fast);
}

} // namespace Ui
