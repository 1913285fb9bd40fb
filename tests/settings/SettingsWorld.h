#pragma once

// The settings page on a shown main window: the session manager of the session fixture (the
// own account u100), recording fakes of the window's other screens, the page's own provider
// over them, an update and network double (BoxUpdates), a recording nickname box maker and
// the own user in the peer registry. Header-only; a test using it links `settings`.

#include "app/MediaRegistries.h"
#include "app/window.h"
#include "boxes/BoxUpdates.h"
#include "core/settings.h"
#include "session/login/XmppManager.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "settings/SettingsInner.h"
#include "settings/SettingsScreens.h"
#include "settings/SettingsSeams.h"
#include "settings/SettingsWidget.h"
#include "support/SessionFixture.h"
#include "support/ShownWindow.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakePeerEnvironment.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/style/style_auto.h"

#include <QCoreApplication>

#include <memory>

namespace TestSupport {

// The application's update road and the network probe, as the page sees them.
class PageUpdates : public BoxUpdates {
public:
    int updatingState() const override { return state; }
    qint64 updatingReady() const override { return ready; }
    qint64 updatingSize() const override { return size; }
    void startUpdateCheck(bool, bool) override {}
    void unpackLocalPackage(const QString &) override {}
    void changeTestMode() override {}
    void quit() override {}
    bool internetAvailable() const override { return internet; }
    bool connected() const override { return true; }
    QString providerName() const override { return QString(); }
    QString guideAddress() const override { return QString(); }
    void openAddress(const QString &, std::function<void(bool)>) override {}

    // Changes the probe's answer and tells it, as the probe does after a look-up.
    void setInternet(bool available) {
        internet = available;
        emit internetStateChange(available);
    }

    int state = 0;
    qint64 ready = 0, size = 0;
    bool internet = true;
};

struct SettingsWorld {
    SettingsWorld() {
        Xmpp::User self{QLatin1String(kSessionSelf)};
        self.setNickname(QStringLiteral("Ann"));
        Xmpp::peerData()->addUser(&self, false);
        previousMaker = setSelfNicknameBoxMaker(
            [this](const QString &name, const QString &nickname) -> LayeredWidget * {
                log.add(QStringLiteral("nicknameBox %1 %2").arg(name, nickname));
                return nullptr;
            });
    }
    ~SettingsWorld() {
        shown.reset();
        setSelfNicknameBoxMaker(previousMaker);
        Xmpp::peerData()->clear();
        // The own photo's record, made for the photo link.
        (void)App::clearMediaRegistries();
    }

    Xmpp::User *self() const { return Xmpp::peerData()->user(QLatin1String(kSessionSelf)); }

    // The window with the recording screens, shown at 1000 × 700 (wide mode).
    TWindow *window() {
        if (!shown) {
            shown = std::make_unique<ShownWindow>();
            shown->window->resize(1000, 700);
            QCoreApplication::processEvents();
        }
        return shown->window.get();
    }
    // Opens the page and lets its slide end.
    SettingsWidget *open(WidgetTestEnv &env) {
        window()->showSettings();
        env.step(int(st::slideDuration) + 1);
        return host();
    }
    SettingsWidget *host() { return dynamic_cast<SettingsWidget *>(window()->settingsWidget()); }
    SettingsInner *page() { return host() ? host()->inner() : nullptr; }

    InitOpenSSL openssl;
    SessionFixture session;
    FakePeerEnvironment peers;
    ScopedPeerEnvironment usePeers{&peers};
    CallLog log;
    FakeWindowScreens screens{&log};
    SettingsScreens settingsScreens{&screens};
    ScopedInstall<WindowScreens, &setWindowScreens> useScreens{&settingsScreens};
    PageUpdates updates;
    ScopedInstall<BoxUpdates, &setBoxUpdates> useUpdates{&updates};
    SelfNicknameBoxMaker previousMaker;
    std::unique_ptr<ShownWindow> shown;
};

} // namespace TestSupport
