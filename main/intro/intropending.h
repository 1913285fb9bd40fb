#pragma once

// The step for a kind of sign-in step that no maker builds (the container's own maker builds
// every step it asks for; a test's maker may build fewer): it says so, and goes back with Escape
// or the back button. It signs nobody in.
//
// User-interface thread only.

#include "main/intro/introstage.h"
#include "main/intro/introwidget.h"

class IntroPendingStep : public IntroStage {
public:
    IntroPendingStep(IntroWidget *intro, IntroWidget::Step kind);

    IntroWidget::Step kind() const { return _kind; }

    void activate() override;
    void deactivate() override { hide(); }
    void onNext() override {}
    void onBack() override;
    bool hasBack() const override { return true; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    IntroWidget::Step _kind;
};
