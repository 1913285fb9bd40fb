#pragma once

// The boxes the title bar asks of layers above the shell, as a recording fake: each request
// is a line ("nav.contacts 364", "nav.groups g1,g2 1", "nav.channels 364", "nav.bots 364",
// "nav.discovery", "nav.publicPeer 364", "nav.about", "nav.passcode") and gets a new TestLayerBox
// named after it
// ("contacts", ...). The test plays the passcode box: acceptPasscode() runs what the latest
// one runs for an accepted passcode (it closes first, as the real box does).

#include "app/title.h"
#include "support/TestLayerBox.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

#include <QPointer>

#include <functional>
#include <utility>

namespace TestSupport {

class FakeTitleNavigation : public TitleNavigation {
public:
    explicit FakeTitleNavigation(CallLog *log) : _log(log) {}

    LayeredWidget *contactsBox(int width) override {
        return box(QStringLiteral("contacts"), QString::number(width));
    }
    LayeredWidget *groupsBox(const QStringList &groups, int peerType) override {
        return box(QStringLiteral("groups"),
                   groups.join(QLatin1Char(',')) + QLatin1Char(' ') + QString::number(peerType));
    }
    LayeredWidget *channelsBox(int width) override {
        return box(QStringLiteral("channels"), QString::number(width));
    }
    LayeredWidget *botsBox(int width) override {
        return box(QStringLiteral("bots"), QString::number(width));
    }
    LayeredWidget *discoveryBox() override { return box(QStringLiteral("discovery")); }
    LayeredWidget *publicPeerBox(int width) override {
        return box(QStringLiteral("publicPeer"), QString::number(width));
    }
    LayeredWidget *aboutBox() override { return box(QStringLiteral("about")); }
    LayeredWidget *passcodeBox(std::function<void()> authed) override {
        _authed = std::move(authed);
        _passcode = box(QStringLiteral("passcode"));
        return _passcode;
    }

    // The latest passcode box accepted a passcode: it closes, then reports.
    void acceptPasscode() {
        if (_passcode) _passcode->closeBox();
        if (_authed) std::exchange(_authed, nullptr)();
    }
    int boxesMade() const { return _made; }

private:
    TestLayerBox *box(const QString &name, const QString &args = QString()) {
        _log->add(QStringLiteral("nav.") + name +
                  (args.isEmpty() ? QString() : QLatin1Char(' ') + args));
        ++_made;
        return new TestLayerBox(nullptr, name, QSize(200, 120), Qt::darkCyan);
    }

    CallLog *_log;
    std::function<void()> _authed;
    QPointer<TestLayerBox> _passcode;
    int _made = 0;
};

using ScopedTitleNavigation = ScopedInstall<TitleNavigation, &setTitleNavigation>;

} // namespace TestSupport
