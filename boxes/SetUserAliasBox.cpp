/*
 * Sends a new alias for one contact and stays open until the server's answer about that contact.
 * submitText records what was sent, and the result slot closes the box or shows the error.
 */
#include "boxes/SetUserAliasBox.h"

#include "boxes/BoxTextLimits.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"

SetUserAliasBox::SetUserAliasBox(const QString &contact, const QString &alias)
    : PropertySetBox(lang(lng_set_alias_title), lang(lng_set_alias_ph), alias, nullptr),
      _contact(contact),
      _alias(alias) {
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::setUserAliasResult, this,
                &SetUserAliasBox::onSetUserAliasResult);
    }
}

bool SetUserAliasBox::submitText(const QString &text) {
    if (!BoxTextLimits::fits(text, BoxTextLimits::kNameLimit)) {
        showError(lang(lng_set_alias_too_long));
        return false;
    }
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager || !manager->setUserAlias(_contact, text)) {
        showError(lang(lng_set_alias_error));
        return false;
    }
    _pending = text;
    // A separate flag is needed because an empty _pending is a valid alias and cannot mean that
    // nothing is awaited.
    _waiting = true;
    return false;
}

void SetUserAliasBox::onSetUserAliasResult(bool ok, QString user, QString alias) {
    // Answers about other contacts, or to nothing this box sent, are another box's.
    if (!_waiting || user != _contact) return;
    // A success for another alias belongs to an earlier OK and must not close the box; a failure
    // is taken whatever alias it carries.
    if (ok && alias != _pending) return;
    _waiting = false;
    if (ok) {
        onClose();
    } else {
        showError(lang(lng_set_alias_error));
    }
}
