// The title bar's menu row and inform button, and its answers to the session's events: the
// name strip, the workspace button's text and the layouts that server discovery asks for.
// A feature switched off (channels on a token platform, bots on the partner platform, the
// top articles and the workspace by the server's switches) is tested before the common
// steps, so that a click on it does not even bring a hidden window back.

#include "app/PlaceholderScreens.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/title.h"
#include "app/window.h"
#include "lang/lang.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <utility>

namespace {

TitleNavigation *registeredNavigation = nullptr;

// The peer type of groups, for the box of the user's groups.
constexpr int kGroupPeerType = 1;

} // namespace

TitleNavigation::~TitleNavigation() = default;

TitleNavigation *titleNavigation() {
    if (registeredNavigation) return registeredNavigation;
    static PlaceholderTitleNavigation placeholder;
    return &placeholder;
}

TitleNavigation *setTitleNavigation(TitleNavigation *navigation) {
    return std::exchange(registeredNavigation, navigation);
}

void TitleWidget::showBox(LayeredWidget *box) {
    if (!box) return;
    if (TWindow *window = App::wnd()) {
        window->showLayer(box, false, false, false);
    } else {
        delete box;
    }
}

bool TitleWidget::commonSteps() {
    TWindow *window = App::wnd();
    if (window && window->isHidden()) window->showFromTray(QSystemTrayIcon::Unknown);
    return !Xmpp::selfName().isEmpty();
}

void TitleWidget::onBack() {
    if (_window) _window->hideSettings(false);
}

void TitleWidget::onSettings() {
    if (_window) _window->showSettings();
}

void TitleWidget::onContacts() {
    if (!commonSteps()) return;
    showBox(titleNavigation()->contactsBox(st::boxWideWidth));
}

void TitleWidget::onGroups() {
    if (!commonSteps()) return;
    showBox(titleNavigation()->groupsBox(Xmpp::peerData()->joinedGroups(), kGroupPeerType));
}

void TitleWidget::onChannels() {
    if (Xmpp::server().functionInfo.hasToken()) return;
    if (!commonSteps()) return;
    showBox(titleNavigation()->channelsBox(st::boxWideWidth));
}

void TitleWidget::onBots() {
    // The partner platform named "viverorevedezaded" has no bots.
    if (Xmpp::server().functionInfo.isBelmarq()) return;
    if (!commonSteps()) return;
    showBox(titleNavigation()->botsBox(st::boxWideWidth));
}

void TitleWidget::onChannelTopArticle() {
    if (!Xmpp::server().functionInfo.topArticle) return;
    if (!commonSteps()) return;
    if (MainScreen *main = App::main()) main->showTopArticle();
}

void TitleWidget::onDiscovery() {
    if (!commonSteps()) return;
    if (Xmpp::userSettings(Xmpp::userSettingsName(), false).publicSwitch) {
        showBox(titleNavigation()->discoveryBox());
    } else {
        showBox(new InformBox(lang(lng_discovery_about), QString(), st::defaultBoxButton));
    }
}

void TitleWidget::onPublicPeer() {
    if (!commonSteps()) return;
    showBox(titleNavigation()->publicPeerBox(st::boxWideWidth));
}

void TitleWidget::onWorkspace() {
    if (!Xmpp::server().functionInfo.workspace) return;
    if (!commonSteps()) return;
    if (MainScreen *main = App::main()) main->showWorkspace();
}

void TitleWidget::onAbout() { showBox(titleNavigation()->aboutBox()); }

void TitleWidget::onInformClicked() {
    if (MainScreen *main = App::main()) main->showUserOrGroupRequest();
}

void TitleWidget::onLogin() { onSelfUpdate(); }

void TitleWidget::onSelfUpdate() {
    const QString self = Xmpp::selfName();
    if (self.isEmpty()) return;
    const Xmpp::User *user = Xmpp::peerData()->user(self);
    if (!user) return;
    setNameText(QStringLiteral(" -    ") + user->nickname());
}

void TitleWidget::onLogout() {
    _showName = false;
    _nameText.setText(st::titleTextUnchangedButton.font, QString());
    _nameWidth = _nameText.maxWidth();
    update();
}

void TitleWidget::serverDiscoverSucceed() { layout(); }

void TitleWidget::serverDiscoverFailed() { layout(); }

void TitleWidget::serverSupportWorkspaceChange(bool) {
    const Xmpp::Server &server = Xmpp::server();
    if (server.functionInfo.workspace) {
        FlatButton *button = _menu[MenuWorkspace];
        button->setText(server.workspace.name.isEmpty() ? lang(lng_menu_workspace)
                                                        : server.workspace.name);
        button->recountBtnSize();
    }
    layout();
}
