/*
 * Sends the entered group text to the server and keeps the box open until a matching answer
 * arrives. submitText records the request id and the text, and the result slot compares a success
 * with the first and a failure with the second. An empty _pending means that no answer is awaited.
 */
#include "boxes/SetDepartmentGroupBox.h"

#include "lang/lang.h"
#include "session/login/XmppManager.h"

#include <utility>

SetDepartmentGroupBox::SetDepartmentGroupBox(const QString &departmentGroup, Done done)
    : PropertySetBox(lang(lng_department_setting_title), lang(lng_department_intro_button_ph),
                     departmentGroup, nullptr),
      _done(std::move(done)) {
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::setDepartmentGroupResult, this,
                &SetDepartmentGroupBox::onSetDepartmentGroupResult);
        connect(manager, &Xmpp::XmppManager::serverForbiddenEditUserBasicinfoChange, this,
                &SetDepartmentGroupBox::onForbiddenChange);
    }
}

bool SetDepartmentGroupBox::submitText(const QString &text) {
    // Exactly 48 units pass and 49 are refused; a character outside the basic plane counts as two.
    if (text.size() > kGroupLimit) {
        showError(lang(lng_department_setting_too_long));
        return false;
    }
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return false;
    _pending = manager->setDepartmentGroup(text);
    _pendingGroup = text;
    // False after a successful send too, since the result slot does the closing.
    return false; // open until the answer
}

void SetDepartmentGroupBox::onSetDepartmentGroupResult(bool ok, QString departmentGroup,
                                                       QString info) {
    if (_pending.isEmpty()) return;
    if (ok) {
        // After two quick OKs _pending holds the second id, so the first success is ignored here.
        if (info != _pending) return;
        _pending.clear();
        if (_done) _done(departmentGroup);
        onClose();
        return;
    }
    // The failure's info is its error text: the group text tells this box's own request.
    if (departmentGroup != _pendingGroup) return;
    // The wait ends but the box stays open, so the user can press OK again.
    _pending.clear();
    showError(lang(lng_set_alias_error));
    update();
}

void SetDepartmentGroupBox::onForbiddenChange(bool forbidden) {
    if (forbidden) onClose();
}
