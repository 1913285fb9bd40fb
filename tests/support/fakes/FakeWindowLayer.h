#pragma once

// The boxes the shell asks for as a recording fake: "layer.tips <title> <text>".

#include "app/WindowLayer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class FakeWindowLayer : public WindowLayer {
public:
    explicit FakeWindowLayer(CallLog *log) : _log(log) {}

    void showTipsBox(const QString &title, const QString &text) override {
        _log->add(QStringLiteral("layer.tips %1").arg(title) +
                  (text.isEmpty() ? QString() : QLatin1Char(' ') + text));
    }

private:
    CallLog *_log;
};

using ScopedWindowLayer = ScopedInstall<WindowLayer, &setWindowLayer>;

} // namespace TestSupport
