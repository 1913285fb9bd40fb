#pragma once

// A box of the framework for its tests: one child button that joins the fade, counters of
// the box's own hooks, and a count of the boxes alive.

#include "ui/boxes/AbstractBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

namespace TestSupport {

class SampleBox : public AbstractBox {
public:
    // maxHeight < 0: setMaxHeight is never called; prepared: prepare() ends the constructor.
    explicit SampleBox(int maxHeight, bool prepared = true) : AbstractBox(st::boxWidth) {
        ++alive();
        child = new BoxButton(this, QStringLiteral("Child"), st::defaultBoxButton);
        child->move(20, 20);
        if (maxHeight >= 0) setMaxHeight(maxHeight);
        if (prepared) prepare();
    }
    ~SampleBox() override { --alive(); }

    static int &alive() {
        static int count = 0;
        return count;
    }

    using AbstractBox::prepare;
    using AbstractBox::setDefaultButton;

    BoxButton *child = nullptr;
    int closePressedCount = 0;
    int showDoneCount = 0;

protected:
    void closePressed() override { ++closePressedCount; }
    void hideAll() override {
        child->hide();
        AbstractBox::hideAll();
    }
    void showAll() override {
        child->show();
        AbstractBox::showAll();
    }
    void showDone() override {
        ++showDoneCount;
        AbstractBox::showDone();
    }
};

} // namespace TestSupport
