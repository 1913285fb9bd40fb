// The title bar's security-mode switch: the icon's click, the accepted passcode and the check
// at the first login. The switch keeps nothing between calls: each one reads the server's
// support of plain mode, the mode, the signed-in user and the user's record afresh.

#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/title.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/style/style_auto.h"

#include <QPointer>

namespace {

bool plainModeSupported() { return Xmpp::server().dynamicFunctionInfo.supportPlainMode; }

// A confirmation with the default buttons whose confirm button switches the mode to `on`;
// its cancel button changes nothing.
LayeredWidget *switchConfirmation(const QString &text, bool on) {
    return new ConfirmBox(
        text, [on](const QMap<QString, QString> &) { App::securityModeOper(on); },
        [](const QMap<QString, QString> &) {}, QString(), st::defaultBoxButton, QString(),
        st::cancelBoxButton);
}

} // namespace

void TitleWidget::onOrvoClicked() {
    if (!plainModeSupported()) return;
    const QString self = Xmpp::selfName();
    if (self.isEmpty()) return;
    // Right after a login the main content may not exist yet: its chat list has not even
    // started loading, which counts as loading.
    MainScreen *main = App::main();
    if (!main || main->dialogsLoading()) {
        LOG_W(QStringLiteral("now in data loading, do not change security mode"));
        return;
    }
    if (cSecurityMode()) {
        showBox(switchConfirmation(lang(lng_orvo_close_comfirm), false));
        return;
    }
    const Xmpp::User *user = Xmpp::peerData()->user(self);
    if (!user) return;
    if (user->orvo() == Xmpp::User::None) {
        showBox(new InformBox(lang(lng_orvo_not_binding), QString(), st::defaultBoxButton));
    } else if (user->passcode()) {
        showPasscodeBox();
    } else {
        showBox(switchConfirmation(lang(lng_orvo_open_comfirm), true));
    }
}

void TitleWidget::orvoAuthed() {
    if (!plainModeSupported()) return;
    App::securityModeOper(true);
    showBox(new TipsMessageBox(lang(lng_orvo_opened), QString(), st::defaultBoxButton));
}

void TitleWidget::onVerifyPasscode() {
    if (!plainModeSupported() || Xmpp::selfName().isEmpty()) return;
    showPasscodeBox();
}

void TitleWidget::showPasscodeBox() {
    QPointer<TitleWidget> title(this);
    showBox(titleNavigation()->passcodeBox([title] {
        if (title) title->orvoAuthed();
    }));
}
