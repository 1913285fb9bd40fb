#include "main/mainpages.h"

#include "main/mainplaceholders.h"

#include <QKeyEvent>

#include <utility>

namespace {

MainPages *registeredPages = nullptr;

BrowserHelperOpeners &openers() {
    static BrowserHelperOpeners result;
    return result;
}

} // namespace

MainPages::~MainPages() = default;

void MainPage::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        topBarClick();
        return;
    }
    TWidget::keyPressEvent(e);
}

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
