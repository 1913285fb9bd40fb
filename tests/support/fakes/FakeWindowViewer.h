#pragma once

// The photo viewer's maker as a fake: a plain top-level widget, "viewer.create" recorded.

#include "app/WindowViewer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

#include <QWidget>

namespace TestSupport {

class FakeWindowViewer : public WindowViewer {
public:
    explicit FakeWindowViewer(CallLog *log) : _log(log) {}

    QWidget *createMediaView() override {
        _log->add(QStringLiteral("viewer.create"));
        return new QWidget();
    }

private:
    CallLog *_log;
};

using ScopedWindowViewer = ScopedInstall<WindowViewer, &setWindowViewer>;

} // namespace TestSupport
