#pragma once

// The media resources as a recording fake: "media.init", "media.deinit completely" (or
// "media.deinit"), each with " (app)" while the application object still exists. Its
// icons are the pictures the test puts in.

#include "app/AppMedia.h"
#include "app/application.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class FakeMediaResources : public App::MediaResources {
public:
    explicit FakeMediaResources(CallLog *log) : _log(log) {}

    void initMedia() override { _log->add(QStringLiteral("media.init") + appMark()); }
    void deinitMedia(bool completely) override {
        _log->add((completely ? QStringLiteral("media.deinit completely")
                              : QStringLiteral("media.deinit")) +
                  appMark());
    }
    QPixmap networkUnavailable() const override { return icon; }
    QPixmap titleIcon() const override { return title; }
    QPixmap upgradeIcon() const override { return upgrade; }
    QPixmap informIcon() const override { return inform; }

    // What networkUnavailable() gives, and the title bar's icons.
    QPixmap icon, title, upgrade, inform;

private:
    static QString appMark() { return App::app() ? QStringLiteral(" (app)") : QString(); }

    CallLog *_log;
};

using ScopedMediaResources = ScopedInstall<App::MediaResources, &App::setMediaResources>;

} // namespace TestSupport
