#pragma once

// The window's modal layer as a recording fake: "layer.hideLayer fast", "layer.raiseLayer",
// "layer.tips <title>"; whether a layer is up is the test's to set.

#include "app/WindowLayer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class FakeWindowLayer : public WindowLayer {
public:
    explicit FakeWindowLayer(CallLog *log) : _log(log) {}

    bool shown = false;

    bool layerShown() const override { return shown; }
    void hideLayer(bool fast) override {
        _log->add(fast ? QStringLiteral("layer.hideLayer fast")
                       : QStringLiteral("layer.hideLayer"));
        shown = false;
    }
    void raiseLayer() override { _log->add(QStringLiteral("layer.raiseLayer")); }
    void showTipsBox(const QString &title, const QString &text) override {
        _log->add(QStringLiteral("layer.tips %1").arg(title) +
                  (text.isEmpty() ? QString() : QLatin1Char(' ') + text));
        shown = true;
    }

private:
    CallLog *_log;
};

using ScopedWindowLayer = ScopedInstall<WindowLayer, &setWindowLayer>;

} // namespace TestSupport
