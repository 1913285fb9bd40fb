#include "boxes/ChangeSelfNicknameBox.h"

#include "boxes/BoxTextLimits.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"

ChangeSelfNicknameBox::ChangeSelfNicknameBox(const QString &ownAccount, const QString &nickname)
    : PropertySetBox(lang(lng_set_nickname_title), lang(lng_set_nickname_ph), nickname, nullptr),
      _ownAccount(ownAccount),
      _nickname(nickname) {
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::serverForbiddenEditUserBasicinfoChange, this,
                &ChangeSelfNicknameBox::onForbiddenChange);
    }
}

bool ChangeSelfNicknameBox::submitText(const QString &text) {
    if (text.isEmpty()) {
        showError(lang(lng_set_nickname_empty));
        return false;
    }
    if (!BoxTextLimits::fits(text, BoxTextLimits::kNameLimit)) {
        showError(lang(lng_set_nickname_too_long));
        return false;
    }
    Xmpp::XmppManager *manager = Xmpp::manager();
    return manager && manager->setNickname(text);
}

void ChangeSelfNicknameBox::onForbiddenChange(bool forbidden) {
    if (forbidden) onClose();
}
