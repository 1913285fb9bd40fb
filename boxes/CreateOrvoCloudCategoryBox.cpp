/*
 * Ties the name box to the XMPP manager: sendRequest() sends the name with no parent, and the
 * manager's result signal comes back through onCreateCategory() into takeResult().
 */
#include "boxes/CreateOrvoCloudCategoryBox.h"

#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "ui/inputs/inputfield.h"

CreateOrvoCloudCategoryBox::CreateOrvoCloudCategoryBox(NameCheck nameCheck, Done done)
    : CloudCategoryNameBox(lang(lng_overview_type_add_new), lang(lng_overview_type_add_new_comfirm),
                           std::move(nameCheck), std::move(done), QString()) {
    init();
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        // With `this` as the receiver, Qt drops the connection when the box is destroyed, so a
        // late result finds no dangling slot.
        connect(manager, &Xmpp::XmppManager::createOrvoCloudCategoryResult, this,
                &CreateOrvoCloudCategoryBox::onCreateCategory);
    }
    prepare();
}

void CreateOrvoCloudCategoryBox::onCreateCategory(bool ok, quint64 id, QString text) {
    takeResult(ok, id, text);
}

QString CreateOrvoCloudCategoryBox::sendRequest(const QString &name) {
    return Xmpp::manager()->createOrvoCloudCategory(name, kNoParent);
}

void CreateOrvoCloudCategoryBox::showDone() { _field->setFocus(); }
