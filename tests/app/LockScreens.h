#pragma once

// The fake screens of the window with the real lock screen.

#include "app/passcodewidget.h"
#include "support/fakes/FakeWindowScreens.h"

namespace TestSupport {

class LockScreens : public FakeWindowScreens {
public:
    explicit LockScreens(CallLog *log) : FakeWindowScreens(log), _log(log) {}
    PasscodeScreen *createPasscode(QWidget *parent) override {
        _log->add(QStringLiteral("create passcode"));
        return new PasscodeWidget(parent);
    }

private:
    CallLog *_log;
};

} // namespace TestSupport
