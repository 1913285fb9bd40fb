#pragma once

// The window's boxes as a recording fake: "box.inform <text>", "box.forceUpgrade",
// "box.upgrade <release notes>",
// "box.confirm <text> | <confirm text>", "box.password", "box.code". The test plays the user:
// closeInform() closes the latest information box, confirm() presses the latest confirm
// button, closePassword()/closeCode() close a credential box (which is then deleted). Without
// credential boxes (credentials = false) it makes none, as the program without them.

#include "app/WindowBoxes.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

namespace TestSupport {

class FakeWindowBoxes : public WindowBoxes {
public:
    explicit FakeWindowBoxes(CallLog *log) : _log(log) {}
    ~FakeWindowBoxes() override {
        delete _password.data();
        delete _code.data();
    }

    bool credentials = true;

    void showInform(const QString &text, std::function<void()> closed) override {
        _log->add(QStringLiteral("box.inform ") + text);
        _informClosed = std::move(closed);
    }
    void showForceUpgrade() override { _log->add(QStringLiteral("box.forceUpgrade")); }
    void showUpgrade(const QString &releaseNotes, std::function<void()> upgrade) override {
        _log->add(QStringLiteral("box.upgrade ") + releaseNotes);
        _upgrade = std::move(upgrade);
    }
    void showConfirm(const QString &text, const QString &confirmText,
                     std::function<void()> confirmed) override {
        _log->add(QStringLiteral("box.confirm %1 | %2").arg(text, confirmText));
        _confirmed = std::move(confirmed);
    }
    QWidget *showPasswordBox(std::function<void()> closed) override {
        return credentialBox(QStringLiteral("box.password"), &_password, &_passwordClosed,
                             std::move(closed));
    }
    QWidget *showCodeBox(std::function<void()> closed) override {
        return credentialBox(QStringLiteral("box.code"), &_code, &_codeClosed, std::move(closed));
    }

    void closeInform() { std::exchange(_informClosed, nullptr)(); }
    void confirm() { std::exchange(_confirmed, nullptr)(); }
    // Presses the latest new-version box's confirm button.
    void upgrade() { std::exchange(_upgrade, nullptr)(); }
    void closePassword() { closeBox(&_password, &_passwordClosed); }
    void closeCode() { closeBox(&_code, &_codeClosed); }
    bool informOpen() const { return bool(_informClosed); }

private:
    QWidget *credentialBox(const QString &call, QPointer<QWidget> *box, std::function<void()> *slot,
                           std::function<void()> closed) {
        if (!credentials) return nullptr;
        _log->add(call);
        delete box->data();
        *box = new QWidget();
        *slot = std::move(closed);
        return box->data();
    }
    static void closeBox(QPointer<QWidget> *box, std::function<void()> *slot) {
        std::exchange(*slot, nullptr)();
        delete box->data();
    }

    CallLog *_log;
    std::function<void()> _informClosed;
    std::function<void()> _confirmed;
    std::function<void()> _upgrade;
    QPointer<QWidget> _password;
    QPointer<QWidget> _code;
    std::function<void()> _passwordClosed;
    std::function<void()> _codeClosed;
};

using ScopedWindowBoxes = ScopedInstall<WindowBoxes, &setWindowBoxes>;

} // namespace TestSupport
