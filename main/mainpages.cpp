#include "main/mainpages.h"

#include "main/mainplaceholders.h"

#include <utility>

namespace {

MainPages *registeredPages = nullptr;

BrowserHelperOpeners &openers() {
    static BrowserHelperOpeners result;
    return result;
}

} // namespace

MainPages::~MainPages() = default;

MainPages *mainPages() {
    static MainPlaceholderPages placeholders;
    return registeredPages ? registeredPages : &placeholders;
}

MainPages *setMainPages(MainPages *pages) { return std::exchange(registeredPages, pages); }

const BrowserHelperOpeners &browserHelperOpeners() { return openers(); }

BrowserHelperOpeners setBrowserHelperOpeners(BrowserHelperOpeners replacement) {
    return std::exchange(openers(), std::move(replacement));
}

namespace {

MainFeatureBoxes *registeredFeatureBoxes = nullptr;

} // namespace

MainFeatureBoxes::~MainFeatureBoxes() = default;

MainFeatureBoxes *mainFeatureBoxes() { return registeredFeatureBoxes; }

MainFeatureBoxes *setMainFeatureBoxes(MainFeatureBoxes *boxes) {
    return std::exchange(registeredFeatureBoxes, boxes);
}
